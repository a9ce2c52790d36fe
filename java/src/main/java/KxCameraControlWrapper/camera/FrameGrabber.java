package KxCameraControlWrapper.camera;

import java.util.ArrayList;
import java.util.Collections;
import java.util.List;

import KxCameraControlWrapper.CameraControlException;
import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_INTERFACE_INFO;

/**
 * A frame grabber (an interface of the SDK) and the cameras behind it, as {@link Camera#interfaces()}
 * found them. Its cameras open as any other, with {@link Camera#open(CameraInfo)}.
 */
public final class FrameGrabber {
    private static final int GRABBER_LAYERS = KxCameraControlDefines.KX_TLAYER_FG_CML
                                              | KxCameraControlDefines.KX_TLAYER_FG_CXP
                                              | KxCameraControlDefines.KX_TLAYER_FG_XOF;

    private final KX_INTERFACE_INFO record;
    private final List<CameraInfo> cameras;

    private FrameGrabber(KX_INTERFACE_INFO record, List<CameraInfo> cameras) {
        this.record = record;
        this.cameras = cameras;
    }

    static List<FrameGrabber> list() {
        Sdk.ensureInitialised();
        List<KX_INTERFACE_INFO> found;
        try {
            found = KxCameraControl.KX_CC_EnumInterfaces(GRABBER_LAYERS);
        } catch (CameraControlException e) {
            throw new CameraException(e, "list the frame grabbers");
        }
        List<FrameGrabber> grabbers = new ArrayList<>();
        for (KX_INTERFACE_INFO g : found)
            grabbers.add(new FrameGrabber(g, camerasBehind(g)));
        return Collections.unmodifiableList(grabbers);
    }

    // The grabber is opened for its listing only, and released whatever happens.
    private static List<CameraInfo> camerasBehind(KX_INTERFACE_INFO grabber) {
        String what = "list the cameras of the frame grabber " + grabber.InterfaceID;
        Handle h;
        try {
            h = KxCameraControl.KX_CC_CreateInterface(grabber);
        } catch (CameraControlException e) {
            throw new CameraException(e, what);
        }
        try {
            CameraException.check(KxCameraControl.KX_CC_OpenInterface(h), what);
            List<CameraInfo> cameras = new ArrayList<>();
            try {
                for (KX_CC_DEVICE_INFO d : KxCameraControl.KX_CC_EnumDevicesByInterface(h))
                    cameras.add(new CameraInfo(d));
            } catch (CameraControlException e) {
                throw new CameraException(e, what);
            } finally {
                KxCameraControl.KX_CC_CloseInterface(h);
            }
            return Collections.unmodifiableList(cameras);
        } finally {
            KxCameraControl.KX_CC_DestroyInterface(h);
        }
    }

    /** @return the grabber's interface ID */
    public String id() {
        return record.InterfaceID;
    }

    /** @return its transport: CoaXPress, CML or XOF */
    public CameraInfo.Transport transport() {
        return CameraInfo.Transport.of(record.TLayerType);
    }

    /** @return its name for display */
    public String displayName() {
        return record.displayName;
    }

    /** @return its model name */
    public String modelName() {
        return record.modelName;
    }

    /** @return its manufacturer */
    public String vendorName() {
        return record.manufacturer;
    }

    /** @return its serial number */
    public String serialNumber() {
        return record.serialNumber;
    }

    /** @return the cameras behind it when it was listed */
    public List<CameraInfo> cameras() {
        return cameras;
    }

    /** @return the listing's record itself, for the methods of {@code KxCameraControl} */
    public KX_INTERFACE_INFO record() {
        return record;
    }

    @Override
    public String toString() {
        return transport() + " grabber " + id() + " (" + modelName() + ", " + cameras.size() + " camera(s))";
    }
}
