package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.util.List;
import java.util.function.BooleanSupplier;
import java.util.stream.Collectors;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.emulator.KxEmulator;

/** The emulator's controls from Java, seen through the raw API. */
class KxEmulatorTest {

    // A reset also ends the SDK's initialisation.
    @BeforeEach
    void fresh() {
        KxEmulator.reset();
        assertEquals(0, KxCameraControl.KX_CC_Initialize());
    }

    // A reset destroys every handle the test made; the other test classes find the default cameras again.
    @AfterEach
    void restore() {
        assertEquals(0, KxCameraControl.KX_CC_Finalize());
        KxEmulator.reset();
    }

    private static List<String> listedSerials() throws CameraControlException {
        return KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_GIGE).stream()
            .map(d -> d.gigEInfo.serialNumber).collect(Collectors.toList());
    }

    private Handle opened(int index) throws CameraControlException {
        Handle h = KxCameraControl.KX_CC_CreateHandle(KxEmulator.camera(index));
        assertEquals(0, KxCameraControl.KX_CC_OpenDevice(h));
        return h;
    }

    private static void await(BooleanSupplier condition, String what) throws InterruptedException {
        for (int i = 0; i < 5000 && !condition.getAsBoolean(); i++)
            Thread.sleep(1);
        assertTrue(condition.getAsBoolean(), what);
    }

    @Test
    void camerasAreAddedChangedAndRemovedAsAnEnumerationSeesThem() throws Exception {
        int before = KxEmulator.cameraCount();
        KX_CC_DEVICE_INFO record = KxEmulator.camera(0);
        assertEquals("GE0001", record.gigEInfo.serialNumber);
        record.gigEInfo.serialNumber = "GE-ADDED";
        record.gigEInfo.currentIp = "127.0.10.9";
        int index = KxEmulator.addCamera(record);
        assertEquals(before, index);
        assertEquals(before + 1, KxEmulator.cameraCount());
        assertEquals(index, KxEmulator.indexOf("GE-ADDED"));
        assertEquals(List.of("GE0001", "GE0002", "GE-ADDED"), listedSerials());

        record.gigEInfo.userDefinedName = "renamed";
        KxEmulator.setCamera(index, record);
        KX_CC_DEVICE_INFO listed = KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_GIGE).get(2);
        assertEquals("renamed", listed.gigEInfo.userDefinedName);
        assertEquals("127.0.10.9", listed.gigEInfo.currentIp);

        KxEmulator.removeCamera(index);
        assertEquals(List.of("GE0001", "GE0002"), listedSerials());
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class, () -> KxEmulator.camera(before));
        assertTrue(e.getMessage().contains("KXCC_E_NOT_FOUND"), e.getMessage());
        assertEquals(2, KxEmulator.indexOf("U30001"));
        KxEmulator.removeAllCameras();
        assertEquals(0, KxEmulator.cameraCount());
    }

    @Test
    void anUnpluggedCameraIsGoneAndItsOldHandleStaysLostAfterItReturns() throws Exception {
        Handle old = opened(0);
        KxEmulator.unplug(0);
        assertEquals(List.of("GE0002"), listedSerials());
        assertEquals(KxStatus.KXCC_E_NOT_CONNECTED, KxCameraControl.KX_CC_StartGrabbing(old));
        KxEmulator.replug(0);
        assertEquals(List.of("GE0001", "GE0002"), listedSerials());
        assertEquals(KxStatus.KXCC_E_NOT_CONNECTED, KxCameraControl.KX_CC_StartGrabbing(old));
        assertEquals(0, KxCameraControl.KX_CC_DestroyHandle(old));

        KxEmulator.unplugFor(1, Duration.ofMillis(50));
        assertEquals(List.of("GE0001"), listedSerials());
        await(() -> {
            try {
                return listedSerials().size() == 2;
            } catch (CameraControlException e) {
                return false;
            }
        }, "camera 1 plugged in again on its own");
    }

    @Test
    void anInjectedStatusAnswersTheNextCallsAndEveryCallIsCounted() throws Exception {
        Handle h = KxCameraControl.KX_CC_CreateHandle(KxEmulator.camera(0));
        KxEmulator.injectStatus("KX_CC_OpenDevice", KxStatus.KXCC_E_ACCESS_DENIED, 2);
        assertEquals(KxStatus.KXCC_E_ACCESS_DENIED, KxCameraControl.KX_CC_OpenDevice(h));
        assertEquals(KxStatus.KXCC_E_ACCESS_DENIED, KxCameraControl.KX_CC_OpenDevice(h));
        assertEquals(0, KxCameraControl.KX_CC_OpenDevice(h));
        assertEquals(3, KxEmulator.callCount("KX_CC_OpenDevice"));
        assertEquals(0, KxEmulator.callCount("KX_CC_StartGrabbing"));
        IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
                                                  () -> KxEmulator.injectStatus("KX_CC_NoSuchCall", 1, 1));
        assertTrue(e.getMessage().contains("KXCC_E_NOT_FOUND"), e.getMessage());
    }

    @Test
    void theStreamCountsWhatItMadeAndWhatItDropped() throws Exception {
        Handle h = opened(0);
        assertEquals(0, KxCameraControl.KX_CC_SetImageNodeNum(h, 1));
        assertEquals(0, KxCameraControl.KX_CC_SetEnumValueByString(h, "TriggerMode", "On"));
        assertEquals(0, KxCameraControl.KX_CC_SetEnumValueByString(h, "TriggerSource", "Software"));
        assertEquals(0, KxCameraControl.KX_CC_StartGrabbing(h));
        for (int i = 0; i < 3; i++)
            KxEmulator.trigger(h);
        await(() -> KxEmulator.streamStats(h).produced() == 3, "three triggered frames");
        KxEmulator.StreamStats stats = KxEmulator.streamStats(h);
        // One buffer: the first frame waits in it, the two after it find no room.
        assertEquals(2, stats.dropped(), stats.toString());
        assertEquals(1, stats.delivered());
        byte[] frame = new byte[640 * 480];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        assertEquals(0, KxCameraControl.KX_CC_GetOneFrameTimeout(h, frame, info, 1000));
        assertEquals(1, info.frameNum);
        assertEquals(KxStatus.KXCC_E_NO_DATA, KxCameraControl.KX_CC_GetOneFrameTimeout(h, frame, info, 10));
        assertEquals(0, KxCameraControl.KX_CC_StopGrabbing(h));
    }
}
