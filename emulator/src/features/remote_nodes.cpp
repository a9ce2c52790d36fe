/*
 * Turns the XML description of a camera behind a GenTL producer into a map of named nodes, then
 * reads and writes features through the device's port. Build parses the XML and Add stores the
 * named elements, marking as not evaluable those whose content the interpreter does not
 * understand. A typed call locks the map, checks the node with Usable, and follows its pValue
 * links through Target to a register or a constant held in the map. Register values pass through
 * ReadRegister and WriteRegister, which handle byte order. The helpers below the public calls take
 * no lock and rely on the caller holding mutex_, which is not recursive.
 */
#include "features/remote_nodes.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <set>

#include "features/xml_reader.h"

namespace kxemu {
namespace {

using Kind = RemoteNodeMap::Kind;
using Node = RemoteNodeMap::Node;

constexpr int kMaxLinks = 16;  // longer pValue chains are cycles

// Maps an XML element to how its value is evaluated and to the interface type callers are told.
// The two differ for registers: an IntReg is evaluated as a register but reported as a plain
// integer.
const struct {
    const char* element;
    Kind kind;
    uint32_t interfaceType;
} kElements[] = {
    {"Category", Kind::Category, KXCC_XML_ICATEGORY},
    {"Integer", Kind::Integer, KXCC_XML_IINTEGER},
    {"Float", Kind::Float, KXCC_XML_IFLOAT},
    {"Boolean", Kind::Boolean, KXCC_XML_IBOOLEAN},
    {"Command", Kind::Command, KXCC_XML_ICOMMAND},
    {"Enumeration", Kind::Enumeration, KXCC_XML_IENUMERATION},
    {"String", Kind::String, KXCC_XML_ISTRING},
    {"IntReg", Kind::IntReg, KXCC_XML_IINTEGER},
    {"MaskedIntReg", Kind::MaskedIntReg, KXCC_XML_IINTEGER},
    {"FloatReg", Kind::FloatReg, KXCC_XML_IFLOAT},
    {"StringReg", Kind::StringReg, KXCC_XML_ISTRING},
    // Known by type only: their values need formulas or structures the interpreter does not evaluate.
    {"IntSwissKnife", Kind::Other, KXCC_XML_IINTEGER},
    {"IntConverter", Kind::Other, KXCC_XML_IINTEGER},
    {"IntKey", Kind::Other, KXCC_XML_IINTEGER},
    {"SwissKnife", Kind::Other, KXCC_XML_IFLOAT},
    {"Converter", Kind::Other, KXCC_XML_IFLOAT},
    {"Register", Kind::Other, KXCC_XML_IREGISTER},
    {"StructReg", Kind::Other, KXCC_XML_IREGISTER},
    {"TextDesc", Kind::Other, KXCC_XML_ISTRING},
    {"ConfRom", Kind::Other, KXCC_XML_ISTRING},
    {"Port", Kind::Other, KXCC_XML_IPORT},
};

// Elements that describe a node without changing how its value is evaluated.
const std::set<std::string> kDescriptive = {
    "ToolTip",     "Description",    "DisplayName",     "Visibility",       "Streamable",
    "Unit",        "Representation", "DisplayNotation", "DisplayPrecision", "Cachable",
    "PollingTime", "pInvalidator",   "EventID",         "pFeature",         "Extension",
    "DocuURL",     "IsDeprecated",   "pAlias",          "pCastAlias",       "pPort",
    "pSelected",   "IsSelfClearing", "ChunkID",         "SwapEndianess",
};

// Text made up only of whitespace has no first character to keep and becomes the empty string,
// which the parsers below reject.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Base 0 lets the prefix choose the notation, so "0x10" gives 16. Unsigned text goes through
// strtoull, so "0xFFFFFFFFFFFFFFFF" is accepted and stored as -1, the same 64 bits. On false, *v
// may already have been overwritten.
bool ParseInt(const std::string& text, int64_t* v) {
    std::string t = Trim(text);
    if (t.empty()) return false;
    // strtoll and strtoull set errno on overflow but do not clear it on success, so an old error
    // would otherwise look like a failure here.
    errno = 0;
    char* end = nullptr;
    bool negative = t[0] == '-';
    if (negative) {
        *v = std::strtoll(t.c_str(), &end, 0);
    } else {
        *v = static_cast<int64_t>(std::strtoull(t.c_str(), &end, 0));  // hexadecimal above INT64_MAX too
    }
    return errno == 0 && *end == '\0';
}

bool ParseFloat(const std::string& text, double* v) {
    std::string t = Trim(text);
    char* end = nullptr;
    *v = std::strtod(t.c_str(), &end);
    // The emptiness test is needed because strtod on an empty string stops at its terminator,
    // which would otherwise count as fully parsed.
    return !t.empty() && *end == '\0';
}

// These kinds end a pValue chain, because their value lives in device memory.
bool IsRegister(Kind k) {
    return k == Kind::IntReg || k == Kind::MaskedIntReg || k == Kind::FloatReg || k == Kind::StringReg;
}

bool ParseAccess(const std::string& text, bool* readable, bool* writable) {
    *readable = text != "WO";
    *writable = text != "RO";
    // Unknown text leaves both flags true, but the false result makes Add mark the node as not
    // evaluable, so those flags are not acted on.
    return text == "RO" || text == "WO" || text == "RW";
}

bool ParseChoice(const std::string& text, const char* yes, const char* no, bool* out) {
    *out = text == yes;
    return text == yes || text == no;
}

// On failure *bit is left alone, so a bound that was not given keeps its initial value;
// RegisterFits takes a negative one as missing.
bool ParseBit(const std::string& text, int* bit) {
    int64_t v = 0;
    if (!ParseInt(text, &v) || v < 0 || v > 63) return false;
    *bit = static_cast<int>(v);
    return true;
}

// The symbolic comes from the Name attribute, not from the Symbolic child. One entry with a child
// that is neither known nor descriptive makes the whole enumeration not evaluable, since such a
// child could put a condition on the entry.
bool ParseEntry(const XmlElement& c, Node& n) {
    const std::string* name = c.Attribute("Name");
    const XmlElement* value = c.Child("Value");
    int64_t v = 0;
    if (name == nullptr || value == nullptr || !ParseInt(value->text, &v)) return false;
    for (const XmlElement& g : c.children)
        if (g.name != "Value" && g.name != "Symbolic" && kDescriptive.count(g.name) == 0) return false;
    n.entries.emplace_back(*name, v);
    return true;
}

// Reads one child element into the node; false for one the interpreter cannot evaluate.
bool Apply(Node& n, const XmlElement& c) {
    const std::string text = Trim(c.text);
    const std::string& key = c.name;
    bool isFloat = n.kind == Kind::Float;
    // Descriptive elements are accepted first, whatever the node's kind, so a tooltip or a
    // visibility setting does not cost a node its value.
    if (kDescriptive.count(key) != 0) return true;
    if (key == "pValue") {
        n.pValue = text;
        return !text.empty();
    }
    if (key == "Value") {
        n.constant = true;
        if (n.kind == Kind::String) {
            // Strings keep the untrimmed text, because surrounding spaces may belong to the value.
            n.svalue = c.text;
            return true;
        }
        return isFloat ? ParseFloat(text, &n.fvalue) : ParseInt(text, &n.ivalue);
    }
    if (key == "Min") return isFloat ? ParseFloat(text, &n.fmin) : ParseInt(text, &n.min);
    if (key == "Max") return isFloat ? ParseFloat(text, &n.fmax) : ParseInt(text, &n.max);
    // SetInt uses the increment as a divisor, so zero and negative ones are refused here.
    if (key == "Inc") return ParseInt(text, &n.inc) && n.inc > 0;
    if (key == "OnValue") return ParseInt(text, &n.onValue);
    if (key == "OffValue") return ParseInt(text, &n.offValue);
    if (key == "CommandValue") return ParseInt(text, &n.commandValue);
    if (key == "EnumEntry") return ParseEntry(c, n);
    if (key == "ImposedAccessMode") return ParseAccess(text, &n.imposedRead, &n.imposedWrite);
    // Beyond this point the elements make sense only on registers. Anything unrecognised returns
    // false, so a node is given up rather than evaluated without a condition or link it depends
    // on.
    if (!IsRegister(n.kind)) return false;
    int64_t v = 0;
    if (key == "Address") {
        if (!ParseInt(text, &v)) return false;
        n.address = static_cast<uint64_t>(v);
        return true;
    }
    if (key == "Length") return ParseInt(text, &n.length);
    if (key == "AccessMode") return ParseAccess(text, &n.readable, &n.writable);
    bool big = false;
    if (key == "Endianess") {
        bool ok = ParseChoice(text, "BigEndian", "LittleEndian", &big);
        n.littleEndian = !big;
        return ok;
    }
    if (key == "Sign") return ParseChoice(text, "Signed", "Unsigned", &n.isSigned);
    if (n.kind != Kind::MaskedIntReg) return false;
    // A single bit is a field whose two bounds are equal, which gives Width 1.
    if (key == "Bit") return ParseBit(text, &n.lsb) && ParseBit(text, &n.msb);
    if (key == "LSB") return ParseBit(text, &n.lsb);
    if (key == "MSB") return ParseBit(text, &n.msb);
    return false;
}

// Whether the register's length and bits are ones the interpreter reads.
bool RegisterFits(Node& n) {
    // Besides checking, this rewrites the masked bounds into shift counts from the least
    // significant bit. It must run once per node, after its children are read: a second pass would
    // turn big-endian bounds back again.
    switch (n.kind) {
        case Kind::IntReg:
            // ReadRegister and WriteRegister work in an 8-byte buffer and a 64-bit value, so a
            // longer integer register cannot be handled.
            return n.length >= 1 && n.length <= 8;
        case Kind::MaskedIntReg: {
            if (n.length < 1 || n.length > 8 || (n.lsb < 0 && n.msb < 0)) return false;
            // If only one bound is given, the field is that single bit.
            if (n.msb < 0) n.msb = n.lsb;
            if (n.lsb < 0) n.lsb = n.msb;
            int top = static_cast<int>(n.length * 8 - 1);
            if (n.lsb > top || n.msb > top) return false;
            // For a 4-byte big-endian register top is 31, so LSB 31 and MSB 24 become 0 and 7: the
            // lowest byte of the assembled value.
            if (!n.littleEndian) {  // big-endian registers number their bits from the most significant
                n.lsb = top - n.lsb;
                n.msb = top - n.msb;
            }
            // Width computes msb - lsb + 1, so bounds still in the wrong order after conversion
            // would give a width of zero or less.
            return n.lsb <= n.msb;
        }
        case Kind::FloatReg:
            return n.length == 4 || n.length == 8;
        case Kind::StringReg:
            // The upper limit also bounds the buffers that ReadString and WriteString allocate
            // from a length the description supplies.
            return n.length >= 1 && n.length <= 4096;
        default:
            return true;
    }
}

// Flipping the sign bit and subtracting it spreads it upwards: with width 8, 0xF0 becomes 0x70,
// and 0x70 - 0x80 is -16. Bits above the width must already be clear.
int64_t SignExtend(uint64_t bits, int width, bool isSigned) {
    if (!isSigned || width >= 64) return static_cast<int64_t>(bits);
    uint64_t sign = uint64_t{1} << (width - 1);
    return static_cast<int64_t>((bits ^ sign) - sign);
}

// A width of 8 takes -128 to 127 signed and 0 to 255 unsigned. At 64 bits any value passes, which
// also avoids an oversized shift; a negative number then stands for the upper half of an unsigned
// register.
bool Fits(int64_t v, int width, bool isSigned) {
    if (width >= 64) return true;
    if (isSigned) return v >= -(int64_t{1} << (width - 1)) && v < (int64_t{1} << (width - 1));
    return v >= 0 && static_cast<uint64_t>(v) < (uint64_t{1} << width);
}

int Width(const Node& r) {
    return r.kind == Kind::MaskedIntReg ? r.msb - r.lsb + 1 : static_cast<int>(r.length * 8);
}

}  // namespace

// Returns null with KXCC_E_NOT_SUPPORTED if the XML cannot be read or has another root. Single
// nodes that cannot be evaluated do not fail the build; they stay in the map, marked as such.
std::shared_ptr<RemoteNodeMap> RemoteNodeMap::Build(std::string xml, std::shared_ptr<Port> port,
                                                    int* status) {
    XmlElement root;
    if (!ReadXml(xml, &root) || root.name != "RegisterDescription") {
        *status = KXCC_E_NOT_SUPPORTED;
        return nullptr;
    }
    std::shared_ptr<RemoteNodeMap> map(new RemoteNodeMap(std::move(xml), std::move(port)));
    for (const XmlElement& e : root.children) map->Add(e);
    *status = KXCC_OK;
    return map;
}

void RemoteNodeMap::Add(const XmlElement& e) {
    // Groups only arrange the file, so their members join the same flat map, at whatever depth
    // they are nested.
    if (e.name == "Group") {
        for (const XmlElement& c : e.children) Add(c);
        return;
    }
    const std::string* name = e.Attribute("Name");
    if (name == nullptr) return;
    Node n;
    n.name = *name;
    // An element missing from kElements stays not evaluable but is still stored, so its name is
    // found and the answer is "not supported" rather than "not found".
    n.evaluable = false;
    for (const auto& known : kElements)
        if (e.name == known.element) {
            n.kind = known.kind;
            n.interfaceType = known.interfaceType;
            n.evaluable = known.kind != Kind::Other;
        }
    for (const XmlElement& c : e.children)
        if (!Apply(n, c)) n.evaluable = false;
    // The check waits until the children are read because Length, Endianess and the bit bounds may
    // come in any order and depend on each other.
    if (!RegisterFits(n)) n.evaluable = false;
    // If a name occurs twice, the later element replaces the earlier one.
    nodes_[n.name] = std::move(n);
}

const Node* RemoteNodeMap::Find(const std::string& name) const {
    auto it = nodes_.find(name);
    return it == nodes_.end() ? nullptr : &it->second;
}

// Follows pValue to the node that holds the value: a register, or a constant without a further
// link. An Integer pointing to an IntReg yields the IntReg. The result is null if a link is
// missing or not evaluable, if the chain ends without a value, or after kMaxLinks nodes, which is
// how a cycle ends.
const Node* RemoteNodeMap::Target(const Node& n) const {
    const Node* at = &n;
    for (int i = 0; i < kMaxLinks; ++i) {
        if (!at->evaluable) return nullptr;
        if (IsRegister(at->kind) || (at->constant && at->pValue.empty())) return at;
        if (at->pValue.empty()) return nullptr;
        at = Find(at->pValue);
        if (at == nullptr) return nullptr;
    }
    return nullptr;
}

// Each node on the way can forbid the access, and the register at the end has the last word. This
// loop has no link limit of its own, so callers must first get a non-null Target, as Access and
// Usable do; on a cycle it would not end.
bool RemoteNodeMap::Readable(const Node& n) const {
    for (const Node* at = &n; at != nullptr; at = at->pValue.empty() ? nullptr : Find(at->pValue)) {
        if (!at->imposedRead) return false;
        if (IsRegister(at->kind)) return at->readable;
        if (at->constant) return true;
    }
    return false;
}

bool RemoteNodeMap::Writable(const Node& n) const {
    for (const Node* at = &n; at != nullptr; at = at->pValue.empty() ? nullptr : Find(at->pValue)) {
        if (!at->imposedWrite) return false;
        if (IsRegister(at->kind)) return at->writable;
        if (at->constant) return true;
    }
    return false;
}

uint32_t RemoteNodeMap::Access(const Node& n) const {
    if (n.kind == Kind::Category) return KXCC_XML_ACCESS_RO;
    if (Target(n) == nullptr) return KXCC_XML_ACCESS_NA;
    // Commands are not reported as readable, so one on an RW register shows as write-only.
    bool r = n.kind != Kind::Command && Readable(n), w = Writable(n);
    return r && w ? KXCC_XML_ACCESS_RW : r ? KXCC_XML_ACCESS_RO : w ? KXCC_XML_ACCESS_WO : KXCC_XML_ACCESS_NA;
}

// Joins the bytes from the most significant down. Bytes 12 34 (hexadecimal) give 0x1234 in a
// big-endian register and 0x3412 in a little-endian one. The length must be at most 8, which
// RegisterFits ensures for integer and float registers.
int RemoteNodeMap::ReadRegister(const Node& r, uint64_t* bits) {
    uint8_t bytes[8] = {};
    if (int status = port_->Read(r.address, bytes, static_cast<size_t>(r.length))) return status;
    *bits = 0;
    for (int64_t i = 0; i < r.length; ++i) {
        size_t at = static_cast<size_t>(r.littleEndian ? r.length - 1 - i : i);
        *bits = (*bits << 8) | bytes[at];
    }
    return KXCC_OK;
}

// The mirror of ReadRegister: step i places the i-th byte from the least significant. For 0x1234
// in a 2-byte big-endian register, 0x34 goes to bytes[1] and 0x12 to bytes[0].
int RemoteNodeMap::WriteRegister(const Node& r, uint64_t bits) {
    uint8_t bytes[8] = {};
    for (int64_t i = 0; i < r.length; ++i) {
        size_t at = static_cast<size_t>(r.littleEndian ? i : r.length - 1 - i);
        bytes[at] = static_cast<uint8_t>(bits >> (8 * i));
    }
    return port_->Write(r.address, bytes, static_cast<size_t>(r.length));
}

int RemoteNodeMap::ReadInteger(const Node& n, int64_t* v) {
    const Node* t = Target(n);
    if (t == nullptr) return KXCC_E_NOT_SUPPORTED;
    if (t->constant) {
        *v = t->ivalue;
        return KXCC_OK;
    }
    if (t->kind != Kind::IntReg && t->kind != Kind::MaskedIntReg) return KXCC_E_NOT_SUPPORTED;
    uint64_t bits = 0;
    if (int status = ReadRegister(*t, &bits)) return status;
    int width = Width(*t);
    // With lsb 4 and msb 7, a register holding 0xA5 gives 0xA: 10 if unsigned, -6 if signed. The
    // 64-bit case is separate because shifting by the full width is undefined.
    if (t->kind == Kind::MaskedIntReg)
        bits = (bits >> t->lsb) & (width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1);
    *v = SignExtend(bits, width, t->isSigned);
    return KXCC_OK;
}

int RemoteNodeMap::WriteInteger(const Node& n, int64_t v) {
    const Node* t = Target(n);
    if (t == nullptr) return KXCC_E_NOT_SUPPORTED;
    if (t->constant) {
        // A constant has no register, so the new value is kept in the map and the device is not
        // touched. Target returns a const node, hence the second lookup by name.
        nodes_[t->name].ivalue = v;
        return KXCC_OK;
    }
    if (t->kind != Kind::IntReg && t->kind != Kind::MaskedIntReg) return KXCC_E_NOT_SUPPORTED;
    int width = Width(*t);
    // Refusing here keeps WriteRegister and the mask below from silently cutting off high bits.
    if (!Fits(v, width, t->isSigned)) return KXCC_E_PARAMETER;
    uint64_t bits = static_cast<uint64_t>(v);
    if (t->kind == Kind::MaskedIntReg) {
        uint64_t old = 0;
        // The neighbouring bits must survive, so the register is read first and only the field
        // replaced: old 0xA5 with 3 written to bits 4 to 7 gives 0x35. A write-only register
        // cannot be read back, so its other bits go out as zero.
        if (t->readable)
            if (int status = ReadRegister(*t, &old)) return status;
        uint64_t mask = (width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1) << t->lsb;
        bits = (old & ~mask) | ((bits << t->lsb) & mask);
    }
    return WriteRegister(*t, bits);
}

int RemoteNodeMap::ReadFloat(const Node& n, double* v) {
    const Node* t = Target(n);
    if (t == nullptr) return KXCC_E_NOT_SUPPORTED;
    if (t->constant) {
        *v = t->kind == Kind::Float ? t->fvalue : static_cast<double>(t->ivalue);
        return KXCC_OK;
    }
    if (t->kind != Kind::FloatReg) {  // a Float on an integer register reads its number
        int64_t i = 0;
        int status = ReadInteger(*t, &i);
        *v = static_cast<double>(i);
        return status;
    }
    uint64_t bits = 0;
    if (int status = ReadRegister(*t, &bits)) return status;
    // RegisterFits admits only lengths 4 and 8. The bits are copied, not converted: 0x3F800000 is
    // 1.0 as a 4-byte float.
    if (t->length == 4) {
        uint32_t b32 = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &b32, 4);
        *v = f;
    } else {
        std::memcpy(v, &bits, 8);
    }
    return KXCC_OK;
}

