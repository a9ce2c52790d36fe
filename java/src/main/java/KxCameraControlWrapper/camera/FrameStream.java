package KxCameraControlWrapper.camera;

import java.lang.ref.Reference;
import java.lang.ref.WeakReference;
import java.time.Duration;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;

import KxCameraControlWrapper.CameraImageCallBack;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GRAB_STRATEGY;
import KxCameraControlWrapper.KxStatus;

/**
 * Frames delivered as they arrive, from {@link Camera#stream}; {@link #close()} stops them.
 *
 * <p>The consumer runs on the SDK's acquisition thread of the camera, named
 * {@code kx-acquisition-<serial>}, one frame after the other. Each {@link Frame} is the consumer's
 * to keep: it owns a copy of its pixels. The next frame waits until the consumer returns, so a
 * slow consumer makes the camera drop frames; hand the frames to a queue and work on them
 * elsewhere (see the viewer example). A consumer that throws is counted in {@link #errors()} and
 * the stream goes on.
 *
 * <p>A <em>pooled</em> stream ({@link Camera#stream(int, Consumer)}) copies nothing and allocates
 * nothing per frame: it has a fixed number of {@link Frame}s, and lends each frame to the consumer
 * on the SDK's own bytes. A frame the consumer {@link Frame#close() closes} before it returns is
 * free again at once; one it keeps (to hand to another thread, say) is moved into a buffer of its
 * own and stays the consumer's until it is closed. A frame that arrives while the consumer holds
 * every frame of the pool is not delivered, and is counted in {@link #dropped()}, as a camera drops
 * a frame that finds every buffer full. For a viewer that wants only the newest frame, keep one and
 * close the one it replaces:
 *
 * <pre>{@code
 * AtomicReference<Frame> newest = new AtomicReference<>();
 * FrameStream s = camera.stream(3, frame -> {
 *     Frame old = newest.getAndSet(frame);  // the viewer takes frames with newest.getAndSet(null)
 *     if (old != null)
 *         old.close();
 * });
 * }</pre>
 *
 * <p>A pooled stream without a consumer ({@link Camera#queueFrames(int, KX_GRAB_STRATEGY)}) keeps the
 * frames for {@link #next(Duration)}, which a thread of your own calls, as the SDK keeps them for
 * {@link Camera#grab(Duration)}: each arriving frame is copied into a free frame of the pool, and
 * the grab strategy decides what happens when none is free: one by one drops the new frame; the
 * latest strategies give it the oldest frame still waiting (latest-only keeps one frame waiting
 * at most, so {@code next} always gets the newest); the upcoming strategy keeps only frames that
 * arrive while {@code next} waits. {@link #dropped()} counts the frames dropped or replaced.
 *
 * <p>The consumer may call any method of the camera, of another camera and of this stream (see
 * {@link Camera}'s threads and callbacks): a {@link #close()}, {@link Camera#stopGrabbing()} or
 * {@link Camera#close()} there returns at once, and no frame is delivered after the consumer
 * returns. A stream that the program no longer references, nor its camera, ends with the camera's
 * release (see {@link Camera}).
 */
public final class FrameStream implements AutoCloseable {
    private final Camera camera;
    private final Consumer<Frame> consumer;
    private final Frame.Pool pool;
    private final KX_GRAB_STRATEGY strategy;
    private final String threadName;
    private final AtomicLong frames = new AtomicLong();
    private final AtomicLong dropped = new AtomicLong();
    private final AtomicLong errors = new AtomicLong();
    private final AtomicReference<RuntimeException> lastError = new AtomicReference<>();
    private volatile long lastNumber;

    FrameStream(Camera camera, Consumer<Frame> consumer) {
        this(camera, consumer, 0);
    }

    FrameStream(Camera camera, Consumer<Frame> consumer, int buffers) {
        this(camera, consumer, buffers, null);
    }

    // A null consumer: frames wait for next(), kept by the strategy.
    FrameStream(Camera camera, Consumer<Frame> consumer, int buffers, KX_GRAB_STRATEGY strategy) {
        this.camera = camera;
        this.consumer = consumer;
        this.pool = buffers > 0 ? new Frame.Pool(camera.device(), buffers) : null;
        this.strategy = strategy;
        this.threadName = "kx-acquisition-" + camera.serialNumber();
    }

