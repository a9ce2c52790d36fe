// The handle's GenICam-style description: every node of its node map with its current access
// mode, value and limits, as well-formed XML whatever bytes the device's texts hold.
#include <cstring>

#include "core/dispatch.h"
#include "features/node_table.h"

namespace kxemu {
namespace {

// Length of the valid UTF-8 sequence at s[i] that XML admits, or 0.
size_t Utf8Length(const std::string& s, size_t i) {
    // The top bits of the first byte give the length: 0xC3 >> 5 is 6, so two bytes. A continuation
    // byte such as 0xA9 matches no pattern and gives 0, as does a sequence cut short by the end of
    // the text.
    unsigned char b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return 0;
    // 0x7F >> len strips the length bits from the first byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four. For C3 A9 that leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    uint32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // The least code point that needs each length, indexed by len. It refuses overlong forms: C0
    // AF decodes to 0x2F, below the 0x80 that two bytes must reach.
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Surrogates, U+FFFE and U+FFFF are not XML characters, so they are refused even when their
    // bytes are well formed.
    if (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
        return 0;
    return len;
}

// Text or attribute content; bytes that XML cannot carry become '?'.
std::string Escape(const std::string& s) {
    std::string out;
    // The step differs per character, so the loop header has none; each pass must move i on by at
    // least one byte or the loop would not end.
    for (size_t i = 0; i < s.size();) {
        char ch = s[i];
        size_t len = Utf8Length(s, i);
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            // Tab, line feed and carriage return go out as character references. Written raw, an
            // XML parser would turn them into spaces in an attribute and a carriage return into a
            // line feed in text.
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                if (len == 0 || static_cast<unsigned char>(ch) < 0x20) {
                    out += '?';
                    len = 1;
                } else {
                    out.append(s, i, len);
                }
        }
        i += len == 0 ? 1 : len;
    }
    return out;
}

// Only the text is escaped. The indent and the tag are copied as they are, so callers must pass
// fixed, valid element names.
void Element(std::string& out, const char* indent, const char* tag, const std::string& text) {
    out += std::string(indent) + "<" + tag + ">" + Escape(text) + "</" + tag + ">\n";
}

// The start and the end tag of a node both come from here, which keeps them matched; a type that
// no case lists becomes "Node".
const char* TagOf(NodeType t) {
    switch (t) {
        case NodeType::Category:
            return "Category";
        case NodeType::Integer:
            return "Integer";
        case NodeType::Float:
            return "Float";
        case NodeType::Enumeration:
            return "Enumeration";
        case NodeType::Boolean:
            return "Boolean";
        case NodeType::String:
            return "String";
        case NodeType::Command:
            return "Command";
    }
    return "Node";
}

// A mode other than these three, a command that can't run now for instance, is reported as NA.
const char* AccessText(uint32_t mode) {
    switch (mode) {
        case KXCC_XML_ACCESS_RO:
            return "RO";
        case KXCC_XML_ACCESS_RW:
            return "RW";
        case KXCC_XML_ACCESS_WO:
            return "WO";
        default:
            return "NA";
    }
}

// Appends one node, indented under the root element. The name goes into the attribute unescaped,
// so names in the node table must hold no markup characters; the tip is escaped.
void AppendNode(const NodeDef& n, const NodeContext& c, std::string& out) {
    const char* in = "    ";
    out += std::string("  <") + TagOf(n.type) + " Name=\"" + n.name + "\" NameSpace=\"Standard\">\n";
    Element(out, in, "ToolTip", n.tip);
    if (n.type == NodeType::Category) {
        // Children are found by comparing category names, as a row knows its parent but not its
        // children. Root has a null category, hence the null check. The presence check keeps a
        // category from pointing to a node that Description leaves out.
        for (const NodeDef& f : NodeTable())
            if (f.category != nullptr && std::strcmp(f.category, n.name) == 0 && IsPresent(f, c.d))
                Element(out, in, "pFeature", f.name);
        out += "  </Category>\n";
        return;
    }
    uint32_t mode = AccessOf(n, c);
    Element(out, in, "AccessMode", AccessText(mode));
    // An unreadable node still gets its element and its limits, but no Value.
    bool readable = IsReadable(n, c);
    // Turns the selector link round: ChunkEnable names ChunkSelector as its selector, so
    // ChunkSelector's element lists ChunkEnable here.
    for (const NodeDef& f : NodeTable())
        if (f.selector != nullptr && std::strcmp(f.selector, n.name) == 0)
            Element(out, in, "pSelected", f.name);
    switch (n.type) {
        case NodeType::Integer:
            if (readable) Element(out, in, "Value", std::to_string(n.getInt(c)));
            Element(out, in, "Min", std::to_string(n.min));
            // The limit in force now, not the row's fixed one: with OffsetX at 96, Width shows
            // 4000 instead of 4096.
            Element(out, in, "Max", std::to_string(MaxOf(n, c)));
            Element(out, in, "Inc", std::to_string(n.inc));
            break;
        case NodeType::Float:
            // Narrowed to float first, so the text is the short form of the same float that
            // KX_CC_GetFloatValue returns.
            if (readable) Element(out, in, "Value", FloatText(static_cast<float>(n.getFloat(c))));
            Element(out, in, "Min", FloatText(static_cast<float>(n.fmin)));
            Element(out, in, "Max", FloatText(static_cast<float>(n.fmax)));
            Element(out, in, "Unit", n.unit);
            break;
        case NodeType::Enumeration:
            for (const EnumEntryDef& e : n.entries) {
                // The entry name is built by the function that FindEntryNode compares against, so
                // a name read from this XML can be passed to the metadata calls.
                out += "    <EnumEntry Name=\"" + EntryNodeName(n, e) + "\" NameSpace=\"Standard\">\n";
                Element(out, "      ", "Value", std::to_string(e.value));
                Element(out, "      ", "Symbolic", e.symbolic);
                out += "    </EnumEntry>\n";
            }
            if (readable) Element(out, in, "Value", std::to_string(n.getInt(c)));
            break;
        case NodeType::Boolean:
            if (readable) Element(out, in, "Value", n.getInt(c) ? "true" : "false");
            Element(out, in, "OnValue", "1");
            Element(out, in, "OffValue", "0");
            break;
        case NodeType::String:
            if (readable) Element(out, in, "Value", n.getString(c));
            Element(out, in, "MaxLength", std::to_string(n.maxLength));
            break;
        case NodeType::Command:
            Element(out, in, "CommandValue", "1");
            break;
        case NodeType::Category:
            break;
    }
    out += std::string("  </") + TagOf(n.type) + ">\n";
}

// Nodes come out in table order under one root element. The device's own texts, model and vendor,
// are escaped because their bytes are not under the emulator's control.
std::string Description(const NodeContext& c) {
    std::string model = DeviceModelName(c.d);
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<RegisterDescription ModelName=\"" +
        Escape(model) + "\" VendorName=\"" + Escape(c.d.Manufacturer()) +
        "\" ToolTip=\"Features of a virtual camera\" StandardNameSpace=\"None\""
        " SchemaMajorVersion=\"1\" SchemaMinorVersion=\"1\" SchemaSubMinorVersion=\"0\""
        " MajorVersion=\"1\" MinorVersion=\"0\" SubMinorVersion=\"0\""
        " xmlns=\"http://www.genicam.org/GenApi/Version_1_1\""
        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
        " xsi:schemaLocation=\"http://www.genicam.org/GenApi/Version_1_1"
        " http://www.genicam.org/GenApi/GenApiSchema_Version_1_1.xsd\">\n";
    for (const NodeDef& n : NodeTable())
        if (IsPresent(n, c.d)) AppendNode(n, c, out);
    return out + "</RegisterDescription>\n";
}

}  // namespace

namespace impl {

int KX_XML_GetGenICamXML(void* h, unsigned char* buffer, unsigned int bufferSize, unsigned int* length) {
    if (length == nullptr || (buffer == nullptr && bufferSize > 0)) return KXCC_E_PARAMETER;
    auto hand = [&](const std::string& xml) {
        *length = static_cast<unsigned int>(xml.size() + 1);
        if (bufferSize < xml.size() + 1) return KXCC_E_BUFFER_TOO_SMALL;
        std::memcpy(buffer, xml.c_str(), xml.size() + 1);
        return KXCC_OK;
    };
    return WithNodes(h, [&](NodeContext& c) { return hand(Description(c)); });
}

}  // namespace impl
}  // namespace kxemu
