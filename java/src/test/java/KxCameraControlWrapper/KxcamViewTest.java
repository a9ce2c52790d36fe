package KxCameraControlWrapper;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.awt.image.BufferedImage;
import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.CompletableFuture;
import java.util.concurrent.TimeUnit;
import java.util.function.Predicate;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

/**
 * kxcam view on a virtual X server (Xvfb): the window's picture, taken with xwd, holds the
 * camera's frame; the pointer, moved with xdotool, names the pixel under it in the window's
 * status (its title carries the same); Escape closes it and kxcam ends with its summary.
 */
class KxcamViewTest {
    private static final long WAIT_MS = 30_000;

    private Process xserver;
    private Path xserverLog;
    private String display;
    private Process view;

    @BeforeEach
    void startXServer() throws Exception {
        for (String tool : List.of("Xvfb", "xwd", "xdotool"))
            assumeTrue(onPath(tool), "no " + tool + " here: ./kx installs xvfb, x11-apps and xdotool where it may");
        xserverLog = Files.createTempFile("kxcam-xvfb", ".log");
        xserver = new ProcessBuilder("Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp")
                      .redirectError(xserverLog.toFile()).start();
        BufferedReader number = new BufferedReader(new InputStreamReader(xserver.getInputStream(), StandardCharsets.US_ASCII));
        String line = CompletableFuture.supplyAsync(() -> {
            try {
                return number.readLine();
            } catch (IOException e) {
                return null;
            }
        }).get(WAIT_MS, TimeUnit.MILLISECONDS);
        // Installed but not able to run here (no permission, no memory): nothing of kxcam's to test.
        assumeTrue(line != null && line.matches("\\d+"), () -> "Xvfb does not start here: " + told(xserverLog));
        display = ":" + line;
    }

    @AfterEach
    void stopXServer() throws InterruptedException, IOException {
        if (view != null)
            view.destroyForcibly();  // after a failure; a passing test saw it end
        if (xserver != null) {
            xserver.destroy();
            xserver.waitFor(10, TimeUnit.SECONDS);
        }
        if (xserverLog != null)
            Files.deleteIfExists(xserverLog);
    }

    private static String told(Path log) {
        try {
            return Files.readString(log);
        } catch (IOException e) {
            return e.toString();
        }
    }

    private static boolean onPath(String tool) {
        for (String dir : System.getenv().getOrDefault("PATH", "/usr/bin").split(":"))
            if (Files.isExecutable(Paths.get(dir, tool)))
                return true;
        return false;
    }

    // A Java runtime without the X11 toolkit (Debian's headless one) can show no window.
    private static boolean canShowWindows() {
        return Files.exists(Paths.get(System.getProperty("java.home"), "lib", "libawt_xawt.so"));
    }

    @Test
    void viewShowsMonoFramesAsTheyComeWithThePixelUnderThePointerAndClosesCleanly() throws Exception {
        view = KxcamTest.start(display, "view", "GE0001");
        if (!canShowWindows()) {
            refusedWithoutToolkit(view);
            return;
        }
        String window = windowOf(view, "GE0001");
        // The ramp x + 2y + 3 * (frame number mod 4) in grey, at the window's top left corner.
        Picture shown = grabUntil(window, p -> rampAt(p, 640, 480));
        String title = pointerAt(window, shown, 100, 50);
        Matcher m = Pattern.compile("frame (\\d+), 640x480 Mono8, [\\d.]+ fps, \\d+ dropped, \\(100, 50\\) = (\\d+)")
                        .matcher(title);
        assertTrue(m.find(), title);
        assertEquals((100 + 2 * 50 + 3 * (Long.parseLong(m.group(1)) % 4)) & 0xFF, Integer.parseInt(m.group(2)), title);
        closedByEscape(view, "GE0001");
    }

