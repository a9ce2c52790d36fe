// A device the emulator does not list itself but reaches through a GenTL producer (interfaces/):
// its record stands in for the device list's entry of the handle made for it. What its handle
// answers is its backend's (core/backends.h).
#pragma once

#include "core/device.h"

namespace kxemu {

class RemoteDevice {
  public:
    virtual ~RemoteDevice() = default;

    Device device;  // what the registry knows of it: its record and its connection
};

}  // namespace kxemu
