package KxCameraControlWrapper.camera;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.Raster;
import java.nio.file.Path;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;

import javax.imageio.ImageIO;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

import KxCameraControlWrapper.KxCameraControlDefines.KX_GRAB_STRATEGY;
import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.emulator.KxEmulator;

/**
 * What a camera keeps and what it says: its configuration step over reconnects, the standard
 * features' shortcuts, the SDK's buffers, monitor access, chunks, deep frames in files, and
 * failures that tell why.
 */
class CameraSettingsTest {

    private static final Duration SECOND = Duration.ofSeconds(1);

    @TempDir
    Path temp;

    @BeforeEach
    @AfterEach
    void freshEmulator() {
        KxEmulator.reset();
    }

    @Test
    void theConfigurationStepRunsOnEveryOpenBeforeGrabbingResumes() throws Exception {
        List<Boolean> grabbingDuringStep = new ArrayList<>();
        BlockingQueue<Frame> frames = new LinkedBlockingQueue<>();
        Consumer<Camera> configuration = c -> {
            grabbingDuringStep.add(c.isGrabbing());
            c.setExposureTime(1234);
            c.setFrameRate(50);
        };
        try (Camera camera = Camera.open("GE0002", configuration);
             Camera plain = Camera.open("GE0001")) {
            plain.setExposureTime(4321);
            FrameStream stream = camera.stream(frames::offer);
            FrameStream other = plain.stream(f -> { });
            assertTrue(frames.poll(5, TimeUnit.SECONDS) != null);
            for (Camera c : List.of(camera, plain)) {
                KxEmulator.unplugFor(KxEmulator.indexOf(c.serialNumber()), Duration.ofMillis(100));
                while (!c.isLost())
                    Thread.sleep(1);
                c.reconnect(Duration.ofSeconds(10));
            }
            assertEquals(List.of(false, false), grabbingDuringStep);
            assertEquals(List.of(1234.0, 50.0), List.of(camera.exposureTime(), camera.frameRate()));
            assertTrue(stream.isOpen() && other.isOpen());
            frames.clear();
            assertTrue(frames.poll(5, TimeUnit.SECONDS) != null, "the stream resumed after the step");
            // Without a step the camera is back at its power-on settings.
            assertTrue(plain.exposureTime() != 4321, "a reconnect restores no feature by itself");
        }
    }

    @Test
    void aConfigurationThatFailsClosesTheCameraOnOpen() {
        IllegalStateException e = assertThrows(IllegalStateException.class, () -> Camera.open("GE0001", c -> {
            throw new IllegalStateException("refused");
        }));
        assertEquals("refused", e.getMessage());
        assertEquals(1, KxEmulator.callCount("KX_CC_DestroyHandle"));
        Camera.open("GE0001").close();  // the device is free again
    }

    @Test
    void theStandardFeaturesHaveShortcuts() {
        try (Camera camera = Camera.open("GE0001")) {
            camera.setRegion(new Region(8, 4, 320, 240));
            assertEquals(new Region(8, 4, 320, 240), camera.region());
            camera.setRegion(new Region(0, 0, 640, 480));  // larger than the old offsets allow
            camera.setPixelFormat("Mono12");
            camera.setGain(6);
            camera.setExposureTime(2000);
            camera.setFrameRate(25);
            assertEquals(List.of("Mono12", 6.0, 2000.0, 25.0), List.of(camera.pixelFormat(), camera.gain(),
                                                                      camera.exposureTime(), camera.frameRate()));
            camera.setFrameRate(0);
            assertEquals(0.0, camera.frameRate());
            assertFalse(camera.feature("AcquisitionFrameRateEnable").getBoolean());
            assertThrows(IllegalArgumentException.class, () -> camera.setFrameRate(-1));

            camera.setTriggerMode(true);
            camera.setTriggerSource("Software");
            assertTrue(camera.isTriggerMode());
            camera.startGrabbing();
            camera.triggerSoftware();
            Frame frame = camera.grab(SECOND);
            assertEquals(List.of(1L, 640), List.of(frame.frameNumber(), frame.width()));
            assertEquals(KxStatus.KXCC_E_NO_DATA,
                         assertThrows(CameraException.class, () -> camera.grab(Duration.ofMillis(50))).status(),
                         "one frame per trigger");
        }
    }

