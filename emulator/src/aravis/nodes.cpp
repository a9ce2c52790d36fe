// Node values by name through Aravis's GenICam node map.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "aravis/module_state.h"

namespace kxarv {
namespace {

// Standard names a camera of the older naming answers under its own: the fake camera, for one,
// has ExposureTimeAbs and an integer GainRaw. A float alias of an integer node reads and writes
// the integer as a float.
struct Alias {
    const char* standard;
    const char* legacy;
};
// These names are tried only after the asked name itself and the EnumEntry_ form have found
// nothing, so a camera that has both ExposureTime and ExposureTimeAbs answers with its own
// ExposureTime.
constexpr Alias kAliases[] = {
    {"ExposureTime", "ExposureTimeAbs"},
    {"Gain", "GainRaw"},
    {"AcquisitionFrameRate", "AcquisitionFrameRateAbs"},
    {"DeviceSerialNumber", "DeviceID"},
};

// What a lookup gives: a null node means that nothing matched. The node stays the node map's, so
// no reference is dropped here.
struct Found {
    ArvGcNode* node = nullptr;
    // InterfaceOf, ReadValue and Write must all honour this flag: the node is still an integer
    // node, and a cast to a float node would not fit it.
    bool floatOfInteger = false;
};

// AccessOf casts whatever Find gives to a feature node, so nodes of other kinds have to be turned
// away during the lookup.
bool IsFeature(ArvGcNode* n) {
    return n != nullptr && ARV_IS_GC_FEATURE_NODE(n);
}

// An entry by the name GenICam gives its node, EnumEntry_<Enumeration>_<Entry>, where the
// description names it <Entry> alone.
ArvGcNode* EntryByNodeName(ArvGc* gc, const char* name) {
    static const char kPrefix[] = "EnumEntry_";
    // The array's size counts its ending zero, hence the minus one: only the ten characters of the
    // prefix are compared.
    if (strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) return nullptr;
    const std::string rest(name + sizeof kPrefix - 1);
    // Both names may contain underscores, so each one is tried as the border, the shortest
    // enumeration name first. EnumEntry_A_B_C is looked up as entry B_C of A, then as entry C of
    // A_B.
    for (size_t cut = rest.find('_'); cut != std::string::npos; cut = rest.find('_', cut + 1)) {
        ArvGcNode* e = arv_gc_get_node(gc, rest.substr(0, cut).c_str());
        if (!ARV_IS_GC_ENUMERATION(e)) continue;
        for (const GSList* l = arv_gc_enumeration_get_entries(ARV_GC_ENUMERATION(e)); l != nullptr;
             l = l->next)
            if (rest.compare(cut + 1, std::string::npos,
                             arv_gc_feature_node_get_name(ARV_GC_FEATURE_NODE(l->data))) == 0)
                return ARV_GC_NODE(l->data);
    }
    return nullptr;
}

// The caller holds the device's mutex. The exact name goes first, then the entry form, then the
// alias table.
Found Find(KxArvDevice* d, const char* name) {
    ArvGc* gc = arv_device_get_genicam(d->device);
    Found f;
    f.node = arv_gc_get_node(gc, name);
    if (IsFeature(f.node)) return f;
    if ((f.node = EntryByNodeName(gc, name)) != nullptr) return f;
    for (const Alias& a : kAliases) {
        if (strcmp(a.standard, name) != 0) continue;
        f.node = arv_gc_get_node(gc, a.legacy);
        // Leaving the loop here ends in the empty result below, so a null or non-feature node
        // never reaches the caller.
        if (!IsFeature(f.node)) break;
        // Only Gain served by an integer GainRaw is presented as a float. Enumerations are
        // excluded explicitly because Aravis's enumeration nodes implement the integer interface
        // too.
        f.floatOfInteger =
            ARV_IS_GC_INTEGER(f.node) && !ARV_IS_GC_ENUMERATION(f.node) && strcmp(a.standard, "Gain") == 0;
        return f;
    }
    return Found{};
}

// The order of the tests matters, since one Aravis node can satisfy several: an enumeration also
// passes as an integer, and an integer kept in a register also passes as a register. The more
// telling type is therefore tested first.
uint32_t InterfaceOf(const Found& f) {
    ArvGcNode* n = f.node;
    // The same node has two faces: asked for as Gain it is a float, asked for as GainRaw it is an
    // integer.
    if (f.floatOfInteger) return KXCC_XML_IFLOAT;
    if (ARV_IS_GC_CATEGORY(n)) return KXCC_XML_ICATEGORY;
    if (ARV_IS_GC_ENUMERATION(n)) return KXCC_XML_IENUMERATION;
    if (ARV_IS_GC_ENUM_ENTRY(n)) return KXCC_XML_IENUMENTRY;
    if (ARV_IS_GC_COMMAND(n)) return KXCC_XML_ICOMMAND;
    if (ARV_IS_GC_BOOLEAN(n)) return KXCC_XML_IBOOLEAN;
    if (ARV_IS_GC_STRING(n)) return KXCC_XML_ISTRING;
    if (ARV_IS_GC_INTEGER(n)) return KXCC_XML_IINTEGER;
    if (ARV_IS_GC_FLOAT(n)) return KXCC_XML_IFLOAT;
    if (ARV_IS_GC_REGISTER(n)) return KXCC_XML_IREGISTER;
    if (ARV_IS_GC_PORT(n)) return KXCC_XML_IPORT;
    return KXCC_XML_IVALUE;
}

// Existence is settled first, then availability, and only then the access mode. Errors of these
// queries are dropped with the local Error; the answers alone decide.
uint32_t AccessOf(const Found& f, uint32_t type) {
    ArvGcFeatureNode* n = ARV_GC_FEATURE_NODE(f.node);
    Error error;
    if (!arv_gc_feature_node_is_implemented(n, error.out())) return KXCC_XML_ACCESS_NI;
    if (!arv_gc_feature_node_is_available(n, error.out())) return KXCC_XML_ACCESS_NA;
    if (type == KXCC_XML_ICATEGORY || type == KXCC_XML_IENUMENTRY) return KXCC_XML_ACCESS_RO;
    ArvGcAccessMode mode = arv_gc_feature_node_get_actual_access_mode(n);
    // A command is written only; its register may read as well.
    if (type == KXCC_XML_ICOMMAND)
        return mode == ARV_GC_ACCESS_MODE_RO ? KXCC_XML_ACCESS_NA : KXCC_XML_ACCESS_WO;
    switch (mode) {
        case ARV_GC_ACCESS_MODE_RO:
            return KXCC_XML_ACCESS_RO;
        case ARV_GC_ACCESS_MODE_WO:
            return KXCC_XML_ACCESS_WO;
        case ARV_GC_ACCESS_MODE_RW:
            // A lock only takes writing away, so a locked read-write node is told as read-only and
            // WriteNode refuses it with KXCC_E_ACCESS_MODE before trying the device.
            return arv_gc_feature_node_is_locked(n, error.out()) ? KXCC_XML_ACCESS_RO : KXCC_XML_ACCESS_RW;
        default:
            return KXCC_XML_ACCESS_UNDEFINED;
    }
}

bool Readable(uint32_t access) {
    return access == KXCC_XML_ACCESS_RO || access == KXCC_XML_ACCESS_RW;
}

// Appends at entryCount, so the caller must pass a zeroed node. Enumeration writes use this list
// as well, which keeps what can be written equal to what a read lists.
void ReadEntries(ArvGcEnumeration* e, KxArvNode* out) {
    for (const GSList* it = arv_gc_enumeration_get_entries(e); it != nullptr; it = it->next) {
        auto* entry = ARV_GC_FEATURE_NODE(it->data);
        Error error;
        if (!arv_gc_feature_node_is_implemented(entry, error.out()) ||
            !arv_gc_feature_node_is_available(entry, error.out()))
            continue;
        // Tested after the availability filter, so skipped entries take no room; once the table is
        // full, the remaining entries are left out.
        if (out->entryCount == KXCC_ENUM_SUPPORTED_MAX) break;
        KxArvEntry& slot = out->entries[out->entryCount++];
        slot.value = arv_gc_enum_entry_get_value(ARV_GC_ENUM_ENTRY(entry), error.out());
        PutText(slot.symbolic, arv_gc_feature_node_get_name(entry));
    }
}

// The value of a readable node of a value type into `out`; a GError of the read otherwise.
void ReadValue(const Found& f, KxArvNode* out, GError** error) {
    ArvGcNode* n = f.node;
    switch (out->interfaceType) {
        case KXCC_XML_IINTEGER: {
            auto* i = ARV_GC_INTEGER(n);
            // Only the value's failure is reported. The limits are asked with a null error, so a
            // limit that cannot be read does not fail the whole read.
            out->intValue = arv_gc_integer_get_value(i, error);
            out->intMin = arv_gc_integer_get_min(i, nullptr);
            out->intMax = arv_gc_integer_get_max(i, nullptr);
            out->intInc = arv_gc_integer_get_inc(i, nullptr);
            // Callers can divide by the increment or step with it, because zero and negative ones
            // become 1.
            if (out->intInc < 1) out->intInc = 1;
            break;
        }
        case KXCC_XML_IFLOAT:
            // The integer is converted without scaling: a GainRaw of 12 within 0 to 24 reads as
            // 12.0 within 0.0 to 24.0.
            if (f.floatOfInteger) {
                auto* i = ARV_GC_INTEGER(n);
                out->floatValue = double(arv_gc_integer_get_value(i, error));
                out->floatMin = double(arv_gc_integer_get_min(i, nullptr));
                out->floatMax = double(arv_gc_integer_get_max(i, nullptr));
            } else {
                auto* x = ARV_GC_FLOAT(n);
                out->floatValue = arv_gc_float_get_value(x, error);
                out->floatMin = arv_gc_float_get_min(x, nullptr);
                out->floatMax = arv_gc_float_get_max(x, nullptr);
            }
            break;
        case KXCC_XML_IENUMERATION:
            // The current entry is given by its value alone; its symbolic name is found by
            // matching that value in the entries.
            out->intValue = arv_gc_enumeration_get_int_value(ARV_GC_ENUMERATION(n), error);
            ReadEntries(ARV_GC_ENUMERATION(n), out);
            break;
        case KXCC_XML_IBOOLEAN:
            out->intValue = arv_gc_boolean_get_value(ARV_GC_BOOLEAN(n), error) ? 1 : 0;
            break;
        case KXCC_XML_ISTRING:
            PutText(out->text, arv_gc_string_get_value(ARV_GC_STRING(n), error));
            out->maxLength = arv_gc_string_get_max_length(ARV_GC_STRING(n), nullptr);
            break;
        // Categories, entries, commands, registers and ports have no value here; a register's
        // bytes go through ReadRegister.
        default:
            break;
    }
}

int RangeCheck(const Found& f, int64_t v) {
    auto* i = ARV_GC_INTEGER(f.node);
    int64_t min = arv_gc_integer_get_min(i, nullptr), max = arv_gc_integer_get_max(i, nullptr);
    int64_t inc = arv_gc_integer_get_inc(i, nullptr);
    // Steps count from the minimum, not from zero: with minimum 4 and increment 8, 12 passes and
    // 16 is refused, as 12 % 8 leaves 4. The test of the increment comes first and also keeps a
    // zero out of the division.
    if (v < min || v > max || (inc > 1 && (v - min) % inc != 0)) return KXCC_E_PARAMETER;
    return KXCC_OK;
}

// The write itself, once type and access were checked; a GError says why it failed.
int Write(const Found& f, const KxArvWrite& w, GError** error) {
    // A status other than KXCC_OK means that the value was refused before any set call. KXCC_OK
    // means only that the set was tried, and the caller must still look at the error.
    ArvGcNode* n = f.node;
    switch (w.kind) {
        case KXARV_WRITE_INT:
            if (int status = RangeCheck(f, w.intValue)) return status;
            arv_gc_integer_set_value(ARV_GC_INTEGER(n), w.intValue, error);
            return KXCC_OK;
        case KXARV_WRITE_FLOAT:
            // NaN compares false with both limits and would pass the range test below, and
            // rounding a non-finite number gives no usable integer.
            if (!std::isfinite(w.floatValue)) return KXCC_E_PARAMETER;
            if (f.floatOfInteger) {
                // The rounded value is what gets checked: with a maximum of 24, 24.4 is written as
                // 24, while 24.5 rounds to 25 and is refused.
                int64_t v = std::llround(w.floatValue);
                if (int status = RangeCheck(f, v)) return status;
                arv_gc_integer_set_value(ARV_GC_INTEGER(n), v, error);
            } else {
                auto* x = ARV_GC_FLOAT(n);
                if (w.floatValue < arv_gc_float_get_min(x, nullptr) ||
                    w.floatValue > arv_gc_float_get_max(x, nullptr))
                    return KXCC_E_PARAMETER;
                arv_gc_float_set_value(x, w.floatValue, error);
            }
            return KXCC_OK;
        case KXARV_WRITE_BOOL:
            if (w.intValue != 0 && w.intValue != 1) return KXCC_E_PARAMETER;
            arv_gc_boolean_set_value(ARV_GC_BOOLEAN(n), w.intValue != 0, error);
            return KXCC_OK;
        case KXARV_WRITE_ENUM_VALUE:
        case KXARV_WRITE_ENUM_SYMBOLIC: {
            // The entries are read afresh, because which of them are available can change with
            // other features.
            KxArvNode entries{};
            ReadEntries(ARV_GC_ENUMERATION(n), &entries);
            const KxArvEntry* match = nullptr;
            for (uint32_t i = 0; i < entries.entryCount && match == nullptr; ++i) {
                const KxArvEntry& e = entries.entries[i];
                // A missing text matches no entry and so ends in KXCC_E_NOT_FOUND.
                bool same = w.kind == KXARV_WRITE_ENUM_VALUE
                                ? e.value == w.intValue
                                : w.text != nullptr && strcmp(e.symbolic, w.text) == 0;
                if (same) match = &e;
            }
            if (match == nullptr) return KXCC_E_NOT_FOUND;
            // A symbolic write also ends as the matching entry's integer value.
            arv_gc_enumeration_set_int_value(ARV_GC_ENUMERATION(n), match->value, error);
            return KXCC_OK;
        }
        case KXARV_WRITE_STRING: {
            auto* s = ARV_GC_STRING(n);
            // The length is counted in bytes without the ending zero, and a text of exactly the
            // maximum length is accepted.
            if (w.text == nullptr || int64_t(strlen(w.text)) > arv_gc_string_get_max_length(s, nullptr))
                return KXCC_E_PARAMETER;
            arv_gc_string_set_value(s, w.text, error);
            return KXCC_OK;
        }
        case KXARV_WRITE_EXECUTE:
            arv_gc_command_execute(ARV_GC_COMMAND(n), error);
            return KXCC_OK;
    }
    // Reached by an unknown kind on a node whose type is plain KXCC_XML_IVALUE, the one type that
    // TypeOfWrite pairs with such a kind.
    return KXCC_E_PARAMETER;
}

// WriteNode demands exactly this type and converts nothing: an integer write to a float node is
// refused, even for a whole number.
uint32_t TypeOfWrite(int kind) {
    switch (kind) {
        case KXARV_WRITE_INT:
            return KXCC_XML_IINTEGER;
        case KXARV_WRITE_FLOAT:
            return KXCC_XML_IFLOAT;
        case KXARV_WRITE_BOOL:
            return KXCC_XML_IBOOLEAN;
        case KXARV_WRITE_ENUM_VALUE:
        case KXARV_WRITE_ENUM_SYMBOLIC:
            return KXCC_XML_IENUMERATION;
        case KXARV_WRITE_STRING:
            return KXCC_XML_ISTRING;
        case KXARV_WRITE_EXECUTE:
            return KXCC_XML_ICOMMAND;
    }
    return KXCC_XML_IVALUE;
}

// The value features under `category`, depth first in its order, each once: a feature may sit in
// several categories, and a category in its own subtree.
void Walk(ArvGc* gc, const char* category, std::set<std::string>& seen, KxArvEachFeature each, void* user) {
    ArvGcNode* node = arv_gc_get_node(gc, category);
    // Categories and features share one set of names. Entering the category before going down is
    // what ends the recursion when it contains itself.
    if (!ARV_IS_GC_CATEGORY(node) || !seen.insert(category).second) return;
    for (const GSList* it = arv_gc_category_get_features(ARV_GC_CATEGORY(node)); it != nullptr;
         it = it->next) {
        const char* name = static_cast<const char*>(it->data);
        ArvGcNode* n = arv_gc_get_node(gc, name);
        if (ARV_IS_GC_CATEGORY(n)) {
            Walk(gc, name, seen, each, user);
            continue;
        }
        // The insertion stands last, so only names about to be reported are recorded. A feature
        // listed under two categories is told with the one reached first. Names that the map does
        // not know are skipped, and aliases play no part: GainRaw is listed as GainRaw.
        if (!IsFeature(n) || ARV_IS_GC_COMMAND(n) || ARV_IS_GC_PORT(n) || !seen.insert(name).second) continue;
        // The name belongs to the node map, so a callback that keeps it has to copy it.
        each(category, name, user);
    }
}

}  // namespace

int ReadNode(KxArvDevice* d, const char* name, KxArvNode* out) {
    if (name == nullptr || out == nullptr) return KXCC_E_PARAMETER;
    std::lock_guard<std::mutex> lock(d->mutex);
    // Cleared before the lookup, so that a failed or unreadable node leaves no old values behind
    // and ReadEntries starts counting at zero.
    memset(out, 0, sizeof *out);
    Found f = Find(d, name);
    if (f.node == nullptr) return KXCC_E_NOT_FOUND;
    out->interfaceType = InterfaceOf(f);
    out->accessMode = AccessOf(f, out->interfaceType);
    // An unreadable node is no failure: its type and access mode are filled in and its values stay
    // zero.
    if (!Readable(out->accessMode)) return KXCC_OK;
    Error error;
    ReadValue(f, out, error.out());
    return StatusOf(error.error);
}

int WriteNode(KxArvDevice* d, const char* name, const KxArvWrite* w) {
    if (name == nullptr || w == nullptr) return KXCC_E_PARAMETER;
    std::lock_guard<std::mutex> lock(d->mutex);
    Found f = Find(d, name);
    if (f.node == nullptr) return KXCC_E_NOT_FOUND;
    uint32_t type = InterfaceOf(f);
    // Type is checked before access, and the value last, so a wrong kind of write to a read-only
    // node gives KXCC_E_NOT_SUPPORTED.
    if (type != TypeOfWrite(w->kind)) return KXCC_E_NOT_SUPPORTED;
    uint32_t access = AccessOf(f, type);
    // Write-only has to pass as well, since AccessOf tells an executable command as that.
    if (access != KXCC_XML_ACCESS_RW && access != KXCC_XML_ACCESS_WO) return KXCC_E_ACCESS_MODE;
    Error error;
    int status = Write(f, *w, error.out());
    return status != KXCC_OK ? status : StatusOf(error.error);
}

int FeatureNames(KxArvDevice* d, KxArvEachFeature each, void* user) {
    if (each == nullptr) return KXCC_E_PARAMETER;
    std::lock_guard<std::mutex> lock(d->mutex);
    ArvGc* gc = arv_device_get_genicam(d->device);
    std::set<std::string> seen;
    // The callback runs with the device's mutex held, and that mutex is not recursive: a call back
    // into this device would block forever.
    Walk(gc, "Root", seen, each, user);
    return KXCC_OK;
}

int SelectedFeatures(KxArvDevice* d, KxArvEachSelected each, void* user) {
    if (each == nullptr) return KXCC_E_PARAMETER;
    std::lock_guard<std::mutex> lock(d->mutex);
    ArvGc* gc = arv_device_get_genicam(d->device);
    std::vector<std::string> names;
    // Walk takes a plain function pointer, so the lambda captures nothing and gets the list
    // through the user pointer.
    auto collect = [](const char*, const char* name, void* out) {
        static_cast<std::vector<std::string>*>(out)->push_back(name);
    };
    std::set<std::string> seen;
    Walk(gc, "Root", seen, collect, &names);
    for (const std::string& name : names) {
        ArvGcNode* n = arv_gc_get_node(gc, name.c_str());
        // Passing the type test says only that a node could select; the second test asks whether
        // it really selects something.
        if (!ARV_IS_GC_SELECTOR(n) || !arv_gc_selector_is_selector(ARV_GC_SELECTOR(n))) continue;
        // This list holds nodes, unlike a category's list in Walk, which holds names. A selector
        // with two selected features makes two calls.
        for (const GSList* it = arv_gc_selector_get_selected_features(ARV_GC_SELECTOR(n)); it != nullptr;
             it = it->next)
            if (IsFeature(static_cast<ArvGcNode*>(it->data)))
                each(name.c_str(), arv_gc_feature_node_get_name(ARV_GC_FEATURE_NODE(it->data)), user);
    }
    return KXCC_OK;
}

namespace {

// 64 MiB, or 67108864 bytes, which bounds the temporary buffers and lets ReadRegister narrow a
// length to 32 bits without loss.
constexpr guint64 kMaxRegister = 64u << 20;  // the longest register node read or written whole

// The register node `name` and its length, which must be at most kMaxRegister.
int FindRegister(KxArvDevice* d, const char* name, ArvGcRegister** reg, guint64* length) {
    // The caller holds the mutex. Only the exact name counts here, without entry names or aliases.
    ArvGcNode* n = arv_gc_get_node(arv_device_get_genicam(d->device), name);
    if (!ARV_IS_GC_REGISTER(n)) return n == nullptr ? KXCC_E_NOT_FOUND : KXCC_E_NOT_SUPPORTED;
    Error error;
    *reg = ARV_GC_REGISTER(n);
    *length = arv_gc_register_get_length(*reg, error.out());
    if (error) return StatusOf(error.error);
    // The outputs may already be set when the length is refused, so callers use them only on
    // KXCC_OK.
    return *length > kMaxRegister ? KXCC_E_NOT_SUPPORTED : KXCC_OK;
}

}  // namespace

// The bytes of a register node, such as FileAccessBuffer: `capacity` bytes read when the register
// is that long or longer (its first bytes), its length in *length either way.
int ReadRegister(KxArvDevice* d, const char* name, void* buffer, uint32_t capacity, uint32_t* length) {
    if (name == nullptr || length == nullptr || (buffer == nullptr && capacity > 0)) return KXCC_E_PARAMETER;
    std::lock_guard<std::mutex> lock(d->mutex);
    ArvGcRegister* reg = nullptr;
    guint64 whole = 0;
    if (int status = FindRegister(d, name, &reg, &whole)) return status;
    *length = static_cast<uint32_t>(whole);
    // Asking the length alone ends before the register's content is read.
    if (capacity == 0) return KXCC_OK;
    // The whole register is read even for a shorter request. With 1024 bytes and a capacity of
    // 256, 1024 are read and 256 copied; with a capacity of 2048, 1024 are copied and the rest of
    // the caller's buffer is left as it was.
    std::vector<uint8_t> bytes(static_cast<size_t>(whole));
    Error error;
    arv_gc_register_get(reg, bytes.data(), whole, error.out());
    if (error) return StatusOf(error.error);
    memcpy(buffer, bytes.data(), std::min<size_t>(capacity, bytes.size()));
    return KXCC_OK;
}

// Writes `size` bytes at the start of a register node, the rest of it zeros.
int WriteRegister(KxArvDevice* d, const char* name, const void* buffer, uint32_t size) {
    if (name == nullptr || (buffer == nullptr && size > 0)) return KXCC_E_PARAMETER;
    std::lock_guard<std::mutex> lock(d->mutex);
    ArvGcRegister* reg = nullptr;
    guint64 whole = 0;
    if (int status = FindRegister(d, name, &reg, &whole)) return status;
    // Data longer than the register is refused whole rather than cut.
    if (size > whole) return KXCC_E_PARAMETER;
    // The old content is not read first, so nothing of it survives: 3 bytes written to an 8-byte
    // register are followed by 5 zeros, and a size of 0 clears it all.
    std::vector<uint8_t> bytes(static_cast<size_t>(whole), 0);
    // A null buffer is allowed with size 0, and memcpy must not be given a null pointer even then.
    if (size > 0) memcpy(bytes.data(), buffer, size);
    Error error;
    arv_gc_register_set(reg, bytes.data(), whole, error.out());
    return StatusOf(error.error);
}

}  // namespace kxarv
