package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.ERR_PARAMETER;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.TimeUnit;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_INTVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_STRINGVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GENTL_DEV_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GENTL_IF_INFO;

/**
 * Cameras through a GenTL producer, as a Java program reaches them: our own producer of emulated
 * cameras, shipped beside the libraries, loaded by its path.
 */
class GenTLTest extends CameraTestBase {

    private static final String PRODUCER =
        Paths.get(System.getProperty("java.library.path"), "libKxEmuProducer.cti").toString();

    /** The producer's pattern: v = x + 2y + 3(n mod 4) of frame n, one Mono8 byte per pixel. */
    private static boolean isPattern(byte[] frame, int width, int height, int n) {
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                if (frame[y * width + x] != (byte) (x + 2 * y + 3 * (n % 4))) {
                    return false;
                }
            }
        }
        return true;
    }

    private static Handle openedThroughProducer() throws CameraControlException {
        KX_GENTL_IF_INFO gev = KxCameraControl.KX_CC_EnumInterfacesByGenTL(PRODUCER).get(0);
        KX_GENTL_DEV_INFO camera = KxCameraControl.KX_CC_EnumDevicesByGenTL(gev).get(0);
        return KxCameraControl.KX_CC_CreateHandleByGenTL(camera);
    }

    @Test
    void theProducerListsItsInterfacesAndTheCamerasBehindThem() throws Exception {
        List<KX_GENTL_IF_INFO> interfaces = KxCameraControl.KX_CC_EnumInterfacesByGenTL(PRODUCER);
        assertEquals(List.of("GEV", "U3V", "CXP"), interfaces.stream().map(i -> i.TLType).toList(),
                     interfaces.toString());
        int[] cameras = new int[interfaces.size()];
        for (int i = 0; i < cameras.length; i++) {
            KX_GENTL_IF_INFO iface = interfaces.get(i);
            assertEquals(interfaces.get(0).ctiIndex, iface.ctiIndex);
            for (KX_GENTL_DEV_INFO d : KxCameraControl.KX_CC_EnumDevicesByGenTL(iface)) {
                assertEquals(iface.interfaceID, d.interfaceID, d.toString());
                assertFalse(d.serialNumber.isEmpty(), d.toString());
                cameras[i]++;
            }
        }
        assertEquals(List.of(2, 1, 0), List.of(cameras[0], cameras[1], cameras[2]));
    }

    @Test
    void aDeviceOpenedThroughTheProducerGrabsAFrame() throws Exception {
        Handle camera = openedThroughProducer();
        handles.add(camera);
        ok(KxCameraControl.KX_CC_OpenDevice(camera), "open");
        KXCC_STRINGVALUE model = new KXCC_STRINGVALUE();
        ok(KxCameraControl.KX_CC_GetStringValue(camera, "DeviceModelName", model), "model");
        assertEquals("KX-GT100M", model.curValue);
        ok(KxCameraControl.KX_CC_SetIntValue(camera, "Width", 96), "Width");
        ok(KxCameraControl.KX_CC_SetIntValue(camera, "Height", 40), "Height");
        KXCC_INTVALUE payload = new KXCC_INTVALUE();
        ok(KxCameraControl.KX_CC_GetIntValue(camera, "PayloadSize", payload), "PayloadSize");
        assertEquals(96 * 40, payload.curValue);

        ok(KxCameraControl.KX_CC_StartGrabbing(camera), "start");
        byte[] frame = new byte[96 * 40];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        ok(KxCameraControl.KX_CC_GetOneFrameTimeout(camera, frame, info, 10_000), "frame");
        assertEquals(96, info.widthUnsigned());
        assertEquals(40, info.heightUnsigned());
        assertTrue(isPattern(frame, 96, 40, info.frameNum), "the producer's pattern in frame " + info.frameNum);
        ok(KxCameraControl.KX_CC_StopGrabbing(camera), "stop");
    }

    @Test
    void framesOfTheProducerReachTheImageCallback() throws Exception {
        Handle camera = openedThroughProducer();
        handles.add(camera);
        ok(KxCameraControl.KX_CC_OpenDevice(camera), "open");
        ok(KxCameraControl.KX_CC_SetIntValue(camera, "Width", 32), "Width");
        ok(KxCameraControl.KX_CC_SetIntValue(camera, "Height", 8), "Height");
        BlockingQueue<Boolean> patterns = new ArrayBlockingQueue<>(1000);
        ok(KxCameraControl.KX_CC_RegisterImageCallBack(camera, (data, frameInfo) -> {
            patterns.offer(isPattern(data, 32, 8, frameInfo.frameNum));
            return 0;
        }), "register");
        ok(KxCameraControl.KX_CC_StartGrabbing(camera), "start");
        for (int i = 0; i < 3; i++) {
            assertEquals(Boolean.TRUE, patterns.poll(20, TimeUnit.SECONDS), "frame " + i);
        }
        ok(KxCameraControl.KX_CC_StopGrabbing(camera), "stop");
    }

    @TempDir
    Path temp;

    @Test
    void aProducerFileThatIsNotAWholeLibraryOfThisJvmIsRefusedBeforeItLoads() throws Exception {
        byte[] producer = Files.readAllBytes(Paths.get(PRODUCER));
        byte[] otherClass = producer.clone();
        otherClass[4] = (byte) (otherClass[4] == 2 ? 1 : 2);
        byte[] otherMachine = producer.clone();
        otherMachine[18] = (byte) 183;  // AArch64
        otherMachine[19] = 0;
        Object[][] cases = {
            // Handed to the dynamic loader, this one ended the JVM with SIGBUS.
            {"its first 4096 bytes", Arrays.copyOf(producer, 4096)},
            {"not ELF", "a text, not a library\n".getBytes(java.nio.charset.StandardCharsets.UTF_8)},
            {"the other class", otherClass},
            {"another machine", otherMachine},
        };
        for (Object[] c : cases) {
            Path file = Files.write(temp.resolve("bad.cti"), (byte[]) c[1]);
            CameraControlException e = assertThrows(CameraControlException.class,
                () -> KxCameraControl.KX_CC_EnumInterfacesByGenTL(file.toString()), (String) c[0]);
            assertEquals(KxStatus.KXCC_E_NOT_SUPPORTED, e.errCode, (String) c[0]);
            assertFalse(Files.readAllLines(Paths.get("/proc/self/maps")).stream().anyMatch(l -> l.endsWith(file.toString())),
                        c[0] + ": nothing of it is loaded");
        }
    }

    @Test
    void whatCannotBeLoadedOrFoundThrows() throws Exception {
        CameraControlException missing = assertThrows(CameraControlException.class,
            () -> KxCameraControl.KX_CC_EnumInterfacesByGenTL("/nonexistent/none.cti"));
        assertEquals("EnumInterfacesByGenTL error", missing.errMsg);
        assertNotEquals(0, missing.errCode);
        CameraControlException none = assertThrows(CameraControlException.class,
            () -> KxCameraControl.KX_CC_CreateHandleByGenTL(null));
        assertEquals(ERR_PARAMETER, none.errCode);
        KX_GENTL_DEV_INFO bogus = KxCameraControl.KX_CC_EnumDevicesByGenTL(
            KxCameraControl.KX_CC_EnumInterfacesByGenTL(PRODUCER).get(0)).get(0);
        bogus.deviceID = "no-such-device";
        CameraControlException unknown = assertThrows(CameraControlException.class,
            () -> KxCameraControl.KX_CC_CreateHandleByGenTL(bogus));
        assertEquals("Create handle failed", unknown.errMsg);
        Path here = Paths.get(PRODUCER);
        assertTrue(here.toFile().isFile(), "the producer ships beside the libraries: " + here);
    }
}
