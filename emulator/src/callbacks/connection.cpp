/*
 * Takes a device away from its handles and brings it back. RestartDevice resolves a handle to a
 * device index for KxEmu_DisconnectFor, which disconnects through KxEmu_SetDeviceConnected and
 * then books the reconnection by device id. The registry lock is taken afresh for each step, and
 * it is released before grab threads are awaited and exceptions raised.
 */
#include "callbacks/connection.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "callbacks/handle_callbacks.h"
#include "core/registry.h"
#include "core/threads.h"
#include "kxemu/control.h"

namespace kxemu {
namespace {

constexpr auto kRestartTime = std::chrono::milliseconds(300);

}  // namespace

int RestartDevice(void* handle) {
    std::optional<size_t> index;
    {
        Registry::Locked registry = Registry::Lock();
        HandleRecord* r = registry.FindHandle(handle);
        if (r == nullptr) return KXCC_E_INVALID_HANDLE;
        index = registry.IndexOf(r->deviceId);
        if (!index) return KXCC_E_NOT_CONNECTED;
    }
    // It boots again on its own.
    return KxEmu_DisconnectFor(static_cast<unsigned int>(*index), kRestartTime.count());
}

}  // namespace kxemu

using kxemu::Registry;

extern "C" {

KXEMU_API int KxEmu_DisconnectFor(unsigned int index, unsigned int milliseconds) {
    uint32_t id = 0;
    {
        Registry::Locked registry = Registry::Lock();
        if (index >= registry.DeviceCount()) return KXCC_E_NOT_FOUND;
        id = registry.DeviceAt(index).id;
    }
    const int status = KxEmu_SetDeviceConnected(index, 0);
    // Booked only after the disconnect, because that call resets restartsAt.
    if (status == KXCC_OK) Registry::Lock().ConnectLater(id, std::chrono::milliseconds(milliseconds));
    return status;
}

KXEMU_API int KxEmu_SetDeviceConnected(unsigned int index, int connected) {
    std::vector<void*> stopped;
    std::vector<std::shared_ptr<kxemu::HandleCallbacks>> told;
    {
        Registry::Locked registry = Registry::Lock();
        if (index >= registry.DeviceCount()) return KXCC_E_NOT_FOUND;
        kxemu::Device& d = registry.DeviceAt(index);
        // True only on the change from connected to disconnected, so a repeated disconnect stops
        // and tells nobody again, though it still clears restartsAt.
        bool lost = d.connected && connected == 0;
        d.connected = connected != 0;
        d.restartsAt.reset();
        if (lost) {
            registry.ForEachHandle([&](void* h, kxemu::HandleRecord& r) {
                if (r.deviceId != d.id) return;
                r.lost = true;
                if (r.state == kxemu::HandleState::Grabbing) {
                    r.acquisition->Current()->Stop();
                    stopped.push_back(h);
                }
                // A handle still in Created is marked lost but not told. The shared pointer keeps
                // the callbacks alive after the lock is released.
                if (r.state != kxemu::HandleState::Created) told.push_back(r.callbacks);
            });
        }
    }
    // A lost device stops streaming, then each open handle hears of it.
    for (void* h : stopped) kxemu::AwaitThreads(h);
    for (auto& c : told) c->RaiseException(KXCC_EXCEPTION_DEVICE_DISCONNECTED);
    return KXCC_OK;
}

}  // extern "C"
