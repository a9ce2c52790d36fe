package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.CompletableFuture;
import java.util.stream.Collectors;
import java.util.stream.Stream;

import javax.imageio.ImageIO;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * kxcam as a user runs it: the launcher of the distribution folder (system property
 * {@code kx.dist.dir}) in a process of its own, on this JVM, its output and exit code checked.
 */
class KxcamTest {

    @TempDir
    Path temp;

    /** What a run printed and how it ended. */
    static final class Run {
        final int exit;
        final String out;
        final String err;

        Run(int exit, String out, String err) {
            this.exit = exit;
            this.out = out;
            this.err = err;
        }

        @Override
        public String toString() {
            return "exit " + exit + "\n--- out\n" + out + "--- err\n" + err;
        }
    }

    /** kxcam started on DISPLAY (none: null), its output read as it comes. */
    static Process start(String display, String... args) throws IOException {
        return start(display == null ? Map.of() : Map.of("DISPLAY", display), args);
    }

    /** kxcam started with these environment variables beside ours (and no DISPLAY unless given). */
    static Process start(Map<String, String> env, String... args) throws IOException {
        String dist = System.getProperty("kx.dist.dir");
        assertNotNull(dist, "set -Dkx.dist.dir to the distribution folder of this target");
        List<String> command = new ArrayList<>(List.of(Paths.get(dist, "kxcam").toString()));
        command.addAll(List.of(args));
        ProcessBuilder pb = new ProcessBuilder(command);
        pb.environment().put("JAVA_HOME", System.getProperty("java.home"));
        pb.environment().remove("DISPLAY");
        pb.environment().remove("KX_TRACE");
        pb.environment().putAll(env);
        Process p = pb.start();
        p.getOutputStream().close();
        return p;
    }

    static Run finish(Process p) throws Exception {
        CompletableFuture<byte[]> err = CompletableFuture.supplyAsync(() -> {
            try {
                return p.getErrorStream().readAllBytes();
            } catch (IOException e) {
                throw new IllegalStateException(e);
            }
        });
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        return new Run(p.waitFor(), out, new String(err.get(), StandardCharsets.UTF_8));
    }

    private static Run kxcam(String... args) throws Exception {
        return finish(start(Map.of(), args));
    }

    @Test
    void listShowsEveryCameraWithItsSerialModelAndAddress() throws Exception {
        Run r = kxcam("list");
        assertEquals(0, r.exit, r.toString());
        List<String> lines = r.out.lines().collect(Collectors.toList());
        assertEquals(8, lines.size(), r.out);
        assertTrue(lines.get(1).matches("0\\s+GigE\\s+GE0001\\s+KX-GE500M\\s+KxVision\\s+127\\.0\\.10\\.1\\s+line-GE0001"),
                   lines.get(1));
        assertTrue(lines.get(3).matches("2\\s+USB3\\s+U30001\\s+KX-U3120M\\s+KxVision\\s+usb:7\\s+bench-usb"), lines.get(3));
        assertEquals("6 camera(s)", lines.get(7));
        assertEquals("", r.err);
    }

    @ParameterizedTest
    @CsvSource({
        "0, 640", "GE0002, 640", "127.0.10.1, 640",
    })
    void getReadsAFeatureOfTheCameraAnIndexSerialOrAddressNames(String device, String expected) throws Exception {
        Run r = kxcam("get", device, "Width");
        assertEquals(0, r.exit, r.toString());
        assertEquals(expected, r.out.trim());
    }

    @Test
    void setWritesAndReadsBackAndInfoDescribesTheCamera() throws Exception {
        Run set = kxcam("set", "GE0001", "ExposureTime", "5000");
        assertEquals(0, set.exit, set.toString());
        assertEquals("ExposureTime = 5000.0", set.out.trim());
        Run info = kxcam("info", "U30001");
        assertEquals(0, info.exit, info.toString());
        for (String line : List.of("serial number : U30001", "model         : KX-U3120M", "transport     : USB3",
                                   "Width         : 640", "PixelFormat   : Mono8"))
            assertTrue(info.out.contains(line + "\n"), line + " in\n" + info.out);
    }

