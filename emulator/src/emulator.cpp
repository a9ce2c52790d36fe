#include "emulator.h"

#include "dispatch.h"

namespace kxemu {

namespace {
constexpr uintptr_t kHandleBase = 0x4B580000u;
constexpr uintptr_t kHandleStep = 0x10u;
constexpr unsigned int kDefaultVersion = 0x01020304u;  // 1.2.3.4
}  // namespace

Emulator& Emulator::Get() {
    static Emulator* instance = new Emulator();  // never destroyed: SDK threads may outlive statics
    return *instance;
}

Emulator::Emulator() { ResetLocked(); }

void Emulator::ResetLocked() {
    handles.clear();
    devices = DefaultDevices();
    for (Device& d : devices) d.id = NewDeviceIdLocked();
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

HandleRecord* Emulator::FindLocked(void* handle) {
    auto it = handles.find(reinterpret_cast<uintptr_t>(handle));
    return it == handles.end() ? nullptr : it->second.get();
}

Device* Emulator::FindDeviceLocked(uint32_t id) {
    for (Device& d : devices)
        if (d.id == id) return &d;
    return nullptr;
}

std::vector<Device> DefaultDevices() {
    auto make = [](Transport t, uint32_t tl, const char* model, const char* serial, uint32_t ip) {
        Device d;
        d.transport = t;
        d.transportLayerType = tl;
        d.vendor = "KxVision";
        d.model = model;
        d.serial = serial;
        d.version = "V1.0.0";
        d.userName = std::string("cam-") + serial;
        d.ip = ip;
        d.subnetMask = ip ? 0xFF000000u : 0;
        d.gateway = ip ? 0x7F000001u : 0;
        return d;
    };
    return {
        make(Transport::GigE, KXCC_TLAYER_GIGE, "KX-GE500M", "GE0001", 0x7F000A01u),
        make(Transport::GigE, KXCC_TLAYER_GIGE, "KX-GE200C", "GE0002", 0x7F000A02u),
        make(Transport::Usb3, KXCC_TLAYER_USB3, "KX-U3120M", "U30001", 0),
        make(Transport::CameraLink, KXCC_TLAYER_CAML, "KX-CL400M", "CL0001", 0),
        make(Transport::CoaXPress, KXCC_TLAYER_FG_CXP, "KX-CX250M", "CX0001", 0),
    };
}

}  // namespace kxemu
