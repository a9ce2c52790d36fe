package KxCameraControlWrapper.camera;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.List;

import javax.imageio.ImageIO;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_PIXEL_CONVERT_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;
import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.emulator.KxEmulator;

/** Frames converted, transformed and saved by the SDK through the camera layer. */
class FrameImagingTest {

    private static final Duration SECOND = Duration.ofSeconds(1);

    @TempDir
    Path temp;

    @BeforeEach
    @AfterEach
    void freshEmulator() {
        KxEmulator.reset();
    }

    /** What the raw conversion of the SDK makes of the frame, with the camera's handle. */
    private static byte[] sdkRgb(Camera camera, Frame frame) {
        KX_CC_PIXEL_CONVERT_PARAM p = new KX_CC_PIXEL_CONVERT_PARAM();
        p.width = (short) frame.width();
        p.height = (short) frame.height();
        p.srcPixelType = frame.pixelFormat();
        p.srcData = frame.pixels();
        p.srcDataLen = frame.pixels().length;
        p.dstPixelType = KxGvspPixelType.PixelType_Gvsp_RGB8;
        p.dstBuffer = new byte[3 * frame.width() * frame.height()];
        assertEquals(KxStatus.KX_OK, KxCameraControl.KX_CC_ConvertPixelType(camera.handle(), p), "raw conversion");
        return p.dstBuffer;
    }

    private static void assertImageIs(byte[] rgb, BufferedImage image, String what) {
        int w = image.getWidth();
        for (int y = 0; y < image.getHeight(); y++) {
            for (int x = 0; x < w; x++) {
                int i = 3 * (y * w + x);
                int expected = (rgb[i] & 0xFF) << 16 | (rgb[i + 1] & 0xFF) << 8 | (rgb[i + 2] & 0xFF);
                int actual = image.getRGB(x, y) & 0xFFFFFF;
                if (expected != actual)
                    assertEquals(Integer.toHexString(expected), Integer.toHexString(actual), what + " at " + x + "," + y);
            }
        }
    }

    @ParameterizedTest
    @CsvSource({"BayerRG8", "BayerGB8", "YUV422_8"})
    void aRawFrameBecomesTheImageOfTheSdksConversionAlsoAfterItsCameraIsClosed(String format) {
        Camera camera = Camera.open("GE0002");
        Frame frame;
        byte[] reference;
        try {
            camera.feature("PixelFormat").setEnum(format);
            camera.feature("TestPattern").setEnum("ColourBars");
            frame = camera.grab(SECOND);
            assertEquals("PixelType_Gvsp_" + format, frame.pixelFormat().name());
            reference = sdkRgb(camera, frame);
            BufferedImage image = frame.toBufferedImage();
            assertEquals(List.of(640, 480), List.of(image.getWidth(), image.getHeight()));
            assertImageIs(reference, image, format);
            if (format.startsWith("Bayer"))  // the second bar, yellow, inside the bar
                assertEquals(0xFFFF00, image.getRGB(640 * 3 / 16, 240) & 0xFFFFFF);
        } finally {
            camera.close();
        }
        assertImageIs(reference, frame.toBufferedImage(), format + " after the close");
    }

    @Test
    void theCamerasConversionSettingsApplyToItsFrames() {
        try (Camera camera = Camera.open("GE0001")) {
            camera.feature("PixelFormat").setEnum("BayerRG8");
            Frame frame = camera.grab(SECOND);
            byte[] bilinear = sdkRgb(camera, frame);
            assertEquals(KxStatus.KX_OK, KxCameraControl.KX_CC_SetBayerCvtQuality(camera.handle(), 0), "nearest");
            byte[] nearest = sdkRgb(camera, frame);
            assertNotEquals(java.util.Arrays.toString(bilinear), java.util.Arrays.toString(nearest));
            assertImageIs(nearest, frame.toBufferedImage(), "nearest");
        }
    }

    @Test
    void streamedFramesConvertOnTheSdksThreadWhileTheirCameraCloses() throws Exception {
        java.util.concurrent.BlockingQueue<BufferedImage> images = new java.util.concurrent.LinkedBlockingQueue<>();
        java.util.concurrent.atomic.AtomicReference<RuntimeException> failed = new java.util.concurrent.atomic.AtomicReference<>();
        Camera camera = Camera.open("GE0002");
        camera.feature("PixelFormat").setEnum("BayerRG8");
        camera.feature("TestPattern").setEnum("ColourBars");
        FrameStream stream = camera.stream(frame -> {
            try {
                images.offer(frame.toBufferedImage());
            } catch (RuntimeException e) {
                failed.compareAndSet(null, e);
            }
        });
        for (int i = 0; i < 3; i++)
            assertEquals(0xFFFF00, images.poll(10, java.util.concurrent.TimeUnit.SECONDS).getRGB(120, 240) & 0xFFFFFF);
        // The close waits for the consumer, which converts on the camera's handle meanwhile.
        camera.close();
        assertEquals(null, failed.get());
        assertEquals(false, stream.isOpen());
    }

    @Test
    void anHbCodedMonoFrameBecomesAGreyImageOfItsPixels() {
        try (Camera camera = Camera.open("GE0001")) {
            camera.feature("ImageCompressionMode").setEnum("HB");
            Frame frame = camera.grab(SECOND);
            assertEquals(KxGvspPixelType.PixelType_Gvsp_HB_Mono8, frame.pixelFormat());
            BufferedImage image = frame.toBufferedImage();
            assertEquals(BufferedImage.TYPE_BYTE_GRAY, image.getType());
            for (int[] p : new int[][] {{0, 0}, {5, 3}, {639, 479}})
                assertEquals((p[0] + 2 * p[1] + 3 * (int) (frame.frameNumber() % 4)) & 0xFF,
                             image.getRaster().getSample(p[0], p[1], 0));
        }
    }

