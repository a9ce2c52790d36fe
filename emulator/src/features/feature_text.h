// The feature file's text, whoever's nodes it holds: one "Name = value" per line (Name[Entry] for
// a value under a selector entry), comments after '#', strings quoted with escapes. The virtual
// cameras' node table and a backend's node map both save and restore through it.
#pragma once

#include <charconv>
#include <functional>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "kxcc.h"

namespace kxemu::features {

struct FileLine {
    std::string key;  // as written: Name or Name[Entry]
    std::string name;
    std::string entry;  // empty without a selector entry
    std::string value;
};

// ---- Writing ----

std::string Quoted(const std::string& s);
// The comment block a file starts with, naming the device it was saved from.
std::string FileHeader(const std::string& device, const std::string& serial);
std::string CategoryLine(const std::string& category);
std::string ValueLine(const std::string& key, const std::string& value);
int WriteFeatureFile(const char* path, const std::string& text);

// ---- Reading ----

// The file read and parsed whole: missing KXCC_E_NOT_FOUND, malformed or oversized KXCC_E_PARAMETER.
int ReadFeatureFile(const char* path, std::vector<FileLine>* lines);

// The whole text as a number, in no locale's notation but the C one; a leading '+' is allowed.
template <typename T>
bool ParseNumber(const std::string& s, T* v) {
    const char* begin = s.c_str();
    const char* end = begin + s.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = FromChars(begin, end, *v);
    return ec == std::errc() && ptr == end && begin != end;
}

bool ParseBool(const std::string& s, bool* v);

struct LoadFailure {
    const FileLine* line;
    int status;
};

// Applies the lines in file order; those refused for their value or access mode are tried again
// while a pass restores something, since a node's limits may follow a node further down.
std::vector<LoadFailure> ApplyAll(const std::vector<FileLine>& lines,
                                  const std::function<int(const FileLine&)>& apply);

// What a load answers for its failures: `result` (when given) lists them within its bounds; the
// status is the first one's when `firstFailure`, else 0.
int LoadOutcome(const std::vector<LoadFailure>& failed, KXCC_FEATURE_LOAD_RESULT* result, bool firstFailure);

// The names of a KX_CC_FeatureSaveEx list, each read within its slot.
std::vector<std::string> ListedNames(const KXCC_NODE_LIST& list);

// The four feature-file calls of one node map: the argument checks every map shares, then the
// map's own save (a null list: every node) and load (firstFailure: the plain load's status).
struct FeatureFileCalls {
    int (*save)(void* h, const char* path, const KXCC_NODE_LIST* list);
    int (*load)(void* h, const char* path, KXCC_FEATURE_LOAD_RESULT* result, bool firstFailure);

    int Save(void* h, const char* fileName) const;
    int SaveEx(void* h, const char* fileName, const KXCC_NODE_LIST* nodes) const;
    int Load(void* h, const char* fileName) const;
    int LoadEx(void* h, const char* fileName, KXCC_FEATURE_LOAD_RESULT* result) const;
};

// The four SDK entry points of a node map whose FeatureFileCalls are `calls`, defined in the
// namespace the macro is used in (impl for the virtual cameras, backend for a backend's devices).
#define KXEMU_FEATURE_FILE_ENTRIES(calls)                                                      \
    int KX_CC_FeatureSave(void* h, const char* fileName) {                                     \
        return (calls).Save(h, fileName);                                                      \
    }                                                                                          \
    int KX_CC_FeatureSaveEx(void* h, const char* fileName, const KXCC_NODE_LIST* nodes) {      \
        return (calls).SaveEx(h, fileName, nodes);                                             \
    }                                                                                          \
    int KX_CC_FeatureLoad(void* h, const char* fileName) {                                     \
        return (calls).Load(h, fileName);                                                      \
    }                                                                                          \
    int KX_CC_FeatureLoadEx(void* h, const char* fileName, KXCC_FEATURE_LOAD_RESULT* result) { \
        return (calls).LoadEx(h, fileName, result);                                            \
    }

}  // namespace kxemu::features
