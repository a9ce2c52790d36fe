// The test pattern in each supported pixel format, and the conversion to 24-bit RGB or BGR.
#include "acquisition/pattern.h"

#include <algorithm>
#include <cstring>

namespace kxemu {
namespace {

int BitsOf(int64_t format) {
    switch (format) {
        case KXCC_PIXEL_MONO10:
            return 10;
        case KXCC_PIXEL_MONO12:
            return 12;
        case KXCC_PIXEL_MONO16:
            return 16;
        default:
            return 8;
    }
}

uint8_t Clamp(int v) {
    return static_cast<uint8_t>(std::min(255, std::max(0, v)));
}

// Colour of a Bayer site: 0 red, 1 green, 2 blue, for the format's 2x2 tile.
int BayerColour(int64_t format, uint32_t x, uint32_t y) {
    static const int kRG[4] = {0, 1, 1, 2}, kGB[4] = {1, 2, 0, 1};
    const int* tile = format == KXCC_PIXEL_BAYER_RG8 ? kRG : kGB;
    return tile[(y & 1) * 2 + (x & 1)];
}

}  // namespace

bool IsSupportedFormat(int64_t format) {
    switch (format) {
        case KXCC_PIXEL_MONO8:
        case KXCC_PIXEL_MONO10:
        case KXCC_PIXEL_MONO12:
        case KXCC_PIXEL_MONO16:
        case KXCC_PIXEL_BAYER_RG8:
        case KXCC_PIXEL_BAYER_GB8:
        case KXCC_PIXEL_RGB8:
        case KXCC_PIXEL_BGR8:
        case KXCC_PIXEL_YUV422_8:
            return true;
        default:
            return false;
    }
}

uint32_t BytesPerFrame(int64_t format, uint32_t width, uint32_t height) {
    uint64_t pixels = uint64_t(width) * height;
    switch (format) {
        case KXCC_PIXEL_MONO10:
        case KXCC_PIXEL_MONO12:
        case KXCC_PIXEL_MONO16:
        case KXCC_PIXEL_YUV422_8:
            return static_cast<uint32_t>(pixels * 2);
        case KXCC_PIXEL_RGB8:
        case KXCC_PIXEL_BGR8:
            return static_cast<uint32_t>(pixels * 3);
        default:
            return static_cast<uint32_t>(pixels);
    }
}

void FillPattern(int64_t format, uint32_t width, uint32_t height, unsigned phase, uint8_t* out) {
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t v = x + 2 * y + 3 * phase;
            size_t i = size_t(y) * width + x;
            switch (format) {
                case KXCC_PIXEL_MONO10:
                case KXCC_PIXEL_MONO12:
                case KXCC_PIXEL_MONO16: {
                    uint16_t w = static_cast<uint16_t>(v & ((1u << BitsOf(format)) - 1));
                    out[2 * i] = static_cast<uint8_t>(w);
                    out[2 * i + 1] = static_cast<uint8_t>(w >> 8);
                    break;
                }
                case KXCC_PIXEL_RGB8:
                case KXCC_PIXEL_BGR8: {
                    uint8_t r = v & 0xFF, g = (v + 85) & 0xFF, b = (v + 170) & 0xFF;
                    bool bgr = format == KXCC_PIXEL_BGR8;
                    out[3 * i] = bgr ? b : r;
                    out[3 * i + 1] = g;
                    out[3 * i + 2] = bgr ? r : b;
                    break;
                }
                case KXCC_PIXEL_YUV422_8:
                    out[2 * i] = v & 0xFF;  // Y of this pixel, then U (even x) or V (odd x)
                    out[2 * i + 1] = 128;
                    break;
                default:
                    out[i] = v & 0xFF;
            }
        }
    }
}

void ConvertTo24(int64_t format, uint32_t width, uint32_t height, const uint8_t* in, bool bgr, uint8_t* out) {
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            size_t i = size_t(y) * width + x;
            uint8_t r, g, b;
            switch (format) {
                case KXCC_PIXEL_MONO10:
                case KXCC_PIXEL_MONO12:
                case KXCC_PIXEL_MONO16: {
                    unsigned w = in[2 * i] | (in[2 * i + 1] << 8);
                    r = g = b = static_cast<uint8_t>(w >> (BitsOf(format) - 8));
                    break;
                }
                case KXCC_PIXEL_RGB8:
                    r = in[3 * i], g = in[3 * i + 1], b = in[3 * i + 2];
                    break;
                case KXCC_PIXEL_BGR8:
                    b = in[3 * i], g = in[3 * i + 1], r = in[3 * i + 2];
                    break;
                case KXCC_PIXEL_YUV422_8: {
                    // BT.601, full range; U at even and V at odd positions of each pixel pair.
                    size_t pair = i & ~size_t(1);
                    int Y = in[2 * i], U = in[2 * pair + 1] - 128, V = in[2 * pair + 3] - 128;
                    r = Clamp(Y + (1436 * V >> 10));
                    g = Clamp(Y - ((352 * U + 731 * V) >> 10));
                    b = Clamp(Y + (1815 * U >> 10));
                    break;
                }
                case KXCC_PIXEL_BAYER_RG8:
                case KXCC_PIXEL_BAYER_GB8: {
                    // Nearest neighbour over the 2x2 tile that holds the pixel.
                    uint32_t x0 = x & ~1u, y0 = y & ~1u;
                    int sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
                    for (uint32_t dy = 0; dy < 2 && y0 + dy < height; ++dy)
                        for (uint32_t dx = 0; dx < 2 && x0 + dx < width; ++dx) {
                            int c = BayerColour(format, x0 + dx, y0 + dy);
                            sum[c] += in[size_t(y0 + dy) * width + x0 + dx];
                            ++count[c];
                        }
                    r = count[0] ? static_cast<uint8_t>(sum[0] / count[0]) : 0;
                    g = count[1] ? static_cast<uint8_t>(sum[1] / count[1]) : 0;
                    b = count[2] ? static_cast<uint8_t>(sum[2] / count[2]) : 0;
                    break;
                }
                default:
                    r = g = b = in[i];
            }
            out[3 * i] = bgr ? b : r;
            out[3 * i + 1] = g;
            out[3 * i + 2] = bgr ? r : b;
        }
    }
}

}  // namespace kxemu
