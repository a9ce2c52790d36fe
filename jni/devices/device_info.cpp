// The six transport layouts are data: one table of fields per layout, converted by rule.
#include "devices/device_info.h"

#include <arpa/inet.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/fields.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/record_fields.h"
#include "core/status.h"

namespace kx {
namespace {

// A rule decides the JNI signature (SignatureOf), both conversions (FieldToJava, FieldToC) and the
// letter given to the Java reader (LetterOf), so a new one has to be added in all four.
enum class Rule {
    Int,          // "I", 32 bits both ways
    Short,        // "S", 16 bits both ways
    Char,         // "C", the C byte zero-extended; toward C the low 8 bits
    BcdUsb,       // "I": all 32 bits toward Java, the low 16 bits zero-extended toward C
    Text,         // bounded by the field both ways
    CheckedText,  // as Text, with only the valid UTF-8 prefix reaching Java
    Address,      // IPv4 number <-> dotted text
};

using Field = RecordField<Rule>;

// Text, CheckedText and Address share the default, since all three are Strings in Java. A numeric
// rule without its own case would be looked up as a String field.
constexpr const char* SignatureOf(Rule rule) {
    switch (rule) {
        case Rule::Short: return "S";
        case Rule::Char: return "C";
        case Rule::Int:
        case Rule::BcdUsb: return "I";
        default: return java::kStringSig;
    }
}

// KX_MEMBER fills two members of the row, offset and width; way keeps its default, Both.
#define KX_FIELD(name, rule, member) \
    Field { name, SignatureOf(rule), KX_MEMBER(KX_CC_DEVICE_INFO, member), rule }
// The offset still counts from the start of the whole record, not of the part, so the conversions
// take the record's base for nested rows too.
#define KX_PART(part, name, rule, field) KX_FIELD(name, rule, part.field)

// transportLayerType has to be among these rows: both directions pick the nested layout from it
// once the header is through.
const Field kHeader[] = {
    KX_FIELD("majorVer", Rule::Short, majorVer),
    KX_FIELD("minorVer", Rule::Short, minorVer),
    KX_FIELD("macAddrHigh", Rule::Int, macAddrHigh),
    KX_FIELD("macAddrLow", Rule::Int, macAddrLow),
    KX_FIELD("transportLayerType", Rule::Int, transportLayerType),
    KX_FIELD("devTypeInfo", Rule::Int, devTypeInfo),
};

// The quoted names are looked up on the Java class, so their spelling has to match it letter for
// letter. A row's index here is also its index in the FieldTable made from the array.
const Field kGigE[] = {
    KX_PART(gigEInfo, "ipCfgOption", Rule::Int, ipCfgOption),
    KX_PART(gigEInfo, "ipCfgCurrent", Rule::Int, ipCfgCurrent),
    KX_PART(gigEInfo, "currentIp", Rule::Address, currentIp),
    KX_PART(gigEInfo, "currentSubNetMask", Rule::Address, currentSubNetMask),
    KX_PART(gigEInfo, "defultGateWay", Rule::Address, defultGateWay),
    KX_PART(gigEInfo, "manufacturerName", Rule::Text, manufacturerName),
    KX_PART(gigEInfo, "modelName", Rule::Text, modelName),
    KX_PART(gigEInfo, "deviceVersion", Rule::Text, deviceVersion),
    KX_PART(gigEInfo, "manufacturerSpecificInfo", Rule::Text, manufacturerSpecificInfo),
    KX_PART(gigEInfo, "serialNumber", Rule::Text, serialNumber),
    KX_PART(gigEInfo, "userDefinedName", Rule::CheckedText, userDefinedName),
    KX_PART(gigEInfo, "netExport", Rule::Address, netExport),
    KX_PART(gigEInfo, "Reserved0", Rule::Int, Reserved0),
    KX_PART(gigEInfo, "Reserved1", Rule::Int, Reserved1),
};

const Field kUsb3[] = {
    KX_PART(usb3VInfo, "crtlInEndPoint", Rule::Char, crtlInEndPoint),
    KX_PART(usb3VInfo, "crtlOutEndPoint", Rule::Char, crtlOutEndPoint),
    KX_PART(usb3VInfo, "streamEndPoint", Rule::Char, streamEndPoint),
    KX_PART(usb3VInfo, "eventEndPoint", Rule::Char, eventEndPoint),
    KX_PART(usb3VInfo, "idVendor", Rule::Short, idVendor),
    KX_PART(usb3VInfo, "idProduct", Rule::Short, idProduct),
    KX_PART(usb3VInfo, "deviceNumber", Rule::Int, deviceNumber),
    KX_PART(usb3VInfo, "deviceGUID", Rule::Text, deviceGUID),
    KX_PART(usb3VInfo, "vendorName", Rule::Text, vendorName),
    KX_PART(usb3VInfo, "modelName", Rule::Text, modelName),
    KX_PART(usb3VInfo, "familyName", Rule::Text, familyName),
    KX_PART(usb3VInfo, "deviceVersion", Rule::Text, deviceVersion),
    KX_PART(usb3VInfo, "manufacturerName", Rule::Text, manufacturerName),
    KX_PART(usb3VInfo, "serialNumber", Rule::Text, serialNumber),
    KX_PART(usb3VInfo, "userDefinedName", Rule::CheckedText, userDefinedName),
    KX_PART(usb3VInfo, "bcdUSB", Rule::BcdUsb, bcdUSB),
    KX_PART(usb3VInfo, "nDeviceAddress", Rule::Int, nDeviceAddress),
    KX_PART(usb3VInfo, "nReserved0", Rule::Int, nReserved0),
    KX_PART(usb3VInfo, "nReserved1", Rule::Int, nReserved1),
};

const Field kCamL[] = {
    KX_PART(camLinfo, "portID", Rule::Text, portID),
    KX_PART(camLinfo, "modelName", Rule::Text, modelName),
    KX_PART(camLinfo, "familyName", Rule::Text, familyName),
    KX_PART(camLinfo, "deviceVersion", Rule::Text, deviceVersion),
    KX_PART(camLinfo, "manufacturerName", Rule::Text, manufacturerName),
    KX_PART(camLinfo, "serialNumber", Rule::Text, serialNumber),
};

// The frame grabbers' layout, shared by CXP and XOF; CML's reads two of its texts toward Java only.
#define KX_GRABBER_TEXT(name, member, way) \
    Field { name, java::kStringSig, KX_MEMBER(KX_CC_DEVICE_INFO, cmlInfo.member), Rule::Text, way }
// Offsets come from cmlInfo for CXP and XOF as well, so the rows hold only while those parts place
// the same members at the same offsets. vendorWay governs vendorName and manufacturerInfo alone.
#define KX_GRABBER_ROWS(vendorWay)                                                                        \
    KX_GRABBER_TEXT("interfaceID", interfaceID, Way::Both), KX_GRABBER_TEXT("vendorName", vendorName, vendorWay), \
        KX_GRABBER_TEXT("modelName", modelName, Way::Both),                                               \
        KX_GRABBER_TEXT("manufacturerInfo", manufacturerInfo, vendorWay),                                 \
        KX_GRABBER_TEXT("deviceVersion", deviceVersion, Way::Both),                                       \
        KX_GRABBER_TEXT("serialNumber", serialNumber, Way::Both),                                         \
        KX_GRABBER_TEXT("userDefinedName", userDefinedName, Way::Both), KX_GRABBER_TEXT("DeviceID", DeviceID, Way::Both)
const Field kGrabber[] = {KX_GRABBER_ROWS(Way::Both)};
// Toward C the two ToJava rows are skipped, so those members keep what the record held before,
// zero in a zero-filled one.
const Field kCml[] = {KX_GRABBER_ROWS(Way::ToJava)};

const FieldTable kHeaderTable(java::kDeviceInfo, kHeader);

// fields and table have to come from the same array, because a row and its field ID are matched by
// index. kGrabber serves two layouts, each with a table of its own, as field IDs belong to one
// class.
struct Layout {
    uint32_t types[3];  // the transportLayerType values that select it (0 ends the list)
    const char* object;
    const char* signature;
    const Field* fields;
    size_t count;
    FieldTable table;  // the fields on the nested object's class
};

// No type value appears twice, so the order does not affect FindLayout; it does set the order of
// the sections in DescribeDeviceRecord.
const Layout kLayouts[] = {
    {{0x1, 0x10, 0x40}, "gigEInfo", java::kGigEInfoSig, kGigE, std::size(kGigE), {java::kGigEInfo, kGigE}},
    {{0x4, 0x20, 0}, "usb3VInfo", java::kUsb3InfoSig, kUsb3, std::size(kUsb3), {java::kUsb3Info, kUsb3}},
    {{0x8, 0, 0}, "camLinfo", java::kCamLInfoSig, kCamL, std::size(kCamL), {java::kCamLInfo, kCamL}},
    {{0x80, 0, 0}, "cmlInfo", java::kCmlInfoSig, kCml, std::size(kCml), {java::kCmlInfo, kCml}},
    {{0x100, 0, 0}, "cxpInfo", java::kCxpInfoSig, kGrabber, std::size(kGrabber), {java::kCxpInfo, kGrabber}},
    {{0x200, 0, 0}, "xofInfo", java::kXofInfoSig, kGrabber, std::size(kGrabber), {java::kXofInfo, kGrabber}},
};

// Compares whole values, not bits: 0x10 finds gigEInfo, while 0x5 finds nothing although 0x1 and
// 0x4 are listed. The result points into kLayouts, so FromJava can tell layouts apart by address.
const Layout* FindLayout(uint32_t transportLayerType) {
    for (const Layout& l : kLayouts)
        for (uint32_t t : l.types)
            if (t != 0 && t == transportLayerType) return &l;
    return nullptr;
}

// An IPv4 number, host order, as dotted text, as inet_ntop writes it; `text` holds 16 bytes.
void FormatAddress(uint32_t address, char* text) {
    char* p = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned byte = (address >> shift) & 0xFF;
        if (byte >= 100) *p++ = static_cast<char>('0' + byte / 100);
        // Tests the byte, not the tens digit, so that 105 keeps its middle zero; 7 skips both this
        // and the hundreds.
        if (byte >= 10) *p++ = static_cast<char>('0' + byte / 10 % 10);
        *p++ = static_cast<char>('0' + byte % 10);
        if (shift != 0) *p++ = '.';
    }
    *p = '\0';
}

// Zero-extends: two bytes of 0xFF give 65535, not -1. A width other than 1, 2 or 4 gives 0. The
// bytes are read singly or by memcpy, so the address needs no alignment.
uint32_t ReadNumber(const uint8_t* at, size_t width) {
    uint32_t v = 0;
    if (width == 1) v = at[0];
    if (width == 2) v = static_cast<uint32_t>(at[0] | (at[1] << 8));
    if (width == 4) std::memcpy(&v, at, 4);
    return v;
}

// Keeps the low bits that fit: 0x12345 into two bytes leaves 0x2345. Another width writes nothing.
void WriteNumber(uint8_t* at, size_t width, uint32_t v) {
    if (width == 1) at[0] = static_cast<uint8_t>(v);
    if (width == 2) {
        uint16_t s = static_cast<uint16_t>(v);
        std::memcpy(at, &s, 2);
    }
    if (width == 4) std::memcpy(at, &v, 4);
}

}  // namespace

