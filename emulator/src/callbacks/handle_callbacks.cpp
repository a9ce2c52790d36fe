/*
 * Keeps the callbacks registered on a handle and calls them with images, frame events and
 * exceptions. Setters and deliveries share mutex_: a delivery copies its slot under the lock and
 * calls the copy after releasing it, so a callback can register another without deadlock.
 * Application code runs only while an ApplicationCall tests true. Java slots receive a JNIEnv that
 * is cached per thread until LeaveJvm runs on that same thread.
 */
#include "callbacks/handle_callbacks.h"

#include <cstring>

#include "core/library.h"
#include "core/threads.h"

namespace kxemu {
namespace {

// Raised once per frame, in this order, when notification is on.
const char* const kFrameEvents[] = {"FrameStart", "ExposureStart", "ExposureEnd", "FrameEnd"};

// The producer thread enters the JVM through the attach function the product registered, once,
// and leaves it when the thread ends.
thread_local bool t_attached = false;
thread_local JNIEnv* t_env = nullptr;

// t_attached records the attempt, not its success: a null environment is cached too, and is not
// retried until LeaveJvm clears the flag.
JNIEnv* ThreadEnv() {
    if (!t_attached) {
        JavaAttachment a = CurrentJavaAttachment();
        t_env = a.attach != nullptr && a.vm != nullptr ? a.attach(a.vm) : nullptr;
        t_attached = true;
    }
    return t_env;
}

void Raise(const HandleCallbacks::Event& slot, KX_EVENT_OUT_INFO* event) {
    ApplicationCall call;
    if (!call) return;
    if (slot.java != nullptr)
        slot.java(event, ThreadEnv(), slot.user);
    else if (slot.plain != nullptr)
        slot.plain(event, slot.user);
}

}  // namespace

void LeaveJvm() {
    if (!t_attached) return;
    // Both thread-locals are cleared before the early returns below, so none of them leaves a
    // stale environment behind.
    t_attached = false;
    if (t_env == nullptr) return;
    t_env = nullptr;
    ApplicationCall call;  // a JVM that is exiting is not asked to detach: the process goes with it
    if (!call) return;
    JavaAttachment a = CurrentJavaAttachment();
    if (a.detach != nullptr && a.vm != nullptr) a.detach(a.vm);
}

HandleCallbacks::HandleCallbacks(void* handle, std::shared_ptr<const EventSwitches> events)
    : handle_(handle), events_(std::move(events)) {}

void HandleCallbacks::SetImage(const Image& slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    image_ = slot;
}

void HandleCallbacks::SetNamed(const std::string& name, const Event& slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    named_[name] = slot;
}

void HandleCallbacks::SetAll(const Event& slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    all_ = slot;
}

void HandleCallbacks::SetException(const Exception& slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    exception_ = slot;
}

// Returns true only when a callback ran; a Java slot takes precedence over a plain one.
bool HandleCallbacks::DeliverImage(unsigned char* data, KX_FRAME_OUT_INFO* info) {
    Image slot;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slot = image_;
    }
    ApplicationCall call;
    if (!call) return false;
    if (slot.java != nullptr) {
        slot.java(data, info, ThreadEnv(), slot.user);
        return true;
    }
    if (slot.plain != nullptr) {
        slot.plain(data, info, slot.user);
        return true;
    }
    return false;
}

// The grabbing flag is read again before each event and between its two callbacks. If the named
// ExposureStart callback clears it, the catch-all slot misses that event, and ExposureEnd and
// FrameEnd are not raised.
void HandleCallbacks::RaiseFrameEvents(const KX_FRAME_OUT_INFO& frame, const std::atomic<bool>& grabbing) {
    for (const char* name : kFrameEvents) {
        if (!grabbing) return;
        if (!events_->IsOn(name)) continue;
        Event byName, any;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = named_.find(name);
            if (it != named_.end()) byName = it->second;
            any = all_;
        }
        if (!byName.set() && !any.set()) continue;
        KX_EVENT_OUT_INFO event{};
        std::strncpy(event.eventName, name, sizeof event.eventName - 1);
        event.eventID = EventId(name);
        event.streamChannel = 0;
        event.blockIdLow = frame.frameNum;
        event.timestampHigh = frame.devTimeStampHigh;
        event.timestampLow = frame.devTimeStampLow;
        // Bytes 0 to 3 hold the frame number and 4 to 7 the exposure time, in host byte order. The
        // array is on the stack, so eventData is valid only during the callbacks.
        unsigned char data[8];
        std::memcpy(data, &frame.frameNum, 4);
        std::memcpy(data + 4, &frame.exposureTime, 4);
        event.eventData = data;
        event.eventDataSize = sizeof data;
        Raise(byName, &event);
        if (grabbing) Raise(any, &event);
    }
}

void HandleCallbacks::RaiseException(unsigned int msgType) {
    Exception slot;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        slot = exception_;
    }
    if (slot.fn == nullptr) return;
    // A thread of its own, without a JNIEnv, as a lost device is noticed by the SDK's watchdog.
    StartThread(handle_, [slot, msgType] {
        ApplicationCall call;
        if (call) slot.fn(msgType, slot.user);
    });
}

}  // namespace kxemu
