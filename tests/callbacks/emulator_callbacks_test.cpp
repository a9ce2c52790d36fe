// The emulator's callback delivery: frames, events and exceptions, through the plain C registrations.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness/camera.h"
#include "kxemu/control.h"

namespace {

// Plain C callbacks append what SDK threads deliver to a shared Seen record, and the tests start
// an emulated camera, poll that record with WaitFor and check it. The mutex guards the vectors and
// firstByte, while the exception count and message are atomic. Registration comes before
// StartGrabbing, so that the first frame or event is caught too. The destroy test keeps a counter
// of its own instead, to see whether a callback is still running.
struct Seen {
    std::mutex m;
    std::vector<uint32_t> frames;
    std::vector<std::string> named, all;
    std::atomic<unsigned> exceptions{0};
    std::atomic<unsigned> lastMessage{0};
    std::thread::id exceptionThread;
    // Starts above any byte value, so a run without frames cannot pass for a pixel.
    uint32_t firstByte = 0xFFFF;
};

void OnFrame(unsigned char* data, KX_FRAME_OUT_INFO* info, void* user) {
    auto* s = static_cast<Seen*>(user);
    std::lock_guard<std::mutex> lock(s->m);
    if (s->frames.empty()) s->firstByte = data[0];
    s->frames.push_back(info->frameNum);
}

void OnNamed(KX_EVENT_OUT_INFO* e, void* user) {
    auto* s = static_cast<Seen*>(user);
    std::lock_guard<std::mutex> lock(s->m);
    uint32_t frame;
    // The payload opens with a 32-bit frame number that must equal blockIdLow; memcpy reads it
    // without assuming alignment.
    std::memcpy(&frame, e->eventData, 4);
    EXPECT_EQ(frame, e->blockIdLow);
    EXPECT_EQ(e->eventDataSize, 8u);
    s->named.push_back(e->eventName);
}

void OnAll(KX_EVENT_OUT_INFO* e, void* user) {
    auto* s = static_cast<Seen*>(user);
    std::lock_guard<std::mutex> lock(s->m);
    s->all.push_back(e->eventName);
}

void OnException(unsigned int msg, void* user) {
    auto* s = static_cast<Seen*>(user);
    s->exceptionThread = std::this_thread::get_id();
    s->lastMessage = msg;
    // Counted last: the test reads the non-atomic exceptionThread only after it sees this count at
    // 1.
    ++s->exceptions;
}

template <typename F>
bool WaitFor(F done) {
    // Gives up after 500 sleeps of 10 ms, about 5 seconds; the final call still catches a
    // condition met during the last sleep.
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

class Callbacks : public kxtest::CameraTest {
protected:
    Seen seen;
};

TEST_F(Callbacks, FramesGoToTheImageCallbackInsteadOfTheQueue) {
    ASSERT_EQ(KX_CC_RegisterImageCallBackEx(h, OnFrame, &seen), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(seen.m);
        return seen.frames.size() >= 50;
    }));
    // Stop before locking: it waits for a running callback, which may itself need the mutex.
    ASSERT_EQ(KX_CC_StopGrabbing(h), 0);
    std::lock_guard<std::mutex> lock(seen.m);
    // Numbering starts at 1 without gaps, so frames[49] must be 50.
    for (size_t i = 0; i < seen.frames.size(); ++i) ASSERT_EQ(seen.frames[i], i + 1);
    EXPECT_EQ(seen.firstByte, 3u) << "pattern of frame 1 at (0, 0)";
    // Nonzero at first, so the 0 expected below must come from the call.
    unsigned waiting = 9;
    EXPECT_EQ(KX_CC_GetValidImageNum(h, &waiting), 0);
    EXPECT_EQ(waiting, 0u);
}

