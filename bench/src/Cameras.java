package KxBench;

import java.io.FileOutputStream;
import java.io.PrintStream;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.VarHandle;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;

import KxCameraControlWrapper.CameraImageCallBack;
import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;

/**
 * The image callback on several cameras at once, in a JVM of its own that bench/run pins to one
 * core per camera and one more: the CPU time of the whole process per frame delivered, with N
 * cameras grabbing in free run and with one, in the same interleaved batches. Written as raw
 * results for {@link Report}, like {@link Bench}:
 * {@code java KxBench.Cameras --cameras=N [--quick] [--target=NAME] [--run=N] [--out=FILE] [--asked=CORES]}.
 * With {@code --hold=MS} it only grabs on the N cameras for that long and prints the frames, for
 * a run under a profiler or strace.
 */
public final class Cameras {
    private static final long MONO8 = 0x01080001L;
    private static final int SIDE = 64;  // 64 x 64 Mono8: frames of 4 KiB
    private static final String SERIAL = "BENCH";  // the devices Native.addDevices makes

    /** Room before a sink's counts: a cache line of its own for them, whatever lies before the sink. */
    @SuppressWarnings("unused")
    private abstract static class LineBefore {
        long b0, b1, b2, b3, b4, b5, b6, b7;
    }

    /** What a camera's callback writes at every frame, and its thread, read by the bench between windows. */
    private abstract static class Counts extends LineBefore {
        volatile long frames;
        volatile long threadId;
        int sink;
    }

    /**
     * The callback of one camera: reads one byte of each frame, like {@link Bench.FrameSink}, but
     * with its counts alone on their cache line. The sinks are made one after another on this
     * thread, so plain objects would lie side by side and the cameras' threads would take turns at
     * one line for every frame: a cost of the bench, not of the callbacks it measures.
     */
    @SuppressWarnings("unused")
    private static final class Sink extends Counts implements CameraImageCallBack {
        private static final VarHandle FRAMES;
        static {
            try {
                FRAMES = MethodHandles.lookup().findVarHandle(Counts.class, "frames", long.class);
            } catch (ReflectiveOperationException e) {
                throw new ExceptionInInitializerError(e);
            }
        }
        long a0, a1, a2, a3, a4, a5, a6, a7;  // room after them

        void reset() {
            frames = 0;
            threadId = 0;
        }

        long frames() {
            return frames;
        }

        @Override
        public int OnImageCallBack(byte[] data, KX_FRAME_OUT_INFO info) {
            if (threadId == 0)
                threadId = Thread.currentThread().getId();
            sink += data[info.frameLen - 1];
            FRAMES.setRelease(this, (long) FRAMES.getOpaque(this) + 1);  // one writer: no read-modify-write
            return 0;
        }
    }

    /** The first {@code count} cameras grabbing: the process's CPU time per frame in a window of each batch. */
    private static final class CpuPerFrame extends Timing.Subject {
        private final List<Handle> cameras;
        private final List<Sink> sinks;

        CpuPerFrame(String name, List<Handle> cameras, List<Sink> sinks) {
            super(name, new Timing.Tally());
            this.cameras = cameras;
            this.sinks = sinks;
        }

        private void start() {
            for (Sink s : sinks)
                s.reset();
            for (Handle h : cameras)
                check(KxCameraControl.KX_CC_StartGrabbing(h), "KX_CC_StartGrabbing");
        }

        private void stop() {
            for (Handle h : cameras)
                check(KxCameraControl.KX_CC_StopGrabbing(h), "KX_CC_StopGrabbing");
        }

        private long frames() {
            long n = 0;
            for (Sink s : sinks)
                n += s.frames();
            return n;
        }

        private boolean allFlowing() {
            for (Sink s : sinks)
                if (s.frames() < 2)
                    return false;
            return true;
        }

        /** Heap allocated so far by the delivering threads; -1 when one is not known. */
        private long allocated() {
            long sum = 0;
            for (Sink s : sinks) {
                long a = Timing.allocated(s.threadId);
                if (a < 0)
                    return -1;
                sum += a;
            }
            return sum;
        }

        /** Grabs for {@code ms} and prints the frames and the process's CPU time per frame, for a profiler's run. */
        void hold(long ms) throws Throwable {
            start();
            long f0 = frames();
            long c0 = Native.processCpuNs();
            try {
                Thread.sleep(ms);
            } finally {
                stop();
            }
            long f = frames() - f0;
            System.err.printf("%d cameras, %d ms: %d frames, %.1f ns of CPU per frame%n", cameras.size(), ms, f,
                    (double) (Native.processCpuNs() - c0) / Math.max(f, 1));
        }

        @Override
        void warmUp(Timing.Plan p) throws Throwable {
            start();
            try {
                Thread.sleep(p.warmupNs / 1_000_000);
            } finally {
                stop();
            }
        }

        /** The window opens once every camera's frames flow, so that starting the grabs stays out of it. */
        @Override
        void sample(Timing.Plan p) throws Throwable {
            start();
            try {
                long until = System.nanoTime() + 1_000_000_000L;
                while (!allFlowing() && System.nanoTime() < until)
                    Thread.sleep(0, 200_000);
                Thread.sleep(p.batchNs / 8_000_000);
                long a0 = allocated();
                long f0 = frames();
                long c0 = Native.processCpuNs();
                Thread.sleep(p.batchNs / 1_000_000);
                long c1 = Native.processCpuNs();
                long f1 = frames();
                long a1 = allocated();
                record(f1 > f0 ? (double) (c1 - c0) / (f1 - f0) : Double.POSITIVE_INFINITY,
                        a0 < 0 || a1 < 0 ? -1 : a1 - a0, f1 - f0);
            } finally {
                stop();
            }
        }
    }

