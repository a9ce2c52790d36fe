import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Duration;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;

import javax.imageio.ImageIO;

import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_INT_VALUE_HOLDER;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IAMGE_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IMAGE_PARAM_EX3;
import KxCameraControlWrapper.camera.Camera;
import KxCameraControlWrapper.camera.CameraException;
import KxCameraControlWrapper.camera.CameraInfo;
import KxCameraControlWrapper.camera.Feature;
import KxCameraControlWrapper.camera.Frame;
import KxCameraControlWrapper.camera.FrameStream;

/**
 * A first look at the library: the SDK, the cameras it finds, one camera opened, its frames, its
 * features and a snapshot. It uses the camera layer, and the raw methods of KxCameraControl through
 * camera.handle() where the layer has no method of its own.
 */
public final class KxDemo {
    private KxDemo() {
    }

    private static String status(int code) {
        return code == 0 ? "0 (success)" : KxStatus.describe(code);
    }

    /** Grabs for about a second, then saves one frame as a bitmap and as a PNG. */
    private static void grab(Camera camera) throws IOException {
        Handle raw = camera.handle();
        camera.startGrabbing();
        System.out.println("start grabbing   -> " + status(0));

        // A lent buffer comes as an array of exactly the frame's size.
        KX_FRAME_OUT lent = new KX_FRAME_OUT();
        int st = KxCameraControl.KX_CC_GetImageBuffer(raw, lent, 1000);
        System.out.println("lend a buffer    -> " + status(st) + (st == 0 ? ": " + lent.kxFrameOutInfo : ""));
        if (st == 0) {
            System.out.println("return it        -> " + status(KxCameraControl.KX_CC_FreeImageBuffer(raw, lent)));
            int frames = 0;
            int failures = 0;
            Frame last = null;
            long start = System.nanoTime();
            long elapsed;
            do {
                try {
                    last = camera.grab(Duration.ofSeconds(1));
                    frames++;
                } catch (CameraException e) {
                    failures++;
                }
                elapsed = System.nanoTime() - start;
            } while (elapsed < 1_000_000_000L);
            System.out.printf("frames for 1 s   -> %d in %.2f s, %.1f frames/s, %d failed fetch(es); last %s%n",
                    frames, elapsed / 1e9, frames / (elapsed / 1e9), failures, last);
            snapshot(camera, lent.kxFrameOutInfo.widthUnsigned(), lent.kxFrameOutInfo.heightUnsigned());
        }
        camera.stopGrabbing();
        System.out.println("stop grabbing    -> " + status(0));
        KxCameraControlDefines.KX_NETTRANS_INFO net = new KxCameraControlDefines.KX_NETTRANS_INFO();
        st = KxCameraControl.KX_GIGE_GetNetTransInfo(raw, net);
        System.out.println("network stats    -> " + status(st) + (st == 0 ? ": " + net : ""));
    }

    /** Reads a few features, then sets the exposure and a frame rate and grabs with them. */
    private static void features(Camera camera) {
        Feature width = camera.feature("Width");
        System.out.printf("features         -> %s, %d x %d (width %s..%s step %d), %s, exposure %.0f us%n",
                camera.feature("DeviceModelName").getString(), width.getLong(), camera.feature("Height").getLong(),
                width.min(), width.max(), width.increment(), camera.feature("PixelFormat").getEnum(),
                camera.feature("ExposureTime").getDouble());

        camera.feature("ExposureTime").setDouble(5000);
        System.out.println("set exposure     -> " + status(0) + " (5000 us)");
        // A camera of the older naming has no enable node: its rate applies as it is set.
        boolean enable = has(camera, "AcquisitionFrameRateEnable");
        if (enable)
            camera.feature("AcquisitionFrameRateEnable").setBoolean(true);
        camera.feature("AcquisitionFrameRate").setDouble(50);
        System.out.println("set frame rate   -> " + status(0) + " (50 Hz)");
        long widthBefore = width.getLong();
        try {
            width.setLong(3);
            System.out.println("Width = 3 ?      -> accepted");
            width.setLong(widthBefore);
        } catch (CameraException e) {
            System.out.println("Width = 3 ?      -> " + e.statusText() + " (off its increment)");
        }
        int frames = 0;
        Frame last = null;
        long start = System.nanoTime();
        while (System.nanoTime() - start < 500_000_000L) {
            last = camera.grab(Duration.ofSeconds(1));
            frames++;
        }
        double seconds = (System.nanoTime() - start) / 1e9;
        camera.stopGrabbing();
        System.out.printf("paced grab       -> %.1f frames/s, exposure %.0f us in the frames%n", frames / seconds,
                last.info().exposureTime);
        if (enable)
            camera.feature("AcquisitionFrameRateEnable").setBoolean(false);
    }

    private static boolean has(Camera camera, String feature) {
        try {
            camera.feature(feature).access();
            return true;
        } catch (CameraException e) {
            return false;
        }
    }

    /** Streams for about a second and counts what arrives. */
    private static void grabWithCallback(Camera camera) throws InterruptedException {
        AtomicLong bytes = new AtomicLong();
        long start = System.nanoTime();
        long frames;
        double seconds;
        // Each frame is the consumer's own; this one only counts.
        try (FrameStream stream = camera.stream(frame -> bytes.addAndGet(frame.pixels().length))) {
            System.out.println("frame stream     -> " + status(0));
            Thread.sleep(1000);
            frames = stream.frames();
            seconds = (System.nanoTime() - start) / 1e9;
        }
        System.out.println("stop the stream  -> " + status(0));
        System.out.printf("callback frames  -> %d in %.2f s, %.1f frames/s, %.1f MB/s%n", frames, seconds,
                frames / seconds, bytes.get() / seconds / 1e6);
    }

