/*
 * Delivers a handle's frames, frame events and exceptions to the callbacks registered on it.
 * Registration finds the handle under the emulator's lock, then writes a slot under the callbacks'
 * own mutex; delivery copies that slot under the same mutex and calls it after letting go, so a
 * callback may itself register another without deadlock. Image and event callbacks run on the
 * delivering thread, which attaches to the JVM at its first Java callback and detaches in
 * ThreadEnds, while exceptions get threads that JoinNotifiers waits for.
 */
#include "callbacks.h"

#include <cstring>

#include "dispatch.h"
#include "emulator.h"

namespace kxemu {
namespace {

struct KnownEvent {
    const char* name;
    uint16_t id;
};
const KnownEvent kEvents[] = {{"ExposureStart", 0x9000}, {"ExposureEnd", 0x9001}, {"FrameStart", 0x9002},
                              {"FrameEnd", 0x9003},      {"AcquisitionStart", 0x9004},
                              {"AcquisitionEnd", 0x9005}, {"FrameTrigger", 0x9006}};
// Raised once per frame, in this order, when notification is on.
const char* const kFrameEvents[] = {"FrameStart", "ExposureStart", "ExposureEnd", "FrameEnd"};

// The producer thread enters the JVM through the attach function the product registered, once,
// and leaves it when the thread ends.
thread_local bool t_attached = false;
// May be null while t_attached is true: an attach that failed or was not registered is remembered
// too, and not tried again on this thread.
thread_local JNIEnv* t_env = nullptr;

// Takes the emulator's lock, so a caller must not hold it. The function and VM are copied out
// first, and the attach runs with the lock free.
JNIEnv* ThreadEnv() {
    if (!t_attached) {
        Emulator& emu = Emulator::Get();
        KXCC_ATTACH_FN attach;
        JavaVM* vm;
        {
            std::lock_guard<std::mutex> lock(emu.mutex);
            attach = emu.attach;
            vm = emu.vm;
        }
        t_env = attach != nullptr && vm != nullptr ? attach(vm) : nullptr;
        t_attached = true;
    }
    return t_env;
}

// The Java form wins if both are set, and an empty slot is passed over, so callers need not check
// each one.
void Raise(const HandleCallbacks::Event& slot, KX_EVENT_OUT_INFO* event) {
    if (slot.java != nullptr)
        slot.java(event, ThreadEnv(), slot.user);
    else if (slot.plain != nullptr)
        slot.plain(event, slot.user);
}

}  // namespace

// Matches case and spelling exactly. Zero is no entry's id, which lets SetNamed use it as the test
// for an unknown name.
uint16_t EventId(const std::string& name) {
    for (const KnownEvent& e : kEvents)
        if (name == e.name) return e.id;
    return 0;
}

HandleCallbacks::~HandleCallbacks() { JoinNotifiers(); }

// Returns whether a callback took the frame; false means none was registered and the frame was
// left untouched.
bool HandleCallbacks::DeliverImage(FrameNode& node) {
    Image slot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        slot = image;
    }
    unsigned char* data = const_cast<unsigned char*>(node.data);
    if (slot.java != nullptr) {
        slot.java(data, &node.info, ThreadEnv(), slot.user);
        return true;
    }
    if (slot.plain != nullptr) {
        slot.plain(data, &node.info, slot.user);
        return true;
    }
    return false;
}

// For each enabled event the callback under its name runs first, then the one for all events, both
// with the same event struct. Slots are read afresh for every event, so a change made inside a
// FrameStart callback already counts for ExposureStart.
void HandleCallbacks::AfterFrame(const KX_FRAME_OUT_INFO& frame) {
    for (const char* name : kFrameEvents) {
        Event byName, any;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (enabledEvents.count(name) == 0) continue;
            auto it = named.find(name);
            if (it != named.end()) byName = it->second;
            any = all;
        }
        if (!byName.set() && !any.set()) continue;
        KX_EVENT_OUT_INFO event{};
        // The struct was zeroed and the last byte is left out of the copy, so the name stays
        // terminated even when cut short.
        std::strncpy(event.eventName, name, sizeof event.eventName - 1);
        event.eventID = EventId(name);
        event.streamChannel = 0;
        event.blockIdLow = frame.frameNum;
        event.timestampHigh = frame.devTimeStampHigh;
        event.timestampLow = frame.devTimeStampLow;
        // Eight bytes of payload: the frame number in bytes 0 to 3, the exposure time in 4 to 7,
        // in host byte order. They live on this stack frame, so a callback that needs them later
        // must copy them.
        unsigned char data[8];
        std::memcpy(data, &frame.frameNum, 4);
        std::memcpy(data + 4, &frame.exposureTime, 4);
        event.eventData = data;
        event.eventDataSize = sizeof data;
        Raise(byName, &event);
        Raise(any, &event);
    }
}

