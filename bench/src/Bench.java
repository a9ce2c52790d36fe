package KxBench;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.atomic.AtomicLong;

import com.sun.jna.CallbackThreadInitializer;
import com.sun.jna.Memory;
import com.sun.jna.Pointer;

import KxCameraControlWrapper.CameraImageCallBack;
import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_PIXEL_CONVERT_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IAMGE_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IMAGE_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * The benchmarks of {@code ./kx bench}, all cases in one JVM run, one table per target:
 * {@code java KxBench.Bench [--quick] [--target=NAME]} with the binding's folder on
 * {@code java.library.path} and in {@code kx.bench.lib}.
 */
public final class Bench {
    private static final long MONO8 = 0x01080001L;
    private static final int TIMEOUT_MS = 1000;
    /** Frame nodes of the handle: enough that the producer keeps a frame ready for every fetch. */
    private static final int IMAGE_NODES = 8;
    private static final int DEVICES = 256;
    private static final String FLOAT_NODE = "ExposureTime";
    private static final float FLOAT_VALUE = 5000.0f;
    private static final String INT_NODE = "Width";
    private static final String ENUM_NODE = "PixelFormat";

    /** A Mono8 frame size: one byte a pixel. */
    private static final class Size {
        final String label;
        final int width;
        final int height;

        Size(String label, int width, int height) {
            this.label = label;
            this.width = width;
            this.height = height;
        }

        int bytes() {
            return width * height;
        }
    }

    private static final Size[] SIZES = {new Size("64 B", 8, 8), new Size("4 KiB", 64, 64),
            new Size("64 KiB", 256, 256), new Size("1 MiB", 1024, 1024), new Size("5 MiB", 2448, 2048)};

    /** A figure of ours and JNA's for the same case, printed in the JNA section. */
    private static final class Peer {
        final String label;
        final Samples ours;
        final Samples jna;
        final boolean rate;

        Peer(String label, Samples ours, Samples jna, boolean rate) {
            this.label = label;
            this.ours = ours;
            this.jna = jna;
            this.rate = rate;
        }
    }

    /** The image callback of the binding: reads one byte of each frame and counts it. */
    static final class FrameSink implements CameraImageCallBack {
        final AtomicLong frames = new AtomicLong();
        volatile long threadId;
        int sink;

        @Override
        public int OnImageCallBack(byte[] data, KX_FRAME_OUT_INFO info) {
            if (threadId == 0)
                threadId = Thread.currentThread().getId();
            sink += data[info.frameLen - 1];
            frames.lazySet(frames.get() + 1);  // one writer: no atomic read-modify-write needed
            return 0;
        }
    }

    /** The same with JNA: the frame's bytes copied into a reused array, one byte read. */
    static final class JnaFrameSink implements JnaPeer.ImageCallback {
        final AtomicLong frames = new AtomicLong();
        volatile long threadId;
        byte[] copy = new byte[0];
        int sink;

        @Override
        public void invoke(Pointer frame, JnaPeer.FrameOutInfo info, Pointer user) {
            if (threadId == 0)
                threadId = Thread.currentThread().getId();
            int length = info.frameLen;
            if (copy.length < length)
                copy = new byte[length];
            frame.read(0, copy, 0, length);
            sink += copy[length - 1];
            frames.lazySet(frames.get() + 1);
        }
    }

    private final Timing.Plan plan;
    private final String target;
    private final String libraryDir;
    private Handle camera;
    private long sdk;
    private JnaPeer.Sdk jna;
    private Pointer jnaHandle;
    private String jnaMissing;
    private final Map<Integer, Samples> copies = new HashMap<>();
    private final List<Peer> peers = new ArrayList<>();

    private Bench(Timing.Plan plan, String target, String libraryDir) {
        this.plan = plan;
        this.target = target;
        this.libraryDir = libraryDir;
    }

