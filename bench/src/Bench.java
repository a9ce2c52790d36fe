package KxBench;

import java.io.FileOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

import com.sun.jna.CallbackThreadInitializer;
import com.sun.jna.Memory;
import com.sun.jna.Pointer;

import KxCameraControlWrapper.CameraControlException;
import KxCameraControlWrapper.CameraImageCallBack;
import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_ENUMVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_INTVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_PIXEL_CONVERT_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IAMGE_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IMAGE_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * One run of the benchmarks of {@code ./kx bench} in one JVM: every case with its baselines,
 * written as raw results that {@link Report} gathers over runs and targets.
 * {@code java KxBench.Bench [--quick] [--target=NAME] [--run=N] [--out=FILE]} with the binding's
 * folder on {@code java.library.path} and in {@code kx.bench.lib}.
 */
public final class Bench {
    private static final long MONO8 = 0x01080001L;
    private static final int TIMEOUT_MS = 1000;
    /** Frame nodes of the handle: enough that the producer keeps a frame ready for every fetch. */
    private static final int IMAGE_NODES = 8;
    /** How many devices the enumeration lists, the emulator's own first. */
    private static final int[] DEVICE_COUNTS = {8, 64, 256};
    private static final String FLOAT_NODE = "ExposureTime";
    private static final float FLOAT_VALUE = 5000.0f;
    private static final String INT_NODE = "Width";
    private static final String ENUM_NODE = "PixelFormat";
    private static final int MIB = 1 << 20;

    /** A Mono8 frame size: one byte a pixel. */
    private static final class Size {
        final int width;
        final int height;

        Size(int width, int height) {
            this.width = width;
            this.height = height;
        }

        int bytes() {
            return width * height;
        }
    }

    private static final Size[] SIZES = {new Size(8, 8), new Size(64, 64), new Size(256, 256), new Size(1024, 1024),
            new Size(2448, 2048)};
    private static final Size ONE_MIB = SIZES[3];
    /** The frame of the image functions: 5 MiB of Mono8 or BayerRG8 pixels. */
    private static final Size IMAGING = new Size(2560, 2048);

    /** The image callback of the binding: reads one byte of each frame and counts it. */
    static final class FrameSink extends CountingSink implements CameraImageCallBack {
        @Override
        public int OnImageCallBack(byte[] data, KX_FRAME_OUT_INFO info) {
            took(data[info.frameLen - 1]);
            return 0;
        }
    }

    /** The JNA peers' callbacks: the frame's bytes copied into a reused array, one byte read. */
    abstract static class JnaSink extends CountingSink {
        byte[] copy = new byte[0];

        void take(Pointer frame, int length) {
            if (copy.length < length)
                copy = new byte[length];
            frame.read(0, copy, 0, length);
            took(copy[length - 1]);
        }
    }

    /** The record as a Structure, which JNA reads whole before the call. */
    static final class JnaStructSink extends JnaSink implements JnaPeer.ImageCallback {
        @Override
        public void invoke(Pointer frame, JnaPeer.FrameOutInfo info, Pointer user) {
            take(frame, info.frameLen);
        }
    }

    /** The record left in native memory, copied out in one call and every field read into a reused record. */
    static final class JnaRawSink extends JnaSink implements JnaPeer.RawImageCallback {
        private final FrameRecord reader = new FrameRecord();
        private final FrameRecord.Bytes bytes = new FrameRecord.Bytes();
        private final KX_FRAME_OUT_INFO record = new KX_FRAME_OUT_INFO();

        @Override
        public void invoke(Pointer frame, Pointer info, Pointer user) {
            info.read(0, bytes.bytes, 0, FrameRecord.SIZE);
            reader.read(bytes, record);
            take(frame, record.frameLen);
        }
    }

    private final Timing.Plan plan;
    private final String target;
    private final int run;
    private final String libraryDir;
    private final PrintStream out;
    /** The peer of a run on a newer JVM, measured beside the binding alone; null for the usual run. */
    private final Peer peer;
    private String section;
    private Handle camera;
    private long sdk;
    private JnaPeer.Sdk jna;
    private Pointer jnaHandle;
    private String jnaMissing;
    /** sizeof KX_FRAME_OUT_INFO, sizeof KX_FRAME_OUT, offset of frameLen, offset of kxFrameOutInfo. */
    private int[] layout;

    private Bench(Timing.Plan plan, String target, int run, String libraryDir, PrintStream out, String peerClass)
            throws ReflectiveOperationException {
        this.peer = peerClass == null ? null
                : (Peer) Class.forName(peerClass).getConstructor().newInstance();
        this.plan = plan;
        this.target = target;
        this.run = run;
        this.libraryDir = libraryDir;
        this.out = out;
    }

    public static void main(String[] args) throws Throwable {
        boolean quick = false;
        String target = System.getProperty("os.arch");
        int run = 1;
        String file = null;
        String peerName = null;
        java.util.Set<String> only = null;
        for (String a : args) {
            if (a.equals("--quick")) {
                quick = true;
            } else if (a.startsWith("--target=")) {
                target = a.substring("--target=".length());
            } else if (a.startsWith("--run=")) {
                run = Integer.parseInt(a.substring("--run=".length()));
            } else if (a.startsWith("--out=")) {
                file = a.substring("--out=".length());
            } else if (a.startsWith("--only=")) {
                only = java.util.Set.of(a.substring("--only=".length()).split(","));
            } else if (a.equals("--peer=ffm")) {
                peerName = "KxBench.FfmPeer";
            } else {
                System.err.println("usage: KxBench.Bench [--quick] [--target=NAME] [--run=N] [--out=FILE] [--peer=ffm] "
                        + "[--only=SECTION,...]");
                System.exit(2);
            }
        }
        String lib = System.getProperty("kx.bench.lib");
        if (lib == null) {
            System.err.println("set -Dkx.bench.lib to the folder of libKxCameraControlWrapper.so");
            System.exit(2);
        }
        Timing.Plan plan = quick ? new Timing.Plan(50, 10, 5) : new Timing.Plan(150, 25, 9);
        try (PrintStream out = file == null ? System.out
                                            : new PrintStream(new FileOutputStream(file), true, StandardCharsets.UTF_8)) {
            Bench bench = new Bench(plan, target, run, lib, out, peerName);
            bench.only = only;
            bench.run();
        }
    }

