#include "interfaces/gentl_device.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "acquisition/pattern.h"
#include "core/record_text.h"

namespace kxemu {
namespace {

// The GenTL record as the device list's record, in the layout its transport-layer type has; a
// record of no layout for another type.
Device DeviceOf(const KX_GENTL_DEV_INFO& g) {
    Device d;
    const std::string type = FieldText(g.TLType);
    if (type == TLTypeGEVName) d.info.transportLayerType = KXCC_TLAYER_GIGE;
    if (type == TLTypeU3VName) d.info.transportLayerType = KXCC_TLAYER_USB3;
    if (type == TLTypeCXPName) d.info.transportLayerType = KXCC_TLAYER_FG_CXP;
    if (type == TLTypeCLName) d.info.transportLayerType = KXCC_TLAYER_CAML;
    DeviceTexts t;
    t.vendor = FieldText(g.vendorName);
    t.model = FieldText(g.modelName);
    t.version = FieldText(g.deviceVersion);
    t.serial = FieldText(g.serialNumber);
    t.userName = FieldText(g.userDefinedName);
    t.id = FieldText(g.deviceID);
    t.info = type == TLTypeGEVName ? t.id : "";  // a GigE record has no field of its own for the ID
    t.interfaceID = FieldText(g.interfaceID);
    FillTexts(d.info, t);
    return d;
}

// The device's remote port as the module reads and writes it; `user` is the session.
int PortRead(void* user, uint64_t address, void* buffer, size_t size) {
    GenTLSession& s = *static_cast<GenTLSession*>(user);
    size_t n = size;
    int status = StatusOf(s.producer->gc().GCReadPort(s.port, address, buffer, &n));
    return status != KXCC_OK || n == size ? status : KXCC_E_NOT_CONNECTED;
}

int PortWrite(void* user, uint64_t address, const void* buffer, size_t size) {
    GenTLSession& s = *static_cast<GenTLSession*>(user);
    size_t n = size;
    GC_ERROR error = s.producer->gc().GCWritePort(s.port, address, buffer, &n);
    if (error == GC_ERR_ACCESS_DENIED) return KXCC_E_ACCESS_MODE;  // the register cannot be written now
    int status = StatusOf(error);
    return status != KXCC_OK || n == size ? status : KXCC_E_NOT_CONNECTED;
}

// A node's integer (an enumeration's value) as the module reads it now.
bool ReadInt(BackendDevice& b, const char* name, int64_t* v) {
    KxArvNode n;
    if (b.module().readNode(b.get(), name, &n) != KXCC_OK) return false;
    *v = n.intValue;
    return true;
}

int Execute(BackendDevice& b, const char* name) {
    KxArvWrite w{};
    w.kind = KXARV_WRITE_EXECUTE;
    return b.WriteNode(name, w);
}

std::atomic<size_t> g_live{0};

// The largest payload a producer's stream may ask for, per buffer: frames above it are refused
// before anything is allocated (README, "GenTL producers").
constexpr uint64_t kMaxPayload = sizeof(void*) >= 8 ? uint64_t(1) << 30 : uint64_t(256) << 20;
// Chunk data a stream may carry beyond the image, per chunk it says its buffers can hold, for at
// most kMaxChunks of them.
constexpr uint64_t kChunkBytes = 64 << 10;
constexpr uint64_t kMaxChunks = 64;

constexpr uint64_t kPollMs = 200;  // how soon an interrupt is seen while no frame comes
// Between events that come to no frame in a row, a pause that doubles up to this long, so that a
// producer that answers at once with nothing of use does not keep the grab thread spinning.
constexpr auto kLongestPause = std::chrono::milliseconds(100);

struct FreeMemory {
    void operator()(uint8_t* p) const { std::free(p); }
};

// Bytes of a frame of `width` x `height` pixels of a PFNC format (its bits per pixel in bits
// 16..23), lines rounded up to whole bytes; false when unknown or beyond 64 bits.
bool FrameBytes(int64_t format, uint64_t width, uint64_t height, uint64_t* bytes) {
    uint64_t bits = (static_cast<uint64_t>(format) >> 16) & 0xFF, line = 0;
    if (bits == 0 || __builtin_mul_overflow(width, bits, &line)) return false;
    return !__builtin_mul_overflow((line + 7) / 8, height, bytes);
}

// One grab's frames: the producer's data stream with buffers of the emulator's own, and the
// new-buffer event that tells of each filled one.
class GenTLFrames final : public FrameSource {
  public:
    explicit GenTLFrames(const GenTLOpened& opened)
        : producer_(opened.session->producer),
          gc_(producer_->gc()),
          s_(opened.session),
          nodes_(opened.nodes) {}
    ~GenTLFrames() override { Finish(); }

