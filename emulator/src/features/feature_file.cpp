// Feature files of the virtual cameras: the handle's writable nodes of the node table as the text
// of features/feature_text.h, and their restoration.
#include <cmath>
#include <cstring>
#include <set>

#include "core/dispatch.h"
#include "features/feature_text.h"
#include "features/node_table.h"

namespace kxemu {
namespace {

using features::FileLine;

// ---- Writing ----

std::string ValueText(const NodeDef& n, const NodeContext& c) {
    switch (n.type) {
        case NodeType::Integer:
            return std::to_string(n.getInt(c));
        // Narrowed to float before printing because a load parses the text back as a float.
        case NodeType::Float:
            return FloatText(static_cast<float>(n.getFloat(c)));
        case NodeType::Enumeration: {
            // A value that matches no entry has no name to write, so its number is written.
            const EnumEntryDef* e = FindEntry(n, static_cast<uint32_t>(n.getInt(c)));
            return e != nullptr ? e->symbolic : std::to_string(n.getInt(c));
        }
        case NodeType::Boolean:
            return n.getInt(c) ? "true" : "false";
        case NodeType::String:
            return features::Quoted(n.getString(c));
        default:
            return std::string();
    }
}

// One line per node; a selected node gets one line for each entry of its selector.
void AppendNode(const NodeDef& n, NodeContext& c, std::string& out) {
    const NodeDef* sel = n.selector != nullptr ? FindNode(c, n.selector) : nullptr;
    // Without a selector, or with one that this camera does not have, the node has a single value
    // and a plain line.
    if (sel == nullptr) {
        out += features::ValueLine(n.name, ValueText(n, c));
        return;
    }
    // Reading an entry's value means switching the selector to it, so the handle's own choice is
    // kept and put back after the loop. A selector with entries A and B gives the lines Name[A]
    // and Name[B].
    int64_t saved = sel->getInt(c);
    for (const EnumEntryDef& e : sel->entries) {
        sel->setInt(c, e.value);
        out += features::ValueLine(std::string(n.name) + "[" + e.symbolic + "]", ValueText(n, c));
    }
    sel->setInt(c, saved);
}

// The file's text: `keep` decides which persistent nodes are written, in table order.
template <typename Keep>
std::string FileText(NodeContext& c, Keep&& keep) {
    std::string out = features::FileHeader(c.d.Manufacturer() + " " + DeviceModelName(c.d), c.d.Serial());
    const char* category = nullptr;
    for (const NodeDef& n : NodeTable()) {
        if (!IsPresent(n, c.d) || !IsPersistent(n, c) || !keep(n)) continue;
        // The heading is written with the first kept node of a category, so a category whose nodes
        // are all skipped leaves no empty heading.
        if (category == nullptr || std::strcmp(category, n.category) != 0) {
            category = n.category;
            out += features::CategoryLine(category);
        }
        AppendNode(n, c, out);
    }
    return out;
}

// ---- Reading ----

int ApplyValue(const NodeDef& n, NodeContext& c, const std::string& value) {
    // Values go through the Write functions, not the node's setters, and their status is what the
    // load reports for the line. Text that does not parse as the node's type never reaches them.
    switch (n.type) {
        case NodeType::Integer: {
            int64_t v;
            return features::ParseNumber(value, &v) ? WriteInt(n, c, v) : KXCC_E_PARAMETER;
        }
        case NodeType::Float: {  // a float, as KX_CC_SetFloatValue would set it
            float v;
            // Infinity and NaN are refused even where the parser accepts them.
            return features::ParseNumber(value, &v) && std::isfinite(v) ? WriteFloat(n, c, v)
                                                                        : KXCC_E_PARAMETER;
        }
        case NodeType::Enumeration: {
            const EnumEntryDef* e = FindEntry(n, value);
            return e == nullptr ? KXCC_E_NOT_FOUND : WriteEnum(n, c, e->value);
        }
        case NodeType::Boolean: {
            bool v;
            return features::ParseBool(value, &v) ? WriteBool(n, c, v ? 1 : 0) : KXCC_E_PARAMETER;
        }
        case NodeType::String:
            return WriteString(n, c, value);
        default:
            return KXCC_E_NOT_SUPPORTED;
    }
}

int ApplyLine(NodeContext& c, const FileLine& line) {
    const NodeDef* n = FindNode(c, line.name);
    if (n == nullptr) return KXCC_E_NOT_FOUND;
    // A line without an entry is applied under whatever the selector is now, even if the node has
    // one.
    if (line.entry.empty()) return ApplyValue(*n, c, line.value);
    const NodeDef* sel = n->selector != nullptr ? FindNode(c, n->selector) : nullptr;
    const EnumEntryDef* e = sel != nullptr ? FindEntry(*sel, line.entry) : nullptr;
    // Also reached when the line names an entry but the node has no selector.
    if (e == nullptr) return KXCC_E_NOT_FOUND;
    int64_t saved = sel->getInt(c);
    sel->setInt(c, e->value);
    int status = ApplyValue(*n, c, line.value);
    // Put back whether or not the write succeeded, so a line for one entry does not disturb the
    // selector's own value, which may have a line of its own.
    sel->setInt(c, saved);
    return status;
}

int Load(void* h, const char* path, KXCC_FEATURE_LOAD_RESULT* result, bool firstFailure) {
    if (int status = WithNodes(h, [](NodeContext&) { return KXCC_OK; })) return status;
    std::vector<FileLine> lines;
    if (int status = features::ReadFeatureFile(path, &lines)) return status;
    std::vector<features::LoadFailure> failed;
    int status = WithNodes(h, [&](NodeContext& c) {
        failed = features::ApplyAll(lines, [&](const FileLine& l) { return ApplyLine(c, l); });
        return KXCC_OK;
    });
    return status != KXCC_OK ? status : features::LoadOutcome(failed, result, firstFailure);
}

int Save(void* h, const char* path, const KXCC_NODE_LIST* list) {
    std::string text;
    int status = WithNodes(h, [&](NodeContext& c) {
        if (list == nullptr) {
            text = FileText(c, [](const NodeDef&) { return true; });
            return KXCC_OK;
        }
        std::set<std::string> names;
        for (const std::string& name : features::ListedNames(*list)) {
            const NodeDef* n = FindNode(c, name);
            if (n == nullptr) return KXCC_E_NOT_FOUND;
            if (n->type == NodeType::Category || n->type == NodeType::Command) return KXCC_E_NOT_SUPPORTED;
            if (!IsPersistent(*n, c)) return KXCC_E_ACCESS_MODE;
            names.insert(name);
        }
        text = FileText(c, [&](const NodeDef& n) { return names.count(n.name) != 0; });
        return KXCC_OK;
    });
    return status != KXCC_OK ? status : features::WriteFeatureFile(path, text);
}

// The wrapper checks the arguments and then calls these two, so Save and Load can take a non-null
// path for granted.
const features::FeatureFileCalls kCalls{Save, Load};

}  // namespace

namespace impl {

KXEMU_FEATURE_FILE_ENTRIES(kCalls)

}  // namespace impl
}  // namespace kxemu
