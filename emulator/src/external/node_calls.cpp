// Node values, node metadata and the description XML of a backend device's handle, through the
// module's node map: the same statuses as the virtual cameras' (unknown node KXCC_E_NOT_FOUND,
// another type KXCC_E_NOT_SUPPORTED, not readable or writable now KXCC_E_ACCESS_MODE).
#include <algorithm>
#include <cstring>
#include <string>

#include "core/dispatch.h"
#include "external/backend_access.h"

namespace kxemu {
namespace {

using external::Use;

// The null name is refused before the handle is looked at. A write that succeeds also refreshes
// the exposure and gain kept for frames without chunk values, since it goes through
// BackendDevice::WriteNode and not straight to the module.
int WriteNode(void* h, const char* name, KxArvWrite w) {
    if (name == nullptr) return KXCC_E_PARAMETER;
    return external::WithBackend(
        h, Use::Write, [&](BackendDevice& b, bool) { return b.WriteNode(name, w); });
}

// A monitoring handle sees every node it could write as read-only.
uint32_t AsSeenBy(uint32_t access, bool monitor) {
    if (!monitor) return access;
    // RW becomes RO, and WO becomes NA because nothing is left of a write-only node once writing
    // is taken away. RO and other modes pass unchanged.
    if (access == KXCC_XML_ACCESS_RW) return KXCC_XML_ACCESS_RO;
    return access == KXCC_XML_ACCESS_WO ? uint32_t(KXCC_XML_ACCESS_NA) : access;
}

// Reads a node of `type` and hands it to `fill`; the output pointer, type and readability first.
template <typename Out, typename F>
int ReadNode(void* h, const char* name, Out* out, uint32_t type, F&& fill) {
    if (name == nullptr || out == nullptr) return KXCC_E_PARAMETER;
    return external::WithBackend(h, Use::Read, [&](BackendDevice& b, bool) {
        KxArvNode node;
        if (int status = b.module().readNode(b.get(), name, &node)) return status;
        // The type is compared before the access mode, so a node of another type answers
        // KXCC_E_NOT_SUPPORTED even while it is unreadable.
        if (node.interfaceType != type) return KXCC_E_NOT_SUPPORTED;
        if (node.accessMode != KXCC_XML_ACCESS_RO && node.accessMode != KXCC_XML_ACCESS_RW)
            return KXCC_E_ACCESS_MODE;
        // Cleared only once every check has passed, so a failed read leaves the caller's output as
        // it was. The fill functions count on the zeros: unused enum slots stay 0 and copied text
        // stays terminated.
        std::memset(out, 0, sizeof *out);
        fill(node, *out);
        return KXCC_OK;
    });
}

// Unlike ReadNode, this asks for neither a type nor readability, so the metadata of a node that
// cannot be read now is still answered. The callback gets the monitor flag because the access mode
// depends on who asks.
template <typename F>
int Describe(void* h, const char* name, unsigned int* out, F&& of) {
    if (name == nullptr || out == nullptr) return KXCC_E_PARAMETER;
    return external::WithBackend(h, Use::Read, [&](BackendDevice& b, bool monitor) {
        KxArvNode node;
        if (int status = b.module().readNode(b.get(), name, &node)) return status;
        *out = of(node, monitor);
        return KXCC_OK;
    });
}

// Integers, booleans, enum values and commands all travel in intValue; the kind tells the module
// which is meant.
KxArvWrite Int(int kind, int64_t v) {
    KxArvWrite w{};
    w.kind = kind;
    w.intValue = v;
    return w;
}

// Keeps the pointer and makes no copy, so the text has to outlive the write.
KxArvWrite Text(int kind, const char* text) {
    KxArvWrite w{};
    w.kind = kind;
    w.text = text;
    return w;
}

}  // namespace

namespace backend {

int KX_CC_SetIntValueEx(void* h, const char* name, int64_t value) {
    return WriteNode(h, name, Int(KXARV_WRITE_INT, value));
}

// Minimum, maximum and increment come from the same node read as the value, so one call gives a
// matching set.
int KX_CC_GetIntValueEx(void* h, const char* name, KXCC_INTVALUE* value) {
    return ReadNode(h, name, value, KXCC_XML_IINTEGER, [](const KxArvNode& n, KXCC_INTVALUE& v) {
        v.curValue = n.intValue;
        v.min = n.intMin;
        v.max = n.intMax;
        v.inc = n.intInc;
    });
}

int KX_CC_SetEnumValue(void* h, const char* name, unsigned int value) {
    return WriteNode(h, name, Int(KXARV_WRITE_ENUM_VALUE, value));
}

// The symbolic name is checked here because WriteNode looks only at the node's name, and a null
// text would otherwise go to the module.
int KX_CC_SetEnumValueByString(void* h, const char* name, const char* symbolic) {
    if (symbolic == nullptr) return KXCC_E_PARAMETER;
    return WriteNode(h, name, Text(KXARV_WRITE_ENUM_SYMBOLIC, symbolic));
}

int KX_CC_GetEnumValue(void* h, const char* name, KXCC_ENUMVALUE* value) {
    return ReadNode(h, name, value, KXCC_XML_IENUMERATION, [](const KxArvNode& n, KXCC_ENUMVALUE& v) {
        // Entry values are cut to 32 bits, the width of the public structure.
        v.curValue = static_cast<uint32_t>(n.intValue);
        // A node with more entries than the structure holds is listed only up to
        // KXCC_ENUM_SUPPORTED_MAX, so the current value can be one that the list lacks.
        v.nSupportedNum = std::min<uint32_t>(n.entryCount, KXCC_ENUM_SUPPORTED_MAX);
        for (uint32_t i = 0; i < v.nSupportedNum; ++i)
            v.supportValue[i] = static_cast<uint32_t>(n.entries[i].value);
    });
}

int KX_CC_GetEnumEntrySymbolic(void* h, const char* name, KXCC_ENUMENTRY* entry) {
    if (entry == nullptr) return KXCC_E_PARAMETER;
    // Needed only because ReadNode clears and fills an output; the name goes into the captured
    // string instead.
    KXCC_ENUMVALUE unused;
    const uint32_t wanted = entry->Value;
    std::string symbolic;
    int status = ReadNode(h, name, &unused, KXCC_XML_IENUMERATION, [&](const KxArvNode& n, KXCC_ENUMVALUE&) {
        // The first match ends the search. The comparison uses the same 32-bit cut as
        // KX_CC_GetEnumValue, so a value obtained there is found again here.
        for (uint32_t i = 0; i < n.entryCount && symbolic.empty(); ++i)
            if (static_cast<uint32_t>(n.entries[i].value) == wanted) symbolic = n.entries[i].symbolic;
    });
    if (status != KXCC_OK) return status;
    // A value without an entry gives the same status as an unknown node.
    if (symbolic.empty()) return KXCC_E_NOT_FOUND;
    // Only the text is cleared, since Value is the caller's question and stays in place. Copying
    // one byte less than the size then keeps the last byte zero, so a long name is shortened but
    // terminated.
    std::memset(entry->Symbolic, 0, sizeof entry->Symbolic);
    std::strncpy(entry->Symbolic, symbolic.c_str(), sizeof entry->Symbolic - 1);
    return KXCC_OK;
}

int KX_CC_SetFloatValue(void* h, const char* name, float value) {
    KxArvWrite w{};
    w.kind = KXARV_WRITE_FLOAT;
    w.floatValue = value;
    return WriteNode(h, name, w);
}

// Value and limits are narrowed to float, as the public structure holds them. An integer node is
// not converted but answers KXCC_E_NOT_SUPPORTED.
int KX_CC_GetFloatValue(void* h, const char* name, KXCC_FLOATVALUE* value) {
    return ReadNode(h, name, value, KXCC_XML_IFLOAT, [](const KxArvNode& n, KXCC_FLOATVALUE& v) {
        v.curValue = static_cast<float>(n.floatValue);
        v.min = static_cast<float>(n.floatMin);
        v.max = static_cast<float>(n.floatMax);
    });
}

int KX_CC_SetBoolValue(void* h, const char* name, unsigned char value) {
    return WriteNode(h, name, Int(KXARV_WRITE_BOOL, value));
}

// The answer is exactly 0 or 1, whatever nonzero number the node holds.
int KX_CC_GetBoolValue(void* h, const char* name, unsigned char* value) {
    return ReadNode(h, name, value, KXCC_XML_IBOOLEAN,
                    [](const KxArvNode& n, unsigned char& v) { v = n.intValue != 0; });
}

int KX_CC_SetStringValue(void* h, const char* name, const char* value) {
    if (value == nullptr) return KXCC_E_PARAMETER;
    return WriteNode(h, name, Text(KXARV_WRITE_STRING, value));
}

int KX_CC_GetStringValue(void* h, const char* name, KXCC_STRINGVALUE* value) {
    return ReadNode(h, name, value, KXCC_XML_ISTRING, [](const KxArvNode& n, KXCC_STRINGVALUE& v) {
        // At most one byte less than the array is copied, and ReadNode's clearing supplies the
        // terminator.
        std::memcpy(v.curValue, n.text, std::min(std::strlen(n.text), sizeof v.curValue - 1));
        v.maxLength = n.maxLength;
    });
}

// A null name matches neither acquisition command and falls through to WriteNode, which refuses
// it.
int KX_CC_SetCommandValue(void* h, const char* name) {
    // Acquisition is the engine's to start and stop, so that its frames reach the handle.
    if (name != nullptr && std::strcmp(name, "AcquisitionStart") == 0) return ::KX_CC_StartGrabbing(h);
    if (name != nullptr && std::strcmp(name, "AcquisitionStop") == 0) return ::KX_CC_StopGrabbing(h);
    return WriteNode(h, name, Int(KXARV_WRITE_EXECUTE, 0));
}

int KX_XML_GetGenICamXML(void* h, unsigned char* buffer, unsigned int bufferSize, unsigned int* length) {
    // A null buffer with size 0 is allowed as a question for the length alone.
    if (length == nullptr || (buffer == nullptr && bufferSize > 0)) return KXCC_E_PARAMETER;
    return external::WithBackend(h, Use::Read, [&](BackendDevice& b, bool) {
        size_t size = 0;
        const char* xml = b.module().xml(b.get(), &size);
        if (xml == nullptr) return KXCC_E_NOT_SUPPORTED;
        *length = static_cast<unsigned int>(size + 1);
        // The length, terminator included, is already stored here, so a caller can ask, allocate
        // and call again. For 1000 bytes of XML it is 1001: a buffer of 1000 is refused and one of
        // 1001 is filled.
        if (bufferSize < size + 1) return KXCC_E_BUFFER_TOO_SMALL;
        std::memcpy(buffer, xml, size);
        buffer[size] = '\0';
        return KXCC_OK;
    });
}

int KX_XML_GetNodeInterfaceType(void* h, const char* name, unsigned int* interfaceType) {
    return Describe(h, name, interfaceType, [](const KxArvNode& n, bool) { return n.interfaceType; });
}

// The one description that differs by handle: a controlling handle gets RW for a node that a
// monitoring one gets as RO.
int KX_XML_GetNodeAccessMode(void* h, const char* name, unsigned int* accessMode) {
    return Describe(h, name, accessMode,
                    [](const KxArvNode& n, bool monitor) { return AsSeenBy(n.accessMode, monitor); });
}

}  // namespace backend
}  // namespace kxemu
