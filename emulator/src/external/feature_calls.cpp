// Feature files of a backend device's handle, in the virtual cameras' format and with their
// statuses: the readable-and-writable values of the tree under the node map's Root category, and
// their restoration in file order. A feature that an enumeration selects (its selector's pSelected
// links) is written once per available entry as Name[Entry], read with the selector set to it;
// the selector is left as it was, after each line of a load too.
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/dispatch.h"
#include "core/number_text.h"
#include "external/backend_access.h"
#include "features/feature_text.h"

namespace kxemu {
namespace {

using external::Use;
using features::FileLine;

struct Feature {
    std::string category, name;
};

std::vector<Feature> Features(BackendDevice& b) {
    std::vector<Feature> out;
    auto add = [](const char* category, const char* name, void* user) {
        static_cast<std::vector<Feature>*>(user)->push_back({category, name});
    };
    b.module().featureNames(b.get(), add, &out);
    return out;
}

// Each selected feature's selector: the first that lists it, as a file line names one entry.
using Selectors = std::map<std::string, std::string>;

Selectors SelectorsOf(BackendDevice& b) {
    Selectors out;
    auto add = [](const char* selector, const char* feature, void* user) {
        static_cast<Selectors*>(user)->emplace(feature, selector);
    };
    b.module().selectedFeatures(b.get(), add, &out);
    return out;
}

bool InFormat(uint32_t type) {
    return type == KXCC_XML_IINTEGER || type == KXCC_XML_IFLOAT || type == KXCC_XML_IENUMERATION ||
           type == KXCC_XML_IBOOLEAN || type == KXCC_XML_ISTRING;
}

// What a controlling handle may write, whatever this handle's access: a monitor saves it too.
bool Savable(const KxArvNode& n) {
    return InFormat(n.interfaceType) && n.accessMode == KXCC_XML_ACCESS_RW;
}

std::string DoubleText(double v) {
    char buf[32];
    auto [end, ec] = ToChars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

std::string ValueText(const KxArvNode& n) {
    switch (n.interfaceType) {
        case KXCC_XML_IINTEGER:
            return std::to_string(n.intValue);
        case KXCC_XML_IFLOAT:
            return DoubleText(n.floatValue);
        case KXCC_XML_IENUMERATION:
            for (uint32_t i = 0; i < n.entryCount; ++i)
                if (n.entries[i].value == n.intValue) return n.entries[i].symbolic;
            return std::to_string(n.intValue);
        case KXCC_XML_IBOOLEAN:
            return n.intValue != 0 ? "true" : "false";
        default:
            return features::Quoted(n.text);
    }
}

// The readable enumeration that selects `feature`, read now; false when there is none.
bool ReadSelector(BackendDevice& b, const Selectors& selectors, const std::string& feature, KxArvNode* s) {
    auto it = selectors.find(feature);
    if (it == selectors.end() || b.module().readNode(b.get(), it->second.c_str(), s) != KXCC_OK) return false;
    bool readable = s->accessMode == KXCC_XML_ACCESS_RO || s->accessMode == KXCC_XML_ACCESS_RW;
    return s->interfaceType == KXCC_XML_IENUMERATION && readable;
}

// Turns a selector to entries while it lives and puts back the value it had, whatever happened.
class SelectorTurn {
  public:
    SelectorTurn(BackendDevice& b, std::string name, int64_t value)
        : b_(b), name_(std::move(name)), saved_(value) {}
    SelectorTurn(const SelectorTurn&) = delete;
    SelectorTurn& operator=(const SelectorTurn&) = delete;
    ~SelectorTurn() { Set(saved_); }
    int Set(int64_t value) {
        KxArvWrite w{};
        w.kind = KXARV_WRITE_ENUM_VALUE;
        w.intValue = value;
        return b_.module().writeNode(b_.get(), name_.c_str(), &w);
    }

  private:
    BackendDevice& b_;
    std::string name_;
    int64_t saved_;
};

std::string StringNode(BackendDevice& b, const char* name) {
    KxArvNode n;
    bool ok = b.module().readNode(b.get(), name, &n) == KXCC_OK && n.interfaceType == KXCC_XML_ISTRING;
    return ok ? std::string(n.text) : std::string();
}

struct FileWriter {
    BackendDevice& b;
    std::string* text;
    std::string category;

    // The feature's line under `key` when it reads and is savable now.
    int Append(const Feature& f, const std::string& key) {
        KxArvNode n;
        int status = b.module().readNode(b.get(), f.name.c_str(), &n);
        if (status == KXCC_E_NOT_CONNECTED) return status;
        if (status != KXCC_OK || !Savable(n)) return KXCC_OK;
        if (f.category != category) *text += features::CategoryLine(category = f.category);
        *text += features::ValueLine(key, ValueText(n));
        return KXCC_OK;
    }
};

std::string EntryKey(const std::string& name, const char* entry) {
    return name + "[" + entry + "]";
}

// A selected feature's lines, one per available entry. A monitor must not turn the selector of
// the camera it watches, nor can anyone turn a locked one: then the entry selected now has the line.
int AppendSelected(FileWriter& out, const Feature& f, const std::string& selector, const KxArvNode& s,
                   bool monitor) {
    if (monitor || s.accessMode != KXCC_XML_ACCESS_RW) {
        for (uint32_t i = 0; i < s.entryCount; ++i)
            if (s.entries[i].value == s.intValue)
                return out.Append(f, EntryKey(f.name, s.entries[i].symbolic));
        return KXCC_OK;
    }
    SelectorTurn turn(out.b, selector, s.intValue);
    for (uint32_t i = 0; i < s.entryCount; ++i) {
        int status = turn.Set(s.entries[i].value);
        if (status == KXCC_OK) status = out.Append(f, EntryKey(f.name, s.entries[i].symbolic));
        if (status == KXCC_E_NOT_CONNECTED) return status;
    }
    return KXCC_OK;
}

// The file's text: the savable features, those of `only` when given, in the tree's order.
int FileText(BackendDevice& b, bool monitor, const std::set<std::string>* only, std::string* text) {
    *text = features::FileHeader(StringNode(b, "DeviceVendorName") + " " + StringNode(b, "DeviceModelName"),
                                 StringNode(b, "DeviceSerialNumber"));
    FileWriter out{b, text, {}};
    const Selectors selectors = SelectorsOf(b);
    for (const Feature& f : Features(b)) {
        if (only != nullptr && only->count(f.name) == 0) continue;
        KxArvNode s;
        int status = ReadSelector(b, selectors, f.name, &s)
                         ? AppendSelected(out, f, selectors.at(f.name), s, monitor)
                         : out.Append(f, f.name);
        if (status != KXCC_OK) return status;
    }
    return KXCC_OK;
}

// The write a line's value stands for, by the node's type; a status when the text is no value of it.
int WriteOf(uint32_t type, const std::string& value, KxArvWrite* w) {
    switch (type) {
        case KXCC_XML_IINTEGER:
            w->kind = KXARV_WRITE_INT;
            return features::ParseNumber(value, &w->intValue) ? KXCC_OK : KXCC_E_PARAMETER;
        case KXCC_XML_IFLOAT:
            w->kind = KXARV_WRITE_FLOAT;
            return features::ParseNumber(value, &w->floatValue) && std::isfinite(w->floatValue)
                       ? KXCC_OK
                       : KXCC_E_PARAMETER;
        case KXCC_XML_IBOOLEAN: {
            bool v = false;
            w->kind = KXARV_WRITE_BOOL;
            if (!features::ParseBool(value, &v)) return KXCC_E_PARAMETER;
            w->intValue = v ? 1 : 0;
            return KXCC_OK;
        }
        case KXCC_XML_IENUMERATION:
            w->kind = KXARV_WRITE_ENUM_SYMBOLIC;
            w->text = value.c_str();
            return KXCC_OK;
        case KXCC_XML_ISTRING:
            w->kind = KXARV_WRITE_STRING;
            w->text = value.c_str();
            return KXCC_OK;
        default:
            return KXCC_E_NOT_SUPPORTED;
    }
}

const KxArvEntry* FindEntry(const KxArvNode& selector, const std::string& symbolic) {
    for (uint32_t i = 0; i < selector.entryCount; ++i)
        if (symbolic == selector.entries[i].symbolic) return &selector.entries[i];
    return nullptr;
}

int ApplyLine(BackendDevice& b, const Selectors& selectors, bool monitor, const FileLine& line) {
    KxArvNode n;
    if (int status = b.module().readNode(b.get(), line.name.c_str(), &n)) return status;
    KxArvNode s;
    const KxArvEntry* entry = nullptr;
    if (!line.entry.empty()) {
        entry = ReadSelector(b, selectors, line.name, &s) ? FindEntry(s, line.entry) : nullptr;
        if (entry == nullptr) return KXCC_E_NOT_FOUND;
    }
    KxArvWrite w{};
    if (int status = WriteOf(n.interfaceType, line.value, &w)) return status;
    if (monitor) return KXCC_E_ACCESS_MODE;
    if (entry == nullptr) return b.WriteNode(line.name.c_str(), w);
    if (s.accessMode != KXCC_XML_ACCESS_RW) return KXCC_E_ACCESS_MODE;
    SelectorTurn turn(b, selectors.at(line.name), s.intValue);
    if (int status = turn.Set(entry->value)) return status;
    return b.WriteNode(line.name.c_str(), w);
}

int Load(void* h, const char* path, KXCC_FEATURE_LOAD_RESULT* result, bool firstFailure) {
    auto usable = [](BackendDevice&, bool) { return KXCC_OK; };
    if (int status = external::WithBackend(h, Use::Read, usable)) return status;
    std::vector<FileLine> lines;
    if (int status = features::ReadFeatureFile(path, &lines)) return status;
    std::vector<features::LoadFailure> failed;
    int status = external::WithBackend(h, Use::Read, [&](BackendDevice& b, bool monitor) {
        const Selectors selectors = SelectorsOf(b);
        failed =
            features::ApplyAll(lines, [&](const FileLine& l) { return ApplyLine(b, selectors, monitor, l); });
        return KXCC_OK;
    });
    return status != KXCC_OK ? status : features::LoadOutcome(failed, result, firstFailure);
}

int Save(void* h, const char* path, const KXCC_NODE_LIST* list) {
    std::string text;
    int status = external::WithBackend(h, Use::Read, [&](BackendDevice& b, bool monitor) {
        if (list == nullptr) return FileText(b, monitor, nullptr, &text);
        std::set<std::string> names;
        for (const std::string& name : features::ListedNames(*list)) {
            KxArvNode n;
            if (int status = b.module().readNode(b.get(), name.c_str(), &n)) return status;
            if (!InFormat(n.interfaceType)) return KXCC_E_NOT_SUPPORTED;
            if (!Savable(n)) return KXCC_E_ACCESS_MODE;
            names.insert(name);
        }
        return FileText(b, monitor, &names, &text);
    });
    return status != KXCC_OK ? status : features::WriteFeatureFile(path, text);
}

const features::FeatureFileCalls kCalls{Save, Load};

}  // namespace

namespace backend {

KXEMU_FEATURE_FILE_ENTRIES(kCalls)

}  // namespace backend
}  // namespace kxemu
