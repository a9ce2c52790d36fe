// The exception callback bridge: the SDK calls it without a JNIEnv, on a thread of its own, so the
// trampoline enters the JVM through the context's JavaVM and leaves it again, unless the thread
// was in the JVM before.
#include <cstdint>
#include <thread>

#include "callbacks/callback_support.h"
#include "harness/camera.h"

namespace {

using namespace kxtest;
using namespace kxtest::callbacks;

// Whether the calling thread is attached to the JVM.
bool Attached() {
    // GetEnv only reports the state and attaches nothing, so asking does not change the answer. It
    // speaks for the calling thread alone.
    JNIEnv* env = nullptr;
    return kxtest::Vm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) == JNI_OK;
}

// Keeps the trampoline and context the library hands the SDK, so that a test can raise a condition
// itself, on whichever thread the case needs.
class CallbackException : public CallbackFixture {
protected:
    void SetUp() override {
        CallbackFixture::SetUp();
        sdk = KxEmu_CreateHandleForDevice(0);
        ASSERT_NE(sdk, nullptr);
        handle = NewHandle(sdk);
        // Registering and unregistering both arrive here. The arguments are stored whatever the
        // answer is, so after a refused or null registration the members hold what that call
        // passed.
        kxemu::Override<KxEmu_Override_KX_CC_RegisterExceptionCallBack>(
            [this](void* h, KXCC_EXCEPTION_CALLBACK fn, void* user) {
                ++sdkCalls;
                sdkSeen = h;
                trampoline = fn;
                // The parameter hides the member of the same name.
                this->user = user;
                return answer;
            });
    }

    // withHandle is 0 or 1 and selects the callback signature, 1 being the one that also receives
    // the Handle.
    jint Register(jobject h, jobject callback, int withHandle) {
        return CallStatus("KX_CC_RegisterExceptionCallBack", kExceptionRegister[withHandle], h, callback);
    }
    // As the SDK reports a condition: on a thread of its own that is not in the JVM.
    void RaiseOnNewThread(unsigned int msgType) {
        // Starts as true, so the check fails unless the thread has really looked. Joining before
        // the check makes the captured locals safe to use and the result visible here.
        bool attachedAfter = true;
        std::thread t([&] {
            trampoline(msgType, user);
            // Attachment belongs to the thread, so it has to be queried on that thread before it
            // ends.
            attachedAfter = Attached();
        });
        t.join();
        EXPECT_FALSE(attachedAfter) << "the trampoline left the thread it attached in the JVM";
    }

    jobject LastThread(jobject recorder) { return Obj(recorder, "lastThread", "Ljava/lang/Thread;"); }
    // Takes the JNIEnv as a parameter because one is valid only on its own thread, and the helper
    // also runs on a thread the test attaches. An exception counts as not alive.
    static bool IsAlive(JNIEnv* e, jobject thread) {
        jclass cls = e->FindClass("java/lang/Thread");
        jboolean alive = e->CallBooleanMethod(thread, e->GetMethodID(cls, "isAlive", "()Z"));
        bool threw = e->ExceptionCheck();
        e->DeleteLocalRef(cls);
        return !threw && alive == JNI_TRUE;
    }
    static jobject CurrentThread(JNIEnv* e) {
        jclass cls = e->FindClass("java/lang/Thread");
        jobject t = e->CallStaticObjectMethod(
            cls, e->GetStaticMethodID(cls, "currentThread", "()Ljava/lang/Thread;"));
        e->ExceptionCheck();
        e->DeleteLocalRef(cls);
        return t;
    }

    void* sdk = nullptr;
    jobject handle = nullptr;
    int sdkCalls = 0;
    void* sdkSeen = nullptr;
    KXCC_EXCEPTION_CALLBACK trampoline = nullptr;
    void* user = nullptr;
    // What the overridden SDK function returns. Zero accepts a registration; tests set another
    // value to refuse one or to trace the status back to Java.
    int answer = 0;
};

