package KxCameraControlWrapper.emulator;

import java.time.Duration;
import java.util.Objects;

import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.loader.NativeLoader;

/**
 * The controls of the SDK's emulator, for tests of one's own camera code: the virtual cameras and
 * their records, unplugging and plugging them in, statuses injected into SDK functions, call
 * counts and the stream's frame counts.
 *
 * <p>It works only when the loaded SDK is the emulator (the default of the jar and of the
 * distribution folder); with a vendor's SDK every method throws {@link IllegalStateException}
 * saying so. A camera is named by its index in the emulator's list of cameras, the order of an
 * unfiltered enumeration while all are connected; {@link #indexOf(String)} finds one by serial
 * number. The emulator starts with six cameras: two GigE (127.0.10.1 and 127.0.10.2), one USB3,
 * one Camera Link, and one behind each of a CoaXPress and a Camera Link frame grabber. {@link #reset()} returns to them and destroys every handle.
 *
 * <p>Testing one's own reconnect logic, with JUnit 5 and the idiomatic layer:
 * <pre>
 * import static org.junit.jupiter.api.Assertions.*;
 *
 * import java.time.Duration;
 * import org.junit.jupiter.api.*;
 * import KxCameraControlWrapper.KxStatus;
 * import KxCameraControlWrapper.camera.*;
 * import KxCameraControlWrapper.emulator.KxEmulator;
 *
 * class ReconnectTest {
 *     &#64;BeforeEach
 *     void freshEmulator() {
 *         KxEmulator.reset();
 *     }
 *
 *     &#64;Test
 *     void grabbingGoesOnAfterTheCameraIsPluggedInAgain() throws Exception {
 *         String serial = Camera.list().get(0).serialNumber();
 *         try (Camera camera = Camera.open(serial)) {
 *             assertNotNull(camera.grab(Duration.ofSeconds(1)));
 *
 *             KxEmulator.unplugFor(KxEmulator.indexOf(serial), Duration.ofMillis(200));
 *             CameraException lost = assertThrows(CameraException.class,
 *                                                 () -&gt; camera.grab(Duration.ofSeconds(1)));
 *             assertEquals(KxStatus.KXCC_E_NOT_CONNECTED, lost.status());
 *
 *             // The old handle stays lost: the camera is opened anew once it is listed again.
 *             camera.reconnect(Duration.ofSeconds(5));
 *             assertNotNull(camera.grab(Duration.ofSeconds(1)));
 *         }
 *     }
 *
 *     &#64;Test
 *     void aBusyCameraIsReported() {
 *         KxEmulator.injectStatus("KX_CC_OpenDevice", KxStatus.KXCC_E_ACCESS_DENIED, 1);
 *         CameraException e = assertThrows(CameraException.class,
 *                                          () -&gt; Camera.open(Camera.list().get(0).serialNumber()));
 *         assertEquals(KxStatus.KXCC_E_ACCESS_DENIED, e.status());
 *         assertEquals(1, KxEmulator.callCount("KX_CC_OpenDevice"));
 *     }
 * }
 * </pre>
 */
public final class KxEmulator {

    private KxEmulator() {
    }

    /**
     * Frames a grabbing handle's stream made and dropped since grabbing started, the bytes the SDK
     * copied of them, and for a camera served through Aravis the frames that arrived incomplete or
     * found no buffer.
     */
    public static final class StreamStats {
        private final long produced;
        private final long dropped;
        private final long copiedBytes;
        private final long incomplete;
        private final long underruns;
        private final long rejected;

        StreamStats(long[] counts) {
            this.produced = counts[0];
            this.dropped = counts[1];
            this.copiedBytes = counts[2];
            this.incomplete = counts[3];
            this.underruns = counts[4];
            this.rejected = counts[5];
        }

        /**
         * @return bytes the SDK copied of the stream's frames: none for a frame it lends as it
         *         arrived (an Aravis camera's to an image callback or a lent buffer), one frame's
         *         for each synchronous fetch of a raw frame
         */
        public long copiedBytes() {
            return copiedBytes;
        }

        /** @return frames that arrived incomplete and were not delivered (Aravis cameras) */
        public long incomplete() {
            return incomplete;
        }

