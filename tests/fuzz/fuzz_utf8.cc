// CopyValidUtf8 over any bytes: it never reads past the limit or writes past the destination's
// limit bytes, and what it copies is the longest prefix of whole one- to three-byte sequences.
#include <memory>

#include "core/fields.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kxfuzz::Input in(data, size);
    const uint32_t limit = in.Take<uint16_t>();
    std::string bytes = in.Rest();
    if (bytes.size() < limit) return -1;  // the caller always has `limit` readable bytes or a zero
    // Exactly sized heap copies: a read or write past them is an ASan report.
    std::unique_ptr<char[]> src(new char[limit == 0 ? 1 : limit]);
    std::memcpy(src.get(), bytes.data(), limit);
    std::unique_ptr<char[]> dest(new char[limit == 0 ? 1 : limit]);

    const uint32_t n = static_cast<uint32_t>(strnlen(src.get(), limit));
    KX_FUZZ_REQUIRE(kx::CopyValidUtf8(nullptr, src.get(), limit) == n, "null destination measures");
    const uint32_t copied = kx::CopyValidUtf8(dest.get(), src.get(), limit);
    auto d = reinterpret_cast<const unsigned char*>(dest.get());
    auto s = reinterpret_cast<const unsigned char*>(src.get());
    KX_FUZZ_REQUIRE(copied <= n, "copied %u of %u", copied, n);
    KX_FUZZ_REQUIRE(std::memcmp(d, s, copied) == 0, "the copy is a prefix");
    KX_FUZZ_REQUIRE(kxfuzz::WellFormed(d, copied), "the copy is well-formed");
    if (copied < n) {
        KX_FUZZ_REQUIRE(dest[copied] == '\0', "a cut copy is terminated");
        KX_FUZZ_REQUIRE(kxfuzz::SequenceLength(s, copied, n) == 0, "the cut is at a bad sequence");
    }
    // What it copied passes through again unchanged.
    std::unique_ptr<char[]> again(new char[copied == 0 ? 1 : copied]);
    KX_FUZZ_REQUIRE(kx::CopyValidUtf8(again.get(), dest.get(), copied) == copied, "idempotent");
    return 0;
}
