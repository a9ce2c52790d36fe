// The device-information record between its C layout and the Java KX_CC_DEVICE_INFO, both ways:
// every layout field by field, the number, text and address rules, and where the two directions
// differ on purpose.
#include <jvmti.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "devices/device_info.h"
#include "devices/device_support.h"

namespace {

using namespace kxtest;
using namespace kxtest::devices;

constexpr const char* kStringSig = "Ljava/lang/String;";
// Marker byte for memory a conversion should leave alone or never show. A buffer prefilled with
// zeros cannot tell a written zero from an untouched byte; one prefilled with 0xEE can.
constexpr uint8_t kUntouched = 0xEE;

// The kind fixes the JNI type and the number rule of a field. Char is one byte in C but an
// unsigned 16-bit char in Java; Bcd is four bytes in C and an int in Java, with only its low 16
// bits going back to C; Address is a 32-bit number in C and a String in Java. Text and CheckedText
// are filled and compared alike here; CheckedText marks the user-defined names of GigE and USB3,
// whose text also ends at a byte that is not valid UTF-8.
enum class Kind { Int, Short, Char, Bcd, Text, CheckedText, Address };

// One row drives filling, reading and comparing a field. All offsets count from the start of
// KX_CC_DEVICE_INFO, not from the nested part, so one byte pointer to the record serves the header
// and every layout.
struct FieldSpec {
    const char* name;
    Kind kind;
    size_t recordOffset;  // where the SDK's binary record holds the field, the same on both targets
    size_t recordWidth;
    size_t offset;        // of the C struct member, which the conversions are checked against
    size_t width;
    // False for a field that is read into Java but not written back; the record must then keep
    // whatever bytes it held there.
    bool towardC;
};

// Expands to two initialisers, the offset and width members of FieldSpec, in that order. The null
// pointer stands only inside sizeof, which does not evaluate its operand, so nothing is
// dereferenced. A nested designator such as gigEInfo.currentIp works in both halves.
#define KX_AT(member) offsetof(KX_CC_DEVICE_INFO, member), sizeof(static_cast<KX_CC_DEVICE_INFO*>(nullptr)->member)
// The literal offset and width are the expected record position, while KX_AT takes the actual one
// from the compiler. towardC starts as true; CmlFields clears it where needed.
#define KX_F(name, kind, offset, width, member) FieldSpec{name, Kind::kind, offset, width, KX_AT(member), true}
// The eight fields are 64 bytes each and follow one another from byte 32, so the last one starts
// at 32 + 7 * 64 = 480 and ends at 544. CmlFields picks entries by index, so a change of order
// here must be carried over there.
#define KX_GRABBER_FIELDS(part)                                          \
    KX_F("interfaceID", Text, 32, 64, part.interfaceID),                 \
        KX_F("vendorName", Text, 96, 64, part.vendorName),               \
        KX_F("modelName", Text, 160, 64, part.modelName),                \
        KX_F("manufacturerInfo", Text, 224, 64, part.manufacturerInfo),  \
        KX_F("deviceVersion", Text, 288, 64, part.deviceVersion),        \
        KX_F("serialNumber", Text, 352, 64, part.serialNumber),          \
        KX_F("userDefinedName", Text, 416, 64, part.userDefinedName),    \
        KX_F("DeviceID", Text, 480, 64, part.DeviceID)

// These fields belong to the outer Java object itself and are exchanged for every transport type.
// The names are the Java field names as well, since Number and SetNumber look fields up by them.
const std::vector<FieldSpec> kHeader = {
    KX_F("majorVer", Short, 0, 2, majorVer),
    KX_F("minorVer", Short, 2, 2, minorVer),
    KX_F("macAddrHigh", Int, 4, 4, macAddrHigh),
    KX_F("macAddrLow", Int, 8, 4, macAddrLow),
    KX_F("transportLayerType", Int, 12, 4, transportLayerType),
    KX_F("devTypeInfo", Int, 16, 4, devTypeInfo),
};

// Ties a nested Java object to the transport types that select it. Tests that need just one type
// per layout take the first entry of types, so that list must not be empty.
struct LayoutSpec {
    const char* object;  // field of KX_CC_DEVICE_INFO holding the nested object
    const char* signature;
    std::vector<uint32_t> types;
    std::vector<FieldSpec> fields;
};

std::vector<FieldSpec> CmlFields() {
    std::vector<FieldSpec> f = {KX_GRABBER_FIELDS(cmlInfo)};
    // Indices follow KX_GRABBER_FIELDS: 1 is the second entry, 3 the fourth.
    f[1].towardC = false;  // vendorName
    f[3].towardC = false;  // manufacturerInfo
    return f;
}

// The position of a layout matters: index + 1 is the salt of its test values, so GigE gets 1 and
// XoF gets 6. The static vector is built once and never changed, which lets callers hold
// references into it and identify a layout by its address.
const std::vector<LayoutSpec>& Layouts() {
    static const std::vector<LayoutSpec> layouts = {
        {"gigEInfo", "L" KX_DEFINES "KX_GIGE_DEVICE_INFO;", {0x1, 0x10, 0x40},
         {
             KX_F("ipCfgOption", Int, 32, 4, gigEInfo.ipCfgOption),
             KX_F("ipCfgCurrent", Int, 36, 4, gigEInfo.ipCfgCurrent),
             KX_F("currentIp", Address, 40, 4, gigEInfo.currentIp),
             KX_F("currentSubNetMask", Address, 44, 4, gigEInfo.currentSubNetMask),
             KX_F("defultGateWay", Address, 48, 4, gigEInfo.defultGateWay),
             KX_F("manufacturerName", Text, 52, 32, gigEInfo.manufacturerName),
             KX_F("modelName", Text, 84, 32, gigEInfo.modelName),
             KX_F("deviceVersion", Text, 116, 32, gigEInfo.deviceVersion),
             KX_F("manufacturerSpecificInfo", Text, 148, 48, gigEInfo.manufacturerSpecificInfo),
             KX_F("serialNumber", Text, 196, 16, gigEInfo.serialNumber),
             KX_F("userDefinedName", CheckedText, 212, 16, gigEInfo.userDefinedName),
             KX_F("netExport", Address, 228, 4, gigEInfo.netExport),
             KX_F("Reserved0", Int, 232, 4, gigEInfo.Reserved0),
             KX_F("Reserved1", Int, 236, 4, gigEInfo.Reserved1),
         }},
        {"usb3VInfo", "L" KX_DEFINES "KX_USB3_DEVICE_INFO;", {0x4, 0x20},
         {
             KX_F("crtlInEndPoint", Char, 32, 1, usb3VInfo.crtlInEndPoint),
             KX_F("crtlOutEndPoint", Char, 33, 1, usb3VInfo.crtlOutEndPoint),
             KX_F("streamEndPoint", Char, 34, 1, usb3VInfo.streamEndPoint),
             KX_F("eventEndPoint", Char, 35, 1, usb3VInfo.eventEndPoint),
             KX_F("idVendor", Short, 36, 2, usb3VInfo.idVendor),
             KX_F("idProduct", Short, 38, 2, usb3VInfo.idProduct),
             KX_F("deviceNumber", Int, 40, 4, usb3VInfo.deviceNumber),
             KX_F("deviceGUID", Text, 44, 64, usb3VInfo.deviceGUID),
             KX_F("vendorName", Text, 108, 64, usb3VInfo.vendorName),
             KX_F("modelName", Text, 172, 64, usb3VInfo.modelName),
             KX_F("familyName", Text, 236, 64, usb3VInfo.familyName),
             KX_F("deviceVersion", Text, 300, 64, usb3VInfo.deviceVersion),
             KX_F("manufacturerName", Text, 364, 64, usb3VInfo.manufacturerName),
             KX_F("serialNumber", Text, 428, 64, usb3VInfo.serialNumber),
             KX_F("userDefinedName", CheckedText, 492, 64, usb3VInfo.userDefinedName),
             KX_F("bcdUSB", Bcd, 556, 4, usb3VInfo.bcdUSB),
             KX_F("nDeviceAddress", Int, 560, 4, usb3VInfo.nDeviceAddress),
             KX_F("nReserved0", Int, 564, 4, usb3VInfo.nReserved0),
             KX_F("nReserved1", Int, 568, 4, usb3VInfo.nReserved1),
         }},
        {"camLinfo", "L" KX_DEFINES "KX_CamL_DEV_INFO;", {0x8},
         {
             KX_F("portID", Text, 32, 64, camLinfo.portID),
             KX_F("modelName", Text, 96, 64, camLinfo.modelName),
             KX_F("familyName", Text, 160, 64, camLinfo.familyName),
             KX_F("deviceVersion", Text, 224, 64, camLinfo.deviceVersion),
             KX_F("manufacturerName", Text, 288, 64, camLinfo.manufacturerName),
             KX_F("serialNumber", Text, 352, 64, camLinfo.serialNumber),
         }},
        {"cmlInfo", "L" KX_DEFINES "KX_CML_DEVICE_INFO;", {0x80}, CmlFields()},
        {"cxpInfo", "L" KX_DEFINES "KX_CXP_DEVICE_INFO;", {0x100}, {KX_GRABBER_FIELDS(cxpInfo)}},
        {"xofInfo", "L" KX_DEFINES "KX_XOF_DEVICE_INFO;", {0x200}, {KX_GRABBER_FIELDS(xofInfo)}},
    };
    return layouts;
}

const LayoutSpec& LayoutOf(uint32_t type) {
    for (const LayoutSpec& l : Layouts())
        for (uint32_t t : l.types)
            if (t == type) return l;
    // ADD_FAILURE records the failure but does not return, so a layout is still handed back to
    // keep the caller's reference valid. The test goes on and is reported as failed.
    ADD_FAILURE() << "no layout for type " << type;
    return Layouts()[0];
}

// A field of the header (layout null) or of a layout, by name.
const FieldSpec& FieldOf(const LayoutSpec* layout, const char* name) {
    // Both arms of the conditional are const vectors of the same type, so it yields the original
    // table and not a copy. The returned reference therefore stays valid after the call.
    for (const FieldSpec& f : layout ? layout->fields : kHeader)
        if (std::strcmp(f.name, name) == 0) return f;
    ADD_FAILURE() << "no field " << name;
    return kHeader[0];
}

// JNI looks a field up by name and descriptor together, so a wrong descriptor finds no field even
// when the name is right.
const char* Signature(Kind k) {
    switch (k) {
        case Kind::Short: return "S";
        case Kind::Char: return "C";
        case Kind::Int:
        case Kind::Bcd: return "I";
        // Text, CheckedText and Address are all String fields on the Java side.
        default: return kStringSig;
    }
}

// Address is left out although its C side is a 32-bit number: in Java it is text, and callers use
// this test to choose between the int-like accessors and the String ones.
bool IsNumber(Kind k) { return k == Kind::Int || k == Kind::Short || k == Kind::Char || k == Kind::Bcd; }

// The width of the C member decides how many low bits are stored: 0x01FF into a one-byte field
// leaves 0xFF. memcpy writes in the machine's own byte order and needs no alignment at record +
// offset. A width other than 1, 2 or 4 writes nothing.
void PutBits(uint8_t* record, const FieldSpec& f, uint32_t bits) {
    if (f.width == 1) record[f.offset] = static_cast<uint8_t>(bits);
    if (f.width == 2) {
        uint16_t s = static_cast<uint16_t>(bits);
        std::memcpy(record + f.offset, &s, 2);
    }
    if (f.width == 4) std::memcpy(record + f.offset, &bits, 4);
}

// Clearing the field first pads short text: "abc" in a 16-byte field is followed by 13 zeros. Text
// as long as the field or longer is cut at the width and leaves no terminating zero.
void PutText(uint8_t* record, const FieldSpec& f, const std::string& bytes) {
    std::memset(record + f.offset, 0, f.width);
    std::memcpy(record + f.offset, bytes.data(), bytes.size() < f.width ? bytes.size() : f.width);
}

// The explicit length keeps zero bytes in the string, so a comparison covers the whole field and
// not just the part before the first zero.
std::string BytesAt(const void* record, size_t offset, size_t width) {
    return std::string(static_cast<const char*>(record) + offset, width);
}

// The most significant byte comes first: 0xC0A80164 becomes 192.168.1.100.
std::string Dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
           "." + std::to_string(a & 0xFF);
}

