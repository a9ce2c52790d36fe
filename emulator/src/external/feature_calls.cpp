// Feature files of a backend device's handle, in the virtual cameras' format and with their
// statuses: the readable-and-writable values of the tree under the node map's Root category, and
// their restoration in file order. A camera's selectors are not known here, so each value is
// saved as it reads now and a Name[Entry] line is not restored.
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/dispatch.h"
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
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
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

std::string StringNode(BackendDevice& b, const char* name) {
    KxArvNode n;
    bool ok = b.module().readNode(b.get(), name, &n) == KXCC_OK && n.interfaceType == KXCC_XML_ISTRING;
    return ok ? std::string(n.text) : std::string();
}

// The file's text: the savable features, those of `only` when given, in the tree's order.
int FileText(BackendDevice& b, const std::set<std::string>* only, std::string* text) {
    *text = features::FileHeader(StringNode(b, "DeviceVendorName") + " " + StringNode(b, "DeviceModelName"),
                                 StringNode(b, "DeviceSerialNumber"));
    std::string category;
    for (const Feature& f : Features(b)) {
        if (only != nullptr && only->count(f.name) == 0) continue;
        KxArvNode n;
        int status = b.module().readNode(b.get(), f.name.c_str(), &n);
        if (status == KXCC_E_NOT_CONNECTED) return status;
        if (status != KXCC_OK || !Savable(n)) continue;
        if (f.category != category) *text += features::CategoryLine(category = f.category);
        *text += features::ValueLine(f.name, ValueText(n));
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

int ApplyLine(BackendDevice& b, bool monitor, const FileLine& line) {
    KxArvNode n;
    if (int status = b.module().readNode(b.get(), line.name.c_str(), &n)) return status;
    if (!line.entry.empty()) return KXCC_E_NOT_FOUND;
    KxArvWrite w{};
    if (int status = WriteOf(n.interfaceType, line.value, &w)) return status;
    if (monitor) return KXCC_E_ACCESS_MODE;
    return b.WriteNode(line.name.c_str(), w);
}

int Load(void* h, const char* path, KXCC_FEATURE_LOAD_RESULT* result, bool firstFailure) {
    auto usable = [](BackendDevice&, bool) { return KXCC_OK; };
    if (int status = external::WithBackend(h, Use::Read, usable)) return status;
    std::vector<FileLine> lines;
    if (int status = features::ReadFeatureFile(path, &lines)) return status;
    std::vector<features::LoadFailure> failed;
    int status = external::WithBackend(h, Use::Read, [&](BackendDevice& b, bool monitor) {
        failed = features::ApplyAll(lines, [&](const FileLine& l) { return ApplyLine(b, monitor, l); });
        return KXCC_OK;
    });
    return status != KXCC_OK ? status : features::LoadOutcome(failed, result, firstFailure);
}

int Save(void* h, const char* path, const KXCC_NODE_LIST* list) {
    std::string text;
    int status = external::WithBackend(h, Use::Read, [&](BackendDevice& b, bool) {
        if (list == nullptr) return FileText(b, nullptr, &text);
        std::set<std::string> names;
        for (const std::string& name : features::ListedNames(*list)) {
            KxArvNode n;
            if (int status = b.module().readNode(b.get(), name.c_str(), &n)) return status;
            if (!InFormat(n.interfaceType)) return KXCC_E_NOT_SUPPORTED;
            if (!Savable(n)) return KXCC_E_ACCESS_MODE;
            names.insert(name);
        }
        return FileText(b, &names, &text);
    });
    return status != KXCC_OK ? status : features::WriteFeatureFile(path, text);
}

const features::FeatureFileCalls kCalls{Save, Load};

}  // namespace

namespace backend {

int KX_CC_FeatureSave(void* h, const char* fileName) {
    return kCalls.Save(h, fileName);
}

int KX_CC_FeatureSaveEx(void* h, const char* fileName, const KXCC_NODE_LIST* nodes) {
    return kCalls.SaveEx(h, fileName, nodes);
}

int KX_CC_FeatureLoad(void* h, const char* fileName) {
    return kCalls.Load(h, fileName);
}

int KX_CC_FeatureLoadEx(void* h, const char* fileName, KXCC_FEATURE_LOAD_RESULT* result) {
    return kCalls.LoadEx(h, fileName, result);
}

}  // namespace backend
}  // namespace kxemu