    int Start(uint32_t count) {
        std::string id;
        if (int status = Producer::Text(
                [&](char* b, size_t* n) { return gc_.DevGetDataStreamID(s_->device, 0, b, n); }, &id))
            return status;
        if (int status = StatusOf(gc_.DevOpenDataStream(s_->device, id.c_str(), &ds_))) return status;
        uint64_t payload = 0;
        if (int status = PayloadSize(&payload)) return status;
        // calloc: a large buffer is mapped fresh and costs nothing until the producer fills it.
        uint64_t total = 0;
        if (__builtin_mul_overflow(payload, count == 0 ? 1 : count, &total) || total > SIZE_MAX)
            return KXCC_E_RESOURCE;
        size_ = static_cast<size_t>(payload);
        for (uint32_t i = 0; i < (count == 0 ? 1 : count); ++i) {
            memory_.emplace_back(static_cast<uint8_t*>(std::calloc(size_, 1)));
            if (!memory_.back()) return KXCC_E_RESOURCE;
            BUFFER_HANDLE b = nullptr;
            if (int status = StatusOf(gc_.DSAnnounceBuffer(ds_, memory_.back().get(), size_, nullptr, &b)))
                return status;
            buffers_.push_back(b);
            if (int status = StatusOf(gc_.DSQueueBuffer(ds_, b))) return status;
        }
        if (int status = StatusOf(gc_.GCRegisterEvent(ds_, EVENT_NEW_BUFFER, &event_))) return status;
        if (int status = StatusOf(gc_.DSStartAcquisition(ds_, ACQ_START_FLAGS_DEFAULT, GENTL_INFINITE)))
            return status;
        acquiring_ = true;
        int started = Execute(*nodes_, "AcquisitionStart");
        return started == KXCC_E_NOT_FOUND ? KXCC_OK : started;  // a device without the node streams at once
    }

    // The producer's buffers are announced once and requeued at once: each frame is copied out.
    // An event that comes to no frame (a buffer never announced, an empty one, one whose stated
    // frame does not fit it) is dropped and counted.
    bool Next(SourceFrame& frame) override {
        unsigned idle = 0;  // events in a row that came to nothing
        while (!interrupted_) {
            if (idle > 1) Pause(idle - 2);
            std::lock_guard<std::mutex> lock(using_);
            if (ds_ == nullptr || interrupted_) return false;
            EVENT_NEW_BUFFER_DATA arrived{};
            size_t size = sizeof arrived;
            auto asked = std::chrono::steady_clock::now();
            // A bounded wait as well as the kill: a producer's kill may end only a wait in progress.
            GC_ERROR error = gc_.EventGetData(event_, &arrived, &size, kPollMs);
            if (error == GC_ERR_TIMEOUT) {
                // A time-out long before its time is as good as an answer of nothing.
                bool early =
                    std::chrono::steady_clock::now() - asked < std::chrono::milliseconds(kPollMs / 2);
                idle = early ? idle + 1 : 0;
                continue;
            }
            if (error != GC_ERR_SUCCESS) return false;
            int index = IndexOf(arrived.BufferHandle);
            if (index < 0) {  // not one of this grab's: nothing to describe or requeue
                ++rejected_;
                ++idle;
                continue;
            }
            // An incomplete frame is not delivered, as on every other camera; it is counted.
            if (BufferNumber(arrived.BufferHandle, BUFFER_INFO_IS_INCOMPLETE) != 0) {
                gc_.DSQueueBuffer(ds_, arrived.BufferHandle);
                ++incomplete_;
                idle = 0;
                continue;
            }
            bool described = false;
            try {
                described = Describe(arrived.BufferHandle, memory_[index].get(), frame.copy, frame.info);
            } catch (const std::bad_alloc&) {  // no memory for the copy: the frame is lost
            }
            gc_.DSQueueBuffer(ds_, arrived.BufferHandle);
            if (!described) {
                ++rejected_;
                ++idle;
                continue;
            }
            frame.data = frame.copy.data();
            bytes_ += frame.copy.size();
            return true;
        }
        return false;
    }