    @Test
    void featuresShowsTheTreeWithTypesAccessAndValues() throws Exception {
        Run r = kxcam("features", "GE0001");
        assertEquals(0, r.exit, r.toString());
        List<String> lines = r.out.lines().collect(Collectors.toList());
        int category = lines.indexOf(lines.stream().filter(l -> l.trim().equals("ImageFormatControl")).findFirst().get());
        String indent = lines.get(category).substring(0, lines.get(category).indexOf('I'));
        assertTrue(lines.stream().anyMatch(l -> l.matches(indent + "  Width\\s+INTEGER\\s+RW\\s+640")), r.out);
        assertTrue(lines.stream().anyMatch(l -> l.matches("\\s*PixelFormat\\s+ENUMERATION\\s+RW\\s+Mono8")), r.out);
        assertTrue(lines.stream().anyMatch(l -> l.matches("\\s*TriggerSoftware\\s+COMMAND\\s+\\S+\\s*")), r.out);
    }

    @ParameterizedTest
    @CsvSource({"png", "bmp", "jpg", "jpeg", "tiff", "tif"})
    void grabWritesImagesWithPlainLinesOffATerminal(String format) throws Exception {
        Path out = temp.resolve("frames");
        Run r = kxcam("grab", "GE0001", "--count", "3", "--out", out.toString(), "--format", format);
        assertEquals(0, r.exit, r.toString());
        List<Path> files;
        try (Stream<Path> s = Files.list(out)) {
            files = s.sorted().collect(Collectors.toList());
        }
        assertEquals(List.of("GE0001-0001." + format, "GE0001-0002." + format, "GE0001-0003." + format),
                     files.stream().map(f -> f.getFileName().toString()).collect(Collectors.toList()));
        List<String> expected = new ArrayList<>();
        for (Path f : files)
            expected.add("saved " + f);
        expected.add("3 frame(s) saved");
        assertEquals(expected, r.out.lines().collect(Collectors.toList()));
        BufferedImage image = ImageIO.read(files.get(0).toFile());
        assertEquals(List.of(640, 480), List.of(image.getWidth(), image.getHeight()));
        if (!format.startsWith("jp"))  // the pattern's first frame at (5, 3): 5 + 2 * 3 + 3
            assertEquals(14, image.getRaster().getSample(5, 3, 0));
    }

