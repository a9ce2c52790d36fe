// The emulated camera's recording: KX_CC_StartRecord, KX_CC_InputOneFrame and KX_CC_StopRecord on
// an open handle. Frames are coded and written outside the registry's lock.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/dispatch.h"
#include "imaging/hb_codec.h"
#include "imaging/recorder.h"

namespace kxemu {
namespace {

// The open handle's recording state, or why there is none to use.
template <typename F>
int OnOpenHandle(void* h, F&& f) {
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = nullptr;
    Device* d = nullptr;
    if (int status = registry.FindUsable(h, &r, &d)) return status;
    if (r->state != HandleState::Open && r->state != HandleState::Grabbing) return KXCC_E_CALL_ORDER;
    return f(*r);
}

// The quality that keeps the stream near its bit rate: JPEG takes roughly quality / 40 bits a pixel.
int QualityFor(const KX_CC_RECORD_PARAM& p) {
    if (p.nBitRate == 0) return 90;
    double bitsPerPixel = p.nBitRate * 1000.0 / p.fFrameRate / (double(p.nWidth) * p.nHeight);
    return static_cast<int>(std::clamp(std::lround(bitsPerPixel * 40), 10L, 95L));
}

}  // namespace

namespace impl {

int KX_CC_StartRecord(void* h, KX_CC_RECORD_PARAM* p) {
    if (p == nullptr || p->strFilePath == nullptr || p->strFilePath[0] == '\0') return KXCC_E_PARAMETER;
    const uint32_t format = FormatCode(p->enPixelType);
    std::string path = p->strFilePath;  // the caller's characters are lent for the call only
    return OnOpenHandle(h, [&](HandleRecord& r) {
        ImagingState& state = ImagingOf(r);
        if (state.recorder != nullptr) return KXCC_E_CALL_ORDER;
        if (p->enRecordFmtType != KXCC_RECORD_AVI) return KXCC_E_NOT_SUPPORTED;
        Layout layout = DescribeFormat(format).layout;
        if (layout == Layout::Unknown) return KXCC_E_NOT_SUPPORTED;
        // A frame of the geometry must fit in a frame's 32-bit length, whatever its coding.
        const uint32_t plain = PlainFormatOfHb(format);
        if (p->nWidth == 0 || p->nHeight == 0 || !(p->fFrameRate >= 0.1f && p->fFrameRate <= 1000.0f) ||
            (layout == Layout::Yuyv && p->nWidth % 2 != 0) ||
            ImageBytes(plain != 0 ? plain : format, p->nWidth, p->nHeight) == 0)
            return KXCC_E_PARAMETER;
        Recorder::Format f{format, p->nWidth, p->nHeight, p->fFrameRate, QualityFor(*p)};
        return Recorder::Start(path, f, &state.recorder);
    });
}

int KX_CC_InputOneFrame(void* h, KX_CC_INPUT_FRAME_INFO* frame) {
    if (frame == nullptr || frame->pData == nullptr) return KXCC_E_PARAMETER;
    std::shared_ptr<Recorder> recorder;
    Conversion conversion;
    int status = OnOpenHandle(h, [&](HandleRecord& r) {
        recorder = ImagingOf(r).recorder;
        if (recorder == nullptr) return KXCC_E_CALL_ORDER;
        conversion = ConversionOf(r, recorder->PixelFormat());
        return KXCC_OK;
    });
    if (status != KXCC_OK) return status;
    return OrOutOfMemory([&] { return recorder->AddFrame(frame->pData, frame->nDataLen, conversion); });
}

int KX_CC_StopRecord(void* h) {
    std::shared_ptr<Recorder> recorder;
    int status = OnOpenHandle(h, [&](HandleRecord& r) {
        recorder.swap(ImagingOf(r).recorder);
        return recorder == nullptr ? KXCC_E_CALL_ORDER : KXCC_OK;
    });
    if (status != KXCC_OK) return status;
    return recorder->Finish();
}

}  // namespace impl
}  // namespace kxemu
