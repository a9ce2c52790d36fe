// The control API's virtual devices: the list and their records. Their connection is
// callbacks/connection.cpp's.
#include "core/registry.h"
#include "devices/new_handle.h"
#include "kxemu/control.h"

using kxemu::Registry;

extern "C" {

// Looks up the index and creates the handle under one lock. The handle keeps the device's id, not
// its index. A disconnected device is accepted here, unlike in KX_CC_CreateHandle; an index past
// the end gives null.
KXEMU_API void* KxEmu_CreateHandleForDevice(unsigned int index) {
    Registry::Locked registry = Registry::Lock();
    if (index >= registry.DeviceCount()) return nullptr;
    return kxemu::NewHandle(registry, registry.DeviceAt(index).id);
}

KXEMU_API unsigned int KxEmu_DeviceCount(void) {
    // The temporary lock ends with this statement, so the count may be outdated once returned; the
    // calls that take an index check it again.
    return static_cast<unsigned int>(Registry::Lock().DeviceCount());
}

KXEMU_API int KxEmu_AddDevice(const KX_CC_DEVICE_INFO* info, unsigned int* index) {
    if (info == nullptr) return KXCC_E_PARAMETER;
    size_t at = Registry::Lock().AddDevice(*info);
    // The position is optional for the caller, and a later removal can make it stale.
    if (index) *index = static_cast<unsigned int>(at);
    return KXCC_OK;
}

KXEMU_API int KxEmu_RemoveDevice(unsigned int index) {
    Registry::Locked registry = Registry::Lock();
    if (index >= registry.DeviceCount()) return KXCC_E_NOT_FOUND;
    registry.RemoveDevice(index);
    return KXCC_OK;
}

KXEMU_API void KxEmu_RemoveAllDevices(void) {
    Registry::Lock().RemoveAllDevices();
}

KXEMU_API int KxEmu_GetDeviceRecord(unsigned int index, KX_CC_DEVICE_INFO* info) {
    if (info == nullptr) return KXCC_E_PARAMETER;
    Registry::Locked registry = Registry::Lock();
    if (index >= registry.DeviceCount()) return KXCC_E_NOT_FOUND;
    *info = registry.DeviceAt(index).info;
    return KXCC_OK;
}

KXEMU_API int KxEmu_SetDeviceRecord(unsigned int index, const KX_CC_DEVICE_INFO* info) {
    if (info == nullptr) return KXCC_E_PARAMETER;
    Registry::Locked registry = Registry::Lock();
    if (index >= registry.DeviceCount()) return KXCC_E_NOT_FOUND;
    // Replaces the record only: id and connection state stay, so existing handles still find the
    // device. Lists already enumerated hold copies and keep the old values.
    registry.DeviceAt(index).info = *info;
    return KXCC_OK;
}

}  // extern "C"
