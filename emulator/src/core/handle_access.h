// How a per-handle call finds its handle: under the registry's lock, checking handle, device
// connection, transport and state, in that order, before the call's own range checks.
#pragma once

#include "core/registry.h"

namespace kxemu {

// Which devices and states a per-handle call accepts.
enum class Need { Any, GigE, Usb3, CameraLink };
enum class When { Open, OpenNotGrabbing, Anytime };

// Runs f(record, device) for a usable handle that meets `need` and `when`; its status otherwise.
template <typename F>
int OnHandle(void* h, Need need, When when, F&& f) {
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = nullptr;
    Device* d = nullptr;
    if (int status = registry.FindUsable(h, &r, &d)) return status;
    Transport t = d->transport();
    bool transportOk = need == Need::Any || (need == Need::GigE && t == Transport::GigE) ||
                       (need == Need::Usb3 && t == Transport::Usb3) ||
                       (need == Need::CameraLink && t == Transport::CameraLink);
    if (!transportOk) return KXCC_E_NOT_SUPPORTED;
    bool open = r->state == HandleState::Open || r->state == HandleState::Grabbing;
    if (when == When::Open && !open) return KXCC_E_CALL_ORDER;
    if (when == When::OpenNotGrabbing && r->state != HandleState::Open) return KXCC_E_CALL_ORDER;
    return f(*r, *d);
}

}  // namespace kxemu
