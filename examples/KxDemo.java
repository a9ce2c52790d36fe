import java.util.ArrayList;

import KxCameraControlWrapper.CameraControlException;
import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_INT_VALUE_HOLDER;

/** A first look at the library: the SDK, the cameras it finds, and one camera opened. */
public final class KxDemo {
    private KxDemo() {
    }

    private static String status(int code) {
        return code == 0 ? "0 (success)" : String.format("0x%08X", code);
    }

    public static void main(String[] args) throws CameraControlException {
        System.out.println("KX_CC_Initialize -> " + status(KxCameraControl.KX_CC_Initialize()));
        System.out.println("SDK version      : " + KxCameraControl.KX_CC_GetSDKVersion());

        ArrayList<KX_CC_DEVICE_INFO> devices = KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL);
        System.out.println(devices.size() + " camera(s):");
        for (int i = 0; i < devices.size(); i++)
            System.out.println("  [" + i + "] " + devices.get(i));

        if (!devices.isEmpty()) {
            KX_CC_DEVICE_INFO first = devices.get(0);
            Handle camera = KxCameraControl.KX_CC_CreateHandle(first);
            System.out.println("open [0]         -> " + status(KxCameraControl.KX_CC_OpenDevice(camera)));
            KX_CC_DEVICE_INFO opened = new KX_CC_DEVICE_INFO();
            System.out.println("device info      -> " + status(KxCameraControl.KX_CC_GetDeviceInfo(camera, opened))
                    + ": " + opened);
            KX_INT_VALUE_HOLDER timeout = new KX_INT_VALUE_HOLDER();
            int st = KxCameraControl.KX_GIGE_GetGvspTimeoutEx(camera, timeout);
            System.out.println("GVSP time-out    -> " + status(st) + (st == 0 ? ", " + timeout.value + " ms" : ""));
            // A second exclusive open of a device that is held fails.
            Handle second = KxCameraControl.KX_CC_CreateHandle(first);
            System.out.println("second open [0]  -> " + status(KxCameraControl.KX_CC_OpenDevice(second))
                    + " (held by the first handle)");
            System.out.println("close [0]        -> " + status(KxCameraControl.KX_CC_CloseDevice(camera)));
        }

        // No Handle at all: the library refuses before the SDK is called.
        System.out.println("KX_CC_OpenDevice(null) -> " + status(KxCameraControl.KX_CC_OpenDevice(null))
                + " (ERR_HANDLE)");
        System.out.println("KX_CC_Finalize   -> " + status(KxCameraControl.KX_CC_Finalize()));
    }
}
