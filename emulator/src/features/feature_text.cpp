// The feature file's text: writing, reading and parsing, and the order in which a load applies
// it. A file is read and parsed whole before any node changes, so a missing or malformed file
// changes nothing.
#include "features/feature_text.h"

#include <cstdio>
#include <cstring>

#include "core/host_file.h"

namespace kxemu::features {
namespace {

constexpr size_t kMaxFileSize = 1u << 20;  // far beyond any feature file; bounds what is read

// Keeps header text on its comment line: a line break in a device name would start a new line that
// a load would try to parse. The unsigned cast lets bytes from 0x80 up, such as UTF-8, pass.
std::string Printable(std::string s) {
    for (char& ch : s)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
    return s;
}

int ReadFile(const char* path, std::string* text) {
    std::vector<uint8_t> bytes;
    if (int status = ReadHostFile(path, kMaxFileSize, &bytes)) return status;
    text->assign(bytes.begin(), bytes.end());
    return KXCC_OK;
}

// Text of blanks only gives an empty string, which has to be caught before the length is computed.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Node and entry names: ASCII letters, digits and '_', not starting with a digit.
bool IsName(const std::string& s) {
    // Compared by range rather than with isalpha, whose answer depends on the locale.
    auto letter = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_'; };
    if (s.empty() || !letter(s[0])) return false;
    for (char ch : s)
        if (!letter(ch) && !(ch >= '0' && ch <= '9')) return false;
    return true;
}

// Splits "Gain[Red]" into name "Gain" and entry "Red": the bracket is at 4 and the size is 9, so 9
// - 4 - 2 = 3 characters are taken from position 5. "Gain[]" fails because an empty entry is no
// name. The whole key is kept for reporting failures.
bool ParseKey(const std::string& key, FileLine* line) {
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
    // Unquoted text is taken as it stands, so a '#' in it belongs to the value and starts no
    // comment.
    if (text.empty() || text[0] != '"') {
        *value = text;
        return true;
    }
    value->clear();
    for (size_t i = 1; i < text.size(); ++i) {
        char ch = text[i];
        // The caller has trimmed the text, so anything after the closing quote is stray and makes
        // the line malformed.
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
                // Both digits have to be there; the second is looked at only if the first was
                // valid, which keeps the index inside the text. "\x1B" gives 1 * 16 + 11 = 27.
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

bool Parse(std::string text, std::vector<FileLine>* lines) {
    if (text.find('\0') != std::string::npos) return false;
    // Skips a UTF-8 byte order mark, which some editors put first and which would otherwise become
    // part of the first name.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    size_t start = 0;
    // The last line needs no line break: `end` then becomes the text's size, and `start` moves one
    // past it and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string raw = text.substr(start, end - start);
        start = end + 1;
        // Accepts files with Windows line ends.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string s = Trim(raw);
        if (s.empty() || s[0] == '#') continue;
        // The first '=' divides the line, so a value may contain more of them.
        size_t eq = s.find('=');
        if (eq == std::string::npos) return false;
        FileLine line;
        if (!ParseKey(Trim(s.substr(0, eq)), &line) || !ParseValue(Trim(s.substr(eq + 1)), &line.value))
            return false;
        lines->push_back(line);
    }
    return true;
}

}  // namespace

// The inverse of ParseValue: what is escaped here is read back to the same bytes. Bytes from 0x80
// up are written unchanged.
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
            // Room for the backslash, the x, two digits and the terminator; as `ch` is unsigned
            // and below 0x80 here, two digits are enough.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", ch);
            out += hex;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// Each line starts with '#', so a load skips the header.
std::string FileHeader(const std::string& device, const std::string& serial) {
    return "# Camera features of " + Printable(device) + ", serial " + Printable(serial) +
           "\n"
           "# One \"Name = value\" per line; Name[Entry] is the value while the node's selector is Entry.\n"
           "# Enumerations by entry name, booleans true or false, strings in double quotes\n"
           "# with \\\" \\\\ \\n \\t \\xHH escapes. Lines starting with # are comments.\n";
}

std::string CategoryLine(const std::string& category) {
    return "\n# " + category + "\n";
}

std::string ValueLine(const std::string& key, const std::string& value) {
    return key + " = " + value + "\n";
}

int WriteFeatureFile(const char* path, const std::string& text) {
    return WriteHostFile(path, text.data(), text.size());
}

int ReadFeatureFile(const char* path, std::vector<FileLine>* lines) {
    std::string text;
    if (int status = ReadFile(path, &text)) return status;
    return Parse(text, lines) ? KXCC_OK : KXCC_E_PARAMETER;
}

// Only these four lower-case spellings are known; for others `*v` is left untouched.
bool ParseBool(const std::string& s, bool* v) {
    bool known = s == "true" || s == "1" || s == "false" || s == "0";
    if (known) *v = s == "true" || s == "1";
    return known;
}

std::vector<LoadFailure> ApplyAll(const std::vector<FileLine>& lines,
                                  const std::function<int(const FileLine&)>& apply) {
    std::vector<LoadFailure> pending;
    // KXCC_OK marks a line not tried yet. The entries point into `lines`, which has to outlive the
    // returned failures.
    for (const FileLine& l : lines) pending.push_back({&l, KXCC_OK});
    bool progress = true;
    while (progress) {
        progress = false;
        std::vector<LoadFailure> left;
        for (LoadFailure f : pending) {
            // Only a refused value or access can change through other lines; other failures, such
            // as an unknown node, are kept without another try.
            bool retry =
                f.status == KXCC_OK || f.status == KXCC_E_PARAMETER || f.status == KXCC_E_ACCESS_MODE;
            if (retry && (f.status = apply(*f.line)) == KXCC_OK) {
                progress = true;
                continue;
            }
            // Failures stay in file order with the status of their latest try.
            left.push_back(f);
        }
        pending.swap(left);
    }
    return pending;
}

int LoadOutcome(const std::vector<LoadFailure>& failed, KXCC_FEATURE_LOAD_RESULT* result, bool firstFailure) {
    if (result != nullptr) {
        // Counts all failures, even those beyond the entries that fit below.
        result->nFailedNum = static_cast<uint32_t>(failed.size());
        for (const LoadFailure& f : failed) {
            // Relies on a result cleared beforehand, as LoadEx does: nEntryNum counts up from 0,
            // and the last byte of each Name stays zero as its terminator.
            if (result->nEntryNum == KXCC_LOAD_RESULT_MAX) break;
            KXCC_NODE_LOAD_ERROR& e = result->entries[result->nEntryNum++];
            std::strncpy(e.Name, f.line->key.c_str(), sizeof e.Name - 1);
            e.nStatus = f.status;
        }
    }
    return firstFailure && !failed.empty() ? failed.front().status : KXCC_OK;
}

std::vector<std::string> ListedNames(const KXCC_NODE_LIST& list) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < list.nNodeNum; ++i) {
        const char* slot = list.nodes[i].Name;
        // A name may fill its slot without a terminator, so the length is bounded by the slot's
        // size.
        names.emplace_back(slot, strnlen(slot, sizeof list.nodes[i].Name));
    }
    return names;
}

int FeatureFileCalls::Save(void* h, const char* fileName) const {
    if (fileName == nullptr) return KXCC_E_PARAMETER;
    return save(h, fileName, nullptr);
}

int FeatureFileCalls::SaveEx(void* h, const char* fileName, const KXCC_NODE_LIST* nodes) const {
    // The count is checked here because ListedNames walks the array by it without a check of its
    // own.
    if (fileName == nullptr || nodes == nullptr || nodes->nNodeNum > KXCC_NODE_LIST_MAX)
        return KXCC_E_PARAMETER;
    return save(h, fileName, nodes);
}

int FeatureFileCalls::Load(void* h, const char* fileName) const {
    if (fileName == nullptr) return KXCC_E_PARAMETER;
    return load(h, fileName, nullptr, true);
}

int FeatureFileCalls::LoadEx(void* h, const char* fileName, KXCC_FEATURE_LOAD_RESULT* result) const {
    if (fileName == nullptr || result == nullptr) return KXCC_E_PARAMETER;
    // Done before the load starts, so a call that fails on the handle or the file leaves an empty
    // result, not old entries.
    std::memset(result, 0, sizeof *result);
    return load(h, fileName, result, false);
}

}  // namespace kxemu::features
