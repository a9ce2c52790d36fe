package KxCameraControlWrapper.camera;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.time.Duration;
import java.util.List;
import java.util.stream.Collectors;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.emulator.KxEmulator;

/** The frame grabbers of the camera layer: the emulator's CoaXPress and CML grabbers. */
class FrameGrabberTest {

    @BeforeEach
    @AfterEach
    void freshEmulator() {
        KxEmulator.reset();
    }

    @Test
    void eachGrabberIsListedWithTheCameraBehindItWhichOpensAndGrabs() {
        List<FrameGrabber> grabbers = Camera.interfaces();
        assertEquals(List.of("CoaXPress grabber FG0-CXP-Port0 (KX-FG-CXP4, 1 camera(s))",
                             "CML grabber FG1-CML-Port0 (KX-FG-CL2, 1 camera(s))"),
                     grabbers.stream().map(Object::toString).collect(Collectors.toList()));
        assertEquals(List.of(CameraInfo.Transport.CXP, "KxVision", "FG0001"),
                     List.of(grabbers.get(0).transport(), grabbers.get(0).vendorName(), grabbers.get(0).serialNumber()));
        assertEquals(List.of("CX0001", "CM0001"), grabbers.stream().map(g -> g.cameras().get(0).serialNumber())
                                                          .collect(Collectors.toList()));
        // Each grabber was opened for the listing and let go again.
        for (String call : List.of("KX_CC_CreateInterface", "KX_CC_OpenInterface", "KX_CC_CloseInterface",
                                   "KX_CC_DestroyInterface"))
            assertEquals(2, KxEmulator.callCount(call), call);
        try (Camera camera = Camera.open(grabbers.get(1).cameras().get(0))) {
            assertEquals(List.of("CM0001", 640), List.of(camera.serialNumber(), camera.grab(Duration.ofSeconds(1)).width()));
        }
    }

    @Test
    void aGrabberThatDoesNotOpenFailsTheListingAndIsLetGo() {
        KxEmulator.injectStatus("KX_CC_OpenInterface", KxStatus.KXCC_E_ACCESS_DENIED, 1);
        CameraException e = assertThrows(CameraException.class, Camera::interfaces);
        assertEquals(KxStatus.KXCC_E_ACCESS_DENIED, e.status());
        assertEquals("list the cameras of the frame grabber FG0-CXP-Port0: " + KxStatus.describe(KxStatus.KXCC_E_ACCESS_DENIED),
                     e.getMessage());
        assertEquals(1, KxEmulator.callCount("KX_CC_DestroyInterface"));
        assertEquals(2, Camera.interfaces().size());
    }
}