        /**
         * @return frames the camera sent that reached no buffer: while there was none free, or lost
         *     whole, as the gaps in the camera's frame ids show (Aravis cameras)
         */
        public long underruns() {
            return underruns;
        }

        /**
         * @return events of a GenTL producer's stream that came to no frame and were dropped: a
         *         buffer the SDK never announced, an empty buffer, one of no width or height, or
         *         one that states a frame larger than itself
         */
        public long rejected() {
            return rejected;
        }

        /** @return frames the camera made, those dropped included */
        public long produced() {
            return produced;
        }

        /** @return frames the stream discarded because its buffers were full */
        public long dropped() {
            return dropped;
        }

        /** @return frames made and not dropped: delivered, or waiting to be fetched */
        public long delivered() {
            return produced - dropped;
        }

        @Override
        public String toString() {
            return produced + " produced, " + dropped + " dropped, " + copiedBytes + " bytes copied, " + incomplete
                    + " incomplete, " + underruns + " without a buffer or lost whole, " + rejected + " rejected";
        }
    }

    // Bound once, when the class is first used: the SDK the loader loaded must export the controls.
    private static final class Bound {
        static final String FAILURE = bindToLoadedSdk();
    }

    private static String bindToLoadedSdk() {
        NativeLoader.Loaded loaded = NativeLoader.load();
        try {
            NativeLoader.loadBesideSdk(NativeLoader.EMULATOR_CONTROL);
        } catch (UnsatisfiedLinkError e) {
            return "the loaded camera SDK " + loaded.sdkInUse() + " is not the emulator (" + e.getMessage() + ")";
        }
        String failure = bind(loaded.sdkInUse().toString());
        return failure == null ? null : "the loaded camera SDK " + loaded.sdkInUse() + " is not the emulator: " + failure;
    }

    private static void requireEmulator() {
        if (Bound.FAILURE != null)
            throw new IllegalStateException(Bound.FAILURE);
    }

    // Statuses are negative; a non-negative answer is a result, such as an index.
    private static int check(int status, String what) {
        if (status < 0)
            throw new IllegalArgumentException(what + ": " + KxStatus.describe(status));
        return status;
    }

    /** @return whether the loaded SDK is the emulator, so that the other methods work */
    public static boolean isLoaded() {
        return Bound.FAILURE == null;
    }

    /**
     * Back to the emulator as it loaded: every handle destroyed, the five default cameras, no
     * injected statuses, call counts at zero.
     */
    public static void reset() {
        requireEmulator();
        resetAll();
    }

    /** @return how many cameras the emulator has, connected or not */
    public static int cameraCount() {
        requireEmulator();
        return deviceCount();
    }

    /**
     * Adds a camera at the end of the list.
     *
     * @param record its record, as an enumeration lists it (its transport type selects the nested record)
     * @return its index
     */
    public static int addCamera(KX_CC_DEVICE_INFO record) {
        requireEmulator();
        return check(addDevice(record), "add a camera");
    }

    /** @param index the camera to remove; the later ones move up by one */
    public static void removeCamera(int index) {
        requireEmulator();
        check(removeDevice(index), "remove camera " + index);
    }

    /** Removes every camera. */
    public static void removeAllCameras() {
        requireEmulator();
        removeAllDevices();
    }

    /**
     * @param index a camera
     * @return a copy of its record
     */
    public static KX_CC_DEVICE_INFO camera(int index) {
        requireEmulator();
        KX_CC_DEVICE_INFO record = new KX_CC_DEVICE_INFO();
        check(getDeviceRecord(index, record), "camera " + index);
        return record;
    }

    /**
     * Replaces a camera's record whole: read it with {@link #camera(int)}, change it, set it.
     *
     * @param index a camera
     * @param record its new record
     */
    public static void setCamera(int index, KX_CC_DEVICE_INFO record) {
        requireEmulator();
        check(setDeviceRecord(index, record), "set camera " + index);
    }

