package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.KX_OK;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.List;
import java.util.concurrent.ConcurrentLinkedQueue;

import org.junit.jupiter.api.Test;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;

/**
 * What synchronous fetches cost in native memory: the frame, not the array it is fetched into,
 * and nothing once the fetching threads have ended.
 */
class FetchMemoryTest extends CameraTestBase {

    private static final long MIB = 1 << 20;

    /**
     * A grabbing camera with frames of width x height Mono8, at `rate` frames a second, or as
     * fast as they are taken for 0.
     */
    private Handle grabbing(int width, int height, float rate) {
        Handle h = opened();
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", width), "Width");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Height", height), "Height");
        ok(KxCameraControl.KX_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", rate > 0), "frame rate on or off");
        if (rate > 0) {
            ok(KxCameraControl.KX_CC_SetFloatValue(h, "AcquisitionFrameRate", rate), "frame rate");
        }
        ok(KxCameraControl.KX_CC_StartGrabbing(h), "StartGrabbing");
        return h;
    }

    /**
     * `threads` threads each fetch `fetches` frames into `array` and end; every status and
     * every throwable of theirs is listed, with the frame length each fetch reported.
     */
    private static List<String> wave(Handle h, byte[] array, int threads, int fetches, long frameLen)
        throws InterruptedException {
        ConcurrentLinkedQueue<String> wrong = new ConcurrentLinkedQueue<>();
        Thread[] all = new Thread[threads];
        for (int i = 0; i < threads; i++) {
            all[i] = new Thread(() -> {
                KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
                for (int k = 0; k < fetches; k++) {
                    try {
                        int status = KxCameraControl.KX_CC_GetOneFrameTimeout(h, array, info, 30_000);
                        if (status != KX_OK || info.frameLen != frameLen) {
                            wrong.add(hex(status) + ", frameLen " + info.frameLen);
                        }
                    } catch (Throwable t) {
                        wrong.add(t.toString());
                    }
                }
            });
            all[i].start();
        }
        for (Thread t : all) {
            t.join();
        }
        return List.copyOf(wrong);
    }

    private static long resident() throws IOException {
        String[] statm = new String(Files.readAllBytes(Paths.get("/proc/self/statm"))).trim().split(" ");
        return Long.parseLong(statm[1]) * 4096;
    }

    @Test
    void tinyFramesIntoOneLargeArrayFromManyThreadsAllArrive() throws Exception {
        // Paced frames keep the 64 threads waiting side by side; each with a native buffer as
        // long as the array, they would need 4 GiB of addresses: more than a 32-bit process has.
        Handle h = grabbing(16, 8, 200);
        byte[] array = new byte[64 << 20];
        assertEquals(List.of(), wave(h, array, 64, 3, 16 * 8), "fetches that failed");
    }

    @Test
    void buffersOfEndedThreadsGoBackToTheSystem() throws Exception {
        final int width = 4096, height = 3072;  // 12 MiB frames
        Handle h = grabbing(width, height, 0);
        byte[] array = new byte[width * height];
        assertEquals(List.of(), wave(h, array, 16, 2, (long) width * height), "first wave");
        long afterFirst = resident();
        for (int w = 0; w < 4; w++) {
            assertEquals(List.of(), wave(h, array, 16, 2, (long) width * height), "wave " + (w + 2));
        }
        long growth = resident() - afterFirst;
        // Each wave's threads held 16 x 12 MiB while they fetched; kept past their end, four
        // more waves leave hundreds of MiB behind. The JVM's own growth is a few MiB.
        assertTrue(growth < 48 * MIB, "resident memory grew by " + growth / MIB + " MiB over four waves");
    }
}
