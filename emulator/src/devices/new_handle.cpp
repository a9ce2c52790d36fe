#include "devices/new_handle.h"

#include "acquisition/handle_acquisition.h"
#include "callbacks/handle_callbacks.h"

namespace kxemu {

void* NewHandle(Registry::Locked& registry, uint32_t deviceId) {
    auto record = std::make_unique<HandleRecord>();
    record->deviceId = deviceId;
    record->callbacks = std::make_shared<HandleCallbacks>(record->events);
    record->acquisition = std::make_shared<HandleAcquisition>(record->callbacks);
    return registry.AddHandle(std::move(record));
}

}  // namespace kxemu
