package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.ERR_HANDLE;
import static KxCameraControlWrapper.KxCameraControl.ERR_PARAMETER;
import static KxCameraControlWrapper.KxCameraControl.KX_OK;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.lang.ref.WeakReference;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.ArrayList;
import java.util.EnumMap;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Queue;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.IntSupplier;

import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_EVENT_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * Frames, device events and exception reports reaching Java objects on the SDK's threads, against
 * the emulator's first camera (free-running Mono8 by default), and what destroying a handle
 * releases.
 */
class CallbacksTest extends CameraTestBase {

    /** Waits are long so that a slow machine never times out; no assertion depends on time. */
    private static final long WAIT_S = 20;
    private static final int WAIT_MS = 10_000;
    private static final int FRAMES = 200;
    private static final int EVENTS = 50;

    /** The emulated camera's event IDs. */
    private static final Map<String, Integer> EVENT_IDS = Map.of(
        "ExposureStart", 0x9000, "ExposureEnd", 0x9001, "FrameStart", 0x9002, "FrameEnd", 0x9003);
    /** The SDK's status for an event name the device does not send. */
    private static final int SDK_NOT_FOUND = 0x80000106;


    // ---- Frames ----

    /** The two Java signatures of the image and exception callbacks: without and with the Handle. */
    enum Signature {
        PLAIN {
            @Override
            int registerImage(Handle h, FrameRecorder r) {
                return KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) r);
            }

