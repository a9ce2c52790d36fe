// Synchronous frames: fetch into the caller's buffer (raw or converted), lend and take back.
#include <cstring>
#include <mutex>

#include "acquisition/handle_acquisition.h"
#include "acquisition/pattern.h"
#include "core/dispatch.h"
#include "core/registry.h"
#include "imaging/imaging_state.h"
#include "imaging/pixels.h"

namespace kxemu {
namespace {

// The running stream of a grabbing handle, or the status that says why there is none; and the
// handle's conversion of its frames for display.
int RunningStream(void* h, std::shared_ptr<Stream>* out, Conversion* display = nullptr) {
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = nullptr;
    Device* d = nullptr;
    if (int status = registry.FindUsable(h, &r, &d)) return status;
    if (r->state != HandleState::Grabbing) return KXCC_E_CALL_ORDER;
    *out = AcquisitionOf(*r).CurrentStream();
    if (display != nullptr) *display = ConversionOf(*r, FormatCode(r->image.pixelFormat));
    return KXCC_OK;
}

// The shapes waiting on the handle go into this frame, and the overlay is empty again.
void DrawOverlay(void* h, uint8_t* pixels, uint32_t width, uint32_t height, bool bgr) {
    std::vector<Shape> shapes;
    OnKnownHandle(h, [&](HandleRecord& r) {
        shapes = TakeOverlay(r);
        return KXCC_OK;
    });
    if (!shapes.empty()) DrawShapes(shapes, pixels, width, height, bgr);
}

enum class Output { Raw, Rgb, Bgr };

int Fetch(void* h, unsigned char* buf, unsigned int size, KX_FRAME_OUT_INFO* info, unsigned int ms,
          Output out) {
    if (buf == nullptr || info == nullptr) return KXCC_E_PARAMETER;
    std::shared_ptr<Stream> stream;
    Conversion display;
    if (int status = RunningStream(h, &stream, &display)) return status;
    std::unique_lock<std::mutex> lock(stream->mutex);
    FrameNode* node = stream->Wait(ms, false, lock);
    if (node == nullptr) return KXCC_E_NO_DATA;
    const KX_FRAME_OUT_INFO& frame = node->info;
    // In 64 bits, so that no geometry wraps to a size that fits; ImageBytes is 0 beyond 32 bits.
    const uint32_t needed = out == Output::Raw
                                ? frame.frameLen
                                : ImageBytes(KXCC_PIXEL_RGB8, frame.ExtendWidth, frame.ExtendHeight);
    if (frame.frameLen == 0 || node->data == nullptr || needed == 0) {
        // No pixels, or more than a buffer can be told of: not a frame to hand out.
        stream->PopHead();
        stream->Release(node);
        return frame.frameLen == 0 || node->data == nullptr ? KXCC_E_NO_DATA : KXCC_E_NOT_SUPPORTED;
    }
    int64_t deliveredFormat = out == Output::Raw   ? frame.pixelType
                              : out == Output::Rgb ? KXCC_PIXEL_RGB8
                                                   : KXCC_PIXEL_BGR8;
    if (size < needed) {
        // Describe the waiting frame and keep it queued, so the caller can size a buffer for it.
        std::memset(info, 0, sizeof *info);
        info->width = frame.width;
        info->height = frame.height;
        info->ExtendWidth = frame.ExtendWidth;
        info->ExtendHeight = frame.ExtendHeight;
        info->pixelType = deliveredFormat;
        info->frameLen = needed;
        node->described = true;
        return KXCC_E_BUFFER_TOO_SMALL;
    }
    stream->PopHead();
    int converted = KXCC_OK;
    if (out == Output::Raw) {
        std::memcpy(buf, node->data, needed);
        stream->CountCopy(needed);
    } else
        converted = ConvertInto(SourceImage{FormatCode(frame.pixelType), frame.ExtendWidth,
                                            frame.ExtendHeight, node->data, frame.frameLen},
                                static_cast<uint32_t>(deliveredFormat), display.Options(), buf);
    *info = frame;
    info->pixelType = deliveredFormat;
    info->frameLen = needed;
    // The chunks outlive the node, which the producer may refill at once.
    std::memcpy(stream->lastChunks, node->chunks, sizeof stream->lastChunks);
    std::memcpy(stream->lastChunkPayload, node->chunkPayload, sizeof stream->lastChunkPayload);
    for (unsigned i = 0; i < node->chunkCount; ++i)
        stream->lastChunks[i].pChunkData =
            stream->lastChunkPayload + (node->chunks[i].pChunkData - node->chunkPayload);
    info->chuckInfos = node->chunkCount ? stream->lastChunks : nullptr;
    stream->Release(node);
    lock.unlock();  // the registry's lock is taken before a stream's, never after
    if (converted != KXCC_OK) return converted;
    if (out != Output::Raw) DrawOverlay(h, buf, info->ExtendWidth, info->ExtendHeight, out == Output::Bgr);
    return KXCC_OK;
}

}  // namespace

namespace impl {

int KX_CC_GetOneFrameTimeout(void* h, unsigned char* buf, unsigned int size, KX_FRAME_OUT_INFO* info,
                             unsigned int ms) {
    return Fetch(h, buf, size, info, ms, Output::Raw);
}

int KX_CC_GetImageForRGB(void* h, unsigned char* buf, unsigned int size, KX_FRAME_OUT_INFO* info,
                         unsigned int ms) {
    return Fetch(h, buf, size, info, ms, Output::Rgb);
}

int KX_CC_GetImageForBGR(void* h, unsigned char* buf, unsigned int size, KX_FRAME_OUT_INFO* info,
                         unsigned int ms) {
    return Fetch(h, buf, size, info, ms, Output::Bgr);
}

int KX_CC_GetImageBuffer(void* h, KX_FRAME_OUT* frame, unsigned int ms) {
    if (frame == nullptr) return KXCC_E_PARAMETER;
    std::shared_ptr<Stream> stream;
    if (int status = RunningStream(h, &stream)) return status;
    std::unique_lock<std::mutex> lock(stream->mutex);
    FrameNode* node = stream->Wait(ms, true, lock);
    if (node == nullptr) return KXCC_E_NO_DATA;
    if (node->info.frameLen == 0 || node->data == nullptr) {  // no pixels to lend
        stream->Release(node);
        return KXCC_E_NO_DATA;
    }
    node->lent = true;  // its chunk records stay put while it is lent
    // A source's buffer is the node's alone; a prepared image is shared, so it is copied.
    if (node->sourceBuffer == nullptr && node->data != node->own.data()) {
        node->own.assign(node->data, node->data + node->info.frameLen);
        node->data = node->own.data();
        stream->CountCopy(node->info.frameLen);
    }
    frame->bufAddr = const_cast<unsigned char*>(node->data);
    frame->kxFrameOutInfo = node->info;
    return KXCC_OK;
}

int KX_CC_FreeImageBuffer(void* h, const KX_FRAME_OUT* frame) {
    if (frame == nullptr) return KXCC_E_PARAMETER;
    std::vector<std::shared_ptr<Stream>> streams;
    {
        Registry::Locked registry = Registry::Lock();
        HandleRecord* r = registry.FindHandle(h);
        if (r == nullptr) return KXCC_E_INVALID_HANDLE;
        streams = AcquisitionOf(*r).Lenders();
    }
    for (auto& stream : streams) {
        std::lock_guard<std::mutex> lock(stream->mutex);
        if (FrameNode* node = stream->FindLent(frame->bufAddr)) {
            stream->Release(node);
            return KXCC_OK;
        }
    }
    return KXCC_E_PARAMETER;  // not lent by this handle, or taken back already
}

}  // namespace impl
}  // namespace kxemu
