// The emulated camera's drawing: shapes wait in the handle's overlay for its next frame converted
// for display (acquisition/frame_calls.cpp draws them), and the control API reads them back.
#include <algorithm>
#include <cstring>

#include "core/dispatch.h"
#include "imaging/imaging_state.h"

namespace kxemu {
namespace {

int AddShape(void* h, const Shape& shape) {
    return OnKnownHandle(h, [&](HandleRecord& r) {
        std::vector<Shape>& overlay = ImagingOf(r).overlay;
        // A viewer that draws faster than it displays is told so instead of piling up shapes.
        if (overlay.size() >= KXCC_OVERLAY_MAX_SHAPES) return KXCC_E_RESOURCE;
        overlay.push_back(shape);
        return KXCC_OK;
    });
}

Shape ShapeOf(int kind, float a, float b, float c, float d, const KXCC_COLORF& colour, uint32_t width) {
    Shape s{};
    s.kind = kind;
    s.a = a, s.b = b, s.c = c, s.d = d;
    s.red = colour.fR, s.green = colour.fG, s.blue = colour.fB, s.alpha = colour.fAlpha;
    s.lineWidth = width;
    return s;
}

}  // namespace

namespace impl {

int KX_CC_DrawRect(void* h, KXCC_RECT_INFO* r) {
    if (r == nullptr) return KXCC_E_PARAMETER;
    return AddShape(
        h, ShapeOf(KXEMU_SHAPE_RECT, r->fTop, r->fBottom, r->fLeft, r->fRight, r->stColor, r->nLineWidth));
}

int KX_CC_DrawCircle(void* h, KXCC_CIRCLE_INFO* c) {
    if (c == nullptr) return KXCC_E_PARAMETER;
    return AddShape(h, ShapeOf(KXEMU_SHAPE_CIRCLE, c->stCenterPoint.fX, c->stCenterPoint.fY, c->fR1, c->fR2,
                               c->stColor, c->nLineWidth));
}

int KX_CC_DrawLines(void* h, KXCC_LINES_INFO* l) {
    if (l == nullptr) return KXCC_E_PARAMETER;
    return AddShape(h, ShapeOf(KXEMU_SHAPE_LINE, l->stStartPoint.fX, l->stStartPoint.fY, l->stEndPoint.fX,
                               l->stEndPoint.fY, l->stColor, l->nLineWidth));
}

}  // namespace impl
}  // namespace kxemu

KXEMU_API int KxEmu_GetOverlay(void* handle, KXEMU_SHAPE* shapes, unsigned int capacity,
                                unsigned int* count) {
    if (count == nullptr || (shapes == nullptr && capacity != 0)) return KXCC_E_PARAMETER;
    return kxemu::OnKnownHandle(handle, [&](kxemu::HandleRecord& r) {
        const std::vector<kxemu::Shape>& overlay = kxemu::ImagingOf(r).overlay;
        *count = static_cast<unsigned int>(overlay.size());
        std::copy_n(overlay.begin(), std::min<size_t>(capacity, overlay.size()), shapes);
        return KXCC_OK;
    });
}