int RemoteNodeMap::WriteFloat(const Node& n, double v) {
    const Node* t = Target(n);
    if (t == nullptr) return KXCC_E_NOT_SUPPORTED;
    if (t->constant) {
        nodes_[t->name].fvalue = v;
        return KXCC_OK;
    }
    // Unlike ReadFloat, writing does not convert to an integer register.
    if (t->kind != Kind::FloatReg) return KXCC_E_NOT_SUPPORTED;
    uint64_t bits = 0;
    if (t->length == 4) {
        float f = static_cast<float>(v);
        uint32_t b32;
        std::memcpy(&b32, &f, 4);
        bits = b32;
    } else {
        std::memcpy(&bits, &v, 8);
    }
    return WriteRegister(*t, bits);
}

int RemoteNodeMap::ReadString(const Node& n, std::string* v) {
    const Node* t = Target(n);
    if (t == nullptr) return KXCC_E_NOT_SUPPORTED;
    if (t->constant) {
        *v = t->svalue;
        return KXCC_OK;
    }
    if (t->kind != Kind::StringReg) return KXCC_E_NOT_SUPPORTED;
    // Strings go straight to the port, since they may exceed the 8 bytes ReadRegister holds. The
    // text ends at the first zero byte, or fills the register if there is none.
    std::string bytes(static_cast<size_t>(t->length), '\0');
    if (int status = port_->Read(t->address, &bytes[0], bytes.size())) return status;
    *v = bytes.substr(0, strnlen(bytes.data(), bytes.size()));
    return KXCC_OK;
}