    /** The sections --only names (callbacks, pooled, aravis, fetches, features, devices, imaging), or null for all. */
    private java.util.Set<String> only;

    private boolean runs(String section) {
        return only == null || only.contains(section);
    }

    private void run() throws Throwable {
        long start = System.nanoTime();
        check(KxCameraControl.KX_CC_Initialize(), "KX_CC_Initialize");
        ArrayList<KX_CC_DEVICE_INFO> devices = KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL);
        if (devices.isEmpty())
            throw new IllegalStateException("no camera to measure with");
        camera = KxCameraControl.KX_CC_CreateHandle(devices.get(0));
        check(KxCameraControl.KX_CC_OpenDevice(camera), "KX_CC_OpenDevice");
        check(KxCameraControl.KX_CC_SetImageNodeNum(camera, IMAGE_NODES), "KX_CC_SetImageNodeNum");
        sdk = camera.handle;
        layout = Native.layout();
        if (peer == null)
            openJna();

        info("jvm", String.format("%s %s (%s)", System.getProperty("java.vm.name"),
                System.getProperty("java.runtime.version"), System.getProperty("os.arch")));
        info("cpus", Integer.toString(Runtime.getRuntime().availableProcessors()));
        info("plan", plan.toString());
        if (peer != null) {
            // Only the cases the peer has, the binding beside it alone, on this same JVM.
            info("peer", peer.name());
            peer.open(sdk, TIMEOUT_MS);
            callbacks();
            fetches(false);
            fetches(true);
            features();
        } else {
            if (jnaMissing != null)
                info("jna", jnaMissing);
            if (runs("callbacks"))
                callbacks();
            if (runs("pooled"))
                PooledStream.measure(plan, target, run, out);
            if (runs("aravis"))
                aravis();
            if (runs("fetches")) {
                fetches(false);
                fetches(true);
            }
            if (runs("features"))
                features();
            if (runs("devices"))
                enumeration();
            if (runs("imaging"))
                imaging();
        }