jstring DeviceTextToJava(JNIEnv* env, const uint8_t* at, size_t width, bool checked) {
    char bounded[65] = {};  // widest text field plus its terminator
    // At most 64 bytes are copied, so bounded[64] stays zero and ends the text even when the field
    // is full and has no terminator of its own.
    width = width < sizeof bounded - 1 ? width : sizeof bounded - 1;
    std::memcpy(bounded, at, width);
    if (!checked) return env->NewStringUTF(bounded);
    char valid[65] = {};
    // A name cut inside a multi-byte character loses the broken tail here, before NewStringUTF
    // sees it.
    CopyValidUtf8(valid, bounded, static_cast<uint32_t>(width));
    return env->NewStringUTF(valid);
}

namespace {

// On failure the field is left alone and the JVM's error stays pending for Stop to find. SetAt
// takes every kind of value as 64 bits, so the reference travels as its pointer bits and has to
// live until the call is done.
void SetString(ObjectFields& obj, size_t i, const char* text) {
    ScopedLocalRef<jstring> s(obj.env(), obj.env()->NewStringUTF(text));
    if (s) obj.SetAt(i, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(s.get())));
}

// Field i of a table, `obj` made with that table.
void FieldToJava(const uint8_t* record, const Field* fields, size_t i, ObjectFields& obj) {
    const Field& f = fields[i];
    const uint8_t* at = record + f.offset;
    switch (f.rule) {
        case Rule::Int:
        case Rule::Short:
        case Rule::Char:
        case Rule::BcdUsb:
            // BcdUsb needs no mask in this direction; only FieldToC narrows it.
            obj.SetAt(i, ReadNumber(at, f.width));
            return;
        case Rule::Text:
        case Rule::CheckedText: {
            ScopedLocalRef<jstring> s(obj.env(), DeviceTextToJava(obj.env(), at, f.width, f.rule == Rule::CheckedText));
            if (s) obj.SetAt(i, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(s.get())));
            return;
        }
        case Rule::Address: {
            char text[16];
            FormatAddress(ReadNumber(at, 4), text);
            SetString(obj, i, text);
            return;
        }
    }
}