    public static void main(String[] args) throws Throwable {
        boolean quick = false;
        String target = System.getProperty("os.arch");
        for (String a : args) {
            if (a.equals("--quick")) {
                quick = true;
            } else if (a.startsWith("--target=")) {
                target = a.substring("--target=".length());
            } else {
                System.err.println("usage: KxBench.Bench [--quick] [--target=NAME]");
                System.exit(2);
            }
        }
        String lib = System.getProperty("kx.bench.lib");
        if (lib == null) {
            System.err.println("set -Dkx.bench.lib to the folder of libKxCameraControlWrapper.so");
            System.exit(2);
        }
        Timing.Plan plan = quick ? new Timing.Plan(150, 40, 5) : new Timing.Plan(400, 120, 9);
        new Bench(plan, target, lib).run();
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
        openJna();

        Runtime rt = Runtime.getRuntime();
        Table.title(String.format("== %s: %s %s (%s), %d CPUs; %s ==", target, System.getProperty("java.vm.name"),
                System.getProperty("java.runtime.version"), System.getProperty("os.arch"), rt.availableProcessors(),
                plan));
        callbacks();
        frames();
        features();
        enumeration();
        jnaSection();
        imaging();

        KxCameraControl.KX_CC_CloseDevice(camera);
        KxCameraControl.KX_CC_DestroyHandle(camera);
        KxCameraControl.KX_CC_Finalize();
        System.out.printf("(%s: %.0f s)%n", target, (System.nanoTime() - start) / 1e9);
    }

    private static void check(int status, String what) {
        if (status != 0)
            throw new IllegalStateException(String.format("%s failed: 0x%08X", what, status));
    }

    private void openJna() {
        try {
            jna = JnaPeer.load(libraryDir);
            int ours = Native.frameOutInfoSize();
            int theirs = new JnaPeer.FrameOutInfo().size();
            int outOurs = Native.frameOutSize();
            int outTheirs = new JnaPeer.FrameOut().size();
            if (ours != theirs || outOurs != outTheirs) {
                jnaMissing = String.format("JNA lays out the frame records in %d/%d bytes, the SDK in %d/%d", theirs,
                        outTheirs, ours, outOurs);
                jna = null;
                return;
            }
            jnaHandle = new Pointer(sdk);
        } catch (LinkageError e) {
            jna = null;
            jnaMissing = "JNA cannot run on this JVM: " + e.getMessage();
        }
    }

    private Samples copy(int bytes) {
        return copies.computeIfAbsent(bytes, b -> Samples.fromNative(
                Native.copyOnAttachedThread(b, plan.warmupNs, plan.batchNs, plan.batches)));
    }

    private Samples emulator(int kind, int size, String node) {
        return Samples.fromNative(Native.emulatorCalls(kind, sdk, size, node, plan.warmupNs, plan.batchNs,
                plan.batches));
    }

    /** Java heap allocated per frame or call on the thread that did the work. */
    private static String heap(Samples s, String per) {
        return "heap " + Table.bytes(s.bytesPerOp) + "/" + per;
    }

    private void setImage(Size size) {
        check(Native.setImage(sdk, size.width, size.height, MONO8, 0), "image settings " + size.label);
    }

    // ---- 1. Image callback delivery ----

    private void callbacks() throws Throwable {
        Table.section("1. Image callback: free run without a frame-rate limit, a Java callback reading one byte of "
                + "each frame", "SetByteArrayRegion of the frame's bytes on an attached native thread",
                "time per frame ÷ time per copy");
        for (Size size : SIZES) {
            setImage(size);
            Samples emulator = Samples.fromNative(
                    Native.emulatorCallbackFrames(sdk, plan.warmupNs, plan.batchNs, plan.batches));
            Samples copy = copy(size.bytes());

            FrameSink sink = new FrameSink();
            check(KxCameraControl.KX_CC_RegisterImageCallBack(camera, sink), "KX_CC_RegisterImageCallBack");
            check(KxCameraControl.KX_CC_StartGrabbing(camera), "KX_CC_StartGrabbing");
            Samples ours = Timing.rate(plan, sink.frames::get, () -> Timing.allocated(sink.threadId));
            KxCameraControl.KX_CC_StopGrabbing(camera);
            KxCameraControl.KX_CC_RegisterImageCallBack(camera, (CameraImageCallBack) null);

            String label = "callback " + size.label;
            String problem = firstProblem(ours, emulator, copy);
            if (problem != null) {
                Table.none(label, problem);
            } else {
                Table.row(label, Table.rate(ours, "frames/s"), "copy " + Table.rate(copy, "/s"),
                        Table.ratio(ours.median(), copy.median()),
                        Table.gbps(size.bytes(), ours.median()) + "; "
                                + Table.signedMicros(ours.median() - copy.median()) + "/frame over the copy; "
                                + heap(ours, "frame") + "; emulator alone " + Table.perSecond(emulator.median())
                                + " frames/s");
            }
            if (jna != null)
                peers.add(new Peer("callback " + size.label, ours, jnaCallback(), true));
        }
    }