int RemoteNodeMap::WriteString(const Node& n, const std::string& v) {
    const Node* t = Target(n);
    if (t == nullptr) return KXCC_E_NOT_SUPPORTED;
    if (t->constant) {
        nodes_[t->name].svalue = v;
        return KXCC_OK;
    }
    if (t->kind != Kind::StringReg) return KXCC_E_NOT_SUPPORTED;
    // Text of exactly the register's length is accepted and then stored without a terminator,
    // which ReadString copes with.
    if (static_cast<int64_t>(v.size()) > t->length) return KXCC_E_PARAMETER;
    // The whole register is written, padded with zeros, so no tail of a longer earlier text
    // remains.
    std::string bytes(static_cast<size_t>(t->length), '\0');
    std::memcpy(&bytes[0], v.data(), v.size());
    return port_->Write(t->address, bytes.data(), bytes.size());
}

// The common gate of the typed calls: unknown name, then wrong kind or no value to reach, then
// access. The kind is that of the named node, not of its target. Testing Target before Writable or
// Readable matters, because those two loop forever on a cycle. *out is set only on success.
int RemoteNodeMap::Usable(const std::string& name, std::initializer_list<Kind> kinds, bool write,
                          const Node** out) const {
    const Node* n = Find(name);
    if (n == nullptr) return KXCC_E_NOT_FOUND;
    bool typed = false;
    for (Kind k : kinds) typed = typed || n->kind == k;
    if (!typed || Target(*n) == nullptr) return KXCC_E_NOT_SUPPORTED;
    if (write ? !Writable(*n) : !Readable(*n)) return KXCC_E_ACCESS_MODE;
    *out = n;
    return KXCC_OK;
}

