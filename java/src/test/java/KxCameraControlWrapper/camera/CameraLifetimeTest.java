package KxCameraControlWrapper.camera;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTimeoutPreemptively;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.time.Duration;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;

import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.ValueSource;

import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;
import KxCameraControlWrapper.emulator.KxEmulator;

/**
 * A camera's life against its callbacks: calls made from listeners and stream consumers while
 * another thread stops, closes or reconnects the camera, and cameras dropped without a close.
 * A call that would never return fails its test after a bound instead of hanging the run.
 */
class CameraLifetimeTest {

    private static final Duration SECOND = Duration.ofSeconds(1);
    // Far above any legitimate wait here: only a call that never returns reaches it.
    private static final Duration HUNG = Duration.ofSeconds(30);

    // Bounded too: the reset destroys every handle, which would wait for a callback stuck before.
    @BeforeEach
    void freshEmulator() {
        assertTimeoutPreemptively(HUNG, KxEmulator::reset, "a callback of an earlier test never returned");
    }

    /** What the other thread does while the callback waits for it. */
    private static final Map<String, Consumer<Camera>> APPLICATION_CALLS = Map.of(
        "close", Camera::close,
        "stopGrabbing", Camera::stopGrabbing,
        "stream", c -> c.stream(f -> { }),
        "reconnect", c -> c.reconnect(Duration.ofSeconds(10)));

    /** What the callback calls once the other thread waits in the SDK's stop. */
    private static Runnable callbackCall(String name, Camera c, AtomicReference<FrameStream> stream) {
        switch (name) {
            case "stopGrabbing": return c::stopGrabbing;
            case "enableEvents": return () -> c.enableEvents("ExposureEnd");
            case "addListener": return () -> c.addListener(new CameraListener() { });
            case "close": return c::close;
            case "closeStream": return () -> stream.get().close();
            default: throw new IllegalArgumentException(name);
        }
    }

    // The SDK's stop from an application thread waits for the running callback; once the other
    // thread has entered it, the callback makes its call.
    private static void awaitStopEntered(long before) {
        for (int i = 0; i < 10_000 && KxEmulator.callCount("KX_CC_StopGrabbing") <= before; i++)
            sleep(1);
    }

