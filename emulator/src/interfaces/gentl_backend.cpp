// Devices behind GenTL producers as a backend of their own: their handles answer the same routed
// calls as the Aravis backend's devices (external/routes.def), through the module's GenICam
// interpreter over each device's remote port; opening the device is theirs.
#include "acquisition/handle_acquisition.h"
#include "core/backends.h"
#include "core/dispatch.h"
#include "core/registry.h"
#include "external/backend_access.h"
#include "interfaces/gentl_device.h"

namespace kxemu {
namespace {

bool IsGenTLHandle(void* handle) {
    if (GenTLDevice::Live() == 0) return false;
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = registry.FindHandle(handle);
    return r != nullptr && r->remote != nullptr;
}

// Core's state machine and access rules, then the device opened on its producer outside the
// registry's lock, since that talks to the device.
int OpenDevice(void* h, unsigned int mode, unsigned short key) {
    const KxArvModule* module = external::ModuleForGenTL();
    if (module == nullptr) return KXCC_E_NOT_FOUND;
    if (int status = impl::KX_CC_OpenDevice(h, mode, key)) return status;
    std::shared_ptr<GenTLDevice> device;
    {
        Registry::Locked registry = Registry::Lock();
        HandleRecord* r = registry.FindHandle(h);
        if (r == nullptr) return KXCC_E_INVALID_HANDLE;
        device = std::static_pointer_cast<GenTLDevice>(r->remote);  // the only kind a handle holds
    }
    GenTLOpened opened;
    int status = device->Open(*module, mode, &opened);
    return external::SettleOpen(h, status, [&](Registry::Locked&, HandleRecord& r) {
        r.backend = opened.nodes;
        AcquisitionOf(r).UseSource([opened](uint32_t buffers, std::shared_ptr<FrameSource>* source) {
            return GenTLDevice::StartFrames(opened, buffers, source);
        });
    });
}

Backend GenTL() {
    Backend b = external::Routes();
    b.calls.KX_CC_OpenDevice = OpenDevice;
    b.owns = IsGenTLHandle;
    return b;
}

const Backend kGenTL = GenTL();
[[maybe_unused]] const bool kRegistered = RegisterBackend(kGenTL);

}  // namespace
}  // namespace kxemu
