/*
 * Turns images of many pixel formats into 8-bit mono or colour. DescribeFormat sorts a format code
 * into a layout, and CheckSource uses it to hold the stated geometry against the data before
 * pixels are converted. ConvertInto takes an HB-coded frame through HbDecode and calls itself on
 * the plain result; other sources go to ToMono or ToColour, which pick the loop for the layout. An
 * Order says where the output components go, so one loop serves the four colour outputs. The
 * optional lookup table comes last, on the finished output. Nothing is kept between calls.
 */
#include "imaging/pixels.h"

#include <algorithm>
#include <cstring>

#include "imaging/hb_codec.h"

namespace kxemu {
namespace {

uint8_t Clamp(int v) {
    return static_cast<uint8_t>(std::min(255, std::max(0, v)));
}

// Where each component goes in an output pixel; alpha < 0 when there is none.
struct Order {
    // Byte offsets within a pixel; stride is the pixel's size. ToColour also reads packed colour
    // sources through an Order, so the same table serves both directions.
    int r, g, b, alpha;
    uint32_t stride;
};

// On false the order is left unfilled and must not be read. Mono8 is an output format without an
// order, so callers test for it separately.
bool OrderOf(uint32_t format, Order* order) {
    switch (format) {
        case KXCC_PIXEL_RGB8:
            *order = {0, 1, 2, -1, 3};
            return true;
        case KXCC_PIXEL_BGR8:
            *order = {2, 1, 0, -1, 3};
            return true;
        case KXCC_PIXEL_RGBA8:
            *order = {0, 1, 2, 3, 4};
            return true;
        case KXCC_PIXEL_BGRA8:
            *order = {2, 1, 0, 3, 4};
            return true;
        default:
            return false;
    }
}

// Alpha is written as opaque. A source's own alpha is not carried over, as the callers pass three
// components.
void Put(uint8_t* px, const Order& o, uint8_t r, uint8_t g, uint8_t b) {
    px[o.r] = r;
    px[o.g] = g;
    px[o.b] = b;
    if (o.alpha >= 0) px[o.alpha] = 255;
}

// Reduces a sample to 8 bits by dropping its low bits. Two-byte samples are little-endian with the
// value in the low bits: MONO10 shifts by 2, so 1023 gives 255 and 512 gives 128. The min catches
// words with bits set above the stated depth, which would otherwise wrap in the cast.
uint8_t MonoSample(const uint8_t* in, size_t i, const FormatInfo& f) {
    if (f.bytesPerPixel == 1) return in[i];
    unsigned w = in[2 * i] | (in[2 * i + 1] << 8);
    return static_cast<uint8_t>(std::min(255u, w >> (f.bits - 8)));
}

// Nearest: each colour of the 2x2 tile that holds the pixel, green as the mean of the tile's two.
void DemosaicNearest(const SourceImage& s, const Order& o, uint8_t* out) {
    const uint32_t w = s.width, h = s.height;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Clearing the low bit finds the tile's corner: pixel (5, 2) lies in the tile at (4,
            // 2).
            uint32_t x0 = x & ~1u, y0 = y & ~1u;
            int sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
            for (uint32_t dy = 0; dy < 2 && y0 + dy < h; ++dy)
                for (uint32_t dx = 0; dx < 2 && x0 + dx < w; ++dx) {
                    int c = BayerSite(s.format, x0 + dx, y0 + dy);
                    sum[c] += s.data[size_t(y0 + dy) * w + x0 + dx];
                    ++count[c];
                }
            uint8_t rgb[3];
            // The mean is cut, not rounded: greens of 10 and 13 give 11. A tile cut off at an odd
            // edge can lack a colour; its count is then 0 and the component becomes 0.
            for (int c = 0; c < 3; ++c) rgb[c] = count[c] ? static_cast<uint8_t>(sum[c] / count[c]) : 0;
            Put(out + (size_t(y) * w + x) * o.stride, o, rgb[0], rgb[1], rgb[2]);
        }
}

// Bilinear at the image's edge: the mean of the pixel's neighbours of each missing colour that
// lie inside the image.
void BilinearEdgePixel(const SourceImage& s, uint32_t x, uint32_t y, const Order& o, uint8_t* out) {
    const uint32_t w = s.width, h = s.height;
    int sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
    const int own = BayerSite(s.format, x, y);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            // Signed 64-bit coordinates let x - 1 become -1 at the left edge instead of wrapping
            // to a huge unsigned value.
            int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            int c = BayerSite(s.format, static_cast<uint32_t>(nx), static_cast<uint32_t>(ny));
            // Keeps a green pixel from being averaged with its diagonal neighbours, which are
            // green too.
            if (c == own && (dx != 0 || dy != 0)) continue;
            sum[c] += s.data[size_t(ny) * w + size_t(nx)];
            ++count[c];
        }
    uint8_t rgb[3];
    // Half the count is added to round to nearest: 10 and 13 give (23 + 1) / 2 = 12.
    for (int c = 0; c < 3; ++c)
        rgb[c] = count[c] ? static_cast<uint8_t>((sum[c] + count[c] / 2) / count[c]) : 0;
    Put(out + (size_t(y) * w + x) * o.stride, o, rgb[0], rgb[1], rgb[2]);
}