// What a C field reads as in Java, by the number rule of its kind.
int64_t JavaValueOf(Kind k, uint32_t bits) {
    switch (k) {
        // A Java short is signed, so 0x8086 reads as -32634.
        case Kind::Short: return static_cast<int16_t>(bits);
        // A Java char is unsigned, so 0xFF reads as 255 and not -1.
        case Kind::Char: return static_cast<uint8_t>(bits);
        // Bcd falls here too: toward Java all 32 bits pass, so 0xFFFF0320 arrives as a negative
        // int.
        default: return static_cast<int32_t>(bits);
    }
}

// What a Java number becomes in its C field: the low bits of the field's width, bcdUSB's low 16.
uint32_t CBitsOf(Kind k, int64_t java) {
    switch (k) {
        case Kind::Short: return static_cast<uint16_t>(java);
        case Kind::Char: return static_cast<uint8_t>(java);
        // 0x7FFF0310 becomes 0x0310 and -1 becomes 0xFFFF; the upper half of the four-byte C field
        // is then zero.
        case Kind::Bcd: return static_cast<uint32_t>(java) & 0xFFFF;
        default: return static_cast<uint32_t>(java);
    }
}

// Distinctive content per field `i` and layout `salt`. Toward Java texts fill their whole field,
// with no zero byte, so that a conversion that reads past a field shows.
uint32_t CNumber(Kind k, unsigned i, unsigned salt) {
    switch (k) {
        // The top bit is set so that a lost sign extension shows. For USB3 (salt 2), field 4 gives
        // 0x8204, which Java must read as -32252.
        case Kind::Short: return 0x8000u | salt << 8 | i;
        // The values lie above 0x7F, so a conversion that treats the byte as signed gives a wrong
        // char. The four USB3 endpoints get 0x90 to 0x93.
        case Kind::Char: return 0x80u + salt * 8 + i;
        // The upper half is not zero, which proves that the 16-bit cut applies only toward C.
        case Kind::Bcd: return 0xF0000320u | salt << 16;
        // Reads as 10.salt.i.1, so each address field differs from its neighbours: currentIp, at
        // index 2 of the GigE layout, becomes 10.1.2.1.
        case Kind::Address: return 10u << 24 | salt << 16 | i << 8 | 1;
        default: return 0x80000000u | salt << 16 | i << 8 | 0x5A;
    }
}

