// The callbacks registered on a handle, and their delivery on the emulator's threads. A slot
// is copied before its call, so a registration from anywhere, inside a callback too, takes effect
// from the next call on and never waits.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/cache_line.h"
#include "core/events.h"
#include "kxcc.h"

namespace kxemu {

class alignas(kCacheLine) HandleCallbacks {
  public:
    struct Image {
        KXCC_IMAGE_CALLBACK_JAVA java = nullptr;
        KXCC_IMAGE_CALLBACK plain = nullptr;
        void* user = nullptr;
    };
    struct Event {
        KXCC_EVENT_CALLBACK_JAVA java = nullptr;
        KXCC_EVENT_CALLBACK plain = nullptr;
        void* user = nullptr;
        bool set() const { return java != nullptr || plain != nullptr; }
    };
    struct Exception {
        KXCC_EXCEPTION_CALLBACK fn = nullptr;
        void* user = nullptr;
    };

    HandleCallbacks(void* handle, std::shared_ptr<const EventSwitches> events);

    void SetImage(const Image& slot);
    void SetNamed(const std::string& name, const Event& slot);
    void SetAll(const Event& slot);
    void SetException(const Exception& slot);

    // On the acquisition thread. False when no image callback is registered (the frame is queued).
    bool DeliverImage(unsigned char* data, KX_FRAME_OUT_INFO* info);
    // The device events of a frame made, delivered, queued or dropped, for those switched on,
    // each while the grab still runs.
    void RaiseFrameEvents(const KX_FRAME_OUT_INFO& frame, const std::atomic<bool>& grabbing);

    // Reports a lost device on a thread of the handle's own.
    void RaiseException(unsigned int msgType);

  private:
    void* const handle_;
    std::shared_ptr<const EventSwitches> events_;
    std::mutex mutex_;
    Image image_;
    std::map<std::string, Event> named_;
    Event all_;
    Exception exception_;
};

// An SDK thread that called a Java callback entered the JVM through the registered attach
// function; it leaves through the detach function when it ends.
void LeaveJvm();

}  // namespace kxemu
