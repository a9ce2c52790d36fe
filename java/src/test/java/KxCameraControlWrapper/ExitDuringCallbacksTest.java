package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.nio.charset.StandardCharsets;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.ValueSource;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_INTVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;

/**
 * System.exit while the SDK's threads deliver frames to Java: the process ends with the status
 * asked for, without a crash or a warning, whatever the callback is doing at that moment.
 */
class ExitDuringCallbacksTest {

    private static final int STATUS = 3;

    /** The program a case runs: grabs into a callback that does `args[0]`, exits from main. */
    public static final class Program {
        public static void main(String[] args) throws Exception {
            String what = args[0];
            KxCameraControl.KX_CC_Initialize();
            Handle h = KxCameraControl.KX_CC_CreateHandle(
                KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_GIGE).get(0));
            require(KxCameraControl.KX_CC_OpenDevice(h));
            CountDownLatch inside = new CountDownLatch(1);
            KXCC_INTVALUE width = new KXCC_INTVALUE();
            CameraImageCallBack callback = (byte[] data, KX_FRAME_OUT_INFO info) -> {
                inside.countDown();
                switch (what) {
                    case "blocks":
                        try {
                            new CountDownLatch(1).await();
                        } catch (InterruptedException e) {
                            Thread.currentThread().interrupt();
                        }
                        break;
                    case "spins":
                        for (long i = 1; i != 0; i++) {
                            data[0] ^= (byte) i;
                        }
                        break;
                    case "callsTheSdk":
                        while (!Thread.currentThread().isInterrupted()) {
                            KxCameraControl.KX_CC_GetIntValue(h, "Width", width);
                        }
                        break;
                    default:  // returns at once, frame after frame
                }
                return 0;
            };
            if (!what.equals("noCallback")) {
                require(KxCameraControl.KX_CC_RegisterImageCallBack(h, callback));
                require(KxCameraControl.KX_CC_RegisterExceptionCallBack(h, (CameraExceptionCallBack) t -> 0));
            } else {
                inside.countDown();
            }
            require(KxCameraControl.KX_CC_StartGrabbing(h));
            inside.await();
            System.out.println("exiting");
            System.exit(STATUS);
        }

        private static void require(int status) {
            if (status != 0) throw new IllegalStateException(String.format("0x%08X", status));
        }
    }

    private static String where(Class<?> c) throws Exception {
        return Paths.get(c.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
    }

    @ParameterizedTest
    @ValueSource(strings = {"blocks", "spins", "callsTheSdk", "returns", "noCallback"})
    void endsWithTheStatusAskedFor(String what) throws Exception {
        List<String> command = new ArrayList<>();
        command.add(Paths.get(System.getProperty("java.home"), "bin", "java").toString());
        command.addAll(List.of("-Xcheck:jni", "-Djava.library.path=" + System.getProperty("java.library.path"),
                               "-cp", where(KxCameraControl.class) + ":" + where(Program.class),
                               Program.class.getName(), what));
        Process p = new ProcessBuilder(command).redirectErrorStream(true).start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        // Generous: a process that hangs fails here rather than holding the run.
        assertTrue(p.waitFor(120, TimeUnit.SECONDS), "did not end: " + out);
        assertEquals(STATUS, p.exitValue(), out);
        assertTrue(out.contains("exiting"), out);
        for (String bad : List.of("WARNING in native", "FATAL", "SIGSEGV", "hs_err", "modified", "Exception")) {
            assertTrue(!out.contains(bad), bad + " in: " + out);
        }
    }
}
