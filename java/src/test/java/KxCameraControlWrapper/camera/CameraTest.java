package KxCameraControlWrapper.camera;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.function.BooleanSupplier;
import java.util.stream.Collectors;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.emulator.KxEmulator;

/** The idiomatic layer against the emulator's default cameras. */
class CameraTest {

    private static final Duration SECOND = Duration.ofSeconds(1);

    @TempDir
    Path temp;

    @BeforeEach
    @AfterEach
    void freshEmulator() {
        KxEmulator.reset();
    }

    /** The emulator's test pattern: the value at (x, y) of frame n, before the format's mask. */
    private static int pattern(int x, int y, long n) {
        return x + 2 * y + 3 * (int) (n % 4);
    }

    private static void await(BooleanSupplier condition, String what) throws InterruptedException {
        for (int i = 0; i < 5000 && !condition.getAsBoolean(); i++)
            Thread.sleep(1);
        assertTrue(condition.getAsBoolean(), what);
    }

    @ParameterizedTest
    @CsvSource({
        "0, GE0001, KX-GE500M, KxVision, 127.0.10.1, GIGE",
        "1, GE0002, KX-GE200C, KxVision, 127.0.10.2, GIGE",
        "2, U30001, KX-U3120M, KxVision, usb:7, USB3",
        "3, CL0001, KX-CL400M, KxVision, ttyKX0, CAMERA_LINK",
        "4, CX0001, KX-CX250M, KxVision, FG0-CXP-Port0, CXP",
    })
    void eachListedCameraTellsItsNamesAndAddressWhateverItsTransport(int index, String serial, String model,
                                                                    String vendor, String address,
                                                                    CameraInfo.Transport transport) {
        CameraInfo c = Camera.list().get(index);
        assertEquals(List.of(serial, model, vendor, address, transport),
                     List.of(c.serialNumber(), c.modelName(), c.vendorName(), c.address(), c.transport()));
        for (String key : List.of(serial, address, Integer.toString(index)))
            assertEquals(serial, Camera.find(key).serialNumber(), key);
    }

    @Test
    void aCameraNoKeyNamesIsNotFound() {
        CameraException e = assertThrows(CameraException.class, () -> Camera.open("NO-SUCH-CAMERA"));
        assertEquals(KxStatus.KXCC_E_NOT_FOUND, e.status());
        assertEquals(KxStatus.KXCC_E_NOT_FOUND, assertThrows(CameraException.class, () -> Camera.find("6")).status());
    }

    @Test
    void aRefusedOpenCarriesTheStatusAndItsText() {
        KxEmulator.injectStatus("KX_CC_OpenDevice", KxStatus.KXCC_E_ACCESS_DENIED, 1);
        CameraException e = assertThrows(CameraException.class, () -> Camera.open("GE0001"));
        assertEquals(KxStatus.KXCC_E_ACCESS_DENIED, e.status());
        assertEquals("open GE0001: KXCC_E_ACCESS_DENIED (0x80000105): the device is held by another handle",
                     e.getMessage());
        // The handle made for the refused open is not left behind.
        assertEquals(1, KxEmulator.callCount("KX_CC_DestroyHandle"));
    }

    @Test
    void closeStopsGrabbingClosesAndDestroysOnce() {
        Camera camera = Camera.open("GE0001");
        camera.grab(SECOND);
        assertTrue(camera.isGrabbing());
        camera.close();
        camera.close();
        for (String call : List.of("KX_CC_StopGrabbing", "KX_CC_CloseDevice", "KX_CC_DestroyHandle"))
            assertEquals(1, KxEmulator.callCount(call), call);
        assertThrows(IllegalStateException.class, camera::handle);
        assertThrows(IllegalStateException.class, () -> camera.feature("Width").getLong());
    }

