// A device the emulator does not emulate itself but reaches through a GenTL producer
// (interfaces/): core opens and closes it with its handle, features/ serves its node map, and
// acquisition/ streams its frames through a source the producer feeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/device.h"

namespace kxemu {

class RemoteNodeMap;  // features/remote_nodes.h

// A register space reached through a port; KXCC_* statuses.
class Port {
  public:
    virtual ~Port() = default;
    virtual int Read(uint64_t address, void* buffer, size_t size) = 0;
    virtual int Write(uint64_t address, const void* buffer, size_t size) = 0;
};

class RemoteDevice {
  public:
    virtual ~RemoteDevice() = default;
    // Opens the device in a KXCC_ACCESS_* mode and reads its node map; called with the registry
    // locked, as the handle's state changes.
    virtual int Open(uint32_t accessMode) = 0;
    virtual void Close() = 0;
    // The node map of the open device; null while it is closed.
    virtual std::shared_ptr<RemoteNodeMap> Nodes() = 0;

    Device device;  // what the registry knows of it: its record and its connection
};

}  // namespace kxemu