int RemoteNodeMap::GetInt(const std::string& name, KXCC_INTVALUE* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::Integer, Kind::IntReg, Kind::MaskedIntReg}, false, &n))
        return status;
    std::memset(out, 0, sizeof *out);
    if (int status = ReadInteger(*n, &out->curValue)) return status;
    out->min = n->min;
    out->max = n->max;
    out->inc = n->inc;
    // A signed 8-bit register reports -128 to 127, an unsigned one 0 to 255. An unsigned 64-bit
    // register reports INT64_MAX, the most the signed field can hold.
    if (n->kind != Kind::Integer) {  // a register is bounded by its bits
        int width = Width(*n);
        out->min = n->isSigned ? (width >= 64 ? INT64_MIN : -(int64_t{1} << (width - 1))) : 0;
        out->max = width >= 64   ? INT64_MAX
                   : n->isSigned ? (int64_t{1} << (width - 1)) - 1
                                 : (int64_t{1} << width) - 1;
    }
    return KXCC_OK;
}

int RemoteNodeMap::SetInt(const std::string& name, int64_t v) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::Integer, Kind::IntReg, Kind::MaskedIntReg}, true, &n)) return status;
    // Steps count from min, not from zero: with min 16 and inc 8, 40 passes (24 is a multiple of
    // 8) and 42 does not (26 leaves 2).
    if (v < n->min || v > n->max) return KXCC_E_PARAMETER;
    // v >= min, so the difference fits 64 unsigned bits whatever the two are
    if (n->inc > 1 &&
        (static_cast<uint64_t>(v) - static_cast<uint64_t>(n->min)) % static_cast<uint64_t>(n->inc) != 0)
        return KXCC_E_PARAMETER;
    return WriteInteger(*n, v);
}

