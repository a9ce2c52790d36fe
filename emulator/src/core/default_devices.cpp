// The virtual cameras and frame grabbers the emulator starts with and returns to at each reset:
// one camera per transport (two on GigE), each with a complete device-information record, and a
// CoaXPress and a Camera Link grabber with one camera behind each.
#include <cstring>
#include <string>

#include "core/device.h"
#include "core/interface.h"
#include "core/record_text.h"

namespace kxemu {
namespace {

// Packs the first octet into the top byte, so Ip(127, 0, 10, 1) gives 0x7F000A01. Each octet is
// widened to 32 bits before its shift: a uint8_t would be promoted to int, where 255 shifted by 24
// runs into the sign bit.
constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d;
}

Device GigE(const char* model, const char* serial, uint32_t ip, uint32_t macLow) {
    Device d;
    // A reference into d, so what is written through it is in the returned device. Fields not set
    // here stay zero, from the initialiser of Device::info.
    KX_CC_DEVICE_INFO& r = d.info;
    r.majorVer = 1;
    r.minorVer = 2;
    // Shared by both GigE cameras; only the low part, passed in by the caller, tells their MAC
    // addresses apart.
    r.macAddrHigh = 0x0000A0B1;
    r.macAddrLow = macLow;
    r.transportLayerType = KXCC_TLAYER_GIGE;
    r.devTypeInfo = 0x01020001;
    KX_GIGE_DEVICE_INFO& g = r.gigEInfo;
    g.ipCfgOption = 0x7;   // persistent, DHCP and link-local allowed
    g.ipCfgCurrent = 0x5;  // persistent address in use
    g.currentIp = ip;
    // With this mask the camera addresses and the gateway below fall into one network, the same
    // rule that KX_GIGE_ForceIpEx demands of a new address.
    g.currentSubNetMask = Ip(255, 0, 0, 0);
    g.defultGateWay = Ip(127, 0, 0, 1);
    g.netExport = Ip(127, 0, 0, 1);
    DeviceTexts t;
    t.vendor = "KxVision";
    t.model = model;
    t.version = "V2.4.1 build 1108";
    t.info = "virtual GigE Vision camera";
    t.serial = serial;
    // Built from the serial, so it differs per camera: GE0001 becomes "line-GE0001".
    t.userName = std::string("line-") + serial;
    FillTexts(r, t);
    return d;
}

Device Usb3() {
    Device d;
    KX_CC_DEVICE_INFO& r = d.info;
    r.majorVer = 1;
    r.minorVer = 0;
    r.transportLayerType = KXCC_TLAYER_USB3;
    r.devTypeInfo = 0x02010001;
    KX_USB3_DEVICE_INFO& u = r.usb3VInfo;
    // In a USB endpoint address the top bit means device to host: 0x81, 0x82 and 0x83 are read by
    // the host, 0x01 is written.
    u.crtlInEndPoint = 0x81;
    u.crtlOutEndPoint = 0x01;
    u.streamEndPoint = 0x82;
    u.eventEndPoint = 0x83;
    u.idVendor = 0x3A4B;
    u.idProduct = 0x8120;
    u.deviceNumber = 3;
    u.bcdUSB = 0x0320;
    u.nDeviceAddress = 7;
    DeviceTexts t;
    t.id = "{7c3a1f0e-5b2d-4e8a-9f61-0a4b3c2d1e5f}";
    t.vendor = "KxVision";
    t.model = "KX-U3120M";
    t.family = "U3 compact";
    t.version = "V1.7.0";
    t.serial = "U30001";
    t.userName = "bench-usb";
    FillTexts(r, t);
    return d;
}

// Sets fewer fields than the other cameras: minorVer stays 0, and the info and userName texts keep
// the defaults of DeviceTexts.
Device CameraLink() {
    Device d;
    KX_CC_DEVICE_INFO& r = d.info;
    r.majorVer = 1;
    r.transportLayerType = KXCC_TLAYER_CAML;
    r.devTypeInfo = 0x03010001;
    DeviceTexts t;
    t.id = "ttyKX0";
    t.model = "KX-CL400M";
    t.family = "CL line scan";
    t.version = "V3.0.2";
    t.vendor = "KxVision";
    t.serial = "CL0001";
    FillTexts(r, t);
    return d;
}

// Each id is used twice, as a camera's interfaceID in DefaultDevices and as a grabber's
// InterfaceID in DefaultGrabbers. The shared constant keeps the two equal, which is what ties a
// camera to its grabber.
constexpr char kCxpGrabber[] = "FG0-CXP-Port0";
constexpr char kCmlGrabber[] = "FG1-CML-Port0";

// Filled by position in DefaultDevices. The seven strings have one type, so swapping two of them,
// here or there, still compiles and puts the texts into the wrong fields.
struct GrabberCamera {
    uint32_t type;
    uint32_t devTypeInfo;
    const char* interfaceID;
    const char* model;
    const char* info;
    const char* version;
    const char* serial;
    const char* userName;
    const char* deviceID;
};

Device BehindGrabber(const GrabberCamera& c) {
    Device d;
    KX_CC_DEVICE_INFO& r = d.info;
    r.majorVer = 2;
    r.transportLayerType = c.type;
    r.devTypeInfo = c.devTypeInfo;
    DeviceTexts t;
    t.interfaceID = c.interfaceID;
    t.vendor = "KxVision";
    t.model = c.model;
    t.info = c.info;
    t.version = c.version;
    t.serial = c.serial;
    t.userName = c.userName;
    t.id = c.deviceID;
    FillTexts(r, t);
    return d;
}

Grabber MakeGrabber(uint32_t type, uint32_t pcie, const char* id, const char* model, const char* serial,
                    const char* userName) {
    Grabber g;
    KX_INTERFACE_INFO& i = g.info;
    i.TLayerType = type;
    i.PCIEInfo = pcie;
    PutText(i.InterfaceID, id);
    // Joins model and id, as in "KX-FG-CXP4 FG0-CXP-Port0". The temporary string lives until the
    // call has returned, so its c_str() stays valid for the copy.
    PutText(i.displayName, (std::string(model) + " " + id).c_str());
    PutText(i.serialNumber, serial);
    PutText(i.modelName, model);
    PutText(i.manufacturer, "KxVision");
    PutText(i.deviceVersion, "V2.0.3");
    PutText(i.userDefinedName, userName);
    return g;
}

}  // namespace