// Repeats name and salt until the field is full, then cuts. For the 16-byte GigE serialNumber the
// unit "serialNumber-1-" has 15 characters, so the result is that unit plus one more "s".
std::string CText(const FieldSpec& f, unsigned salt) {
    std::string unit = std::string(f.name) + "-" + std::to_string(salt) + "-";
    std::string text;
    while (text.size() < f.width) text += unit;
    return text.substr(0, f.width);
}

int64_t JavaNumber(Kind k, unsigned i, unsigned salt) {
    switch (k) {
        // Adding 0x40 to the index keeps these values apart from those of CNumber, so data left
        // over from the other direction cannot pass as correct.
        case Kind::Short: return static_cast<int16_t>(0x8000u | salt << 8 | (i + 0x40));
        case Kind::Char: return 0xAB00 | (0x80 + salt * 8 + i);  // bits above the low 8 must be dropped
        // The upper half must vanish in C: for bcdUSB, with salt 2 and index 15, Java holds
        // 0x5A5A032F and the record must hold 0x032F.
        case Kind::Bcd: return static_cast<int32_t>(0x5A5A0300u | salt << 4 | i);
        default: return static_cast<int32_t>(0x90000000u | salt << 16 | i << 8 | 0xA5);
    }
}

// One byte short of the width, so at least one zero always follows the text; cutting at the full
// width has its own test. Salt and index stand in front so that the cut does not remove them:
// field 9 of GigE becomes "s1f9_serialNumb", 15 characters in a 16-byte field.
std::string JavaText(const FieldSpec& f, unsigned i, unsigned salt) {
    std::string text = "s" + std::to_string(salt) + "f" + std::to_string(i) + "_" + f.name;
    return text.substr(0, f.width - 1);
}

// Ends in .2 where CNumber ends in .1, so the addresses of the two directions never coincide.
uint32_t JavaAddressNumber(unsigned i, unsigned salt) { return 10u << 24 | salt << 16 | i << 8 | 2; }

class DeviceInfo : public DeviceFixture {
protected:
    // Gives a new local reference on each call, or null when the field is null. Callers either
    // delete it or run inside a LocalFrame that drops it.
    jobject Nested(jobject info, const LayoutSpec& l) { return env->GetObjectField(info, FieldId(info, l.object, l.signature)); }
    void SetNested(jobject info, const LayoutSpec& l, jobject nested) {
        env->SetObjectField(info, FieldId(info, l.object, l.signature), nested);
    }

    // JNI requires the accessor to match the declared type of the field, hence the switch.
    // Widening every result to int64_t lets signed shorts, unsigned chars and ints be compared by
    // value in one way.
    int64_t Number(jobject obj, const FieldSpec& f) {
        jfieldID id = FieldId(obj, f.name, Signature(f.kind));
        switch (f.kind) {
            case Kind::Short: return env->GetShortField(obj, id);
            case Kind::Char: return env->GetCharField(obj, id);
            default: return env->GetIntField(obj, id);
        }
    }
    // The cast to jchar keeps 16 bits, so a value such as 0x01FF really reaches Java with its high
    // byte and the conversion has to drop it.
    void SetNumber(jobject obj, const FieldSpec& f, int64_t v) {
        jfieldID id = FieldId(obj, f.name, Signature(f.kind));
        switch (f.kind) {
            case Kind::Short: env->SetShortField(obj, id, static_cast<jshort>(v)); return;
            case Kind::Char: env->SetCharField(obj, id, static_cast<jchar>(v)); return;
            default: env->SetIntField(obj, id, static_cast<jint>(v));
        }
    }
    using DeviceFixture::SetText;
    // The overloads declared in this class would hide the inherited SetText that takes a String
    // object, and both of them call it; the using declaration above keeps it in reach. Text goes
    // through a plain C string here, so it must not contain a zero character.
    void SetText(jobject obj, const char* name, const std::string& utf) { SetText(obj, name, Str(utf.c_str())); }
    // Passes the length explicitly, so embedded zero characters and surrogate pairs arrive in Java
    // unchanged.
    void SetText(jobject obj, const char* name, const std::u16string& utf16) {
        SetText(obj, name, env->NewString(reinterpret_cast<const jchar*>(utf16.data()), static_cast<jsize>(utf16.size())));
    }

    jobject NewInfo() {
        jobject info = NewObject(kInfoClass);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
        // used in a function that returns one.
        EXPECT_NE(info, nullptr);
        return info;
    }

