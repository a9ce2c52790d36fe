// The emulator's threads, through the plain C variants: stopping, closing, destroying and
// (un)registering from inside an image, event or exception callback, of the calling handle or of
// another, returns and leaves the process sound; from an application thread the same calls wait
// for the handle's callbacks; the threads leave the JVM as they entered it; and a process that
// exits while grabbing ends cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kxemu/control.h"

namespace {

template <typename F>
bool WaitFor(F done) {
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

enum Kind { kImage, kEvent, kException, kKinds };
const char* const kKindNames[] = {"image", "event", "exception"};

enum class Action { Stop, Close, Destroy, Register, Unregister };
const char* const kActionNames[] = {"stop", "close", "destroy", "register", "unregister"};

struct Scene;

// A grabbing handle of the test with an image, an all-event and an exception callback.
struct Camera {
    void* h = nullptr;
    Scene* scene = nullptr;
    std::atomic<int> calls[kKinds]{};
    std::atomic<int> callsAfter[kKinds]{};  // begun once the scene's action had returned
    std::atomic<int> secondCalls{0};        // of the callback that the action registered
};

// One call made from inside the first callback of `trigger` kind on `actor`.
struct Scene {
    Camera* actor = nullptr;
    Kind trigger = kImage;
    Action action = Action::Stop;
    Kind slot = kImage;  // the registration a Register or Unregister changes
    Camera* target = nullptr;
    std::atomic<bool> claimed{false}, acted{false};
    std::atomic<int> status{-1};
};

void OnSecondImage(unsigned char*, KX_FRAME_OUT_INFO*, void* user) {
    ++static_cast<Camera*>(user)->secondCalls;
}
void OnSecondEvent(KX_EVENT_OUT_INFO*, void* user) {
    ++static_cast<Camera*>(user)->secondCalls;
}
void OnSecondException(unsigned int, void* user) {
    ++static_cast<Camera*>(user)->secondCalls;
}

int Register(Camera& c, Kind slot, bool second) {
    switch (slot) {
        case kImage:
            return KX_CC_RegisterImageCallBackEx(c.h, second ? OnSecondImage : nullptr, &c);
        case kEvent:
            return KX_CC_RegisterAllEventCallBack(c.h, second ? OnSecondEvent : nullptr, &c);
        default:
            return KX_CC_RegisterExceptionCallBack(c.h, second ? OnSecondException : nullptr, &c);
    }
}

int Perform(Scene& s) {
    switch (s.action) {
        case Action::Stop:
            return KX_CC_StopGrabbing(s.target->h);
        case Action::Close:
            return KX_CC_CloseDevice(s.target->h);
        case Action::Destroy:
            return KX_CC_DestroyHandle(s.target->h);
        case Action::Register:
            return Register(*s.target, s.slot, true);
        case Action::Unregister:
            return Register(*s.target, s.slot, false);
    }
    return -1;
}

void Enter(Camera* c, Kind kind) {
    Scene& s = *c->scene;
    if (s.acted) ++c->callsAfter[kind];
    ++c->calls[kind];
    if (c != s.actor || kind != s.trigger || s.claimed.exchange(true)) return;
    s.status = Perform(s);
    s.acted = true;
}

void OnImage(unsigned char*, KX_FRAME_OUT_INFO*, void* user) {
    Enter(static_cast<Camera*>(user), kImage);
}
void OnEvent(KX_EVENT_OUT_INFO*, void* user) {
    Enter(static_cast<Camera*>(user), kEvent);
}
void OnException(unsigned int, void* user) {
    Enter(static_cast<Camera*>(user), kException);
}

// Declared after what the callbacks use, so that every thread has ended before that goes, on every
// way out of the scope.
struct EndThreadsHere {
    ~EndThreadsHere() { KxEmu_Reset(); }
};

class EmulatorThreads : public ::testing::Test {
  protected:
    void SetUp() override { KxEmu_Reset(); }
    void TearDown() override { KxEmu_Reset(); }

    // Opens the device at `index` and grabs small frames at 1 kHz into every callback of `c`,
    // with two device events per frame.
    static void Grab(Camera& c, unsigned int index, Scene* scene) {
        c.scene = scene;
        c.h = KxEmu_CreateHandleForDevice(index);
        ASSERT_EQ(KX_CC_OpenDevice(c.h, KXCC_ACCESS_EXCLUSIVE, 0), 0);
        KXEMU_IMAGE_SETTINGS s{};
        ASSERT_EQ(KxEmu_GetImageSettings(c.h, &s), 0);
        s.width = 64;
        s.height = 8;
        s.frameRate = 1000;
        ASSERT_EQ(KxEmu_SetImageSettings(c.h, &s), 0);
        ASSERT_EQ(KX_CC_RegisterImageCallBackEx(c.h, OnImage, &c), 0);
        ASSERT_EQ(KX_CC_RegisterAllEventCallBack(c.h, OnEvent, &c), 0);
        ASSERT_EQ(KX_CC_RegisterExceptionCallBack(c.h, OnException, &c), 0);
        ASSERT_EQ(KX_CC_EventNotificationOn(c.h, "FrameStart"), 0);
        ASSERT_EQ(KX_CC_EventNotificationOn(c.h, "FrameEnd"), 0);
        ASSERT_EQ(KX_CC_StartGrabbing(c.h), 0);
    }

    // Waits until `w` has had `frames` more frames: time passes by the emulator's own clock.
    static bool MoreFrames(Camera& w, int frames) {
        int now = w.calls[kImage];
        return WaitFor([&] { return w.calls[kImage] >= now + frames; });
    }
};

struct Case {
    Kind trigger;
    bool same;  // the call is on the handle whose callback makes it
    Action action;
    Kind slot;

    std::string Name() const {
        std::string name = std::string(kActionNames[int(action)]);
        if (action == Action::Register || action == Action::Unregister)
            name += std::string(" ") + kKindNames[slot];
        return name + (same ? " of its own handle" : " of another handle") + " inside the " +
               kKindNames[trigger] + " callback";
    }
    // A handle whose device is lost refuses what needs the device.
    int Expected() const {
        bool needsDevice = action == Action::Stop || action == Action::Close;
        return trigger == kException && same && needsDevice ? KXCC_E_NOT_CONNECTED : KXCC_OK;
    }
    bool Silences(Kind k) const {
        switch (action) {
            case Action::Stop:
            case Action::Close:
                return k != kException;
            case Action::Destroy:
                return true;
            default:
                return k == slot;
        }
    }
    // The target's grab goes on, so a new image or event callback hears from it.
    bool SecondHears() const {
        return action == Action::Register && slot != kException && !(trigger == kException && same);
    }
};

std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (Kind trigger : {kImage, kEvent, kException})
        for (bool same : {true, false}) {
            for (Action a : {Action::Stop, Action::Close, Action::Destroy})
                cases.push_back({trigger, same, a, kImage});
            for (Action a : {Action::Register, Action::Unregister})
                for (Kind slot : {kImage, kEvent, kException}) cases.push_back({trigger, same, a, slot});
        }
    return cases;
}

// A call that ends callbacks silences them once it returns: on the calling handle after the
// running callback, on another handle after at most the one it was already making.
TEST_F(EmulatorThreads, CallsFromInsideCallbacksReturnAndTakeEffectWhenTheCallbackReturns) {
    for (const Case& c : AllCases()) {
        SCOPED_TRACE(c.Name());
        KxEmu_Reset();
        Scene scene;
        Camera actor, other, witness;
        EndThreadsHere end;
        scene.actor = &actor;
        scene.trigger = c.trigger;
        scene.action = c.action;
        scene.slot = c.slot;
        scene.target = c.same ? &actor : &other;
        ASSERT_NO_FATAL_FAILURE(Grab(actor, 0, &scene));
        ASSERT_NO_FATAL_FAILURE(Grab(other, 1, &scene));
        ASSERT_NO_FATAL_FAILURE(Grab(witness, 2, &scene));
        if (c.trigger == kException) {
            ASSERT_EQ(KxEmu_SetDeviceConnected(0, 0), 0);
        }

        ASSERT_TRUE(WaitFor([&] { return scene.acted.load(); })) << "the call did not return";
        ASSERT_TRUE(MoreFrames(witness, 10));
        if (c.SecondHears()) {
            EXPECT_TRUE(WaitFor([&] { return scene.target->secondCalls > 0; }));
        }
        KxEmu_Reset();

        EXPECT_EQ(scene.status, c.Expected());
        int after = 0;
        for (Kind k : {kImage, kEvent, kException})
            if (c.Silences(k)) after += scene.target->callsAfter[k];
        EXPECT_LE(after, c.same ? 0 : 1) << "callbacks begun after the call returned";
    }
}

struct Partner {
    void* self = nullptr;
    void* other = nullptr;
    std::atomic<int>* inside = nullptr;
    std::atomic<bool> claimed{false}, acted{false};
    std::atomic<int> status{-1};
};

// Both inside their callbacks at once, each stops the other.
void StopThePartner(unsigned char*, KX_FRAME_OUT_INFO*, void* user) {
    auto* p = static_cast<Partner*>(user);
    if (p->claimed.exchange(true)) return;
    ++*p->inside;
    for (int i = 0; i < 2000 && *p->inside < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    p->status = KX_CC_StopGrabbing(p->other);
    p->acted = true;
}

TEST_F(EmulatorThreads, TwoHandlesWhoseImageCallbacksStopEachOther) {
    std::atomic<int> inside{0};
    Partner a, b;
    EndThreadsHere end;
    a.self = b.other = KxEmu_CreateHandleForDevice(0);
    b.self = a.other = KxEmu_CreateHandleForDevice(1);
    for (Partner* p : {&a, &b}) {
        p->inside = &inside;
        ASSERT_EQ(KX_CC_OpenDevice(p->self, KXCC_ACCESS_EXCLUSIVE, 0), 0);
        ASSERT_EQ(KX_CC_RegisterImageCallBackEx(p->self, StopThePartner, p), 0);
    }
    for (Partner* p : {&a, &b}) ASSERT_EQ(KX_CC_StartGrabbing(p->self), 0);
    ASSERT_TRUE(WaitFor([&] { return a.acted && b.acted; })) << "the stops did not return";
    EXPECT_EQ(inside.load(), 2);
    EXPECT_EQ(a.status, KXCC_OK);
    EXPECT_EQ(b.status, KXCC_OK);
    unsigned waiting = 0;
    EXPECT_EQ(KX_CC_GetValidImageNum(a.self, &waiting), 0) << "the handle is open and usable";
    EXPECT_EQ(KX_CC_StartGrabbing(a.self), 0);
}

struct Restart {
    void* h = nullptr;
    Action end = Action::Stop;  // Stop, or Close
    bool restartInside = false;
    std::atomic<int> firstFrames{0};  // frames numbered 1: one per grab
    std::atomic<bool> claimed{false}, acted{false};
    std::atomic<int> endStatus{-1}, startStatus{-1};
};

int StartAgain(Restart& r) {
    if (r.end == Action::Close) {
        if (int status = KX_CC_OpenDevice(r.h, KXCC_ACCESS_EXCLUSIVE, 0)) return status;
    }
    return KX_CC_StartGrabbing(r.h);
}

void EndOnFirstFrame(unsigned char*, KX_FRAME_OUT_INFO* info, void* user) {
    auto* r = static_cast<Restart*>(user);
    if (info->frameNum == 1) ++r->firstFrames;
    if (r->claimed.exchange(true)) return;
    r->endStatus = r->end == Action::Stop ? KX_CC_StopGrabbing(r->h) : KX_CC_CloseDevice(r->h);
    if (r->restartInside) r->startStatus = StartAgain(*r);
    r->acted = true;
}

TEST_F(EmulatorThreads, GrabbingStartsAgainAfterAStopFromInsideACallback) {
    for (Action end : {Action::Stop, Action::Close}) {
        for (bool restartInside : {false, true}) {
            SCOPED_TRACE(std::string(kActionNames[int(end)]) +
                         (restartInside ? ", started again inside" : ", then started"));
            KxEmu_Reset();
            Restart r;
            EndThreadsHere threadsEnd;
            r.end = end;
            r.restartInside = restartInside;
            r.h = KxEmu_CreateHandleForDevice(0);
            ASSERT_EQ(KX_CC_OpenDevice(r.h, KXCC_ACCESS_EXCLUSIVE, 0), 0);
            ASSERT_EQ(KX_CC_RegisterImageCallBackEx(r.h, EndOnFirstFrame, &r), 0);
            ASSERT_EQ(KX_CC_StartGrabbing(r.h), 0);
            ASSERT_TRUE(WaitFor([&] { return r.acted.load(); }));
            if (!restartInside) r.startStatus = StartAgain(r);
            EXPECT_EQ(r.endStatus, KXCC_OK);
            EXPECT_EQ(r.startStatus, KXCC_OK);
            EXPECT_TRUE(WaitFor([&] { return r.firstFrames >= 2; }))
                << "the new grab delivers from its first frame";
            EXPECT_EQ(KX_CC_StopGrabbing(r.h), KXCC_OK);
        }
    }
}

struct Delivery {
    void* h = nullptr;
    std::atomic<int> calls{0}, inside{0}, late{0};
    std::atomic<bool> destroyed{false};
};

// Calls into the SDK on its own handle while an application thread destroys it.
void CallIn(unsigned char*, KX_FRAME_OUT_INFO*, void* user) {
    auto* d = static_cast<Delivery*>(user);
    ++d->inside;
    if (d->destroyed) ++d->late;
    unsigned waiting = 0;
    KX_CC_GetValidImageNum(d->h, &waiting);
    KXEMU_IMAGE_SETTINGS s{};
    KxEmu_GetImageSettings(d->h, &s);
    KX_CC_SetGrabStrategy(d->h, KXCC_GRAB_LATEST_IMAGES);
    ++d->calls;
    --d->inside;
}

TEST_F(EmulatorThreads, DestroyFromAnotherApplicationThreadWaitsForCallbacksThatCallIn) {
    for (int round = 0; round < 20; ++round) {
        Delivery d;
        EndThreadsHere end;
        d.h = KxEmu_CreateHandleForDevice(1);
        ASSERT_EQ(KX_CC_OpenDevice(d.h, KXCC_ACCESS_EXCLUSIVE, 0), 0);
        ASSERT_EQ(KX_CC_RegisterImageCallBackEx(d.h, CallIn, &d), 0);
        ASSERT_EQ(KX_CC_StartGrabbing(d.h), 0);
        ASSERT_TRUE(WaitFor([&] { return d.calls >= 3; }));
        int status = -1, insideAtReturn = -1;
        std::thread destroyer([&] {
            status = KX_CC_DestroyHandle(d.h);
            insideAtReturn = d.inside;
            d.destroyed = true;
        });
        destroyer.join();
        EXPECT_EQ(status, KXCC_OK);
        EXPECT_EQ(insideAtReturn, 0);
        EXPECT_EQ(d.late.load(), 0);
    }
}

// A fake JVM's attach and detach functions, recording the threads.
struct AttachLog {
    std::mutex m;
    std::vector<std::thread::id> attached, detached;
};
AttachLog g_attachLog;
int g_fakeEnv, g_fakeVm;

JNIEnv* FakeAttach(JavaVM*) {
    std::lock_guard<std::mutex> lock(g_attachLog.m);
    g_attachLog.attached.push_back(std::this_thread::get_id());
    return reinterpret_cast<JNIEnv*>(&g_fakeEnv);
}

int FakeDetach(JavaVM*) {
    std::lock_guard<std::mutex> lock(g_attachLog.m);
    g_attachLog.detached.push_back(std::this_thread::get_id());
    return 0;
}

struct JavaSide {
    void* h = nullptr;
    Action action = Action::Stop;
    std::atomic<bool> claimed{false}, acted{false}, envSeen{true};
    std::atomic<int> status{-1};
};

void ActOnOwnHandle(JavaSide* j, JNIEnv* env) {
    if (env != reinterpret_cast<JNIEnv*>(&g_fakeEnv)) j->envSeen = false;
    if (j->claimed.exchange(true)) return;
    j->status = j->action == Action::Stop ? KX_CC_StopGrabbing(j->h) : KX_CC_DestroyHandle(j->h);
    j->acted = true;
}

void OnJavaImage(unsigned char*, KX_FRAME_OUT_INFO*, JNIEnv* env, void* user) {
    ActOnOwnHandle(static_cast<JavaSide*>(user), env);
}
void OnJavaEvent(KX_EVENT_OUT_INFO*, JNIEnv* env, void* user) {
    ActOnOwnHandle(static_cast<JavaSide*>(user), env);
}

class EmulatorThreadsInJvm : public EmulatorThreads {
  protected:
    void SetUp() override {
        KxEmu_GetAttachDetach(&attach_, &detach_, &vm_);
        ASSERT_EQ(
            KX_CC_RegisterJavaAttachDetach(FakeAttach, FakeDetach, reinterpret_cast<JavaVM*>(&g_fakeVm)), 0);
        EmulatorThreads::SetUp();
    }
    void TearDown() override {
        EmulatorThreads::TearDown();
        // The product's own functions, when it registered them, come back for the tests after.
        if (attach_ != nullptr) KX_CC_RegisterJavaAttachDetach(attach_, detach_, vm_);
    }

  private:
    KXCC_ATTACH_FN attach_ = nullptr;
    KXCC_DETACH_FN detach_ = nullptr;
    JavaVM* vm_ = nullptr;
};

// The producer enters the JVM for its first Java callback and leaves it when it ends, also when
// the callback stopped or destroyed the handle.
TEST_F(EmulatorThreadsInJvm, AThreadEndedFromInsideItsJavaCallbackDetaches) {
    for (Action action : {Action::Stop, Action::Destroy}) {
        for (Kind kind : {kImage, kEvent}) {
            SCOPED_TRACE(std::string(kActionNames[int(action)]) + " inside the " + kKindNames[kind] +
                         " callback");
            {
                std::lock_guard<std::mutex> lock(g_attachLog.m);
                g_attachLog.attached.clear();
                g_attachLog.detached.clear();
            }
            JavaSide j;
            EndThreadsHere end;
            j.action = action;
            j.h = KxEmu_CreateHandleForDevice(0);
            ASSERT_EQ(KX_CC_OpenDevice(j.h, KXCC_ACCESS_EXCLUSIVE, 0), 0);
            if (kind == kImage) {
                ASSERT_EQ(KX_CC_RegisterImageCallBackExJava(j.h, OnJavaImage, &j), 0);
            } else {
                ASSERT_EQ(KX_CC_RegisterAllEventCallBackJava(j.h, OnJavaEvent, &j), 0);
                ASSERT_EQ(KX_CC_EventNotificationOn(j.h, "FrameStart"), 0);
            }
            ASSERT_EQ(KX_CC_StartGrabbing(j.h), 0);
            ASSERT_TRUE(WaitFor([&] { return j.acted.load(); }));
            KxEmu_Reset();  // returns when every thread has ended
            EXPECT_EQ(j.status, KXCC_OK);
            EXPECT_TRUE(j.envSeen) << "a Java callback gets the attached thread's JNIEnv";
            std::lock_guard<std::mutex> lock(g_attachLog.m);
            ASSERT_EQ(g_attachLog.attached.size(), 1u);
            EXPECT_EQ(g_attachLog.detached, g_attachLog.attached)
                << "detached once, by the thread that attached";
        }
    }
}

std::atomic<int> g_exitFrames{0};
// Made before main, as an application's globals are.
std::vector<unsigned char> g_exitSink(4096);

void IntoAGlobal(unsigned char* data, KX_FRAME_OUT_INFO* info, void*) {
    g_exitSink[info->frameNum % g_exitSink.size()] = data[0];
    ++g_exitFrames;
}

// An exit handler of the application, registered before it grabs and so run after the
// emulator's: a callback still running then could reach what exit frees next.
void NoFrameOnceExitHasBegun() {
    int seen = g_exitFrames;
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (g_exitFrames != seen) std::_Exit(4);
    }
}

TEST(EmulatorExit, AProcessThatExitsWhileACallbackRunsEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atexit(NoFrameOnceExitHasBegun);
            KxEmu_Reset();
            void* h = KxEmu_CreateHandleForDevice(0);
            KX_CC_OpenDevice(h, KXCC_ACCESS_EXCLUSIVE, 0);
            KX_CC_RegisterImageCallBackEx(h, IntoAGlobal, nullptr);
            KX_CC_StartGrabbing(h);
            WaitFor([] { return g_exitFrames >= 100; });
            std::exit(g_exitFrames >= 100 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
