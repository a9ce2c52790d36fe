// Opening and closing a backend device's handle: core's state machine and access rules, and the
// module's device behind them; a lost control connection as a lost device.
#include <optional>
#include <string>

#include "acquisition/handle_acquisition.h"
#include "core/dispatch.h"
#include "core/registry.h"
#include "core/threads.h"
#include "external/backend_access.h"
#include "external/grab_source.h"
#include "kxemu/control.h"

namespace kxemu {
namespace {

// On a thread of Aravis: the device is dropped, as a disconnected virtual one is, on a thread
// of the handle's own, since that takes the registry's lock and waits for the grab.
void OnLost(void* handle) {
    StartThread(handle, [handle] {
        std::optional<size_t> index;
        {
            Registry::Locked registry = Registry::Lock();
            if (HandleRecord* r = registry.FindHandle(handle)) index = registry.IndexOf(r->deviceId);
        }
        if (index) KxEmu_SetDeviceConnected(static_cast<unsigned int>(*index), 0);
    });
}

}  // namespace

namespace backend {

int KX_CC_OpenDevice(void* h, unsigned int mode, unsigned short key) {
    const KxArvModule* module = external::Module();
    if (module == nullptr) return KXCC_E_NOT_SUPPORTED;
    if (int status = impl::KX_CC_OpenDevice(h, mode, key)) return status;
    std::string id;
    KX_CC_DEVICE_INFO info;
    {
        Registry::Locked registry = Registry::Lock();
        HandleRecord* r = registry.FindHandle(h);
        Device* d = r == nullptr ? nullptr : registry.FindDevice(r->deviceId);
        if (d == nullptr) return KXCC_E_NOT_CONNECTED;
        id = d->backendId;
        info = d->info;
    }
    KxArvDevice* opened = nullptr;
    int status = module->open(id.c_str(), mode, &opened);
    auto device = status == KXCC_OK ? std::make_shared<BackendDevice>(*module, opened) : nullptr;
    // The open device tells what discovery could not ask; a camera that does not answer keeps
    // the record it had.
    const bool described = device != nullptr && module->describe(opened, &info) == KXCC_OK;
    return external::SettleOpen(h, status, [&](Registry::Locked& registry, HandleRecord& r) {
        if (Device* d = registry.FindDevice(r.deviceId); d != nullptr && described) d->info = info;
        module->setLostCallback(opened, OnLost, h);
        r.backend = device;
        // Each grab of the open device streams its frames through the engine.
        AcquisitionOf(r).UseSource([device](uint32_t nodes, std::shared_ptr<FrameSource>* source) {
            return external::StartFrames(device, nodes, source);
        });
    });
}

int KX_CC_CloseDevice(void* h) {
    int status = impl::KX_CC_CloseDevice(h);
    if (status != KXCC_OK) return status;
    std::shared_ptr<BackendDevice> closing;
    {
        Registry::Locked registry = Registry::Lock();
        if (HandleRecord* r = registry.FindHandle(h)) {
            closing = std::move(r->backend);
            AcquisitionOf(*r).UseSource(nullptr);
        }
    }
    return KXCC_OK;  // the device closes here, outside the lock, unless a grab still holds it
}

}  // namespace backend
}  // namespace kxemu