int RemoteNodeMap::GetFloat(const std::string& name, KXCC_FLOATVALUE* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::Float, Kind::FloatReg}, false, &n)) return status;
    double v = 0;
    if (int status = ReadFloat(*n, &v)) return status;
    std::memset(out, 0, sizeof *out);
    // The limits are doubles and may exceed what the float fields hold; a maximum of 1e300 is
    // reported as FLT_MAX.
    auto bounded = [](double d) {
        return static_cast<float>(d < -FLT_MAX ? -FLT_MAX : d > FLT_MAX ? FLT_MAX : d);
    };
    out->curValue = static_cast<float>(v);
    out->min = bounded(n->fmin);
    out->max = bounded(n->fmax);
    return KXCC_OK;
}

int RemoteNodeMap::SetFloat(const std::string& name, double v) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::Float, Kind::FloatReg}, true, &n)) return status;
    // Written as a negated conjunction so that NaN, which fails both comparisons, is refused.
    if (!(v >= n->fmin && v <= n->fmax)) return KXCC_E_PARAMETER;
    return WriteFloat(*n, v);
}

// Only onValue reads as true; with onValue 1, a register holding 3 reads as 0, just like offValue.
int RemoteNodeMap::GetBool(const std::string& name, unsigned char* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::Boolean}, false, &n)) return status;
    int64_t v = 0;
    if (int status = ReadInteger(*n, &v)) return status;
    *out = v == n->onValue ? 1 : 0;
    return KXCC_OK;
}