    private Cameras() {
    }

    private static void check(int status, String what) {
        if (status != 0)
            throw new IllegalStateException(String.format("%s failed: 0x%08X", what, status));
    }

    public static void main(String[] args) throws Throwable {
        boolean quick = false;
        String target = System.getProperty("os.arch");
        int run = 1;
        int count = 0;
        int asked = 0;
        long hold = 0;
        String file = null;
        for (String a : args) {
            if (a.equals("--quick"))
                quick = true;
            else if (a.startsWith("--target="))
                target = a.substring("--target=".length());
            else if (a.startsWith("--run="))
                run = Integer.parseInt(a.substring("--run=".length()));
            else if (a.startsWith("--cameras="))
                count = Integer.parseInt(a.substring("--cameras=".length()));
            else if (a.startsWith("--asked="))
                asked = Integer.parseInt(a.substring("--asked=".length()));
            else if (a.startsWith("--hold="))
                hold = Long.parseLong(a.substring("--hold=".length()));
            else if (a.startsWith("--out="))
                file = a.substring("--out=".length());
            else
                count = -1;
        }
        if (count < 2) {
            System.err.println("usage: KxBench.Cameras --cameras=N (N >= 2) [--quick] [--target=NAME] [--run=N] "
                    + "[--out=FILE] [--asked=CORES] [--hold=MS]");
            System.exit(2);
        }
        Timing.Plan plan = quick ? new Timing.Plan(100, 50, 5) : new Timing.Plan(300, 100, 9);
        try (PrintStream out = file == null ? System.out
                                            : new PrintStream(new FileOutputStream(file), true, StandardCharsets.UTF_8)) {
            measure(out, plan, target, run, count, asked, hold);
        }
    }

    private static void measure(PrintStream out, Timing.Plan plan, String target, int run, int count, int asked,
                                long hold) throws Throwable {
        check(KxCameraControl.KX_CC_Initialize(), "KX_CC_Initialize");
        int before = Native.addDevices(0);  // adds none: the count
        int added = before < 0 ? before : Native.addDevices(before + count);
        if (added < 0)
            throw new IllegalStateException(String.format("devices could not be added: 0x%08X", added));
        List<Handle> cameras = new ArrayList<>();
        List<Sink> sinks = new ArrayList<>();
        try {
            for (KX_CC_DEVICE_INFO d : KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_GIGE)) {
                if (cameras.size() == count || !d.gigEInfo.serialNumber.startsWith(SERIAL))
                    continue;
                Handle h = KxCameraControl.KX_CC_CreateHandle(d);
                cameras.add(h);
                check(KxCameraControl.KX_CC_OpenDevice(h), "KX_CC_OpenDevice");
                check(Native.setImage(h.handle, SIDE, SIDE, MONO8, 0), "image settings");
                Sink sink = new Sink();
                sinks.add(sink);
                check(KxCameraControl.KX_CC_RegisterImageCallBack(h, sink), "KX_CC_RegisterImageCallBack");
            }
            if (cameras.size() < count)
                throw new IllegalStateException("only " + cameras.size() + " of " + count + " cameras were listed");

            if (hold > 0) {
                new CpuPerFrame("hold", cameras, sinks).hold(hold);
                return;
            }
            String kase = "callback-cameras-" + count;
            int cores = Runtime.getRuntime().availableProcessors();
            if (run == 1)
                out.println(String.join("\t", "S", target, "cameras",
                        "Image callback on several cameras at once, each in free run without a frame-rate limit, "
                                + "4 KiB frames, a Java callback per camera reading one byte of each frame; CPU time "
                                + "of the whole process per frame delivered",
                        "1-camera: the same with one camera, in the same JVM and batches; the JVM of each row is "
                                + "pinned to one core per camera and one more where the machine has them"));
            List<Timing.Subject> s = List.of(new CpuPerFrame("figure", cameras, sinks),
                    new CpuPerFrame("1-camera", cameras.subList(0, 1), sinks.subList(0, 1)));
            Samples[] r = Timing.interleave(plan, s);
            for (int i = 0; i < r.length; i++)
                out.println(String.join("\t", "R", target, Integer.toString(run), "cameras", kase,
                        Integer.toString(SIDE * SIDE), s.get(i).name, Double.toString(r[i].median()),
                        Double.toString(r[i].bytesPerOp), r[i].problem() == null ? "" : r[i].problem()));
            String pinning = asked == 0 ? "not pinned, " + cores + " cores"
                    : cores < asked ? "pinned to " + cores + " cores: fewer than the " + asked + " asked"
                                    : "pinned to " + cores + " cores";
            out.println(String.join("\t", "N", target, Integer.toString(run), "cameras", kase,
                    Integer.toString(SIDE * SIDE), pinning));
        } finally {
            for (Handle h : cameras) {
                KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) null);
                KxCameraControl.KX_CC_CloseDevice(h);
                KxCameraControl.KX_CC_DestroyHandle(h);
            }
            Native.removeDevicesFrom(before);
            KxCameraControl.KX_CC_Finalize();
        }
    }
}
