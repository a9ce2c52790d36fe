// The SDK's node-value and node-metadata calls: each finds an open handle and a node by name,
// checks type, access and value, and reads or writes the node under the registry's lock.
#include <algorithm>
#include <cstring>

#include "acquisition/handle_acquisition.h"
#include "callbacks/connection.h"
#include "core/device_clock.h"
#include "core/dispatch.h"
#include "features/node_table.h"

namespace kxemu {
namespace {

// Unknown or absent node: KXCC_E_NOT_FOUND; the rest is `f`'s.
template <typename F>
int WithNode(void* h, const char* name, F&& f) {
    if (name == nullptr) return KXCC_E_PARAMETER;
    return WithNodes(h, [&](NodeContext& c) {
        const NodeDef* n = FindNode(c, name);
        return n == nullptr ? KXCC_E_NOT_FOUND : f(c, *n);
    });
}

// A read of a node of `type`: the output pointer, the type and readability are checked first.
template <typename Out, typename F>
int ReadNode(void* h, const char* name, Out* out, NodeType type, F&& fill) {
    if (out == nullptr) return KXCC_E_PARAMETER;
    return WithNode(h, name, [&](NodeContext& c, const NodeDef& n) {
        if (n.type != type) return KXCC_E_NOT_SUPPORTED;
        if (!IsReadable(n, c)) return KXCC_E_ACCESS_MODE;
        std::memset(out, 0, sizeof *out);
        fill(c, n, *out);
        return KXCC_OK;
    });
}

// Used for nodes that have a row in the table; entry nodes have none and are answered by the
// caller's own callback.
uint32_t InterfaceOf(NodeType t) {
    switch (t) {
        case NodeType::Category:
            return KXCC_XML_ICATEGORY;
        case NodeType::Integer:
            return KXCC_XML_IINTEGER;
        case NodeType::Float:
            return KXCC_XML_IFLOAT;
        case NodeType::Enumeration:
            return KXCC_XML_IENUMERATION;
        case NodeType::Boolean:
            return KXCC_XML_IBOOLEAN;
        case NodeType::String:
            return KXCC_XML_ISTRING;
        case NodeType::Command:
            return KXCC_XML_ICOMMAND;
    }
    return KXCC_XML_IVALUE;
}

// Metadata of a node or of an enumeration entry's node.
int Describe(void* h, const char* name, unsigned int* out,
             uint32_t (*of)(const NodeDef*, const NodeContext&)) {
    if (name == nullptr || out == nullptr) return KXCC_E_PARAMETER;
    return WithNodes(h, [&](NodeContext& c) {
        const NodeDef* n = FindNode(c, name);
        if (n == nullptr && !FindEntryNode(c, name)) return KXCC_E_NOT_FOUND;
        *out = of(n, c);
        return KXCC_OK;
    });
}

}  // namespace

namespace impl {

int KX_CC_SetIntValueEx(void* h, const char* name, int64_t value) {
    return WithNode(h, name, [&](NodeContext& c, const NodeDef& n) { return WriteInt(n, c, value); });
}

int KX_CC_GetIntValueEx(void* h, const char* name, KXCC_INTVALUE* value) {
    return ReadNode(h, name, value, NodeType::Integer,
                    [](NodeContext& c, const NodeDef& n, KXCC_INTVALUE& v) {
                        v.curValue = n.getInt(c);
                        v.min = n.min;
                        v.max = MaxOf(n, c);
                        v.inc = n.inc;
                    });
}

int KX_CC_SetEnumValue(void* h, const char* name, unsigned int value) {
    return WithNode(h, name, [&](NodeContext& c, const NodeDef& n) { return WriteEnum(n, c, value); });
}

int KX_CC_SetEnumValueByString(void* h, const char* name, const char* symbolic) {
    if (symbolic == nullptr) return KXCC_E_PARAMETER;
    return WithNode(h, name, [&](NodeContext& c, const NodeDef& n) {
        if (n.type != NodeType::Enumeration) return KXCC_E_NOT_SUPPORTED;
        const EnumEntryDef* e = FindEntry(n, symbolic);
        return e == nullptr ? KXCC_E_NOT_FOUND : WriteEnum(n, c, e->value);
    });
}

int KX_CC_GetEnumValue(void* h, const char* name, KXCC_ENUMVALUE* value) {
    return ReadNode(
        h, name, value, NodeType::Enumeration, [](NodeContext& c, const NodeDef& n, KXCC_ENUMVALUE& v) {
            v.curValue = static_cast<uint32_t>(n.getInt(c));
            v.nSupportedNum =
                static_cast<uint32_t>(std::min<size_t>(n.entries.size(), KXCC_ENUM_SUPPORTED_MAX));
            for (uint32_t i = 0; i < v.nSupportedNum; ++i) v.supportValue[i] = n.entries[i].value;
        });
}

int KX_CC_GetEnumEntrySymbolic(void* h, const char* name, KXCC_ENUMENTRY* entry) {
    if (entry == nullptr) return KXCC_E_PARAMETER;
    return WithNode(h, name, [&](NodeContext&, const NodeDef& n) {
        if (n.type != NodeType::Enumeration) return KXCC_E_NOT_SUPPORTED;
        const EnumEntryDef* e = FindEntry(n, entry->Value);
        if (e == nullptr) return KXCC_E_NOT_FOUND;
        std::memset(entry->Symbolic, 0, sizeof entry->Symbolic);
        std::strncpy(entry->Symbolic, e->symbolic, sizeof entry->Symbolic - 1);
        return KXCC_OK;
    });
}

int KX_CC_SetFloatValue(void* h, const char* name, float value) {
    return WithNode(h, name, [&](NodeContext& c, const NodeDef& n) { return WriteFloat(n, c, value); });
}

int KX_CC_GetFloatValue(void* h, const char* name, KXCC_FLOATVALUE* value) {
    return ReadNode(h, name, value, NodeType::Float,
                    [](NodeContext& c, const NodeDef& n, KXCC_FLOATVALUE& v) {
                        v.curValue = static_cast<float>(n.getFloat(c));
                        v.max = static_cast<float>(n.fmax);
                        v.min = static_cast<float>(n.fmin);
                    });
}

int KX_CC_SetBoolValue(void* h, const char* name, unsigned char value) {
    return WithNode(h, name, [&](NodeContext& c, const NodeDef& n) { return WriteBool(n, c, value); });
}

int KX_CC_GetBoolValue(void* h, const char* name, unsigned char* value) {
    return ReadNode(h, name, value, NodeType::Boolean,
                    [](NodeContext& c, const NodeDef& n, unsigned char& v) { v = n.getInt(c) != 0; });
}

int KX_CC_SetStringValue(void* h, const char* name, const char* value) {
    if (value == nullptr) return KXCC_E_PARAMETER;
    return WithNode(h, name, [&](NodeContext& c, const NodeDef& n) { return WriteString(n, c, value); });
}

int KX_CC_GetStringValue(void* h, const char* name, KXCC_STRINGVALUE* value) {
    return ReadNode(h, name, value, NodeType::String,
                    [](NodeContext& c, const NodeDef& n, KXCC_STRINGVALUE& v) {
                        std::string text = n.getString(c);
                        std::memcpy(v.curValue, text.data(), std::min(text.size(), sizeof v.curValue - 1));
                        v.maxLength = n.maxLength;
                    });
}

int KX_CC_SetCommandValue(void* h, const char* name) {
    Action action = Action::None;
    std::shared_ptr<Stream> stream;
    int status = WithNode(h, name, [&](NodeContext& c, const NodeDef& n) {
        if (n.type != NodeType::Command) return KXCC_E_NOT_SUPPORTED;
        if (AccessOf(n, c) != KXCC_XML_ACCESS_WO) return KXCC_E_ACCESS_MODE;
        action = n.action;
        stream = AcquisitionOf(c.r).CurrentStream();
        if (action == Action::TimestampLatch) c.nodes.timestampLatch = static_cast<int64_t>(DeviceClockNs());
        return KXCC_OK;
    });
    if (status != KXCC_OK) return status;
    // Outside the lock: starting and stopping take it themselves, and a stop waits for the producer.
    switch (action) {
        case Action::StartGrabbing:
            return KX_CC_StartGrabbing(h);
        case Action::StopGrabbing:
            return KX_CC_StopGrabbing(h);
        case Action::SoftwareTrigger:
            stream->Trigger();
            return KXCC_OK;
        case Action::DeviceReset:
            return RestartDevice(h);
        case Action::TimestampReset:
            ResetDeviceClock();
            return KXCC_OK;
        case Action::TimestampLatch:
        case Action::None:
            return KXCC_OK;
    }
    return KXCC_OK;
}

int KX_XML_GetNodeInterfaceType(void* h, const char* name, unsigned int* interfaceType) {
    return Describe(h, name, interfaceType, [](const NodeDef* n, const NodeContext&) {
        return n == nullptr ? uint32_t(KXCC_XML_IENUMENTRY) : InterfaceOf(n->type);
    });
}

int KX_XML_GetNodeAccessMode(void* h, const char* name, unsigned int* accessMode) {
    return Describe(h, name, accessMode, [](const NodeDef* n, const NodeContext& c) {
        return n == nullptr ? uint32_t(KXCC_XML_ACCESS_RO) : AccessOf(*n, c);
    });
}

}  // namespace impl
}  // namespace kxemu
