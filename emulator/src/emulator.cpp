/*
 * Keeps the emulator's shared state: the devices, the handles that refer to them by id, and the
 * SDK-wide settings. A call locks the mutex, turns its opaque handle into a record and from there
 * finds the device, so a removed device shows up as a failed lookup and not as a dangling pointer.
 * The Device accessors choose the part of a record that its transport uses, and the access check
 * decides from the other open handles whether a device may be opened.
 */
#include "emulator.h"

#include "dispatch.h"

namespace kxemu {

namespace {
constexpr uintptr_t kHandleBase = 0x4B580000u;
// Counter value 1 gives the handle 0x4B580010, 2 gives 0x4B580020.
constexpr uintptr_t kHandleStep = 0x10u;
constexpr unsigned int kDefaultVersion = 0x01020304u;  // 1.2.3.4
}  // namespace

KXEMU_IMAGE_SETTINGS DefaultImageSettings() {
    KXEMU_IMAGE_SETTINGS s{};
    s.width = 640;
    s.height = 480;
    s.pixelFormat = KXCC_PIXEL_MONO8;
    s.exposureTime = 10000.0f;
    return s;
}

Emulator& Emulator::Get() {
    static Emulator* instance = new Emulator();  // never destroyed: SDK threads may outlive statics
    return *instance;
}

// Needs no lock, as no other thread can reach the instance before Get() returns it.
Emulator::Emulator() { ResetLocked(); }

// The handle counter is left alone, so values handed out before a reset are not issued again and
// stay invalid.
void Emulator::ResetLocked() {
    handles.clear();
    devices = DefaultDevices();
    retired.clear();
    for (auto& d : devices) d->id = NewDeviceIdLocked();
    sdkVersion = kDefaultVersion;
    initializeCount = 0;
    logPath.clear();
    enumTimeout = 1000;
    discoveryMode = 0;
}

void* Emulator::AddHandleLocked(uint32_t deviceId) {
    uintptr_t value = kHandleBase + kHandleStep * ++nextHandle_;
    auto record = std::make_unique<HandleRecord>();
    record->deviceId = deviceId;
    handles[value] = std::move(record);
    return reinterpret_cast<void*>(value);
}

// Compares the handle as a number and does not dereference it, so null or a stale value just
// yields null.
HandleRecord* Emulator::FindLocked(void* handle) {
    auto it = handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == handles.end() ? nullptr : it->second.get();
}

// Writes both outputs only on success. A lost handle is refused even after its device is connected
// again.
int Emulator::FindUsableLocked(void* handle, HandleRecord** record, Device** device) {
    HandleRecord* r = FindLocked(handle);
    if (r == nullptr) return KXCC_E_INVALID_HANDLE;
    Device* d = FindDeviceLocked(r->deviceId);
    if (d == nullptr || !d->connected || r->lost) return KXCC_E_NOT_CONNECTED;
    *record = r;
    *device = d;
    return KXCC_OK;
}

Device* Emulator::FindDeviceLocked(uint32_t id) {
    for (auto& d : devices)
        if (d->id == id) return d.get();
    return nullptr;
}

// GigE and USB3 go by layout bits, so any layer type carrying the bit qualifies; the other two
// need the exact value.
Transport Device::transport() const {
    uint32_t t = info.transportLayerType;
    if (t & KXCC_TLAYER_GIGE_LAYOUT) return Transport::GigE;
    if (t & KXCC_TLAYER_USB3_LAYOUT) return Transport::Usb3;
    if (t == KXCC_TLAYER_CAML) return Transport::CameraLink;
    if (t == KXCC_TLAYER_FG_CXP) return Transport::CoaXPress;
    return Transport::Other;
}

std::string Device::Serial() const {
    switch (transport()) {
        case Transport::GigE: return FieldText(info.gigEInfo.serialNumber);
        case Transport::Usb3: return FieldText(info.usb3VInfo.serialNumber);
        case Transport::CameraLink: return FieldText(info.camLinfo.serialNumber);
        // Any other layer with a frame-grabber layout bit is read through cxpInfo.
        default: return (info.transportLayerType & KXCC_TLAYER_FG_LAYOUT) ? FieldText(info.cxpInfo.serialNumber) : "";
    }
}

std::string Device::Manufacturer() const {
    switch (transport()) {
        case Transport::GigE: return FieldText(info.gigEInfo.manufacturerName);
        case Transport::Usb3: return FieldText(info.usb3VInfo.manufacturerName);
        case Transport::CameraLink: return FieldText(info.camLinfo.manufacturerName);
        default: return (info.transportLayerType & KXCC_TLAYER_FG_LAYOUT) ? FieldText(info.cxpInfo.vendorName) : "";
    }
}

std::string Device::UserName() const {
    switch (transport()) {
        case Transport::GigE: return FieldText(info.gigEInfo.userDefinedName);
        case Transport::Usb3: return FieldText(info.usb3VInfo.userDefinedName);
        case Transport::CameraLink: return "";
        default: return (info.transportLayerType & KXCC_TLAYER_FG_LAYOUT) ? FieldText(info.cxpInfo.userDefinedName) : "";
    }
}

// Transports without an address give 0 and so sort first.
uint32_t Device::Address() const {
    switch (transport()) {
        case Transport::GigE: return info.gigEInfo.currentIp;
        case Transport::Usb3: return info.usb3VInfo.nDeviceAddress;
        default: return 0;
    }
}

// Pass the handle being opened as self so that it does not block itself, or null to count all of
// them.
int CheckAccessLocked(Emulator& emu, uint32_t deviceId, uint32_t mode, const HandleRecord* self) {
    if (mode != KXCC_ACCESS_EXCLUSIVE && mode != KXCC_ACCESS_CONTROL && mode != KXCC_ACCESS_MONITOR)
        return KXCC_E_PARAMETER;
    // Exclusive excludes everyone; control admits monitors beside one controller.
    for (auto& [value, other] : emu.handles) {
        // A handle of a lost device holds it no more.
        if (other.get() == self || other->deviceId != deviceId || other->state == HandleState::Created ||
            other->lost)
            continue;
        if (mode == KXCC_ACCESS_EXCLUSIVE || other->accessMode == KXCC_ACCESS_EXCLUSIVE) return KXCC_E_ACCESS_DENIED;
        // A monitor passes both tests beside a controller; a second controller fails here.
        if (mode == KXCC_ACCESS_CONTROL && other->accessMode == KXCC_ACCESS_CONTROL) return KXCC_E_ACCESS_DENIED;
    }
    return KXCC_OK;
}

}  // namespace kxemu
