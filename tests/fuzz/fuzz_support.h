// What the fuzz targets share: taking an input apart, and a failed property that stops the run
// the way a sanitizer report does, with the input saved by libFuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define KX_FUZZ_REQUIRE(condition, ...)                                                             \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "property failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::fprintf(stderr, __VA_ARGS__);                                                      \
            std::fputc('\n', stderr);                                                               \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)

namespace kxfuzz {

// Reads an input front to back; past its end every read gives zeros or nothing.
class Input {
  public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    template <typename T>
    T Take() {
        T v{};
        size_t n = size_ - at_ < sizeof v ? size_ - at_ : sizeof v;
        std::memcpy(&v, data_ + at_, n);
        at_ += n;
        return v;
    }
    // At most `limit` bytes.
    std::string Bytes(size_t limit) {
        size_t n = size_ - at_ < limit ? size_ - at_ : limit;
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }
    std::string Rest() { return Bytes(size_ - at_); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Structurally well-formed modified UTF-8 as the JVM reads it: sequences of one to three bytes,
// each lead byte followed by as many continuation bytes as it announces. True when all of s is.
inline size_t SequenceLength(const unsigned char* s, size_t i, size_t n) {
    unsigned char b = s[i];
    size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 0;
    if (len == 0 || i + len > n) return 0;
    for (size_t k = 1; k < len; ++k)
        if ((s[i + k] & 0xC0) != 0x80) return 0;
    return len;
}
inline bool WellFormed(const unsigned char* s, size_t n) {
    for (size_t i = 0; i < n;) {
        size_t len = SequenceLength(s, i, n);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

}  // namespace kxfuzz