// Bilinear: a site's own colour as it is; the others as the mean of its nearest neighbours of
// that colour (the four crosswise or diagonal ones, or the two beside or above and below).
void DemosaicBilinear(const SourceImage& s, const Order& o, uint8_t* out) {
    const uint32_t w = s.width, h = s.height;
    const uint8_t* in = s.data;
    for (uint32_t y = 0; y < h; ++y) {
        // The direct path below reads the whole 3x3 neighbourhood without bounds tests, so the
        // outer rows and columns must go to BilinearEdgePixel.
        const bool inner = y > 0 && y + 1 < h;
        for (uint32_t x = 0; x < w; ++x) {
            if (!inner || x == 0 || x + 1 >= w) {
                BilinearEdgePixel(s, x, y, o, out);
                continue;
            }
            const size_t i = size_t(y) * w + x;
            const int c = in[i];
            const int cross = in[i - 1] + in[i + 1] + in[i - w] + in[i + w];
            const int diagonal = in[i - w - 1] + in[i - w + 1] + in[i + w - 1] + in[i + w + 1];
            const int beside = in[i - 1] + in[i + 1], aboveBelow = in[i - w] + in[i + w];
            int r, g, b;
            // Around a red or blue site the crosswise neighbours are green and the diagonal ones
            // have the opposite colour. The + 2 rounds: 10, 11, 12 and 13 add up to 46 and give
            // 12.
            switch (BayerSite(s.format, x, y)) {
                case 0:
                    r = c, g = (cross + 2) / 4, b = (diagonal + 2) / 4;
                    break;
                case 2:
                    b = c, g = (cross + 2) / 4, r = (diagonal + 2) / 4;
                    break;
                default: {
                    g = c;
                    // A green site has red on one axis and blue on the other. The right neighbour
                    // settles which, as the left one is two columns away and so has the same
                    // colour.
                    bool redBeside = BayerSite(s.format, x + 1, y) == 0;
                    r = ((redBeside ? beside : aboveBelow) + 1) / 2;
                    b = ((redBeside ? aboveBelow : beside) + 1) / 2;
                }
            }
            Put(out + i * o.stride, o, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                static_cast<uint8_t>(b));
        }
    }
}

// BT.601, full range; U at even and V at odd positions of each pixel pair.
void YuyvPixel(const uint8_t* in, size_t i, uint8_t* r, uint8_t* g, uint8_t* b) {
    // Two pixels share four bytes. For i = 3 the pair starts at 2, so Y is byte 6, U byte 5 and V
    // byte 7. Pairs are counted through the image without regard to rows, which works because
    // CheckSource refuses odd widths.
    size_t pair = i & ~size_t(1);
    // The factors below are scaled by 1024 (1436 is about 1.402) and the shift removes the scale.
    // Y = 200 with V = 127 gives a red of 200 + 178 = 378, hence the clamp.
    int Y = in[2 * i], U = in[2 * pair + 1] - 128, V = in[2 * pair + 3] - 128;
    *r = Clamp(Y + (1436 * V >> 10));
    *g = Clamp(Y - ((352 * U + 731 * V) >> 10));
    *b = Clamp(Y + (1815 * U >> 10));
}