    /**
     * @param serialNumber a camera's serial number, of whatever transport
     * @return its index
     * @throws IllegalArgumentException when no camera has it
     */
    public static int indexOf(String serialNumber) {
        for (int i = 0, n = cameraCount(); i < n; i++)
            if (serialNumber.equals(serialOf(camera(i))))
                return i;
        throw new IllegalArgumentException("no emulated camera has serial number " + serialNumber);
    }

    private static String serialOf(KX_CC_DEVICE_INFO r) {
        String[] serials = {r.gigEInfo.serialNumber, r.usb3VInfo.serialNumber, r.camLinfo.serialNumber,
                            r.cmlInfo.serialNumber, r.cxpInfo.serialNumber, r.xofInfo.serialNumber};
        int[][] types = {{0x1, 0x10, 0x40}, {0x4, 0x20}, {0x8}, {0x80}, {0x100}, {0x200}};
        for (int i = 0; i < types.length; i++)
            for (int t : types[i])
                if (t == r.transportLayerType)
                    return serials[i];
        return null;
    }

    /**
     * Unplugs a camera: it is no longer listed, its grabbing stops, the exception callback of each
     * open handle hears {@code KX_EXCEPTION_DEVICE_DISCONNECTED}, and calls on its handles answer
     * {@link KxStatus#KXCC_E_NOT_CONNECTED} from then on, also after it is plugged in again.
     *
     * @param index a camera
     */
    public static void unplug(int index) {
        requireEmulator();
        check(setDeviceConnected(index, false), "unplug camera " + index);
    }

    /**
     * Plugs a camera in again: it is listed again, and a new handle of it works.
     *
     * @param index a camera
     */
    public static void replug(int index) {
        requireEmulator();
        check(setDeviceConnected(index, true), "plug in camera " + index);
    }

    /**
     * Unplugs a camera as {@link #unplug(int)} and plugs it in again on its own after the
     * duration; returns at once.
     *
     * @param index a camera
     * @param duration how long it stays away, at most about 24 days
     */
    public static void unplugFor(int index, Duration duration) {
        requireEmulator();
        check(disconnectFor(index, Math.toIntExact(duration.toMillis())), "unplug camera " + index);
    }

    /**
     * Makes the next calls of an SDK function answer a status without doing anything else.
     *
     * @param function the SDK function's name, such as {@code "KX_CC_OpenDevice"}
     * @param status what it answers, such as {@link KxStatus#KXCC_E_NOT_CONNECTED}
     * @param calls how many of its next calls answer it
     * @throws IllegalArgumentException for a name that is no SDK function
     */
    public static void injectStatus(String function, int status, int calls) {
        Objects.requireNonNull(function, "function");
        requireEmulator();
        check(inject(function, status, calls), "inject a status into " + function);
    }

    /**
     * @param function an SDK function's name
     * @return how often it was called since the last reset
     */
    public static long callCount(String function) {
        Objects.requireNonNull(function, "function");
        requireEmulator();
        return calls(function);
    }

    /**
     * @param handle a handle whose camera grabs, or has grabbed
     * @return its stream's frame counts
     */
    public static StreamStats streamStats(Handle handle) {
        requireEmulator();
        long[] counts = new long[6];
        check(counts(handle.handle, counts), "stream counts");
        return new StreamStats(counts);
    }

    /**
     * One frame of a grabbing handle whose trigger mode is on (as the feature TriggerSoftware
     * does when the trigger source is Software).
     *
     * @param handle a grabbing handle
     */
    public static void trigger(Handle handle) {
        requireEmulator();
        check(softwareTrigger(handle.handle), "software trigger");
    }

    private static native String bind(String sdkPath);

    private static native void resetAll();

    private static native int deviceCount();

    private static native int addDevice(KX_CC_DEVICE_INFO record);

    private static native int removeDevice(int index);

    private static native void removeAllDevices();

    private static native int getDeviceRecord(int index, KX_CC_DEVICE_INFO record);

    private static native int setDeviceRecord(int index, KX_CC_DEVICE_INFO record);

    private static native int setDeviceConnected(int index, boolean connected);

    private static native int disconnectFor(int index, int milliseconds);

    private static native int inject(String function, int status, int calls);

    private static native long calls(String function);

    private static native int counts(long handle, long[] counts);

    private static native int softwareTrigger(long handle);
}