// The letter a row's rule has in the Java reader's description of the rows.
char LetterOf(Rule rule) {
    // The letters are a contract with the Java reader, so changing one here means changing it
    // there.
    switch (rule) {
        case Rule::Int: return 'I';
        case Rule::Short: return 'S';
        case Rule::Char: return 'C';
        case Rule::BcdUsb: return 'B';
        case Rule::Text: return 'T';
        case Rule::CheckedText: return 'U';
        case Rule::Address: return 'A';
    }
    return '?';
}

// Row k, counted over all calls that share places, has its offset at 2k and its width at 2k + 1.
// Each row ends in a comma, the last one too, as in majorVer=S,minorVer=S,.
void DescribeRows(const Field* fields, size_t count, std::string& rows, std::vector<jint>& places) {
    for (size_t i = 0; i < count; ++i) {
        rows += fields[i].name;
        rows += '=';
        rows += LetterOf(fields[i].rule);
        rows += ',';
        places.push_back(static_cast<jint>(fields[i].offset));
        places.push_back(static_cast<jint>(fields[i].width));
    }
}

// Relies on a zero-filled record: null Strings write nothing, and short texts write no terminator.
// Failures are not reported here; RowsToC asks Stop after each row.
void FieldToC(ObjectFields& obj, const Field* fields, size_t i, uint8_t* record) {
    const Field& f = fields[i];
    JNIEnv* env = obj.env();
    uint8_t* at = record + f.offset;
    if (f.rule != Rule::Text && f.rule != Rule::CheckedText && f.rule != Rule::Address) {
        uint32_t v = static_cast<uint32_t>(obj.GetAt(i));
        // For BcdUsb a Java value of 0x00020310 is stored as 0x0310, with the upper half of a
        // four-byte member zero.
        WriteNumber(at, f.width, f.rule == Rule::BcdUsb ? (v & 0xFFFF) : v);
        return;
    }
    // Released at the end of each row, so local references do not pile up over a long table.
    ScopedLocalRef<jstring> s(env, static_cast<jstring>(obj.GetObjectAt(i)));
    if (!s) return;  // a null String leaves the field zero
    ScopedUtfChars chars(env, s.get());
    if (chars.c_str() == nullptr) return;
    if (f.rule == Rule::Address) {
        WriteNumber(at, 4, ntohl(inet_addr(chars.c_str())));
        return;
    }
    size_t length = static_cast<size_t>(env->GetStringUTFLength(s.get()));
    // Cuts at the field's width in bytes: 70 bytes into a field of 64 fill it with no terminator,
    // which DeviceTextToJava allows for when reading it back.
    std::memcpy(at, chars.c_str(), length < f.width ? length : f.width);
}

