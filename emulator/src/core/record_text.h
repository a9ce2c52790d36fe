// Texts in the SDK's fixed-width record fields, and the texts of a device record, filled in one
// way for each transport's layout. Header-only: the backend modules fill their records with it too.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "kxcc.h"

namespace kxemu {

// Puts `length` bytes of `text` (a zero among them ends it sooner) into a field of `width` bytes:
// the whole field is zeroed, and at most width - 1 bytes are copied, cut before a UTF-8 character
// that would not fit whole, so a zero always ends the text.
inline void PutText(char* field, size_t width, const char* text, size_t length) {
    if (width == 0) return;
    std::memset(field, 0, width);
    if (text == nullptr) return;
    size_t n = strnlen(text, length);
    if (n > width - 1) {
        n = width - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;  // a continuation byte
    }
    std::memcpy(field, text, n);
}

template <size_t N>
void PutText(char (&field)[N], const char* text) {
    PutText(field, N, text, text == nullptr ? 0 : std::strlen(text));
}
template <size_t N>
void PutText(char (&field)[N], const std::string& text) {
    PutText(field, N, text.data(), text.size());
}

// What a device record tells in text; the record's transport chooses the fields each lands in.
struct DeviceTexts {
    std::string vendor, model, family, version, serial, userName;
    std::string info;         // the manufacturer's information
    std::string id;           // USB3: the device GUID; Camera Link: the port; grabbers: the device ID
    std::string interfaceID;  // grabbers
};

// Fills the text fields of `r`'s layout (its transportLayerType) with `t`; a record of no known
// layout keeps its texts.
inline void FillTexts(KX_CC_DEVICE_INFO& r, const DeviceTexts& t) {
    const uint32_t type = r.transportLayerType;
    if (type & KXCC_TLAYER_GIGE_LAYOUT) {
        KX_GIGE_DEVICE_INFO& g = r.gigEInfo;
        PutText(g.manufacturerName, t.vendor);
        PutText(g.modelName, t.model);
        PutText(g.deviceVersion, t.version);
        PutText(g.manufacturerSpecificInfo, t.info);
        PutText(g.serialNumber, t.serial);
        PutText(g.userDefinedName, t.userName);
    } else if (type & KXCC_TLAYER_USB3_LAYOUT) {
        KX_USB3_DEVICE_INFO& u = r.usb3VInfo;
        PutText(u.deviceGUID, t.id);
        PutText(u.vendorName, t.vendor);
        PutText(u.manufacturerName, t.vendor);
        PutText(u.modelName, t.model);
        PutText(u.familyName, t.family);
        PutText(u.deviceVersion, t.version);
        PutText(u.serialNumber, t.serial);
        PutText(u.userDefinedName, t.userName);
    } else if (type == KXCC_TLAYER_CAML) {
        KX_CamL_DEV_INFO& c = r.camLinfo;
        PutText(c.portID, t.id);
        PutText(c.modelName, t.model);
        PutText(c.familyName, t.family);
        PutText(c.deviceVersion, t.version);
        PutText(c.manufacturerName, t.vendor);
        PutText(c.serialNumber, t.serial);
    } else if (type & KXCC_TLAYER_FG_LAYOUT) {
        KX_FG_DEVICE_INFO& x = r.cxpInfo;  // one layout for every grabber transport
        PutText(x.interfaceID, t.interfaceID);
        PutText(x.vendorName, t.vendor);
        PutText(x.modelName, t.model);
        PutText(x.manufacturerInfo, t.info);
        PutText(x.deviceVersion, t.version);
        PutText(x.serialNumber, t.serial);
        PutText(x.userDefinedName, t.userName);
        PutText(x.DeviceID, t.id);
    }
}

}  // namespace kxemu
