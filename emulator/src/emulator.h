// Shared state of the SDK emulator: the virtual devices, the live handles and the control settings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <cstring>

#include "kxcc.h"
#include "kxemu/control.h"
#include "callbacks.h"
#include "nodemap.h"
#include "stream.h"

namespace kxemu {

// Transport families the emulator tells apart for transport-specific calls.
enum class Transport { GigE, Usb3, CameraLink, CoaXPress, Other };

struct Device {
    uint32_t id = 0;  // stable while the device exists; handles refer to it by id
    KX_CC_DEVICE_INFO info{};
    bool connected = true;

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

// Settings that the plain per-handle calls store and the getters read back.
struct HandleSettings {
    uint32_t imageNodeNum = 3;
    uint32_t outputQueueSize = 1;
    int grabStrategy = KXCC_GRAB_ONE_BY_ONE;
    uint32_t gvspTimeout = 300, gvcpTimeout = 500, retryGvcpTimes = 3;
    uint32_t resendEnable = 1, resendPercent = 10, resendTimeout = 50;
    uint32_t resendMaxRetryTimes = 20, resendTimeInterval = 10;
    uint32_t netTransMode = 0;
    uint32_t syncTimeout = 1000, transferSize = 0x100000, transferWays = 2, eventNodeNum = 8;
    uint32_t baudrate = KXCC_BAUDRATE_9600, genCPTimeout = 1000;
    uint32_t bayerCvtQuality = 1;
    bool bayerFilter = false;
    float bayerGamma = 1.0f;
    uint32_t upgradeProgress = 0;
};

enum class HandleState { Created, Open, OpenForUpgrade, Grabbing };

KXEMU_IMAGE_SETTINGS DefaultImageSettings();

struct HandleRecord {
    uint32_t deviceId = 0;
    HandleState state = HandleState::Created;
    bool lost = false;  // its device was disconnected: the handle stays unusable, even after a reconnect
    uint32_t accessMode = 0;
    HandleSettings settings;
    KXEMU_IMAGE_SETTINGS image = DefaultImageSettings();
    NodeState nodes;  // the feature nodes' own values; the others live in image, callbacks and the device
    // Declared before the streams, so that their producers stop before the callbacks go.
    std::shared_ptr<HandleCallbacks> callbacks = std::make_shared<HandleCallbacks>();
    std::shared_ptr<Stream> stream;  // while grabbing, and after it until the next start
    // Earlier streams whose buffers are still lent out; freed with the handle.
    std::vector<std::shared_ptr<Stream>> lentStreams;
};

class Emulator {
public:
    static Emulator& Get();

    std::mutex mutex;
    // Heap-held so that the records an enumeration hands out keep their address; removed
    // devices are retired, not freed, until the next reset.
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<std::unique_ptr<Device>> retired;
    std::map<uintptr_t, std::unique_ptr<HandleRecord>> handles;
    unsigned int sdkVersion = 0;
    int initializeCount = 0;
    std::string logPath;
    uint32_t enumTimeout = 1000, discoveryMode = 0;
    KXCC_ATTACH_FN attach = nullptr;
    KXCC_DETACH_FN detach = nullptr;
    JavaVM* vm = nullptr;

    // Resets devices and settings; the caller holds `mutex`.
    void ResetLocked();
    // A new opaque handle value; values are never reused, so a stale handle never names a new one.
    void* AddHandleLocked(uint32_t deviceId);
    HandleRecord* FindLocked(void* handle);
    // The handle and its device when both can still be used: KXCC_E_INVALID_HANDLE for an unknown
    // handle, KXCC_E_NOT_CONNECTED when its device is gone or was lost under it.
    int FindUsableLocked(void* handle, HandleRecord** record, Device** device);
    Device* FindDeviceLocked(uint32_t id);

private:
    Emulator();
    uintptr_t nextHandle_ = 0;
    uint32_t nextDeviceId_ = 1;

public:
    uint32_t NewDeviceIdLocked() { return nextDeviceId_++; }
};

// The default virtual cameras.
std::vector<std::unique_ptr<Device>> DefaultDevices();
// Drops the device of a handle as a reset does (its handles hear of it through the exception
// callback and stay unusable) and brings it back after a moment, listed and ready to be opened.
int RestartDevice(void* handle);
// Whether a handle may open `deviceId` in `mode` beside the other open handles of that device.
int CheckAccessLocked(Emulator& emu, uint32_t deviceId, uint32_t mode, const HandleRecord* self);

}  // namespace kxemu
