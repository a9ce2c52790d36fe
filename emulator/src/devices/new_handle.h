// Making a handle: its registry entry, its callbacks and its acquisition engine.
#pragma once

#include <cstdint>

#include "core/registry.h"

namespace kxemu {

// A new handle of the device `deviceId`, added to the registry the caller holds.
void* NewHandle(Registry::Locked& registry, uint32_t deviceId);

}  // namespace kxemu
