package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import org.junit.jupiter.api.Test;

/** What a Java program first does: load the library, set up the SDK and ask its version. */
class SdkVersionTest {

    @Test
    void loadsTheLibraryAndReadsTheSdkVersion() {
        assertEquals(KxCameraControl.KX_OK, KxCameraControl.KX_CC_Initialize());
        String version = KxCameraControl.KX_CC_GetSDKVersion();
        assertTrue(version.matches("\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}"), version);
        assertEquals(KxCameraControl.KX_OK, KxCameraControl.KX_CC_Finalize());
    }

    @Test
    void aNullHandleIsRefusedBeforeTheSdk() {
        assertEquals(KxCameraControl.ERR_HANDLE, KxCameraControl.KX_CC_OpenDevice(null));
        assertEquals(0, KxCameraControl.KX_CC_IsDeviceConnected(null));
    }
}