TEST_F(CallbackException, MessageTypeArrivesBitForBitWithTheRegisteredHandle) {
    // The unsigned message keeps its bits as a Java int: 0xFFFFFFFF arrives as -1 and 0x80000000
    // as INT32_MIN.
    const struct {
        int withHandle;
        unsigned int msgType;
        jint received;
    } cases[] = {
        {0, KXCC_EXCEPTION_DEVICE_DISCONNECTED, 1},    {0, 0xFFFFFFFFu, -1}, {1, 0x80000000u, INT32_MIN},
        {1, KXCC_EXCEPTION_INTERFACE_DISCONNECTED, 2}, {1, 0xFFFFFFFFu, -1},
    };
    for (const auto& c : cases) {
        LocalFrame step(env);
        SCOPED_TRACE(testing::Message() << "export " << c.withHandle << ", message " << c.msgType);
        jobject h = NewHandle(sdk);
        jobject recorder = NewObject(kExceptionRecorder);
        ASSERT_EQ(Register(h, recorder, c.withHandle), 0);
        EXPECT_EQ(sdkSeen, sdk);
        // The SDK's user pointer is the context whose address the Java Handle stores.
        EXPECT_EQ(Address(user), Long(h, "exceptionCallParam"));
        RaiseOnNewThread(c.msgType);
        EXPECT_EQ(Int(recorder, c.withHandle ? "handleCalls" : "plainCalls"), 1);
        EXPECT_EQ(Int(recorder, c.withHandle ? "plainCalls" : "handleCalls"), 0);
        EXPECT_EQ(Int(recorder, "lastMsgType"), c.received);
        if (c.withHandle) {
            EXPECT_TRUE(Same(Obj(recorder, "lastHandle", KX_HANDLE_SIG), h));
        }
        EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroy, h), 0);
        // The old SDK handle went with the destroyed Java Handle, so the next case needs a new
        // one.
        sdk = KxEmu_CreateHandleForDevice(0);
    }
}

TEST_F(CallbackException, TheTrampolineDetachesOnlyAThreadItAttachedItself) {
    jobject recorder = NewObject(kExceptionRecorder);
    ASSERT_EQ(Register(handle, recorder, 0), 0);
    // A local reference is valid only on the thread that made it; the second block reads the
    // recorder from another thread and needs a global one.
    jobject global = env->NewGlobalRef(recorder);

    {
        SCOPED_TRACE("a thread outside the JVM is attached for the call, then detached");
        RaiseOnNewThread(1);
        EXPECT_EQ(Int(recorder, "plainCalls"), 1);
        jobject thread = LastThread(recorder);
        ASSERT_NE(thread, nullptr);
        // Detaching ends the Java side of a thread, so a Thread object that is still alive would
        // mean it was left attached.
        EXPECT_FALSE(IsAlive(env, thread)) << "the Java thread of the call has ended with the detach";
    }
    {
        SCOPED_TRACE("a thread already attached stays attached");
        bool attachedAfter = false, sameEnv = false, sameThread = false, alive = false;
        std::thread t([&] {
            JNIEnv* own = nullptr;
            // A failed assertion leaves only the lambda. The flags then stay false and the checks
            // after the join fail as well.
            ASSERT_EQ(kxtest::Vm()->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr), JNI_OK);
            // References made on an attached native thread last until it detaches, so a frame
            // bounds them.
            own->PushLocalFrame(16);
            jobject before = CurrentThread(own);
            trampoline(2, user);
            JNIEnv* after = nullptr;
            attachedAfter = kxtest::Vm()->GetEnv(reinterpret_cast<void**>(&after), JNI_VERSION_1_4) == JNI_OK;
            // Had the trampoline detached the thread, own would no longer be usable, so the
            // lookups depend on this.
            if (attachedAfter) {
                sameEnv = after == own;
                jclass cls = own->GetObjectClass(global);
                // Goes through own because env belongs to the test thread.
                jobject seen =
                    own->GetObjectField(global, own->GetFieldID(cls, "lastThread", "Ljava/lang/Thread;"));
                sameThread = own->IsSameObject(seen, before) == JNI_TRUE;
                alive = IsAlive(own, before);
            }
            own->PopLocalFrame(nullptr);
            // The thread attached itself, so it also has to detach before it ends.
            kxtest::Vm()->DetachCurrentThread();
        });
        t.join();
        EXPECT_TRUE(attachedAfter);
        EXPECT_TRUE(sameEnv);
        EXPECT_TRUE(sameThread) << "the call ran as the thread's own Java thread";
        EXPECT_TRUE(alive);
        EXPECT_EQ(Int(recorder, "lastMsgType"), 2);
    }
    {
        SCOPED_TRACE("the test's own thread, attached from the start, stays attached");
        trampoline(3, user);
        EXPECT_TRUE(Attached());
        EXPECT_FALSE(env->ExceptionCheck());
        EXPECT_TRUE(Same(LastThread(recorder), CurrentThread(env)));
        EXPECT_EQ(Int(recorder, "lastMsgType"), 3);
    }
    // One call from each of the three blocks.
    EXPECT_EQ(Int(recorder, "plainCalls"), 3);
    env->DeleteGlobalRef(global);
}

