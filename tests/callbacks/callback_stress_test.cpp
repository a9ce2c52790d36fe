// The callback bridges under load: frames at the emulator's top rate, device events, and Java
// calls on the same Handle from two more threads, until DestroyHandle ends it all while frames are
// still arriving; round after round, with the memory of the JVM and of the process held flat.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "callbacks/callback_support.h"
#include "harness/camera.h"

namespace {

using namespace kxtest;
using namespace kxtest::callbacks;

const char* const kHandleOnly = "(" KX_HANDLE_SIG ")I";
const char* const kHandleAndName = "(" KX_HANDLE_SIG "Ljava/lang/String;)I";
const char* const kHolderGetter = "(" KX_HANDLE_SIG "Ljava/lang/Object;)I";
const char* const kFrameEvents[] = {"FrameStart", "ExposureStart", "ExposureEnd", "FrameEnd"};

constexpr int kRounds = 10;
constexpr jint kFramesPerRound = 3000;
constexpr jint kCallsAfterDestroy = 50;  // per calling thread, before it stops
constexpr long long kMiB = 1024 * 1024;
constexpr int kWaitSeconds = 60;

// A Java thread of the test's own calling one holder getter on the Handle over and over. A status
// is 0 while the SDK handle lives and KXCC_E_INVALID_HANDLE once it is destroyed; nothing else,
// and never 0 again after the first refusal.
class Caller {
public:
    Caller(jobject handle, const char* method) : handle_(handle), method_(method) {
        thread_ = std::thread([this] { Run(); });
    }
    ~Caller() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

    std::atomic<int> valid{0}, refused{0}, unexpected{0}, validAfterRefusal{0}, setupFailures{0};

private:
    void Run() {
        JNIEnv* env = nullptr;
        if (kxtest::Vm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
            ++setupFailures;
            return;
        }
        jclass api = env->FindClass(kxtest::kApiClass);
        jclass holderClass = env->FindClass(KX_DEFINES "KX_INT_VALUE_HOLDER");
        jmethodID method = api != nullptr ? env->GetStaticMethodID(api, method_, kHolderGetter) : nullptr;
        jobject holder = holderClass != nullptr
                             ? env->NewObject(holderClass, env->GetMethodID(holderClass, "<init>", "()V"))
                             : nullptr;
        if (env->ExceptionCheck() || method == nullptr || holder == nullptr) {
            env->ExceptionClear();
            ++setupFailures;
        } else {
            while (!stop_) {
                jint status = env->CallStaticIntMethod(api, method, handle_, holder);
                if (env->ExceptionCheck()) {
                    env->ExceptionClear();
                    ++unexpected;
                } else if (status == 0) {
                    ++valid;
                    if (refused > 0) ++validAfterRefusal;
                } else if (status == KXCC_E_INVALID_HANDLE) {
                    ++refused;
                } else {
                    ++unexpected;
                }
            }
        }
        env->DeleteLocalRef(holder);
        env->DeleteLocalRef(holderClass);
        env->DeleteLocalRef(api);
        kxtest::Vm()->DetachCurrentThread();
    }