    // A C header whose every field is distinctive; bytes 20..31 are reserved and never read.
    static void FillHeader(KX_CC_DEVICE_INFO& r, uint32_t type, unsigned salt) {
        // The top bit is set here and in macAddrLow and devTypeInfo, so sign handling is tested in
        // the header too: 0xFEDC must read as -292 in Java.
        r.majorVer = 0xFEDC;
        r.minorVer = static_cast<uint16_t>(0x0120 + salt);
        r.macAddrHigh = 0x0000A0B0u | salt;
        r.macAddrLow = 0x80C0FF00u | salt;
        r.transportLayerType = type;
        r.devTypeInfo = 0x81020300u | salt;
        std::memset(r.reserved, kUntouched, sizeof r.reserved);
    }
    void ExpectHeaderInJava(jobject info, const KX_CC_DEVICE_INFO& r) {
        auto bytes = reinterpret_cast<const uint8_t*>(&r);
        for (const FieldSpec& f : kHeader) {
            // Must start at zero, since a two-byte field fills only part of it. On a little-endian
            // machine those bytes land in the low half, which is where JavaValueOf looks.
            uint32_t bits = 0;
            std::memcpy(&bits, bytes + f.offset, f.width);
            EXPECT_EQ(Number(info, f), JavaValueOf(f.kind, bits)) << f.name;
        }
    }

    // A C record for `type`, every field of its layout distinctive, the rest of the part marked.
    static KX_CC_DEVICE_INFO DistinctiveRecord(uint32_t type, unsigned salt) {
        KX_CC_DEVICE_INFO r;
        // Has to come before the other writes, which then replace the marks. What lies beyond the
        // fields of the layout stays 0xEE, so a read past a field shows up as odd text or numbers.
        std::memset(&r, kUntouched, sizeof r);
        FillHeader(r, type, salt);
        auto bytes = reinterpret_cast<uint8_t*>(&r);
        const LayoutSpec& l = LayoutOf(type);
        for (unsigned i = 0; i < l.fields.size(); ++i) {
            const FieldSpec& f = l.fields[i];
            if (f.kind == Kind::Text || f.kind == Kind::CheckedText)
                PutText(bytes, f, CText(f, salt));
            else
                PutBits(bytes, f, CNumber(f.kind, i, salt));
        }
        return r;
    }

    // Fills a nested Java object with values of its own `salt`.
    void FillJava(jobject nested, const LayoutSpec& l, unsigned salt) {
        // Uses the same index and salt formulas that the tests use to build their expected record,
        // so both sides agree without storing the values. Addresses are written as dotted text, as
        // Java holds them.
        for (unsigned i = 0; i < l.fields.size(); ++i) {
            const FieldSpec& f = l.fields[i];
            if (IsNumber(f.kind))
                SetNumber(nested, f, JavaNumber(f.kind, i, salt));
            else if (f.kind == Kind::Address)
                SetText(nested, f.name, Dotted(JavaAddressNumber(i, salt)));
            else
                SetText(nested, f.name, JavaText(f, i, salt));
        }
    }
    // A Java object whose header is distinctive and all six nested objects filled, each differently.
    jobject FilledInfo(uint32_t type) {
        // The header values are repeated in PutJavaHeader as C values; change both together.
        // 0xBEEF, for example, is a negative short here and the plain 16-bit number there.
        jobject info = NewInfo();
        SetNumber(info, FieldOf(nullptr, "majorVer"), static_cast<jshort>(0xBEEF));
        SetNumber(info, FieldOf(nullptr, "minorVer"), 0x0102);
        SetNumber(info, FieldOf(nullptr, "macAddrHigh"), 0x0000C0DE);
        SetNumber(info, FieldOf(nullptr, "macAddrLow"), static_cast<jint>(0xF00DFACEu));
        SetNumber(info, FieldOf(nullptr, "transportLayerType"), static_cast<jint>(type));
        SetNumber(info, FieldOf(nullptr, "devTypeInfo"), static_cast<jint>(0x8A0B0C0Du));
        // All the nested objects are filled, not just the one `type` selects, so a conversion that
        // picks the wrong object produces bytes that differ from the expected ones.
        for (unsigned s = 0; s < Layouts().size(); ++s) {
            jobject nested = Nested(info, Layouts()[s]);
            FillJava(nested, Layouts()[s], s + 1);
            env->DeleteLocalRef(nested);
        }
        return info;
    }
    // Leaves the reserved bytes as they are, so the caller must have set them, and the rest of the
    // record, beforehand.
    static void PutJavaHeader(KX_CC_DEVICE_INFO& r, uint32_t type) {
        r.majorVer = 0xBEEF;
        r.minorVer = 0x0102;
        r.macAddrHigh = 0x0000C0DE;
        r.macAddrLow = 0xF00DFACE;
        r.transportLayerType = type;
        r.devTypeInfo = 0x8A0B0C0D;
    }

    // Every field of the nested object still holds what the constructor gave it.
    void ExpectPristine(jobject info, const LayoutSpec& l) {
        jobject nested = Nested(info, l);
        // A fatal assertion leaves only this helper, not the calling test, and there is then no
        // reference to delete.
        ASSERT_NE(nested, nullptr) << l.object;
        for (const FieldSpec& f : l.fields) {
            if (IsNumber(f.kind))
                EXPECT_EQ(Number(nested, f), 0) << l.object << "." << f.name;
            else
                EXPECT_EQ(Text(nested, f.name), "<null>") << l.object << "." << f.name;
        }
        env->DeleteLocalRef(nested);
    }
    // The layout to skip is recognised by address, so it must be a reference into Layouts(), not a
    // copy. Null skips none and checks all the nested objects.
    void ExpectOthersPristine(jobject info, const LayoutSpec* except) {
        for (const LayoutSpec& o : Layouts())
            if (&o != except) ExpectPristine(info, o);
    }

    // Compares the complete structs, reserved and unused bytes included, so both records must be
    // fully initialised first. Only the first difference is reported, to keep a shifted layout
    // from flooding the output.
    static void ExpectSameBytes(const KX_CC_DEVICE_INFO& got, const KX_CC_DEVICE_INFO& want) {
        for (size_t i = 0; i < sizeof got; ++i)
            if (reinterpret_cast<const uint8_t*>(&got)[i] != reinterpret_cast<const uint8_t*>(&want)[i]) {
                ADD_FAILURE() << "records differ first at byte " << i;
                return;
            }
    }
};