// Builds every record anew at each call, so nothing changed on an earlier device, such as an
// address set by KX_GIGE_ForceIpEx, carries over into the new list.
std::vector<Device> DefaultDevices() {
    std::vector<Device> out;
    out.push_back(GigE("KX-GE500M", "GE0001", Ip(127, 0, 10, 1), 0x00C0FFE1));
    out.push_back(GigE("KX-GE200C", "GE0002", Ip(127, 0, 10, 2), 0x00C0FFE2));
    out.push_back(Usb3());
    out.push_back(CameraLink());
    out.push_back(
        BehindGrabber({KXCC_TLAYER_FG_CXP, 0x04010001, kCxpGrabber, "KX-CX250M", "virtual CoaXPress camera",
                       "V1.1.5", "CX0001", "cxp-inspect", "CX0001@FG0"}));
    out.push_back(
        BehindGrabber({KXCC_TLAYER_FG_CML, 0x05010001, kCmlGrabber, "KX-CML80M", "virtual Camera Link camera",
                       "V1.0.9", "CM0001", "cml-sorter", "CM0001@FG1"}));
    return out;
}

// Each grabber has the transport type and the id constant of one camera made by BehindGrabber;
// change either on both sides together.
std::vector<Grabber> DefaultGrabbers() {
    std::vector<Grabber> out;
    out.push_back(
        MakeGrabber(KXCC_TLAYER_FG_CXP, 0x00030008, kCxpGrabber, "KX-FG-CXP4", "FG0001", "cxp-grabber"));
    out.push_back(
        MakeGrabber(KXCC_TLAYER_FG_CML, 0x00020004, kCmlGrabber, "KX-FG-CL2", "FG0002", "cml-grabber"));
    return out;
}

}  // namespace kxemu
