// BuildBmpHeader for any sizes and depth: it writes exactly the header it reports into memory of
// that length, a header a BMP reader takes back to the same sizes, or nothing at all.
#include <memory>

#include "acquisition/bitmaps.h"
#include "core/status.h"
#include "fuzz_support.h"

namespace {

// The top byte is widened before its shift because a promoted int could not hold 0x80 or more
// shifted by 24. Bytes 36 00 00 00 read as 54.
uint32_t Get32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kxfuzz::Input in(data, size);
    kx::BmpParams params{in.Take<uint32_t>(), in.Take<uint32_t>(), in.Take<uint16_t>()};
    // A BMP starts with 14 bytes of file header and 40 of information header; depth 8 adds 256
    // palette entries of four bytes, 1078 in all.
    const size_t room = params.bitsPerPixel == 8 ? 54 + 1024 : 54;  // the most this depth may take
    std::unique_ptr<uint8_t[]> dest(new uint8_t[room]);
    // The fill pattern is what lets a refusal be checked for stray writes.
    std::memset(dest.get(), 0x5A, room);
    uint32_t headerLength = 0xFFFFFFFF;

    jint status = kx::BuildBmpHeader(dest.get(), &headerLength, &params);
    if (status != 0) {
        KX_FUZZ_REQUIRE(status == kx::ERR_PARAMETER || status == kx::ERR_SUPPORT, "status 0x%08X",
                        unsigned(status));
        KX_FUZZ_REQUIRE(headerLength == 0xFFFFFFFF, "a refusal reports no length");
        for (size_t i = 0; i < room; ++i) KX_FUZZ_REQUIRE(dest[i] == 0x5A, "a refusal wrote byte %zu", i);
        return 0;
    }
    const uint8_t* h = dest.get();
    const uint64_t bytesPerPixel = params.bitsPerPixel / 8;
    // Computed in 64 bits, since 65536 by 65536 pixels would already wrap to 0 in 32. For 640 by
    // 480 at depth 24 it is 921600, and the file size field must hold 921654.
    const uint64_t image = uint64_t(params.width) * params.height * bytesPerPixel;
    KX_FUZZ_REQUIRE(headerLength == room, "header of %u bytes for depth %u", headerLength,
                    params.bitsPerPixel);
    KX_FUZZ_REQUIRE(h[0] == 'B' && h[1] == 'M', "signature");
    KX_FUZZ_REQUIRE(Get32(h + 2) == headerLength + image, "file size");
    KX_FUZZ_REQUIRE(Get32(h + 10) == headerLength, "pixel offset");
    KX_FUZZ_REQUIRE(Get32(h + 14) == 40, "information header size");
    KX_FUZZ_REQUIRE(static_cast<int32_t>(Get32(h + 18)) == static_cast<int64_t>(params.width), "width");
    // A negative height marks rows stored top first: 480 is stored as 0xFFFFFE20. Comparing in 64
    // bits makes an accepted size beyond the int32_t range fail here.
    KX_FUZZ_REQUIRE(static_cast<int32_t>(Get32(h + 22)) == -static_cast<int64_t>(params.height),
                    "top-down height");
    KX_FUZZ_REQUIRE(Get16(h + 26) == 1 && Get16(h + 28) == params.bitsPerPixel, "planes and depth");
    KX_FUZZ_REQUIRE(Get32(h + 30) == 0 && Get32(h + 34) == image, "uncompressed, image size");
    for (uint32_t i = 0; params.bitsPerPixel == 8 && i < 256; ++i) {
        const uint8_t* e = h + 54 + 4 * i;
        KX_FUZZ_REQUIRE(e[0] == i && e[1] == i && e[2] == i && e[3] == 0, "grey entry %u", i);
    }
    return 0;
}