TEST_F(CallbackException, NullCallbackUnregistersAtTheSdkAndKeepsTheContext) {
    const struct {
        bool registeredBefore;
        int withHandle;
    } cases[] = {{false, 0}, {false, 1}, {true, 0}, {true, 1}};
    for (const auto& c : cases) {
        LocalFrame step(env);
        SCOPED_TRACE(testing::Message()
                     << "registered before " << c.registeredBefore << ", export " << c.withHandle);
        jobject h = NewHandle(sdk);
        jobject recorder = NewObject(kExceptionRecorder);
        if (c.registeredBefore) {
            ASSERT_EQ(Register(h, recorder, 0), 0);
        }
        // Unregistering overwrites both members with null, so the registered pair is saved for the
        // late report. Without an earlier registration the saved values are not used.
        KXCC_EXCEPTION_CALLBACK registered = trampoline;
        void* context = user;
        jlong field = Long(h, "exceptionCallParam");
        // The context is created by the first registration, so the field is zero when there was
        // none, and unregistering must keep it zero.
        EXPECT_EQ(field != 0, c.registeredBefore);
        sdkCalls = 0;
        // Set for this one call only; the registration in the next round has to be accepted again.
        answer = 0x3456;
        EXPECT_EQ(Register(h, kNoObject, c.withHandle), 0x3456) << "the SDK's answer";
        answer = 0;
        EXPECT_EQ(sdkCalls, 1);
        EXPECT_EQ(sdkSeen, sdk);
        EXPECT_EQ(trampoline, nullptr);
        EXPECT_EQ(user, nullptr);
        EXPECT_EQ(Long(h, "exceptionCallParam"), field);
        if (c.registeredBefore) {
            // The kept context still holds the callback for a report the SDK had in flight.
            trampoline = registered;
            user = context;
            RaiseOnNewThread(1);
            EXPECT_EQ(Int(recorder, "plainCalls"), 1);
        }
        EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroy, h), 0);
        sdk = KxEmu_CreateHandleForDevice(0);
    }
    sdkCalls = 0;
    jobject recorder = NewObject(kExceptionRecorder);
    // A null Handle is refused before the SDK is asked, even when the callback is null too.
    for (int withHandle : {0, 1}) {
        EXPECT_EQ(Register(kNoObject, recorder, withHandle), ERR_HANDLE);
        EXPECT_EQ(Register(kNoObject, kNoObject, withHandle), ERR_HANDLE);
    }
    EXPECT_EQ(sdkCalls, 0);
}

// A refused registration changes nothing: no context is kept for it, and a registration that
// was in place before stays exactly as it was.
TEST_F(CallbackException, ARefusedRegistrationChangesNothing) {
    jobject first = NewObject(kExceptionRecorder), second = NewObject(kExceptionRecorder),
            third = NewObject(kExceptionRecorder);
    // The first refusal meets a Handle without a context, the second one a Handle with a
    // registration in place.
    answer = KXCC_E_RESOURCE;
    EXPECT_EQ(Register(handle, first, 0), KXCC_E_RESOURCE) << "the SDK's refusal";
    EXPECT_EQ(Long(handle, "exceptionCallParam"), 0) << "no context is kept for a refused registration";
    answer = 0;
    ASSERT_EQ(Register(handle, second, 1), 0);
    jlong context = Long(handle, "exceptionCallParam");
    ASSERT_NE(context, 0);
    EXPECT_EQ(Address(user), context);
    answer = KXCC_E_RESOURCE;
    EXPECT_EQ(Register(handle, third, 0), KXCC_E_RESOURCE);
    // The same address means that the refused call neither replaced nor dropped the context.
    EXPECT_EQ(Long(handle, "exceptionCallParam"), context);
    // The override has stored what the refused call passed, so this raise uses that pair. It must
    // still reach the second recorder through its own signature, with a Handle.
    RaiseOnNewThread(5);
    EXPECT_EQ(Int(first, "plainCalls"), 0);
    EXPECT_EQ(Int(third, "plainCalls"), 0) << "the refused registration took over";
    EXPECT_EQ(Int(second, "handleCalls"), 1);
    EXPECT_EQ(Int(second, "lastMsgType"), 5);
}