TEST_F(DeviceInfo, StructMembersSitWhereTheSdkRecordHoldsTheFields) {
    // Guards the assumption under all the other tests. Most of them use the compiler's offsets, so
    // if a member moved in the struct, expectation and conversion would move together and still
    // agree; only the literal numbers in the tables reveal it.
    EXPECT_EQ(sizeof(KX_CC_DEVICE_INFO), 636u);
    std::vector<const std::vector<FieldSpec>*> tables = {&kHeader};
    for (const LayoutSpec& l : Layouts()) tables.push_back(&l.fields);
    for (const auto* table : tables)
        for (const FieldSpec& f : *table) {
            EXPECT_EQ(f.offset, f.recordOffset) << f.name;
            EXPECT_EQ(f.width, f.recordWidth) << f.name;
        }
}

TEST_F(DeviceInfo, EveryLayoutReachesJavaFieldByField) {
    for (unsigned s = 0; s < Layouts().size(); ++s) {
        const LayoutSpec& l = Layouts()[s];
        for (uint32_t type : l.types) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << l.object << " type 0x" << std::hex << type);
            // The salt must equal the s + 1 used in the expectations below, which recompute every
            // value instead of keeping it.
            KX_CC_DEVICE_INFO r = DistinctiveRecord(type, s + 1);
            jobject info = NewInfo();
            kx::CopyDeviceInfoToJava(env, &r, info);
            // Checked before the fields are read, because most JNI calls are not allowed while an
            // exception is pending.
            ASSERT_FALSE(env->ExceptionCheck());
            ExpectHeaderInJava(info, r);
            jobject nested = Nested(info, l);
            ASSERT_NE(nested, nullptr);
            for (unsigned i = 0; i < l.fields.size(); ++i) {
                const FieldSpec& f = l.fields[i];
                if (IsNumber(f.kind))
                    EXPECT_EQ(Number(nested, f), JavaValueOf(f.kind, CNumber(f.kind, i, s + 1))) << f.name;
                else if (f.kind == Kind::Address)
                    EXPECT_EQ(Text(nested, f.name), Dotted(CNumber(f.kind, i, s + 1))) << f.name;
                else
                    EXPECT_EQ(Text(nested, f.name), CText(f, s + 1)) << f.name;
            }
            // Shows that only the object matching the type was written, with the other five still
            // as constructed.
            ExpectOthersPristine(info, &l);
        }
    }
}

TEST_F(DeviceInfo, EveryLayoutReachesCByteByByte) {
    for (const LayoutSpec& l : Layouts()) {
        // l refers into the vector itself, so the pointer difference is its index. The sum has to
        // match the salt FilledInfo gives the same layout: cxpInfo, at index 4, gets 5.
        unsigned salt = static_cast<unsigned>(&l - Layouts().data()) + 1;
        for (uint32_t type : l.types) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << l.object << " type 0x" << std::hex << type);
            jobject info = FilledInfo(type);

            KX_CC_DEVICE_INFO want;
            std::memset(&want, 0, sizeof want);
            PutJavaHeader(want, type);
            auto wantBytes = reinterpret_cast<uint8_t*>(&want);
            for (unsigned i = 0; i < l.fields.size(); ++i) {
                const FieldSpec& f = l.fields[i];
                // The expected bytes stay zero here, although FilledInfo gave the Java field a
                // text.
                if (!f.towardC) continue;
                if (IsNumber(f.kind))
                    PutBits(wantBytes, f, CBitsOf(f.kind, JavaNumber(f.kind, i, salt)));
                else if (f.kind == Kind::Address)
                    PutBits(wantBytes, f, JavaAddressNumber(i, salt));
                else
                    PutText(wantBytes, f, JavaText(f, i, salt));
            }

            KX_CC_DEVICE_INFO got;
            std::memset(&got, 0, sizeof got);
            EXPECT_EQ(kx::CopyDeviceInfoFromJava(env, info, &got), 0);
            ASSERT_FALSE(env->ExceptionCheck());
            // This pass names the field that is wrong; the comparison of the whole record after it
            // also catches stray writes between and after the fields.
            for (const auto* table : {&kHeader, &l.fields})
                for (const FieldSpec& f : *table)
                    EXPECT_EQ(BytesAt(&got, f.offset, f.width), BytesAt(&want, f.offset, f.width)) << f.name;
            ExpectSameBytes(got, want);

            // Over a marked record: the reserved header bytes, the bytes after the layout and the
            // fields not written toward C keep their marks.
            KX_CC_DEVICE_INFO marked;
            std::memset(&marked, kUntouched, sizeof marked);
            EXPECT_EQ(kx::CopyDeviceInfoFromJava(env, info, &marked), 0);
            // Maps the bytes the conversion may write. A text field counts over its full width,
            // zero padding included. For CML, bytes 96 to 159 and 224 to 287 stay unmapped and
            // must still read 0xEE.
            std::vector<bool> written(sizeof marked, false);
            for (const auto* table : {&kHeader, &l.fields})
                for (const FieldSpec& f : *table)
                    if (f.towardC)
                        for (size_t b = f.offset; b < f.offset + f.width; ++b) written[b] = true;
            for (size_t b = 0; b < sizeof marked; ++b) {
                if (!written[b]) {
                    EXPECT_EQ(reinterpret_cast<uint8_t*>(&marked)[b], kUntouched) << "byte " << b;
                }
            }
        }
    }
}

