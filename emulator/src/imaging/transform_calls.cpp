// The emulated camera's transforms and corrections: rotation, flips, contrast, gamma settings and
// lens-shading calibration and correction.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/dispatch.h"
#include "imaging/imaging_state.h"

namespace kxemu {
namespace {

// Just validates the handle: the callback does nothing, so the pixel work that follows runs
// outside it.
int Known(void* h) {
    return OnKnownHandle(h, [](HandleRecord&) { return KXCC_OK; });
}

// Moves whole pixels to their turned or mirrored place. `rotation` says which set of constants
// `operation` belongs to. Source and destination must not overlap, since a pixel may be
// overwritten before it has been read.
int Transform(void* h, KX_CC_ROTATE_IMAGE_PARAM* p, int operation, bool rotation) {
    if (p == nullptr || p->pSrcData == nullptr || p->pDstBuf == nullptr) return KXCC_E_PARAMETER;
    if (int status = Known(h)) return status;
    FormatInfo f = DescribeFormat(FormatCode(p->enPixelType));
    if (f.layout == Layout::Bayer || f.layout == Layout::Yuyv || f.bytesPerPixel == 0)
        return KXCC_E_NOT_SUPPORTED;  // a turned mosaic or chroma pair would be another format
    const uint32_t w = p->nWidth, hgt = p->nHeight, bpp = f.bytesPerPixel;
    // Turning keeps the number of pixels, so this one size is both the least source length and the
    // output length.
    const uint32_t needed = ImageBytes(FormatCode(p->enPixelType), w, hgt);
    if (needed == 0 || p->nSrcDataLen < needed) return KXCC_E_PARAMETER;
    // The range test relies on the 180 constant lying between the other two.
    const bool valid = rotation ? operation >= KXCC_ROTATE_90 && operation <= KXCC_ROTATE_270
                                : operation == KXCC_FLIP_VERTICAL || operation == KXCC_FLIP_HORIZONTAL;
    if (!valid) return KXCC_E_PARAMETER;
    const bool quarter = rotation && operation != KXCC_ROTATE_180;
    const uint32_t outW = quarter ? hgt : w, outH = quarter ? w : hgt;
    // The needed length is reported here so that the caller can retry with a larger buffer; the
    // stated width and height stay as they were.
    if (p->nDstBufSize < needed) {
        p->nDstBufLen = needed;
        return KXCC_E_BUFFER_TOO_SMALL;
    }
    for (uint32_t y = 0; y < hgt; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint32_t tx = x, ty = y;
            // Clockwise: in a 3 x 2 image the output is 2 wide and 3 high, pixel (0, 0) lands at
            // (1, 0) and pixel (2, 1) at (0, 2). The 270 case is the reverse turn and sends (0, 0)
            // to (0, 2).
            if (rotation && operation == KXCC_ROTATE_90) tx = hgt - 1 - y, ty = x;
            if (rotation && operation == KXCC_ROTATE_180) tx = w - 1 - x, ty = hgt - 1 - y;
            if (rotation && operation == KXCC_ROTATE_270) tx = y, ty = w - 1 - x;
            if (!rotation && operation == KXCC_FLIP_VERTICAL) ty = hgt - 1 - y;
            if (!rotation && operation == KXCC_FLIP_HORIZONTAL) tx = w - 1 - x;
            // Rows of the output are outW pixels long, not w, which matters for quarter turns.
            // Copying bpp bytes keeps two-byte mono samples whole.
            std::memcpy(p->pDstBuf + (size_t(ty) * outW + tx) * bpp, p->pSrcData + (size_t(y) * w + x) * bpp,
                        bpp);
        }
    // The caller's geometry is overwritten on success, swapped after a quarter turn.
    p->nWidth = outW;
    p->nHeight = outH;
    p->nDstBufLen = needed;
    return KXCC_OK;
}

// ---- Lens shading ----

// The calibration: this header, then one float gain per section and channel, sections line by line.
struct CalibHeader {
    // Four characters and six 32-bit fields make 28 bytes without padding. The struct is copied
    // raw into the caller's buffer in the host's byte order, and its size is the offset of the
    // gains, so a change here breaks existing calibrations.
    char magic[4];
    uint32_t width, height, format, sectionsAcross, sectionsDown, channels;
};
constexpr char kCalibMagic[4] = {'K', 'X', 'L', 'S'};

// Channels of a pixel: Bayer by its site in the 2x2 tile, colour by component, or one for all.
uint32_t ChannelCount(const FormatInfo& f, bool single) {
    // Bayer has four channels rather than three because the two greens of a tile are calibrated
    // apart.
    if (single || f.layout == Layout::Mono) return 1;
    return f.layout == Layout::Bayer ? 4 : 3;
}

uint32_t ChannelOf(const FormatInfo& f, uint32_t channels, uint64_t x, uint64_t y, uint32_t component) {
    if (channels == 1) return 0;
    // For Bayer the site's position in the tile decides, not its colour, so the same code serves
    // the four patterns. `component` matters for packed colour only.
    return f.layout == Layout::Bayer ? static_cast<uint32_t>((y & 1) * 2 + (x & 1)) : component;
}

bool LscFormat(const FormatInfo& f) {
    // What passes has one byte per sample, which lets Calibrate and Correct index the buffers
    // directly. Deeper mono and formats with alpha are refused.
    return f.bytesPerPixel != 0 &&
           (f.layout == Layout::Mono
                ? f.bytesPerPixel == 1
                : f.layout == Layout::Bayer || f.layout == Layout::Rgb || f.layout == Layout::Bgr);
}

int Calibrate(KX_CC_LSC_CALIB_PARAM* p) {
    const uint32_t format = FormatCode(p->enPixelType);
    FormatInfo f = DescribeFormat(format);
    if (!LscFormat(f)) return KXCC_E_NOT_SUPPORTED;
    const uint32_t w = p->nWidth, hgt = p->nHeight;
    const uint32_t needed = ImageBytes(format, w, hgt);
    // Zero stands for a default: 16 sections each way and, below, the whole section as the
    // measured share.
    const uint32_t across = p->nSecNumW ? p->nSecNumW : 16, down = p->nSecNumH ? p->nSecNumH : 16;
    const uint32_t share = p->nPadCoef ? p->nPadCoef : 100;
    // No more sections than pixels in either direction, so that a section is at least one pixel
    // wide and high. With the default of 16, a smaller image is therefore refused.
    if (needed == 0 || p->nSrcBufLen < needed || across > 64 || down > 64 || across > w || down > hgt ||
        share > 100 || p->nCalibMethod > 1 || p->nTargetGray > 255)
        return KXCC_E_PARAMETER;
    const uint32_t channels = ChannelCount(f, p->nCalibMethod == 1);
    // With the limit of 64 sections each way and four channels this is at most 28 + 4 * 64 * 64 *
    // 4 = 65564 bytes, so it cannot overflow.
    const uint32_t length = sizeof(CalibHeader) + 4 * across * down * channels;
    // Set before the size test, so a caller whose buffer is too small learns the length it needs.
    p->nCalibBufLen = length;
    if (p->nCalibBufSize < length) return KXCC_E_BUFFER_TOO_SMALL;
    std::vector<double> sum(size_t(across) * down * channels), count(sum.size());
    const uint32_t components = f.layout == Layout::Mono || f.layout == Layout::Bayer ? 1 : 3;
    for (uint32_t sy = 0; sy < down; ++sy)
        for (uint32_t sx = 0; sx < across; ++sx) {
            // The central share of the section, at least one pixel; in 64 bits, as a section's
            // edge is its index times the image's size.
            const uint64_t x0 = uint64_t(sx) * w / across, x1 = (uint64_t(sx) + 1) * w / across;
            // One section's end is the next one's start, so uneven sizes leave no gaps: 100 lines
            // in 16 sections split at 0, 6, 12, 18, 25 and so on.
            const uint64_t y0 = uint64_t(sy) * hgt / down, y1 = (uint64_t(sy) + 1) * hgt / down;
            // The margin left out on each side: a section 100 pixels wide with a share of 50 loses
            // 100 * 50 / 200 = 25 at each end and is measured over the middle 50.
            const uint64_t mx = (x1 - x0) * (100 - share) / 200, my = (y1 - y0) * (100 - share) / 200;
            for (uint64_t y = y0 + my; y < std::max(y0 + my + 1, y1 - my); ++y)
                for (uint64_t x = x0 + mx; x < std::max(x0 + mx + 1, x1 - mx); ++x)
                    for (uint32_t c = 0; c < components; ++c) {
                        // Sections line by line, then channels within a section; GainAt must index
                        // the same way.
                        size_t at = (size_t(sy) * across + sx) * channels + ChannelOf(f, channels, x, y, c);
                        sum[at] += p->pSrcBuf[(y * w + x) * components + c];
                        count[at] += 1;
                    }
        }
    std::vector<double> target(channels, p->nTargetGray);
    // Sums become means, and the target is settled over the whole image, before any gain is
    // computed; the loops cannot be merged.
    for (size_t i = 0; i < sum.size(); ++i) {
        sum[i] = count[i] > 0 ? sum[i] / count[i] : 0;
        // Without a given grey the brightest section's mean is the target of its channel, so
        // darker sections are raised to it: means of 100 and 200 give gains of 2 and 1.
        if (p->nTargetGray == 0) target[i % channels] = std::max(target[i % channels], sum[i]);
    }
    CalibHeader header{{}, w, hgt, format, across, down, channels};
    std::memcpy(header.magic, kCalibMagic, 4);
    std::memcpy(p->pCalibBuf, &header, sizeof header);
    for (size_t i = 0; i < sum.size(); ++i) {
        // A mean below 1 counts as 1, which avoids dividing by zero in a black section.
        float gain = static_cast<float>(target[i % channels] / std::max(sum[i], 1.0));
        // Copied bytewise, as the caller's buffer need not be aligned for floats.
        std::memcpy(p->pCalibBuf + sizeof header + 4 * i, &gain, 4);
    }
    return KXCC_OK;
}

// The gain at a pixel: bilinear between the sections' centres, held at the edges.
float GainAt(const std::vector<float>& gains, const CalibHeader& c, uint32_t channel, float x, float y) {
    // Subtracting 0.5 puts whole numbers at section centres. With 4 sections over 100 pixels, x =
    // 12.5 gives 0, the first centre, and x = 25 gives 0.5, halfway to the second. The clamp holds
    // the outer gains flat beyond the outer centres.
    float fx = std::clamp(x * c.sectionsAcross / c.width - 0.5f, 0.0f, float(c.sectionsAcross - 1));
    float fy = std::clamp(y * c.sectionsDown / c.height - 0.5f, 0.0f, float(c.sectionsDown - 1));
    uint32_t ix = std::min<uint32_t>(static_cast<uint32_t>(fx), c.sectionsAcross - 1);
    uint32_t iy = std::min<uint32_t>(static_cast<uint32_t>(fy), c.sectionsDown - 1);
    // In the last section the neighbour is the section itself, so the blend stays inside the
    // table.
    uint32_t jx = std::min(ix + 1, c.sectionsAcross - 1), jy = std::min(iy + 1, c.sectionsDown - 1);
    float tx = fx - ix, ty = fy - iy;
    auto g = [&](uint32_t sx, uint32_t sy) {
        return gains[(size_t(sy) * c.sectionsAcross + sx) * c.channels + channel];
    };
    return (g(ix, iy) * (1 - tx) + g(jx, iy) * tx) * (1 - ty) + (g(ix, jy) * (1 - tx) + g(jx, jy) * tx) * ty;
}

int Correct(KX_CC_LSC_CORRECT_PARAM* p) {
    const uint32_t format = FormatCode(p->enPixelType);
    FormatInfo f = DescribeFormat(format);
    if (!LscFormat(f)) return KXCC_E_NOT_SUPPORTED;
    CalibHeader c;
    if (p->nCalibBufLen < sizeof c) return KXCC_E_PARAMETER;
    std::memcpy(&c, p->pCalibBuf, sizeof c);
    const uint32_t needed = ImageBytes(format, p->nWidth, p->nHeight);
    // The calibration comes from the caller, so its header must match this image exactly. Its
    // channels may be 1 or the format's own count. The section limits are tested before their
    // product is used to check the buffer's length.
    if (std::memcmp(c.magic, kCalibMagic, 4) != 0 || c.width != p->nWidth || c.height != p->nHeight ||
        c.format != format || c.sectionsAcross == 0 || c.sectionsDown == 0 || c.sectionsAcross > 64 ||
        c.sectionsDown > 64 || c.channels != ChannelCount(f, c.channels == 1) ||
        p->nCalibBufLen < sizeof c + 4ull * c.sectionsAcross * c.sectionsDown * c.channels)
        return KXCC_E_PARAMETER;
    if (needed == 0 || p->nSrcBufLen < needed) return KXCC_E_PARAMETER;
    p->nDstBufLen = needed;
    if (p->nDstBufSize < needed) return KXCC_E_BUFFER_TOO_SMALL;
    std::vector<float> gains(size_t(c.sectionsAcross) * c.sectionsDown * c.channels);
    // Copied out for alignment, and so that the gains no longer depend on the caller's buffer.
    std::memcpy(gains.data(), p->pCalibBuf + sizeof c, gains.size() * 4);
    const uint32_t components = f.layout == Layout::Mono || f.layout == Layout::Bayer ? 1 : 3;
    for (uint32_t y = 0; y < c.height; ++y)
        for (uint32_t x = 0; x < c.width; ++x)
            for (uint32_t k = 0; k < components; ++k) {
                size_t at = (size_t(y) * c.width + x) * components + k;
                // The half pixel asks for the gain at the pixel's centre. Source and destination
                // may be the same buffer, as an output byte depends on no other source byte.
                float gain = GainAt(gains, c, ChannelOf(f, c.channels, x, y, k), x + 0.5f, y + 0.5f);
                p->pDstBuf[at] =
                    static_cast<uint8_t>(std::clamp(std::lround(p->pSrcBuf[at] * gain), 0L, 255L));
            }
    return KXCC_OK;
}

}  // namespace

namespace impl {

// p must be tested here, as its angle is read before Transform gets to its own test.
int KX_CC_RotateImage(void* h, KX_CC_ROTATE_IMAGE_PARAM* p) {
    return p == nullptr ? KXCC_E_PARAMETER : Transform(h, p, p->enRotationAngle, true);
}

int KX_CC_FlipImage(void* h, KX_CC_FLIP_IMAGE_PARAM* p) {
    return p == nullptr ? KXCC_E_PARAMETER : Transform(h, p, p->enFlipType, false);
}

// 8-bit samples move away from or toward mid-grey by the factor in percent; alpha stays.
int KX_CC_ImageContrast(void* h, KX_CC_CONTRAST_PARAM* p) {
    if (p == nullptr || p->pSrcBuf == nullptr || p->pDstBuf == nullptr) return KXCC_E_PARAMETER;
    if (int status = Known(h)) return status;
    const uint32_t format = FormatCode(p->enPixelType);
    FormatInfo f = DescribeFormat(format);
    if (f.layout == Layout::Unknown || f.layout == Layout::Hb || f.layout == Layout::Yuyv ||
        (f.layout == Layout::Mono && f.bytesPerPixel != 1))
        return KXCC_E_NOT_SUPPORTED;
    const uint32_t needed = ImageBytes(format, p->nWidth, p->nHeight);
    // The cap on the factor also keeps the product below small: at most 128 * 1000.
    if (needed == 0 || p->nSrcBufLen < needed || p->nContrastFactor > 1000) return KXCC_E_PARAMETER;
    p->nDstBufLen = needed;
    if (p->nDstBufSize < needed) return KXCC_E_BUFFER_TOO_SMALL;
    const bool alpha = f.layout == Layout::Rgba || f.layout == Layout::Bgra;
    const int factor = static_cast<int>(p->nContrastFactor);
    for (uint32_t i = 0; i < needed; ++i) {
        int v = p->pSrcBuf[i];
        // 100 leaves a sample as it is and 0 makes it 128. At 200, a sample of 100 becomes 128 -
        // 28 * 2 = 72.
        p->pDstBuf[i] = alpha && i % 4 == 3
                            ? static_cast<uint8_t>(v)
                            : static_cast<uint8_t>(std::clamp(128 + (v - 128) * factor / 100, 0, 255));
    }
    return KXCC_OK;
}

int KX_CC_SetGammaValue(void* h, int64_t pixelType, float gamma) {
    const uint32_t format = FormatCode(pixelType);
    return OnKnownHandle(h, [&](HandleRecord& r) {
        Layout layout = DescribeFormat(format).layout;
        if (layout == Layout::Unknown || layout == Layout::Hb) return KXCC_E_NOT_SUPPORTED;
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        if (!(gamma >= 0.1f && gamma <= 4.0f)) return KXCC_E_PARAMETER;
        // Kept per 32-bit format code; setting a format again replaces its value.
        ImagingOf(r).gamma[format] = gamma;
        return KXCC_OK;
    });
}

int KX_CC_SetBayerGammaParam(void* h, KX_CC_BAYER_GAMMA_PARAM* p) {
    if (p == nullptr) return KXCC_E_PARAMETER;
    return OnKnownHandle(h, [&](HandleRecord& r) {
        ImagingState& state = ImagingOf(r);
        switch (p->enGammaType) {
            case KXCC_GAMMA_NONE:
                // Only the type changes; an earlier value or curve stays stored.
                state.bayerGammaType = KXCC_GAMMA_NONE;
                return KXCC_OK;
            case KXCC_GAMMA_VALUE:
                // Tested before anything is stored, so a refused value leaves the previous setting
                // in force.
                if (!(p->fGammaValue >= 0.1f && p->fGammaValue <= 4.0f)) return KXCC_E_PARAMETER;
                state.bayerGammaType = KXCC_GAMMA_VALUE;
                r.settings.bayerGamma = p->fGammaValue;
                return KXCC_OK;
            case KXCC_GAMMA_USER_CURVE:
                if (p->pGammaCurveBuf == nullptr || p->nGammaCurveBufLen < state.bayerCurve.size())
                    return KXCC_E_PARAMETER;
                // The curve is copied, so the caller may free its buffer; bytes beyond the table's
                // size are ignored.
                std::memcpy(state.bayerCurve.data(), p->pGammaCurveBuf, state.bayerCurve.size());
                state.bayerGammaType = KXCC_GAMMA_USER_CURVE;
                return KXCC_OK;
            default:
                return KXCC_E_PARAMETER;
        }
    });
}

int KX_CC_LSCCalib(void* h, KX_CC_LSC_CALIB_PARAM* p) {
    if (p == nullptr || p->pSrcBuf == nullptr || p->pCalibBuf == nullptr) return KXCC_E_PARAMETER;
    if (int status = Known(h)) return status;
    // Calibrate allocates its sums, and Correct its gains, so both run inside the out-of-memory
    // wrapper.
    return OrOutOfMemory([&] { return Calibrate(p); });
}

int KX_CC_LSCCorrect(void* h, KX_CC_LSC_CORRECT_PARAM* p) {
    if (p == nullptr || p->pSrcBuf == nullptr || p->pDstBuf == nullptr || p->pCalibBuf == nullptr)
        return KXCC_E_PARAMETER;
    if (int status = Known(h)) return status;
    return OrOutOfMemory([&] { return Correct(p); });
}

}  // namespace impl
}  // namespace kxemu