    @Test
    void theGrabStrategyAndBufferCountReachTheSdkAndOutliveAReconnect() throws Exception {
        try (Camera camera = Camera.open("GE0001", c -> c.setFrameRate(200))) {
            camera.setBufferCount(4);
            camera.setGrabStrategy(KX_GRAB_STRATEGY.KX_GrabStrategy_LatestImagesOnly);
            camera.startGrabbing();
            Thread.sleep(200);
            long newest = camera.grab(SECOND).frameNumber();
            assertTrue(newest > 10, "only the newest frame is kept: " + newest);
            assertTrue(camera.grab(SECOND).frameNumber() > newest);
            assertThrows(IllegalArgumentException.class, () -> camera.setBufferCount(0));

            KxEmulator.unplugFor(0, Duration.ofMillis(100));
            while (!camera.isLost())
                Thread.sleep(1);
            long before = KxEmulator.callCount("KX_CC_SetGrabStrategy");
            long nodes = KxEmulator.callCount("KX_CC_SetImageNodeNum");
            camera.reconnect(Duration.ofSeconds(10));
            assertEquals(List.of(before + 1, nodes + 1), List.of(KxEmulator.callCount("KX_CC_SetGrabStrategy"),
                                                                  KxEmulator.callCount("KX_CC_SetImageNodeNum")));
            camera.startGrabbing();
            Thread.sleep(200);
            assertTrue(camera.grab(SECOND).frameNumber() > 10, "latest-only again after the reconnect");
        }
    }

    @Test
    void aMonitorReadsBesideTheControllerAndCannotWrite() {
        try (Camera controller = Camera.open(Camera.find("GE0001"), Camera.AccessMode.CONTROL, null);
             Camera monitor = Camera.openMonitor("GE0001")) {
            assertSame(Camera.AccessMode.MONITOR, monitor.accessMode());
            controller.setExposureTime(3000);
            assertEquals(640L, monitor.feature("Width").getLong());
            assertTrue(monitor.exposureTime() > 0);
            CameraException e = assertThrows(CameraException.class, () -> monitor.setExposureTime(100));
            assertTrue(e.getMessage().contains("open as a monitor"), e.getMessage());
        }
    }

    @Test
    void chunksOfAGrabbedFrameAreReadByName() {
        try (Camera camera = Camera.open("GE0001")) {
            camera.setChunkMode(true);
            Frame frame = camera.grab(SECOND);
            int counter = camera.chunkId("FrameCounter");
            int timestamp = camera.chunkId("Timestamp");
            assertEquals(List.of(timestamp, counter), frame.chunkIds());
            assertEquals(frame.frameNumber(), frame.chunkValue(counter));
            assertEquals(8, frame.chunk(timestamp).length);
            assertEquals(null, frame.chunk(12345));
            assertThrows(IllegalArgumentException.class, () -> frame.chunkValue(12345));
            CameraException e = assertThrows(CameraException.class, () -> camera.chunkId("Nope"));
            assertTrue(e.getMessage().contains("Timestamp, FrameCounter"), e.getMessage());
        }
    }

    @Test
    void deepMonoFramesAreSavedAsSixteenBitTiff() throws Exception {
        try (Camera camera = Camera.open("GE0001")) {
            camera.setPixelFormat("Mono12");
            Frame frame = camera.grab(SECOND);
            Path file = temp.resolve("deep.tif");
            frame.save(file);
            Raster r = ImageIO.read(file.toFile()).getRaster();
            assertEquals(16, r.getSampleModel().getSampleSize(0));
            int v = (5 + 2 * 3 + 3 * (int) (frame.frameNumber() % 4)) & 0xFFF;
            assertEquals(v << 4, r.getSample(5, 3, 0));
        }
    }

    @Test
    void failuresSayWhy() {
        try (Camera camera = Camera.open("GE0001")) {
            String[][] cases = {
                {"an entry that is not one", "the entries of PixelFormat are Mono8, Mono10, Mono12"},
                {"an integer off its steps", "Width takes 16 to 4096 in steps of 4"},
                {"a float out of range", "ExposureTime takes 10.0 to 1000000.0"},
                {"a missing feature", "the camera has no feature NoSuchFeature"},
                {"a missing feature file", "does not exist"},
                {"a command not available", "grabbing has not started"},
            };
            List<Runnable> calls = List.of(
                () -> camera.feature("PixelFormat").setEnum("mono8"),
                () -> camera.feature("Width").setLong(3),
                () -> camera.setExposureTime(1),
                () -> camera.feature("NoSuchFeature").getLong(),
                () -> camera.loadFeatures(temp.resolve("missing.txt")),
                () -> camera.feature("TriggerSoftware").execute());
            for (int i = 0; i < cases.length; i++) {
                CameraException e = assertThrows(CameraException.class, calls.get(i)::run, cases[i][0]);
                assertTrue(e.getMessage().contains(cases[i][1]), cases[i][0] + ": " + e.getMessage());
            }
            IllegalStateException e = assertThrows(IllegalStateException.class, camera::triggerSoftware);
            assertTrue(e.getMessage().contains("grabbing has not started"), e.getMessage());
        }
    }
}
