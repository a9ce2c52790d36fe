import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.concurrent.atomic.AtomicLong;

import javax.imageio.ImageIO;

import KxCameraControlWrapper.CameraControlException;
import KxCameraControlWrapper.CameraImageCallBack;
import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GENTL_DEV_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GENTL_IF_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_ENUMENTRY;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_ENUMVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_FLOATVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_INTVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_STRINGVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_INT_VALUE_HOLDER;

/** A first look at the library: the SDK, the cameras it finds, one camera opened, its frames and a snapshot. */
public final class KxDemo {
    private KxDemo() {
    }

    private static String status(int code) {
        return code == 0 ? "0 (success)" : String.format("0x%08X", code);
    }

    /** Grabs for about a second, then saves one frame as a bitmap and as a PNG. */
    private static void grab(Handle camera) throws IOException {
        int st = KxCameraControl.KX_CC_StartGrabbing(camera);
        System.out.println("start grabbing   -> " + status(st));
        if (st != 0)
            return;

        // A lent buffer comes as an array of exactly the frame's size, which then serves every fetch.
        KX_FRAME_OUT lent = new KX_FRAME_OUT();
        st = KxCameraControl.KX_CC_GetImageBuffer(camera, lent, 1000);
        System.out.println("lend a buffer    -> " + status(st) + (st == 0 ? ": " + lent.kxFrameOutInfo : ""));
        if (st == 0) {
            System.out.println("return it        -> " + status(KxCameraControl.KX_CC_FreeImageBuffer(camera, lent)));
            KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
            byte[] frame = lent.buffer;
            int frames = 0;
            int failures = 0;
            long start = System.nanoTime();
            long elapsed;
            do {
                if (KxCameraControl.KX_CC_GetOneFrameTimeout(camera, frame, info, 1000) == 0)
                    frames++;
                else
                    failures++;
                elapsed = System.nanoTime() - start;
            } while (elapsed < 1_000_000_000L);
            System.out.printf("frames for 1 s   -> %d in %.2f s, %.1f frames/s, %d failed fetch(es); last %s%n",
                    frames, elapsed / 1e9, frames / (elapsed / 1e9), failures, info);

            snapshot(camera, lent.kxFrameOutInfo.widthUnsigned(), lent.kxFrameOutInfo.heightUnsigned());
        }
        System.out.println("stop grabbing    -> " + status(KxCameraControl.KX_CC_StopGrabbing(camera)));
    }

    /** Reads a few features, then sets the exposure and a frame rate and grabs with them. */
    private static void features(Handle camera) {
        KXCC_STRINGVALUE model = new KXCC_STRINGVALUE();
        KxCameraControl.KX_CC_GetStringValue(camera, "DeviceModelName", model);
        KXCC_INTVALUE width = new KXCC_INTVALUE();
        KXCC_INTVALUE height = new KXCC_INTVALUE();
        KxCameraControl.KX_CC_GetIntValue(camera, "Width", width);
        KxCameraControl.KX_CC_GetIntValue(camera, "Height", height);
        KXCC_ENUMVALUE format = new KXCC_ENUMVALUE();
        KxCameraControl.KX_CC_GetEnumValue(camera, "PixelFormat", format);
        KXCC_ENUMENTRY entry = new KXCC_ENUMENTRY(format.curValue);
        KxCameraControl.KX_CC_GetEnumEntrySymbolic(camera, "PixelFormat", entry);
        KXCC_FLOATVALUE exposure = new KXCC_FLOATVALUE();
        KxCameraControl.KX_CC_GetFloatValue(camera, "ExposureTime", exposure);
        System.out.printf("features         -> %s, %d x %d (width %d..%d step %d), %s, exposure %.0f us%n",
                model.curValue, width.curValue, height.curValue, width.min, width.max, width.inc, entry.Symbolic,
                exposure.curValue);

        System.out.println("set exposure     -> " + status(KxCameraControl.KX_CC_SetFloatValue(camera, "ExposureTime", 5000f))
                + " (5000 us)");
        System.out.println("set frame rate   -> "
                + status(KxCameraControl.KX_CC_SetBoolValue(camera, "AcquisitionFrameRateEnable", true)) + ", "
                + status(KxCameraControl.KX_CC_SetFloatValue(camera, "AcquisitionFrameRate", 50f)) + " (50 Hz)");
        System.out.println("Width = 3 ?      -> " + status(KxCameraControl.KX_CC_SetIntValue(camera, "Width", 3))
                + " (off its increment)");
        if (KxCameraControl.KX_CC_StartGrabbing(camera) != 0)
            return;
        byte[] frame = new byte[(int) (width.curValue * height.curValue * 6)];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        int frames = 0;
        long start = System.nanoTime();
        while (System.nanoTime() - start < 500_000_000L)
            if (KxCameraControl.KX_CC_GetOneFrameTimeout(camera, frame, info, 1000) == 0)
                frames++;
        double seconds = (System.nanoTime() - start) / 1e9;
        KxCameraControl.KX_CC_StopGrabbing(camera);
        System.out.printf("paced grab       -> %.1f frames/s, exposure %.0f us in the frames%n", frames / seconds,
                info.exposureTime);
        KxCameraControl.KX_CC_SetBoolValue(camera, "AcquisitionFrameRateEnable", false);
    }

