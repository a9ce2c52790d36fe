// Making a handle: its registry entry, its callbacks and its acquisition engine.
#pragma once

#include <cstdint>
#include <memory>

#include "core/registry.h"
#include "core/remote.h"

namespace kxemu {

// A new handle of the device `deviceId`, added to the registry the caller holds; of `remote`
// instead, a device behind a GenTL producer, when one is given.
void* NewHandle(Registry::Locked& registry, uint32_t deviceId, std::shared_ptr<RemoteDevice> remote = nullptr);

}  // namespace kxemu