// After a field: 0 to go on, or why to stop (the JVM's error pending).
jint Stop(const ObjectFields& obj) {
    // Asked first because a failed lookup also leaves an exception pending and would otherwise be
    // reported as ERR_UNKNOWN.
    if (obj.LookupFailed()) return ERR_PARAMETER;
    return obj.env()->ExceptionCheck() ? ERR_UNKNOWN : 0;
}

// Stops at the first failure, so that no further JNI call is made with an exception pending.
jint RowsToC(ObjectFields& obj, const Field* fields, size_t count, uint8_t* record) {
    for (size_t i = 0; i < count; ++i) {
        if (fields[i].TowardC()) FieldToC(obj, fields, i, record);
        if (jint stop = Stop(obj)) return stop;
    }
    return 0;
}

// Has no test of the row's way, since no table here has a ToC row.
jint RowsToJava(const uint8_t* record, const Field* fields, size_t count, ObjectFields& obj) {
    for (size_t i = 0; i < count; ++i) {
        FieldToJava(record, fields, i, obj);
        if (jint stop = Stop(obj)) return stop;
    }
    return 0;
}

// The header, then the layout that transportLayerType selects if it is `only` (or any, for null).
jint FromJava(JNIEnv* env, jobject source, KX_CC_DEVICE_INFO* record, const Layout* only, bool* nested) {
    if (record == nullptr) return ERR_PARAMETER;
    auto bytes = reinterpret_cast<uint8_t*>(record);
    ObjectFields header(env, source, kHeaderTable);
    // Has to come before FindLayout, which reads transportLayerType from the C record, not from
    // the Java object.
    if (jint stop = RowsToC(header, kHeader, std::size(kHeader), bytes)) return stop;
    const Layout* layout = FindLayout(record->transportLayerType);
    if (layout == nullptr || (only != nullptr && layout != only)) return ERR_SUPPORT;
    ScopedLocalRef<jobject> part(env, header.GetObject(layout->object, layout->signature));
    // Tells a missing field, which ends the copy with an error, from a field that is there but
    // null, which is a success with the header only.
    if (jint stop = Stop(header)) return stop;
    // Reached only once the layout is accepted and the lookup has worked; earlier returns leave
    // *nested untouched.
    if (nested != nullptr) *nested = static_cast<bool>(part);
    if (!part) return 0;
    ObjectFields fields(env, part.get(), layout->table);
    return RowsToC(fields, layout->fields, layout->count, bytes);
}

}  // namespace

