// The emulator's GenICam description for a device whose texts hold any bytes: it measures
// itself, fills exactly the buffer it measured, leaves a smaller one untouched, and is
// well-formed XML in valid UTF-8.
#include <memory>
#include <vector>

#include "emulator_support.h"

namespace {

// The code point of the valid UTF-8 sequence at s[i] and its length, 0 when invalid.
size_t Decode(const std::string& s, size_t i, uint32_t* cp) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte fixes the length. 0x80 to 0xC1 are continuation bytes or leads of overlong
    // forms, and 0xF5 upwards would lie beyond Unicode, so both give 0.
    size_t len = b < 0x80                ? 1
                 : b >= 0xC2 && b < 0xE0 ? 2
                 : b >= 0xE0 && b < 0xF0 ? 3
                 : b >= 0xF0 && b < 0xF5 ? 4
                                         : 0;
    // Checked before the loop below, which reads up to s[i + len - 1].
    if (len == 0 || i + len > s.size()) return 0;
    *cp = len == 1 ? b : b & (0x7F >> len);
    // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    for (size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        *cp = (*cp << 6) | (c & 0x3F);
    }
    // The smallest code point each length may encode. E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong. Surrogates and values above 0x10FFFF get past this function and are
    // left to XmlChar.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    return *cp < least[len] ? 0 : len;
}

bool XmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// ASCII names only; digits, '-' and '.' are accepted after the first character.
bool NameChar(char c, bool first) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' ||
           (!first && ((c >= '0' && c <= '9') || c == '-' || c == '.'));
}

// A small well-formedness check of the subset the description uses: one root element, matched
// tags, quoted attributes, the five predefined entities and character references.
class XmlCheck {
  public:
    explicit XmlCheck(const std::string& s) : s_(s) {}

    // Returns an empty string for a well-formed text, otherwise the first problem found. The whole
    // text is checked as UTF-8 first, so the tag pass can then work byte by byte.
    std::string Run() {
        for (size_t i = 0; i < s_.size();) {
            uint32_t cp;
            size_t len = Decode(s_, i, &cp);
            if (len == 0 || !XmlChar(cp)) return At(i, "not a valid XML character");
            i += len;
        }
        if (s_.compare(0, 5, "<?xml") != 0) return "no XML declaration";
        at_ = s_.find("?>");
        if (at_ == std::string::npos) return "unterminated declaration";
        at_ += 2;
        int roots = 0;
        while (at_ < s_.size()) {
            if (s_[at_] != '<') {
                if (std::string e = Text('<'); !e.empty()) return e;
                if (stack_.empty() && !Blank(textStart_, at_)) return At(textStart_, "text outside the root");
                continue;
            }
            // Only an opening tag met with an empty stack counts as a root. A closing tag there
            // goes on to Tag, which reports it as unmatched. Reading one past a final '<' yields
            // the string's terminating zero.
            if (stack_.empty() && s_[at_ + 1] != '/' && roots++ > 0) return At(at_, "a second root");
            if (std::string e = Tag(); !e.empty()) return e;
        }
        // A self-closing root never enters the stack, so the count is needed to tell it from a
        // text without elements.
        return stack_.empty() && roots == 1 ? "" : "unclosed elements";
    }

