// A virtual device: the information record that enumeration lists, and whether it is connected.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kxcc.h"

namespace kxemu {

struct DeviceStorage;  // files/storage.h

// Transport families the emulator tells apart for transport-specific calls.
enum class Transport { GigE, Usb3, CameraLink, CoaXPress, Other };

// What a GigE camera answers action commands with: it acts on a command whose keys equal these
// and whose group mask shares a bit with this one. A mask of 0, as a camera starts, acts on none.
struct ActionKeys {
    uint32_t deviceKey = 0, groupKey = 0, groupMask = 0;
};

struct Device {
    using Clock = std::chrono::steady_clock;

    uint32_t id = 0;  // stable while the device exists; handles refer to it by id
    KX_CC_DEVICE_INFO info{};
    bool connected = true;
    ActionKeys action;
    std::optional<Clock::time_point> restartsAt;  // a restarting device connects again then
    // A device of a backend module (external/): the module's id for it, and the interface
    // (KXARV_LIST_*) that found it. Empty for a virtual device.
    std::string backendId;
    unsigned int backendInterface = 0;
    // Its file store and free register space, made by files/ at their first use; they outlive
    // its handles, as a camera's flash does.
    std::shared_ptr<DeviceStorage> storage;

    Transport transport() const;
    // The record's text fields that identify and describe the device, by layout.
    std::string Serial() const;
    std::string Manufacturer() const;
    std::string UserName() const;
    uint32_t Address() const;  // GigE: current IP; USB3: device address; others 0
};

// A record's text field as a string: up to its first zero byte, never past the field.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != '\0') ++n;
    return std::string(field, n);
}

// The virtual cameras of a freshly loaded emulator, without ids.
std::vector<Device> DefaultDevices();

}  // namespace kxemu