TEST_F(Callbacks, EventsReachTheNamedAndTheAllEventCallbacks) {
    ASSERT_EQ(KX_CC_RegisterEventCallBackEx(h, "ExposureEnd", OnNamed, &seen), 0);
    ASSERT_EQ(KX_CC_RegisterAllEventCallBack(h, OnAll, &seen), 0);
    EXPECT_EQ(KX_CC_RegisterEventCallBackEx(h, "NoSuchEvent", OnNamed, &seen), KXCC_E_NOT_FOUND);
    ASSERT_EQ(KX_CC_EventNotificationOn(h, "ExposureEnd"), 0);
    // FrameStart has no named callback, so only OnAll hears it.
    ASSERT_EQ(KX_CC_EventNotificationOn(h, "FrameStart"), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buf(640 * 480);
    KX_FRAME_OUT_INFO info{};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 1000), 0);
    ASSERT_EQ(KX_CC_StopGrabbing(h), 0);
    std::lock_guard<std::mutex> lock(seen.m);
    ASSERT_GE(seen.named.size(), 3u);
    for (const std::string& n : seen.named) EXPECT_EQ(n, "ExposureEnd");
    // Three frames with two enabled events each make 6; the camera may have begun further frames
    // before the stop.
    ASSERT_GE(seen.all.size(), 6u);
    EXPECT_EQ(seen.all[0], "FrameStart");
    EXPECT_EQ(seen.all[1], "ExposureEnd");
}

// A camera raises its events whether or not the host takes the frames.
TEST_F(Callbacks, EventsKeepComingWhileNobodyTakesFrames) {
    camera.settings.frameRate = 1000;
    ASSERT_TRUE(camera.Apply());
    ASSERT_EQ(KX_CC_RegisterAllEventCallBack(h, OnAll, &seen), 0);
    ASSERT_EQ(KX_CC_EventNotificationOn(h, "ExposureEnd"), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(seen.m);
        // One event type is enabled, so 20 entries mean far more exposures than the pool has
        // buffers.
        return seen.all.size() >= 20;
    })) << "the pool holds 3 frames; events must not stop with it";
    ASSERT_EQ(KX_CC_StopGrabbing(h), 0);
}

TEST_F(Callbacks, DisconnectRaisesTheExceptionCallbackOnAThreadOfItsOwn) {
    ASSERT_EQ(KX_CC_RegisterExceptionCallBack(h, OnException, &seen), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    ASSERT_EQ(KxEmu_SetDeviceConnected(0, 0), 0);
    ASSERT_TRUE(WaitFor([&] { return seen.exceptions.load() == 1; }));
    EXPECT_EQ(seen.lastMessage.load(), KXCC_EXCEPTION_DEVICE_DISCONNECTED);
    EXPECT_NE(seen.exceptionThread, std::this_thread::get_id());
    EXPECT_EQ(KX_CC_IsDeviceConnected(h), 0);
    // With the device gone a stop is refused, yet the handle must still be destroyable.
    EXPECT_EQ(KX_CC_StopGrabbing(h), KXCC_E_NOT_CONNECTED);
    EXPECT_EQ(KX_CC_DestroyHandle(h), 0);
}

// Destroying a handle while frames arrive returns only when no callback can run any more.
TEST_F(Callbacks, DestroyWaitsForTheCallbacks) {
    for (int round = 0; round < 20; ++round) {
        kxtest::ScopedCamera camera;
        ASSERT_TRUE(camera.Open(1));
        void* g = camera.Handle();
        std::atomic<int> inside{0};
        auto busy = [](unsigned char*, KX_FRAME_OUT_INFO*, void* user) {
            auto* n = static_cast<std::atomic<int>*>(user);
            ++*n;
            // Lengthens each callback so that the destroy is likely to land inside one.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            --*n;
        };
        ASSERT_EQ(KX_CC_RegisterImageCallBackEx(g, busy, &inside), 0);
        ASSERT_EQ(KX_CC_StartGrabbing(g), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(KX_CC_DestroyHandle(g), 0);
        // A callback outliving the destroy would leave this at 1.
        EXPECT_EQ(inside.load(), 0);
    }
}

}  // namespace