    /** Grabs for about a second through an image callback and counts what arrives. */
    private static void grabWithCallback(Handle camera) throws InterruptedException {
        AtomicLong received = new AtomicLong();
        AtomicLong bytes = new AtomicLong();
        // The array and the record are reused for the next frame: read them here, keep nothing.
        CameraImageCallBack counter = (data, info) -> {
            received.incrementAndGet();
            bytes.addAndGet(info.frameLen);
            return 0;
        };
        System.out.println("image callback   -> " + status(KxCameraControl.KX_CC_RegisterImageCallBack(camera, counter)));
        int st = KxCameraControl.KX_CC_StartGrabbing(camera);
        if (st != 0) {
            System.out.println("start grabbing   -> " + status(st));
            return;
        }
        long start = System.nanoTime();
        Thread.sleep(1000);
        long frames = received.get();
        double seconds = (System.nanoTime() - start) / 1e9;
        System.out.println("stop grabbing    -> " + status(KxCameraControl.KX_CC_StopGrabbing(camera)));
        System.out.printf("callback frames  -> %d in %.2f s, %.1f frames/s, %.1f MB/s%n", frames, seconds,
                frames / seconds, bytes.get() / seconds / 1e6);
        KxCameraControl.KX_CC_RegisterImageCallBack(camera, (CameraImageCallBack) null);
    }

    // The folder the pictures go to: the system property kx.demo.out, or the working directory.
    private static Path outputFolder() throws IOException {
        Path folder = Paths.get(System.getProperty("kx.demo.out", "."));
        Files.createDirectories(folder);
        return folder;
    }

    private static void snapshot(Handle camera, int width, int height) throws IOException {
        byte[] bmp = new byte[54 + 3 * width * height];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        int st = KxCameraControl.KX_CC_GetBitmapTimeout(camera, bmp, info, 1000);
        System.out.println("bitmap           -> " + status(st) + ", " + info);
        if (st != 0)
            return;
        Path bmpFile = outputFolder().resolve("snapshot.bmp").toAbsolutePath();
        Files.write(bmpFile, bmp);  // sized exactly, as frameLen confirms
        System.out.println("saved            -> " + bmpFile);
        // The bitmap's rows are not padded to 4 bytes; javax.imageio reads them right only then.
        if (width % 4 != 0) {
            System.out.println("PNG skipped      -> width " + width + " is not a multiple of 4");
            return;
        }
        BufferedImage image = ImageIO.read(new ByteArrayInputStream(bmp));
        Path pngFile = outputFolder().resolve("snapshot.png").toAbsolutePath();
        if (image == null || !ImageIO.write(image, "png", pngFile.toFile())) {
            System.out.println("PNG failed       -> javax.imageio could not convert the bitmap");
            return;
        }
        System.out.println("saved            -> " + pngFile + " (" + image.getWidth() + "x" + image.getHeight() + ")");
    }