            @Override
            int registerException(Handle h, ThrowingCallback c) {
                return KxCameraControl.KX_CC_RegisterExceptionCallBack(h, (CameraExceptionCallBack) c);
            }
        },
        WITH_HANDLE {
            @Override
            int registerImage(Handle h, FrameRecorder r) {
                return KxCameraControl.KX_CC_RegisterImageCallBack(h, (KxCameraControlDefines.ImageCallBack) r);
            }

            @Override
            int registerException(Handle h, ThrowingCallback c) {
                return KxCameraControl.KX_CC_RegisterExceptionCallBack(h, (KxCameraControlDefines.ExceptionCallBack) c);
            }
        };

        abstract int registerImage(Handle h, FrameRecorder r);

        abstract int registerException(Handle h, ThrowingCallback c);
    }

    @ParameterizedTest
    @EnumSource(Signature.class)
    void everyFrameReachesTheImageCallbackOnAnSdkThread(Signature kind) throws Exception {
        Handle h = opened();
        FrameRecorder r = new FrameRecorder(h, FRAMES);
        assertEquals(hex(KX_OK), hex(kind.registerImage(h, r)));
        assertNotEquals(0L, h.imageCallParam, "context of the registration");
        start(h);
        r.await("frames");
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_StopGrabbing(h)));

        assertNull(r.problem.get());
        AtomicInteger selected = kind == Signature.PLAIN ? r.plainCalls : r.handleCalls;
        AtomicInteger other = kind == Signature.PLAIN ? r.handleCalls : r.plainCalls;
        assertEquals(0, other.get(), "calls of the signature not registered");
        assertTrue(selected.get() >= FRAMES, "calls " + selected.get());
        if (kind == Signature.WITH_HANDLE) {
            assertSame(h, r.seenHandle, "the Handle passed along");
        }
        assertEquals(FRAMES, r.lastFrame, "frame numbers 1 to " + FRAMES + " in a row");
        assertNotSame(Thread.currentThread(), r.thread, "the callback ran on the registering thread");
    }

    @Test
    void unregisteringQueuesFramesAgainAndANewObjectTakesOverTheSameContext() throws Exception {
        Handle h = opened();
        FrameRecorder first = new FrameRecorder(h, 10);
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) first)));
        long context = h.imageCallParam;
        assertNotEquals(0L, context);
        start(h);
        first.await("frames before unregistering");

        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) null)));
        assertEquals(context, h.imageCallParam, "the context stays after unregistering");
        byte[] data = new byte[16 << 20];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        // A frame in the queue means the delivery of every earlier frame has ended.
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_GetOneFrameTimeout(h, data, info, WAIT_MS)));
        int delivered = first.calls();
        long fetched = Integer.toUnsignedLong(info.frameNum);
        for (int i = 0; i < 5; i++) {
            assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_GetOneFrameTimeout(h, data, info, WAIT_MS)), "fetch " + i);
            assertTrue(Integer.toUnsignedLong(info.frameNum) > fetched, info.toString());
            fetched = Integer.toUnsignedLong(info.frameNum);
        }
        assertEquals(delivered, first.calls(), "frames delivered after unregistering");

        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_StopGrabbing(h)));
        FrameRecorder second = new FrameRecorder(h, 10);
        assertEquals(hex(KX_OK),
                     hex(KxCameraControl.KX_CC_RegisterImageCallBack(h, (KxCameraControlDefines.ImageCallBack) second)));
        assertEquals(context, h.imageCallParam, "a new registration reuses the context");
        start(h);
        second.await("frames after registering again");
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_StopGrabbing(h)));
        assertNull(second.problem.get());
        assertEquals(0, second.plainCalls.get(), "calls without the Handle");
        assertSame(h, second.seenHandle);
        assertEquals(delivered, first.calls(), "the replaced object was called again");
    }

    // ---- Events ----

    /** The four methods an event can arrive through. */
    enum Via { NAMED, NAMED_WITH_HANDLE, ALL, ALL_WITH_HANDLE }

    /** How a test registers an event callback: the two Java signatures of each kind. */
    enum EventKind {
        PLAIN(Via.NAMED, Via.ALL) {
            @Override
            int registerNamed(Handle h, String name, EventRecorder r) {
                return KxCameraControl.KX_CC_RegisterEventCallBack(h, name, (CameraEventCallBack) r);
            }

            @Override
            int registerAll(Handle h, EventRecorder r) {
                return KxCameraControl.KX_CC_RegisterAllEventCallBack(h, (CameraAllEventCallBack) r);
            }
        },
        WITH_HANDLE(Via.NAMED_WITH_HANDLE, Via.ALL_WITH_HANDLE) {
            @Override
            int registerNamed(Handle h, String name, EventRecorder r) {
                return KxCameraControl.KX_CC_RegisterEventCallBack(h, name, (KxCameraControlDefines.EventCallBack) r);
            }

            @Override
            int registerAll(Handle h, EventRecorder r) {
                return KxCameraControl.KX_CC_RegisterAllEventCallBack(h, (KxCameraControlDefines.AllEventCallBack) r);
            }
        };

        final Via named;
        final Via all;

        EventKind(Via named, Via all) {
            this.named = named;
            this.all = all;
        }

        abstract int registerNamed(Handle h, String name, EventRecorder r);

        abstract int registerAll(Handle h, EventRecorder r);
    }

    @ParameterizedTest
    @EnumSource(EventKind.class)
    void aNamedCallbackReceivesOnlyItsEventWithTheFramesData(EventKind kind) throws Exception {
        Handle h = opened();
        FrameRecorder frames = new FrameRecorder(h, Integer.MAX_VALUE);
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) frames)));
        EventRecorder r = new EventRecorder(h, Map.of(kind.named, EVENTS));
        assertEquals(hex(KX_OK), hex(kind.registerNamed(h, "ExposureEnd", r)));
        assertNotEquals(0L, h.eventCallParam, "context of the registration");
        notify(h, "ExposureEnd", "FrameStart");
        start(h);
        r.await();
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_StopGrabbing(h)));

        assertNull(r.problem.get());
        assertEquals(Map.of(kind.named, EVENTS), r.counts(), "events by method");
        List<EventCopy> events = r.events(kind.named);
        for (int i = 0; i < events.size(); i++) {
            EventCopy e = events.get(i);
            assertEquals("ExposureEnd", e.name, e.toString());
            assertEquals(0x9001, e.id, e.toString());
            assertEquals(i + 1L, e.blockId, "one event per frame from the first: " + e);
            assertFrameData(e, frames);
        }
        if (kind == EventKind.WITH_HANDLE) {
            assertSame(h, r.seenHandle, "the Handle passed along");
        }
        assertNotSame(Thread.currentThread(), r.thread, "the callback ran on the registering thread");
    }

    @ParameterizedTest
    @EnumSource(EventKind.class)
    void anAllEventCallbackReceivesEveryEnabledEventInOrder(EventKind kind) throws Exception {
        Handle h = opened();
        FrameRecorder frames = new FrameRecorder(h, Integer.MAX_VALUE);
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) frames)));
        EventRecorder r = new EventRecorder(h, Map.of(kind.all, 2 * EVENTS));
        assertEquals(hex(KX_OK), hex(kind.registerAll(h, r)));
        notify(h, "ExposureEnd", "FrameStart");
        start(h);
        r.await();
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_StopGrabbing(h)));

        assertNull(r.problem.get());
        assertEquals(Map.of(kind.all, 2 * EVENTS), r.counts(), "events by method");
        List<EventCopy> events = r.events(kind.all);
        // The camera raises FrameStart before ExposureEnd for each frame; only the enabled ones come.
        for (int i = 0; i < events.size(); i++) {
            EventCopy e = events.get(i);
            String expected = i % 2 == 0 ? "FrameStart" : "ExposureEnd";
            assertEquals(expected, e.name, "event " + i + ": " + e);
            assertEquals((int) EVENT_IDS.get(expected), e.id, e.toString());
            assertEquals(i / 2 + 1L, e.blockId, "event " + i + ": " + e);
            assertFrameData(e, frames);
        }
        if (kind == EventKind.WITH_HANDLE) {
            assertSame(h, r.seenHandle, "the Handle passed along");
        }
    }

    /** Two event registrations in turn: the latest object and signature receive every event. */
    enum Sharing {
        NAMED_WITH_HANDLE_THEN_ALL_PLAIN(true, EventKind.WITH_HANDLE, EventKind.PLAIN),
        ALL_PLAIN_THEN_NAMED_WITH_HANDLE(false, EventKind.PLAIN, EventKind.WITH_HANDLE);

        final boolean namedFirst;
        final EventKind first;
        final EventKind second;

        Sharing(boolean namedFirst, EventKind first, EventKind second) {
            this.namedFirst = namedFirst;
            this.first = first;
            this.second = second;
        }
    }

    @ParameterizedTest
    @EnumSource(Sharing.class)
    void theLatestEventRegistrationOfEitherKindReceivesEveryEvent(Sharing order) throws Exception {
        Handle h = opened();
        FrameRecorder frames = new FrameRecorder(h, Integer.MAX_VALUE);
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) frames)));
        EventRecorder a = new EventRecorder(h, Map.of());
        Map<Via, Integer> wanted = Map.of(order.second.named, EVENTS, order.second.all, 2 * EVENTS);
        EventRecorder b = new EventRecorder(h, wanted);
        if (order.namedFirst) {
            assertEquals(hex(KX_OK), hex(order.first.registerNamed(h, "ExposureEnd", a)));
            assertEquals(hex(KX_OK), hex(order.second.registerAll(h, b)));
        } else {
            assertEquals(hex(KX_OK), hex(order.first.registerAll(h, a)));
            assertEquals(hex(KX_OK), hex(order.second.registerNamed(h, "ExposureEnd", b)));
        }
        notify(h, "ExposureEnd", "FrameStart");
        start(h);
        b.await();
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_StopGrabbing(h)));

        assertNull(a.problem.get());
        assertNull(b.problem.get());
        assertEquals(Map.of(), a.counts(), "events that reached the first object");
        assertEquals(wanted, b.counts(), "events by method of the second object");
        for (EventCopy e : b.events(order.second.named)) {
            assertEquals("ExposureEnd", e.name, e.toString());
        }
        List<String> allNames = new ArrayList<>();
        for (EventCopy e : b.events(order.second.all)) {
            if (!allNames.contains(e.name)) {
                allNames.add(e.name);
            }
        }
        assertEquals(List.of("FrameStart", "ExposureEnd"), allNames, "names through the all-event method");
        if (order.second == EventKind.WITH_HANDLE) {
            assertSame(h, b.seenHandle);
        }
    }

    // ---- Failures in and around the callbacks ----

    /** Where a throwing callback is registered. */
    enum Thrower {
        IMAGE, NAMED_EVENT, ALL_EVENTS
    }

    @ParameterizedTest
    @EnumSource(Thrower.class)
    void aCallbackThatThrowsStillGetsTheNextDeliveries(Thrower where) throws Exception {
        Handle h = opened();
        CountDownLatch fiveCalls = new CountDownLatch(5);
        AtomicInteger calls = new AtomicInteger();
        ThrowingCallback thrower = new ThrowingCallback(fiveCalls, calls);
        int st;
        switch (where) {
            case IMAGE:
                st = KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) thrower);
                break;
            case NAMED_EVENT:
                st = KxCameraControl.KX_CC_RegisterEventCallBack(h, "ExposureEnd", (CameraEventCallBack) thrower);
                break;
            default:
                st = KxCameraControl.KX_CC_RegisterAllEventCallBack(h, (CameraAllEventCallBack) thrower);
                break;
        }
        assertEquals(hex(KX_OK), hex(st));
        if (where != Thrower.IMAGE) {
            FrameRecorder frames = new FrameRecorder(h, Integer.MAX_VALUE);
            assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_RegisterImageCallBack(h, (CameraImageCallBack) frames)));
            notify(h, "ExposureEnd");
        }
        start(h);
        assertTrue(fiveCalls.await(WAIT_S, TimeUnit.SECONDS), "calls, each after a throw: " + calls.get());
        // Nothing of the SDK thread's exceptions is left for this thread's calls to find.
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_StopGrabbing(h)));
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_CloseDevice(h)));
    }

    @Test
    void nullArgumentsAreRefusedBeforeTheSdk() {
        Handle h = opened();
        FrameRecorder frames = new FrameRecorder(h, 1);
        EventRecorder events = new EventRecorder(h, Map.of());
        ThrowingCallback exceptions = new ThrowingCallback(new CountDownLatch(1), new AtomicInteger());
        Map<String, IntSupplier> handleRefused = new LinkedHashMap<>();
        handleRefused.put("image", () -> KxCameraControl.KX_CC_RegisterImageCallBack(null, (CameraImageCallBack) frames));
        handleRefused.put("image with Handle",
            () -> KxCameraControl.KX_CC_RegisterImageCallBack(null, (KxCameraControlDefines.ImageCallBack) frames));
        handleRefused.put("named event",
            () -> KxCameraControl.KX_CC_RegisterEventCallBack(null, "ExposureEnd", (CameraEventCallBack) events));
        handleRefused.put("named event with Handle", () -> KxCameraControl.KX_CC_RegisterEventCallBack(
            null, "ExposureEnd", (KxCameraControlDefines.EventCallBack) events));
        handleRefused.put("null Handle and null name",
            () -> KxCameraControl.KX_CC_RegisterEventCallBack(null, null, (CameraEventCallBack) events));
        handleRefused.put("all events",
            () -> KxCameraControl.KX_CC_RegisterAllEventCallBack(null, (CameraAllEventCallBack) events));
        handleRefused.put("all events with Handle",
            () -> KxCameraControl.KX_CC_RegisterAllEventCallBack(null, (KxCameraControlDefines.AllEventCallBack) events));
        handleRefused.put("exception",
            () -> KxCameraControl.KX_CC_RegisterExceptionCallBack(null, (CameraExceptionCallBack) exceptions));
        handleRefused.put("exception with Handle", () -> KxCameraControl.KX_CC_RegisterExceptionCallBack(
            null, (KxCameraControlDefines.ExceptionCallBack) exceptions));
        handleRefused.put("destroy", () -> KxCameraControl.KX_CC_DestroyHandle(null));
        handleRefused.forEach((what, call) -> assertEquals(hex(ERR_HANDLE), hex(call.getAsInt()), what));

        Map<String, IntSupplier> nameRefused = new LinkedHashMap<>();
        nameRefused.put("plain", () -> KxCameraControl.KX_CC_RegisterEventCallBack(h, null, (CameraEventCallBack) events));
        nameRefused.put("with Handle",
            () -> KxCameraControl.KX_CC_RegisterEventCallBack(h, null, (KxCameraControlDefines.EventCallBack) events));
        nameRefused.put("unregistering", () -> KxCameraControl.KX_CC_RegisterEventCallBack(h, null, (CameraEventCallBack) null));
        nameRefused.forEach((what, call) -> assertEquals(hex(ERR_PARAMETER), hex(call.getAsInt()), what));
        assertEquals(0L, h.eventCallParam, "a refused registration made a context");

        assertEquals(hex(SDK_NOT_FOUND),
                     hex(KxCameraControl.KX_CC_RegisterEventCallBack(h, "NoSuchEvent", (CameraEventCallBack) events)),
                     "a name the device does not send");
    }

    // ---- Exception callback and release ----

    @ParameterizedTest
    @EnumSource(Signature.class)
    void theExceptionContextLivesFromRegistrationToDestroy(Signature kind) {
        Handle h = opened();
        ThrowingCallback first = new ThrowingCallback(new CountDownLatch(1), new AtomicInteger());
        ThrowingCallback second = new ThrowingCallback(new CountDownLatch(1), new AtomicInteger());
        assertEquals(hex(KX_OK), hex(kind.registerException(h, first)));
        long context = h.exceptionCallParam;
        assertNotEquals(0L, context, "context of the registration");
        assertEquals(hex(KX_OK), hex(kind.registerException(h, null)), "unregistering");
        assertEquals(context, h.exceptionCallParam, "the context stays after unregistering");
        assertEquals(hex(KX_OK), hex(kind.registerException(h, second)), "registering again");
        assertEquals(context, h.exceptionCallParam, "a new registration reuses the context");

        long sdkHandle = h.handle;
        handles.remove(h);
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_CloseDevice(h)));
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_DestroyHandle(h)));
        assertEquals(0L, h.exceptionCallParam, "exception context after destroy");
        assertEquals(sdkHandle, h.handle, "destroy leaves the handle number");
        assertEquals(0, first.calls.get() + second.calls.get(), "reports without a lost device");
    }

    /** A reset drops the device's connection: the exception callback hears of it on its own thread. */
    @ParameterizedTest
    @EnumSource(Signature.class)
    void aLostDeviceReachesTheExceptionCallback(Signature kind) throws Exception {
        List<KX_CC_DEVICE_INFO> all = KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL);
        KX_CC_DEVICE_INFO second = all.get(1);
        Handle h = KxCameraControl.KX_CC_CreateHandle(second);
        handles.add(h);
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_OpenDevice(h)), "open");
        ExceptionRecorder recorder = new ExceptionRecorder();
        int st = kind == Signature.PLAIN
            ? KxCameraControl.KX_CC_RegisterExceptionCallBack(h, (CameraExceptionCallBack) recorder)
            : KxCameraControl.KX_CC_RegisterExceptionCallBack(h, (KxCameraControlDefines.ExceptionCallBack) recorder);
        assertEquals(hex(KX_OK), hex(st));
        assertEquals(1, KxCameraControl.KX_CC_IsDeviceConnected(h));

        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_SetCommandValue(h, "DeviceReset")));
        assertTrue(recorder.told.await(20, TimeUnit.SECONDS), "no exception callback");
        assertEquals(KxCameraControlDefines.KX_EXCEPTION_DEVICE_DISCONNECTED, recorder.message.get());
        assertNotSame(Thread.currentThread(), recorder.thread.get());
        if (kind == Signature.WITH_HANDLE) assertSame(h, recorder.handle.get());
        assertEquals(0, KxCameraControl.KX_CC_IsDeviceConnected(h));

        // The device comes back; the lost handle does not, a new one opens it.
        String serial = second.gigEInfo.serialNumber;
        Handle again = null;
        for (int i = 0; i < 200 && again == null; i++) {
            for (KX_CC_DEVICE_INFO d : KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_GIGE))
                if (serial.equals(d.gigEInfo.serialNumber)) again = KxCameraControl.KX_CC_CreateHandle(d);
            if (again == null) Thread.sleep(50);
        }
        assertNotNull(again, "the reset device is listed again");
        handles.add(again);
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_OpenDevice(again)), "open after the reset");
        assertEquals(0, KxCameraControl.KX_CC_IsDeviceConnected(h), "the old handle stays lost");
    }

    @Test
    void destroyClearsTheContextsAndReleasesEveryObjectTheLibraryHeld() throws Exception {
        List<WeakReference<Object>> held = grabWithEveryCallbackThenDestroy();
        for (int i = 0; i < 20 && !alive(held).isEmpty(); i++) {
            System.gc();
            Thread.sleep(50);
        }
        assertEquals(List.of(), alive(held), "objects still reachable after destroy");
    }

    /** Kept apart so that no local variable of the caller holds a referent while it collects. */
    private static List<String> alive(List<WeakReference<Object>> refs) {
        List<String> names = new ArrayList<>();
        for (WeakReference<Object> ref : refs) {
            Object o = ref.get();
            if (o != null) {
                names.add(o.getClass().getSimpleName());
            }
        }
        return names;
    }

    /**
     * Registers every kind of callback on a new handle, receives frames and events, destroys the
     * handle, and returns weak references to the callback objects, the Handle and the objects the
     * library handed to the callbacks; nothing else keeps them.
     */
    private List<WeakReference<Object>> grabWithEveryCallbackThenDestroy() throws Exception {
        Handle h = opened();
        FrameRecorder frames = new FrameRecorder(h, 10);
        // The all-event registration comes last, so the named events too arrive with the Handle.
        EventRecorder events = new EventRecorder(h, Map.of(Via.NAMED_WITH_HANDLE, 10, Via.ALL_WITH_HANDLE, 10));
        ThrowingCallback exceptions = new ThrowingCallback(new CountDownLatch(1), new AtomicInteger());
        assertEquals(hex(KX_OK),
                     hex(KxCameraControl.KX_CC_RegisterImageCallBack(h, (KxCameraControlDefines.ImageCallBack) frames)));
        assertEquals(hex(KX_OK),
                     hex(KxCameraControl.KX_CC_RegisterEventCallBack(h, "ExposureEnd", (CameraEventCallBack) events)));
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_RegisterAllEventCallBack(
            h, (KxCameraControlDefines.AllEventCallBack) events)));
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_RegisterExceptionCallBack(
            h, (KxCameraControlDefines.ExceptionCallBack) exceptions)));
        assertNotEquals(0L, h.imageCallParam);
        assertNotEquals(0L, h.eventCallParam);
        assertNotEquals(0L, h.exceptionCallParam);
        notify(h, "ExposureEnd");
        start(h);
        frames.await("frames");
        events.await();
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_StopGrabbing(h)));
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_CloseDevice(h)));
        handles.remove(h);
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_DestroyHandle(h)));
        assertEquals(0L, h.imageCallParam, "image context after destroy");
        assertEquals(0L, h.eventCallParam, "event context after destroy");
        assertEquals(0L, h.exceptionCallParam, "exception context after destroy");
        assertNull(frames.problem.get());
        assertNull(events.problem.get());

        List<WeakReference<Object>> held = new ArrayList<>();
        for (Object o : new Object[] {frames, events, exceptions, h, frames.firstData, frames.firstInfo, events.firstInfo}) {
            assertNotNull(o, "an object the callbacks should have been handed");
            held.add(new WeakReference<>(o));
        }
        return held;
    }

    // ---- Callback objects ----

    /**
     * Checks each frame through either signature: the pattern of the emulator's Mono8 frames,
     * numbers in a row from 1, and the one array and record reused; records the first problem for
     * the test thread, since an assertion failing here would only be printed by the library.
     * Frames after the first {@code limit} are counted only, so that the test thread can read the
     * rest once the latch opens.
     */
    static final class FrameRecorder implements CameraImageCallBack, KxCameraControlDefines.ImageCallBack {
        final AtomicReference<String> problem = new AtomicReference<>();
        final AtomicInteger plainCalls = new AtomicInteger();
        final AtomicInteger handleCalls = new AtomicInteger();
        /** Device timestamp and exposure time of each recorded frame, by frame number. */
        final Map<Long, long[]> stamps = new ConcurrentHashMap<>();
        private final Handle expected;
        private final int limit;
        private final CountDownLatch done;
        private final AtomicInteger recorded = new AtomicInteger();
        // Written by the SDK thread for the first `limit` frames only.
        long lastFrame;
        byte[] firstData;
        KX_FRAME_OUT_INFO firstInfo;
        Handle seenHandle;
        Thread thread;

        FrameRecorder(Handle expected, int limit) {
            this.expected = expected;
            this.limit = limit;
            this.done = new CountDownLatch(limit == Integer.MAX_VALUE ? 0 : limit);
        }

        int calls() {
            return plainCalls.get() + handleCalls.get();
        }

        void await(String what) throws InterruptedException {
            assertTrue(done.await(WAIT_S, TimeUnit.SECONDS), what + ": " + recorded.get() + " of " + limit
                       + " received; first problem: " + problem.get());
        }

        @Override
        public int OnImageCallBack(byte[] data, KX_FRAME_OUT_INFO info) {
            plainCalls.incrementAndGet();
            record(data, info, null);
            return 0;
        }

        @Override
        public int OnImageCallBack(byte[] data, KX_FRAME_OUT_INFO info, Handle handle) {
            handleCalls.incrementAndGet();
            if (handle != expected) {
                problem.compareAndSet(null, "Handle argument " + handle + " is not the registered one");
            }
            record(data, info, handle);
            return 0;
        }

        private void record(byte[] data, KX_FRAME_OUT_INFO info, Handle handle) {
            if (recorded.get() >= limit) {
                return;
            }
            String wrong = check(data, info);
            if (wrong != null) {
                problem.compareAndSet(null, wrong);
            }
            long number = Integer.toUnsignedLong(info.frameNum);
            if (limit != Integer.MAX_VALUE || stamps.size() < 10 * EVENTS) {
                stamps.put(number, new long[] {info.devTimeStamp(), Float.floatToRawIntBits(info.exposureTime)});
            }
            if (recorded.get() == 0) {
                firstData = data;
                firstInfo = info;
                thread = Thread.currentThread();
                seenHandle = handle;
            } else {
                if (number != lastFrame + 1) {
                    problem.compareAndSet(null, "frame " + number + " after " + lastFrame);
                }
                if (data != firstData || info != firstInfo) {
                    problem.compareAndSet(null, "a new array or record for frame " + number);
                }
            }
            lastFrame = number;
            recorded.incrementAndGet();
            done.countDown();
        }

        private String check(byte[] data, KX_FRAME_OUT_INFO info) {
            if (data == null || info == null) {
                return "null argument";
            }
            int width = info.widthUnsigned();
            int height = info.heightUnsigned();
            if (info.pixelType != KxGvspPixelType.PixelType_Gvsp_Mono8 || width == 0 || height == 0
                || info.frameLen != width * height) {
                return "not a Mono8 frame: " + info;
            }
            if (data.length < info.frameLen) {
                return "array of " + data.length + " bytes for " + info;
            }
            if (recorded.get() == 0 && Integer.toUnsignedLong(info.frameNum) != 1) {
                return "first frame " + info;
            }
            int phase = 3 * Integer.remainderUnsigned(info.frameNum, 4);
            for (int y = 0, i = 0; y < height; y++) {
                for (int x = 0; x < width; x++, i++) {
                    int expectedByte = (x + 2 * y + phase) & 0xFF;
                    if ((data[i] & 0xFF) != expectedByte) {
                        return String.format("pixel (%d, %d) of %s is %d, expected %d", x, y, info, data[i] & 0xFF,
                                             expectedByte);
                    }
                }
            }
            return null;
        }
    }

    /** What a test keeps of one event: the library reuses the record. */
    static final class EventCopy {
        final String name;
        final int id;
        final long blockId;
        final long timestamp;
        final byte[] data;
        final int dataSize;
        final int dataArrayLength;

        EventCopy(KX_EVENT_OUT_INFO e) {
            name = e.eventName;
            id = e.eventIDUnsigned();
            blockId = e.blockId();
            timestamp = e.timestamp();
            data = e.receivedData();
            dataSize = e.eventDataSize;
            dataArrayLength = e.eventData == null ? -1 : e.eventData.length;
        }

        @Override
        public String toString() {
            return String.format("%s id=0x%04X block=%d size=%d", name, id, blockId, dataSize);
        }
    }

    /**
     * Records copies of the events that reach each of the four methods; the latch opens when each
     * method named in {@code wanted} has had its number of events. Later events are counted only.
     */
    static final class EventRecorder implements CameraEventCallBack, KxCameraControlDefines.EventCallBack,
                                                CameraAllEventCallBack, KxCameraControlDefines.AllEventCallBack {
        final AtomicReference<String> problem = new AtomicReference<>();
        private final Handle expected;
        private final Map<Via, Integer> wanted;
        private final Map<Via, AtomicInteger> calls = new EnumMap<>(Via.class);
        private final Map<Via, Queue<EventCopy>> copies = new EnumMap<>(Via.class);
        private final CountDownLatch done;
        // Written by the SDK thread before the latch opens.
        volatile KX_EVENT_OUT_INFO firstInfo;
        volatile byte[] firstData;
        volatile Handle seenHandle;
        volatile Thread thread;

        EventRecorder(Handle expected, Map<Via, Integer> wanted) {
            this.expected = expected;
            this.wanted = wanted;
            for (Via v : Via.values()) {
                calls.put(v, new AtomicInteger());
                copies.put(v, new ConcurrentLinkedQueue<>());
            }
            done = new CountDownLatch(wanted.values().stream().mapToInt(Integer::intValue).sum());
        }

        void await() throws InterruptedException {
            assertTrue(done.await(WAIT_S, TimeUnit.SECONDS), "events wanted " + wanted + ", received " + counts()
                       + "; first problem: " + problem.get());
        }

        /** Calls of each method that had any, at most the wanted number. */
        Map<Via, Integer> counts() {
            Map<Via, Integer> m = new EnumMap<>(Via.class);
            calls.forEach((v, n) -> {
                if (n.get() > 0) {
                    m.put(v, Math.min(n.get(), wanted.getOrDefault(v, Integer.MAX_VALUE)));
                }
            });
            return m;
        }

        List<EventCopy> events(Via v) {
            return new ArrayList<>(copies.get(v));
        }

        @Override
        public int OnEventCallBack(KX_EVENT_OUT_INFO info) {
            return record(Via.NAMED, info, null);
        }

        @Override
        public int OnEventCallBack(KX_EVENT_OUT_INFO info, Handle handle) {
            return record(Via.NAMED_WITH_HANDLE, info, handle);
        }

        @Override
        public int OnAllEventCallBack(KX_EVENT_OUT_INFO info) {
            return record(Via.ALL, info, null);
        }

        @Override
        public int OnAllEventCallBack(KX_EVENT_OUT_INFO info, Handle handle) {
            return record(Via.ALL_WITH_HANDLE, info, handle);
        }

        private int record(Via via, KX_EVENT_OUT_INFO info, Handle handle) {
            int n = calls.get(via).incrementAndGet();
            if (n > wanted.getOrDefault(via, 0)) {
                if (!wanted.containsKey(via)) {
                    problem.compareAndSet(null, "unexpected " + via + ": " + info);
                }
                return 0;
            }
            if (handle != null && handle != expected) {
                problem.compareAndSet(null, "Handle argument " + handle + " is not the registered one");
            }
            if (firstInfo == null) {
                firstInfo = info;
                firstData = info.eventData;
                thread = Thread.currentThread();
                seenHandle = handle;
            } else if (info != firstInfo || info.eventData != firstData) {
                problem.compareAndSet(null, "a new record or data array for " + info);
            }
            copies.get(via).add(new EventCopy(info));
            done.countDown();
            return 0;
        }
    }

    /**
     * Throws on every call of any callback method, after counting it. Its exception carries no
     * stack trace, which keeps the library's printout of it to one line.
     */
    /** Records the one exception report a test expects. */
    static final class ExceptionRecorder implements CameraExceptionCallBack, KxCameraControlDefines.ExceptionCallBack {
        final CountDownLatch told = new CountDownLatch(1);
        final AtomicInteger message = new AtomicInteger(-1);
        final AtomicReference<Thread> thread = new AtomicReference<>();
        final AtomicReference<Handle> handle = new AtomicReference<>();

        @Override
        public int OnExceptionCallBack(int msgType) {
            message.set(msgType);
            thread.set(Thread.currentThread());
            told.countDown();
            return 0;
        }

        @Override
        public int OnExceptionCallBack(int msgType, Handle h) {
            handle.set(h);
            return OnExceptionCallBack(msgType);
        }
    }

    static final class ThrowingCallback implements CameraImageCallBack, CameraEventCallBack, CameraAllEventCallBack,
                                                   CameraExceptionCallBack, KxCameraControlDefines.ExceptionCallBack {
        final CountDownLatch latch;
        final AtomicInteger calls;

        ThrowingCallback(CountDownLatch latch, AtomicInteger calls) {
            this.latch = latch;
            this.calls = calls;
        }

        private int countAndThrow(String what) {
            calls.incrementAndGet();
            latch.countDown();
            throw new CallbackFailure(what + " call " + calls.get() + " throws, as the test wants");
        }

        @Override
        public int OnImageCallBack(byte[] data, KX_FRAME_OUT_INFO info) {
            return countAndThrow("image");
        }

        @Override
        public int OnEventCallBack(KX_EVENT_OUT_INFO info) {
            return countAndThrow("event");
        }

        @Override
        public int OnAllEventCallBack(KX_EVENT_OUT_INFO info) {
            return countAndThrow("all-event");
        }

        @Override
        public int OnExceptionCallBack(int msgType) {
            return countAndThrow("exception");
        }

        @Override
        public int OnExceptionCallBack(int msgType, Handle handle) {
            return countAndThrow("exception");
        }
    }

    static final class CallbackFailure extends RuntimeException {
        private static final long serialVersionUID = 1L;

        CallbackFailure(String message) {
            super(message, null, false, false);
        }
    }

    // ---- Helpers ----

    /** The event's data are the frame's number and exposure time; its timestamp is the frame's. */
    private static void assertFrameData(EventCopy e, FrameRecorder frames) {
        assertEquals(8, e.dataSize, e.toString());
        assertEquals(KX_EVENT_OUT_INFO.EVENT_DATA_CAPACITY, e.dataArrayLength, "the constructor's array: " + e);
        ByteBuffer data = ByteBuffer.wrap(e.data).order(ByteOrder.LITTLE_ENDIAN);
        long[] frame = frames.stamps.get(e.blockId);
        if (frame == null) {
            fail("no frame " + e.blockId + " reached the image callback before " + e);
        }
        assertEquals(e.blockId, Integer.toUnsignedLong(data.getInt(0)), "frame number in the data of " + e);
        assertEquals((int) frame[1], data.getInt(4), "exposure time bits in the data of " + e);
        assertEquals(frame[0], e.timestamp, "device timestamp of " + e);
    }

    private static void notify(Handle h, String... names) {
        for (String name : names) {
            assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_EventNotificationOn(h, name)), name);
        }
    }

    private static void start(Handle h) {
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_StartGrabbing(h)), "start grabbing");
    }

}
