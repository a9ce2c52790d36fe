// The registry of virtual devices and live handles. Its state is reached only through a
// Registry::Locked, which holds the registry's lock for as long as the caller uses what it found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/device.h"
#include "core/handle.h"
#include "core/interface.h"

namespace kxemu {

class Registry {
  public:
    class Locked;
    static Locked Lock();

  private:
    Registry();
    using Handles = std::map<uintptr_t, std::unique_ptr<HandleRecord>>;
    using Interfaces = std::map<uintptr_t, std::unique_ptr<InterfaceRecord>>;

    // Devices whose restart is due connect again; run by every Lock.
    void ConnectRestarted();

    std::mutex mutex_;
    std::vector<Device> devices_;
    std::optional<Device::Clock::time_point> nextRestart_;
    Handles handles_;
    std::vector<std::string> searchedPorts_;
    std::vector<Grabber> grabbers_;
    Interfaces interfaces_;
    uintptr_t nextHandle_ = 0;  // device and interface handles share the values, never reused
    uint32_t nextDeviceId_ = 1;
    uint32_t nextGrabberId_ = 1;
};

class Registry::Locked {
  public:
    // A new opaque handle value; values are never reused, so a stale handle never names a new one.
    void* AddHandle(std::unique_ptr<HandleRecord> record);
    HandleRecord* FindHandle(void* handle);
    // The device a handle stands for: one of the device list, or its remote device; null when gone.
    Device* DeviceOf(HandleRecord& r);
    // The handle and its device when both can still be used: KXCC_E_INVALID_HANDLE for an unknown
    // handle, KXCC_E_NOT_CONNECTED when its device is gone or was lost under it.
    int FindUsable(void* handle, HandleRecord** record, Device** device);
    // Takes the handle out of the registry; null for an unknown one.
    std::unique_ptr<HandleRecord> RemoveHandle(void* handle);
    // f(handle, record) for every live handle.
    template <typename F>
    void ForEachHandle(F&& f) {
        for (auto& entry : registry_.handles_) f(reinterpret_cast<void*>(entry.first), *entry.second);
    }
    // Whether a handle may open `deviceId` in `mode` beside the other open handles of that device.
    int CheckAccess(uint32_t deviceId, uint32_t mode, const HandleRecord* self);

    // Devices, by their index in the device list (the order of an unfiltered enumeration).
    size_t DeviceCount() const { return registry_.devices_.size(); }
    Device& DeviceAt(size_t index) { return registry_.devices_[index]; }
    Device* FindDevice(uint32_t id);
    std::optional<size_t> IndexOf(uint32_t id) const;
    size_t AddDevice(const KX_CC_DEVICE_INFO& info);  // its index
    void RemoveDevice(size_t index);
    void RemoveAllDevices();
    // The device, disconnected, connects again once `delay` has passed, unless the control API
    // sets its connection first.
    void ConnectLater(uint32_t id, Device::Clock::duration delay);

    // The serial ports that enumeration searches for Camera Link devices; none means all.
    const std::vector<std::string>& SearchedPorts() const { return registry_.searchedPorts_; }
    void SetSearchedPorts(std::vector<std::string> ports) { registry_.searchedPorts_ = std::move(ports); }

    // Back to the default devices and no handles. The handles are handed back, so that their
    // threads are stopped outside the lock.
    // Frame grabbers, in the order of an unfiltered interface enumeration, and their handles.
    size_t GrabberCount() const { return registry_.grabbers_.size(); }
    Grabber& GrabberAt(size_t index) { return registry_.grabbers_[index]; }
    Grabber* FindGrabber(uint32_t id);
    Grabber* FindGrabber(const std::string& interfaceID);
    void* AddInterface(std::unique_ptr<InterfaceRecord> record);
    InterfaceRecord* FindInterface(void* handle);
    // The interface handle and its grabber when both can still be used, as FindUsable.
    int FindUsableInterface(void* handle, InterfaceRecord** record, Grabber** grabber);
    std::unique_ptr<InterfaceRecord> RemoveInterface(void* handle);
    template <typename F>
    void ForEachInterface(F&& f) {
        for (auto& entry : registry_.interfaces_) f(reinterpret_cast<void*>(entry.first), *entry.second);
    }

    // Back to the default devices and grabbers and no handles. The handles are handed back, so
    // that their threads are stopped outside the lock; interface handles go with the lock.
    std::vector<std::unique_ptr<HandleRecord>> Reset();

  private:
    friend class Registry;
    explicit Locked(Registry& registry) : registry_(registry), lock_(registry.mutex_) {
        registry_.ConnectRestarted();
    }

    Registry& registry_;
    std::unique_lock<std::mutex> lock_;
};

}  // namespace kxemu