    private static void sleep(long ms) {
        try {
            Thread.sleep(ms);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    @ParameterizedTest(name = "{0} calls {2} while the application calls {1}")
    @CsvSource({
        "listener, close, stopGrabbing, ok",
        "listener, close, enableEvents, IllegalStateException",
        "listener, close, close, ok",
        "listener, stopGrabbing, enableEvents, ok",
        "listener, stream, stopGrabbing, ok",
        "listener, reconnect, enableEvents, ok",
        "consumer, close, stopGrabbing, ok",
        "consumer, close, closeStream, ok",
        "consumer, stopGrabbing, stopGrabbing, ok",
        "consumer, stopGrabbing, addListener, ok",
        "consumer, reconnect, enableEvents, ok",
    })
    void aCallFromACallbackReturnsWhileAnotherThreadWaitsForThatCallback(String callback, String application,
                                                                        String call, String outcome)
        throws Exception {
        Camera camera = Camera.open("GE0001");
        AtomicReference<FrameStream> stream = new AtomicReference<>();
        AtomicBoolean once = new AtomicBoolean();
        AtomicReference<String> got = new AtomicReference<>();
        CountDownLatch entered = new CountDownLatch(1);
        CountDownLatch returned = new CountDownLatch(1);
        long[] stopsBefore = {Long.MAX_VALUE};
        Runnable inside = () -> {
            if (!once.compareAndSet(false, true))
                return;
            entered.countDown();
            awaitStopEntered(stopsBefore[0]);
            try {
                callbackCall(call, camera, stream).run();
                got.set("ok");
            } catch (RuntimeException e) {
                got.set(e.getClass().getSimpleName() + ": " + e.getMessage());
            } finally {
                returned.countDown();
            }
        };
        try {
            // Named before the first callback can run, so that it waits for the other thread.
            stopsBefore[0] = KxEmulator.callCount("KX_CC_StopGrabbing");
            if (callback.equals("listener")) {
                camera.addListener(new CameraListener() {
                    @Override
                    public void onEvent(Camera c, CameraEvent e) {
                        inside.run();
                    }
                });
                camera.enableEvents("ExposureEnd");
                camera.startGrabbing();
            } else {
                stream.set(camera.stream(f -> inside.run()));
            }
            assertTrue(entered.await(HUNG.toSeconds(), TimeUnit.SECONDS), "no callback");
            assertTimeoutPreemptively(HUNG, () -> APPLICATION_CALLS.get(application).accept(camera),
                                      application + " waits for the callback that waits for it");
            assertTrue(returned.await(HUNG.toSeconds(), TimeUnit.SECONDS), "the callback's " + call + " never returned");
            assertTrue(got.get().startsWith(outcome), got.get());
        } finally {
            assertTimeoutPreemptively(HUNG, camera::close);
        }
        // Nothing of the camera holds the device any more.
        Camera.open("GE0001").close();
    }

    @Test
    void whatACallbackStopsEndsWhenItReturns() throws Exception {
        try (Camera camera = Camera.open("GE0001")) {
            BlockingQueue<Long> numbers = new LinkedBlockingQueue<>();
            CountDownLatch stopped = new CountDownLatch(1);
            AtomicBoolean grabbingInside = new AtomicBoolean(true);
            FrameStream stream = camera.stream(f -> {
                numbers.add(f.frameNumber());
                if (f.frameNumber() == 3) {
                    camera.stopGrabbing();
                    grabbingInside.set(camera.isGrabbing());
                    stopped.countDown();
                }
            });
            assertTrue(stopped.await(HUNG.toSeconds(), TimeUnit.SECONDS), "no third frame");
            assertFalse(grabbingInside.get(), "grabbing after the stop returned");
            // The stop returned at once inside the consumer; no frame came after that consumer returned.
            assertTimeoutPreemptively(HUNG, stream::close);
            assertEquals(List.of(1L, 2L, 3L), new ArrayList<>(numbers));
            // A new start is possible once the stop took effect.
            assertEquals(640, camera.grab(SECOND).width());
        }
    }

    @Test
    void aCameraClosedInsideItsListenerIsReleasedWhenTheListenerReturns() throws Exception {
        Camera camera = Camera.open("GE0001");
        CountDownLatch closed = new CountDownLatch(1);
        camera.addListener(new CameraListener() {
            @Override
            public void onEvent(Camera c, CameraEvent e) {
                c.close();
                closed.countDown();
            }
        });
        camera.enableEvents("ExposureEnd");
        camera.startGrabbing();
        assertTrue(closed.await(HUNG.toSeconds(), TimeUnit.SECONDS), "no event");
        assertThrows(IllegalStateException.class, camera::handle);
        for (String f : List.of("KX_CC_StopGrabbing", "KX_CC_CloseDevice", "KX_CC_DestroyHandle"))
            assertEquals(1, KxEmulator.callCount(f), f);
        reopenOnceReleased("GE0001").close();
    }

    @Test
    void aListenerReconnectsTheCameraItHeardLost() throws Exception {
        BlockingQueue<Frame> frames = new ArrayBlockingQueue<>(4);  // what comes while full is dropped
        AtomicReference<String> got = new AtomicReference<>();
        CountDownLatch back = new CountDownLatch(1);
        try (Camera camera = Camera.open("GE0002")) {
            camera.addListener(new CameraListener() {
                @Override
                public void onDisconnected(Camera c) {
                    try {
                        c.reconnect(Duration.ofSeconds(10));
                        got.set("ok");
                    } catch (RuntimeException e) {
                        got.set(e.toString());
                    }
                    back.countDown();
                }
            });
            FrameStream stream = camera.stream(frames::offer);
            assertTrue(frames.poll(HUNG.toSeconds(), TimeUnit.SECONDS) != null, "no frame");
            KxEmulator.unplugFor(KxEmulator.indexOf("GE0002"), Duration.ofMillis(200));
            assertTrue(back.await(HUNG.toSeconds(), TimeUnit.SECONDS), "no loss heard, or the reconnect never returned");
            assertEquals("ok", got.get());
            assertFalse(camera.isLost());
            frames.clear();
            assertTrue(frames.poll(HUNG.toSeconds(), TimeUnit.SECONDS) != null, "no frame after the reconnect");
            assertTrue(stream.isOpen());
        }
    }

    @Test
    void threadsAndCallbacksStartingAndStoppingAtOnceLeaveACameraThatStopsAndCloses() throws Exception {
        Camera camera = Camera.open("GE0001");
        AtomicReference<Throwable> failure = new AtomicReference<>();
        AtomicBoolean running = new AtomicBoolean(true);
        AtomicInteger events = new AtomicInteger();
        camera.addListener(new CameraListener() {
            @Override
            public void onEvent(Camera c, CameraEvent e) {
                // Every few events the listener stops the grab, or asks for the event again.
                if (!running.get())
                    return;
                int n = events.incrementAndGet();
                if (n % 3 == 0)
                    c.stopGrabbing();
                else if (n % 3 == 1)
                    c.enableEvents("ExposureEnd");
            }
        });
        camera.enableEvents("ExposureEnd");
        Runnable[] work = {
            () -> {
                camera.startGrabbing();
                camera.stopGrabbing();
            },
            () -> {
                try {
                    camera.grab(Duration.ofMillis(200));
                } catch (CameraException e) {
                    // No frame, because another thread or the listener stopped the grab meanwhile.
                    if (e.status() != KxStatus.KXCC_E_NO_DATA && e.status() != KxStatus.KXCC_E_CALL_ORDER)
                        throw e;
                }
            },
            () -> camera.enableEvents("ExposureEnd"),
        };
        List<Thread> threads = new ArrayList<>();
        for (Runnable r : work) {
            Thread t = new Thread(() -> {
                try {
                    for (int i = 0; i < 100 && running.get(); i++)
                        r.run();
                } catch (Throwable e) {
                    failure.compareAndSet(null, e);
                }
            });
            threads.add(t);
            t.start();
        }
        for (Thread t : threads)
            t.join(HUNG.toMillis());
        running.set(false);
        for (Thread t : threads)
            assertFalse(t.isAlive(), "a thread never finished: " + Arrays.toString(t.getStackTrace()));
        if (failure.get() != null)
            throw new AssertionError(failure.get());
        assertTrue(events.get() > 0, "no event heard");
        // Whatever the order was, the camera's state is the SDK's: it stops, grabs again and closes.
        assertTimeoutPreemptively(HUNG, camera::stopGrabbing);
        assertFalse(camera.isGrabbing());
        assertEquals(640, camera.grab(SECOND).width());
        assertTimeoutPreemptively(HUNG, camera::close);
        Camera.open("GE0001").close();
    }

    // ---- Cameras dropped without a close ----

    /** How a camera is left behind, in a method of its own so that nothing of it stays on the stack. */
    private static Frame dropCamera(String how) {
        Camera camera = Camera.open("GE0001");
        switch (how) {
            case "idle":
                return null;
            case "listening":
                camera.addListener(new CameraListener() { });
                camera.enableEvents("ExposureEnd");
                return null;
            case "grabbing":
                return camera.grab(SECOND);
            case "streaming":
                // Room for the one frame it needs: the stream goes on delivering until it is
                // collected, and a queue that kept every frame could fill a 32-bit JVM's heap first.
                BlockingQueue<Frame> frames = new ArrayBlockingQueue<>(1);
                camera.stream(frames::offer);
                try {
                    return frames.poll(HUNG.toSeconds(), TimeUnit.SECONDS);
                } catch (InterruptedException e) {
                    throw new IllegalStateException(e);
                }
            default:
                throw new IllegalArgumentException(how);
        }
    }

    // Reopens the device, collecting garbage in between, for a bounded number of rounds.
    private static Camera reopenOnceReleased(String serial) {
        CameraException last = null;
        for (int round = 0; round < 200; round++) {
            try {
                return Camera.open(serial);
            } catch (CameraException e) {
                if (e.status() != KxStatus.KXCC_E_ACCESS_DENIED)
                    throw e;
                last = e;
            }
            System.gc();
            sleep(10);
        }
        return fail("the dropped camera still holds " + serial + ": " + last.getMessage());
    }

    @ParameterizedTest
    @ValueSource(strings = {"idle", "listening", "grabbing", "streaming"})
    void aDroppedCameraIsReleasedOnceUnreachable(String how) {
        Frame kept = dropCamera(how);
        try (Camera again = reopenOnceReleased("GE0001")) {
            assertEquals(640, again.grab(SECOND).width());
        }
        // A frame kept from it does not hold the device, and its image functions still work.
        if (kept != null)
            assertEquals(640 * 480 * 3, kept.convert(KxGvspPixelType.PixelType_Gvsp_RGB8).pixels().length);
    }
}