        KxCameraControl.KX_CC_CloseDevice(camera);
        KxCameraControl.KX_CC_DestroyHandle(camera);
        KxCameraControl.KX_CC_Finalize();
        System.err.printf("(%s run %d: %.0f s)%n", target, run, (System.nanoTime() - start) / 1e9);
    }

    private static void check(int status, String what) {
        if (status != 0)
            throw new IllegalStateException(String.format("%s failed: 0x%08X", what, status));
    }

    private void openJna() {
        try {
            jna = JnaPeer.load(libraryDir);
            int info = new JnaPeer.FrameOutInfo().size();
            int frameOut = new JnaPeer.FrameOut().size();
            if (info != layout[0] || frameOut != layout[1]) {
                jnaMissing = String.format("JNA lays out the frame records in %d/%d bytes, the SDK in %d/%d", info,
                        frameOut, layout[0], layout[1]);
                jna = null;
                return;
            }
            jnaHandle = new Pointer(sdk);
        } catch (LinkageError e) {
            jna = null;
            jnaMissing = "JNA cannot run on this JVM: " + e.getMessage();
        }
    }

    // ---- Results: raw lines that Report reads ----

    private void info(String key, String value) {
        out.println(String.join("\t", "#", target, key, value));
    }

    /** What the baseline of every row of a peer's run is. */
    private static final String PEER_BASELINES = "ffm: the same case written with Java's foreign function and "
            + "memory API (java.lang.foreign) on this JVM, in the same batches: downcall handles, the callback an "
            + "upcall stub, the records read from native segments into the binding's own record classes, the "
            + "frame copied into a reused byte[], the enumeration's values appended to the record's ArrayList";

    /** A section's title and what its baselines are; a peer's run describes its one baseline instead. */
    private void section(String id, String title, String baselines) {
        section(id, title, baselines, "");
    }

    /** As above, with the unit of the rows' size column where it is not bytes. */
    private void section(String id, String title, String baselines, String unit) {
        section = id;
        if (run == 1)
            out.println(String.join("\t", "S", target, id, title, peer != null ? PEER_BASELINES : baselines, unit));
    }

    /** How many times the SDK copied each frame of a measure's grabs. */
    private void copies(String kase, long size, String measure, double perFrame) {
        out.println(String.join("\t", "C", target, Integer.toString(run), section, kase, Long.toString(size), measure,
                Double.toString(perFrame)));
    }

    private void result(String kase, long size, String measure, double ns, double heap, String problem) {
        out.println(String.join("\t", "R", target, Integer.toString(run), section, kase, Long.toString(size), measure,
                Double.toString(ns), Double.toString(heap), problem == null ? "" : problem));
    }

    /** Measures the subjects of a case in turns and writes one result for each. */
    private Samples[] measure(String kase, long size, List<Timing.Subject> subjects) throws Throwable {
        Samples[] s = Timing.interleave(plan, subjects);
        for (int i = 0; i < s.length; i++)
            result(kase, size, subjects.get(i).name, s[i].median(), s[i].bytesPerOp, s[i].problem());
        return s;
    }

    private void setImage(Size size) {
        check(Native.setImage(sdk, size.width, size.height, MONO8, 0), "image settings " + size.width + "x" + size.height);
    }

    private void startGrabbing() {
        check(KxCameraControl.KX_CC_StartGrabbing(camera), "KX_CC_StartGrabbing");
    }

    private void stopGrabbing() {
        check(KxCameraControl.KX_CC_StopGrabbing(camera), "KX_CC_StopGrabbing");
    }

    // ---- 1. Image callback delivery ----

    private void callbacks() throws Throwable {
        section("callback", "Image callback: free run without a frame-rate limit, a Java callback reading one byte "
                        + "of each frame; time per frame",
                "emulator: a C callback counting frames; jna-struct, jna-raw: the JNA peers, each copying the frame "
                        + "into a reused byte[], the raw one also copying the record out and reading all its fields "
                        + "into a reused KX_FRAME_OUT_INFO");
        for (Size size : SIZES) {
            setImage(size);
            List<Timing.Subject> s = new ArrayList<>();
            s.add(new Timing.Rate("figure", bindingGrab()));
            if (peer != null) {
                s.add(new Timing.Rate(peer.name(), peerGrab()));
            } else {
                s.add(new Timing.Rate("emulator", counterGrab()));
                if (jna != null) {
                    s.add(new Timing.Rate("jna-struct", jnaGrab(new JnaStructSink())));
                    s.add(new Timing.Rate("jna-raw", jnaGrab(new JnaRawSink())));
                }
            }
            measure("callback", size.bytes(), s);
        }
    }

    /** A grab whose frames a sink of this harness counts. */
    private abstract class SinkGrab implements Timing.Grab {
        private final CountingSink counted;

        SinkGrab(CountingSink counted) {
            this.counted = counted;
        }

        @Override
        public long frames() {
            return counted.frames.get();
        }

        @Override
        public long allocated() {
            return Timing.allocated(counted.threadId);
        }

        @Override
        public void stop() throws Throwable {
            stopGrabbing();
            unregister();
        }

        abstract void unregister() throws Throwable;
    }

    private Timing.Grab bindingGrab() {
        FrameSink sink = new FrameSink();
        return new SinkGrab(sink) {
            @Override
            public void start() {
                sink.reset();
                check(KxCameraControl.KX_CC_RegisterImageCallBack(camera, sink), "KX_CC_RegisterImageCallBack");
                startGrabbing();
            }

            @Override
            void unregister() {
                KxCameraControl.KX_CC_RegisterImageCallBack(camera, (CameraImageCallBack) null);
            }
        };
    }

    private Timing.Grab peerGrab() {
        CountingSink sink = peer.imageSink();
        return new SinkGrab(sink) {
            @Override
            public void start() {
                sink.reset();
                peer.register(sink);
                startGrabbing();
            }

            @Override
            void unregister() {
                peer.unregister();
            }
        };
    }

    private Timing.Grab counterGrab() {
        long[] counter = new long[1];
        return new Timing.Grab() {
            @Override
            public void start() {
                counter[0] = Native.counterRegister(sdk);
                if (counter[0] == 0)
                    throw new IllegalStateException("the counting callback could not be registered");
                startGrabbing();
            }

            @Override
            public long frames() {
                return Native.counterFrames(counter[0]);
            }

            @Override
            public long allocated() {
                return -1;  // no Java runs on the producer
            }

            @Override
            public void stop() {
                stopGrabbing();
                Native.counterUnregister(sdk, counter[0]);
            }
        };
    }

    private Timing.Grab jnaGrab(JnaSink sink) {
        // A careful JNA user keeps the SDK's thread attached between frames rather than attaching per frame.
        com.sun.jna.Native.setCallbackThreadInitializer((com.sun.jna.Callback) sink, new CallbackThreadInitializer(true, false, "jna-frames"));
        return new SinkGrab(sink) {
            @Override
            public void start() {
                sink.reset();
                int st = sink instanceof JnaStructSink
                        ? jna.KX_CC_RegisterImageCallBackEx(jnaHandle, (JnaStructSink) sink, null)
                        : JnaPeer.Raw.KX_CC_RegisterImageCallBackEx(jnaHandle, (JnaRawSink) sink, null);
                check(st, "JNA KX_CC_RegisterImageCallBackEx");
                startGrabbing();
            }

            @Override
            void unregister() {
                jna.KX_CC_RegisterImageCallBackEx(jnaHandle, null, null);
            }
        };
    }

    // ---- Image callbacks from a camera of Aravis ----

    private static final int ARAVIS_GIGE = 0x1;
    private static final Size ARAVIS_SIZE = new Size(512, 512);  // the fake camera's own
    private static final double ARAVIS_RATE = 100;

    /**
     * Aravis's fake GigE camera, which bench/run starts on loopback inside a network namespace of
     * its own; listed only for this section, so that the other sections enumerate the virtual
     * cameras alone. Null when there is none.
     */
    private KX_CC_DEVICE_INFO aravisCamera() throws CameraControlException {
        Native.aravisListing(ARAVIS_GIGE);
        try {
            for (KX_CC_DEVICE_INFO d : KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_GIGE))
                if ("Aravis".equals(d.gigEInfo.manufacturerName))
                    return d;
            return null;
        } finally {
            Native.aravisListing(0);
        }
    }

    private void aravis() throws Throwable {
        KX_CC_DEVICE_INFO fake = aravisCamera();
        if (fake == null) {
            info("aravis", "no Aravis camera: bench/run starts Aravis's fake GigE camera where unshare -n is permitted "
                    + "and aravis-tools is installed");
            return;
        }
        section("aravis", "Image callback of frames from Aravis's fake GigE camera over loopback (GVCP, GVSP) at "
                        + (int) ARAVIS_RATE + " frames/s, a Java callback reading one byte of each frame; time per frame",
                "emulator: the same frames' size and rate from the virtual camera; both through the binding, whose "
                        + "copy into the byte[] is the only one when the SDK lends the camera's buffer as it is; the "
                        + "SDK's own copies of each frame are counted from its stream statistics");
        Handle h = KxCameraControl.KX_CC_CreateHandle(fake);
        try {
            check(KxCameraControl.KX_CC_OpenDevice(h), "KX_CC_OpenDevice (Aravis)");
            check(KxCameraControl.KX_CC_SetIntValue(h, "Width", ARAVIS_SIZE.width), "Width (Aravis)");
            check(KxCameraControl.KX_CC_SetIntValue(h, "Height", ARAVIS_SIZE.height), "Height (Aravis)");
            check(KxCameraControl.KX_CC_SetFloatValue(h, "AcquisitionFrameRate", (float) ARAVIS_RATE), "frame rate (Aravis)");
            check(Native.setImage(sdk, ARAVIS_SIZE.width, ARAVIS_SIZE.height, MONO8, ARAVIS_RATE), "paced image settings");
            List<Timing.Subject> s = new ArrayList<>();
            s.add(new Timing.Rate("figure", handleGrab(h)));
            s.add(new Timing.Rate("emulator", handleGrab(camera)));
            measure("callback", ARAVIS_SIZE.bytes(), s);
            copies("callback", ARAVIS_SIZE.bytes(), "figure", Native.copiesPerFrame(h.handle, ARAVIS_SIZE.bytes()));
            copies("callback", ARAVIS_SIZE.bytes(), "emulator", Native.copiesPerFrame(sdk, ARAVIS_SIZE.bytes()));
        } finally {
            KxCameraControl.KX_CC_CloseDevice(h);
            KxCameraControl.KX_CC_DestroyHandle(h);
            check(Native.setImage(sdk, ARAVIS_SIZE.width, ARAVIS_SIZE.height, MONO8, 0), "free-run image settings");
        }
    }

    /** Frames of `h` to the binding's callback, counted by a sink of this harness. */
    private Timing.Grab handleGrab(Handle h) {
        FrameSink sink = new FrameSink();
        return new SinkGrab(sink) {
            @Override
            public void start() {
                sink.reset();
                check(KxCameraControl.KX_CC_RegisterImageCallBack(h, sink), "KX_CC_RegisterImageCallBack");
                check(KxCameraControl.KX_CC_StartGrabbing(h), "KX_CC_StartGrabbing");
            }

            @Override
            public void stop() {
                check(KxCameraControl.KX_CC_StopGrabbing(h), "KX_CC_StopGrabbing");
                unregister();
            }

            @Override
            void unregister() {
                KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) null);
            }
        };
    }

    // ---- 2. Synchronous frames ----

    private void fetches(boolean inline) throws Throwable {
        String suffix = inline ? "-inline" : "";
        section("frames" + suffix, inline
                        ? "Synchronous frames, inline: the emulator makes each frame on the calling thread; time per call"
                        : "Synchronous frames, hand-off: the emulator's producer thread keeps " + IMAGE_NODES
                                + " frame nodes filled; time per call",
                "emulator: the same SDK call looped in C into a C buffer; jna-struct, jna-raw: the JNA peers, each "
                        + "copying the frame into the caller's byte[], the raw one also copying the record out and "
                        + "reading all its fields into a reused record; 1MiB-array: the same 1 MiB fetch into a "
                        + "1 MiB array");
        Native.setInlineFetch(inline);
        try {
            for (Size size : SIZES) {
                setImage(size);
                startGrabbing();
                try {
                    int bytes = size.bytes();
                    oneFrame("GetOneFrameTimeout" + suffix, bytes);
                    if (bytes >= 4096)
                        imageBuffer("GetImageBuffer" + suffix, bytes);
                    if (bytes >= 4096 && bytes <= MIB)
                        bgr("GetImageForBGR" + suffix, 3 * bytes);
                } finally {
                    stopGrabbing();
                }
            }
            if (peer != null)
                return;
            setImage(ONE_MIB);
            startGrabbing();
            try {
                KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
                List<Timing.Subject> s = new ArrayList<>();
                s.add(oneFrameLoop("figure", new byte[16 * MIB], info));
                s.add(oneFrameLoop("1MiB-array", new byte[MIB], info));
                measure("GetOneFrameTimeout-16MiB-array" + suffix, MIB, s);
            } finally {
                stopGrabbing();
            }
        } finally {
            Native.setInlineFetch(false);
        }
    }

    /** The binding's fetch into an array at least as large as the frame. */
    private Timing.Subject oneFrameLoop(String name, byte[] data, KX_FRAME_OUT_INFO info) {
        Timing.Tally t = new Timing.Tally();
        return Timing.Loop.java(name, t, n -> {
            for (long i = 0; i < n; i++) {
                t.status(KxCameraControl.KX_CC_GetOneFrameTimeout(camera, data, info, TIMEOUT_MS));
                t.sink += data[info.frameLen - 1];
            }
        });
    }

    /** The SDK call of a case looped in C. */
    private Timing.Subject sdkLoop(String name, int kind, int size, String node, List<Long> opened) {
        long loop = Native.sdkLoopOpen(kind, sdk, size, node);
        if (loop == 0)
            throw new IllegalStateException("the C loop could not be made");
        opened.add(loop);
        return cLoop(name, loop);
    }

    /** A loop opened in C, run batch by batch. */
    private static Timing.Subject cLoop(String name, long loop) {
        Timing.Tally t = new Timing.Tally();
        int[] failed = new int[2];
        return new Timing.Loop(name, t, n -> {
            long ns = Native.sdkLoopRun(loop, n, failed);
            t.add(failed);
            return ns;
        });
    }

    /** Measures the subjects with the C loops they opened, closing those afterwards. */
    private Samples[] measureWithLoops(String kase, long size, List<Timing.Subject> s, List<Long> loops)
            throws Throwable {
        try {
            return measure(kase, size, s);
        } finally {
            for (long loop : loops)
                Native.sdkLoopClose(loop);
        }
    }

    private interface StructFetch {
        int fetch(Pointer buffer, int size, JnaPeer.FrameOutInfo info);
    }

    private interface RawFetch {
        int fetch(Pointer buffer, int size, Pointer info);
    }

    private void oneFrame(String kase, int bytes) throws Throwable {
        List<Long> loops = new ArrayList<>();
        List<Timing.Subject> s = new ArrayList<>();
        s.add(oneFrameLoop("figure", new byte[bytes], new KX_FRAME_OUT_INFO()));
        if (peer != null) {
            Timing.Tally t = new Timing.Tally();
            s.add(Timing.Loop.java(peer.name(), t, peer.oneFrame(bytes, t)));
            measure(kase, bytes, s);
            return;
        }
        s.add(sdkLoop("emulator", Native.ONE_FRAME, bytes, null, loops));
        if (jna != null)
            jnaFetches(s, bytes,
                    (buffer, size, info) -> jna.KX_CC_GetOneFrameTimeout(jnaHandle, buffer, size, info, TIMEOUT_MS),
                    (buffer, size, info) -> JnaPeer.Raw.KX_CC_GetOneFrameTimeout(jnaHandle, buffer, size, info,
                            TIMEOUT_MS));
        measureWithLoops(kase, bytes, s, loops);
    }

    private void bgr(String kase, int bytes) throws Throwable {
        List<Long> loops = new ArrayList<>();
        List<Timing.Subject> s = new ArrayList<>();
        byte[] data = new byte[bytes];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        Timing.Tally t = new Timing.Tally();
        s.add(Timing.Loop.java("figure", t, n -> {
            for (long i = 0; i < n; i++) {
                t.status(KxCameraControl.KX_CC_GetImageForBGR(camera, data, bytes, info, TIMEOUT_MS));
                t.sink += data[bytes - 1];
            }
        }));
        if (peer != null) {
            Timing.Tally tp = new Timing.Tally();
            s.add(Timing.Loop.java(peer.name(), tp, peer.bgr(bytes, tp)));
            measure(kase, bytes, s);
            return;
        }
        s.add(sdkLoop("emulator", Native.BGR, bytes, null, loops));
        if (jna != null)
            jnaFetches(s, bytes,
                    (buffer, size, jInfo) -> jna.KX_CC_GetImageForBGR(jnaHandle, buffer, size, jInfo, TIMEOUT_MS),
                    (buffer, size, jInfo) -> JnaPeer.Raw.KX_CC_GetImageForBGR(jnaHandle, buffer, size, jInfo,
                            TIMEOUT_MS));
        measureWithLoops(kase, bytes, s, loops);
    }

    /** The two JNA peers of a fetch into the caller's array, each through a reused Memory. */
    private void jnaFetches(List<Timing.Subject> s, int bytes, StructFetch struct, RawFetch raw) {
        Memory structBuffer = new Memory(bytes);
        JnaPeer.FrameOutInfo structInfo = new JnaPeer.FrameOutInfo();
        byte[] structData = new byte[bytes];
        Timing.Tally ts = new Timing.Tally();
        s.add(Timing.Loop.java("jna-struct", ts, n -> {
            for (long i = 0; i < n; i++) {
                int st = struct.fetch(structBuffer, bytes, structInfo);
                ts.status(st);
                if (st == 0) {
                    structBuffer.read(0, structData, 0, structInfo.frameLen);
                    ts.sink += structData[structInfo.frameLen - 1];
                }
            }
        }));
        Memory rawBuffer = new Memory(bytes);
        Memory rawInfo = new Memory(layout[0]);
        FrameRecord reader = new FrameRecord();
        FrameRecord.Bytes copied = new FrameRecord.Bytes();
        KX_FRAME_OUT_INFO record = new KX_FRAME_OUT_INFO();
        byte[] rawData = new byte[bytes];
        Timing.Tally tr = new Timing.Tally();
        s.add(Timing.Loop.java("jna-raw", tr, n -> {
            for (long i = 0; i < n; i++) {
                int st = raw.fetch(rawBuffer, bytes, rawInfo);
                tr.status(st);
                if (st == 0) {
                    rawInfo.read(0, copied.bytes, 0, FrameRecord.SIZE);
                    reader.read(copied, record);
                    rawBuffer.read(0, rawData, 0, record.frameLen);
                    tr.sink += rawData[record.frameLen - 1];
                }
            }
        }));
    }

    private void imageBuffer(String kase, int bytes) throws Throwable {
        List<Long> loops = new ArrayList<>();
        List<Timing.Subject> s = new ArrayList<>();
        KX_FRAME_OUT out = new KX_FRAME_OUT();
        Timing.Tally t = new Timing.Tally();
        s.add(Timing.Loop.java("figure", t, n -> {
            for (long i = 0; i < n; i++) {
                int st = KxCameraControl.KX_CC_GetImageBuffer(camera, out, TIMEOUT_MS);
                if (st == 0) {
                    t.sink += out.buffer[bytes - 1];
                    st = KxCameraControl.KX_CC_FreeImageBuffer(camera, out);
                }
                t.status(st);
            }
        }));
        if (peer != null) {
            Timing.Tally tp = new Timing.Tally();
            s.add(Timing.Loop.java(peer.name(), tp, peer.imageBuffer(bytes, tp)));
            measure(kase, bytes, s);
            return;
        }
        s.add(sdkLoop("emulator", Native.IMAGE_BUFFER, bytes, null, loops));
        if (jna != null) {
            JnaPeer.FrameOut structOut = new JnaPeer.FrameOut();
            byte[] structData = new byte[bytes];
            Timing.Tally ts = new Timing.Tally();
            s.add(Timing.Loop.java("jna-struct", ts, n -> {
                for (long i = 0; i < n; i++) {
                    int st = jna.KX_CC_GetImageBuffer(jnaHandle, structOut, TIMEOUT_MS);
                    if (st == 0) {
                        int length = structOut.kxFrameOutInfo.frameLen;
                        structOut.bufAddr.read(0, structData, 0, length);
                        ts.sink += structData[length - 1];
                        st = jna.KX_CC_FreeImageBuffer(jnaHandle, structOut);
                    }
                    ts.status(st);
                }
            }));
            Memory rawOut = new Memory(layout[1]);
            int infoAt = layout[3];
            FrameRecord reader = new FrameRecord();
            FrameRecord.Bytes copied = new FrameRecord.Bytes();
            KX_FRAME_OUT_INFO record = new KX_FRAME_OUT_INFO();
            byte[] rawData = new byte[bytes];
            Timing.Tally tr = new Timing.Tally();
            s.add(Timing.Loop.java("jna-raw", tr, n -> {
                for (long i = 0; i < n; i++) {
                    int st = JnaPeer.Raw.KX_CC_GetImageBuffer(jnaHandle, rawOut, TIMEOUT_MS);
                    if (st == 0) {
                        rawOut.read(infoAt, copied.bytes, 0, FrameRecord.SIZE);
                        reader.read(copied, record);
                        int length = record.frameLen;
                        rawOut.getPointer(0).read(0, rawData, 0, length);
                        tr.sink += rawData[length - 1];
                        st = JnaPeer.Raw.KX_CC_FreeImageBuffer(jnaHandle, rawOut);
                    }
                    tr.status(st);
                }
            }));
        }
        measureWithLoops(kase, bytes, s, loops);
    }

    // ---- 3. Feature calls ----

    private void features() throws Throwable {
        section("features", "Feature calls on an open camera, not grabbing; time per call",
                "emulator: the emulator's own call looped in C plus an empty static native of the same shape called "
                        + "from Java; jna-struct: JNA with a String node name and a Structure record; jna-raw: JNA "
                        + "direct mapping, the node name and the record in reused native memory");
        Handle h = camera;
        Memory floatNode = nodeName(FLOAT_NODE);
        Memory intNode = nodeName(INT_NODE);
        Memory enumNode = nodeName(ENUM_NODE);

        Timing.Tally t = new Timing.Tally();
        List<Timing.Subject> s = new ArrayList<>();
        s.add(Timing.Loop.java("figure", t, n -> {
            for (long i = 0; i < n; i++)
                t.status(KxCameraControl.KX_CC_SetFloatValue(h, FLOAT_NODE, FLOAT_VALUE));
        }));
        Timing.Tally te = new Timing.Tally();
        Timing.Subject empty = Timing.Loop.java("empty-native", te, n -> {
            for (long i = 0; i < n; i++)
                te.status(Native.emptySetFloat(h, FLOAT_NODE, FLOAT_VALUE));
        });
        if (jna != null) {
            Timing.Tally ts = new Timing.Tally();
            Timing.Tally tr = new Timing.Tally();
            s.add(Timing.Loop.java("jna-struct", ts, n -> {
                for (long i = 0; i < n; i++)
                    ts.status(jna.KX_CC_SetFloatValue(jnaHandle, FLOAT_NODE, FLOAT_VALUE));
            }));
            s.add(Timing.Loop.java("jna-raw", tr, n -> {
                for (long i = 0; i < n; i++)
                    tr.status(JnaPeer.Raw.KX_CC_SetFloatValue(jnaHandle, floatNode, FLOAT_VALUE));
            }));
        }
        if (peer != null) {
            Timing.Tally tp = new Timing.Tally();
            s.add(Timing.Loop.java(peer.name(), tp, peer.setFloat(FLOAT_NODE, FLOAT_VALUE, tp)));
        }
        feature("SetFloatValue", Native.SET_FLOAT, (int) FLOAT_VALUE, FLOAT_NODE, s, empty);

        KXCC_INTVALUE intRecord = new KXCC_INTVALUE();
        Timing.Tally ti = new Timing.Tally();
        s = new ArrayList<>();
        s.add(Timing.Loop.java("figure", ti, n -> {
            for (long i = 0; i < n; i++) {
                ti.status(KxCameraControl.KX_CC_GetIntValue(h, INT_NODE, intRecord));
                ti.sink += (int) intRecord.curValue;
            }
        }));
        Timing.Tally tie = new Timing.Tally();
        empty = Timing.Loop.java("empty-native", tie, n -> {
            for (long i = 0; i < n; i++)
                tie.status(Native.emptyGetValue(h, INT_NODE, intRecord));
        });
        if (jna != null) {
            JnaPeer.IntValue value = new JnaPeer.IntValue();
            Timing.Tally ts = new Timing.Tally();
            s.add(Timing.Loop.java("jna-struct", ts, n -> {
                for (long i = 0; i < n; i++) {
                    ts.status(jna.KX_CC_GetIntValueEx(jnaHandle, INT_NODE, value));
                    ts.sink += (int) value.curValue;
                }
            }));
            Memory raw = new Memory(value.size());
            long[] fields = new long[4];
            Timing.Tally tr = new Timing.Tally();
            s.add(Timing.Loop.java("jna-raw", tr, n -> {
                for (long i = 0; i < n; i++) {
                    tr.status(JnaPeer.Raw.KX_CC_GetIntValueEx(jnaHandle, intNode, raw));
                    raw.read(0, fields, 0, 4);  // the value, its maximum, minimum and increment
                    tr.sink += (int) fields[0];
                }
            }));
        }
        if (peer != null) {
            Timing.Tally tp = new Timing.Tally();
            s.add(Timing.Loop.java(peer.name(), tp, peer.getInt(INT_NODE, tp)));
        }
        feature("GetIntValue", Native.GET_INT, 0, INT_NODE, s, empty);

        KXCC_ENUMVALUE enumRecord = new KXCC_ENUMVALUE();
        Timing.Tally tn = new Timing.Tally();
        s = new ArrayList<>();
        s.add(Timing.Loop.java("figure", tn, n -> {
            for (long i = 0; i < n; i++) {
                // The getter appends the supported values: a user clears the list between calls.
                enumRecord.supportValue.clear();
                tn.status(KxCameraControl.KX_CC_GetEnumValue(h, ENUM_NODE, enumRecord));
                tn.sink += enumRecord.supportValue.size();
            }
        }));
        Timing.Tally tne = new Timing.Tally();
        empty = Timing.Loop.java("empty-native", tne, n -> {
            for (long i = 0; i < n; i++)
                tne.status(Native.emptyGetValue(h, ENUM_NODE, enumRecord));
        });
        if (jna != null) {
            JnaPeer.EnumValue value = new JnaPeer.EnumValue();
            Timing.Tally ts = new Timing.Tally();
            s.add(Timing.Loop.java("jna-struct", ts, n -> {
                for (long i = 0; i < n; i++) {
                    ts.status(jna.KX_CC_GetEnumValue(jnaHandle, ENUM_NODE, value));
                    ts.sink += value.nSupportedNum;
                }
            }));
            Memory raw = new Memory(value.size());
            int[] supported = new int[value.supportValue.length];
            Timing.Tally tr = new Timing.Tally();
            s.add(Timing.Loop.java("jna-raw", tr, n -> {
                for (long i = 0; i < n; i++) {
                    tr.status(JnaPeer.Raw.KX_CC_GetEnumValue(jnaHandle, enumNode, raw));
                    int count = Math.min(raw.getInt(4), supported.length);
                    raw.read(8, supported, 0, count);  // the value at 0, the count at 4, the values from 8
                    tr.sink += raw.getInt(0) + count;
                }
            }));
        }
        if (peer != null) {
            Timing.Tally tp = new Timing.Tally();
            s.add(Timing.Loop.java(peer.name(), tp, peer.getEnum(ENUM_NODE, tp)));
        }
        feature("GetEnumValue", Native.GET_ENUM, 0, ENUM_NODE, s, empty);
    }

    private static Memory nodeName(String name) {
        byte[] bytes = name.getBytes(StandardCharsets.US_ASCII);
        Memory m = new Memory(bytes.length + 1);
        m.write(0, bytes, 0, bytes.length);
        m.setByte(bytes.length, (byte) 0);
        return m;
    }

    /**
     * A feature case: its subjects with the emulator's C loop and the empty native, the emulator
     * baseline written as the sum of the two.
     */
    private void feature(String kase, int kind, int size, String node, List<Timing.Subject> s, Timing.Subject empty)
            throws Throwable {
        if (peer != null) {
            measure(kase, 0, s);
            return;
        }
        List<Long> loops = new ArrayList<>();
        s.add(sdkLoop("emulator-c", kind, size, node, loops));
        s.add(empty);
        Samples[] r;
        try {
            r = Timing.interleave(plan, s);
        } finally {
            for (long loop : loops)
                Native.sdkLoopClose(loop);
        }
        int c = s.size() - 2;
        for (int i = 0; i < c; i++)
            result(kase, 0, s.get(i).name, r[i].median(), r[i].bytesPerOp, r[i].problem());
        String problem = r[c].problem() != null ? r[c].problem() : r[c + 1].problem();
        result(kase, 0, "emulator", r[c].median() + r[c + 1].median(), Double.NaN, problem);
    }

    // ---- 4. Enumeration ----

    private void enumeration() throws Throwable {
        section("devices", "KX_CC_EnumDevices over emulated devices (the size column: how many); time per call",
                "java-build: the same records (the same objects and field values) built in plain Java; emulator: "
                        + "the emulator's own KX_CC_EnumDevices looped in C", "devices");
        int before = Native.addDevices(0);  // adds none: the count
        if (before < 0) {
            result("EnumDevices", 0, "figure", Double.NaN, Double.NaN,
                    String.format("devices could not be listed: 0x%08X", before));
            return;
        }
        try {
            for (int count : DEVICE_COUNTS) {
                String problem = listDevices(count);
                if (problem != null) {
                    result("EnumDevices", count, "figure", Double.NaN, Double.NaN, problem);
                    return;
                }
                devices(count);
            }
        } finally {
            Native.removeDevicesFrom(before);
        }
    }

    /**
     * Adds or removes virtual devices until the enumeration lists {@code count}: the emulator's
     * total need not be what its transports list. Null once it does, else why not.
     */
    private static String listDevices(int count) throws CameraControlException {
        for (int tries = 0; tries < 4; tries++) {
            int total = Native.addDevices(0);
            int listed = KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL).size();
            if (total < 0)
                return String.format("devices could not be counted: 0x%08X", total);
            if (listed == count)
                return null;
            int want = total + count - listed;
            if (want < total) {
                Native.removeDevicesFrom(want);
            } else {
                int st = Native.addDevices(want);
                if (st < 0)
                    return String.format("devices could not be added: 0x%08X", st);
            }
        }
        return "the enumeration did not list " + count + " devices";
    }

    /** The enumeration of every transport once {@code count} devices are listed. */
    private void devices(int count) throws Throwable {
        int mask = KxCameraControlDefines.KX_TLAYER_ALL;
        ArrayList<KX_CC_DEVICE_INFO> listed = KxCameraControl.KX_CC_EnumDevices(mask);
        if (listed.size() != count)
            throw new IllegalStateException(listed.size() + " devices listed, not " + count);
        DeviceBuild build = DeviceBuild.of(listed);
        String differs = DeviceBuild.firstDifference(listed, build.build());
        if (differs != null)
            throw new IllegalStateException("the plain-Java build differs: " + differs);
        List<Long> loops = new ArrayList<>();
        List<Timing.Subject> s = new ArrayList<>();
        Timing.Tally t = new Timing.Tally();
        s.add(Timing.Loop.java("figure", t, n -> {
            for (long i = 0; i < n; i++)
                t.sink += KxCameraControl.KX_CC_EnumDevices(mask).size();
        }));
        Timing.Tally tb = new Timing.Tally();
        s.add(Timing.Loop.java("java-build", tb, n -> {
            for (long i = 0; i < n; i++)
                tb.sink += build.build().size();
        }));
        s.add(sdkLoop("emulator", Native.ENUM_DEVICES, mask, null, loops));
        measureWithLoops("EnumDevices", count, s, loops);
    }

    // ---- 5. Image functions ----

    private void imaging() throws Throwable {
        section("imaging", "Image functions on a " + IMAGING.width + " x " + IMAGING.height + " frame ("
                        + Table.bytes(IMAGING.bytes()) + "); time per call",
                "emulator: the same SDK call on the same frame and request, looped in C");
        byte[] frame = new byte[IMAGING.bytes()];
        for (int y = 0; y < IMAGING.height; y++)
            for (int x = 0; x < IMAGING.width; x++)
                frame[y * IMAGING.width + x] = (byte) (x + 2 * y);  // the ramp the C loop makes too
        int output = 3 * frame.length + 65536;

        KX_SAVE_IMAGE_PARAM save = new KX_SAVE_IMAGE_PARAM();
        save.data = frame;
        save.dataLen = frame.length;
        save.pixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        save.width = (short) IMAGING.width;
        save.height = (short) IMAGING.height;
        save.imageBuffer = new byte[output];
        save.imageType = KX_SAVE_IAMGE_TYPE.KX_Image_Jpeg;
        save.jpgQuality = 90;
        save.methodValue = 1;
        Timing.Tally ts = new Timing.Tally();
        imagingCase("SaveImage-JPEG", Native.SAVE_JPEG, Timing.Loop.java("figure", ts, n -> {
            for (long i = 0; i < n; i++) {
                ts.status(KxCameraControl.KX_CC_SaveImage(camera, save));
                ts.sink += save.imageBuffer[save.imageLen - 1];
            }
        }));

        KX_CC_PIXEL_CONVERT_PARAM convert = new KX_CC_PIXEL_CONVERT_PARAM();
        convert.width = (short) IMAGING.width;
        convert.height = (short) IMAGING.height;
        convert.srcPixelType = KxGvspPixelType.PixelType_Gvsp_BayerRG8;
        convert.srcData = frame;
        convert.srcDataLen = frame.length;
        convert.dstPixelType = KxGvspPixelType.PixelType_Gvsp_RGB8;
        convert.dstBuffer = new byte[output];
        Timing.Tally tc = new Timing.Tally();
        imagingCase("ConvertPixelType-BayerRGB", Native.CONVERT_BAYER, Timing.Loop.java("figure", tc, n -> {
            for (long i = 0; i < n; i++) {
                tc.status(KxCameraControl.KX_CC_ConvertPixelType(camera, convert));
                tc.sink += convert.dstBuffer[convert.dstLen - 1];
            }
        }));
    }

    private void imagingCase(String kase, int kind, Timing.Subject figure) throws Throwable {
        long loop = Native.imagingLoopOpen(kind, sdk, IMAGING.width, IMAGING.height);
        if (loop == 0)
            throw new IllegalStateException("the C loop of " + kase + " could not be made");
        List<Timing.Subject> s = List.of(figure, cLoop("emulator", loop));
        measureWithLoops(kase, IMAGING.bytes(), s, List.of(loop));
    }
}
