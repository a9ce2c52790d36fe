package KxCameraControlWrapper.emulator;

import static org.junit.jupiter.api.Assertions.*;

import java.time.Duration;
import org.junit.jupiter.api.*;
import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.camera.*;

// The JUnit example of KxEmulator's Javadoc, word for word.
class ReconnectTest {
    @BeforeEach
    void freshEmulator() {
        KxEmulator.reset();
    }

    @Test
    void grabbingGoesOnAfterTheCameraIsPluggedInAgain() throws Exception {
        String serial = Camera.list().get(0).serialNumber();
        try (Camera camera = Camera.open(serial)) {
            assertNotNull(camera.grab(Duration.ofSeconds(1)));

            KxEmulator.unplugFor(KxEmulator.indexOf(serial), Duration.ofMillis(200));
            CameraException lost = assertThrows(CameraException.class,
                                                () -> camera.grab(Duration.ofSeconds(1)));
            assertEquals(KxStatus.KXCC_E_NOT_CONNECTED, lost.status());

            // The old handle stays lost: the camera is opened anew once it is listed again.
            camera.reconnect(Duration.ofSeconds(5));
            assertNotNull(camera.grab(Duration.ofSeconds(1)));
        }
    }

    @Test
    void aBusyCameraIsReported() {
        KxEmulator.injectStatus("KX_CC_OpenDevice", KxStatus.KXCC_E_ACCESS_DENIED, 1);
        CameraException e = assertThrows(CameraException.class,
                                         () -> Camera.open(Camera.list().get(0).serialNumber()));
        assertEquals(KxStatus.KXCC_E_ACCESS_DENIED, e.status());
        assertEquals(1, KxEmulator.callCount("KX_CC_OpenDevice"));
    }
}
