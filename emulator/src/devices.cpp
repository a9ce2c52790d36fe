// Virtual devices: the default cameras, enumeration, handle creation and the device queries.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <mutex>

#include "dispatch.h"
#include "emulator.h"
#include "kxemu/control.h"

namespace kxemu {
namespace {

// Zeroes the whole field first, so a shorter text is followed by zeros to the end and nothing
// stale shows in a copied record. N comes from the array type, so a pointer does not compile here,
// and a longer text is cut at N.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N));  // a text as long as the field fills it without a zero byte
}

// Puts the first octet in the top byte: Ip(127, 0, 10, 1) gives 0x7F000A01. Plain number order is
// then address order, which the sort by address relies on.
constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d;
}

// The device's id is not set here; Emulator::ResetLocked numbers the default devices once they are
// in the list.
std::unique_ptr<Device> GigE(const char* model, const char* serial, uint32_t ip, uint32_t macLow) {
    auto d = std::make_unique<Device>();
    KX_CC_DEVICE_INFO& r = d->info;
    r.majorVer = 1;
    r.minorVer = 2;
    r.macAddrHigh = 0x0000A0B1;
    r.macAddrLow = macLow;
    r.transportLayerType = KXCC_TLAYER_GIGE;
    r.devTypeInfo = 0x01020001;
    KX_GIGE_DEVICE_INFO& g = r.gigEInfo;
    g.ipCfgOption = 0x7;  // persistent, DHCP and link-local allowed
    g.ipCfgCurrent = 0x5; // persistent address in use
    g.currentIp = ip;
    g.currentSubNetMask = Ip(255, 0, 0, 0);
    g.defultGateWay = Ip(127, 0, 0, 1);
    g.netExport = Ip(127, 0, 0, 1);
    SetText(g.manufacturerName, "KxVision");
    SetText(g.modelName, model);
    SetText(g.deviceVersion, "V2.4.1 build 1108");
    SetText(g.manufacturerSpecificInfo, "virtual GigE Vision camera");
    SetText(g.serialNumber, serial);
    // The user name is derived from the serial, so GE0001 becomes line-GE0001. The temporary
    // string lives until SetText has returned, which keeps its c_str() valid for the copy.
    SetText(g.userDefinedName, (std::string("line-") + serial).c_str());
    return d;
}

// Device::Address() reads nDeviceAddress for this transport, so the 7 below is the key this camera
// is sorted by among IP addresses.
std::unique_ptr<Device> Usb3() {
    auto d = std::make_unique<Device>();
    KX_CC_DEVICE_INFO& r = d->info;
    r.majorVer = 1;
    r.minorVer = 0;
    r.transportLayerType = KXCC_TLAYER_USB3;
    r.devTypeInfo = 0x02010001;
    KX_USB3_DEVICE_INFO& u = r.usb3VInfo;
    u.crtlInEndPoint = 0x81;
    u.crtlOutEndPoint = 0x01;
    u.streamEndPoint = 0x82;
    u.eventEndPoint = 0x83;
    u.idVendor = 0x3A4B;
    u.idProduct = 0x8120;
    u.deviceNumber = 3;
    u.bcdUSB = 0x0320;
    u.nDeviceAddress = 7;
    SetText(u.deviceGUID, "{7c3a1f0e-5b2d-4e8a-9f61-0a4b3c2d1e5f}");
    SetText(u.vendorName, "KxVision");
    SetText(u.modelName, "KX-U3120M");
    SetText(u.familyName, "U3 compact");
    SetText(u.deviceVersion, "V1.7.0");
    SetText(u.manufacturerName, "KxVision");
    SetText(u.serialNumber, "U30001");
    SetText(u.userDefinedName, "bench-usb");
    return d;
}

// This record has no user name or address to offer: Device::UserName() returns an empty text and
// Device::Address() returns 0, so it sorts to the front by either key.
std::unique_ptr<Device> CameraLink() {
    auto d = std::make_unique<Device>();
    KX_CC_DEVICE_INFO& r = d->info;
    r.majorVer = 1;
    r.transportLayerType = KXCC_TLAYER_CAML;
    r.devTypeInfo = 0x03010001;
    KX_CamL_DEV_INFO& c = r.camLinfo;
    SetText(c.portID, "ttyKX0");
    SetText(c.modelName, "KX-CL400M");
    SetText(c.familyName, "CL line scan");
    SetText(c.deviceVersion, "V3.0.2");
    SetText(c.manufacturerName, "KxVision");
    SetText(c.serialNumber, "CL0001");
    return d;
}