    @ParameterizedTest
    @CsvSource({"png, 0", "jpg, 24", "tiff, 0"})
    void grabSetsTheFeaturesFirstAndWritesBayerColourBarsInColour(String format, int tolerance) throws Exception {
        Path out = temp.resolve("bars");
        Run r = kxcam("grab", "GE0002", "--set", "PixelFormat=BayerRG8", "--set", "TestPattern=ColourBars",
                      "--set", "Width=320", "--out", out.toString(), "--format", format);
        assertEquals(0, r.exit, r.toString());
        BufferedImage image = ImageIO.read(out.resolve("GE0002-0001." + format).toFile());
        assertEquals(List.of(320, 480), List.of(image.getWidth(), image.getHeight()));
        // Inside the bars, each an eighth of the width: white, yellow, cyan, green, ...
        int[] bars = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00};
        for (int b = 0; b < bars.length; b++) {
            int rgb = image.getRGB(320 * (2 * b + 1) / 16, 240);
            for (int shift = 0; shift <= 16; shift += 8) {
                int expected = bars[b] >> shift & 0xFF, actual = rgb >> shift & 0xFF;
                assertTrue(Math.abs(expected - actual) <= tolerance,
                           String.format("bar %d: %06x for %06x", b, rgb & 0xFFFFFF, bars[b]));
            }
        }
        // The settings were the grab's alone: a new process finds the camera as it was.
        assertEquals("Mono8", kxcam("get", "GE0002", "PixelFormat").out.trim());
    }

    @Test
    void interfacesListsEachFrameGrabberWithTheCamerasBehindIt() throws Exception {
        Run r = kxcam("interfaces");
        assertEquals(0, r.exit, r.toString());
        List<String> lines = r.out.lines().collect(Collectors.toList());
        assertEquals(6, lines.size(), r.out);
        assertTrue(lines.get(0).matches("#\\s+transport\\s+interface\\s+model\\s+vendor\\s+serial"), lines.get(0));
        assertTrue(lines.get(1).matches("0\\s+CoaXPress\\s+FG0-CXP-Port0\\s+KX-FG-CXP4\\s+KxVision\\s+FG0001"), lines.get(1));
        assertEquals("    camera CX0001 KX-CX250M at FG0-CXP-Port0", lines.get(2));
        assertTrue(lines.get(3).matches("1\\s+CML\\s+FG1-CML-Port0\\s+KX-FG-CL2\\s+KxVision\\s+FG0002"), lines.get(3));
        assertEquals("    camera CM0001 KX-CML80M at FG1-CML-Port0", lines.get(4));
        assertEquals("2 frame grabber(s)", lines.get(5));
    }

    @ParameterizedTest
    @CsvSource({"GE0001, GigE, packets lost", "U30001, USB3, frames damaged"})
    void statsShowsTheStreamsAndTheTransportsCounts(String device, String transport, String own) throws Exception {
        Run r = kxcam("stats", device, "--count", "3");
        assertEquals(0, r.exit, r.toString());
        List<String> lines = r.out.lines().collect(Collectors.toList());
        java.util.regex.Matcher stream =
            java.util.regex.Pattern.compile("stream\\s+: (\\d+) frames, 0 dropped, 0 errors").matcher(lines.get(0));
        assertTrue(stream.matches(), lines.get(0));
        assertTrue(Integer.parseInt(stream.group(1)) >= 3, lines.get(0));
        assertTrue(lines.get(1).matches("transport\\s+: " + transport), lines.get(1));
        java.util.regex.Matcher received = java.util.regex.Pattern.compile("frames received\\s+: (\\d+)").matcher(lines.get(2));
        assertTrue(received.matches(), lines.get(2));
        assertTrue(Long.parseLong(received.group(1)) >= Long.parseLong(stream.group(1)), r.out);
        assertTrue(lines.get(3).matches("bytes received\\s+: [1-9]\\d*"), lines.get(3));
        assertTrue(lines.stream().anyMatch(l -> l.matches(own + "\\s+: 0")), r.out);
    }

    @Test
    void statsOfACameraWithoutTransportCountsShowsTheStreamsAndSaysSo() throws Exception {
        Run r = kxcam("stats", "CL0001", "--count", "2");
        assertEquals(0, r.exit, r.toString());
        List<String> lines = r.out.lines().collect(Collectors.toList());
        assertEquals(3, lines.size(), r.out);
        assertTrue(lines.get(0).matches("stream\\s+: \\d+ frames, 0 dropped, 0 errors"), lines.get(0));
        assertTrue(lines.get(1).matches("transport\\s+: Camera Link"), lines.get(1));
        assertTrue(lines.get(2).matches("transport statistics\\s+: none \\(the SDK counts them for GigE and USB3 cameras only\\)"),
                   lines.get(2));
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "--help          | Usage: kxcam [-hvV] [COMMAND] | '  view           Shows the camera''s frames in a window as they come.'",
        "grab --help     | Usage: kxcam grab [-hvV]     | '      --format=FORMAT       png, bmp, jpg or jpeg, tiff or tif (default: png)'",
        "set GE0001 -h   | Usage: kxcam set [-hvV]      | 'A virtual camera keeps the value only while this kxcam runs'",
    })
    void helpOfEachCommandNeedsNoneOfItsParameters(String args, String first, String line) throws Exception {
        Run r = kxcam(args.trim().split("\\s+"));
        assertEquals(0, r.exit, r.toString());
        assertTrue(r.out.startsWith(first), r.out);
        assertTrue(r.out.lines().anyMatch(l -> l.startsWith(line)), r.out);
        assertEquals("", r.err);
    }

    @ParameterizedTest
    @CsvSource({"list, false", "list -v, true", "-v list, true", "--verbose list, true"})
    void theModuleMessagesAreToldOnlyInTheVerboseMode(String args, boolean told) throws Exception {
        Run r = finish(start(Map.of("KX_ARAVIS", "fake"), args.split(" ")));
        assertEquals(0, r.exit, r.toString());
        assertTrue(r.out.endsWith("camera(s)\n"), r.out);
        assertEquals(told, r.err.startsWith("KxCameraControl: Aravis backend loaded (Aravis "), r.toString());
        assertEquals(told ? 1 : 0, r.err.lines().count(), r.toString());
    }

    @Test
    void savedFeaturesLoadAgainAndTheDescriptionIsXml() throws Exception {
        Path file = temp.resolve("ge0001.features");
        Run save = kxcam("save-features", "GE0001", file.toString());
        assertEquals(0, save.exit, save.toString());
        assertTrue(Files.readString(file).contains("ExposureTime"));
        Run load = kxcam("load-features", "GE0001", file.toString());
        assertEquals(0, load.exit, load.toString());
        Files.writeString(file, "NoSuchFeature = 3\n", java.nio.file.StandardOpenOption.APPEND);
        Run partly = kxcam("load-features", "GE0001", file.toString());
        assertEquals(1, partly.exit, partly.toString());
        assertTrue(partly.err.startsWith("not restored: NoSuchFeature: KXCC_E_NOT_FOUND (0x80000106)"), partly.err);
        Run xml = kxcam("xml", "GE0001");
        assertEquals(0, xml.exit, xml.toString());
        assertTrue(xml.out.startsWith("<?xml") && xml.out.contains("<RegisterDescription"), xml.out);
    }

    @ParameterizedTest
    @CsvSource(delimiter = '|', value = {
        "1 | get GE0001 NoSuchFeature    | kxcam: read the type of NoSuchFeature of GE0001: KXCC_E_NOT_FOUND (0x80000106)",
        "1 | get NO-SUCH-CAMERA Width    | kxcam: find camera 'NO-SUCH-CAMERA' among the 6 listed: KXCC_E_NOT_FOUND",
        "1 | set GE0001 Width 3          | kxcam: set Width of GE0001: KXCC_E_PARAMETER (0x80000103)",
        "2 | set GE0001 Width wide       | kxcam: 'wide' is no integer for Width",
        "2 | grab GE0001 --format gif    | Invalid value for option '--format'",
        "2 | get GE0001                  | Missing required parameter: 'FEATURE'",
        "2 | frobnicate                  | Unmatched argument at index 0: 'frobnicate'",
        "1 | grab GE0001 --set NoSuchFeature=1 | kxcam: read the type of NoSuchFeature of GE0001: KXCC_E_NOT_FOUND",
        "2 | grab GE0001 --set Width=wide  | kxcam: 'wide' is no integer for Width",
        "2 | grab GE0001 --set Width       | Value for option option '--set' (FEATURE=VALUE) should be in KEY=VALUE format",
        "2 | grab GE0001 --quality 0       | --quality must be 1 to 100",
        "1 | grab GE0001 --out /proc/nope  | kxcam: make the folder /proc/nope: /proc takes no new folder (the system says: no such file or folder)",
        "1 | view GE0001                   | kxcam: show a window: no display (DISPLAY is not set)",
        "2 | grab GE0001 --timeout -1      | --timeout must be 0 or more milliseconds",
        "2 | stats GE0001 --count 0        | --count must be 1 or more",
        "1 | save-features GE0001 /        | kxcam: save the features of GE0001 to /: it is a folder",
        "1 | load-features GE0001 /nothing/here | kxcam: load the features of GE0001 from /nothing/here: no such file",
    })
    void failuresEndWithTheirExitCodeAndSayWhy(int exit, String args, String message) throws Exception {
        Run r = kxcam(args.trim().split("\\s+"));
        assertEquals(exit, r.exit, r.toString());
        assertTrue(r.err.startsWith(message), r.toString());
    }
}
