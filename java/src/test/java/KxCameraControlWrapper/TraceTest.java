package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertEquals;

import java.nio.charset.StandardCharsets;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;

import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The diagnostic trace in a JVM of its own: silent by default; KX_TRACE or -Dkx.trace prints the
 * wrapper's trace and the SDK's module messages on stderr, and nothing on stdout.
 */
class TraceTest {

    /** Run in the JVM of each case: a call that traces, then an enumeration that loads the Aravis module. */
    public static final class Probe {
        public static void main(String[] args) throws CameraControlException {
            System.out.println("status " + KxCameraControl.KX_GIGE_SetEnumDevTimeout(100));
            System.out.println("cameras " + KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL).size());
        }
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "          |                   | false",
        "0         |                   | false",
        "1         |                   | true",
        "          | -Dkx.trace=true   | true",
        "          | -Dkx.trace=false  | false",
    })
    void traceIsSilentUnlessAskedForThenOnStderrWithTheModuleMessages(String env, String property, boolean printed)
        throws Exception {
        Path tests = Paths.get(Probe.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        String jar = Paths.get(System.getProperty("java.library.path").split(":")[0], "KxCameraControlWrapper.jar").toString();
        List<String> command = new ArrayList<>(List.of(Paths.get(System.getProperty("java.home"), "bin", "java").toString(),
                                                       "-Djava.library.path=" + System.getProperty("java.library.path")));
        if (property != null)
            command.add(property);
        command.addAll(List.of("-cp", jar + ":" + tests, Probe.class.getName()));
        ProcessBuilder pb = new ProcessBuilder(command);
        pb.environment().remove("KX_TRACE");
        if (env != null)
            pb.environment().put("KX_TRACE", env);
        pb.environment().put("KX_ARAVIS", "fake");
        pb.environment().remove("KX_ARAVIS_MODULE");
        pb.redirectError(ProcessBuilder.Redirect.PIPE);
        Process p = pb.start();
        p.getOutputStream().close();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        String err = new String(p.getErrorStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), out + err);
        assertEquals(List.of("status 0", "cameras 7"), out.lines().collect(java.util.stream.Collectors.toList()), out + err);
        List<String> expected = printed ? List.of("KxCameraControlWrapper: Enter KX_1GIGE_1SetEnumDevTimeout.",
                                                  "KxCameraControl: Aravis backend loaded (Aravis ")
                                        : List.of();
        List<String> lines = err.lines().filter(l -> l.startsWith("KxCameraControl")).collect(java.util.stream.Collectors.toList());
        assertEquals(expected.size(), lines.size(), err);
        for (int i = 0; i < expected.size(); i++)
            assertEquals(true, lines.get(i).startsWith(expected.get(i)), err);
    }
}