// Reads without length tests, so CheckSource must have accepted the source, and HB data must be
// decoded first. `out` needs width * height * o.stride bytes.
void ToColour(const SourceImage& s, const FormatInfo& f, const ConvertOptions& options, const Order& o,
              uint8_t* out) {
    const size_t pixels = size_t(s.width) * s.height;
    const uint8_t* in = s.data;
    switch (f.layout) {
        case Layout::Bayer:
            if (options.demosaic == Demosaic::Nearest)
                DemosaicNearest(s, o, out);
            else
                DemosaicBilinear(s, o, out);
            return;
        case Layout::Mono:
            for (size_t i = 0; i < pixels; ++i) {
                uint8_t v = MonoSample(in, i, f);
                Put(out + i * o.stride, o, v, v, v);
            }
            return;
        case Layout::Yuyv:
            for (size_t i = 0; i < pixels; ++i) {
                uint8_t r, g, b;
                YuyvPixel(in, i, &r, &g, &b);
                Put(out + i * o.stride, o, r, g, b);
            }
            return;
        default: {
            Order from;
            // The result needs no test: the layouts left for this branch are the four packed ones
            // OrderOf knows.
            OrderOf(s.format, &from);
            for (size_t i = 0; i < pixels; ++i) {
                const uint8_t* px = in + i * from.stride;
                Put(out + i * o.stride, o, px[from.r], px[from.g], px[from.b]);
            }
        }
    }
}

uint8_t Luma(uint8_t r, uint8_t g, uint8_t b) {
    // The weights add up to 256, so the shift divides by their sum and white stays 255; the 128
    // rounds.
    return static_cast<uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
}

void ToMono(const SourceImage& s, const FormatInfo& f, const ConvertOptions& options, uint8_t* out) {
    const size_t pixels = size_t(s.width) * s.height;
    if (f.layout == Layout::Mono) {
        for (size_t i = 0; i < pixels; ++i) out[i] = MonoSample(s.data, i, f);
        return;
    }
    // Other layouts pass through a temporary RGB8 image. The lookup table is not applied to it;
    // ConvertInto applies it to the grey values afterwards.
    std::vector<uint8_t> rgb(pixels * 3);
    ToColour(s, f, options, Order{0, 1, 2, -1, 3}, rgb.data());
    for (size_t i = 0; i < pixels; ++i) out[i] = Luma(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
}

}  // namespace

FormatInfo DescribeFormat(uint32_t format) {
    switch (format) {
        case KXCC_PIXEL_MONO8:
            return {Layout::Mono, 1, 8};
        case KXCC_PIXEL_MONO10:
            return {Layout::Mono, 2, 10};
        case KXCC_PIXEL_MONO12:
            return {Layout::Mono, 2, 12};
        case KXCC_PIXEL_MONO14:
            return {Layout::Mono, 2, 14};
        case KXCC_PIXEL_MONO16:
            return {Layout::Mono, 2, 16};
        case KXCC_PIXEL_BAYER_GR8:
        case KXCC_PIXEL_BAYER_RG8:
        case KXCC_PIXEL_BAYER_GB8:
        case KXCC_PIXEL_BAYER_BG8:
            return {Layout::Bayer, 1, 8};
        case KXCC_PIXEL_RGB8:
            return {Layout::Rgb, 3, 8};
        case KXCC_PIXEL_BGR8:
            return {Layout::Bgr, 3, 8};
        case KXCC_PIXEL_RGBA8:
            return {Layout::Rgba, 4, 8};
        case KXCC_PIXEL_BGRA8:
            return {Layout::Bgra, 4, 8};
        case KXCC_PIXEL_YUV422_8:
            return {Layout::Yuyv, 2, 8};
        default:
            // HB codes are recognised by having a plain counterpart. Their 0 bytes per pixel make
            // ImageBytes return 0.
            return PlainFormatOfHb(format) != 0 ? FormatInfo{Layout::Hb, 0, 8} : FormatInfo{};
    }
}

uint32_t ImageBytes(uint32_t format, uint32_t width, uint32_t height) {
    uint64_t n = 0;
    // Width times height fits in 64 bits, but the product with the pixel size may not. Mono8 at
    // 65536 x 65536 needs 2^32 bytes, one more than UINT32_MAX, and gives 0.
    if (!Multiply(uint64_t(width) * height, DescribeFormat(format).bytesPerPixel, &n) || n > UINT32_MAX)
        return 0;
    return static_cast<uint32_t>(n);
}