    jobject handle_;
    const char* method_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class CallbackStress : public CallbackFixture {
protected:
    // The JVM's used heap after full collections, in bytes.
    long long UsedHeap() {
        LocalFrame frame(env);
        jclass system = FindClass("java/lang/System");
        jmethodID gc = env->GetStaticMethodID(system, "gc", "()V");
        for (int i = 0; i < 3; ++i) {
            env->CallStaticVoidMethod(system, gc);
            if (env->ExceptionCheck()) return -1;
        }
        jclass runtimeClass = FindClass("java/lang/Runtime");
        jobject runtime = env->CallStaticObjectMethod(
            runtimeClass, env->GetStaticMethodID(runtimeClass, "getRuntime", "()Ljava/lang/Runtime;"));
        if (env->ExceptionCheck()) return -1;
        jlong total = env->CallLongMethod(runtime, env->GetMethodID(runtimeClass, "totalMemory", "()J"));
        if (env->ExceptionCheck()) return -1;
        jlong free = env->CallLongMethod(runtime, env->GetMethodID(runtimeClass, "freeMemory", "()J"));
        if (env->ExceptionCheck()) return -1;
        return total - free;
    }
    static long long ResidentBytes() {
        long long pages = 0, resident = 0;
        FILE* f = std::fopen("/proc/self/statm", "r");
        if (f == nullptr) return -1;
        int n = std::fscanf(f, "%lld %lld", &pages, &resident);
        std::fclose(f);
        return n == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
    }

    // One round: everything runs at once on a fresh handle until DestroyHandle, which comes while
    // frames are still being delivered.
    void Round(int liveReferencesBefore) {
        LocalFrame frame(env);
        ScopedCamera camera;
        ASSERT_TRUE(camera.Open());
        camera.settings.frameRate = 0;  // as fast as they are taken
        ASSERT_TRUE(camera.Configure(64, 8, KXCC_PIXEL_MONO8));

        jobject h = NewHandle(camera.Handle());
        jobject frames = NewObject(kImageRecorder);
        jobject events = NewObject(kEventRecorder);
        jobject exceptions = NewObject(kExceptionRecorder);
        ASSERT_EQ(CallStatus("KX_CC_RegisterImageCallBack", kImageRegister[0], h, frames), 0);
        ASSERT_EQ(CallStatus("KX_CC_RegisterAllEventCallBack", kAllRegister[1], h, events), 0);
        ASSERT_EQ(CallStatus("KX_CC_RegisterExceptionCallBack", kExceptionRegister[0], h, exceptions), 0);
        for (const char* name : kFrameEvents)
            ASSERT_EQ(CallStatus("KX_CC_EventNotificationOn", kHandleAndName, h, Str(name)), 0) << name;
        ASSERT_EQ(CallStatus("KX_CC_StartGrabbing", kHandleOnly, h), 0);

        jobject shared = env->NewGlobalRef(h);
        {
            Caller timeout(shared, "KX_GIGE_GetGvspTimeoutEx"), waiting(shared, "KX_CC_GetValidImageNumEx");
            ASSERT_TRUE(WaitUntil([&] {
                return Int(frames, "plainCalls") >= kFramesPerRound &&
                       Int(events, "allHandleCalls") >= kFramesPerRound && timeout.valid >= 100 &&
                       waiting.valid >= 100;
            }, kWaitSeconds)) << "frames "
                << Int(frames, "plainCalls") << ", events " << Int(events, "allHandleCalls") << ", calls "
                << timeout.valid.load() << " and " << waiting.valid.load();
            EXPECT_LT(kxtest::LiveLocalReferences() - liveReferencesBefore, 256)
                << "local references pile up on the delivering or calling threads";

            // Destroyed right after a frame is seen to arrive, so that the stream is still running.
            jint seen = Int(frames, "plainCalls");
            ASSERT_TRUE(WaitUntil([&] { return Int(frames, "plainCalls") > seen; }, kWaitSeconds));
            EXPECT_EQ(CallStatus("KX_CC_DestroyHandle", kHandleOnly, h), 0);
            jint framesAtDestroy = Int(frames, "plainCalls"), eventsAtDestroy = Int(events, "allHandleCalls");
            for (const char* field : kContextFields) EXPECT_EQ(Long(h, field), 0) << field;

            // The callers go on against the destroyed handle for a while; no callback may come.
            ASSERT_TRUE(WaitUntil([&] {
                return timeout.refused >= kCallsAfterDestroy && waiting.refused >= kCallsAfterDestroy;
            }, kWaitSeconds));
            timeout.Stop();
            waiting.Stop();
            EXPECT_EQ(Int(frames, "plainCalls"), framesAtDestroy)
                << "a frame arrived after DestroyHandle returned";
            EXPECT_EQ(Int(events, "allHandleCalls"), eventsAtDestroy)
                << "an event arrived after DestroyHandle returned";
            for (Caller* c : {&timeout, &waiting}) {
                EXPECT_EQ(c->setupFailures.load(), 0);
                EXPECT_EQ(c->unexpected.load(), 0)
                    << "a status other than 0 or KXCC_E_INVALID_HANDLE, or an exception";
                EXPECT_EQ(c->validAfterRefusal.load(), 0) << "the destroyed handle answered again";
            }
        }
        env->DeleteGlobalRef(shared);
        EXPECT_EQ(Int(frames, "irregular"), 0) << "frames lost, repeated or out of order";
        EXPECT_EQ(Int(exceptions, "plainCalls"), 0);
    }
};

TEST_F(CallbackStress, FramesEventsAndCallsRaceDestroyHandleWithMemoryHeldFlat) {
    long long heap[kRounds], resident[kRounds];
    int liveReferences = kxtest::LiveLocalReferences();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        Round(liveReferences);
        if (HasFatalFailure()) return;
        heap[round] = UsedHeap();
        resident[round] = ResidentBytes();
        ASSERT_GE(heap[round], 0);
        ASSERT_GE(resident[round], 0);
    }
    // Round 1, not 0: the first round loads classes and warms the JIT and the allocators.
    EXPECT_LT(heap[kRounds - 1] - heap[1], 32 * kMiB)
        << "used heap " << heap[1] / kMiB << " MiB after round 1, " << heap[kRounds - 1] / kMiB
        << " MiB after the last";
    EXPECT_LT(resident[kRounds - 1] - resident[1], 32 * kMiB)
        << "resident " << resident[1] / kMiB << " MiB after round 1, " << resident[kRounds - 1] / kMiB
        << " MiB after the last";
    EXPECT_EQ(kxtest::LiveLocalReferences(), liveReferences) << "local references left behind";
}

}  // namespace
