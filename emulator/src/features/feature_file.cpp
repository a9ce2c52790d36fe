// Feature files: the handle's writable nodes as editable text, one "Name = value" per line, and
// their restoration. A file is read and parsed whole before any node changes, so a missing or
// malformed file changes nothing.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/dispatch.h"
#include "features/node_table.h"

namespace kxemu {
namespace {

constexpr size_t kMaxFileSize = 1u << 20;  // far beyond any feature file; bounds what is read

int OpenFailure(int error) {
    if (error == ENOENT || error == ENOTDIR) return KXCC_E_NOT_FOUND;
    if (error == EACCES || error == EPERM || error == EROFS) return KXCC_E_ACCESS_DENIED;
    return KXCC_E_RESOURCE;
}

// ---- Writing ----

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch < 0x20 || ch == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", ch);
            out += hex;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

std::string ValueText(const NodeDef& n, const NodeContext& c) {
    switch (n.type) {
        case NodeType::Integer:
            return std::to_string(n.getInt(c));
        case NodeType::Float:
            return FloatText(static_cast<float>(n.getFloat(c)));
        case NodeType::Enumeration: {
            const EnumEntryDef* e = FindEntry(n, static_cast<uint32_t>(n.getInt(c)));
            return e != nullptr ? e->symbolic : std::to_string(n.getInt(c));
        }
        case NodeType::Boolean:
            return n.getInt(c) ? "true" : "false";
        case NodeType::String:
            return Quoted(n.getString(c));
        default:
            return std::string();
    }
}

// One line per node; a selected node gets one line for each entry of its selector.
void AppendNode(const NodeDef& n, NodeContext& c, std::string& out) {
    const NodeDef* sel = n.selector != nullptr ? FindNode(c, n.selector) : nullptr;
    if (sel == nullptr) {
        out += std::string(n.name) + " = " + ValueText(n, c) + "\n";
        return;
    }
    int64_t saved = sel->getInt(c);
    for (const EnumEntryDef& e : sel->entries) {
        sel->setInt(c, e.value);
        out += std::string(n.name) + "[" + e.symbolic + "] = " + ValueText(n, c) + "\n";
    }
    sel->setInt(c, saved);
}

std::string Printable(std::string s) {
    for (char& ch : s)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    return s;
}

std::string Header(const NodeContext& c) {
    std::string model = DeviceModelName(c.d);
    return "# Camera features of " + Printable(c.d.Manufacturer() + " " + model) + ", serial " +
           Printable(c.d.Serial()) +
           "\n"
           "# One \"Name = value\" per line; Name[Entry] is the value while the node's selector is Entry.\n"
           "# Enumerations by entry name, booleans true or false, strings in double quotes\n"
           "# with \\\" \\\\ \\n \\t \\xHH escapes. Lines starting with # are comments.\n";
}

// The file's text: `keep` decides which persistent nodes are written, in table order.
template <typename Keep>
std::string FileText(NodeContext& c, Keep&& keep) {
    std::string out = Header(c);
    const char* category = nullptr;
    for (const NodeDef& n : NodeTable()) {
        if (!IsPresent(n, c.d) || !IsPersistent(n, c) || !keep(n)) continue;
        if (category == nullptr || std::strcmp(category, n.category) != 0) {
            category = n.category;
            out += std::string("\n# ") + category + "\n";
        }
        AppendNode(n, c, out);
    }
    return out;
}

int WriteFile(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return OpenFailure(errno);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    return ok ? KXCC_OK : KXCC_E_RESOURCE;
}

// ---- Reading ----

struct Line {
    std::string key;  // as written: Name or Name[Entry]
    std::string name;
    std::string entry;  // empty without a selector entry
    std::string value;
};

int ReadFile(const char* path, std::string* text) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return OpenFailure(errno);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text->size() <= kMaxFileSize) text->append(buf, n);
    bool failed = std::ferror(f) != 0;
    int error = errno;
    std::fclose(f);
    if (failed) return error == EISDIR ? KXCC_E_NOT_FOUND : KXCC_E_RESOURCE;
    return text->size() > kMaxFileSize ? KXCC_E_PARAMETER : KXCC_OK;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Node and entry names: ASCII letters, digits and '_', not starting with a digit.
bool IsName(const std::string& s) {
    auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_'; };
    if (s.empty() || !letter(s[0])) return false;
    for (char ch : s)
        if (!letter(ch) && !(ch >= '0' && ch <= '9')) return false;
    return true;
}

bool ParseKey(const std::string& key, Line* line) {
    size_t open = key.find('[');
    line->key = key;
    line->name = key.substr(0, open);
    if (open != std::string::npos) {
        if (key.back() != ']') return false;
        line->entry = key.substr(open + 1, key.size() - open - 2);
        if (!IsName(line->entry)) return false;
    }
    return IsName(line->name);
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// A value in double quotes with its escapes, nothing after the closing quote; else unquoted text.
bool ParseValue(const std::string& text, std::string* value) {
    if (text.empty() || text[0] != '"') {
        *value = text;
        return true;
    }
    value->clear();
    for (size_t i = 1; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '"') return i + 1 == text.size();
        if (ch != '\\') {
            *value += ch;
            continue;
        }
        if (++i == text.size()) return false;
        switch (text[i]) {
            case '"':
            case '\\':
                *value += text[i];
                break;
            case 'n':
                *value += '\n';
                break;
            case 't':
                *value += '\t';
                break;
            case 'x': {
                int hi = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1,
                    lo = hi >= 0 ? HexDigit(text[i + 2]) : -1;
                if (lo < 0) return false;
                *value += static_cast<char>(hi * 16 + lo);
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return false;  // no closing quote
}

bool Parse(std::string text, std::vector<Line>* lines) {
    if (text.find('\0') != std::string::npos) return false;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(start, end - start);
        start = end + 1;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string s = Trim(raw);
        if (s.empty() || s[0] == '#') continue;
        size_t eq = s.find('=');
        if (eq == std::string::npos) return false;
        Line line;
        if (!ParseKey(Trim(s.substr(0, eq)), &line) || !ParseValue(Trim(s.substr(eq + 1)), &line.value))
            return false;
        lines->push_back(line);
    }
    return true;
}

// The whole text as a number, in no locale's notation but the C one; a leading '+' is allowed.
template <typename T>
bool ParseNumber(const std::string& s, T* v) {
    const char* begin = s.c_str();
    const char* end = begin + s.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, *v);
    return ec == std::errc() && ptr == end && begin != end;
}

int ApplyValue(const NodeDef& n, NodeContext& c, const std::string& value) {
    switch (n.type) {
        case NodeType::Integer: {
            int64_t v;
            return ParseNumber(value, &v) ? WriteInt(n, c, v) : KXCC_E_PARAMETER;
        }
        case NodeType::Float: {  // a float, as KX_CC_SetFloatValue would set it
            float v;
            return ParseNumber(value, &v) && std::isfinite(v) ? WriteFloat(n, c, v) : KXCC_E_PARAMETER;
        }
        case NodeType::Enumeration: {
            const EnumEntryDef* e = FindEntry(n, value);
            return e == nullptr ? KXCC_E_NOT_FOUND : WriteEnum(n, c, e->value);
        }
        case NodeType::Boolean:
            if (value == "true" || value == "1") return WriteBool(n, c, 1);
            if (value == "false" || value == "0") return WriteBool(n, c, 0);
            return KXCC_E_PARAMETER;
        case NodeType::String:
            return WriteString(n, c, value);
        default:
            return KXCC_E_NOT_SUPPORTED;
    }
}

int ApplyLine(NodeContext& c, const Line& line) {
    const NodeDef* n = FindNode(c, line.name);
    if (n == nullptr) return KXCC_E_NOT_FOUND;
    if (line.entry.empty()) return ApplyValue(*n, c, line.value);
    const NodeDef* sel = n->selector != nullptr ? FindNode(c, n->selector) : nullptr;
    const EnumEntryDef* e = sel != nullptr ? FindEntry(*sel, line.entry) : nullptr;
    if (e == nullptr) return KXCC_E_NOT_FOUND;
    int64_t saved = sel->getInt(c);
    sel->setInt(c, e->value);
    int status = ApplyValue(*n, c, line.value);
    sel->setInt(c, saved);
    return status;
}

struct Failure {
    const Line* line;
    int status;
};

// Lines are applied in file order; those refused for their value or access mode are tried again
// while a pass restores something, since a node's limits may follow a node further down.
std::vector<Failure> ApplyAll(NodeContext& c, const std::vector<Line>& lines) {
    std::vector<Failure> pending;
    for (const Line& l : lines) pending.push_back({&l, KXCC_OK});
    bool progress = true;
    while (progress) {
        progress = false;
        std::vector<Failure> left;
        for (Failure f : pending) {
            bool retry =
                f.status == KXCC_OK || f.status == KXCC_E_PARAMETER || f.status == KXCC_E_ACCESS_MODE;
            if (retry && (f.status = ApplyLine(c, *f.line)) == KXCC_OK) {
                progress = true;
                continue;
            }
            left.push_back(f);
        }
        pending.swap(left);
    }
    return pending;
}

int Load(void* h, const char* path, KXCC_FEATURE_LOAD_RESULT* result, bool firstFailure) {
    if (int status = WithOpenHandle(h, [](NodeContext&) { return KXCC_OK; })) return status;
    std::string text;
    if (int status = ReadFile(path, &text)) return status;
    std::vector<Line> lines;
    if (!Parse(text, &lines)) return KXCC_E_PARAMETER;
    std::vector<Failure> failed;
    int status = WithOpenHandle(h, [&](NodeContext& c) {
        failed = ApplyAll(c, lines);
        return KXCC_OK;
    });
    if (status != KXCC_OK) return status;
    if (result != nullptr) {
        result->nFailedNum = static_cast<uint32_t>(failed.size());
        for (const Failure& f : failed) {
            if (result->nEntryNum == KXCC_LOAD_RESULT_MAX) break;
            KXCC_NODE_LOAD_ERROR& e = result->entries[result->nEntryNum++];
            std::strncpy(e.Name, f.line->key.c_str(), sizeof e.Name - 1);
            e.nStatus = f.status;
        }
    }
    return firstFailure && !failed.empty() ? failed.front().status : KXCC_OK;
}

int Save(void* h, const char* path, const KXCC_NODE_LIST* list) {
    std::string text;
    int status = WithOpenHandle(h, [&](NodeContext& c) {
        if (list == nullptr) {
            text = FileText(c, [](const NodeDef&) { return true; });
            return KXCC_OK;
        }
        std::set<std::string> names;
        for (uint32_t i = 0; i < list->nNodeNum; ++i) {
            const char* slot = list->nodes[i].Name;
            std::string name(slot, strnlen(slot, sizeof list->nodes[i].Name));
            const NodeDef* n = FindNode(c, name);
            if (n == nullptr) return KXCC_E_NOT_FOUND;
            if (n->type == NodeType::Category || n->type == NodeType::Command) return KXCC_E_NOT_SUPPORTED;
            if (!IsPersistent(*n, c)) return KXCC_E_ACCESS_MODE;
            names.insert(name);
        }
        text = FileText(c, [&](const NodeDef& n) { return names.count(n.name) != 0; });
        return KXCC_OK;
    });
    return status != KXCC_OK ? status : WriteFile(path, text);
}

}  // namespace

namespace impl {

int KX_CC_FeatureSave(void* h, const char* fileName) {
    if (fileName == nullptr) return KXCC_E_PARAMETER;
    return Save(h, fileName, nullptr);
}

int KX_CC_FeatureSaveEx(void* h, const char* fileName, const KXCC_NODE_LIST* nodes) {
    if (fileName == nullptr || nodes == nullptr || nodes->nNodeNum > KXCC_NODE_LIST_MAX)
        return KXCC_E_PARAMETER;
    return Save(h, fileName, nodes);
}

int KX_CC_FeatureLoad(void* h, const char* fileName) {
    if (fileName == nullptr) return KXCC_E_PARAMETER;
    return Load(h, fileName, nullptr, true);
}

int KX_CC_FeatureLoadEx(void* h, const char* fileName, KXCC_FEATURE_LOAD_RESULT* result) {
    if (fileName == nullptr || result == nullptr) return KXCC_E_PARAMETER;
    std::memset(result, 0, sizeof *result);
    return Load(h, fileName, result, false);
}

}  // namespace impl
}  // namespace kxemu
