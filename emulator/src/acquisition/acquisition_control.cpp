// The control API's side of acquisition: what a handle's camera produces, software triggers and
// the stream's statistics.
#include "acquisition/handle_acquisition.h"
#include "acquisition/pattern.h"
#include "core/registry.h"
#include "kxemu/control.h"

namespace kxemu {
namespace {

// Runs f on a known handle's record under the registry's lock.
template <typename F>
int OnRecord(void* handle, F&& f) {
    // The lock is held until OnRecord returns, so f runs under it from start to end. An unknown
    // handle never reaches f.
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = registry.FindHandle(handle);
    return r == nullptr ? KXCC_E_INVALID_HANDLE : f(*r);
}

bool IsValid(const KXEMU_IMAGE_SETTINGS& s) {
    return s.width != 0 && s.height != 0 && s.width <= 0x10000 && s.height <= 0x10000 &&
           IsSupportedFormat(s.pixelFormat) && s.frameRate >= 0 &&
           (s.pattern == KXEMU_PATTERN_RAMP || s.pattern == KXEMU_PATTERN_BARS) &&
           (s.compression == KXEMU_COMPRESSION_OFF || s.compression == KXEMU_COMPRESSION_HB) &&
           (s.pixelFormat != KXCC_PIXEL_YUV422_8 || s.width % 2 == 0) &&
           BytesPerFrame(s.pixelFormat, s.width, s.height) != 0;  // 0x10000 x 0x10000 is beyond 32 bits
}

}  // namespace
}  // namespace kxemu

using kxemu::HandleRecord;

extern "C" {

KXEMU_API int KxEmu_GetImageSettings(void* handle, KXEMU_IMAGE_SETTINGS* settings) {
    if (settings == nullptr) return KXCC_E_PARAMETER;
    return kxemu::OnRecord(handle, [&](HandleRecord& r) {
        *settings = r.image;
        return KXCC_OK;
    });
}

KXEMU_API int KxEmu_SetImageSettings(void* handle, const KXEMU_IMAGE_SETTINGS* s) {
    if (s == nullptr || !kxemu::IsValid(*s)) return KXCC_E_PARAMETER;
    return kxemu::OnRecord(handle, [&](HandleRecord& r) {
        // During a grab, frame fetches take their display conversion from r.image, so its format
        // has to stay that of the running stream.
        if (r.state == kxemu::HandleState::Grabbing) return KXCC_E_CALL_ORDER;
        r.image = *s;
        return KXCC_OK;
    });
}

KXEMU_API int KxEmu_SoftwareTrigger(void* handle) {
    // The copied pointer keeps the stream alive once the registry's lock is gone, even if a new
    // grab replaces it on the handle.
    std::shared_ptr<kxemu::Stream> stream;
    int status = kxemu::OnRecord(handle, [&](HandleRecord& r) {
        if (r.state != kxemu::HandleState::Grabbing || !r.image.triggerMode) return KXCC_E_CALL_ORDER;
        stream = kxemu::AcquisitionOf(r).CurrentStream();
        return KXCC_OK;
    });
    // Trigger runs after the registry's lock is released. A refused call leaves stream null, so
    // this test also covers the error paths.
    if (stream) stream->Trigger();
    return status;
}

KXEMU_API int KxEmu_GetStreamStats(void* handle, KXEMU_STREAM_STATS* stats) {
    if (stats == nullptr) return KXCC_E_PARAMETER;
    std::shared_ptr<kxemu::Stream> stream;
    int status = kxemu::OnRecord(handle, [&](HandleRecord& r) {
        stream = kxemu::AcquisitionOf(r).CurrentStream();
        return KXCC_OK;
    });
    // Before the first grab there is no stream, and the caller gets zeroed statistics with
    // KXCC_OK. An invalid handle leaves *stats untouched.
    if (status == KXCC_OK) *stats = stream ? stream->Stats() : KXEMU_STREAM_STATS{};
    return status;
}

KXEMU_API void KxEmu_SetInlineFetch(int on) {
    kxemu::SetInlineFetch(on != 0);
}

}  // extern "C"