// Device::Manufacturer() takes the maker from vendorName for this kind of record, not from
// manufacturerInfo, so vendorName is what a maker filter has to match.
std::unique_ptr<Device> CoaXPress() {
    auto d = std::make_unique<Device>();
    KX_CC_DEVICE_INFO& r = d->info;
    r.majorVer = 2;
    r.transportLayerType = KXCC_TLAYER_FG_CXP;
    r.devTypeInfo = 0x04010001;
    KX_CXP_DEVICE_INFO& x = r.cxpInfo;
    SetText(x.interfaceID, "FG0-CXP-Port0");
    SetText(x.vendorName, "KxVision");
    SetText(x.modelName, "KX-CX250M");
    SetText(x.manufacturerInfo, "virtual CoaXPress camera");
    SetText(x.deviceVersion, "V1.1.5");
    SetText(x.serialNumber, "CX0001");
    SetText(x.userDefinedName, "cxp-inspect");
    SetText(x.DeviceID, "CX0001@FG0");
    return d;
}

// Same device: same transport, and the same serial number (or, for GigE, the same MAC address).
bool SameDevice(const Device& d, const KX_CC_DEVICE_INFO& r) {
    if (d.info.transportLayerType != r.transportLayerType) return false;
    // A throwaway Device around the caller's record lets Serial() pick the serial field that
    // belongs to the transport.
    Device probe;
    probe.info = r;
    std::string serial = probe.Serial();
    // Two empty serials do not count as equal; otherwise all records without a serial would be one
    // device.
    if (!serial.empty() && serial == d.Serial()) return true;
    // Reached when the serials differ or are empty. An all-zero MAC means none was given and
    // matches nothing.
    return d.transport() == Transport::GigE && (r.macAddrHigh != 0 || r.macAddrLow != 0) &&
           r.macAddrHigh == d.info.macAddrHigh && r.macAddrLow == d.info.macAddrLow;
}

// The caller holds emu.mutex. The first match in list order wins, connected or not, so callers
// test the connection themselves and can tell an unknown device from an absent one. Retired
// devices are not searched.
Device* MatchLocked(Emulator& emu, const KX_CC_DEVICE_INFO& r) {
    for (auto& d : emu.devices)
        if (SameDevice(*d, r)) return d.get();
    return nullptr;
}

// Shared by the enumeration calls. A refused parameter leaves the list untouched; finding no
// device is a success with a count of 0. An empty maker turns the maker filter off, while a null
// one is an error.
int Enumerate(unsigned int mask, KX_CC_DEVICE_INFO_LIST* list, const char* maker, unsigned int sort) {
    if (list == nullptr || maker == nullptr || sort > KXCC_SORT_BY_USER_DEFINED_NAME) return KXCC_E_PARAMETER;
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    std::vector<Device*> found;
    for (auto& d : emu.devices) {
        // One shared bit is enough, so a mask may combine several transports.
        if (!d->connected || (d->info.transportLayerType & mask) == 0) continue;
        // The maker must match in full and in case; a part of the name finds nothing.
        if (*maker != '\0' && d->Manufacturer() != maker) continue;
        found.push_back(d.get());
    }
    // Generic over the key because serials and user names are strings and addresses are numbers.
    // The sort is ascending and stable: devices with equal keys, such as several without a user
    // name, keep their list order.
    auto by = [&](auto key) {
        std::stable_sort(found.begin(), found.end(), [&](Device* a, Device* b) { return key(a) < key(b); });
    };
    switch (sort) {
        case KXCC_SORT_BY_SERIAL_NUMBER: by([](Device* d) { return d->Serial(); }); break;
        case KXCC_SORT_BY_ADDRESS: by([](Device* d) { return d->Address(); }); break;
        case KXCC_SORT_BY_USER_DEFINED_NAME: by([](Device* d) { return d->UserName(); }); break;
        // KXCC_SORT_AS_FOUND ends up here and keeps the order of emu.devices.
        default: break;
    }
    // Clears the pointers left from an earlier, longer enumeration into the same list.
    std::memset(list, 0, sizeof *list);
    // The cut comes after sorting, so when there are too many devices the first ones in the
    // requested order are kept.
    list->nDeviceNum = static_cast<uint32_t>(std::min<size_t>(found.size(), KXCC_MAX_DEVICE_NUM));
    // These point at the live records, not at copies: a later KxEmu_SetDeviceRecord shows through
    // a list already handed out. They hold until ResetLocked replaces the devices and clears the
    // retired ones.
    for (uint32_t i = 0; i < list->nDeviceNum; ++i) list->pDeviceInfo[i] = &found[i]->info;
    return KXCC_OK;
}