    private Samples jnaCallback() throws Throwable {
        JnaFrameSink sink = new JnaFrameSink();
        // A careful JNA user keeps the SDK's thread attached between frames rather than attaching per frame.
        com.sun.jna.Native.setCallbackThreadInitializer(sink, new CallbackThreadInitializer(true, false, "jna-frames"));
        check(jna.KX_CC_RegisterImageCallBackEx(jnaHandle, sink, null), "JNA KX_CC_RegisterImageCallBackEx");
        check(KxCameraControl.KX_CC_StartGrabbing(camera), "KX_CC_StartGrabbing");
        Samples s = Timing.rate(plan, sink.frames::get, () -> Timing.allocated(sink.threadId));
        KxCameraControl.KX_CC_StopGrabbing(camera);
        jna.KX_CC_RegisterImageCallBackEx(jnaHandle, null, null);
        return s;
    }

    private static String firstProblem(Samples... all) {
        for (Samples s : all)
            if (s.problem() != null)
                return s.problem();
        return null;
    }

    // ---- 2. Synchronous frames ----

    private void frames() throws Throwable {
        Table.section("2. Synchronous frames, a frame always ready (free run, " + IMAGE_NODES + " frame nodes)",
                "the copy of the bytes delivered, as in 1", "time per call ÷ time per copy");
        for (Size size : SIZES) {
            if (size.bytes() < 4096)
                continue;
            setImage(size);
            check(KxCameraControl.KX_CC_StartGrabbing(camera), "KX_CC_StartGrabbing");
            oneFrame(size);
            imageBuffer(size);
            bgr(size);
            KxCameraControl.KX_CC_StopGrabbing(camera);
        }
    }

    private void frameRow(String label, int bytes, Samples ours, Samples emulator) {
        Samples copy = copy(bytes);
        String problem = firstProblem(ours, emulator, copy);
        if (problem != null) {
            Table.none(label, problem);
            return;
        }
        Table.row(label, Table.time(ours), "copy " + Table.time(copy), Table.ratio(ours.median(), copy.median()),
                Table.gbps(bytes, ours.median()) + "; emulator alone " + Table.micros(emulator.median())
                        + " (binding " + Table.signedMicros(ours.median() - emulator.median()) + "); "
                        + heap(ours, "call"));
    }

    /** A fetch into the caller's array, the way the binding and a JNA user each call it. */
    private interface OurFetch {
        int fetch(byte[] data, KX_FRAME_OUT_INFO info);
    }

    private interface JnaFetch {
        int fetch(Memory buffer, int size, JnaPeer.FrameOutInfo info);
    }

    private void oneFrame(Size size) throws Throwable {
        fetchInto("GetOneFrameTimeout " + size.label, size.bytes(), Native.ONE_FRAME,
                (data, info) -> KxCameraControl.KX_CC_GetOneFrameTimeout(camera, data, info, TIMEOUT_MS),
                jna == null ? null
                            : (buffer, bytes, info) -> jna.KX_CC_GetOneFrameTimeout(jnaHandle, buffer, bytes, info, TIMEOUT_MS));
    }

    private void bgr(Size size) throws Throwable {
        int bytes = 3 * size.bytes();
        fetchInto("GetImageForBGR " + size.label, bytes, Native.BGR,
                (data, info) -> KxCameraControl.KX_CC_GetImageForBGR(camera, data, bytes, info, TIMEOUT_MS),
                jna == null ? null
                            : (buffer, room, info) -> jna.KX_CC_GetImageForBGR(jnaHandle, buffer, room, info, TIMEOUT_MS));
    }