    // Frames and bytes as the engine counts them; what came to no frame as rejected.
    bool Measure(SourceCounts* counts) override {
        counts->bytes = bytes_;
        counts->rejected = rejected_;
        counts->incomplete = incomplete_;
        return true;
    }

    // Ends the producer's stream at once, so that a grab stopped from inside its own callback
    // leaves the device's stream free for the next start as soon as the stop returns. A Next in a
    // producer call is waited for; the kill ends its wait.
    void Interrupt() override {
        interrupted_ = true;
        {
            std::lock_guard<std::mutex> lock(closing_);
            if (event_ != nullptr) gc_.EventKill(event_);
        }
        {
            std::lock_guard<std::mutex> lock(pausing_);  // a pause that just began sees it
        }
        paused_.notify_all();
        Finish();
    }

    // Closes the stream and lets go of the device, so that a closed handle leaves it free for
    // another even while this grab's record is kept.
    void Finish() override {
        std::lock_guard<std::mutex> using_lock(using_);
        std::lock_guard<std::mutex> lock(closing_);
        if (ds_ != nullptr) {
            if (acquiring_) {
                Execute(*nodes_, "AcquisitionStop");
                gc_.DSStopAcquisition(ds_, ACQ_STOP_FLAGS_KILL);
            }
            gc_.DSFlushQueue(ds_, ACQ_QUEUE_ALL_DISCARD);
            for (BUFFER_HANDLE b : buffers_) gc_.DSRevokeBuffer(ds_, b, nullptr, nullptr);
            if (event_ != nullptr) gc_.GCUnregisterEvent(ds_, EVENT_NEW_BUFFER);
            gc_.DSClose(ds_);
        }
        ds_ = nullptr;
        event_ = nullptr;
        nodes_.reset();
        s_.reset();
    }

  private:
    // The payload the stream asks for, within the target's limit and what the device's
    // geometry implies.
    int PayloadSize(uint64_t* payload) {
        uint64_t v = 0;
        if (!StreamNumber(STREAM_INFO_PAYLOAD_SIZE, &v) || v == 0) {
            int64_t node = 0;
            if (!ReadInt(*nodes_, "PayloadSize", &node) || node <= 0) return KXCC_E_NOT_SUPPORTED;
            v = static_cast<uint64_t>(node);
        }
        uint64_t implied = 0;
        if (ImpliedPayload(&implied) && v > implied)
            return KXCC_E_NOT_SUPPORTED;  // a size the device cannot fill
        if (v > kMaxPayload) return KXCC_E_RESOURCE;
        *payload = v;
        return KXCC_OK;
    }

    // Width x height of the pixel format, and the chunk data the stream says it carries; false
    // for a device without that geometry, which only the limit bounds.
    bool ImpliedPayload(uint64_t* implied) {
        int64_t width = 0, height = 0, format = 0;
        if (!ReadInt(*nodes_, "Width", &width) || !ReadInt(*nodes_, "Height", &height) ||
            !ReadInt(*nodes_, "PixelFormat", &format))
            return false;
        uint64_t image = 0;
        if (width <= 0 || height <= 0 ||
            !FrameBytes(format, static_cast<uint64_t>(width), static_cast<uint64_t>(height), &image))
            return false;
        uint64_t chunks = 0;
        if (!StreamNumber(STREAM_INFO_NUM_CHUNKS_MAX, &chunks)) chunks = 0;
        *implied = image + std::min(chunks, kMaxChunks) * kChunkBytes;
        return true;
    }