    /** A Mono8 frame of the ramp, its value at (x, y) as {@code at} reads it. */
    private static int at(Frame f, int x, int y) {
        return f.pixels()[y * f.width() + x] & 0xFF;
    }

    @Test
    void rotationsFlipsAndConversionsAreNewFramesOfTheirSizeAndFormat() {
        try (Camera camera = Camera.open("GE0001")) {
            camera.feature("Width").setLong(320);
            camera.feature("Height").setLong(240);
            Frame frame = camera.grab(SECOND);
            byte[] before = frame.pixels().clone();
            int w = 320, h = 240;

            Frame quarter = frame.rotate(90);
            assertEquals(List.of(h, w, w * h), List.of(quarter.width(), quarter.height(), quarter.pixels().length));
            assertEquals(frame.frameNumber(), quarter.frameNumber());
            Frame threeQuarters = frame.rotate(-90);
            Frame half = frame.rotate(180);
            Frame mirrored = frame.flipHorizontally();
            Frame upsideDown = frame.flipVertically();
            for (int[] p : new int[][] {{0, 0}, {7, 3}, {200, 100}, {319, 239}}) {
                int x = p[0], y = p[1], v = at(frame, x, y);
                assertEquals(v, at(quarter, h - 1 - y, x), "quarter turn of " + x + "," + y);
                assertEquals(v, at(threeQuarters, y, w - 1 - x), "three quarter turns of " + x + "," + y);
                assertEquals(v, at(half, w - 1 - x, h - 1 - y), "half turn of " + x + "," + y);
                assertEquals(v, at(mirrored, w - 1 - x, y), "left-right of " + x + "," + y);
                assertEquals(v, at(upsideDown, x, h - 1 - y), "top-bottom of " + x + "," + y);
            }
            assertThrows(IllegalArgumentException.class, () -> frame.rotate(45));

            Frame rgb = frame.convert(KxGvspPixelType.PixelType_Gvsp_RGB8);
            assertEquals(KxGvspPixelType.PixelType_Gvsp_RGB8, rgb.pixelFormat());
            assertEquals(3 * w * h, rgb.pixels().length);
            assertEquals(3 * w * h, rgb.info().frameLen);
            int v = at(frame, 9, 4), i = 3 * (4 * w + 9);
            assertEquals(List.of(v, v, v), List.of(rgb.pixels()[i] & 0xFF, rgb.pixels()[i + 1] & 0xFF, rgb.pixels()[i + 2] & 0xFF));
            CameraException e = assertThrows(CameraException.class, () -> frame.convert(KxGvspPixelType.PixelType_Gvsp_Mono16));
            assertEquals(KxStatus.KXCC_E_NOT_SUPPORTED, e.status());
            assertTrue(e.getMessage().startsWith("convert frame "), e.getMessage());
            assertArrayEquals(before, frame.pixels(), "the frame itself is left as it was");
        }
    }

    /** The first bytes of a file of the format. */
    private static String magic(ImageFormat format) {
        switch (format) {
            case PNG:
                return "89504e47";
            case BMP:
                return "424d";
            case TIFF:
                return "49492a00";
            default:
                return "ffd8ff";
        }
    }

    private static String head(Path file, int bytes) throws Exception {
        StringBuilder hex = new StringBuilder();
        byte[] content = Files.readAllBytes(file);
        for (int i = 0; i < bytes && i < content.length; i++)
            hex.append(String.format("%02x", content[i]));
        return hex.toString();
    }

    @ParameterizedTest
    @CsvSource({"PNG, frame.png, 0", "BMP, frame.bmp, 0", "TIFF, frame.tif, 0", "JPEG, frame.jpeg, 6"})
    void aSavedFrameReadsBackAsTheFormatItsNameSays(ImageFormat format, String name, int tolerance) throws Exception {
        try (Camera camera = Camera.open("GE0001")) {
            Frame frame = camera.grab(SECOND);
            Path file = temp.resolve(name);
            frame.save(file);
            Path named = temp.resolve("named");
            frame.save(named, format, 95);
            String magic = magic(format);
            assertEquals(magic, head(file, magic.length() / 2), name);
            assertEquals(magic, head(named, magic.length() / 2), format.toString());
            BufferedImage image = ImageIO.read(file.toFile());
            assertNotNull(image, name + " decodes");
            assertEquals(List.of(640, 480), List.of(image.getWidth(), image.getHeight()));
            // Points away from where the ramp wraps to 0, round which JPEG rings.
            for (int[] p : new int[][] {{0, 0}, {5, 3}, {40, 60}, {320, 240}}) {
                int v = at(frame, p[0], p[1]), read = image.getRaster().getSample(p[0], p[1], 0);
                assertTrue(Math.abs(v - read) <= tolerance, name + " at " + p[0] + "," + p[1] + ": " + read + " for " + v);
            }
        }
    }

    @Test
    void aSaveThatCannotBeWrittenOrNamesNoFormatSaysWhy() {
        try (Camera camera = Camera.open("GE0001")) {
            Frame frame = camera.grab(SECOND);
            Path nowhere = temp.resolve("no-such-folder").resolve("frame.png");
            CameraException e = assertThrows(CameraException.class, () -> frame.save(nowhere));
            assertTrue(e.getMessage().contains("to " + nowhere + ": "), e.getMessage());
            assertTrue(Files.notExists(nowhere));
            assertThrows(IllegalArgumentException.class, () -> frame.save(temp.resolve("frame.gif")));
            assertThrows(IllegalArgumentException.class, () -> frame.save(temp.resolve("f.jpg"), ImageFormat.JPEG, 101));
            assertEquals(ImageFormat.TIFF, ImageFormat.of("TIF"));
        }
    }
}
