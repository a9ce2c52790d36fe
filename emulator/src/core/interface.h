// A virtual frame-grabber interface, and a live handle of one. Cameras behind a grabber are
// devices of the device list whose record names the grabber's InterfaceID.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kxcc.h"

namespace kxemu {

class HandleCallbacks;  // callbacks/handle_callbacks.h

struct Grabber {
    uint32_t id = 0;  // stable while the grabber exists; interface handles refer to it by id
    KX_INTERFACE_INFO info{};
    bool connected = true;

    std::string InterfaceID() const;
};

struct InterfaceRecord {
    uint32_t grabberId = 0;
    bool open = false;
    bool lost = false;  // its grabber was disconnected: the handle stays unusable
    // Given when the handle is made (interfaces/): only its exception callback is ever raised.
    std::shared_ptr<HandleCallbacks> callbacks;
};

// The frame grabbers of a freshly loaded emulator, without ids.
std::vector<Grabber> DefaultGrabbers();

}  // namespace kxemu
