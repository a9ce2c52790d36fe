// The callbacks registered on a handle, and their delivery on the SDK's threads.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/events.h"
#include "kxcc.h"

namespace kxemu {

class HandleCallbacks {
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

    explicit HandleCallbacks(std::shared_ptr<const EventSwitches> events);
    ~HandleCallbacks();

    void SetImage(const Image& slot);
    void SetNamed(const std::string& name, const Event& slot);
    void SetAll(const Event& slot);
    void SetException(const Exception& slot);

    // On the acquisition thread. False when no image callback is registered (the frame is queued).
    bool DeliverImage(unsigned char* data, KX_FRAME_OUT_INFO* info);
    // The device events of a frame made, delivered, queued or dropped, for those switched on.
    void RaiseFrameEvents(const KX_FRAME_OUT_INFO& frame);

    // Reports a lost device on a thread of its own, which the handle's destruction joins.
    void RaiseException(unsigned int msgType);
    void JoinNotifiers();

  private:
    std::shared_ptr<const EventSwitches> events_;
    std::mutex mutex_;
    Image image_;
    std::map<std::string, Event> named_;
    Event all_;
    Exception exception_;
    std::vector<std::thread> notifiers_;
};

// An SDK thread that called a Java callback entered the JVM through the registered attach
// function; it leaves through the detach function when it ends.
void LeaveJvm();

}  // namespace kxemu
