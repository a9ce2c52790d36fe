// Streaming: Aravis's stream buffers, lent to the SDK's acquisition engine one frame at a time.
#include <cstring>
#include <iterator>

#include "aravis/module_state.h"

namespace kxarv {
namespace {

// Aravis's packet-socket receiver filters on another interface's address and receives nothing
// from a camera on loopback; the plain socket with a buffer sized to the payload streams cleanly.
void PrepareGigE(ArvDevice* device) {
    if (ARV_IS_GV_DEVICE(device))
        arv_gv_device_set_stream_options(ARV_GV_DEVICE(device), ARV_GV_STREAM_OPTION_PACKET_SOCKET_DISABLED);
}

// The transport layer locks the nodes that shape the payload while it streams, where the camera
// has the standard node for it.
void LockTransportParameters(ArvDevice* device, bool locked) {
    if (arv_device_get_feature(device, "TLParamsLocked") == nullptr) return;
    Error error;
    arv_device_set_integer_feature_value(device, "TLParamsLocked", locked ? 1 : 0, error.out());
}

void TuneGigEStream(ArvStream* stream) {
    if (ARV_IS_GV_STREAM(stream))
        g_object_set(stream, "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_AUTO, nullptr);
}

// Aravis's names of the transfer counts, in the order of KxArvStreamStats.
constexpr const char* kTransferInfos[] = {"n_transferred_bytes", "n_missing_packets", "n_resend_requests",
                                          "n_resent_packets"};

// Each stream type keeps counts of its own: those it has are found once, by name.
void FindTransferInfos(KxArvStream* s) {
    for (guint id = 0; id < arv_stream_get_n_infos(s->stream); ++id) {
        if (arv_stream_get_info_type(s->stream, id) != G_TYPE_UINT64) continue;
        const char* name = arv_stream_get_info_name(s->stream, id);
        for (size_t i = 0; i < std::size(kTransferInfos); ++i)
            if (name != nullptr && strcmp(name, kTransferInfos[i]) == 0) s->infos[i] = int(id);
    }
}

uint64_t TransferInfo(const KxArvStream* s, size_t i) {
    return s->infos[i] < 0 ? 0 : arv_stream_get_info_uint64(s->stream, guint(s->infos[i]));
}

// A chunk's number, a float or an integer as the camera's description has it.
bool ReadChunk(ArvChunkParser* parser, ArvBuffer* buffer, const char* chunk, double* value) {
    Error error;
    *value = arv_chunk_parser_get_float_value(parser, buffer, chunk, error.out());
    if (!error) return true;
    Error again;
    *value = double(arv_chunk_parser_get_integer_value(parser, buffer, chunk, again.out()));
    return !again;
}

// The frame values that the buffer's chunk data carries.
void ReadChunks(KxArvStream* s, ArvBuffer* buffer, KxArvFrame* frame) {
    if (s->chunks == nullptr || !arv_buffer_has_chunks(buffer)) return;
    const struct {
        const char* chunk;
        uint32_t bit;
        double KxArvFrame::*value;
    } kChunks[] = {{"ChunkExposureTime", KXARV_CHUNK_EXPOSURE_TIME, &KxArvFrame::exposureTime},
                   {"ChunkGain", KXARV_CHUNK_GAIN, &KxArvFrame::gain}};
    for (const auto& c : kChunks)
        if (ReadChunk(s->chunks, buffer, c.chunk, &(frame->*c.value))) frame->chunkValues |= c.bit;
}

}  // namespace

int StartStream(KxArvDevice* d, unsigned int buffers, KxArvStream** out) {
    if (out == nullptr || buffers == 0) return KXCC_E_PARAMETER;
    std::lock_guard<std::mutex> lock(d->mutex);
    Error error;
    gint64 payload = arv_device_get_integer_feature_value(d->device, "PayloadSize", error.out());
    if (error || payload <= 0) return error ? StatusOf(error.error) : KXCC_E_NOT_SUPPORTED;
    PrepareGigE(d->device);
    ArvStream* stream = arv_device_create_stream(d->device, nullptr, nullptr, error.out());
    if (stream == nullptr) return error ? StatusOf(error.error) : KXCC_E_RESOURCE;
    TuneGigEStream(stream);
    for (unsigned int i = 0; i < buffers; ++i)
        arv_stream_push_buffer(stream, arv_buffer_new_allocate(size_t(payload)));
    LockTransportParameters(d->device, true);
    arv_device_execute_command(d->device, "AcquisitionStart", error.out());
    if (error) {
        LockTransportParameters(d->device, false);
        g_object_unref(stream);
        return StatusOf(error.error);
    }
    auto* s = new KxArvStream;
    s->device = d;
    s->stream = stream;
    s->chunks = arv_device_create_chunk_parser(d->device);
    FindTransferInfos(s);
    *out = s;
    return KXCC_OK;
}

int NextFrame(KxArvStream* s, unsigned int timeoutMs, KxArvFrame* frame) {
    gint64 deadline = g_get_monotonic_time() + gint64(timeoutMs) * 1000;
    for (;;) {
        gint64 left = deadline - g_get_monotonic_time();
        if (left <= 0) return s->device->lost->lost ? KXCC_E_NOT_CONNECTED : KXCC_E_NO_DATA;
        ArvBuffer* buffer = arv_stream_timeout_pop_buffer(s->stream, guint64(left));
        if (buffer == nullptr) continue;
        if (arv_buffer_get_status(buffer) != ARV_BUFFER_STATUS_SUCCESS) {
            ++s->failures;
            arv_stream_push_buffer(s->stream, buffer);  // an incomplete frame is counted and not delivered
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(s->mutex);
            ++s->lent;
        }
        size_t size = 0;
        const void* data = arv_buffer_get_image_data(buffer, &size);
        memset(frame, 0, sizeof *frame);
        frame->data = static_cast<const uint8_t*>(data);
        frame->size = uint32_t(size);
        gint x = 0, y = 0, w = 0, h = 0;
        arv_buffer_get_image_region(buffer, &x, &y, &w, &h);
        frame->width = uint32_t(w);
        frame->height = uint32_t(h);
        frame->offsetX = uint32_t(x);
        frame->offsetY = uint32_t(y);
        frame->pixelFormat = arv_buffer_get_image_pixel_format(buffer);
        frame->frameId = arv_buffer_get_frame_id(buffer);
        frame->timestampNs = arv_buffer_get_timestamp(buffer);
        frame->systemTimestampNs = arv_buffer_get_system_timestamp(buffer);
        frame->token = buffer;
        ReadChunks(s, buffer, frame);
        ++s->completed;
        s->bytes += size;
        return KXCC_OK;
    }
}

void ReturnFrame(KxArvStream* s, const KxArvFrame* frame) {
    if (frame == nullptr || frame->token == nullptr) return;
    auto* buffer = static_cast<ArvBuffer*>(frame->token);
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        --s->lent;
        if (!s->stopped) {
            arv_stream_push_buffer(s->stream, buffer);
            return;
        }
        g_object_unref(buffer);  // a popped buffer is the caller's once its stream is gone
        if (s->lent > 0) return;
    }
    delete s;  // the last frame of a stopped stream
}

void StreamStats(KxArvStream* s, KxArvStreamStats* stats) {
    guint64 completed = 0, failures = 0, underruns = 0;
    std::lock_guard<std::mutex> lock(s->mutex);
    memset(stats, 0, sizeof *stats);
    if (s->stream != nullptr) {
        arv_stream_get_statistics(s->stream, &completed, &failures, &underruns);
        stats->transferredBytes = TransferInfo(s, 0);
        stats->missingPackets = TransferInfo(s, 1);
        stats->resendRequests = TransferInfo(s, 2);
        stats->resentPackets = TransferInfo(s, 3);
    }
    stats->completed = s->completed;
    stats->failures = failures;
    stats->underruns = underruns;
    stats->bytes = s->bytes;
}

void StopStream(KxArvStream* s) {
    if (s == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(s->device->mutex);
        Error error;
        if (!s->device->lost->lost) {
            arv_device_execute_command(s->device->device, "AcquisitionStop", error.out());
            LockTransportParameters(s->device->device, false);
        }
    }
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        g_object_unref(s->stream);  // its thread ends; the buffers it still queued go with it
        s->stream = nullptr;
        s->stopped = true;
        if (s->lent > 0) return;  // the last frame given back frees it
    }
    delete s;
}

}  // namespace kxarv
