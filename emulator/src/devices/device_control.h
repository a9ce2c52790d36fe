// What the device side of the emulator offers the feature nodes.
#pragma once

namespace kxemu {

// Drops the device of a handle as a reset does (its handles hear of it through the exception
// callback and stay unusable) and brings it back after a moment, listed and ready to be opened.
int RestartDevice(void* handle);

}  // namespace kxemu
