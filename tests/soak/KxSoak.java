import java.util.ArrayList;
import java.util.concurrent.atomic.AtomicLong;

import KxCameraControlWrapper.CameraControlException;
import KxCameraControlWrapper.CameraEventCallBack;
import KxCameraControlWrapper.CameraExceptionCallBack;
import KxCameraControlWrapper.CameraImageCallBack;
import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_ENUMVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_FLOATVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_INTVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_STRINGVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_EVENT_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_INT_VALUE_HOLDER;

/**
 * The soak's load, driven round by round by its native host: two emulated cameras grab small
 * frames into image callbacks with an event per frame, while another thread reads and writes
 * their features, and each round ends with the handles destroyed.
 */
public final class KxSoak {
    private KxSoak() {
    }

    /** The library's live global references, read by the host from the library itself. */
    static native long liveGlobalRefs();

    private static final String EVENT = "ExposureEnd";

    /** Counts what one camera delivered and checks that frames arrive whole and in order. */
    static final class Camera implements CameraImageCallBack, CameraEventCallBack, CameraExceptionCallBack {
        final AtomicLong frames = new AtomicLong();
        final AtomicLong events = new AtomicLong();
        final AtomicLong irregular = new AtomicLong();
        final AtomicLong exceptions = new AtomicLong();
        private int lastFrameNum;

        @Override
        public int OnImageCallBack(byte[] data, KX_FRAME_OUT_INFO info) {
            if (data.length < info.frameLen || (lastFrameNum != 0 && info.frameNum != lastFrameNum + 1))
                irregular.incrementAndGet();
            lastFrameNum = info.frameNum;
            frames.incrementAndGet();
            return 0;
        }

        @Override
        public int OnEventCallBack(KX_EVENT_OUT_INFO info) {
            if (!EVENT.equals(info.eventName)) irregular.incrementAndGet();
            events.incrementAndGet();
            return 0;
        }

        @Override
        public int OnExceptionCallBack(int msgType) {
            exceptions.incrementAndGet();
            return 0;
        }
    }

    private static void require(boolean condition, String what) {
        if (!condition) throw new IllegalStateException(what);
    }

    private static void ok(int status, String what) {
        require(status == 0, what + " answered " + String.format("0x%08X", status));
    }