    @ParameterizedTest
    @CsvSource({"Mono8, 255, 0", "Mono12, 4095, 4", "Mono16, 65535, 0"})
    void aGrabbedMonoFrameOwnsItsPixelsAndBecomesAGreyImage(String format, int mask, int shift) {
        try (Camera camera = Camera.open("GE0001")) {
            camera.feature("PixelFormat").setEnum(format);
            Frame first = camera.grab(SECOND);
            Frame second = camera.grab(SECOND);
            assertEquals(List.of(640, 480, format), List.of(first.width(), first.height(),
                                                            first.pixelFormat().name().replace("PixelType_Gvsp_", "")));
            assertEquals(first.frameNumber() + 1, second.frameNumber());
            BufferedImage image = first.toBufferedImage();
            for (int[] p : new int[][] {{0, 0}, {5, 3}, {639, 479}, {100, 200}})
                assertEquals((pattern(p[0], p[1], first.frameNumber()) & mask) << shift,
                             image.getRaster().getSample(p[0], p[1], 0), format + " at " + p[0] + "," + p[1]);
        }
    }

    @ParameterizedTest
    @CsvSource({"RGB8", "BGR8"})
    void aColourFrameBecomesAnImageWithItsColoursInPlace(String format) {
        try (Camera camera = Camera.open("GE0002")) {
            camera.feature("PixelFormat").setEnum(format);
            Frame frame = camera.grab(SECOND);
            BufferedImage image = frame.toBufferedImage();
            for (int[] p : new int[][] {{0, 0}, {7, 2}, {639, 479}}) {
                int v = pattern(p[0], p[1], frame.frameNumber());
                int rgb = (v & 0xFF) << 16 | ((v + 85) & 0xFF) << 8 | ((v + 170) & 0xFF);
                assertEquals(Integer.toHexString(rgb), Integer.toHexString(image.getRGB(p[0], p[1]) & 0xFFFFFF));
            }
        }
    }

    @Test
    void aBayerFrameIsConvertedByTheSdkWhenGrabbedAsRgb() {
        try (Camera camera = Camera.open("GE0001")) {
            camera.feature("PixelFormat").setEnum("BayerRG8");
            Frame raw = camera.grab(SECOND);
            assertEquals("PixelType_Gvsp_BayerRG8", raw.pixelFormat().name());
            Frame rgb = camera.grabRgb(SECOND);
            assertEquals("PixelType_Gvsp_RGB8", rgb.pixelFormat().name());
            assertEquals(640 * 480 * 3, rgb.pixels().length);
            BufferedImage image = rgb.toBufferedImage();
            assertEquals(640, image.getWidth());
            // At a red site of the RG tile the SDK's red is the site's own value.
            int v = pattern(0, 0, rgb.frameNumber()) & 0xFF;
            assertEquals(v, (image.getRGB(0, 0) >> 16) & 0xFF);
        }
    }

    @Test
    void featuresAreReadAndWrittenWithTheirTypes() {
        try (Camera camera = Camera.open("GE0001")) {
            Feature exposure = camera.feature("ExposureTime");
            exposure.setDouble(5000);
            assertEquals(5000.0, exposure.getDouble());
            assertEquals(List.of(Feature.Type.FLOAT, 10.0, 1e6), List.of(exposure.type(), exposure.min(), exposure.max()));
            assertNull(exposure.increment());

            Feature width = camera.feature("Width");
            width.setLong(320);
            assertEquals(List.of(320L, 16L, 4L), List.of(width.getLong(), width.min(), width.increment()));
            assertEquals(KxStatus.KXCC_E_PARAMETER, assertThrows(CameraException.class, () -> width.setLong(3)).status());

            Feature enable = camera.feature("AcquisitionFrameRateEnable");
            enable.setBoolean(true);
            assertTrue(enable.getBoolean());
            camera.feature("DeviceUserID").setString("bench-1");
            assertEquals("bench-1", camera.feature("DeviceUserID").getString());
            assertTrue(camera.feature("PixelFormat").enumEntries().containsAll(List.of("Mono8", "RGB8", "BayerRG8")));

            Map<String, Object> typed = Map.of("Width", 320L, "ExposureTime", 5000.0, "AcquisitionFrameRateEnable", true,
                                               "PixelFormat", "Mono8", "DeviceUserID", "bench-1");
            for (Map.Entry<String, Object> t : typed.entrySet())
                assertEquals(t.getValue(), camera.feature(t.getKey()).get(), t.getKey());
            camera.feature("Height").set("240");
            camera.feature("PixelFormat").set("Mono16");
            assertEquals(List.of(240L, "Mono16"), List.of(camera.feature("Height").get(), camera.feature("PixelFormat").get()));
            assertThrows(IllegalArgumentException.class, () -> camera.feature("Height").set("tall"));

            assertEquals(Feature.Access.READ_WRITE, width.access());
            camera.startGrabbing();
            assertEquals(Feature.Access.READ_ONLY, width.access());
            assertFalse(width.isWritable());
        }
    }