// ---- A real disconnect, reported while frames are delivered ----

class CallbackExceptionStream : public CallbackException {
protected:
    // Leaves sdk, handle and trampoline unset; the test opens a camera for each case instead.
    void SetUp() override { CallbackFixture::SetUp(); }  // no overrides: the emulator registers and reports
};

TEST_F(CallbackExceptionStream, DisconnectReachesJavaOnAThreadOfItsOwnWhichIsDetachedAfterwards) {
    const struct {
        const char* cls;
        int withHandle;
        const char* counter;
    } cases[] = {{kExceptionRecorder, 1, "handleCalls"}, {kExceptionRecorder, 0, "plainCalls"}, {kThrower, 0, "calls"}};
    for (const auto& c : cases) {
        LocalFrame step(env);
        SCOPED_TRACE(testing::Message() << c.cls << " through export " << c.withHandle);
        // The case before ended with the device disconnected, so it is connected again before the
        // camera is opened.
        ASSERT_EQ(KxEmu_SetDeviceConnected(0, 1), 0);
        ScopedCamera camera;  // small frames, as fast as they are taken
        ASSERT_TRUE(camera.Open());
        camera.settings.frameRate = 0;
        ASSERT_TRUE(camera.Configure(32, 2, KXCC_PIXEL_MONO8));
        void* own = camera.Handle();
        jobject h = NewHandle(own);
        jobject frames = NewObject(kImageRecorder);
        jobject callback = NewObject(c.cls);
        ASSERT_EQ(CallStatus("KX_CC_RegisterImageCallBack", kImageRegister[0], h, frames), 0);
        ASSERT_EQ(Register(h, callback, c.withHandle), 0);
        ASSERT_EQ(KX_CC_StartGrabbing(own), 0);
        // Ten frames show that acquisition is running when the device goes away, and they give the
        // frame recorder a thread to compare with.
        ASSERT_TRUE(WaitUntil([&] { return Int(frames, "plainCalls") >= 10; })) << "no frames";
        ASSERT_EQ(KxEmu_SetDeviceConnected(0, 0), 0);
        ASSERT_TRUE(WaitUntil([&] { return Int(callback, c.counter) >= 1; }))
            << "no report of the disconnect";
        // Has to come before the checks below: once the reporting thread has ended, the count is
        // final and its Java thread must no longer be alive.
        ASSERT_EQ(CallStatus("KX_CC_DestroyHandle", kDestroy, h), 0);  // joins the reporting thread
        EXPECT_EQ(Int(callback, c.counter), 1);
        // Compares pointers, not text, which works because the table holds this same constant. The
        // other class is checked by its counter only.
        if (c.cls == kExceptionRecorder) {
            EXPECT_EQ(Int(callback, "lastMsgType"), 1);
            if (c.withHandle) {
                EXPECT_TRUE(Same(Obj(callback, "lastHandle", KX_HANDLE_SIG), h));
            }
            jobject reporter = LastThread(callback);
            ASSERT_NE(reporter, nullptr);
            // The report must come from a third thread, neither the test's own nor the one that
            // delivers frames.
            EXPECT_FALSE(Same(reporter, CurrentThread(env)));
            EXPECT_FALSE(Same(reporter, LastThread(frames))) << "not the acquisition thread";
            EXPECT_FALSE(IsAlive(env, reporter)) << "the reporting thread was left attached";
        }
    }
}

}  // namespace