    private static Handle open(KX_CC_DEVICE_INFO device, Camera camera, int width, int height)
        throws CameraControlException {
        Handle h = KxCameraControl.KX_CC_CreateHandle(device);
        ok(KxCameraControl.KX_CC_OpenDevice(h), "OpenDevice");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", width), "Width");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Height", height), "Height");
        ok(KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) camera), "RegisterImageCallBack");
        ok(KxCameraControl.KX_CC_RegisterEventCallBack(h, EVENT, (CameraEventCallBack) camera), "RegisterEventCallBack");
        ok(KxCameraControl.KX_CC_RegisterExceptionCallBack(h, (CameraExceptionCallBack) camera), "RegisterExceptionCallBack");
        ok(KxCameraControl.KX_CC_EventNotificationOn(h, EVENT), "EventNotificationOn");
        return h;
    }

    /** Feature calls on both handles until told to stop; counts them and their failures. */
    static final class Features extends Thread {
        private final Handle[] handles;
        volatile boolean stop;
        long calls;
        long failures;

        Features(Handle[] handles) {
            this.handles = handles;
            setDaemon(true);
        }

        private void count(int status) {
            calls++;
            if (status != 0) failures++;
        }

        @Override
        public void run() {
            KXCC_INTVALUE width = new KXCC_INTVALUE();
            KXCC_FLOATVALUE exposure = new KXCC_FLOATVALUE();
            KXCC_ENUMVALUE format = new KXCC_ENUMVALUE();
            KXCC_STRINGVALUE name = new KXCC_STRINGVALUE();
            KX_INT_VALUE_HOLDER valid = new KX_INT_VALUE_HOLDER();
            for (long i = 0; !stop; i++) {
                Handle h = handles[(int) (i & 1)];
                count(KxCameraControl.KX_CC_GetIntValue(h, "Width", width));
                count(KxCameraControl.KX_CC_GetFloatValue(h, "ExposureTime", exposure));
                format.supportValue.clear();
                count(KxCameraControl.KX_CC_GetEnumValue(h, "PixelFormat", format));
                count(KxCameraControl.KX_CC_SetStringValue(h, "DeviceUserID", "soak " + (i % 1000)));
                count(KxCameraControl.KX_CC_GetStringValue(h, "DeviceUserID", name));
                count(KxCameraControl.KX_CC_GetValidImageNumEx(h, valid));
            }
        }
    }

    /**
     * One round: both cameras grab until each delivered `frames` frames, with the feature thread
     * running, then stop and are destroyed; after each DestroyHandle the library holds as many
     * global references as before the round. Answers frames, events, feature calls, feature
     * failures, irregular deliveries, exception callbacks and the global references the two
     * cameras' callbacks held.
     */
    public static long[] round(int frames, int width, int height) throws Exception {
        long refsBefore = liveGlobalRefs();
        ArrayList<KX_CC_DEVICE_INFO> devices = KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_GIGE);
        require(devices.size() >= 2, "two GigE cameras");
        Camera[] cameras = {new Camera(), new Camera()};
        Handle[] handles = {open(devices.get(0), cameras[0], width, height), open(devices.get(1), cameras[1], width, height)};
        Features features = new Features(handles);
        features.start();
        for (Handle h : handles) ok(KxCameraControl.KX_CC_StartGrabbing(h), "StartGrabbing");
        long deadline = System.nanoTime() + 600_000_000_000L;
        while (cameras[0].frames.get() < frames || cameras[1].frames.get() < frames) {
            require(System.nanoTime() < deadline, "frames stopped coming");
            Thread.sleep(1);
        }
        features.stop = true;
        features.join();
        long[] out = new long[7];
        long[] refs = new long[3];
        refs[0] = liveGlobalRefs();
        for (int i = 0; i < 2; i++) {
            ok(KxCameraControl.KX_CC_StopGrabbing(handles[i]), "StopGrabbing");
            ok(KxCameraControl.KX_CC_DestroyHandle(handles[i]), "DestroyHandle");
            refs[i + 1] = liveGlobalRefs();
            out[0] += cameras[i].frames.get();
            out[1] += cameras[i].events.get();
            out[4] += cameras[i].irregular.get();
            out[5] += cameras[i].exceptions.get();
        }
        // The two cameras were set up and used alike, so each DestroyHandle gives back the same
        // share, and the last one brings the count back to where the round started.
        require(refs[2] == refsBefore, "after the last DestroyHandle the library holds " + (refs[2] - refsBefore)
                                           + " more global references than before the round");
        require(refs[0] - refs[1] == refs[1] - refs[2] && refs[1] > refs[2],
                "the DestroyHandles gave back " + (refs[0] - refs[1]) + " and " + (refs[1] - refs[2])
                    + " global references");
        out[2] = features.calls;
        out[3] = features.failures;
        out[6] = refs[0] - refsBefore;
        return out;
    }

    /** Resident memory of this process from /proc/self/statm. */
    private static long resident() throws java.io.IOException {
        String[] statm = new String(java.nio.file.Files.readAllBytes(java.nio.file.Paths.get("/proc/self/statm")))
                             .trim().split(" ");
        return Long.parseLong(statm[1]) * 4096;
    }

    /**
     * Synchronous fetches from threads that come and go: in each of `waves` waves, `threads`
     * threads each fetch `fetches` frames of width x height Mono8 into one array and end.
     * Answers the resident memory after the first wave and after the last, and the fetches that
     * failed or threw.
     */
    public static long[] fetchWaves(int waves, int threads, int fetches, int width, int height) throws Exception {
        ArrayList<KX_CC_DEVICE_INFO> devices = KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_GIGE);
        require(!devices.isEmpty(), "a GigE camera");
        Handle h = KxCameraControl.KX_CC_CreateHandle(devices.get(0));
        ok(KxCameraControl.KX_CC_OpenDevice(h), "OpenDevice");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Width", width), "Width");
        ok(KxCameraControl.KX_CC_SetIntValue(h, "Height", height), "Height");
        ok(KxCameraControl.KX_CC_SetBoolValue(h, "AcquisitionFrameRateEnable", false), "AcquisitionFrameRateEnable");
        ok(KxCameraControl.KX_CC_StartGrabbing(h), "StartGrabbing");
        byte[] array = new byte[width * height];
        AtomicLong failed = new AtomicLong();
        long[] out = new long[3];
        for (int w = 0; w < waves; w++) {
            Thread[] all = new Thread[threads];
            for (int i = 0; i < threads; i++) {
                all[i] = new Thread(() -> {
                    KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
                    for (int k = 0; k < fetches; k++) {
                        try {
                            if (KxCameraControl.KX_CC_GetOneFrameTimeout(h, array, info, 60_000) != 0) failed.incrementAndGet();
                        } catch (Throwable t) {
                            failed.incrementAndGet();
                        }
                    }
                });
                all[i].start();
            }
            for (Thread t : all) t.join();
            if (w == 0) out[0] = resident();
        }
        out[1] = resident();
        out[2] = failed.get();
        ok(KxCameraControl.KX_CC_StopGrabbing(h), "StopGrabbing");
        ok(KxCameraControl.KX_CC_DestroyHandle(h), "DestroyHandle");
        return out;
    }

    /** The Java heap in use after full collections. */
    public static long heapAfterGc() {
        Runtime rt = Runtime.getRuntime();
        for (int i = 0; i < 3; i++) System.gc();
        return rt.totalMemory() - rt.freeMemory();
    }
}
