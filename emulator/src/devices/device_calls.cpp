// The SDK's device calls: enumeration, handle creation and the device queries.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatch.h"
#include "core/registry.h"
#include "devices/listing.h"
#include "devices/new_handle.h"
#include "external/backend.h"

namespace kxemu {
namespace {

// Same device: same transport, and the same serial number (or, for GigE, the same MAC address).
bool SameDevice(const Device& d, const KX_CC_DEVICE_INFO& r) {
    if (d.info.transportLayerType != r.transportLayerType) return false;
    Device probe;
    probe.info = r;
    std::string serial = probe.Serial();
    if (!serial.empty() && serial == d.Serial()) return true;
    return d.transport() == Transport::GigE && (r.macAddrHigh != 0 || r.macAddrLow != 0) &&
           r.macAddrHigh == d.info.macAddrHigh && r.macAddrLow == d.info.macAddrLow;
}

Device* Match(Registry::Locked& registry, const KX_CC_DEVICE_INFO& r) {
    for (size_t i = 0; i < registry.DeviceCount(); ++i)
        if (SameDevice(registry.DeviceAt(i), r)) return &registry.DeviceAt(i);
    return nullptr;
}

// A Camera Link camera is found only on the serial ports that enumeration searches.
bool OnSearchedPort(Registry::Locked& registry, const Device& d) {
    const std::vector<std::string>& ports = registry.SearchedPorts();
    if (d.transport() != Transport::CameraLink || ports.empty()) return true;
    return std::find(ports.begin(), ports.end(), FieldText(d.info.camLinfo.portID)) != ports.end();
}

// The records the last enumeration of each thread handed out: copies, so that they stay whole and
// unchanged until that thread enumerates again, whatever other threads do to the devices.
thread_local std::vector<KX_CC_DEVICE_INFO> t_listed;

int Enumerate(unsigned int mask, KX_CC_DEVICE_INFO_LIST* list, const char* maker, unsigned int sort) {
    if (list == nullptr || maker == nullptr || sort > KXCC_SORT_BY_USER_DEFINED_NAME) return KXCC_E_PARAMETER;
    // Cameras of a backend answer discovery in their own time: asked before the lock is taken.
    const external::Discovery discovery = external::Discover(mask);
    const bool onlyBackend = external::ListsOnlyBackend();
    Registry::Locked registry = Registry::Lock();
    external::Merge(registry, discovery);
    std::vector<Device*> found;
    for (size_t i = 0; i < registry.DeviceCount(); ++i) {
        Device& d = registry.DeviceAt(i);
        if (onlyBackend && d.backendId.empty()) continue;
        if (!d.connected || (d.info.transportLayerType & mask) == 0 || !OnSearchedPort(registry, d)) continue;
        if (*maker != '\0' && d.Manufacturer() != maker) continue;
        found.push_back(&d);
    }
    auto by = [&](auto key) {
        std::stable_sort(found.begin(), found.end(), [&](Device* a, Device* b) { return key(a) < key(b); });
    };
    switch (sort) {
        case KXCC_SORT_BY_SERIAL_NUMBER:
            by([](Device* d) { return d->Serial(); });
            break;
        case KXCC_SORT_BY_ADDRESS:
            by([](Device* d) { return d->Address(); });
            break;
        case KXCC_SORT_BY_USER_DEFINED_NAME:
            by([](Device* d) { return d->UserName(); });
            break;
        default:
            break;
    }
    ListCopies(found, list);
    return KXCC_OK;
}

int Create(void** handle, const KX_CC_DEVICE_INFO* info) {
    if (handle == nullptr || info == nullptr) return KXCC_E_PARAMETER;
    Registry::Locked registry = Registry::Lock();
    Device* d = Match(registry, *info);
    if (d == nullptr) return KXCC_E_NOT_FOUND;
    if (!d->connected) return KXCC_E_NOT_CONNECTED;
    *handle = NewHandle(registry, d->id);
    return KXCC_OK;
}

}  // namespace

// The records the last enumeration of each thread handed out: copies, so that they stay whole and
// unchanged until that thread enumerates again, whatever other threads do to the devices.
void ListCopies(const std::vector<Device*>& found, KX_CC_DEVICE_INFO_LIST* list) {
    thread_local std::vector<KX_CC_DEVICE_INFO> t_listed;
    std::memset(list, 0, sizeof *list);
    list->nDeviceNum = static_cast<uint32_t>(std::min<size_t>(found.size(), KXCC_MAX_DEVICE_NUM));
    t_listed.clear();
    for (uint32_t i = 0; i < list->nDeviceNum; ++i) t_listed.push_back(found[i]->info);
    for (uint32_t i = 0; i < list->nDeviceNum; ++i) list->pDeviceInfo[i] = &t_listed[i];
}

namespace impl {

int KX_CC_EnumDevices(unsigned int mask, KX_CC_DEVICE_INFO_LIST* list) {
    return Enumerate(mask, list, "", KXCC_SORT_AS_FOUND);
}

int KX_CC_EnumDevicesEx(unsigned int mask, KX_CC_DEVICE_INFO_LIST* list, const char* maker) {
    return Enumerate(mask, list, maker, KXCC_SORT_AS_FOUND);
}

int KX_CC_EnumDevicesEx2(unsigned int mask, KX_CC_DEVICE_INFO_LIST* list, const char* maker,
                         unsigned int sort) {
    return Enumerate(mask, list, maker, sort);
}

int KX_CC_GetDeviceInfo(void* h, KX_CC_DEVICE_INFO* info) {
    if (info == nullptr) return KXCC_E_PARAMETER;
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = registry.FindHandle(h);
    if (r == nullptr) return KXCC_E_INVALID_HANDLE;
    Device* d = registry.DeviceOf(*r);
    if (d == nullptr) return KXCC_E_NOT_CONNECTED;
    *info = d->info;
    return KXCC_OK;
}

int KX_CC_CreateHandle(void** h, const KX_CC_DEVICE_INFO* info) {
    return Create(h, info);
}
int KX_CC_CreateHandleWithoutLog(void** h, const KX_CC_DEVICE_INFO* info) {
    return Create(h, info);
}

int KX_CC_IsDeviceAccessible(const KX_CC_DEVICE_INFO* info, unsigned int mode) {
    if (info == nullptr) return 0;
    bool here;
    std::optional<uint32_t> ask;
    {
        Registry::Locked registry = Registry::Lock();
        Device* d = Match(registry, *info);
        here = d != nullptr && d->connected && registry.CheckAccess(d->id, mode, nullptr) == KXCC_OK;
        if (here) ask = external::AccessToAsk(registry, *d);
    }
    // A camera that does not answer is judged by what this process holds of it.
    const int camera = ask ? external::LeftByOthers(*ask, mode) : -1;
    return here && camera != 0 ? 1 : 0;
}

}  // namespace impl
}  // namespace kxemu
