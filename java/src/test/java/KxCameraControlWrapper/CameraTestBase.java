package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.KX_OK;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.fail;

import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;

/** What the end-to-end tests share: SDK set-up, the handles a test opens, destroyed after it. */
abstract class CameraTestBase {

    /** Every handle a test made; each is stopped, closed and destroyed after the test. */
    protected final List<Handle> handles = new ArrayList<>();

    @BeforeAll
    static void initialize() {
        assertEquals(KX_OK, KxCameraControl.KX_CC_Initialize());
    }

    @AfterAll
    static void finish() {
        assertEquals(KX_OK, KxCameraControl.KX_CC_Finalize());
    }

    @AfterEach
    void destroyHandles() {
        List<String> failed = new ArrayList<>();
        for (Handle h : handles) {
            // Either may be refused for a handle that never got so far; destroy must not be.
            KxCameraControl.KX_CC_StopGrabbing(h);
            KxCameraControl.KX_CC_CloseDevice(h);
            int st = KxCameraControl.KX_CC_DestroyHandle(h);
            if (st != KX_OK) {
                failed.add(hex(st));
            }
        }
        handles.clear();
        assertEquals(List.of(), failed, "KX_CC_DestroyHandle statuses");
    }

    /** A new handle on {@code device}, opened; destroyed after the test. */
    protected Handle opened(KX_CC_DEVICE_INFO device) {
        Handle h;
        try {
            h = KxCameraControl.KX_CC_CreateHandle(device);
        } catch (CameraControlException e) {
            return fail("create: " + e);
        }
        handles.add(h);
        assertEquals(0L, h.imageCallParam | h.eventCallParam | h.exceptionCallParam, "contexts of a new Handle");
        ok(KxCameraControl.KX_CC_OpenDevice(h), "open");
        return h;
    }

    /** The emulator's first camera (a GigE camera), opened. */
    protected Handle opened() {
        return opened(firstGige());
    }

    protected static KX_CC_DEVICE_INFO firstGige() {
        List<KX_CC_DEVICE_INFO> gige;
        try {
            gige = KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_GIGE);
        } catch (CameraControlException e) {
            return fail("enumerate: " + e);
        }
        assertFalse(gige.isEmpty(), "no GigE camera");
        return gige.get(0);
    }

    protected static void ok(int status, String what) {
        assertEquals(hex(KX_OK), hex(status), what);
    }

    protected static String hex(int v) {
        return String.format("0x%08X", v);
    }
}
