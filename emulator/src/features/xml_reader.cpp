/*
 * Turns XML text into a tree of XmlElement values in a single forward pass by recursive descent.
 * One cursor, p_, is shared by the parsing methods: each expects it at the start of its own
 * construct and leaves it just past what it consumed. A false result from any step is passed
 * straight up and ends the parse, so a tree is complete only when ReadXml returns true. The two
 * lookup methods then search the finished tree.
 */
#include "features/xml_reader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace kxemu {
namespace {

constexpr int kMaxDepth = 64;  // a producer's XML never nests deeper; a hostile one must not overflow

// Keeps a reference to the text, not a copy, so the string must outlive the reader.
class Reader {
  public:
    explicit Reader(const std::string& text) : s_(text) {}

    bool Document(XmlElement* root) {
        SkipMisc();
        if (!Element(root, 0)) return false;
        SkipMisc();
        // Anything but space, comments and the like after the root, such as a second element,
        // makes the document fail.
        return p_ == s_.size();
    }

  private:
    bool StartsWith(const char* token) const { return s_.compare(p_, std::strlen(token), token) == 0; }
    bool SkipPast(const char* token) {
        size_t at = s_.find(token, p_);
        if (at == std::string::npos) return false;
        p_ = at + std::strlen(token);
        return true;
    }
    // strchr also matches the terminating zero of its set, so a zero byte in the text has to be
    // excluded separately.
    void SkipSpace() {
        while (p_ < s_.size() && std::strchr(" \t\r\n", s_[p_]) != nullptr && s_[p_] != '\0') ++p_;
    }
    // Space, comments, processing instructions and a doctype between elements.
    void SkipMisc() {
        for (;;) {
            SkipSpace();
            if (StartsWith("<!--")) {
                // An unterminated construct leaves the cursor on its '<', where the caller's next
                // check, for an element or for the end of the text, fails.
                if (!SkipPast("-->")) return;
            } else if (StartsWith("<?")) {
                if (!SkipPast("?>")) return;
            } else if (StartsWith("<!DOCTYPE")) {
                if (!SkipPast(">")) return;
            } else {
                return;
            }
        }
    }
    bool Name(std::string* out) {
        size_t begin = p_;
        while (p_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[p_])) || std::strchr("_:-.", s_[p_]) != nullptr))
            ++p_;
        *out = s_.substr(begin, p_ - begin);
        return !out->empty();
    }
    bool Decode(const std::string& raw, std::string* out) {
        out->clear();
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                *out += raw[i];
                continue;
            }
            size_t end = raw.find(';', i);
            if (end == std::string::npos) return false;
            std::string entity = raw.substr(i + 1, end - i - 1);
            static const struct {
                const char* name;
                char ch;
            } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
            bool known = false;
            for (const auto& n : kNamed)
                if (entity == n.name) *out += n.ch, known = true;
            if (!known) {
                if (entity.size() < 2 || entity[0] != '#') return false;
                // Both "&#65;" and "&#x41;" give 'A'. When no digits follow, strtol returns 0,
                // which the range check below rejects.
                long code = entity[1] == 'x' ? std::strtol(entity.c_str() + 2, nullptr, 16)
                                             : std::strtol(entity.c_str() + 1, nullptr, 10);
                if (code <= 0 || code > 0x7F) return false;  // descriptions need no more
                *out += static_cast<char>(code);
            }
            // Lands on the ';', which the loop's increment then steps over.
            i = end;
        }
        return true;
    }
    // On success the cursor rests on '/' or '>', within the text, so Element can read that
    // character without a bounds check.
    bool Attributes(XmlElement* e) {
        for (;;) {
            SkipSpace();
            if (p_ >= s_.size()) return false;
            if (s_[p_] == '/' || s_[p_] == '>') return true;
            std::string key, raw, value;
            if (!Name(&key)) return false;
            SkipSpace();
            if (p_ >= s_.size() || s_[p_] != '=') return false;
            ++p_;
            SkipSpace();
            if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) return false;
            char quote = s_[p_++];
            size_t end = s_.find(quote, p_);
            if (end == std::string::npos) return false;
            raw = s_.substr(p_, end - p_);
            p_ = end + 1;
            if (!Decode(raw, &value)) return false;
            e->attributes.emplace_back(key, value);
        }
    }
    bool Element(XmlElement* e, int depth) {
        // The root has depth 0. Testing depth before anything is consumed bounds the recursion.
        if (depth > kMaxDepth || p_ >= s_.size() || s_[p_] != '<') return false;
        ++p_;
        if (!Name(&e->name) || !Attributes(e)) return false;
        if (s_[p_] == '/') {
            p_ += 1;
            if (p_ >= s_.size() || s_[p_] != '>') return false;
            ++p_;
            return true;
        }
        ++p_;  // '>'
        for (;;) {
            size_t lt = s_.find('<', p_);
            if (lt == std::string::npos) return false;
            std::string decoded;
            if (!Decode(s_.substr(p_, lt - p_), &decoded)) return false;
            // Text accumulates around children: "<a>x<b/>y</a>" gives a the text "xy".
            e->text += decoded;
            p_ = lt;
            if (StartsWith("</")) {
                p_ += 2;
                std::string closing;
                if (!Name(&closing) || closing != e->name) return false;
                SkipSpace();
                if (p_ >= s_.size() || s_[p_] != '>') return false;
                ++p_;
                return true;
            }
            if (StartsWith("<!--")) {
                if (!SkipPast("-->")) return false;
            } else if (StartsWith("<![CDATA[")) {
                size_t begin = p_ + 9;
                if (!SkipPast("]]>")) return false;
                // CDATA is taken as is, without decoding entities. For "<![CDATA[ab]]>" at
                // position 0, begin is 9 and p_ ends at 14, leaving 14 - 3 - 9 = 2 characters.
                e->text += s_.substr(begin, p_ - 3 - begin);
            } else if (StartsWith("<?")) {
                if (!SkipPast("?>")) return false;
            } else {
                e->children.emplace_back();
                // The pointer to the new child stays valid during the call, because the recursion
                // adds only to that child's own vectors.
                if (!Element(&e->children.back(), depth + 1)) return false;
            }
        }
    }

    const std::string& s_;
    size_t p_ = 0;
};

}  // namespace

// With a repeated key the first one wins. The pointer refers into this element and is null when
// the key is absent.
const std::string* XmlElement::Attribute(const std::string& key) const {
    for (const auto& a : attributes)
        if (a.first == key) return &a.second;
    return nullptr;
}

// Looks only at direct children, not deeper, and returns the first match in document order.
const XmlElement* XmlElement::Child(const std::string& childName) const {
    for (const XmlElement& c : children)
        if (c.name == childName) return &c;
    return nullptr;
}

// Pass a fresh element: attributes, text and children are appended to what root already holds, and
// a failed parse leaves it partly filled.
bool ReadXml(const std::string& text, XmlElement* root) {
    return Reader(text).Document(root);
}

}  // namespace kxemu