// Writes the handle only on success. One lock spans the match and the insertion, so the device
// cannot be removed in between. Access is not checked: a device another handle holds exclusively
// still gets a new handle.
int Create(void** handle, const KX_CC_DEVICE_INFO* info) {
    if (handle == nullptr || info == nullptr) return KXCC_E_PARAMETER;
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    Device* d = MatchLocked(emu, *info);
    if (d == nullptr) return KXCC_E_NOT_FOUND;
    if (!d->connected) return KXCC_E_NOT_CONNECTED;
    *handle = emu.AddHandleLocked(d->id);
    return KXCC_OK;
}

}  // namespace

// The order here is the index order that the KxEmu_ calls use. Each serial and MAC address must
// differ within a transport, or MatchLocked would find only the first of the two devices.
std::vector<std::unique_ptr<Device>> DefaultDevices() {
    std::vector<std::unique_ptr<Device>> out;
    out.push_back(GigE("KX-GE500M", "GE0001", Ip(127, 0, 10, 1), 0x00C0FFE1));
    out.push_back(GigE("KX-GE200C", "GE0002", Ip(127, 0, 10, 2), 0x00C0FFE2));
    out.push_back(Usb3());
    out.push_back(CameraLink());
    out.push_back(CoaXPress());
    return out;
}

namespace impl {

int KX_CC_EnumDevices(unsigned int mask, KX_CC_DEVICE_INFO_LIST* list) {
    return Enumerate(mask, list, "", KXCC_SORT_AS_FOUND);
}

int KX_CC_EnumDevicesEx(unsigned int mask, KX_CC_DEVICE_INFO_LIST* list, const char* maker) {
    return Enumerate(mask, list, maker, KXCC_SORT_AS_FOUND);
}

int KX_CC_EnumDevicesEx2(unsigned int mask, KX_CC_DEVICE_INFO_LIST* list, const char* maker, unsigned int sort) {
    return Enumerate(mask, list, maker, sort);
}

int KX_CC_EnumDevicesByInterface(void* h, KX_CC_DEVICE_INFO_LIST* list) {
    if (list == nullptr) return KXCC_E_PARAMETER;
    (void)h;
    return KXCC_E_INVALID_HANDLE;  // no interface handle exists until frame-grabber interfaces are created
}

// Looks the handle up without asking whether it is usable, so it also answers for a handle never
// opened or one whose device is disconnected. KXCC_E_NOT_CONNECTED means here that the device was
// removed from the list.
int KX_CC_GetDeviceInfo(void* h, KX_CC_DEVICE_INFO* info) {
    if (info == nullptr) return KXCC_E_PARAMETER;
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    HandleRecord* r = emu.FindLocked(h);
    if (r == nullptr) return KXCC_E_INVALID_HANDLE;
    Device* d = emu.FindDeviceLocked(r->deviceId);
    if (d == nullptr) return KXCC_E_NOT_CONNECTED;
    *info = d->info;
    return KXCC_OK;
}

int KX_CC_CreateHandle(void** h, const KX_CC_DEVICE_INFO* info) { return Create(h, info); }
int KX_CC_CreateHandleWithoutLog(void** h, const KX_CC_DEVICE_INFO* info) { return Create(h, info); }

// Returns 1 or 0, not a status. An unknown mode also gives 0, because CheckAccessLocked refuses
// it. With no handle of its own to leave out, the check counts every open handle of the device,
// the caller's included.
int KX_CC_IsDeviceAccessible(const KX_CC_DEVICE_INFO* info, unsigned int mode) {
    if (info == nullptr) return 0;
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    Device* d = MatchLocked(emu, *info);
    return d != nullptr && d->connected && CheckAccessLocked(emu, d->id, mode, nullptr) == KXCC_OK ? 1 : 0;
}

}  // namespace impl
// The lock covers only the lookup, since KxEmu_SetDeviceConnected locks the same non-recursive
// mutex and would deadlock under it.
int RestartDevice(void* handle) {
    Emulator& emu = Emulator::Get();
    unsigned int index = 0;
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(emu.mutex);
        HandleRecord* r = emu.FindLocked(handle);
        if (r == nullptr) return KXCC_E_INVALID_HANDLE;
        // The condition does the search; index equals the size when the device has been removed.
        for (; index < emu.devices.size() && emu.devices[index]->id != r->deviceId; ++index) {
        }
        if (index == emu.devices.size()) return KXCC_E_NOT_CONNECTED;
        // The thread below goes by id, because an index can come to mean another device while it
        // sleeps.
        id = r->deviceId;
    }
    KxEmu_SetDeviceConnected(index, 0);
    // The device boots again on its own; the emulator outlives every thread, so this may be detached.
    std::thread([id] {
        // Sleeps before taking the lock, so other calls go on during the restart.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Emulator& e = Emulator::Get();
        std::lock_guard<std::mutex> lock(e.mutex);
        // Does nothing if the device was removed meanwhile. Only the device comes back: handles
        // marked lost keep that mark and FindUsableLocked goes on refusing them.
        if (Device* d = e.FindDeviceLocked(id)) d->connected = true;
    }).detach();
    return KXCC_OK;
}

}  // namespace kxemu

