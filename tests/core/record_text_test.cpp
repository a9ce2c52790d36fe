// The one rule for texts in the SDK's record fields: the whole field zeroed, at most its size - 1
// bytes, cut before a UTF-8 character that would not fit whole.
#include "core/record_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(RecordText, TextsEndInAZeroAndAreCutOnACharacterBoundary) {
    struct Case {
        const char* text;
        const char* kept;  // in a field of 6 bytes
    } const cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"abcde", "abcde"},
        {"abcdef", "abcde"},                   // as long as the field: its last byte stays zero
        {"abcd\xC3\xA9", "abcd"},              // a two-byte character that would be split
        {"ab\xE2\x82\xAC", "ab\xE2\x82\xAC"},  // a three-byte character that fits to the last byte
        {"abc\xE2\x82\xAC", "abc"},
        {"a\xF0\x9F\x98\x80z", "a\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        char field[6];
        std::memset(field, 'x', sizeof field);
        kxemu::PutText(field, c.text);
        EXPECT_EQ(std::string(field), c.kept) << c.text;
        for (size_t i = std::strlen(c.kept); i < sizeof field; ++i) EXPECT_EQ(field[i], '\0') << c.text << i;
    }
}

TEST(RecordText, EachTransportsFieldsTakeTheirTexts) {
    kxemu::DeviceTexts t;
    t.vendor = "V";
    t.model = "M";
    t.serial = "S";
    t.id = "I";
    t.info = "N";
    KX_CC_DEVICE_INFO gige{};
    gige.transportLayerType = KXCC_TLAYER_GIGE;
    kxemu::FillTexts(gige, t);
    EXPECT_STREQ(gige.gigEInfo.manufacturerName, "V");
    EXPECT_STREQ(gige.gigEInfo.manufacturerSpecificInfo, "N");
    KX_CC_DEVICE_INFO usb{};
    usb.transportLayerType = KXCC_TLAYER_USB3;
    kxemu::FillTexts(usb, t);
    EXPECT_STREQ(usb.usb3VInfo.deviceGUID, "I");
    EXPECT_STREQ(usb.usb3VInfo.manufacturerName, "V");
    KX_CC_DEVICE_INFO cl{};
    cl.transportLayerType = KXCC_TLAYER_CAML;
    kxemu::FillTexts(cl, t);
    EXPECT_STREQ(cl.camLinfo.portID, "I");
    KX_CC_DEVICE_INFO cxp{};
    cxp.transportLayerType = KXCC_TLAYER_FG_CXP;
    kxemu::FillTexts(cxp, t);
    EXPECT_STREQ(cxp.cxpInfo.DeviceID, "I");
    EXPECT_STREQ(cxp.cxpInfo.serialNumber, "S");
}

}  // namespace