int RemoteNodeMap::SetBool(const std::string& name, unsigned char v) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::Boolean}, true, &n)) return status;
    if (v > 1) return KXCC_E_PARAMETER;
    return WriteInteger(*n, v ? n->onValue : n->offValue);
}

int RemoteNodeMap::GetEnum(const std::string& name, KXCC_ENUMVALUE* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::Enumeration}, false, &n)) return status;
    int64_t v = 0;
    if (int status = ReadInteger(*n, &v)) return status;
    std::memset(out, 0, sizeof *out);
    out->curValue = static_cast<uint32_t>(v);
    for (const auto& e : n->entries) {
        // Entries beyond the capacity of the caller's array are left out of the list, though
        // SetEnum still accepts them.
        if (out->nSupportedNum == KXCC_ENUM_SUPPORTED_MAX) break;
        out->supportValue[out->nSupportedNum++] = static_cast<uint32_t>(e.second);
    }
    return KXCC_OK;
}

int RemoteNodeMap::SetEnum(const std::string& name, int64_t v) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::Enumeration}, true, &n)) return status;
    // Only values the description declares reach the device.
    for (const auto& e : n->entries)
        if (e.second == v) return WriteInteger(*n, v);
    return KXCC_E_NOT_FOUND;
}

int RemoteNodeMap::SetEnumByString(const std::string& name, const std::string& symbolic) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::Enumeration}, true, &n)) return status;
    for (const auto& e : n->entries)
        if (e.first == symbolic) return WriteInteger(*n, e.second);
    return KXCC_E_NOT_FOUND;
}