TEST_F(DeviceInfo, NumbersKeepTheirBitsUnderEachRule) {
    // The two halves of a row are independent: cBits must read as javaRead, and javaWritten must
    // be stored as cWritten. Some rows use different numbers for each, since not every value
    // survives a round trip.
    const struct {
        uint32_t type;
        const char* field;
        uint32_t cBits;       // in the C record
        int64_t javaRead;     // what Java reads from it
        int64_t javaWritten;  // a Java value written back
        uint32_t cWritten;    // what the C field then holds
    } cases[] = {
        {0x4, "bcdUSB", 0xFFFF0320u, static_cast<int32_t>(0xFFFF0320u), static_cast<int32_t>(0x7FFF0310u), 0x0310u},
        {0x4, "bcdUSB", 0x00010000u, 0x00010000, -1, 0xFFFFu},
        {0x4, "crtlInEndPoint", 0xFF, 255, 0x01FF, 0xFF},
        {0x4, "crtlOutEndPoint", 0x80, 128, 0x0180, 0x80},
        {0x4, "streamEndPoint", 0x00, 0, 0xFF00, 0x00},
        {0x4, "eventEndPoint", 0x7F, 127, 0x007F, 0x7F},
        {0x4, "idVendor", 0x8086, -32634, -32634, 0x8086},
        {0x4, "idProduct", 0xFFFF, -1, -1, 0xFFFF},
        {0x4, "nDeviceAddress", 0x80000000u, INT_MIN, INT_MIN, 0x80000000u},
        {0x1, "Reserved1", 0xFFFFFFFFu, -1, INT_MAX, 0x7FFFFFFFu},
        {0x1, "ipCfgOption", 0x00000007u, 7, static_cast<int32_t>(0xC0000005u), 0xC0000005u},
        {0x1, "majorVer", 0x8000, -32768, -32768, 0x8000},
        {0x1, "minorVer", 0x7FFF, 32767, -2, 0xFFFE},
        {0x1, "devTypeInfo", 0xFFFFFFFEu, -2, INT_MIN, 0x80000000u},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.field);
        const LayoutSpec& l = LayoutOf(c.type);
        // Header fields live on the outer object and have their own table, so both the field
        // lookup and the Java object to use depend on this.
        bool inHeader = std::strcmp(c.field, "majorVer") == 0 || std::strcmp(c.field, "minorVer") == 0 ||
                        std::strcmp(c.field, "devTypeInfo") == 0;
        const FieldSpec& f = FieldOf(inHeader ? nullptr : &l, c.field);

        KX_CC_DEVICE_INFO r;
        std::memset(&r, 0, sizeof r);
        r.transportLayerType = c.type;
        PutBits(reinterpret_cast<uint8_t*>(&r), f, c.cBits);
        jobject info = NewInfo();
        kx::CopyDeviceInfoToJava(env, &r, info);
        ASSERT_FALSE(env->ExceptionCheck());
        jobject holder = inHeader ? info : Nested(info, l);
        EXPECT_EQ(Number(holder, f), c.javaRead);

        jobject source = NewInfo();
        SetNumber(source, FieldOf(nullptr, "transportLayerType"), static_cast<jint>(c.type));
        SetNumber(inHeader ? source : Nested(source, l), f, c.javaWritten);
        // A fresh Java object has zero numbers and null texts, so apart from the type and the
        // field under test the whole record must be zero. For bcdUSB that includes the upper two
        // bytes of the field.
        KX_CC_DEVICE_INFO want;
        std::memset(&want, 0, sizeof want);
        want.transportLayerType = c.type;
        PutBits(reinterpret_cast<uint8_t*>(&want), f, c.cWritten);
        KX_CC_DEVICE_INFO got;
        std::memset(&got, 0, sizeof got);
        EXPECT_EQ(kx::CopyDeviceInfoFromJava(env, source, &got), 0);
        EXPECT_EQ(BytesAt(&got, f.offset, f.width), BytesAt(&want, f.offset, f.width));
        ExpectSameBytes(got, want);
    }
}

TEST_F(DeviceInfo, TransportTypesOutsideTheTableExchangeTheHeaderOnly) {
    // Some of these combine the bits of known types: 0x41 is 0x40 | 0x1, and 0x3 contains 0x1.
    // They must not select a layout, so a type has to match as a whole value and not by its bits.
    const uint32_t types[] = {0x2, 0x0, 0x3, 0x41, 0x400, 0x80000000u};
    for (uint32_t type : types) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << type);
        KX_CC_DEVICE_INFO r;
        std::memset(&r, 'A', sizeof r);  // would read as text and numbers in any layout
        FillHeader(r, type, 1);
        jobject info = NewInfo();
        kx::CopyDeviceInfoToJava(env, &r, info);
        ASSERT_FALSE(env->ExceptionCheck());
        ExpectHeaderInJava(info, r);
        ExpectOthersPristine(info, nullptr);

        jobject source = FilledInfo(type);
        KX_CC_DEVICE_INFO got;
        std::memset(&got, 0, sizeof got);
        // The error concerns only the nested part: the header has already been written by then, as
        // the comparison below requires.
        EXPECT_EQ(kx::CopyDeviceInfoFromJava(env, source, &got), ERR_SUPPORT);
        ASSERT_FALSE(env->ExceptionCheck());
        KX_CC_DEVICE_INFO want;
        std::memset(&want, 0, sizeof want);
        PutJavaHeader(want, type);
        ExpectSameBytes(got, want);
    }
}

TEST_F(DeviceInfo, NullNestedObjectEndsEitherDirectionAfterTheHeader) {
    for (unsigned s = 0; s < Layouts().size(); ++s) {
        const LayoutSpec& l = Layouts()[s];
        LocalFrame frame(env);
        SCOPED_TRACE(l.object);
        uint32_t type = l.types[0];
        KX_CC_DEVICE_INFO r = DistinctiveRecord(type, s + 1);
        jobject info = NewInfo();
        // Only the object chosen by the type is removed. The others stay in place, so falling back
        // to one of them would be noticed.
        SetNested(info, l, nullptr);
        kx::CopyDeviceInfoToJava(env, &r, info);
        ASSERT_FALSE(env->ExceptionCheck());
        ExpectHeaderInJava(info, r);
        jobject nested = Nested(info, l);
        EXPECT_EQ(nested, nullptr) << "the conversion must not create nested objects";
        // The layout under test is skipped because its object is null, which ExpectPristine would
        // report as a failure.
        ExpectOthersPristine(info, &l);

        jobject source = FilledInfo(type);
        SetNested(source, l, nullptr);
        KX_CC_DEVICE_INFO got;
        std::memset(&got, 0, sizeof got);
        // A missing nested object counts as success, unlike an unknown transport type, which gives
        // ERR_SUPPORT. The header is written in both cases.
        EXPECT_EQ(kx::CopyDeviceInfoFromJava(env, source, &got), 0);
        ASSERT_FALSE(env->ExceptionCheck());
        KX_CC_DEVICE_INFO want;
        std::memset(&want, 0, sizeof want);
        PutJavaHeader(want, type);
        ExpectSameBytes(got, want);
    }
}

