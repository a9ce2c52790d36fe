package KxCameraControlWrapper.camera;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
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
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.BooleanSupplier;

import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

import KxCameraControlWrapper.KxCameraControlDefines.KX_GRAB_STRATEGY;
import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.emulator.KxEmulator;

/** Frame streams of a fixed pool of frames, lent to the consumer until it closes them. */
class PooledStreamTest {

    private static final Duration SECOND = Duration.ofSeconds(1);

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

    @ParameterizedTest
    @EnumSource(KX_GRAB_STRATEGY.class)
    void queuedFramesWaitForNextAsTheGrabStrategySays(KX_GRAB_STRATEGY strategy) throws Exception {
        try (Camera camera = Camera.open("GE0001", c -> c.setFrameRate(500));
             FrameStream frames = camera.queueFrames(3, strategy)) {
            Thread.sleep(100);  // some 50 frames, for 3 buffers
            List<Long> numbers = new ArrayList<>();
            for (int i = 0; i < 3; i++) {
                try (Frame f = frames.next(SECOND)) {
                    assertEquals(pattern(9, 4, f.frameNumber()), f.pixels()[4 * 640 + 9] & 0xFF, f.toString());
                    numbers.add(f.frameNumber());
                }
            }
            long first = numbers.get(0);
            switch (strategy) {
                case KX_GrabStrategy_OneByOne:
                    assertEquals(List.of(1L, 2L, 3L), numbers, "the oldest first, the later ones dropped");
                    break;
                default:  // the newest, oldest first, or the next to arrive
                    assertTrue(first > 10 && numbers.get(1) > first && numbers.get(2) > numbers.get(1), numbers.toString());
            }
            assertTrue(frames.dropped() > 10, frames.toString());
        }
    }

    @Test
    void aWaitingNextEndsWithTheStreamAndAStreamWithAConsumerHasNone() throws Exception {
        try (Camera camera = Camera.open("GE0001", c -> {
            c.setTriggerMode(true);
            c.setTriggerSource("Software");
        })) {
            FrameStream frames = camera.queueFrames(2, KX_GRAB_STRATEGY.KX_GrabStrategy_OneByOne);
            assertEquals(KxStatus.KXCC_E_NO_DATA,
                         assertThrows(CameraException.class, () -> frames.next(Duration.ofMillis(20))).status());
            AtomicReference<Throwable> thrown = new AtomicReference<>();
            Thread waiter = new Thread(() -> thrown.set(assertThrows(IllegalStateException.class,
                                                                     () -> frames.next(Duration.ofSeconds(30)))));
            waiter.start();
            Thread.sleep(50);
            frames.close();
            waiter.join(5000);
            assertFalse(waiter.isAlive());
            assertTrue(thrown.get().getMessage().contains("closed"), String.valueOf(thrown.get()));
            try (FrameStream pushed = camera.stream(2, Frame::close)) {
                assertThrows(IllegalStateException.class, () -> pushed.next(SECOND));
            }
        }
    }

    @Test
    void aPoolNeedsAFrameAndAnOwnedFrameIgnoresClose() {
        try (Camera camera = Camera.open("GE0001")) {
            assertThrows(IllegalArgumentException.class, () -> camera.stream(0, f -> { }));
            Frame owned = camera.grab(SECOND);
            owned.close();
            assertEquals(640 * 480, owned.pixels().length);
            assertEquals(owned.pixels().length, owned.length());
        }
    }
}
