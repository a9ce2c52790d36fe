package KxBench;

import java.io.PrintStream;
import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicLong;

import KxCameraControlWrapper.CameraImageCallBack;
import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GRAB_STRATEGY;
import KxCameraControlWrapper.camera.Camera;
import KxCameraControlWrapper.camera.Frame;
import KxCameraControlWrapper.camera.FrameStream;
import KxCameraControlWrapper.camera.Region;

/**
 * The camera layer's frame streams against the raw image callback on the same camera, in free run
 * without a frame-rate limit: the pooled stream (a fixed pool of frames lent to the consumer, who
 * closes each) and the copying stream (a new Frame for each frame), each consumer reading one byte
 * of the frame. Written as raw results for {@link Report}, in a section of its own.
 */
final class PooledStream {
    private static final int BUFFERS = 4;
    private static final int[][] SIZES = {{64, 64}, {640, 480}};

    private PooledStream() {
    }

    /** The frames a consumer took and the thread it ran on. */
    private static final class Sink {
        final AtomicLong frames = new AtomicLong();
        volatile long threadId;
        int sink;

        void took(byte b) {
            if (threadId == 0)
                threadId = Thread.currentThread().getId();
            sink += b;
            frames.lazySet(frames.get() + 1);  // one writer
        }
    }

    /** A grab on the camera that a sink counts, started and stopped by the given actions. */
    private abstract static class CountedGrab implements Timing.Grab {
        final Sink sink = new Sink();

        @Override
        public long frames() {
            return sink.frames.get();
        }

        @Override
        public long allocated() {
            return Timing.allocated(sink.threadId);
        }
    }

    /**
     * Measures the section on the camera listed second (the first is the harness's own handle),
     * writing its lines as {@link Bench} does.
     */
    static void measure(Timing.Plan plan, String target, int run, PrintStream out) throws Throwable {
        String section = "camera-stream";
        if (run == 1)
            out.println(String.join("\t", "S", target, section,
                    "Frame streams of the camera layer, free run without a frame-rate limit, a consumer reading one "
                            + "byte of each frame; time per frame; figure: the pooled stream of " + BUFFERS
                            + " frames, each closed by the consumer",
                    "raw: the raw image callback on the same camera; copying: the stream that copies each frame "
                            + "into a new Frame; queued: queueFrames(" + BUFFERS + ", LatestImagesOnly), each frame "
                            + "copied into the pool and taken by next() on a thread of its own (its frames: those "
                            + "taken; its heap: both threads')"));
        try (Camera camera = Camera.open("1", c -> c.setFrameRate(0))) {
            for (int[] size : SIZES) {
                camera.setRegion(new Region(0, 0, size[0], size[1]));
                List<Timing.Subject> s = new ArrayList<>();
                s.add(new Timing.Rate("figure", pooled(camera)));
                s.add(new Timing.Rate("raw", raw(camera)));
                s.add(new Timing.Rate("copying", copying(camera)));
                s.add(new Timing.Rate("queued", queued(camera)));
                Samples[] r = Timing.interleave(plan, s);
                long bytes = (long) size[0] * size[1];
                for (int i = 0; i < r.length; i++)
                    out.println(String.join("\t", "R", target, Integer.toString(run), section, "FrameStream",
                            Long.toString(bytes), s.get(i).name, Double.toString(r[i].median()),
                            Double.toString(r[i].bytesPerOp), r[i].problem() == null ? "" : r[i].problem()));
            }
        }
    }

    private static Timing.Grab pooled(Camera camera) {
        return new StreamGrab(camera) {
            @Override
            FrameStream open() {
                return camera.stream(BUFFERS, frame -> {
                    try (Frame f = frame) {
                        sink.took(f.pixels()[f.length() - 1]);
                    }
                });
            }
        };
    }

    private static Timing.Grab copying(Camera camera) {
        return new StreamGrab(camera) {
            @Override
            FrameStream open() {
                return camera.stream(frame -> sink.took(frame.pixels()[frame.length() - 1]));
            }
        };
    }

    /** Frames kept for next(), taken and closed by a thread of its own. */
    private static Timing.Grab queued(Camera camera) {
        return new CountedGrab() {
            private FrameStream stream;
            private Thread taker;
            private volatile long acquisition;

            @Override
            public void start() {
                sink.frames.set(0);
                sink.threadId = 0;
                acquisition = 0;
                stream = camera.queueFrames(BUFFERS, KX_GRAB_STRATEGY.KX_GrabStrategy_LatestImagesOnly);
                FrameStream s = stream;
                Duration second = Duration.ofSeconds(1);
                taker = new Thread(() -> {
                    try {
                        for (;;)
                            try (Frame f = s.next(second)) {
                                sink.took(f.pixels()[f.length() - 1]);
                            }
                    } catch (IllegalStateException closed) {
                        // the stream ended
                    }
                }, "bench-next");
                taker.start();
            }

            @Override
            public long allocated() {
                long a = Timing.allocated(sink.threadId);
                long b = Timing.allocated(acquisitionThread());
                return a < 0 || b < 0 ? -1 : a + b;
            }

            private long acquisitionThread() {
                if (acquisition == 0)
                    for (Thread t : Thread.getAllStackTraces().keySet())
                        if (t.getName().equals("kx-acquisition-" + camera.serialNumber()))
                            acquisition = t.getId();
                return acquisition;
            }

            @Override
            public void stop() throws InterruptedException {
                stream.close();
                taker.join();
            }
        };
    }

    private abstract static class StreamGrab extends CountedGrab {
        final Camera camera;
        private FrameStream stream;

        StreamGrab(Camera camera) {
            this.camera = camera;
        }

        abstract FrameStream open();

        @Override
        public void start() {
            sink.frames.set(0);
            sink.threadId = 0;
            stream = open();
        }

        @Override
        public void stop() {
            stream.close();
        }
    }

    private static Timing.Grab raw(Camera camera) {
        return new CountedGrab() {
            @Override
            public void start() {
                sink.frames.set(0);
                sink.threadId = 0;
                CameraImageCallBack callback = (data, info) -> {
                    sink.took(data[info.frameLen - 1]);
                    return 0;
                };
                check(KxCameraControl.KX_CC_RegisterImageCallBack(camera.handle(), callback), "register");
                check(KxCameraControl.KX_CC_StartGrabbing(camera.handle()), "start");
            }

            @Override
            public void stop() {
                check(KxCameraControl.KX_CC_StopGrabbing(camera.handle()), "stop");
                KxCameraControl.KX_CC_RegisterImageCallBack(camera.handle(), (CameraImageCallBack) null);
            }
        };
    }

    private static void check(int status, String what) {
        if (status != 0)
            throw new IllegalStateException(String.format("%s failed: 0x%08X", what, status));
    }
}