    /**
     * What the SDK holds for the stream until the handle is destroyed: it reaches the stream (and
     * so its camera) only weakly, so that a camera the program dropped can be released.
     */
    static CameraImageCallBack relay(FrameStream stream) {
        WeakReference<FrameStream> weak = new WeakReference<>(stream);
        return (data, info) -> {
            FrameStream s = weak.get();
            if (s == null)
                return 0;
            Camera.enterCallback();
            try {
                return s.deliver(data, info);
            } finally {
                Camera.leaveCallback();
                Reference.reachabilityFence(s);
            }
        };
    }

    // On the SDK thread, for each frame.
    int deliver(byte[] data, KX_FRAME_OUT_INFO info) {
        Camera.nameThread(threadName);
        long number = Integer.toUnsignedLong(info.frameNum);
        long previous = lastNumber;
        // Frame numbers restart at each start of grabbing; a gap within a run is frames lost.
        if (previous != 0 && number > previous + 1)
            dropped.addAndGet(number - previous - 1);
        lastNumber = number;
        if (pool == null) {
            frames.incrementAndGet();
            accept(Frame.copying(camera.device(), data, info));
            return 0;
        }
        if (consumer == null) {
            int replaced = pool.offer(data, info, strategy);
            dropped.addAndGet(replaced < 0 ? 1 : replaced);
            if (replaced >= 0)
                frames.incrementAndGet();
            return 0;
        }
        Frame f = pool.lend(data, info);
        if (f == null) {
            dropped.incrementAndGet();
            return 0;
        }
        frames.incrementAndGet();
        try {
            accept(f);
        } finally {
            pool.returned(f);
        }
        return 0;
    }

    private void accept(Frame f) {
        try {
            consumer.accept(f);
        } catch (RuntimeException e) {
            errors.incrementAndGet();
            lastError.set(e);
        }
    }

    void restarted() {
        lastNumber = 0;
    }

    /** @return frames delivered to the consumer, or kept for {@link #next(Duration)} */
    public long frames() {
        return frames.get();
    }

    /**
     * @return the number of frames of a pooled stream, 0 for a stream that copies each frame
     */
    public int buffers() {
        return pool == null ? 0 : pool.size();
    }

    /** @return the frames of a pooled stream that the consumer does not hold now; 0 for a copying stream */
    public int available() {
        return pool == null ? 0 : pool.available();
    }

    /**
     * @return frames the camera numbered but that never arrived, and those of a pooled stream that
     *         found every frame of the pool held
     */
    public long dropped() {
        return dropped.get();
    }

    /** @return frames whose consumer threw */
    public long errors() {
        return errors.get();
    }

    /** @return what the consumer last threw, or null */
    public RuntimeException lastError() {
        return lastError.get();
    }

    /** @return whether frames still arrive */
    public boolean isOpen() {
        return camera.isStreaming(this);
    }

    /**
     * Takes the oldest frame waiting in a stream of {@link Camera#queueFrames(int, KX_GRAB_STRATEGY)},
     * waiting for one to arrive if none does; the frame is the caller's until it closes it.
     *
     * <pre>{@code
     * try (Frame frame = frames.next(Duration.ofSeconds(1))) {
     *     show(frame);
     * }
     * }</pre>
     *
     * @param timeout how long to wait
     * @return the frame
     * @throws CameraException with {@link KxStatus#KXCC_E_NO_DATA} when none came in time
     * @throws IllegalStateException when the stream is closed, or delivers to a consumer
     */
    public Frame next(Duration timeout) {
        if (consumer != null || pool == null)
            throw new IllegalStateException("this stream delivers its frames to its consumer");
        Frame f;
        try {
            f = pool.take(timeout.toNanos());
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
            throw new CameraException(KxStatus.KXCC_E_NO_DATA, "take a frame (interrupted) of " + camera.serialNumber());
        }
        if (f != null)
            return f;
        if (pool.ended() || !isOpen())
            throw new IllegalStateException("the frame stream of " + camera.serialNumber() + " is closed");
        throw new CameraException(KxStatus.KXCC_E_NO_DATA, "take a frame within " + timeout + " of " + camera.serialNumber());
    }

    // The stream delivers no more: a waiting next() returns.
    void ended() {
        if (pool != null)
            pool.end();
    }

    /**
     * Stops the frames: from a thread of your own no frame arrives after it returns; from inside a
     * callback (this consumer's or another's) it returns at once, and no frame arrives after that
     * callback returns.
     */
    @Override
    public void close() {
        camera.endStream(this);
        ended();
    }

    @Override
    public String toString() {
        return frames() + " frames, " + dropped() + " dropped, " + errors() + " errors";
    }
}
