package KxCameraControlWrapper.camera;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.lang.management.ManagementFactory;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Collections;
import java.util.IdentityHashMap;
import java.util.List;
import java.util.Set;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.BooleanSupplier;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;

import KxCameraControlWrapper.emulator.KxEmulator;

/** Frame streams of a fixed pool of frames, lent to the consumer until it closes them. */
class PooledStreamTest {

    @BeforeEach
    @AfterEach
    void freshEmulator() {
        KxEmulator.reset();
    }

    /** The emulator's test pattern at (x, y) of frame n, as a Mono8 byte. */
    private static int pattern(int x, int y, long n) {
        return (x + 2 * y + 3 * (int) (n % 4)) & 0xFF;
    }

    private static void await(BooleanSupplier condition, String what) throws InterruptedException {
        for (int i = 0; i < 5000 && !condition.getAsBoolean(); i++)
            Thread.sleep(1);
        assertTrue(condition.getAsBoolean(), what);
    }

    @Test
    void framesClosedByTheConsumerComeBackAndAreTheSameFewObjects() throws Exception {
        Set<Frame> seen = Collections.newSetFromMap(new IdentityHashMap<>());
        List<String> wrong = Collections.synchronizedList(new ArrayList<>());
        try (Camera camera = Camera.open("GE0001", c -> c.setFrameRate(0))) {
            FrameStream stream = camera.stream(2, frame -> {
                try (Frame f = frame) {
                    synchronized (seen) {
                        seen.add(f);
                    }
                    if ((f.pixels()[5 * 640 + 7] & 0xFF) != pattern(7, 5, f.frameNumber()) || f.length() != 640 * 480)
                        wrong.add(f.toString());
                }
            });
            await(() -> stream.frames() >= 200, "frames flow");
            stream.close();
            assertEquals(List.of(), wrong, "each lent frame shows its own pattern");
            synchronized (seen) {
                assertEquals(1, seen.size(), "a frame closed in the consumer is lent again");
            }
            assertEquals(List.of(2, 2), List.of(stream.buffers(), stream.available()));
            assertEquals(0, stream.dropped());
        }
    }

    @Test
    void keptFramesOwnTheirBytesUntilClosedAndAFullPoolDropsNewFrames() throws Exception {
        BlockingQueue<Frame> kept = new LinkedBlockingQueue<>();
        try (Camera camera = Camera.open("GE0001", c -> c.setFrameRate(200))) {
            FrameStream stream = camera.stream(3, kept::offer);
            List<Frame> held = new ArrayList<>();
            for (int i = 0; i < 3; i++)
                held.add(kept.poll(5, TimeUnit.SECONDS));
            await(() -> stream.dropped() >= 5, "frames that found every buffer held are dropped");
            assertEquals(0, stream.available());
            assertEquals(3, stream.frames());
            // Each kept frame still holds its own frame's bytes, long after the SDK reused its array.
            for (Frame f : held) {
                assertEquals(pattern(9, 4, f.frameNumber()), f.pixels()[4 * 640 + 9] & 0xFF, f.toString());
                assertEquals(640 * 480, f.length());
            }
            held.get(0).close();
            Frame next = kept.poll(5, TimeUnit.SECONDS);
            assertNotNull(next, "a closed frame takes the next one");
            assertTrue(next.frameNumber() > held.get(2).frameNumber());
            assertEquals(pattern(9, 4, next.frameNumber()), next.pixels()[4 * 640 + 9] & 0xFF);
            assertSame(held.get(0), next, "the closed frame's object carries the next frame");
            stream.close();
            // A closed frame is the pool's: using it is refused, closing it again does nothing.
            Frame closed = next;
            closed.close();
            assertThrows(IllegalStateException.class, closed::pixels);
            assertThrows(IllegalStateException.class, closed::width);
            closed.close();
            assertEquals("a pooled frame, closed", closed.toString());
            // Held frames outlive their stream.
            assertEquals(pattern(9, 4, held.get(1).frameNumber()), held.get(1).pixels()[4 * 640 + 9] & 0xFF);
        }
    }

    @Test
    void aWarmPooledStreamAllocatesNothingPerFrame() throws Exception {
        AtomicLong thread = new AtomicLong();
        com.sun.management.ThreadMXBean threads = (com.sun.management.ThreadMXBean) ManagementFactory.getThreadMXBean();
        try (Camera camera = Camera.open("GE0001", c -> c.setFrameRate(0))) {
            FrameStream stream = camera.stream(4, frame -> {
                thread.compareAndSet(0, Thread.currentThread().getId());
                frame.close();
            });
            await(() -> stream.frames() >= 2000, "warm");
            long f0 = stream.frames();
            long a0 = threads.getThreadAllocatedBytes(thread.get());
            await(() -> stream.frames() >= f0 + 20000, "frames flow");
            long a1 = threads.getThreadAllocatedBytes(thread.get());
            long f1 = stream.frames();
            stream.close();
            double perFrame = (double) (a1 - a0) / (f1 - f0);
            assertTrue(perFrame < 16, perFrame + " bytes a frame; a copying stream takes 307,200");
        }
    }

    @Test
    void aPoolNeedsAFrameAndAnOwnedFrameIgnoresClose() {
        try (Camera camera = Camera.open("GE0001")) {
            assertThrows(IllegalArgumentException.class, () -> camera.stream(0, f -> { }));
            Frame owned = camera.grab(Duration.ofSeconds(1));
            owned.close();
            assertEquals(640 * 480, owned.pixels().length);
            assertEquals(owned.pixels().length, owned.length());
        }
    }
}
