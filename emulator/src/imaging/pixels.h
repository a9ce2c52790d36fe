// Pixel formats as the image functions know them, and the conversion of every format the cameras
// deliver (HB-coded ones included) into Mono8, RGB8, BGR8, RGBA8 and BGRA8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kxcc.h"

namespace kxemu {

enum class Layout { Mono, Bayer, Rgb, Bgr, Rgba, Bgra, Yuyv, Hb, Unknown };

struct FormatInfo {
    Layout layout = Layout::Unknown;
    uint32_t bytesPerPixel = 0;  // of the unpacked formats; 0 for coded ones
    uint32_t bits = 8;           // significant bits of a mono sample
};

// The function-facing code: the low 32 bits, whatever sign or zero extension it arrived with.
inline uint32_t FormatCode(int64_t format) {
    return static_cast<uint32_t>(format);
}
FormatInfo DescribeFormat(uint32_t format);
// a * b, false when the product does not fit in 64 bits.
inline bool Multiply(uint64_t a, uint64_t b, uint64_t* product) {
    return !__builtin_mul_overflow(a, b, product);
}
// The bytes an unpacked image of the format takes; 0 for coded or unknown formats, or a size
// beyond 32 bits (no length field of the image functions can state one).
uint32_t ImageBytes(uint32_t format, uint32_t width, uint32_t height);
// Colour of a Bayer site: 0 red, 1 green, 2 blue.
int BayerSite(uint32_t format, uint32_t x, uint32_t y);

enum class Demosaic { Nearest, Bilinear };

struct ConvertOptions {
    Demosaic demosaic = Demosaic::Bilinear;
    const uint8_t* lut = nullptr;  // 256 entries applied to every 8-bit output component, or none
};

// A source image as the caller gave it.
struct SourceImage {
    uint32_t format;
    uint32_t width, height;
    const uint8_t* data;
    size_t length;
};

// Whether the source holds the whole image its geometry states, asked before any work is sized
// from that geometry: KXCC_OK; KXCC_E_PARAMETER for data shorter than the geometry needs, or an HB
// frame of another geometry; KXCC_E_NOT_SUPPORTED for an unknown format; KXCC_E_BAD_DATA for HB
// data that cannot be a whole frame.
int CheckSource(const SourceImage& src);

// Whether the format is one of the conversions' outputs.
bool IsOutputFormat(uint32_t format);
// Converts into an output format (`out` is resized to the result). KXCC_E_PARAMETER for a source
// shorter than its size says, KXCC_E_NOT_SUPPORTED for a format the conversions do not know,
// KXCC_E_BAD_DATA for an HB frame that does not decode.
int ConvertImage(const SourceImage& src, uint32_t dstFormat, const ConvertOptions& options,
                 std::vector<uint8_t>* out);
// The same into a buffer of exactly ImageBytes(dstFormat, width, height) bytes.
int ConvertInto(const SourceImage& src, uint32_t dstFormat, const ConvertOptions& options, uint8_t* out);

}  // namespace kxemu