TEST_F(DeviceInfo, NullRecordIsRefusedBeforeTheSourceIsRead) {
    jobject source = FilledInfo(0x1);
    EXPECT_EQ(kx::CopyDeviceInfoFromJava(env, source, nullptr), ERR_PARAMETER);
    // With both pointers null the result is still ERR_PARAMETER and no exception is raised, so the
    // record is checked before anything is read from the Java object.
    EXPECT_EQ(kx::CopyDeviceInfoFromJava(env, nullptr, nullptr), ERR_PARAMETER);
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(DeviceInfo, TextsTowardJavaEndAtTheirFirstZeroOrTheirFieldsEnd) {
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, "\x9Fe" would be read as one escape. The split literals in the cases below have the
    // same reason.
    const std::string utf8Name = "gr\xC3\xBC\xC3\x9F" "e";  // valid UTF-8
    // The cases cover a text that fills its field without a zero, one with bytes after an inner
    // zero, and user-defined names with an invalid byte: "ok", 0xC3, "x" stops at "ok", since 0xC3
    // needs a continuation byte after it. The 40-character USB3 name must arrive whole, although
    // the GigE field of the same name holds only 16 bytes.
    const struct {
        uint32_t type;
        const char* field;
        std::string bytes;  // at the field; the rest of the record reads 'Z'
        std::string java;
    } cases[] = {
        {0x1, "serialNumber", "SN0123456789ABCD", "SN0123456789ABCD"},
        {0x1, "userDefinedName", "ab\xFF" "cdefghijklm", "ab"},
        {0x1, "userDefinedName", "UserName16bytes!", "UserName16bytes!"},
        {0x1, "userDefinedName", "ok\xC3" "x", "ok"},
        {0x1, "userDefinedName", utf8Name, utf8Name},
        {0x1, "modelName", "Kamera \xC3\xBC", "Kamera \xC3\xBC"},
        {0x1, "manufacturerName", std::string("abc\0def", 7), "abc"},
        {0x4, "userDefinedName", std::string(40, 'n'), std::string(40, 'n')},
        {0x4, "userDefinedName", std::string(64, 'u'), std::string(64, 'u')},
        {0x4, "userDefinedName", "ab\xFF" "cd", "ab"},
        {0x4, "serialNumber", std::string(64, 's'), std::string(64, 's')},
        {0x8, "serialNumber", std::string(64, 'c'), std::string(64, 'c')},
        {0x80, "userDefinedName", "cml-user", "cml-user"},
        {0x100, "DeviceID", std::string(64, 'd'), std::string(64, 'd')},
        {0x200, "interfaceID", std::string(64, 'i'), std::string(64, 'i')},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type << " " << c.field);
        const LayoutSpec& l = LayoutOf(c.type);
        const FieldSpec& f = FieldOf(&l, c.field);
        KX_CC_DEVICE_INFO r;
        std::memset(&r, 'Z', sizeof r);
        // Must follow the memset, which would otherwise overwrite the type that selects the
        // layout.
        FillHeader(r, c.type, 1);
        PutText(reinterpret_cast<uint8_t*>(&r), f, c.bytes);
        jobject info = NewInfo();
        kx::CopyDeviceInfoToJava(env, &r, info);
        ASSERT_FALSE(env->ExceptionCheck());
        jobject nested = Nested(info, l);
        EXPECT_EQ(Text(nested, c.field), c.java);
    }
}

TEST_F(DeviceInfo, TextsTowardCAreTheirModifiedUtf8CutAtTheFieldWidth) {
    // Modified UTF-8 differs from the standard form in two ways shown here. A zero character
    // becomes C0 80, so it does not end the text, and U+1F600 is written as its two surrogates of
    // three bytes each. The cut counts bytes, not characters: five euro signs take 15 of the 16
    // bytes, and the last byte holds the first third of the sixth.
    const struct {
        uint32_t type;
        const char* field;
        std::u16string java;
        std::string bytes;  // the field's content, zero after it
    } cases[] = {
        {0x1, "serialNumber", u"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP"},
        {0x1, "serialNumber", u"\u20AC\u20AC\u20AC\u20AC\u20AC\u20AC",  // 18 bytes, cut inside the sixth
         "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2"},
        {0x1, "userDefinedName", u"ab\u00FF", "ab\xC3\xBF"},
        {0x4, "userDefinedName", u"\u00E4\u00F6\u00FC\u20AC", "\xC3\xA4\xC3\xB6\xC3\xBC\xE2\x82\xAC"},
        {0x4, "userDefinedName", u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},
        {0x4, "modelName", std::u16string(100, u'm'), std::string(64, 'm')},
        {0x8, "portID", std::u16string(u"a\0b", 3), "a\xC0\x80" "b"},
        {0x200, "DeviceID", std::u16string(70, u'x'), std::string(64, 'x')},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type << " " << c.field);
        const LayoutSpec& l = LayoutOf(c.type);
        const FieldSpec& f = FieldOf(&l, c.field);
        jobject source = NewInfo();
        SetNumber(source, FieldOf(nullptr, "transportLayerType"), static_cast<jint>(c.type));
        jobject nested = Nested(source, l);
        SetText(nested, c.field, c.java);
        KX_CC_DEVICE_INFO got;
        std::memset(&got, 0, sizeof got);
        EXPECT_EQ(kx::CopyDeviceInfoFromJava(env, source, &got), 0);
        ASSERT_FALSE(env->ExceptionCheck());
        KX_CC_DEVICE_INFO want;
        std::memset(&want, 0, sizeof want);
        want.transportLayerType = c.type;
        PutText(reinterpret_cast<uint8_t*>(&want), f, c.bytes);
        EXPECT_EQ(BytesAt(&got, f.offset, f.width), BytesAt(&want, f.offset, f.width));
        ExpectSameBytes(got, want);  // the neighbours, left null, stay zero
    }
}

TEST_F(DeviceInfo, NullStringsLeaveTheirFieldsZero) {
    for (const LayoutSpec& l : Layouts()) {
        LocalFrame frame(env);
        SCOPED_TRACE(l.object);
        jobject source = NewInfo();  // texts and addresses null, numbers 0
        SetNumber(source, FieldOf(nullptr, "transportLayerType"), static_cast<jint>(l.types[0]));
        KX_CC_DEVICE_INFO got;
        std::memset(&got, 0, sizeof got);
        EXPECT_EQ(kx::CopyDeviceInfoFromJava(env, source, &got), 0);
        ASSERT_FALSE(env->ExceptionCheck());
        // Only the type is set, so the expected record is zero everywhere else. This covers the
        // address fields too: a null address gives 0, not the all-ones value of text that cannot
        // be parsed.
        KX_CC_DEVICE_INFO want;
        std::memset(&want, 0, sizeof want);
        want.transportLayerType = l.types[0];
        ExpectSameBytes(got, want);
    }
}