    private void fetchInto(String label, int bytes, int emulatorCase, OurFetch ourFetch, JnaFetch jnaFetch)
            throws Throwable {
        byte[] data = new byte[bytes];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        Timing.Tally t = new Timing.Tally();
        Samples ours = Timing.time(plan, t, n -> {
            for (long i = 0; i < n; i++) {
                t.status(ourFetch.fetch(data, info));
                t.sink += data[bytes - 1];
            }
        });
        frameRow(label, bytes, ours, emulator(emulatorCase, bytes, null));
        if (jnaFetch == null)
            return;
        Memory buffer = new Memory(bytes);
        JnaPeer.FrameOutInfo jInfo = new JnaPeer.FrameOutInfo();
        byte[] jData = new byte[bytes];
        Timing.Tally j = new Timing.Tally();
        peers.add(new Peer(label, ours, Timing.time(plan, j, n -> {
            for (long i = 0; i < n; i++) {
                int st = jnaFetch.fetch(buffer, bytes, jInfo);
                j.status(st);
                if (st == 0) {
                    buffer.read(0, jData, 0, jInfo.frameLen);
                    j.sink += jData[jInfo.frameLen - 1];
                }
            }
        }), false));
    }

    private void imageBuffer(Size size) throws Throwable {
        int bytes = size.bytes();
        KX_FRAME_OUT out = new KX_FRAME_OUT();
        Timing.Tally t = new Timing.Tally();
        Samples ours = Timing.time(plan, t, n -> {
            for (long i = 0; i < n; i++) {
                int st = KxCameraControl.KX_CC_GetImageBuffer(camera, out, TIMEOUT_MS);
                if (st == 0) {
                    t.sink += out.buffer[bytes - 1];
                    st = KxCameraControl.KX_CC_FreeImageBuffer(camera, out);
                }
                t.status(st);
            }
        });
        String label = "GetImageBuffer+Free " + size.label;
        frameRow(label, bytes, ours, emulator(Native.IMAGE_BUFFER, bytes, null));
        if (jna == null)
            return;
        JnaPeer.FrameOut jOut = new JnaPeer.FrameOut();
        byte[] jData = new byte[bytes];
        Timing.Tally j = new Timing.Tally();
        peers.add(new Peer(label, ours, Timing.time(plan, j, n -> {
            for (long i = 0; i < n; i++) {
                int st = jna.KX_CC_GetImageBuffer(jnaHandle, jOut, TIMEOUT_MS);
                if (st == 0) {
                    int length = jOut.kxFrameOutInfo.frameLen;
                    jOut.bufAddr.read(0, jData, 0, length);
                    j.sink += jData[length - 1];
                    st = jna.KX_CC_FreeImageBuffer(jnaHandle, jOut);
                }
                j.status(st);
            }
        }), false));
    }


    // ---- 3. Feature calls ----