  private:
    std::string At(size_t i, const char* what) { return std::string(what) + " at byte " + std::to_string(i); }
    bool Blank(size_t b, size_t e) {
        for (size_t i = b; i < e; ++i)
            if (s_[i] != ' ' && s_[i] != '\n' && s_[i] != '\t' && s_[i] != '\r') return false;
        return true;
    }
    // Character data or an attribute value up to `end`, with its references.
    std::string Text(char end) {
        // Kept for the caller too: Run uses it to test whether the text outside the root was
        // blank.
        textStart_ = at_;
        while (at_ < s_.size() && s_[at_] != end) {
            char c = s_[at_];
            if (c == '<' || (end == '<' && c == '>')) return At(at_, "a bare < or >");
            if (c == '&' && !Reference()) return At(at_, "a bad reference");
            // Reference has already moved past its semicolon, so only ordinary characters advance
            // here.
            if (c != '&') ++at_;
        }
        // Character data may end with the input, but an attribute value must meet its quote. On
        // success at_ stays on the end character.
        return at_ < s_.size() || end == '<' ? "" : At(textStart_, "unterminated attribute value");
    }
    bool Reference() {
        size_t semi = s_.find(';', at_);
        if (semi == std::string::npos) return false;
        std::string r = s_.substr(at_ + 1, semi - at_ - 1);
        bool ok = r == "amp" || r == "lt" || r == "gt" || r == "quot" || r == "apos";
        if (!ok && r.size() > 1 && r[0] == '#') {
            // The digit test comes first, so stoul never meets a non-digit, and seven digits
            // always fit. "#65" passes, "#0" is refused by XmlChar, and a hexadecimal reference is
            // refused here.
            ok = r.find_first_not_of("0123456789", 1) == std::string::npos &&
                 XmlChar(std::stoul(r.substr(1, 7)));
        }
        at_ = semi + 1;
        return ok;
    }
    std::string Name(std::string* name) {
        size_t b = at_;
        while (at_ < s_.size() && NameChar(s_[at_], at_ == b)) ++at_;
        *name = s_.substr(b, at_ - b);
        return name->empty() ? At(b, "no name") : "";
    }
    void Spaces() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\t')) ++at_;
    }
    // Expects at_ on '<' and leaves it just past the tag. An opening tag pushes its name, a
    // closing one must match the innermost name and pops it, and a self-closing one leaves the
    // stack alone.
    std::string Tag() {
        ++at_;
        bool closing = s_[at_] == '/';
        if (closing) ++at_;
        std::string name;
        if (std::string e = Name(&name); !e.empty()) return e;
        if (closing) {
            if (stack_.empty() || stack_.back() != name) return At(at_, "a closing tag that does not match");
            stack_.pop_back();
            Spaces();
            return s_[at_++] == '>' ? "" : At(at_, "no > after a closing tag");
        }
        std::vector<std::string> seen;
        for (;;) {
            Spaces();
            if (s_.compare(at_, 2, "/>") == 0) {
                at_ += 2;
                return "";
            }
            if (s_[at_] == '>') {
                ++at_;
                stack_.push_back(name);
                return "";
            }
            std::string attribute;
            if (std::string e = Name(&attribute); !e.empty()) return e;
            for (const std::string& a : seen)
                if (a == attribute) return At(at_, "a repeated attribute");
            seen.push_back(attribute);
            // The second read happens only after a real '=', so a text that ends here stops at its
            // terminating zero and returns an error.
            if (s_[at_++] != '=' || s_[at_++] != '"') return At(at_, "an attribute without a quoted value");
            if (std::string e = Text('"'); !e.empty()) return e;
            // Steps over the closing quote on which Text stopped.
            ++at_;
        }
    }

    // A reference, so the checked string must outlive the checker and stay unchanged.
    const std::string& s_;
    size_t at_ = 0, textStart_ = 0;
    std::vector<std::string> stack_;
};

template <size_t N>
void Put(char (&field)[N], const std::string& bytes) {
    // Clearing first keeps the tail of a longer old name from surviving behind a shorter new one.
    std::memset(field, 0, N);
    std::memcpy(field, bytes.data(), bytes.size() < N ? bytes.size() : N);  // may fill it without a zero
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kxfuzz::Input in(data, size);
    KxEmu_Reset();
    KX_CC_DEVICE_INFO record;
    KX_FUZZ_REQUIRE(KxEmu_GetDeviceRecord(0, &record) == KXCC_OK, "the first device has a record");
    Put(record.gigEInfo.manufacturerName, in.Bytes(sizeof record.gigEInfo.manufacturerName));
    Put(record.gigEInfo.modelName, in.Bytes(sizeof record.gigEInfo.modelName));
    KX_FUZZ_REQUIRE(KxEmu_SetDeviceRecord(0, &record) == KXCC_OK, "the record is set");
    void* h = KxEmu_CreateHandleForDevice(0);
    KX_FUZZ_REQUIRE(h != nullptr && KX_CC_OpenDevice(h, 1, 0) == KXCC_OK, "the camera opens");
    // The value is passed as a C string, so only the bytes before the first zero count.
    std::string userId = in.Rest();
    KX_CC_SetStringValue(h, "DeviceUserID", userId.c_str());  // refused when too long; then the old one stays

    unsigned int length = 0;
    // Requiring more than 1 guarantees that the buffer of length - 1 below has at least one byte.
    KX_FUZZ_REQUIRE(KX_XML_GetGenICamXML(h, nullptr, 0, &length) == KXCC_E_BUFFER_TOO_SMALL && length > 1,
                    "an empty buffer measures the description");
    std::unique_ptr<unsigned char[]> small(new unsigned char[length - 1]);
    std::memset(small.get(), 0x5A, length - 1);
    unsigned int measured = 0;
    KX_FUZZ_REQUIRE(KX_XML_GetGenICamXML(h, small.get(), length - 1, &measured) == KXCC_E_BUFFER_TOO_SMALL &&
                        measured == length,
                    "one byte too few is refused and measured");
    for (unsigned int i = 0; i + 1 < length; ++i)
        KX_FUZZ_REQUIRE(small[i] == 0x5A, "a refused buffer was written");
    std::unique_ptr<unsigned char[]> exact(new unsigned char[length]);
    KX_FUZZ_REQUIRE(KX_XML_GetGenICamXML(h, exact.get(), length, &measured) == KXCC_OK && measured == length,
                    "the measured buffer takes the description");
    // This constructor stops at the first zero byte, so the size check after it shows that the
    // only zero is the last byte: a length of 1000 needs 999 characters of text.
    std::string xml(reinterpret_cast<const char*>(exact.get()));
    KX_FUZZ_REQUIRE(xml.size() + 1 == length, "the text ends at its measured end");
    std::string problem = XmlCheck(xml).Run();
    KX_FUZZ_REQUIRE(problem.empty(), "not well-formed: %s\n%s", problem.c_str(), xml.c_str());
    KX_CC_DestroyHandle(h);
    return 0;
}
