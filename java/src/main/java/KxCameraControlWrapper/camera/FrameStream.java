package KxCameraControlWrapper.camera;

import java.lang.ref.Reference;
import java.lang.ref.WeakReference;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;

import KxCameraControlWrapper.CameraImageCallBack;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;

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
 * <p>The consumer may call any method of the camera, of another camera and of this stream (see
 * {@link Camera}'s threads and callbacks): a {@link #close()}, {@link Camera#stopGrabbing()} or
 * {@link Camera#close()} there returns at once, and no frame is delivered after the consumer
 * returns. A stream that the program no longer references, nor its camera, ends with the camera's
 * release (see {@link Camera}).
 */
public final class FrameStream implements AutoCloseable {
    private final Camera camera;
    private final Consumer<Frame> consumer;
    private final AtomicLong frames = new AtomicLong();
    private final AtomicLong dropped = new AtomicLong();
    private final AtomicLong errors = new AtomicLong();
    private final AtomicReference<RuntimeException> lastError = new AtomicReference<>();
    private volatile long lastNumber;

    FrameStream(Camera camera, Consumer<Frame> consumer) {
        this.camera = camera;
        this.consumer = consumer;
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
        Camera.nameThread("kx-acquisition-", camera.serialNumber());
        long number = Integer.toUnsignedLong(info.frameNum);
        long previous = lastNumber;
        // Frame numbers restart at each start of grabbing; a gap within a run is frames lost.
        if (previous != 0 && number > previous + 1)
            dropped.addAndGet(number - previous - 1);
        lastNumber = number;
        frames.incrementAndGet();
        try {
            consumer.accept(Frame.copying(camera.device(), data, info));
        } catch (RuntimeException e) {
            errors.incrementAndGet();
            lastError.set(e);
        }
        return 0;
    }

    void restarted() {
        lastNumber = 0;
    }

    /** @return frames delivered to the consumer */
    public long frames() {
        return frames.get();
    }

    /** @return frames the camera numbered but that never arrived */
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
     * Stops the frames: from a thread of your own no frame arrives after it returns; from inside a
     * callback (this consumer's or another's) it returns at once, and no frame arrives after that
     * callback returns.
     */
    @Override
    public void close() {
        camera.endStream(this);
    }

    @Override
    public String toString() {
        return frames() + " frames, " + dropped() + " dropped, " + errors() + " errors";
    }
}
