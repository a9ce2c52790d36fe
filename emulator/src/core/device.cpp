/*
 * Reads a device's identity out of its information record, whose text sits in a different
 * sub-record for each transport. The transport is worked out from the record's layer type at each
 * call, so it follows a changed record. The text getters switch on it and go through FieldText,
 * which copes with a field that has no zero byte.
 */
#include "core/device.h"

#include "core/interface.h"

namespace kxemu {

// GigE and USB3 are recognised by a layout bit, so several layer types can map to each, while
// Camera Link and CoaXPress need an exact match.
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
        case Transport::GigE:
            return FieldText(info.gigEInfo.serialNumber);
        case Transport::Usb3:
            return FieldText(info.usb3VInfo.serialNumber);
        case Transport::CameraLink:
            return FieldText(info.camLinfo.serialNumber);
        default:
            // CoaXPress and Other both arrive here. The grabber layout bit tells whether cxpInfo
            // applies, which also serves grabber cameras that are not CoaXPress; without it the
            // answer is empty.
            return (info.transportLayerType & KXCC_TLAYER_FG_LAYOUT) ? FieldText(info.cxpInfo.serialNumber)
                                                                     : "";
    }
}

std::string Device::Manufacturer() const {
    switch (transport()) {
        case Transport::GigE:
            return FieldText(info.gigEInfo.manufacturerName);
        case Transport::Usb3:
            return FieldText(info.usb3VInfo.manufacturerName);
        case Transport::CameraLink:
            return FieldText(info.camLinfo.manufacturerName);
        default:
            return (info.transportLayerType & KXCC_TLAYER_FG_LAYOUT) ? FieldText(info.cxpInfo.vendorName)
                                                                     : "";
    }
}

std::string Device::UserName() const {
    switch (transport()) {
        case Transport::GigE:
            return FieldText(info.gigEInfo.userDefinedName);
        case Transport::Usb3:
            return FieldText(info.usb3VInfo.userDefinedName);
        case Transport::CameraLink:
            return "";
        default:
            return (info.transportLayerType & KXCC_TLAYER_FG_LAYOUT) ? FieldText(info.cxpInfo.userDefinedName)
                                                                     : "";
    }
}

uint32_t Device::Address() const {
    switch (transport()) {
        case Transport::GigE:
            return info.gigEInfo.currentIp;
        case Transport::Usb3:
            return info.usb3VInfo.nDeviceAddress;
        default:
            return 0;
    }
}

std::string Grabber::InterfaceID() const {
    return FieldText(info.InterfaceID);
}

}  // namespace kxemu