    @Test
    void theFeatureListIsTheNodeMapsTreeWithEveryNodeTyped() {
        try (Camera camera = Camera.open("GE0001")) {
            List<Feature> features = camera.features();
            List<String> names = features.stream().map(Feature::name).collect(Collectors.toList());
            assertEquals(names.size(), names.stream().distinct().count(), "each node once");
            for (String n : List.of("DeviceControl", "Width", "PixelFormat", "ExposureTime", "TriggerSoftware",
                                    "GevSCPSPacketSize"))
                assertTrue(names.contains(n), n);
            Feature width = features.get(names.indexOf("Width"));
            assertEquals("ImageFormatControl", width.category());
            Feature category = features.get(names.indexOf("ImageFormatControl"));
            assertEquals(category.depth() + 1, width.depth());
            assertTrue(names.indexOf("ImageFormatControl") < names.indexOf("Width"));
            assertEquals(Feature.Type.CATEGORY, category.type());
            assertEquals(Feature.Type.COMMAND, features.get(names.indexOf("TriggerSoftware")).type());
            for (Feature f : features)
                assertNotEquals(Feature.Type.OTHER, f.type(), f.name());
        }
    }

    @Test
    void aFeatureFileRestoresTheFeaturesAndNamesThoseItCouldNot() throws Exception {
        Path file = temp.resolve("features.txt");
        try (Camera camera = Camera.open("GE0001")) {
            camera.feature("ExposureTime").setDouble(2500);
            camera.saveFeatures(file);
            camera.feature("ExposureTime").setDouble(9000);
            assertEquals(List.of(), camera.loadFeatures(file));
            assertEquals(2500.0, camera.feature("ExposureTime").getDouble());

            Files.writeString(file, "NoSuchFeature = 1\n", java.nio.file.StandardOpenOption.APPEND);
            List<Feature.NotRestored> failed = camera.loadFeatures(file);
            assertEquals(List.of("NoSuchFeature"), failed.stream().map(Feature.NotRestored::name).collect(Collectors.toList()));
            assertEquals(KxStatus.KXCC_E_NOT_FOUND, failed.get(0).status());
        }
    }

    @Test
    void aStreamDeliversFramesToKeepOnANamedThreadAndStopsWhenClosed() throws Exception {
        BlockingQueue<Frame> kept = new LinkedBlockingQueue<>();
        List<String> threads = new ArrayList<>();
        try (Camera camera = Camera.open("GE0001")) {
            FrameStream stream = camera.stream(frame -> {
                synchronized (threads) {
                    threads.add(Thread.currentThread().getName());
                }
                if (frame.frameNumber() == 2)
                    throw new IllegalStateException("a consumer's failure");
                kept.offer(frame);
            });
            List<Frame> frames = new ArrayList<>();
            while (frames.size() < 5)
                frames.add(kept.poll(5, TimeUnit.SECONDS));
            stream.close();
            assertFalse(stream.isOpen());
            assertFalse(camera.isGrabbing());
            // Each kept frame still holds its own pixels: the pattern of its own number.
            for (Frame f : frames)
                assertEquals(pattern(10, 10, f.frameNumber()) & 0xFF, f.pixels()[10 * 640 + 10] & 0xFF, f.toString());
            assertEquals(1, stream.errors());
            assertEquals("a consumer's failure", stream.lastError().getMessage());
            assertTrue(stream.frames() >= 6, stream.toString());
            synchronized (threads) {
                assertEquals(List.of("kx-acquisition-GE0001"), threads.stream().distinct().collect(Collectors.toList()));
            }
            // The stream's callback is gone: fetched frames reach grab again.
            assertEquals(640, camera.grab(SECOND).width());
        }
    }