    // Waits 2^n ms, up to the longest pause, or until interrupted.
    void Pause(unsigned n) {
        auto pause = std::min<std::chrono::milliseconds>(std::chrono::milliseconds(1u << std::min(n, 7u)),
                                                         kLongestPause);
        std::unique_lock<std::mutex> lock(pausing_);
        paused_.wait_for(lock, pause, [&] { return interrupted_.load(); });
    }

    int IndexOf(BUFFER_HANDLE buffer) const {
        for (size_t i = 0; i < buffers_.size(); ++i)
            if (buffers_[i] == buffer) return static_cast<int>(i);
        return -1;
    }

    // A number the producer answers in any of the standard's integer types.
    template <typename Query>
    static bool Number(Query&& query, uint64_t* v) {
        INFO_DATATYPE type = INFO_DATATYPE_UNKNOWN;
        uint8_t bytes[8] = {};
        size_t size = sizeof bytes;
        if (query(&type, bytes, &size) != GC_ERR_SUCCESS || size > 8) return false;
        uint64_t raw = 0;
        std::memcpy(&raw, bytes, size);  // little-endian targets: the low bytes come first
        *v = raw;
        return type != INFO_DATATYPE_STRING && type != INFO_DATATYPE_BUFFER;
    }
    bool StreamNumber(STREAM_INFO_CMD cmd, uint64_t* v) {
        return Number([&](INFO_DATATYPE* t, void* b, size_t* n) { return gc_.DSGetInfo(ds_, cmd, t, b, n); },
                      v);
    }
    bool BufferNumber(BUFFER_HANDLE buffer, BUFFER_INFO_CMD cmd, uint64_t* v) {
        return Number([&](INFO_DATATYPE* t, void* b,
                          size_t* n) { return gc_.DSGetBufferInfo(ds_, buffer, cmd, t, b, n); },
                      v);
    }
    uint64_t BufferNumber(BUFFER_HANDLE buffer, BUFFER_INFO_CMD cmd) {
        uint64_t v = 0;
        return BufferNumber(buffer, cmd, &v) ? v : 0;
    }

    // The frame in `buffer` (at `base`) as the emulator's frames are: bytes for every pixel of its
    // format and a frame record; false for a buffer with no frame the emulator can deliver: empty,
    // of no width or height, or stating a frame larger than the buffer.
    bool Describe(BUFFER_HANDLE buffer, const uint8_t* base, std::vector<uint8_t>& data,
                  KX_FRAME_OUT_INFO& info) {
        uint64_t width = BufferNumber(buffer, BUFFER_INFO_WIDTH);
        uint64_t height = BufferNumber(buffer, BUFFER_INFO_HEIGHT);
        int64_t format = static_cast<int64_t>(BufferNumber(buffer, BUFFER_INFO_PIXELFORMAT));
        if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX) return false;
        const bool convertible = IsSupportedFormat(format);
        uint64_t need = 0;
        if (convertible && (!FrameBytes(format, width, height, &need) || need > size_)) return false;
        uint64_t filled = 0;
        if (!BufferNumber(buffer, BUFFER_INFO_SIZE_FILLED, &filled))
            filled = convertible ? need : size_;  // a producer that does not say fills the frame
        filled = std::min<uint64_t>(filled, size_);
        if (filled == 0) return false;
        uint64_t frame = BufferNumber(buffer, BUFFER_INFO_FRAMEID);
        uint64_t stamp = BufferNumber(buffer, BUFFER_INFO_TIMESTAMP);
        // A frame the emulator can convert holds all its pixels; a short one is padded with zeros.
        size_t whole = static_cast<size_t>(convertible ? need : filled);
        data.assign(base, base + std::min<size_t>(static_cast<size_t>(filled), whole));
        data.resize(whole, 0);
        std::memset(&info, 0, sizeof info);
        info.width = static_cast<uint16_t>(width);
        info.height = static_cast<uint16_t>(height);
        info.ExtendWidth = static_cast<uint32_t>(width);
        info.ExtendHeight = static_cast<uint32_t>(height);
        info.pixelType = format;
        info.frameNum = static_cast<uint32_t>(frame);
        info.frameCounter = static_cast<uint32_t>(frame);
        info.devTimeStampHigh = static_cast<uint32_t>(stamp >> 32);
        info.devTimeStampLow = static_cast<uint32_t>(stamp);
        info.frameLen = static_cast<uint32_t>(whole);
        return true;
    }

