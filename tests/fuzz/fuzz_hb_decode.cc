// The HB decoder of the emulated SDK from any bytes, through KX_CC_HB_Decode. The input is tried
// as a frame as it is: a defined status, and on success as many pixels as its geometry states.
// It is also taken as a geometry and pixels that the coder codes: that frame decodes back to the
// pixels; with any one bit of its header flipped it is refused with the output left untouched, and
// with one bit of its samples flipped it is refused or decodes to the same pixels.
#include <algorithm>
#include <vector>

#include "emulator_support.h"
#include "imaging/hb_codec.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kUntouched = 0xEE;

struct Decoded {
    int status;
    KX_CC_HB_DECODE_PARAM p;
    Bytes out;
};

Decoded Decode(void* h, const uint8_t* frame, size_t size, uint32_t capacity) {
    Decoded d{0, {}, Bytes(capacity, kUntouched)};
    d.p.pSrcBuf = const_cast<uint8_t*>(frame);
    d.p.nSrcLen = static_cast<uint32_t>(size);
    d.p.pDstBuf = d.out.data();
    d.p.nDstBufSize = capacity;
    d.status = KX_CC_HB_Decode(h, &d.p);
    return d;
}

bool Untouched(const Bytes& out) {
    return std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == kUntouched; });
}

// The formats with a coded form, and their bytes per pixel.
struct Format {
    uint32_t code, bytes;
};
constexpr Format kFormats[] = {{KXCC_PIXEL_MONO8, 1},     {KXCC_PIXEL_MONO12, 2},    {KXCC_PIXEL_MONO16, 2},
                               {KXCC_PIXEL_BAYER_RG8, 1}, {KXCC_PIXEL_BAYER_GB8, 1}, {KXCC_PIXEL_RGB8, 3},
                               {KXCC_PIXEL_BGR8, 3},      {KXCC_PIXEL_YUV422_8, 2}};

void AsItIs(void* h, const uint8_t* data, size_t size) {
    // As large as the most that any header of this length may make decode.
    Decoded d = Decode(h, data, size, static_cast<uint32_t>(std::clamp<size_t>(size * 65, 1, 1 << 24)));
    KX_FUZZ_REQUIRE(d.status == KXCC_OK || d.status == KXCC_E_BAD_DATA || d.status == KXCC_E_BUFFER_TOO_SMALL,
                    "status 0x%08X", unsigned(d.status));
    if (d.status == KXCC_E_BAD_DATA) KX_FUZZ_REQUIRE(Untouched(d.out), "a refused frame wrote its output");
    if (d.status != KXCC_OK) return;
    const uint64_t pixels = uint64_t(d.p.nWidth) * d.p.nHeight;
    KX_FUZZ_REQUIRE(pixels != 0 && d.p.nDstBufLen % pixels == 0 && d.p.nDstBufLen / pixels <= 3,
                    "%u bytes for %u x %u", d.p.nDstBufLen, d.p.nWidth, d.p.nHeight);
}

void Coded(void* h, const uint8_t* data, size_t size) {
    kxfuzz::Input in(data, size);
    const Format f = kFormats[in.Take<uint8_t>() % std::size(kFormats)];
    uint32_t width = 1 + in.Take<uint8_t>() % 64, height = 1 + in.Take<uint8_t>() % 32;
    if (f.code == KXCC_PIXEL_YUV422_8) width += width % 2;
    const uint32_t bit = in.Take<uint32_t>();
    const std::string rest = in.Rest();
    Bytes pixels(size_t(width) * height * f.bytes);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = rest.empty() ? static_cast<uint8_t>(i) : static_cast<uint8_t>(rest[i % rest.size()]);
    if (f.bytes == 2 && f.code != KXCC_PIXEL_YUV422_8 && f.code != KXCC_PIXEL_MONO16)
        for (size_t i = 1; i < pixels.size(); i += 2) pixels[i] &= 0x0F;  // 12 significant bits
    KX_CC_FRAME_SPEC_INFO values{};
    values.nFrameCounter = bit;
    Bytes frame;
    KX_FUZZ_REQUIRE(kxemu::HbEncode(pixels.data(), f.code, width, height, values, &frame), "no coded form");
    const uint32_t capacity = static_cast<uint32_t>(pixels.size());
    Decoded whole = Decode(h, frame.data(), frame.size(), capacity);
    KX_FUZZ_REQUIRE(whole.status == KXCC_OK, "a coded frame does not decode: 0x%08X", unsigned(whole.status));
    KX_FUZZ_REQUIRE(whole.out == pixels && whole.p.nWidth == width && whole.p.nHeight == height,
                    "decoded to other pixels");
    KX_FUZZ_REQUIRE(whole.p.stFrameSpecInfo.nFrameCounter == bit, "the values changed");
    Bytes damaged = frame;
    const size_t at = bit % (damaged.size() * 8);
    damaged[at / 8] ^= static_cast<uint8_t>(1u << (at % 8));
    Decoded bad = Decode(h, damaged.data(), damaged.size(), capacity);
    if (at < 92 * 8 || bad.status != KXCC_OK) {
        KX_FUZZ_REQUIRE(bad.status == KXCC_E_BAD_DATA, "bit %zu of %zu flipped decodes: 0x%08X", at,
                        damaged.size() * 8, unsigned(bad.status));
        KX_FUZZ_REQUIRE(Untouched(bad.out), "a damaged frame wrote its output");
    } else {
        // The runs can say the same twice (a run of two is two literals): such a flip is harmless.
        KX_FUZZ_REQUIRE(bad.out == pixels, "bit %zu of %zu flipped decodes to other pixels", at,
                        damaged.size() * 8);
    }
    Decoded cut = Decode(h, frame.data(), frame.size() - 1 - bit % frame.size() % 64, capacity);
    KX_FUZZ_REQUIRE(cut.status == KXCC_E_BAD_DATA, "a cut frame decodes: 0x%08X", unsigned(cut.status));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static void* h = kxfuzz::OpenFirstCamera();
    AsItIs(h, data, size);
    Coded(h, data, size);
    return 0;
}