    @Test
    void gapsInTheFrameNumbersOfARunCountAsDroppedFrames() throws Exception {
        try (Camera camera = Camera.open("GE0001")) {
            FrameStream stream = new FrameStream(camera, frame -> { });
            // Delivered as the SDK's thread does; frame numbers start again at 1 with a new run.
            Thread sdk = new Thread(() -> {
                for (int n : new int[] {1, 2, 5, 6, 9}) {
                    KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
                    info.frameNum = n;
                    stream.deliver(new byte[0], info);
                }
                stream.restarted();
                KX_FRAME_OUT_INFO first = new KX_FRAME_OUT_INFO();
                first.frameNum = 1;
                stream.deliver(new byte[0], first);
            });
            sdk.start();
            sdk.join();
            assertEquals(List.of(6L, 4L, 0L), List.of(stream.frames(), stream.dropped(), stream.errors()));
        }
    }

    @Test
    void deviceEventsReachTheListeners() throws Exception {
        BlockingQueue<CameraEvent> events = new LinkedBlockingQueue<>();
        List<String> threads = new ArrayList<>();
        try (Camera camera = Camera.open("GE0001")) {
            camera.addListener(new CameraListener() {
                @Override
                public void onEvent(Camera c, CameraEvent e) {
                    synchronized (threads) {
                        threads.add(Thread.currentThread().getName());
                    }
                    events.offer(e);
                }
            });
            camera.enableEvents("ExposureEnd");
            Frame frame = camera.grab(SECOND);
            CameraEvent e = events.poll(5, TimeUnit.SECONDS);
            assertEquals(List.of("ExposureEnd", 0x9001), List.of(e.name(), e.id()));
            assertTrue(e.blockId() >= 1 && e.blockId() <= frame.frameNumber() + 1, e.toString());
            synchronized (threads) {
                assertEquals("kx-acquisition-GE0001", threads.get(0));
            }
        }
    }

    @Test
    void aLostCameraIsReportedAndReconnectOpensItAnewKeepingItsStream() throws Exception {
        CountDownLatch lost = new CountDownLatch(1);
        List<String> threads = new ArrayList<>();
        BlockingQueue<Frame> frames = new LinkedBlockingQueue<>();
        try (Camera camera = Camera.open("GE0002")) {
            camera.addListener(new CameraListener() {
                @Override
                public void onDisconnected(Camera c) {
                    synchronized (threads) {
                        threads.add(Thread.currentThread().getName());
                    }
                    lost.countDown();
                }
            });
            FrameStream stream = camera.stream(frames::offer);
            assertTrue(frames.poll(5, TimeUnit.SECONDS) != null);

            KxEmulator.unplugFor(KxEmulator.indexOf("GE0002"), Duration.ofMillis(200));
            assertTrue(lost.await(5, TimeUnit.SECONDS), "no loss reported");
            assertTrue(camera.isLost());
            synchronized (threads) {
                assertEquals(List.of("kx-exception-GE0002"), threads);
            }
            CameraException e = assertThrows(CameraException.class, () -> camera.feature("Width").getLong());
            assertTrue(e.isDisconnected(), e.getMessage());

            camera.reconnect(Duration.ofSeconds(10));
            assertFalse(camera.isLost());
            frames.clear();
            Frame after = frames.poll(5, TimeUnit.SECONDS);
            assertTrue(after != null, "no frame after the reconnect");
            assertTrue(stream.isOpen());
            assertEquals(640L, camera.feature("Width").getLong());
            // The old handle was released, and the camera was opened anew.
            assertEquals(2, KxEmulator.callCount("KX_CC_OpenDevice"));
            assertEquals(1, KxEmulator.callCount("KX_CC_DestroyHandle"));
        }
    }

    @Test
    void reconnectGivesUpWhenTheCameraDoesNotReturn() {
        try (Camera camera = Camera.open("GE0001")) {
            KxEmulator.unplug(0);
            CameraException e = assertThrows(CameraException.class, () -> camera.reconnect(Duration.ofMillis(100)));
            assertEquals(KxStatus.KXCC_E_NOT_CONNECTED, e.status());
            KxEmulator.replug(0);
            camera.reconnect(Duration.ofSeconds(5));
            assertEquals(640, camera.grab(SECOND).width());
        }
    }
}
