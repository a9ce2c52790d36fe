/*
 * Supplies the per-handle imaging settings and draws overlay shapes onto 3-byte pixels. The
 * settings side creates a handle's state on first use and boils its gamma and demosaic choices
 * down to a self-contained Conversion. The drawing side takes the waiting shapes off the handle,
 * then for each one clips its reach to the image, measures every pixel in that box against the
 * outline and blends those within half the line width. Functions that take a HandleRecord touch
 * shared state and need the registry's lock; drawing works only on what it is passed.
 */
#include "imaging/imaging_state.h"

#include <algorithm>
#include <cmath>

#include "imaging/recorder.h"

namespace kxemu {
namespace {

// Tabulates 255 * (i / 255)^(1 / gamma), so a gamma above 1 brightens the mid-tones: with gamma 2,
// entry 64 becomes 128. For a positive gamma, 0 and 255 map to themselves.
void FillGamma(float gamma, std::array<uint8_t, 256>* lut) {
    for (int i = 0; i < 256; ++i)
        (*lut)[i] = static_cast<uint8_t>(std::lround(255.0 * std::pow(i / 255.0, 1.0 / gamma)));
}

// Pixel bounds of a shape's reach, clipped to the image; empty when it lies outside.
struct Box {
    int64_t x0, y0, x1, y1;  // inclusive
    bool Empty() const { return x0 > x1 || y0 > y1; }
};

Box Clip(float left, float top, float right, float bottom, uint32_t width, uint32_t height) {
    // The sum is also non-finite when a bound is infinite, so one test covers all four.
    if (!std::isfinite(left + top + right + bottom)) return Box{0, 0, -1, -1};  // NaN draws nothing
    auto lo = [](float v, uint32_t limit) {
        // Clamping comes before the cast because converting a float outside int64_t's range is
        // undefined. The limits -1 and `limit` lie just outside the image, so a shape wholly
        // beyond an edge stays outside.
        return static_cast<int64_t>(std::clamp(std::floor(v), -1.0f, static_cast<float>(limit)));
    };
    auto hi = [](float v, uint32_t limit) {
        return static_cast<int64_t>(std::clamp(std::ceil(v), -1.0f, static_cast<float>(limit)));
    };
    Box b{lo(left, width), lo(top, height), hi(right, width), hi(bottom, height)};
    b.x0 = std::max<int64_t>(b.x0, 0);
    b.y0 = std::max<int64_t>(b.y0, 0);
    // For a width of 100, a shape from 120 to 130 gets x0 = 100 and x1 = 99, which Empty() reports
    // as nothing to draw.
    b.x1 = std::min<int64_t>(b.x1, int64_t(width) - 1);
    b.y1 = std::min<int64_t>(b.y1, int64_t(height) - 1);
    return b;
}

struct Canvas {
    uint8_t* pixels;
    uint32_t width, height;
    bool bgr;