    @Test
    void viewShowsBayerFramesInColourThroughTheSdksConversion() throws Exception {
        view = KxcamTest.start(display, "view", "GE0002", "--set", "PixelFormat=BayerRG8", "--set",
                                       "TestPattern=ColourBars", "--set", "Width=320");
        if (!canShowWindows()) {
            refusedWithoutToolkit(view);
            return;
        }
        String window = windowOf(view, "GE0002");
        // Inside the bars, each an eighth of the width: white, yellow, cyan, green.
        int[] bars = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00};
        Picture shown = grabUntil(window, p -> {
            for (int b = 0; b < bars.length; b++)
                if ((p.image.getRGB(320 * (2 * b + 1) / 16, 240) & 0xFFFFFF) != bars[b])
                    return false;
            return true;
        });
        String title = pointerAt(window, shown, 60, 240);
        assertTrue(title.contains("320x480 BayerRG8") && title.contains("(60, 240) = RGB 255 255 0"), title);
        closedByEscape(view, "GE0002");
    }

    private static void refusedWithoutToolkit(Process view) throws Exception {
        KxcamTest.Run r = KxcamTest.finish(view);
        assertEquals(1, r.exit, r.toString());
        assertTrue(r.err.startsWith("kxcam: show a window: this Java runtime cannot show windows (it is a headless one)"),
                   r.toString());
    }

    private String x(String... args) throws Exception {
        List<String> command = new ArrayList<>(List.of(args));
        ProcessBuilder pb = new ProcessBuilder(command).redirectErrorStream(true);
        pb.environment().put("DISPLAY", display);
        Process p = pb.start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        p.waitFor();
        return p.exitValue() == 0 ? out.trim() : null;
    }

    // The id of kxcam's window once it shows a frame.
    private String windowOf(Process view, String serial) throws Exception {
        long end = System.currentTimeMillis() + WAIT_MS;
        while (System.currentTimeMillis() < end) {
            assertTrue(view.isAlive(), () -> "kxcam ended: " + result(view));
            String id = x("xdotool", "search", "--name", "^kxcam " + serial + ": frame ");
            if (id != null && !id.isEmpty())
                return id.lines().findFirst().get();
            Thread.sleep(100);
        }
        view.destroy();
        fail("no window of kxcam showed a frame: " + result(view));
        return null;
    }

    private static String result(Process view) {
        try {
            return KxcamTest.finish(view).toString();
        } catch (Exception e) {
            return e.toString();
        }
    }

    /** A window's picture and its place on the screen. */
    static final class Picture {
        final BufferedImage image;
        final int x;
        final int y;

        Picture(BufferedImage image, int x, int y) {
            this.image = image;
            this.x = x;
            this.y = y;
        }
    }

    // The window's picture once it holds what is expected (a grab during a redraw may hold part
    // of two frames; a few tries over some frames tell that from a wrong picture).
    private Picture grabUntil(String window, Predicate<Picture> expected) throws Exception {
        Path file = Files.createTempFile("kxcam-view", ".xwd");
        try {
            for (int attempt = 0; attempt < 5; attempt++) {
                assertTrue(x("xwd", "-silent", "-id", window, "-out", file.toString()) != null, "xwd failed");
                Picture p = readXwd(Files.readAllBytes(file));
                if (expected.test(p))
                    return p;
                Thread.sleep(200);
            }
        } finally {
            Files.deleteIfExists(file);
        }
        fail("the window never showed the frame");
        return null;
    }

    private static boolean rampAt(Picture p, int width, int height) {
        if (p.image.getWidth() < width || p.image.getHeight() < height)
            return false;
        int first = p.image.getRGB(0, 0) & 0xFF;
        if (first % 3 != 0 || first > 9)
            return false;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                int rgb = p.image.getRGB(x, y) & 0xFFFFFF;
                int v = (x + 2 * y + first) & 0xFF;
                if (rgb != (v << 16 | v << 8 | v))
                    return false;
            }
        return true;
    }

    // Moves the pointer onto the frame's pixel (x, y) and returns the title once it names it.
    private String pointerAt(String window, Picture shown, int x, int y) throws Exception {
        assertTrue(x("xdotool", "mousemove", String.valueOf(shown.x + x), String.valueOf(shown.y + y)) != null);
        long end = System.currentTimeMillis() + WAIT_MS;
        String title = null;
        while (System.currentTimeMillis() < end) {
            title = x("xdotool", "getwindowname", window);
            if (title != null && title.contains("(" + x + ", " + y + ") = "))
                return title;
            Thread.sleep(100);
        }
        fail("the window never named the pixel under the pointer: " + title);
        return null;
    }

    private void closedByEscape(Process view, String serial) throws Exception {
        assertTrue(x("xdotool", "key", "Escape") != null);
        if (!view.waitFor(WAIT_MS, TimeUnit.MILLISECONDS)) {
            view.destroyForcibly();
            fail("kxcam view did not close on Escape");
        }
        KxcamTest.Run r = KxcamTest.finish(view);
        assertEquals(0, r.exit, r.toString());
        assertEquals("", r.err);
        Matcher m = Pattern.compile(serial + ": (\\d+) frames in [\\d.]+ s \\([\\d.]+ fps\\), \\d+ dropped, (\\d+) shown\n")
                        .matcher(r.out);
        assertTrue(m.matches(), r.out);
        assertTrue(Long.parseLong(m.group(2)) >= 1 && Long.parseLong(m.group(2)) <= Long.parseLong(m.group(1)), r.out);
    }

    /** An X window dump (XWD version 7) of 32 bits a pixel, as xwd writes one of a 24-bit screen. */
    static Picture readXwd(byte[] file) {
        ByteBuffer h = ByteBuffer.wrap(file).order(ByteOrder.BIG_ENDIAN);
        int headerSize = h.getInt(0);
        assertEquals(7, h.getInt(4), "XWD version");
        assertEquals(2, h.getInt(8), "ZPixmap");
        int width = h.getInt(16);
        int height = h.getInt(20);
        ByteOrder order = h.getInt(28) == 0 ? ByteOrder.LITTLE_ENDIAN : ByteOrder.BIG_ENDIAN;
        assertEquals(32, h.getInt(44), "bits per pixel");
        int bytesPerLine = h.getInt(48);
        int[] masks = {h.getInt(56), h.getInt(60), h.getInt(64)};
        int colours = h.getInt(76);
        long data = headerSize + 12L * colours;
        assertTrue(data + (long) bytesPerLine * height <= file.length, "XWD shorter than its header says");
        ByteBuffer pixels = ByteBuffer.wrap(file).order(order);
        BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                int v = pixels.getInt((int) (data + (long) y * bytesPerLine + 4L * x));
                int rgb = 0;
                for (int mask : masks)
                    rgb = rgb << 8 | ((v & mask) >>> Integer.numberOfTrailingZeros(mask)) & 0xFF;
                image.setRGB(x, y, rgb);
            }
        return new Picture(image, h.getInt(88), h.getInt(92));
    }
}