// entry->Value is the input and Symbolic the output. The answer comes from the description alone,
// so neither the port nor read access is needed. If two entries share a value, the first one wins.
int RemoteNodeMap::GetEnumSymbolic(const std::string& name, KXCC_ENUMENTRY* entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = Find(name);
    if (n == nullptr) return KXCC_E_NOT_FOUND;
    if (n->kind != Kind::Enumeration || !n->evaluable) return KXCC_E_NOT_SUPPORTED;
    for (const auto& e : n->entries) {
        if (static_cast<uint32_t>(e.second) != entry->Value) continue;
        std::memset(entry->Symbolic, 0, sizeof entry->Symbolic);
        // Copying one byte less than the cleared buffer keeps the terminator; a longer symbolic is
        // cut.
        std::strncpy(entry->Symbolic, e.first.c_str(), sizeof entry->Symbolic - 1);
        return KXCC_OK;
    }
    return KXCC_E_NOT_FOUND;
}

int RemoteNodeMap::GetString(const std::string& name, KXCC_STRINGVALUE* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::String, Kind::StringReg}, false, &n)) return status;
    std::string text;
    if (int status = ReadString(*n, &text)) return status;
    std::memset(out, 0, sizeof *out);
    // Longer text is cut to leave room for the zero byte that the memset provides.
    std::memcpy(out->curValue, text.data(), std::min(text.size(), sizeof out->curValue - 1));
    // Target cannot be null here, as Usable has already checked it. A constant has no register
    // length, so the size of the caller's buffer serves as its limit.
    const Node* t = Target(*n);
    out->maxLength = t->kind == Kind::StringReg ? t->length : static_cast<int64_t>(sizeof out->curValue - 1);
    return KXCC_OK;
}