    /** Lists the interfaces and cameras of our GenTL producer and grabs one frame through it. */
    private static void gentl() throws CameraControlException {
        String producer = Paths.get(System.getProperty("java.library.path"), "libKxEmuProducer.cti").toString();
        ArrayList<KX_GENTL_IF_INFO> interfaces = KxCameraControl.KX_CC_EnumInterfacesByGenTL(producer);
        System.out.println("GenTL producer " + producer + ": " + interfaces.size() + " interface(s)");
        KX_GENTL_DEV_INFO first = null;
        for (KX_GENTL_IF_INFO iface : interfaces) {
            ArrayList<KX_GENTL_DEV_INFO> cameras = KxCameraControl.KX_CC_EnumDevicesByGenTL(iface);
            System.out.println("  " + iface + ": " + cameras.size() + " camera(s)");
            for (KX_GENTL_DEV_INFO d : cameras) {
                System.out.println("    " + d);
                if (first == null)
                    first = d;
            }
        }
        if (first == null)
            return;
        Handle camera = KxCameraControl.KX_CC_CreateHandleByGenTL(first);
        System.out.println("open via GenTL   -> " + status(KxCameraControl.KX_CC_OpenDevice(camera)));
        KXCC_INTVALUE width = new KXCC_INTVALUE();
        KXCC_INTVALUE height = new KXCC_INTVALUE();
        KxCameraControl.KX_CC_GetIntValue(camera, "Width", width);
        KxCameraControl.KX_CC_GetIntValue(camera, "Height", height);
        System.out.println("start grabbing   -> " + status(KxCameraControl.KX_CC_StartGrabbing(camera)));
        byte[] frame = new byte[(int) (width.curValue * height.curValue)];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        System.out.println("one frame        -> " + status(KxCameraControl.KX_CC_GetOneFrameTimeout(camera, frame, info, 2000))
                + ": " + info);
        System.out.println("stop grabbing    -> " + status(KxCameraControl.KX_CC_StopGrabbing(camera)));
        System.out.println("destroy          -> " + status(KxCameraControl.KX_CC_DestroyHandle(camera)));
        System.out.println("unload producer  -> " + status(KxCameraControl.KX_CC_UnloadGenTLLibrary(producer)));
    }

    public static void main(String[] args) throws CameraControlException, IOException, InterruptedException {
        System.out.println("KX_CC_Initialize -> " + status(KxCameraControl.KX_CC_Initialize()));
        System.out.println("SDK version      : " + KxCameraControl.KX_CC_GetSDKVersion());

        ArrayList<KX_CC_DEVICE_INFO> devices = KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL);
        System.out.println(devices.size() + " camera(s):");
        for (int i = 0; i < devices.size(); i++)
            System.out.println("  [" + i + "] " + devices.get(i));

        if (!devices.isEmpty()) {
            KX_CC_DEVICE_INFO first = devices.get(0);
            Handle camera = KxCameraControl.KX_CC_CreateHandle(first);
            System.out.println("open [0]         -> " + status(KxCameraControl.KX_CC_OpenDevice(camera)));
            KX_CC_DEVICE_INFO opened = new KX_CC_DEVICE_INFO();
            System.out.println("device info      -> " + status(KxCameraControl.KX_CC_GetDeviceInfo(camera, opened))
                    + ": " + opened);
            KX_INT_VALUE_HOLDER timeout = new KX_INT_VALUE_HOLDER();
            int st = KxCameraControl.KX_GIGE_GetGvspTimeoutEx(camera, timeout);
            System.out.println("GVSP time-out    -> " + status(st) + (st == 0 ? ", " + timeout.value + " ms" : ""));
            // A second exclusive open of a device that is held fails.
            Handle second = KxCameraControl.KX_CC_CreateHandle(first);
            System.out.println("second open [0]  -> " + status(KxCameraControl.KX_CC_OpenDevice(second))
                    + " (held by the first handle)");
            grab(camera);
            features(camera);
            grabWithCallback(camera);
            System.out.println("close [0]        -> " + status(KxCameraControl.KX_CC_CloseDevice(camera)));
            System.out.println("destroy [0]      -> " + status(KxCameraControl.KX_CC_DestroyHandle(camera)));
            System.out.println("destroy second   -> " + status(KxCameraControl.KX_CC_DestroyHandle(second)));
        }

        gentl();

        // No Handle at all: the library refuses before the SDK is called.
        System.out.println("KX_CC_OpenDevice(null) -> " + status(KxCameraControl.KX_CC_OpenDevice(null))
                + " (ERR_HANDLE)");
        System.out.println("KX_CC_Finalize   -> " + status(KxCameraControl.KX_CC_Finalize()));
    }
}