TEST_F(DeviceInfo, AddressesAreNumbersInCAndDottedTextInJava) {
    const LayoutSpec& gige = LayoutOf(0x1);
    const struct {
        const char* field;
        uint32_t number;
        const char* text;
    } toJava[] = {
        {"currentIp", 0x0A000001u, "10.0.0.1"},
        {"currentSubNetMask", 0xFFFFFF00u, "255.255.255.0"},
        {"defultGateWay", 0x00000000u, "0.0.0.0"},
        {"netExport", 0xC0A80164u, "192.168.1.100"},
    };
    for (const auto& c : toJava) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.text);
        KX_CC_DEVICE_INFO r;
        std::memset(&r, 0, sizeof r);
        r.transportLayerType = 0x1;
        PutBits(reinterpret_cast<uint8_t*>(&r), FieldOf(&gige, c.field), c.number);
        jobject info = NewInfo();
        kx::CopyDeviceInfoToJava(env, &r, info);
        ASSERT_FALSE(env->ExceptionCheck());
        EXPECT_EQ(Text(Nested(info, gige), c.field), c.text);
    }

    const struct {
        const char* field;
        const char* text;  // null: a null String
        uint32_t number;
    } toC[] = {
        {"currentIp", "10.0.0.1", 0x0A000001u},
        {"currentSubNetMask", "255.255.255.0", 0xFFFFFF00u},
        {"defultGateWay", "not an address", 0xFFFFFFFFu},
        {"netExport", "1.2.3.256", 0xFFFFFFFFu},
        {"currentIp", "127.1", 0x7F000001u},  // the short form inet_addr accepts
        {"currentIp", nullptr, 0u},
    };
    for (const auto& c : toC) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.text ? c.text : "null");
        jobject source = NewInfo();
        SetNumber(source, FieldOf(nullptr, "transportLayerType"), 0x1);
        // The String, or null, goes to the inherited overload, so a null address can be set
        // explicitly.
        SetText(Nested(source, gige), c.field, c.text ? Str(c.text) : nullptr);
        KX_CC_DEVICE_INFO got;
        std::memset(&got, 0, sizeof got);
        EXPECT_EQ(kx::CopyDeviceInfoFromJava(env, source, &got), 0);
        ASSERT_FALSE(env->ExceptionCheck());
        uint32_t number = 0;
        std::memcpy(&number, reinterpret_cast<uint8_t*>(&got) + FieldOf(&gige, c.field).offset, 4);
        EXPECT_EQ(number, c.number);
    }
}

// The frame-grabber layouts share their fields; only CML keeps vendor and manufacturer
// information from the SDK to itself.
TEST_F(DeviceInfo, OnlyCmlLeavesVendorAndManufacturerInfoOutOfTheRecord) {
    const struct {
        uint32_t type;
        const char* object;
        bool carriesBoth;
    } cases[] = {{0x80, "cmlInfo", false}, {0x100, "cxpInfo", true}, {0x200, "xofInfo", true}};
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.object);
        const LayoutSpec& l = LayoutOf(c.type);
        jobject source = NewInfo();
        SetNumber(source, FieldOf(nullptr, "transportLayerType"), static_cast<jint>(c.type));
        jobject nested = Nested(source, l);
        SetText(nested, "vendorName", std::string("VendorX"));
        SetText(nested, "manufacturerInfo", std::string("InfoY"));
        SetText(nested, "deviceVersion", std::string("V9"));
        KX_CC_DEVICE_INFO got;
        std::memset(&got, 0, sizeof got);
        EXPECT_EQ(kx::CopyDeviceInfoFromJava(env, source, &got), 0);
        // The lengths include one zero after the text, which shows that the text ends there. They
        // must be given explicitly, because a string built from the bare literal would stop before
        // that zero.
        EXPECT_EQ(BytesAt(&got, 96, 8), c.carriesBoth ? std::string("VendorX\0", 8) : std::string(8, '\0'));
        EXPECT_EQ(BytesAt(&got, 224, 6), c.carriesBoth ? std::string("InfoY\0", 6) : std::string(6, '\0'));
        // deviceVersion is written for all three types. It proves that the nested object was
        // converted, so the zeros expected above for CML mean skipped fields and not a conversion
        // that never ran.
        EXPECT_EQ(BytesAt(&got, 288, 3), std::string("V9\0", 3));

        // Toward Java all three reach the object.
        KX_CC_DEVICE_INFO r;
        std::memset(&r, 0, sizeof r);
        r.transportLayerType = c.type;
        // The literal offsets are those of vendorName and manufacturerInfo in KX_GRABBER_FIELDS.
        // The zeroed record supplies the end of each text.
        std::memcpy(reinterpret_cast<uint8_t*>(&r) + 96, "VendorX", 7);
        std::memcpy(reinterpret_cast<uint8_t*>(&r) + 224, "InfoY", 5);
        jobject info = NewInfo();
        kx::CopyDeviceInfoToJava(env, &r, info);
        ASSERT_FALSE(env->ExceptionCheck());
        jobject target = Nested(info, l);
        EXPECT_EQ(Text(target, "vendorName"), "VendorX");
        EXPECT_EQ(Text(target, "manufacturerInfo"), "InfoY");
    }
}

// Both conversions release every local reference they make: none is left in the caller's frame.
TEST_F(DeviceInfo, ConversionsLeaveNoLocalReferenceBehind) {
    // One target serves all the layouts; its nested objects are never null, so each round runs
    // through the nested part as well.
    jobject target = NewInfo();
    for (const LayoutSpec& l : Layouts()) {
        SCOPED_TRACE(l.object);
        KX_CC_DEVICE_INFO r = DistinctiveRecord(l.types[0], 1);
        jobject source = FilledInfo(l.types[0]);
        // Counted after source and target exist, so both are part of the baseline and only
        // references made by the two conversions can change the number.
        int before = kxtest::LiveLocalReferences();
        kx::CopyDeviceInfoToJava(env, &r, target);
        // Writes back into the same record, which is harmless because each round builds a new one.
        kx::CopyDeviceInfoFromJava(env, source, &r);
        EXPECT_EQ(kxtest::LiveLocalReferences(), before);
        ASSERT_FALSE(env->ExceptionCheck());
        // There is no LocalFrame in this loop, so the source is released by hand to keep
        // references from piling up over the rounds.
        env->DeleteLocalRef(source);
    }
}

}  // namespace


