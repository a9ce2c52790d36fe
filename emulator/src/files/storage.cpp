/*
 * Builds a virtual camera's storage, a fixed set of files with their capacities and access rights
 * beside the free memory, once at the first request; later requests share that object.
 */
#include "files/storage.h"

namespace kxemu {
namespace {

DeviceFile File(size_t capacity, bool readable, bool writable, const std::string& text = "") {
    DeviceFile f;
    f.bytes.assign(text.begin(), text.end());
    f.capacity = capacity;
    f.readable = readable;
    f.writable = writable;
    return f;
}

}  // namespace

// The free memory is 0x10000 - 0x1000 = 0xF000 bytes and starts as zeros.
DeviceStorage::DeviceStorage(const Device& d)
    : scratch(static_cast<size_t>(kRegisterSpaceSize - kScratchBase)) {
    for (const char* set : {"UserSet1", "UserSet2", "UserSet3"}) files[set] = File(4096, true, true);
    files["UserData"] = File(0x10000, true, true);
    files["DeviceFirmware"] = File(0x100000, false, true);  // flashed, never read back
    files["DeviceLog"] =
        File(4096, true, false, "boot ok: " + d.Manufacturer() + " serial " + d.Serial() + "\n");
}

std::shared_ptr<DeviceStorage> StorageOf(Device& d) {
    if (!d.storage) d.storage = std::make_shared<DeviceStorage>(d);
    return d.storage;
}

}  // namespace kxemu