    const std::shared_ptr<Producer> producer_;  // outlives the session, for the calls that close
    const Producer::Functions& gc_;
    std::shared_ptr<GenTLSession> s_;
    std::shared_ptr<BackendDevice> nodes_;  // it holds the session too
    std::mutex using_;                      // held by Next while it calls the producer, and by Finish
    std::mutex closing_;                    // Interrupt, on any thread, against Finish
    DS_HANDLE ds_ = nullptr;
    EVENT_HANDLE event_ = nullptr;
    bool acquiring_ = false;
    size_t size_ = 0;  // of each buffer
    std::vector<std::unique_ptr<uint8_t, FreeMemory>> memory_;
    std::vector<BUFFER_HANDLE> buffers_;
    std::atomic<bool> interrupted_{false};
    std::mutex pausing_;
    std::condition_variable paused_;
    std::atomic<uint64_t> rejected_{0}, incomplete_{0}, bytes_{0};
};

DEVICE_ACCESS_FLAGS AccessFlags(uint32_t mode) {
    switch (mode) {
        case KXCC_ACCESS_EXCLUSIVE:
            return DEVICE_ACCESS_EXCLUSIVE;
        case KXCC_ACCESS_CONTROL:
            return DEVICE_ACCESS_CONTROL;
        case KXCC_ACCESS_MONITOR:
            return DEVICE_ACCESS_READONLY;
        default:
            return DEVICE_ACCESS_UNKNOWN;
    }
}

}  // namespace

GenTLSession::~GenTLSession() {
    producer->gc().DevClose(device);
}

GenTLDevice::GenTLDevice(std::shared_ptr<Producer> producer, IF_HANDLE iface, const KX_GENTL_DEV_INFO& record)
    : producer_(std::move(producer)), iface_(iface), id_(FieldText(record.deviceID)) {
    device = DeviceOf(record);
    ++g_live;
}

GenTLDevice::~GenTLDevice() {
    --g_live;
}

size_t GenTLDevice::Live() {
    return g_live;
}

int GenTLDevice::Open(const KxArvModule& module, uint32_t accessMode, GenTLOpened* opened) {
    return AnswerResource([&] { return OpenWith(module, accessMode, opened); });
}

int GenTLDevice::OpenWith(const KxArvModule& module, uint32_t accessMode, GenTLOpened* opened) {
    DEVICE_ACCESS_FLAGS flags = AccessFlags(accessMode);
    if (flags == DEVICE_ACCESS_UNKNOWN) return KXCC_E_PARAMETER;
    DEV_HANDLE device = nullptr;
    if (int status = StatusOf(producer_->gc().IFOpenDevice(iface_, id_.c_str(), flags, &device)))
        return status;
    auto session = std::make_shared<GenTLSession>(producer_, device);
    if (int status = StatusOf(producer_->gc().DevGetPort(device, &session->port))) return status;
    std::string url;
    if (int status = Producer::Text(
            [&](char* b, size_t* n) { return producer_->gc().GCGetPortURL(session->port, b, n); }, &url))
        return status;
    const KxArvPort port{session.get(), PortRead, PortWrite};
    KxArvDevice* nodes = nullptr;
    if (int status = module.openPort(&port, url.c_str(), &nodes)) return status;
    opened->nodes = std::make_shared<BackendDevice>(module, nodes, session);
    opened->session = std::move(session);
    return KXCC_OK;
}

int GenTLDevice::StartFrames(const GenTLOpened& opened, uint32_t buffers,
                             std::shared_ptr<FrameSource>* source) {
    return AnswerResource([&] {
        auto frames = std::make_shared<GenTLFrames>(opened);
        if (int status = frames->Start(buffers)) return status;  // what it opened closes with it
        *source = std::move(frames);
        return KXCC_OK;
    });
}

}  // namespace kxemu
