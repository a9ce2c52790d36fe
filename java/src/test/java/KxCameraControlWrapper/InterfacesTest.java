package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.ERR_PARAMETER;
import static KxCameraControlWrapper.KxCameraControl.KX_OK;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_FG_CML;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_FG_CXP;
import static KxCameraControlWrapper.KxCameraControlDefines.KX_TLAYER_GIGE;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_INTERFACE_INFO;

/**
 * Frame grabbers as a Java program meets them: the emulator's CoaXPress and Camera Link grabbers,
 * the camera behind each, and interface handles made, opened, closed and destroyed.
 */
class InterfacesTest extends CameraTestBase {

    /** Interface handles a test made; destroyed after it. */
    private final List<Handle> interfaces = new ArrayList<>();

    @AfterEach
    void destroyInterfaces() {
        for (Handle h : interfaces) {
            KxCameraControl.KX_CC_DestroyInterface(h);
        }
        interfaces.clear();
    }

    private Handle openInterface(KX_INTERFACE_INFO info) throws CameraControlException {
        Handle h = KxCameraControl.KX_CC_CreateInterface(info);
        interfaces.add(h);
        ok(KxCameraControl.KX_CC_OpenInterface(h), "open " + info);
        return h;
    }

    @Test
    void eachGrabberListsTheCameraBehindIt() throws Exception {
        List<KX_INTERFACE_INFO> grabbers = KxCameraControl.KX_CC_EnumInterfaces(KX_TLAYER_FG_CXP | KX_TLAYER_FG_CML);
        assertEquals(List.of(KX_TLAYER_FG_CXP, KX_TLAYER_FG_CML),
                     grabbers.stream().map(g -> g.TLayerType).toList(), grabbers.toString());
        for (KX_INTERFACE_INFO grabber : grabbers) {
            assertFalse(grabber.modelName.isEmpty(), grabber.toString());
            Handle h = openInterface(grabber);
            List<KX_CC_DEVICE_INFO> cameras = KxCameraControl.KX_CC_EnumDevicesByInterface(h);
            assertEquals(1, cameras.size(), cameras.toString());
            KX_CC_DEVICE_INFO camera = cameras.get(0);
            String behind = camera.transportLayerType == KX_TLAYER_FG_CXP ? camera.cxpInfo.interfaceID
                                                                           : camera.cmlInfo.interfaceID;
            assertEquals(grabber.InterfaceID, behind, camera.toString());
            assertEquals(grabber.TLayerType, camera.transportLayerType, camera.toString());

            opened(camera);  // a camera behind a grabber opens as any other
            ok(KxCameraControl.KX_CC_CloseInterface(h), "close");
        }
    }

    @Test
    void anInterfaceMadeByItsIdIsTheListedOne() throws Exception {
        KX_INTERFACE_INFO cxp = KxCameraControl.KX_CC_EnumInterfaces(KX_TLAYER_FG_CXP).get(0);
        Handle byId = KxCameraControl.KX_CC_CreateInterfaceByID(cxp.InterfaceID);
        interfaces.add(byId);
        assertTrue(byId.handle > 0, "handle " + byId.handle);
        ok(KxCameraControl.KX_CC_OpenInterface(byId), "open");
        assertEquals(1, KxCameraControl.KX_CC_EnumDevicesByInterface(byId).size());
        assertEquals(List.of(), KxCameraControl.KX_CC_EnumInterfaces(KX_TLAYER_GIGE));
    }

    @Test
    void aDestroyedInterfaceIsGoneAndRefusalsThrow() throws Exception {
        Handle h = openInterface(KxCameraControl.KX_CC_EnumInterfaces(KX_TLAYER_FG_CML).get(0));
        ok(KxCameraControl.KX_CC_DestroyInterface(h), "destroy");
        interfaces.remove(h);
        assertEquals(0L, h.exceptionCallParam);
        assertNotEquals(KX_OK, KxCameraControl.KX_CC_DestroyInterface(h), "a second destroy");
        assertNotEquals(KX_OK, KxCameraControl.KX_CC_OpenInterface(h), "open after destroy");

        CameraControlException unknown = assertThrows(CameraControlException.class,
            () -> KxCameraControl.KX_CC_CreateInterfaceByID("FG9-no-such-port"));
        assertEquals("CreateInterface fail", unknown.errMsg);
        CameraControlException none = assertThrows(CameraControlException.class,
            () -> KxCameraControl.KX_CC_CreateInterface(null));
        assertEquals(ERR_PARAMETER, none.errCode);
    }
}