    // The folder the pictures go to: the system property kx.demo.out, or the working directory.
    private static Path outputFolder() throws IOException {
        Path folder = Paths.get(System.getProperty("kx.demo.out", "."));
        Files.createDirectories(folder);
        return folder;
    }

    /** The SDK's bitmap of a frame, saved as it comes; and a frame of the layer as a PNG. */
    private static void snapshot(Camera camera, int width, int height) throws IOException {
        byte[] bmp = new byte[54 + 3 * width * height];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        int st = KxCameraControl.KX_CC_GetBitmapTimeout(camera.handle(), bmp, info, 1000);
        System.out.println("bitmap           -> " + status(st) + ", " + info);
        if (st == 0) {
            Path bmpFile = outputFolder().resolve("snapshot.bmp").toAbsolutePath();
            Files.write(bmpFile, bmp);  // sized exactly, as frameLen confirms
            System.out.println("saved            -> " + bmpFile);
        }
        Frame frame = camera.grab(Duration.ofSeconds(1));
        Path pngFile = outputFolder().resolve("snapshot.png").toAbsolutePath();
        ImageIO.write(frame.toBufferedImage(), "png", pngFile.toFile());
        System.out.println("saved            -> " + pngFile + " (" + frame + ")");
        jpegSnapshot(camera.handle(), new byte[3 * width * height]);
    }

    /** Saves one raw frame as a JPEG through the SDK's encoder. */
    private static void jpegSnapshot(Handle camera, byte[] frame) throws IOException {
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        int st = KxCameraControl.KX_CC_GetOneFrameTimeout(camera, frame, info, 1000);
        if (st != 0) {
            System.out.println("JPEG frame       -> " + status(st));
            return;
        }
        KX_SAVE_IMAGE_PARAM_EX3 save = new KX_SAVE_IMAGE_PARAM_EX3();
        save.data = frame;
        save.dataLen = info.frameLen;
        save.pixelType = info.pixelType;
        save.width = info.widthUnsigned();
        save.height = info.heightUnsigned();
        save.imageType = KX_SAVE_IAMGE_TYPE.KX_Image_Jpeg;
        save.jpgQuality = 90;
        save.imageBuffer = new byte[3 * save.width * save.height + 4096];
        st = KxCameraControl.KX_CC_SaveImageEx3(camera, save);
        System.out.println("JPEG encode      -> " + status(st) + ", " + save.imageLen + " bytes");
        if (st != 0)
            return;
        Path jpgFile = outputFolder().resolve("snapshot.jpg").toAbsolutePath();
        Files.write(jpgFile, java.util.Arrays.copyOf(save.imageBuffer, save.imageLen));
        System.out.println("saved            -> " + jpgFile + " (" + Files.size(jpgFile) + " bytes)");
    }

    public static void main(String[] args) throws IOException, InterruptedException {
        // The camera layer initialises the SDK itself; each Initialize is paired with a Finalize.
        System.out.println("KX_CC_Initialize -> " + status(KxCameraControl.KX_CC_Initialize()));
        System.out.println("SDK version      : " + KxCameraControl.KX_CC_GetSDKVersion());

        List<CameraInfo> cameras = Camera.list();
        System.out.println(cameras.size() + " camera(s):");
        for (int i = 0; i < cameras.size(); i++)
            System.out.println("  [" + i + "] " + cameras.get(i));

        if (!cameras.isEmpty()) {
            try (Camera camera = Camera.open(cameras.get(0))) {
                System.out.println("open [0]         -> " + status(0) + ": " + camera.info().serialNumber());
                KX_CC_DEVICE_INFO opened = new KX_CC_DEVICE_INFO();
                System.out.println("device info      -> "
                        + status(KxCameraControl.KX_CC_GetDeviceInfo(camera.handle(), opened)) + ": " + opened);
                KX_INT_VALUE_HOLDER timeout = new KX_INT_VALUE_HOLDER();
                int st = KxCameraControl.KX_GIGE_GetGvspTimeoutEx(camera.handle(), timeout);
                System.out.println("GVSP time-out    -> " + status(st) + (st == 0 ? ", " + timeout.value + " ms" : ""));
                // A second exclusive open of a device that is held fails.
                try (Camera second = Camera.open(cameras.get(0))) {
                    System.out.println("second open [0]  -> opened " + second);
                } catch (CameraException e) {
                    System.out.println("second open [0]  -> " + e.statusText() + " (held by the first)");
                }
                // Colour bars with the frame number: a picture to look at in the snapshots.
                System.out.println("colour bars      -> " + status(
                        KxCameraControl.KX_CC_SetEnumValueByString(camera.handle(), "TestPattern", "ColourBars")));
                grab(camera);
                features(camera);
                grabWithCallback(camera);
            }
            System.out.println("close [0]        -> " + status(0) + " (stopped, closed and destroyed)");
        }

        // No Handle at all: the library refuses before the SDK is called.
        System.out.println("KX_CC_OpenDevice(null) -> " + status(KxCameraControl.KX_CC_OpenDevice(null)));
        System.out.println("KX_CC_Finalize   -> " + status(KxCameraControl.KX_CC_Finalize()));
    }
}