    // Mixes the shape's colour into one pixel. The position is not tested, so it must come from a
    // clipped box. At alpha 0.5 a channel of 100 under full colour becomes 178.
    void Blend(int64_t x, int64_t y, const Shape& s) {
        uint8_t* px = pixels + (size_t(y) * width + size_t(x)) * 3;
        const float alpha = std::clamp(s.alpha, 0.0f, 1.0f);
        const float colour[3] = {s.red, s.green, s.blue};
        for (int c = 0; c < 3; ++c) {
            float target = std::clamp(colour[c], 0.0f, 1.0f) * 255.0f;
            // Colours are held red first, so a blue-first pixel is indexed from the other end.
            uint8_t& v = px[bgr ? 2 - c : c];
            v = static_cast<uint8_t>(std::lround(v * (1.0f - alpha) + target * alpha));
        }
    }
};

// A line width of 0 counts as 1, giving 0.5: a horizontal line at y = 10 then covers row 10 alone.
float HalfWidth(const Shape& s) {
    return std::max(1u, s.lineWidth) / 2.0f;
}

float SegmentDistance(float px, float py, float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    const float length2 = dx * dx + dy * dy;
    // `t` is the position of the nearest point along the segment. A zero-length segment would
    // divide by zero, so it takes t = 0 and acts as a point.
    float t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0.0f;
    // Holding `t` within the segment measures beyond its ends from the end point, which gives
    // lines round caps.
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

void DrawLine(Canvas& canvas, const Shape& s, float x0, float y0, float x1, float y1) {
    const float half = HalfWidth(s);
    Box b = Clip(std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half,
                 std::max(y0, y1) + half, canvas.width, canvas.height);
    if (b.Empty()) return;
    for (int64_t y = b.y0; y <= b.y1; ++y)
        for (int64_t x = b.x0; x <= b.x1; ++x)
            if (SegmentDistance(float(x), float(y), x0, y0, x1, y1) <= half) canvas.Blend(x, y, s);
}

// Each pixel once, though the four edges meet at the corners.
void DrawRect(Canvas& canvas, const Shape& s) {
    // `a` and `b` are rows while `c` and `d` are columns; either order within a pair will do.
    const float top = std::min(s.a, s.b), bottom = std::max(s.a, s.b);
    const float left = std::min(s.c, s.d), right = std::max(s.c, s.d);
    const float half = HalfWidth(s);
    Box b = Clip(left - half, top - half, right + half, bottom + half, canvas.width, canvas.height);
    if (b.Empty()) return;
    for (int64_t y = b.y0; y <= b.y1; ++y)
        for (int64_t x = b.x0; x <= b.x1; ++x) {
            const float px = float(x), py = float(y);
            // Taking the smallest of the four distances before blending keeps a translucent corner
            // from being blended twice.
            const float d = std::min({SegmentDistance(px, py, left, top, right, top),
                                      SegmentDistance(px, py, left, bottom, right, bottom),
                                      SegmentDistance(px, py, left, top, left, bottom),
                                      SegmentDistance(px, py, right, top, right, bottom)});
            if (d <= half) canvas.Blend(x, y, s);
        }
}

// The distance to the ellipse by its implicit function over its gradient, near enough for an outline.
void DrawEllipse(Canvas& canvas, const Shape& s) {
    const float cx = s.a, cy = s.b, rx = std::fabs(s.c), ry = std::fabs(s.d);
    const float half = HalfWidth(s);
    // With a zero radius the divisions below would fail, so the flat ellipse is drawn as the line
    // it collapses to.
    if (rx == 0 || ry == 0) {
        DrawLine(canvas, s, cx - rx, cy - ry, cx + rx, cy + ry);
        return;
    }
    Box b = Clip(cx - rx - half, cy - ry - half, cx + rx + half, cy + ry + half, canvas.width, canvas.height);
    if (b.Empty()) return;
    for (int64_t y = b.y0; y <= b.y1; ++y)
        for (int64_t x = b.x0; x <= b.x1; ++x) {
            const float dx = float(x) - cx, dy = float(y) - cy;
            const float f = dx * dx / (rx * rx) + dy * dy / (ry * ry) - 1.0f;
            const float gx = 2 * dx / (rx * rx), gy = 2 * dy / (ry * ry);
            const float gradient = std::hypot(gx, gy);
            // For a circle of radius 10, a pixel 12 from the centre gives 0.44 / 0.24, about 1.8
            // instead of the true 2. At the centre the gradient is 0, and the smaller radius is
            // the exact distance.
            const float d = gradient > 0 ? std::fabs(f) / gradient : std::min(rx, ry);
            if (d <= half) canvas.Blend(x, y, s);
        }
}

}  // namespace

ImagingState& ImagingOf(HandleRecord& r) {
    if (r.imaging == nullptr) r.imaging = std::make_shared<ImagingState>();
    return *r.imaging;
}

// Picks at most one gamma table. For Bayer sources the user curve or the handle's Bayer gamma
// wins; otherwise the gamma set for the source format applies. A gamma of 1.0 leaves hasLut false,
// which spares the table pass.
Conversion ConversionOf(HandleRecord& r, uint32_t sourceFormat) {
    ImagingState& state = ImagingOf(r);
    Conversion c;
    c.demosaic = r.settings.bayerCvtQuality == 0 ? Demosaic::Nearest : Demosaic::Bilinear;
    FormatInfo f = DescribeFormat(sourceFormat);
    if (f.layout == Layout::Bayer) {
        if (state.bayerGammaType == KXCC_GAMMA_USER_CURVE) {
            c.hasLut = true;
            c.lut = state.bayerCurve;
            return c;
        }
        if (state.bayerGammaType == KXCC_GAMMA_VALUE && r.settings.bayerGamma != 1.0f) {
            c.hasLut = true;
            FillGamma(r.settings.bayerGamma, &c.lut);
            return c;
        }
    }
    auto g = state.gamma.find(sourceFormat);
    if (g != state.gamma.end() && g->second != 1.0f) {
        c.hasLut = true;
        FillGamma(g->second, &c.lut);
    }
    return c;
}

std::vector<Shape> TakeOverlay(HandleRecord& r) {
    // Reads the pointer directly, since ImagingOf would create a state just to find it empty.
    if (r.imaging == nullptr) return {};
    std::vector<Shape> shapes;
    shapes.swap(r.imaging->overlay);
    return shapes;
}

void DrawShapes(const std::vector<Shape>& shapes, uint8_t* pixels, uint32_t width, uint32_t height,
                bool bgr) {
    Canvas canvas{pixels, width, height, bgr};
    // Shapes are blended in list order, so later ones lie over earlier ones; a kind not listed
    // here draws nothing.
    for (const Shape& s : shapes) {
        switch (s.kind) {
            case KXEMU_SHAPE_RECT:
                DrawRect(canvas, s);
                break;
            case KXEMU_SHAPE_CIRCLE:
                DrawEllipse(canvas, s);
                break;
            case KXEMU_SHAPE_LINE:
                DrawLine(canvas, s, s.a, s.b, s.c, s.d);
                break;
        }
    }
}

}  // namespace kxemu