int CheckSource(const SourceImage& src) {
    FormatInfo f = DescribeFormat(src.format);
    if (f.layout == Layout::Unknown) return KXCC_E_NOT_SUPPORTED;
    if (src.data == nullptr || src.width == 0 || src.height == 0) return KXCC_E_PARAMETER;
    if (f.layout == Layout::Hb) {
        HbFrame frame;
        if (int status = HbDescribe(src.data, src.length, &frame)) return status;
        // The output buffer is sized from the stated geometry but filled by the frame's, so the
        // two must agree.
        return frame.width == src.width && frame.height == src.height ? KXCC_OK : KXCC_E_PARAMETER;
    }
    const uint32_t needed = ImageBytes(src.format, src.width, src.height);
    // Longer data is accepted and its surplus ignored.
    if (needed == 0 || src.length < needed) return KXCC_E_PARAMETER;
    if (f.layout == Layout::Yuyv && src.width % 2 != 0) return KXCC_E_PARAMETER;
    return KXCC_OK;
}

int BayerSite(uint32_t format, uint32_t x, uint32_t y) {
    static const int kGR[4] = {1, 0, 2, 1}, kRG[4] = {0, 1, 1, 2}, kGB[4] = {1, 2, 0, 1},
                     kBG[4] = {2, 1, 1, 0};
    const int* tile = format == KXCC_PIXEL_BAYER_GR8   ? kGR
                      : format == KXCC_PIXEL_BAYER_RG8 ? kRG
                      : format == KXCC_PIXEL_BAYER_GB8 ? kGB
                                                       : kBG;
    // The tile is stored row by row: in GR, (1, 0) is index 1, red, and (0, 1) is index 2, blue. A
    // format not named above is read as BG, so callers must pass a Bayer one.
    return tile[(y & 1) * 2 + (x & 1)];
}

bool IsOutputFormat(uint32_t format) {
    Order o;
    return format == KXCC_PIXEL_MONO8 || OrderOf(format, &o);
}

int ConvertInto(const SourceImage& src, uint32_t dstFormat, const ConvertOptions& options, uint8_t* out) {
    if (!IsOutputFormat(dstFormat)) return KXCC_E_NOT_SUPPORTED;
    if (int status = CheckSource(src)) return status;
    FormatInfo f = DescribeFormat(src.format);
    if (f.layout == Layout::Hb) {
        // The frame's description was checked against the geometry: its pixels are what it needs.
        HbFrame frame;
        std::vector<uint8_t> plain;
        if (int status = HbDecode(src.data, src.length, &frame, &plain)) return status;
        // The second call runs CheckSource again, now on the decoded bytes.
        return ConvertInto(SourceImage{frame.format, frame.width, frame.height, plain.data(), plain.size()},
                           dstFormat, options, out);
    }
    Order o;
    if (dstFormat == KXCC_PIXEL_MONO8)
        ToMono(src, f, options, out);
    else if (OrderOf(dstFormat, &o))
        ToColour(src, f, options, o, out);
    if (options.lut != nullptr) {
        const uint32_t length = ImageBytes(dstFormat, src.width, src.height);
        // Both alpha formats keep alpha at byte 3, which the loop skips so that the table leaves
        // opacity alone.
        const bool alpha = OrderOf(dstFormat, &o) && o.alpha >= 0;
        for (uint32_t i = 0; i < length; ++i)
            if (!alpha || i % 4 != 3) out[i] = options.lut[out[i]];
    }
    return KXCC_OK;
}

int ConvertImage(const SourceImage& src, uint32_t dstFormat, const ConvertOptions& options,
                 std::vector<uint8_t>* out) {
    // ConvertInto repeats these checks, but they must come before `out` is sized from the
    // geometry.
    if (!IsOutputFormat(dstFormat)) return KXCC_E_NOT_SUPPORTED;
    if (int status = CheckSource(src)) return status;
    const uint32_t length = ImageBytes(dstFormat, src.width, src.height);
    // The output can outgrow 32 bits when the source does not: 40000 x 40000 is 1.6 billion bytes
    // in Mono8 but 4.8 billion in RGB8.
    if (length == 0) return KXCC_E_PARAMETER;
    out->assign(length, 0);
    return ConvertInto(src, dstFormat, options, out->data());
}

}  // namespace kxemu