// The record is read at once, so it must not be null.
jint CopyDeviceInfoToJava(JNIEnv* env, const KX_CC_DEVICE_INFO* record, jobject target) {
    auto bytes = reinterpret_cast<const uint8_t*>(record);
    ObjectFields header(env, target, kHeaderTable);
    if (jint stop = RowsToJava(bytes, kHeader, std::size(kHeader), header)) return stop;
    const Layout* layout = FindLayout(record->transportLayerType);
    // An unknown type is a success in this direction, where FromJava answers ERR_SUPPORT.
    if (layout == nullptr) return 0;
    ScopedLocalRef<jobject> nested(env, header.GetObject(layout->object, layout->signature));
    if (jint stop = Stop(header)) return stop;
    if (!nested) return 0;
    ObjectFields part(env, nested.get(), layout->table);
    return RowsToJava(bytes, layout->fields, layout->count, part);
}

// Each layout adds a section with its type values in decimal: the GigE one begins
// ;gigEInfo/1/16/64:ipCfgOption=I, and so on.
std::string DescribeDeviceRecord(std::vector<jint>& places) {
    std::string rows = "header:";
    DescribeRows(kHeader, std::size(kHeader), rows, places);
    for (const Layout& l : kLayouts) {
        rows += ';';
        rows += l.object;
        for (uint32_t t : l.types)
            if (t != 0) rows += '/' + std::to_string(t);
        rows += ':';
        DescribeRows(l.fields, l.count, rows, places);
    }
    return rows;
}

// The first null admits every layout in the table; the second says that nobody asks about the
// nested object.
jint CopyDeviceInfoFromJava(JNIEnv* env, jobject source, KX_CC_DEVICE_INFO* record) {
    return FromJava(env, source, record, nullptr, nullptr);
}

jint CopyGigEDeviceInfoFromJava(JNIEnv* env, jobject source, KX_CC_DEVICE_INFO* record, bool* nested) {
    // Cleared first, so the caller reads a defined value after an early return as well.
    if (nested != nullptr) *nested = false;
    // The layout is compared, not the type value, so the other types of the same row pass too. A
    // null from FindLayout would admit every layout, so KXCC_TLAYER_GIGE has to stay in kLayouts.
    return FromJava(env, source, record, FindLayout(KXCC_TLAYER_GIGE), nested);
}

}  // namespace kx