    private void features() throws Throwable {
        Table.section("3. Feature calls on an open camera, not grabbing",
                "an empty static native with the same arguments, called the same way",
                "time per call ÷ time of the empty call");
        if (FeatureCalls.MISSING != null) {
            for (String name : new String[] {"SetFloatValue", "GetIntValue", "GetEnumValue"})
                Table.none(name, FeatureCalls.MISSING);
            return;
        }
        Handle h = camera;
        Object intRecord = FeatureCalls.newRecord(FeatureCalls.INT_RECORD);
        Object enumRecord = FeatureCalls.newRecord(FeatureCalls.ENUM_RECORD);
        Timing.Tally t = new Timing.Tally();

        String label = "SetFloatValue " + FLOAT_NODE;
        Samples ours = feature(label, () -> Timing.time(plan, t, n -> {
            for (long i = 0; i < n; i++)
                t.status((int) FeatureCalls.SET_FLOAT.invokeExact(h, FLOAT_NODE, FLOAT_VALUE));
        }));
        Samples floor = Timing.time(plan, t, n -> {
            for (long i = 0; i < n; i++)
                t.status((int) FeatureCalls.EMPTY_SET.invokeExact(h, FLOAT_NODE, FLOAT_VALUE));
        });
        featureRow(label, ours, floor, emulator(Native.SET_FLOAT, (int) FLOAT_VALUE, FLOAT_NODE));
        if (ours != null && jna != null)
            peers.add(new Peer(label, ours, jnaFeature(t, n -> {
                for (long i = 0; i < n; i++)
                    t.status(jna.KX_CC_SetFloatValue(jnaHandle, FLOAT_NODE, FLOAT_VALUE));
            }), false));

        label = "GetIntValue " + INT_NODE;
        ours = feature(label, () -> Timing.time(plan, t, n -> {
            for (long i = 0; i < n; i++)
                t.status((int) FeatureCalls.GET_INT.invokeExact(h, INT_NODE, intRecord));
        }));
        Samples getFloor = Timing.time(plan, t, n -> {
            for (long i = 0; i < n; i++)
                t.status((int) FeatureCalls.EMPTY_GET.invokeExact(h, INT_NODE, intRecord));
        });
        featureRow(label, ours, getFloor, emulator(Native.GET_INT, 0, INT_NODE));
        if (ours != null && jna != null) {
            JnaPeer.IntValue value = new JnaPeer.IntValue();
            peers.add(new Peer(label, ours, jnaFeature(t, n -> {
                for (long i = 0; i < n; i++) {
                    t.status(jna.KX_CC_GetIntValueEx(jnaHandle, INT_NODE, value));
                    t.sink += (int) value.curValue;
                }
            }), false));
        }

        label = "GetEnumValue " + ENUM_NODE;
        ours = feature(label, () -> Timing.time(plan, t, n -> {
            for (long i = 0; i < n; i++) {
                // The getter appends the supported values: a user clears the list between calls.
                ((ArrayList<?>) FeatureCalls.ENUM_SUPPORTED.invokeExact(enumRecord)).clear();
                t.status((int) FeatureCalls.GET_ENUM.invokeExact(h, ENUM_NODE, enumRecord));
            }
        }));
        featureRow(label, ours, getFloor, emulator(Native.GET_ENUM, 0, ENUM_NODE));
        if (ours != null && jna != null) {
            JnaPeer.EnumValue value = new JnaPeer.EnumValue();
            peers.add(new Peer(label, ours, jnaFeature(t, n -> {
                for (long i = 0; i < n; i++) {
                    t.status(jna.KX_CC_GetEnumValue(jnaHandle, ENUM_NODE, value));
                    t.sink += value.nSupportedNum;
                }
            }), false));
        }
    }

    private interface Measure {
        Samples run() throws Throwable;
    }

    /** A feature case, or null with a row saying why when the native cannot be called. */
    private static Samples feature(String label, Measure m) throws Throwable {
        try {
            return m.run();
        } catch (UnsatisfiedLinkError e) {
            Table.none(label, "not available: the native is not in this build of the library");
            return null;
        }
    }

    private void featureRow(String label, Samples ours, Samples floor, Samples emulator) {
        if (ours == null)
            return;
        String problem = firstProblem(ours, floor);
        if (problem != null) {
            Table.none(label, problem);
            return;
        }
        String alone = emulator.problem() == null ? Table.micros(emulator.median()) : emulator.problem();
        Table.row(label, Table.time(ours), "empty native " + Table.time(floor), Table.ratio(ours.median(),
                floor.median()), "emulator alone " + alone + "; " + heap(ours, "call"));
    }

    private Samples jnaFeature(Timing.Tally t, Timing.Batch op) throws Throwable {
        try {
            return Timing.time(plan, t, op);
        } catch (UnsatisfiedLinkError e) {
            return new Samples(new double[0], 0, 0, Double.NaN);  // the SDK has no such function yet
        }
    }

    // ---- 4. Enumeration ----

    private void enumeration() throws Throwable {
        Table.section("4. KX_CC_EnumDevices over " + DEVICES + " emulated devices",
                "the emulator's own KX_CC_EnumDevices called from C", "time per call ÷ the emulator's");
        int before = Native.addDevices(DEVICES);
        String label = "EnumDevices " + DEVICES + " devices";
        if (before < 0) {
            Table.none(label, String.format("devices could not be added: 0x%08X", before));
            return;
        }
        try {
            int mask = KxCameraControlDefines.KX_TLAYER_ALL;
            int listed = KxCameraControl.KX_CC_EnumDevices(mask).size();
            Timing.Tally t = new Timing.Tally();
            Samples ours = Timing.time(plan, t, n -> {
                for (long i = 0; i < n; i++)
                    t.sink += KxCameraControl.KX_CC_EnumDevices(mask).size();
            });
            Samples emulator = emulator(Native.ENUM_DEVICES, mask, null);
            String problem = firstProblem(ours, emulator);
            if (problem != null) {
                Table.none(label, problem);
                return;
            }
            Table.row(label, Table.time(ours), "emulator alone " + Table.time(emulator),
                    Table.ratio(ours.median(), emulator.median()), listed + " records, "
                            + Table.micros(ours.median() / listed) + " each; " + heap(ours, "call"));
        } finally {
            Native.removeDevicesFrom(before);
        }
    }