using kxemu::Emulator;

extern "C" {

// Disconnected devices count too, so every index below the result is valid for the other calls
// until the list changes.
KXEMU_API unsigned int KxEmu_DeviceCount(void) {
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    return static_cast<unsigned int>(emu.devices.size());
}

// Appends without looking for duplicates. A record with the transport and serial of an earlier
// device is listed, but MatchLocked keeps finding the earlier one.
KXEMU_API int KxEmu_AddDevice(const KX_CC_DEVICE_INFO* info, unsigned int* index) {
    if (info == nullptr) return KXCC_E_PARAMETER;
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    auto d = std::make_unique<kxemu::Device>();
    d->info = *info;
    d->id = emu.NewDeviceIdLocked();
    emu.devices.push_back(std::move(d));
    if (index) *index = static_cast<unsigned int>(emu.devices.size() - 1);
    return KXCC_OK;
}

// Handles of the device stay registered, but FindDeviceLocked no longer finds it, so they answer
// KXCC_E_NOT_CONNECTED. No exception callback is raised, unlike on a disconnection.
KXEMU_API int KxEmu_RemoveDevice(unsigned int index) {
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    if (index >= emu.devices.size()) return KXCC_E_NOT_FOUND;
    // Retired, not freed: a list handed out earlier may still point at its record.
    emu.retired.push_back(std::move(emu.devices[index]));
    // Drops the slot the move left null. Later devices move down by one: after removing index 1,
    // the former index 2 is 1.
    emu.devices.erase(emu.devices.begin() + index);
    return KXCC_OK;
}

KXEMU_API void KxEmu_RemoveAllDevices(void) {
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    for (auto& d : emu.devices) emu.retired.push_back(std::move(d));
    // The moved-from entries are null until this line; the lock keeps others from seeing them.
    emu.devices.clear();
}

KXEMU_API int KxEmu_GetDeviceRecord(unsigned int index, KX_CC_DEVICE_INFO* info) {
    if (info == nullptr) return KXCC_E_PARAMETER;
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    if (index >= emu.devices.size()) return KXCC_E_NOT_FOUND;
    *info = emu.devices[index]->info;
    return KXCC_OK;
}

// Replaces the record alone. The id and connection state stay, so existing handles still belong to
// this device.
KXEMU_API int KxEmu_SetDeviceRecord(unsigned int index, const KX_CC_DEVICE_INFO* info) {
    if (info == nullptr) return KXCC_E_PARAMETER;
    Emulator& emu = Emulator::Get();
    std::lock_guard<std::mutex> lock(emu.mutex);
    if (index >= emu.devices.size()) return KXCC_E_NOT_FOUND;
    emu.devices[index]->info = *info;
    return KXCC_OK;
}

KXEMU_API int KxEmu_SetDeviceConnected(unsigned int index, int connected) {
    Emulator& emu = Emulator::Get();
    // Shared ownership keeps the streams and callbacks alive once the lock is gone, even if their
    // handles are destroyed meanwhile.
    std::vector<std::shared_ptr<kxemu::Stream>> streams;
    std::vector<std::shared_ptr<kxemu::HandleCallbacks>> told;
    {
        std::lock_guard<std::mutex> lock(emu.mutex);
        if (index >= emu.devices.size()) return KXCC_E_NOT_FOUND;
        kxemu::Device& d = *emu.devices[index];
        // Only the step from connected to disconnected counts as a loss; repeating the call raises
        // no second exception.
        bool lost = d.connected && connected == 0;
        d.connected = connected != 0;
        if (lost) {
            for (auto& [value, r] : emu.handles) {
                if (r->deviceId != d.id) continue;
                // Set for handles not yet opened as well, and not cleared when the device is
                // connected again.
                r->lost = true;
                if (r->state == kxemu::HandleState::Grabbing) streams.push_back(r->stream);
                // A handle still in Created was never opened, so it is not told.
                if (r->state != kxemu::HandleState::Created) told.push_back(r->callbacks);
            }
        }
    }
    // A lost device stops streaming, then each open handle hears of it.
    for (auto& s : streams) s->Stop();
    // Runs with the mutex released, so that a callback may call back into the emulator without
    // blocking on it.
    for (auto& c : told) c->RaiseException(KXCC_EXCEPTION_DEVICE_DISCONNECTED);
    return KXCC_OK;
}

}  // extern "C"