int RemoteNodeMap::SetString(const std::string& name, const std::string& v) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::String, Kind::StringReg}, true, &n)) return status;
    return WriteString(*n, v);
}

// Success means that the command value was written, not that the device has finished the command.
int RemoteNodeMap::Execute(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = nullptr;
    if (int status = Usable(name, {Kind::Command}, true, &n)) return status;
    return WriteInteger(*n, n->commandValue);
}

int RemoteNodeMap::InterfaceType(const std::string& name, unsigned int* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = Find(name);
    // Nodes take precedence over entry names. The type is also given for nodes that cannot be
    // evaluated, as it needs only the element's name.
    if (n == nullptr && !IsEntry(name)) return KXCC_E_NOT_FOUND;
    *out = n != nullptr ? n->interfaceType : uint32_t(KXCC_XML_IENUMENTRY);
    return KXCC_OK;
}

int RemoteNodeMap::AccessMode(const std::string& name, unsigned int* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Node* n = Find(name);
    if (n == nullptr && !IsEntry(name)) return KXCC_E_NOT_FOUND;
    // A node that is itself not evaluable is an error here, while one whose pValue chain breaks
    // further on succeeds with KXCC_XML_ACCESS_NA.
    if (n != nullptr && !n->evaluable) return KXCC_E_NOT_SUPPORTED;
    *out = n != nullptr ? Access(*n) : uint32_t(KXCC_XML_ACCESS_RO);
    return KXCC_OK;
}

// An entry is named as a node of its own, EnumEntry_<enumeration>_<symbolic>.
bool RemoteNodeMap::IsEntry(const std::string& name) const {
    // Full names are built and compared instead of splitting the given one, because an underscore
    // inside an enumeration's name or a symbolic would make the split ambiguous.
    for (const auto& [key, n] : nodes_)
        for (const auto& e : n.entries)
            if (name == "EnumEntry_" + key + "_" + e.first) return true;
    return false;
}

}  // namespace kxemu
