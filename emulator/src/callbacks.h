// The callbacks registered on a handle, and their delivery from the handle's producer thread.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "stream.h"

namespace kxemu {

class HandleCallbacks : public StreamHooks {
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

    ~HandleCallbacks() override;

    bool DeliverImage(FrameNode& node) override;
    void AfterFrame(const KX_FRAME_OUT_INFO& frame) override;
    void ThreadEnds() override;

    // Reports a lost device on a thread of its own, which the handle's destruction joins.
    void RaiseException(unsigned int msgType);
    void JoinNotifiers();

    std::mutex mutex;
    Image image;
    std::map<std::string, Event> named;
    Event all;
    Exception exception;
    std::set<std::string> enabledEvents;

private:
    std::vector<std::thread> notifiers_;
};

// Identifiers of the device events a virtual camera raises for each frame, by name; 0 for none.
uint16_t EventId(const std::string& name);

}  // namespace kxemu
