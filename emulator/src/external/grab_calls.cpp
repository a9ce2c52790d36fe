// Grabbing from a backend device: each grab's frames come from the module's stream through a
// frame source, so the handle's acquisition engine serves callbacks, fetches, lent buffers,
// strategies and drop counts as for any other camera; and the values its frames carry. A frame's
// number is the camera's own frame id, so that a gap in the numbers is a frame lost, and every
// frame the ids show lost is counted with the lost frames.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "external/grab_source.h"

namespace kxemu::external {
namespace {

// Buffers beyond the pool's nodes, each of which may hold one: the frame that arrived and waits
// for a node, and two for the camera to fill (the one it fills and the next), so that a full
// pool drops frames by the grab strategy and the camera never runs out.
constexpr unsigned int kSpareBuffers = 3;
constexpr unsigned int kPollMs = 200;  // how soon an interrupt is seen while no frame comes

// The camera's frame ids, extended past the wrap of GigE Vision's 16-bit block ids (65535 is
// followed by 1), and the frames they show missing between two that arrived.
class FrameIds {
  public:
    uint64_t Next(uint64_t id) {
        if (any_ && id < last_ && last_ <= kShortIdMax && last_ - id > kShortIdMax / 2) base_ += kShortIdMax;
        uint64_t extended = base_ + id;
        if (any_ && extended > extended_) missing_ += extended - extended_ - 1;
        any_ = true;
        last_ = id;
        extended_ = extended;
        return extended;
    }
    uint64_t missing() const { return missing_; }

  private:
    static constexpr uint64_t kShortIdMax = 0xFFFF;
    bool any_ = false;
    uint64_t last_ = 0, base_ = 0, extended_ = 0;
    std::atomic<uint64_t> missing_{0};  // read by Measure on any thread
};

class BackendFrames final : public FrameSource {
  public:
    BackendFrames(std::shared_ptr<BackendDevice> device, KxArvStream* stream)
        : module_(device->module()), device_(std::move(device)), stream_(stream) {}
    ~BackendFrames() override { Finish(); }

    // The camera's buffer itself is lent on, until the engine gives it back.
    bool Next(SourceFrame& frame) override {
        while (!interrupted_) {
            KxArvFrame f;
            int status = module_.nextFrame(stream_, kPollMs, &f);
            if (status == KXCC_E_NO_DATA) continue;
            if (status != KXCC_OK) return false;  // the camera is gone; its loss is told on its own way
            frame.data = f.data;
            frame.buffer = f.token;
            Describe(f, frame.info);
            return true;
        }
        return false;
    }

    void Return(void* buffer) override {
        KxArvFrame f{};
        f.token = buffer;  // all the module needs to take it back
        module_.returnFrame(stream_, &f);
    }

    // The counts are the grab's until its stop was asked: the frames the camera goes on sending
    // until the stream ends reach no one, and are not counted as lost.
    void Interrupt() override {
        interrupted_ = true;
        Freeze();
    }

    // Aravis's counts: live while the stream runs, then as they were when it was stopped.
    bool Measure(SourceCounts* counts) override {
        std::lock_guard<std::mutex> lock(measuring_);
        KxArvStreamStats s = last_;
        if (!stopped_) module_.streamStats(stream_, &s);
        counts->incomplete = s.failures;
        // Aravis counts the frames that found no buffer; the ids show those too, and the frames
        // lost whole, of which Aravis never heard.
        uint64_t missing = stopped_ ? lastMissing_ : ids_.missing();
        counts->underruns = std::max(s.underruns, missing > s.failures ? missing - s.failures : 0);
        counts->bytes = s.transferredBytes != 0 ? s.transferredBytes : s.bytes;
        counts->lostPackets = s.missingPackets;
        counts->resendRequests = s.resendRequests;
        counts->resentPackets = s.resentPackets;
        return true;
    }

    // Ends the stream, whose lent buffers stay valid until they come back, and lets go of the
    // device, so that a closed handle leaves the camera free for another.
    void Finish() override {
        std::call_once(finished_, [this] {
            Freeze();  // the module may free the stream from here on
            module_.stopStream(stream_);
            device_.reset();
        });
    }