// Must run on the thread that made the callbacks, since the attachment is thread-local. Clearing
// the flag first makes a second call do nothing, and detach is called only if attach gave an
// environment.
void HandleCallbacks::ThreadEnds() {
    if (!t_attached) return;
    t_attached = false;
    if (t_env == nullptr) return;
    t_env = nullptr;
    Emulator& emu = Emulator::Get();
    KXCC_DETACH_FN detach;
    JavaVM* vm;
    {
        std::lock_guard<std::mutex> lock(emu.mutex);
        detach = emu.detach;
        vm = emu.vm;
    }
    if (detach != nullptr && vm != nullptr) detach(vm);
}

void HandleCallbacks::RaiseException(unsigned int msgType) {
    Exception slot;
    {
        std::lock_guard<std::mutex> lock(mutex);
        slot = exception;
    }
    if (slot.fn == nullptr) return;
    // A thread of its own, without a JNIEnv, as a lost device is noticed by the SDK's watchdog.
    std::lock_guard<std::mutex> lock(mutex);
    // The slot is captured by value, so registering another callback later does not change what
    // this thread calls. The lock guards the list against JoinNotifiers.
    notifiers_.emplace_back([slot, msgType] { slot.fn(msgType, slot.user); });
}

void HandleCallbacks::JoinNotifiers() {
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The threads are taken out under the lock but joined without it: a notifier's callback
        // that registers something needs this mutex, and joining while holding it would hang both.
        threads.swap(notifiers_);
    }
    for (std::thread& t : threads) t.join();
}

namespace {

// Changes a slot of a live handle under the callbacks' own lock.
template <typename F>
int WithCallbacks(void* h, F&& f) {
    // Shared ownership keeps the callbacks alive once the emulator's lock is released, even if the
    // handle is destroyed meanwhile. The two locks are held one after the other, not nested.
    std::shared_ptr<HandleCallbacks> callbacks;
    {
        Emulator& emu = Emulator::Get();
        std::lock_guard<std::mutex> lock(emu.mutex);
        HandleRecord* r = emu.FindLocked(h);
        if (r == nullptr) return KXCC_E_INVALID_HANDLE;
        callbacks = r->callbacks;
    }
    std::lock_guard<std::mutex> lock(callbacks->mutex);
    return f(*callbacks);
}

// The name is checked before the handle, so an unknown name gives KXCC_E_NOT_FOUND even with an
// invalid handle. Null functions store an empty slot, which delivery skips.
int SetNamed(void* h, const char* name, KXCC_EVENT_CALLBACK_JAVA java, KXCC_EVENT_CALLBACK plain, void* user) {
    if (name == nullptr) return KXCC_E_PARAMETER;
    if (EventId(name) == 0) return KXCC_E_NOT_FOUND;
    return WithCallbacks(h, [&](HandleCallbacks& c) {
        c.named[name] = HandleCallbacks::Event{java, plain, user};
        return KXCC_OK;
    });
}

}  // namespace

namespace impl {

int KX_CC_RegisterImageCallBackExJava(void* h, KXCC_IMAGE_CALLBACK_JAVA fn, void* user) {
    return WithCallbacks(h, [&](HandleCallbacks& c) {
        // The whole slot is replaced, so a Java callback displaces a plain one and the reverse; a
        // null function clears the user pointer as well.
        c.image = HandleCallbacks::Image{fn, nullptr, fn ? user : nullptr};
        return KXCC_OK;
    });
}

int KX_CC_RegisterImageCallBackEx(void* h, KXCC_IMAGE_CALLBACK fn, void* user) {
    return WithCallbacks(h, [&](HandleCallbacks& c) {
        c.image = HandleCallbacks::Image{nullptr, fn, fn ? user : nullptr};
        return KXCC_OK;
    });
}

int KX_CC_RegisterEventCallBackExJava(void* h, const char* name, KXCC_EVENT_CALLBACK_JAVA fn, void* user) {
    return SetNamed(h, name, fn, nullptr, user);
}

int KX_CC_RegisterEventCallBackEx(void* h, const char* name, KXCC_EVENT_CALLBACK fn, void* user) {
    return SetNamed(h, name, nullptr, fn, user);
}

int KX_CC_RegisterAllEventCallBackJava(void* h, KXCC_EVENT_CALLBACK_JAVA fn, void* user) {
    return WithCallbacks(h, [&](HandleCallbacks& c) {
        c.all = HandleCallbacks::Event{fn, nullptr, user};
        return KXCC_OK;
    });
}

int KX_CC_RegisterAllEventCallBack(void* h, KXCC_EVENT_CALLBACK fn, void* user) {
    return WithCallbacks(h, [&](HandleCallbacks& c) {
        c.all = HandleCallbacks::Event{nullptr, fn, user};
        return KXCC_OK;
    });
}

int KX_CC_RegisterExceptionCallBack(void* h, KXCC_EXCEPTION_CALLBACK fn, void* user) {
    return WithCallbacks(h, [&](HandleCallbacks& c) {
        c.exception = HandleCallbacks::Exception{fn, user};
        return KXCC_OK;
    });
}

}  // namespace impl
}  // namespace kxemu
