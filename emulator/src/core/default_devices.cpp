// The virtual cameras the emulator starts with and returns to at each reset, one per transport
// (three on GigE), each with a complete device-information record.
#include <cstring>
#include <string>

#include "core/device.h"

namespace kxemu {
namespace {

template <size_t N>
void SetText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N));  // a text as long as the field fills it without a zero byte
}

constexpr uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return (uint32_t(a) << 24) | (uint32_t(b) << 16) | (uint32_t(c) << 8) | d;
}

Device GigE(const char* model, const char* serial, uint32_t ip, uint32_t macLow) {
    Device d;
    KX_CC_DEVICE_INFO& r = d.info;
    r.majorVer = 1;
    r.minorVer = 2;
    r.macAddrHigh = 0x0000A0B1;
    r.macAddrLow = macLow;
    r.transportLayerType = KXCC_TLAYER_GIGE;
    r.devTypeInfo = 0x01020001;
    KX_GIGE_DEVICE_INFO& g = r.gigEInfo;
    g.ipCfgOption = 0x7;   // persistent, DHCP and link-local allowed
    g.ipCfgCurrent = 0x5;  // persistent address in use
    g.currentIp = ip;
    g.currentSubNetMask = Ip(255, 0, 0, 0);
    g.defultGateWay = Ip(127, 0, 0, 1);
    g.netExport = Ip(127, 0, 0, 1);
    SetText(g.manufacturerName, "KxVision");
    SetText(g.modelName, model);
    SetText(g.deviceVersion, "V2.4.1 build 1108");
    SetText(g.manufacturerSpecificInfo, "virtual GigE Vision camera");
    SetText(g.serialNumber, serial);
    SetText(g.userDefinedName, (std::string("line-") + serial).c_str());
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

Device CameraLink() {
    Device d;
    KX_CC_DEVICE_INFO& r = d.info;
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

Device CoaXPress() {
    Device d;
    KX_CC_DEVICE_INFO& r = d.info;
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

}  // namespace

std::vector<Device> DefaultDevices() {
    std::vector<Device> out;
    out.push_back(GigE("KX-GE500M", "GE0001", Ip(127, 0, 10, 1), 0x00C0FFE1));
    out.push_back(GigE("KX-GE200C", "GE0002", Ip(127, 0, 10, 2), 0x00C0FFE2));
    out.push_back(Usb3());
    out.push_back(CameraLink());
    out.push_back(CoaXPress());
    return out;
}

}  // namespace kxemu
