#include "devices/new_handle.h"

#include "acquisition/handle_acquisition.h"
#include "callbacks/handle_callbacks.h"

namespace kxemu {

void* NewHandle(Registry::Locked& registry, uint32_t deviceId, std::shared_ptr<RemoteDevice> remote) {
    auto record = std::make_unique<HandleRecord>();
    HandleRecord& r = *record;
    r.deviceId = deviceId;
    r.remote = std::move(remote);
    void* handle = registry.AddHandle(std::move(record));
    // The parts know the handle's value: their threads belong to it.
    r.callbacks = std::make_shared<HandleCallbacks>(handle, r.events);
    r.acquisition = std::make_shared<HandleAcquisition>(handle, r.callbacks);
    return handle;
}

}  // namespace kxemu