  private:
    void Freeze() {
        std::lock_guard<std::mutex> lock(measuring_);
        if (stopped_) return;
        module_.streamStats(stream_, &last_);
        lastMissing_ = ids_.missing();
        stopped_ = true;
    }

    void Describe(const KxArvFrame& f, KX_FRAME_OUT_INFO& info) {
        const BackendDevice::FrameValues values = device_->frameValues();
        std::memset(&info, 0, sizeof info);
        info.width = static_cast<uint16_t>(f.width);
        info.height = static_cast<uint16_t>(f.height);
        info.ExtendWidth = f.width;
        info.ExtendHeight = f.height;
        info.offsetX = static_cast<uint16_t>(f.offsetX);
        info.offsetY = static_cast<uint16_t>(f.offsetY);
        info.pixelType = static_cast<int64_t>(f.pixelFormat);
        info.frameLen = f.size;
        info.frameNum = static_cast<uint32_t>(ids_.Next(f.frameId));
        info.frameCounter = info.frameNum;
        info.devTimeStampHigh = static_cast<uint32_t>(f.timestampNs >> 32);
        info.devTimeStampLow = static_cast<uint32_t>(f.timestampNs);
        info.secondCount = static_cast<uint32_t>(f.timestampNs / 1000000000u);
        info.cycleCount = static_cast<uint32_t>(f.timestampNs % 1000000000u / 125000u);  // 8 kHz cycles
        info.exposureTime = f.chunkValues & KXARV_CHUNK_EXPOSURE_TIME ? static_cast<float>(f.exposureTime)
                                                                      : values.exposureTime;
        info.gain = f.chunkValues & KXARV_CHUNK_GAIN ? static_cast<float>(f.gain) : values.gain;
    }

    const KxArvModule& module_;
    std::shared_ptr<BackendDevice> device_;  // open until the stream is finished
    KxArvStream* const stream_;
    std::atomic<bool> interrupted_{false};
    std::once_flag finished_;
    std::mutex measuring_;  // Measure on any thread, against Finish
    KxArvStreamStats last_{};
    uint64_t lastMissing_ = 0;
    bool stopped_ = false;
    FrameIds ids_;  // on the grab's thread, but for its count of missing frames
};

// A number node's value, or `otherwise` where the camera has none readable.
float NumberOf(const KxArvModule& m, KxArvDevice* d, const char* name, float otherwise) {
    KxArvNode node;
    if (m.readNode(d, name, &node) != KXCC_OK) return otherwise;
    if (node.interfaceType == KXCC_XML_IFLOAT) return static_cast<float>(node.floatValue);
    return node.interfaceType == KXCC_XML_IINTEGER ? static_cast<float>(node.intValue) : otherwise;
}

}  // namespace

int StartFrames(const std::shared_ptr<BackendDevice>& device, uint32_t nodes,
                std::shared_ptr<FrameSource>* source) {
    device->ReadFrameValues();  // what frames without chunk data carry
    KxArvStream* stream = nullptr;
    if (int status = device->module().startStream(device->get(), nodes + kSpareBuffers, &stream))
        return status;
    *source = std::make_shared<BackendFrames>(device, stream);
    return KXCC_OK;
}

}  // namespace kxemu::external

namespace kxemu {

int BackendDevice::WriteNode(const char* name, const KxArvWrite& value) {
    int status = module_.writeNode(device_, name, &value);
    if (status == KXCC_OK) ReadFrameValues();
    return status;
}

int BackendDevice::WriteMemory(uint64_t address, const void* buffer, uint32_t size) {
    int status = module_.writeMemory(device_, address, buffer, size);
    if (status == KXCC_OK) ReadFrameValues();
    return status;
}

void BackendDevice::ReadFrameValues() {
    FrameValues was = frameValues();
    FrameValues now{external::NumberOf(module_, device_, "ExposureTime", was.exposureTime),
                    external::NumberOf(module_, device_, "Gain", was.gain)};
    std::lock_guard<std::mutex> lock(valuesMutex_);
    values_ = now;
}

BackendDevice::FrameValues BackendDevice::frameValues() const {
    std::lock_guard<std::mutex> lock(valuesMutex_);
    return values_;
}

}  // namespace kxemu
