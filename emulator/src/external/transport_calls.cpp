// A backend GigE camera's transport settings through the module: the packet size the camera
// negotiates, and its IP configuration, after which its record shows what the camera reports.
#include "core/dispatch.h"
#include "external/backend_access.h"

namespace kxemu {
namespace {

using external::Use;

bool Grabbing(void* h) {
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = registry.FindHandle(h);
    return r != nullptr && r->state == HandleState::Grabbing;
}

// The handle's device record as the camera describes itself now.
void Redescribe(void* h, BackendDevice& b) {
    KX_CC_DEVICE_INFO info;
    {
        Registry::Locked registry = Registry::Lock();
        HandleRecord* r = registry.FindHandle(h);
        Device* d = r == nullptr ? nullptr : registry.FindDevice(r->deviceId);
        if (d == nullptr) return;
        info = d->info;
    }
    if (b.module().describe(b.get(), &info) != KXCC_OK) return;
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = registry.FindHandle(h);
    if (Device* d = r == nullptr ? nullptr : registry.FindDevice(r->deviceId)) d->info = info;
}

}  // namespace

namespace backend {

// A controlling handle that does not grab has the camera negotiate the size and use it; any
// other handle hears the size the camera uses now.
int KX_CC_GetOptimalPacketSize(void* h) {
    const bool grabbing = Grabbing(h);
    return external::WithBackend(h, Use::Read, [&](BackendDevice& b, bool monitor) {
        unsigned int size = 0;
        if (int status = b.module().packetSize(b.get(), !monitor && !grabbing, &size)) return status;
        return static_cast<int>(size);
    });
}

int KX_GIGE_SetIpConfig(void* h, unsigned int mode) {
    if (Grabbing(h)) return KXCC_E_CALL_ORDER;
    return external::WithBackend(h, Use::Read, [&](BackendDevice& b, bool monitor) {
        if (monitor) return KXCC_E_ACCESS_DENIED;
        if (int status = b.module().setIpConfig(b.get(), mode)) return status;
        Redescribe(h, b);
        return KXCC_OK;
    });
}

}  // namespace backend
}  // namespace kxemu
