// The test pattern in each supported pixel format, and the conversion to 24-bit RGB or BGR.
#include "acquisition/pattern.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kxemu {
namespace {

// Significant bits of a mono sample. The callers here use it only for the two-byte mono formats,
// to mask or scale a value.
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

// Colour of a Bayer site: 0 red, 1 green, 2 blue, for the format's 2x2 tile.
int BayerColour(int64_t format, uint32_t x, uint32_t y) {
    // Tiles are stored row by row, two sites to a row. For GB8, x=0, y=1 gives index 2, which is
    // red, and x=1, y=0 gives index 1, which is blue.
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
    const uint64_t pixels = uint64_t(width) * height;
    uint64_t bytes = pixels;
    switch (format) {
        case KXCC_PIXEL_MONO10:
        case KXCC_PIXEL_MONO12:
        case KXCC_PIXEL_MONO16:
        case KXCC_PIXEL_YUV422_8:
            bytes = pixels * 2;  // no overflow: width and height are 32-bit
            break;
        case KXCC_PIXEL_RGB8:
        case KXCC_PIXEL_BGR8:
            bytes = pixels * 3;
            break;
        default:
            break;
    }
    return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

void FillPattern(int64_t format, uint32_t width, uint32_t height, unsigned phase, uint8_t* out) {
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // A diagonal ramp: one step per column, two per line, three per phase, so each new
            // phase moves the picture three pixels to the left. At x=10, y=5, phase=2 the value is
            // 10+10+6=26.
            uint32_t v = x + 2 * y + 3 * phase;
            size_t i = size_t(y) * width + x;
            switch (format) {
                case KXCC_PIXEL_MONO10:
                case KXCC_PIXEL_MONO12:
                case KXCC_PIXEL_MONO16: {
                    // The ramp wraps at the format's depth: in MONO10 the mask is 1023, so 1030
                    // becomes 6. The sample is stored low byte first.
                    uint16_t w = static_cast<uint16_t>(v & ((1u << BitsOf(format)) - 1));
                    out[2 * i] = static_cast<uint8_t>(w);
                    out[2 * i + 1] = static_cast<uint8_t>(w >> 8);
                    break;
                }
                case KXCC_PIXEL_RGB8:
                case KXCC_PIXEL_BGR8: {
                    // The channels run a third of the 256 range apart, which makes the ramp
                    // coloured. For v=200 they are 200, 29 and 114.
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

namespace {

// BT.601 full range: U (even x, from blue) or V (odd x, from red), `scale` of the difference to
// the luma in 1024ths, as the conversions read it back.
uint8_t Chroma(int component, int luma, int scale) {
    return static_cast<uint8_t>(std::clamp(128 + scale * (component - luma) / 1024, 0, 255));
}

// One pixel of colour (r, g, b) in the format's layout: a Bayer site takes its own component,
// mono formats the luma, YUV the luma and the chroma of its position in the pair.
void PutColour(int64_t format, uint32_t width, uint32_t x, uint32_t y, const uint8_t rgb[3], uint8_t* out) {
    const size_t i = size_t(y) * width + x;
    const uint8_t luma = static_cast<uint8_t>((77 * rgb[0] + 150 * rgb[1] + 29 * rgb[2] + 128) >> 8);
    switch (format) {
        case KXCC_PIXEL_MONO10:
        case KXCC_PIXEL_MONO12:
        case KXCC_PIXEL_MONO16: {
            uint16_t w = static_cast<uint16_t>(luma << (BitsOf(format) - 8));
            out[2 * i] = static_cast<uint8_t>(w);
            out[2 * i + 1] = static_cast<uint8_t>(w >> 8);
            return;
        }
        case KXCC_PIXEL_RGB8:
        case KXCC_PIXEL_BGR8: {
            bool bgr = format == KXCC_PIXEL_BGR8;
            out[3 * i] = rgb[bgr ? 2 : 0];
            out[3 * i + 1] = rgb[1];
            out[3 * i + 2] = rgb[bgr ? 0 : 2];
            return;
        }
        case KXCC_PIXEL_YUV422_8:
            out[2 * i] = luma;
            out[2 * i + 1] = Chroma(x % 2 == 0 ? rgb[2] : rgb[0], luma, x % 2 == 0 ? 577 : 730);
            return;
        case KXCC_PIXEL_BAYER_RG8:
        case KXCC_PIXEL_BAYER_GB8:
            out[i] = rgb[BayerColour(format, x, y)];
            return;
        default:
            out[i] = luma;
    }
}

// Digits 0-9, 5 columns by 7 lines, the top line first, the leftmost column in the highest bit.
constexpr uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

}  // namespace

// Eight vertical bars from white to black. The index x * 8 / width stays below 8 because x is
// below width, and it needs no width divisible by 8: at width 640, x=100 gives bar 1, yellow.
void FillBars(int64_t format, uint32_t width, uint32_t height, uint8_t* out) {
    static const uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                        {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            PutColour(format, width, x, y, kBars[uint64_t(x) * 8 / width], out);
}

// Draws n in white on a black box in the top left corner, over whatever is there, so it has to run
// after the pattern is filled.
void StampFrameNumber(int64_t format, uint32_t width, uint32_t height, uint32_t n, uint8_t* out) {
    static const uint8_t kWhite[3] = {255, 255, 255}, kBlack[3] = {0, 0, 0};
    char text[16];
    int digits = std::snprintf(text, sizeof text, "%u", n);
    // One font cell is one pixel per 96 lines of height, and at least one: 480 lines give a scale
    // of 5.
    const uint32_t scale = std::max(1u, height / 96);
    // Each digit takes five columns and a gap, plus one margin column at the left; seven lines get
    // a margin above and below. Three digits at scale 5 make a box of 95 by 45 pixels.
    const uint32_t boxWidth = (digits * 6 + 1) * scale, boxHeight = 9 * scale;
    // The box is clipped to the image, so a small frame shows only part of the number and nothing
    // is written outside it.
    for (uint32_t y = 0; y < std::min(boxHeight, height); ++y)
        for (uint32_t x = 0; x < std::min(boxWidth, width); ++x) {
            uint32_t cx = x / scale, cy = y / scale;  // in font cells, the box's margin being one cell
            // Cell 0 is the left margin, where col comes out as -1; the cx >= 1 test below rejects
            // it before col reaches the shift. Cell 8 is column 1 of the second digit, and column
            // 5 is the gap between digits.
            int d = (int(cx) - 1) / 6, col = (int(cx) - 1) % 6;
            bool lit = cx >= 1 && cy >= 1 && cy <= 7 && d < digits && col < 5 &&
                       (kDigits[text[d] - '0'][cy - 1] >> (4 - col) & 1) != 0;
            PutColour(format, width, x, y, lit ? kWhite : kBlack, out);
        }
}

}  // namespace kxemu
