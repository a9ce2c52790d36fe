// What a virtual camera stores for itself: its file store and the free part of its register
// space; and the progress of a handle's file transfers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/device.h"

namespace kxemu {

struct DeviceFile {
    std::vector<uint8_t> bytes;
    size_t capacity = 0;
    bool readable = true, writable = true;
};

// The register space: control registers below kScratchBase, free memory from there to its end.
constexpr int64_t kRegisterSpaceSize = 0x10000;
constexpr int64_t kScratchBase = 0x1000;

struct DeviceStorage {
    explicit DeviceStorage(const Device& d);

    std::mutex mutex;  // taken after the registry's lock, never before it
    std::map<std::string, DeviceFile> files;
    std::vector<uint8_t> scratch;  // the register space from kScratchBase on
};

// The device's storage, made with its default files at the first use; the caller holds the
// registry's lock.
std::shared_ptr<DeviceStorage> StorageOf(Device& d);

struct FileTransfer {
    std::atomic<int64_t> completed{0}, total{0};
    std::atomic<bool> running{false};
};

}  // namespace kxemu
