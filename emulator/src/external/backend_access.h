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

// After the module opened, or failed to open, the device of a handle that core's state machine
// opened: a failure leaves the handle closed again; a success runs `keep(registry, record)`, under
// the registry's lock, unless the handle was closed meanwhile.
template <typename Keep>
int SettleOpen(void* h, int status, Keep&& keep) {
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = registry.FindHandle(h);
    if (r == nullptr) return KXCC_E_INVALID_HANDLE;  // destroyed meanwhile; the device closes
    if (status != KXCC_OK) {
        r->state = HandleState::Created;
        r->accessMode = 0;
        return status;
    }
    if (r->state == HandleState::Created) return KXCC_E_CALL_ORDER;  // closed meanwhile; the device closes
    keep(registry, *r);
    return KXCC_OK;
}

}  // namespace kxemu::external