    // ---- 6. Image functions ----

    private void imaging() throws Throwable {
        Size size = SIZES[SIZES.length - 1];
        Table.section("6. Image functions on a " + size.label + " frame (" + size.width + " x " + size.height + ")",
                "the emulator's own function on the same frame, called from C", "time per call ÷ the emulator's");
        byte[] frame = new byte[size.bytes()];
        for (int y = 0; y < size.height; y++)
            for (int x = 0; x < size.width; x++)
                frame[y * size.width + x] = (byte) (x + 2 * y);  // the ramp the C loop codes too
        Timing.Tally t = new Timing.Tally();

        KX_SAVE_IMAGE_PARAM save = new KX_SAVE_IMAGE_PARAM();
        save.data = frame;
        save.dataLen = frame.length;
        save.pixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        save.width = (short) size.width;
        save.height = (short) size.height;
        save.imageBuffer = new byte[frame.length * 3 + 65536];
        save.imageType = KX_SAVE_IAMGE_TYPE.KX_Image_Jpeg;
        save.jpgQuality = 90;
        imagingRow("SaveImage JPEG " + size.label, Native.SAVE_JPEG, size, () -> Timing.time(plan, t, n -> {
            for (long i = 0; i < n; i++)
                t.status(KxCameraControl.KX_CC_SaveImage(camera, save));
        }));

        KX_CC_PIXEL_CONVERT_PARAM convert = new KX_CC_PIXEL_CONVERT_PARAM();
        convert.width = (short) size.width;
        convert.height = (short) size.height;
        convert.srcPixelType = KxGvspPixelType.PixelType_Gvsp_BayerRG8;
        convert.srcData = frame;
        convert.srcDataLen = frame.length;
        convert.dstPixelType = KxGvspPixelType.PixelType_Gvsp_RGB8;
        convert.dstBuffer = new byte[frame.length * 3 + 65536];
        imagingRow("ConvertPixelType Bayer to RGB", Native.CONVERT_BAYER, size, () -> Timing.time(plan, t, n -> {
            for (long i = 0; i < n; i++)
                t.status(KxCameraControl.KX_CC_ConvertPixelType(camera, convert));
        }));
    }

    private void imagingRow(String label, int kind, Size size, Measure m) throws Throwable {
        Samples ours = feature(label, m);
        if (ours == null)
            return;
        Samples emulator = Samples.fromNative(Native.emulatorImaging(kind, sdk, size.width, size.height,
                plan.warmupNs, plan.batchNs, plan.batches));
        String problem = firstProblem(ours, emulator);
        if (problem != null) {
            Table.none(label, problem);
            return;
        }
        Table.row(label, Table.time(ours), "emulator alone " + Table.time(emulator),
                Table.ratio(ours.median(), emulator.median()),
                "binding " + Table.signedMicros(ours.median() - emulator.median()) + "; " + heap(ours, "call"));
    }

    // ---- 5. JNA ----

    private void jnaSection() {
        Table.section("5. The JNA peer: cases 1 to 3 written with JNA against the SDK's C functions (Structures, "
                + "a Callback, a Memory buffer copied into a byte[])", "the JNA peer",
                "our time ÷ JNA's (below 1: the binding is faster)");
        if (jna == null) {
            Table.none("JNA", jnaMissing);
            return;
        }
        for (Peer p : peers) {
            String problem = firstProblem(p.ours, p.jna);
            if (p.jna.ns.length == 0) {
                Table.none(p.label, "not available: the SDK has no such function");
            } else if (problem != null) {
                Table.none(p.label, problem);
            } else if (p.rate) {
                Table.row(p.label, Table.rate(p.ours, "frames/s"), "JNA " + Table.rate(p.jna, "frames/s"),
                        Table.ratio(p.ours.median(), p.jna.median()), "JNA " + heap(p.jna, "frame"));
            } else {
                Table.row(p.label, Table.time(p.ours), "JNA " + Table.time(p.jna),
                        Table.ratio(p.ours.median(), p.jna.median()), "JNA " + heap(p.jna, "call"));
            }
        }
    }
}
