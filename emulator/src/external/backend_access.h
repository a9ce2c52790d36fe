// How a routed call reaches the open backend device of a handle: core's checks first (handle,
// connection, open state), then the module, outside the registry's lock, since a camera's answer
// takes a round trip.
#pragma once

#include <memory>

#include "core/registry.h"
#include "external/backend.h"

namespace kxemu::external {

enum class Use { Read, Write };

template <typename F>
int WithBackend(void* h, Use use, F&& f) {
    std::shared_ptr<BackendDevice> device;
    bool monitor = false;
    {
        Registry::Locked registry = Registry::Lock();
        HandleRecord* r = nullptr;
        Device* d = nullptr;
        if (int status = registry.FindUsable(h, &r, &d)) return status;
        if (r->state != HandleState::Open && r->state != HandleState::Grabbing) return KXCC_E_CALL_ORDER;
        if (r->backend == nullptr) return KXCC_E_NOT_CONNECTED;
        monitor = r->accessMode == KXCC_ACCESS_MONITOR;
        device = r->backend;
    }
    // A monitoring handle reads only.
    if (use == Use::Write && monitor) return KXCC_E_ACCESS_MODE;
    return f(*device, monitor);
}

}  // namespace kxemu::external
