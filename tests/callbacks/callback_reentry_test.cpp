// SDK calls made from inside callbacks, and registrations changing under running callbacks: a stop,
// close, destroy, re-registration or unregistration from inside an image, event or exception
// callback of the same handle or of another returns, and leaves the process sound; re-registration
// storms, concurrent destroys, forged context fields and refused registrations in a loop.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "callbacks/callback_support.h"

namespace {

using namespace kxtest;
using namespace kxtest::callbacks;

constexpr const char* kReentrant = "KxFixtures/CallbackReentrant";
constexpr const char* kHandleOnly = "(" KX_HANDLE_SIG ")I";
constexpr const char* kHandleAndName = "(" KX_HANDLE_SIG "Ljava/lang/String;)I";
constexpr int kWaitSeconds = 20;

enum class Kind { Image, Event, Exception };
const char* Name(Kind k) { return k == Kind::Image ? "image" : k == Kind::Event ? "event" : "exception"; }

class CallbackReentry : public CallbackFixture {
protected:
    struct Camera {
        void* sdk = nullptr;
        jobject handle = nullptr;  // a global reference: callbacks on SDK threads read it too
        jobject frames = nullptr;  // an image recorder, unless the case registers its own
    };

    void TearDown() override {
        for (Camera* c : {&a, &b}) {
            if (c->handle == nullptr) continue;
            if (Long(c->handle, "handle") != 0) Destroy(c->handle);
            env->DeleteGlobalRef(c->handle);
        }
        CallbackFixture::TearDown();
    }

    // An emulated camera of the default set, open, small frames at a high rate, not grabbing.
    Camera Open(unsigned device) {
        Camera c;
        c.sdk = KxEmu_CreateHandleForDevice(device);
        EXPECT_NE(c.sdk, nullptr);
        EXPECT_EQ(KX_CC_OpenDevice(c.sdk, KXCC_ACCESS_EXCLUSIVE, 0), 0);
        KXEMU_IMAGE_SETTINGS s{};
        EXPECT_EQ(KxEmu_GetImageSettings(c.sdk, &s), 0);
        s.width = 32;
        s.height = 4;
        s.pixelFormat = KXCC_PIXEL_MONO8;
        s.frameRate = 1000;
        EXPECT_EQ(KxEmu_SetImageSettings(c.sdk, &s), 0);
        c.handle = env->NewGlobalRef(NewHandle(c.sdk));
        return c;
    }

    jint Register(Kind kind, jobject h, jobject callback) {
        switch (kind) {
            case Kind::Image: return CallStatus("KX_CC_RegisterImageCallBack", kImageRegister[0], h, callback);
            case Kind::Event: return CallStatus("KX_CC_RegisterAllEventCallBack", kAllRegister[0], h, callback);
            default: return CallStatus("KX_CC_RegisterExceptionCallBack", kExceptionRegister[0], h, callback);
        }
    }
    jobject Recorder(Kind kind) {
        return NewObject(kind == Kind::Image ? kImageRecorder : kind == Kind::Event ? kEventRecorder : kExceptionRecorder);
    }
    jint Deliveries(Kind kind, jobject recorder) {
        return Int(recorder, kind == Kind::Image ? "plainCalls" : kind == Kind::Event ? "allPlainCalls" : "plainCalls");
    }
    void Start(const Camera& c) {
        ASSERT_EQ(CallStatus("KX_CC_EventNotificationOn", kHandleAndName, c.handle, Str("FrameStart")), 0);
        ASSERT_EQ(CallStatus("KX_CC_StartGrabbing", kHandleOnly, c.handle), 0);
    }
    void SetObj(jobject obj, const char* name, const char* sig, jobject value) {
        env->SetObjectField(obj, FieldId(obj, name, sig), value);
    }
    void SetString(jobject obj, const char* name, const char* value) {
        SetObj(obj, name, "Ljava/lang/String;", Str(value));
    }
    bool Bool(jobject obj, const char* name) { return env->GetBooleanField(obj, FieldId(obj, name, "Z")) != 0; }
    // Whether `count` stops changing (for 150 ms) within the wait: the deliveries it counts ended.
    template <typename F>
    bool Settles(F count) {
        return WaitUntil([&] {
            jint before = count();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            return count() == before;
        }, kWaitSeconds);
    }

    Camera a, b;
};

// Every action from inside every kind of callback, on the calling handle and on another one.
TEST_F(CallbackReentry, EveryCallFromInsideEveryCallbackReturnsAndTakesEffect) {
    for (Kind kind : {Kind::Image, Kind::Event, Kind::Exception}) {
        for (const char* action : {"stop", "close", "destroy", "reregister", "unregister"}) {
            for (bool same : {true, false}) {
                SCOPED_TRACE(std::string(Name(kind)) + " callback, " + action + (same ? " own handle" : " other handle"));
                LocalFrame frame(env);
                KxEmu_Reset();
                a = Open(0);
                b = Open(1);
                jobject actor = NewObject(kReentrant);
                Camera& target = same ? a : b;
                SetString(actor, "action", action);
                SetObj(actor, "target", KX_HANDLE_SIG, target.handle);
                // A re-registration from A's callback replaces the callback of its own kind on the target.
                jobject replacement = Recorder(kind);
                SetObj(actor, "replacement", "Ljava/lang/Object;", replacement);
                // The other camera delivers to a recorder of the same kind, so that its callbacks show the effect.
                jobject observed = Recorder(kind);
                ASSERT_EQ(Register(kind, a.handle, actor), 0);
                ASSERT_EQ(Register(kind, b.handle, observed), 0);
                jobject bFrames = NewObject(kImageRecorder);
                if (kind != Kind::Image) {
                    ASSERT_EQ(Register(Kind::Image, b.handle, bFrames), 0);
                }
                Start(a);
                Start(b);
                if (kind == Kind::Exception) {
                    ASSERT_EQ(KxEmu_SetDeviceConnected(0, 0), 0);
                }

                ASSERT_TRUE(WaitUntil([&] { return Bool(actor, "actionReturned"); }, kWaitSeconds))
                    << "the call from inside the callback did not return";
                EXPECT_EQ(Obj(actor, "thrown", "Ljava/lang/Throwable;"), nullptr);
                std::string act = action;
                if (same) {
                    // Nothing more reaches the acting callback once it has returned.
                    EXPECT_TRUE(Settles([&] { return Int(actor, "calls"); }));
                    EXPECT_EQ(Int(actor, "callsAfterAction"), 0);
                    if (act == "reregister" && kind != Kind::Exception) {
                        EXPECT_TRUE(WaitUntil([&] { return Deliveries(kind, replacement) > 0; }, kWaitSeconds))
                            << "the new registration receives the next deliveries";
                    }
                } else if (act == "reregister" && kind != Kind::Exception) {
                    EXPECT_TRUE(WaitUntil([&] { return Deliveries(kind, replacement) > 0; }, kWaitSeconds));
                    EXPECT_TRUE(Settles([&] { return Deliveries(kind, observed); }))
                        << "the replaced callback is still called";
                } else if (act != "reregister") {
                    // A stop, close or destroy ends the other camera's deliveries; an unregistration
                    // ends those of its kind.
                    EXPECT_TRUE(Settles([&] { return Deliveries(kind, observed); }));
                    if (act != "unregister") {
                        EXPECT_TRUE(Settles([&] { return Int(kind == Kind::Image ? observed : bFrames, "plainCalls"); }));
                    }
                }
                if (act == "stop" && !(same && kind == Kind::Exception)) {
                    // The stopped camera grabs again when asked.
                    jobject again = NewObject(kImageRecorder);
                    ASSERT_EQ(Register(Kind::Image, target.handle, again), 0);
                    EXPECT_EQ(CallStatus("KX_CC_StartGrabbing", kHandleOnly, target.handle), 0);
                    EXPECT_TRUE(WaitUntil([&] { return Int(again, "plainCalls") > 2; }, kWaitSeconds));
                }
                if (act == "destroy") {
                    for (const char* field : kContextFields) EXPECT_EQ(Long(target.handle, field), 0) << field;
                }
                // Whatever is left is destroyed from this application thread.
                for (Camera* c : {&a, &b}) {
                    Destroy(c->handle);
                    env->DeleteGlobalRef(c->handle);
                    c->handle = nullptr;
                }
            }
        }
    }
}

// Two cameras whose image callbacks stop each other at the same moment, both inside their
// callbacks: neither waits for the other.
TEST_F(CallbackReentry, TwoCamerasStoppingEachOtherFromTheirCallbacksDoNotDeadlock) {
    for (const char* action : {"stop", "destroy"}) {
        SCOPED_TRACE(action);
        LocalFrame frame(env);
        KxEmu_Reset();
        a = Open(0);
        b = Open(1);
        jobject actors[2] = {NewObject(kReentrant), NewObject(kReentrant)};
        Camera* cams[2] = {&a, &b};
        jclass latchClass = FindClass("java/util/concurrent/CountDownLatch");
        jobject gate = env->NewObject(latchClass, env->GetMethodID(latchClass, "<init>", "(I)V"), 2);
        ASSERT_NE(gate, nullptr);
        for (int i = 0; i < 2; ++i) {
            SetObj(actors[i], "gate", "Ljava/util/concurrent/CountDownLatch;", gate);
            SetString(actors[i], "action", action);
            SetObj(actors[i], "target", KX_HANDLE_SIG, cams[1 - i]->handle);
            ASSERT_EQ(Register(Kind::Image, cams[i]->handle, actors[i]), 0);
        }
        Start(a);
        Start(b);
        for (jobject actor : actors) {
            ASSERT_TRUE(WaitUntil([&] { return Bool(actor, "actionReturned"); }, kWaitSeconds)) << "deadlock";
        }
        for (jobject actor : actors) EXPECT_TRUE(Settles([&] { return Int(actor, "calls"); }));
        for (Camera* c : cams) {
            Destroy(c->handle);
            env->DeleteGlobalRef(c->handle);
            c->handle = nullptr;
        }
    }
}

// Re-registrations while frames and events are delivered: each delivery goes wholly to one
// registration. The recorder registered with the Handle signature is never called without it,
// and the other never with it.
TEST_F(CallbackReentry, ReRegistrationStormsDuringDeliveryKeepEachDeliveryWhole) {
    a = Open(0);
    jobject withHandle = NewObject(kImageRecorder), plain = NewObject(kImageRecorder);
    jobject eventsWith = NewObject(kEventRecorder), eventsPlain = NewObject(kEventRecorder);
    ASSERT_EQ(CallStatus("KX_CC_RegisterImageCallBack", kImageRegister[1], a.handle, withHandle), 0);
    ASSERT_EQ(CallStatus("KX_CC_RegisterAllEventCallBack", kAllRegister[1], a.handle, eventsWith), 0);
    Start(a);
    for (int i = 0; i < 2000; ++i) {
        LocalFrame frame(env, 8);
        bool odd = i % 2 == 1;
        ASSERT_EQ(CallStatus("KX_CC_RegisterImageCallBack", kImageRegister[odd ? 1 : 0], a.handle, odd ? withHandle : plain), 0);
        ASSERT_EQ(CallStatus("KX_CC_RegisterAllEventCallBack", kAllRegister[odd ? 1 : 0], a.handle, odd ? eventsWith : eventsPlain), 0);
        if (i % 200 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(WaitUntil([&] { return Int(withHandle, "handleCalls") + Int(plain, "plainCalls") > 10; }, kWaitSeconds));
    EXPECT_EQ(Destroy(a.handle), 0);
    EXPECT_EQ(Int(withHandle, "plainCalls"), 0);
    EXPECT_EQ(Int(plain, "handleCalls"), 0);
    EXPECT_EQ(Int(eventsWith, "allPlainCalls"), 0);
    EXPECT_EQ(Int(eventsPlain, "allHandleCalls"), 0);
}

// Contexts made and retired on one camera, round after round, while another camera delivers all
// along: each change of the registry leaves the other camera's context found, and frees nothing a
// delivery on another thread is still reading.
TEST_F(CallbackReentry, ContextsComingAndGoingOnOneCameraLeaveAnotherCamerasDeliveriesWhole) {
    b = Open(1);
    jobject frames = NewObject(kImageRecorder), events = NewObject(kEventRecorder);
    ASSERT_EQ(Register(Kind::Image, b.handle, frames), 0);
    ASSERT_EQ(Register(Kind::Event, b.handle, events), 0);
    Start(b);
    for (int round = 0; round < 40; ++round) {
        LocalFrame frame(env);
        a = Open(0);
        for (Kind kind : {Kind::Image, Kind::Event, Kind::Exception})
            ASSERT_EQ(Register(kind, a.handle, Recorder(kind)), 0) << Name(kind);
        Start(a);
        ASSERT_EQ(Register(Kind::Image, a.handle, Recorder(Kind::Image)), 0);  // replaced while delivering
        EXPECT_EQ(Destroy(a.handle), 0);
        for (const char* field : kContextFields) EXPECT_EQ(Long(a.handle, field), 0) << field;
        env->DeleteGlobalRef(a.handle);
        a.handle = nullptr;
    }
    jint seen = Int(frames, "plainCalls"), seenEvents = Int(events, "allPlainCalls");
    EXPECT_TRUE(WaitUntil([&] { return Int(frames, "plainCalls") > seen + 10; }, kWaitSeconds))
        << "the other camera's frames stopped";
    EXPECT_TRUE(WaitUntil([&] { return Int(events, "allPlainCalls") > seenEvents + 10; }, kWaitSeconds))
        << "the other camera's events stopped";
    EXPECT_EQ(Destroy(b.handle), 0);
}

// Two threads destroying one Handle while frames arrive: both return, the contexts are freed once.
TEST_F(CallbackReentry, ConcurrentDestroysOfOneHandleFreeItsContextsOnce) {
    for (int round = 0; round < 20; ++round) {
        LocalFrame frame(env);
        a = Open(0);
        ASSERT_EQ(Register(Kind::Image, a.handle, NewObject(kImageRecorder)), 0);
        ASSERT_EQ(Register(Kind::Event, a.handle, NewObject(kEventRecorder)), 0);
        ASSERT_EQ(Register(Kind::Exception, a.handle, NewObject(kExceptionRecorder)), 0);
        Start(a);
        std::atomic<int> ready{0}, succeeded{0}, failedToAttach{0};
        auto destroyer = [&] {
            JNIEnv* e = nullptr;
            if (Vm()->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) != JNI_OK) {
                ++failedToAttach;
                return;
            }
            jclass api = e->FindClass(kApiClass);
            jmethodID destroy = e->GetStaticMethodID(api, "KX_CC_DestroyHandle", kDestroy);
            ++ready;
            while (ready < 2) std::this_thread::yield();
            if (e->CallStaticIntMethod(api, destroy, a.handle) == 0) ++succeeded;
            e->ExceptionClear();
            e->DeleteLocalRef(api);
            Vm()->DetachCurrentThread();
        };
        std::thread one(destroyer), two(destroyer);
        one.join();
        two.join();
        EXPECT_EQ(failedToAttach, 0);
        EXPECT_EQ(succeeded, 1) << "round " << round;
        for (const char* field : kContextFields) EXPECT_EQ(Long(a.handle, field), 0) << field;
        env->DeleteGlobalRef(a.handle);
        a.handle = nullptr;
    }
}

// A context field holding a value the library never stored is neither dereferenced nor freed.
TEST_F(CallbackReentry, AForgedContextFieldIsNeverDereferenced) {
    a = Open(0);
    int onTheStack = 0;
    for (jlong forged : {jlong{0x10}, Address(&onTheStack), jlong{-1}}) {
        for (const char* field : kContextFields) env->SetLongField(a.handle, FieldId(a.handle, field, "J"), forged);
        jobject recorder = NewObject(kImageRecorder);
        ASSERT_EQ(Register(Kind::Image, a.handle, recorder), 0);
        EXPECT_NE(Long(a.handle, "imageCallParam"), forged) << "a new context replaces the forged value";
    }
    Start(a);
    EXPECT_EQ(Destroy(a.handle), 0);
    for (const char* field : kContextFields) EXPECT_EQ(Long(a.handle, field), 0) << field;
}

// Registrations the SDK refuses keep nothing: the heap after collection stays flat.
TEST_F(CallbackReentry, RefusedRegistrationsInALoopHoldNoMemory) {
    void* gone = KxEmu_CreateHandleForDevice(0);
    ASSERT_EQ(KX_CC_DestroyHandle(gone), 0);
    jobject stale = NewHandle(gone);
    auto usedHeap = [&] {
        jclass system = FindClass("java/lang/System");
        env->CallStaticVoidMethod(system, env->GetStaticMethodID(system, "gc", "()V"));
        EXPECT_FALSE(env->ExceptionCheck());
        jclass runtimeClass = FindClass("java/lang/Runtime");
        jobject runtime = env->CallStaticObjectMethod(
            runtimeClass, env->GetStaticMethodID(runtimeClass, "getRuntime", "()Ljava/lang/Runtime;"));
        EXPECT_FALSE(env->ExceptionCheck());
        jlong total = env->CallLongMethod(runtime, env->GetMethodID(runtimeClass, "totalMemory", "()J"));
        EXPECT_FALSE(env->ExceptionCheck());
        jlong free = env->CallLongMethod(runtime, env->GetMethodID(runtimeClass, "freeMemory", "()J"));
        EXPECT_FALSE(env->ExceptionCheck());
        return total - free;
    };
    jlong before = usedHeap();
    for (int i = 0; i < 150; ++i) {
        LocalFrame frame(env, 8);
        jobject callback = NewObject(kReentrant);  // a callback of every kind
        SetObj(callback, "replacement", "Ljava/lang/Object;", env->NewByteArray(2 << 20));  // 2 MiB it keeps alive
        EXPECT_NE(Register(static_cast<Kind>(i % 3), stale, callback), 0);
    }
    jlong after = usedHeap();
    EXPECT_LT(after - before, 64ll << 20) << "refused registrations keep their callback objects";
    for (const char* field : kContextFields) EXPECT_EQ(Long(stale, field), 0) << field;
}

}  // namespace
