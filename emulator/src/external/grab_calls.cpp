// Grabbing from a backend device: each grab's frames come from the module's stream through a
// frame source, so the handle's acquisition engine serves callbacks, fetches, lent buffers,
// strategies and drop counts as for any other camera.
#include <atomic>
#include <cstring>
#include <mutex>

#include "external/grab_source.h"

namespace kxemu::external {
namespace {

// Buffers beyond the pool's nodes, so that the camera always has one to fill while every node
// holds a frame the consumer has not taken.
constexpr unsigned int kSpareBuffers = 2;
constexpr unsigned int kPollMs = 200;  // how soon an interrupt is seen while no frame comes

class BackendFrames final : public FrameSource {
  public:
    BackendFrames(std::shared_ptr<BackendDevice> device, KxArvStream* stream)
        : device_(std::move(device)), stream_(stream) {}
    ~BackendFrames() override { Finish(); }

    // The frame is copied out of the camera's buffer, which goes back to the camera at once: the
    // one copy a frame costs in the SDK.
    bool Next(std::vector<uint8_t>& data, KX_FRAME_OUT_INFO& info) override {
        const KxArvModule& m = device_->module();
        while (!interrupted_) {
            KxArvFrame f;
            int status = m.nextFrame(stream_, kPollMs, &f);
            if (status == KXCC_E_NO_DATA) continue;
            if (status != KXCC_OK) return false;  // the camera is gone; its loss is told on its own way
            data.assign(f.data, f.data + f.size);
            Describe(f, info);
            m.returnFrame(stream_, &f);
            return true;
        }
        return false;
    }

    void Interrupt() override { interrupted_ = true; }

    void Finish() override {
        std::call_once(finished_, [this] { device_->module().stopStream(stream_); });
    }

  private:
    void Describe(const KxArvFrame& f, KX_FRAME_OUT_INFO& info) {
        std::memset(&info, 0, sizeof info);
        info.width = static_cast<uint16_t>(f.width);
        info.height = static_cast<uint16_t>(f.height);
        info.ExtendWidth = f.width;
        info.ExtendHeight = f.height;
        info.offsetX = static_cast<uint16_t>(f.offsetX);
        info.offsetY = static_cast<uint16_t>(f.offsetY);
        info.pixelType = static_cast<int64_t>(f.pixelFormat);
        info.frameLen = f.size;
        info.frameNum = ++frames_;  // numbered from 1 in each grab, as every camera's frames
        info.frameCounter = info.frameNum;
        info.devTimeStampHigh = static_cast<uint32_t>(f.timestampNs >> 32);
        info.devTimeStampLow = static_cast<uint32_t>(f.timestampNs);
    }

    std::shared_ptr<BackendDevice> device_;  // open until the stream is finished
    KxArvStream* const stream_;
    std::atomic<bool> interrupted_{false};
    std::once_flag finished_;
    uint32_t frames_ = 0;
};

}  // namespace

int StartFrames(const std::shared_ptr<BackendDevice>& device, uint32_t nodes,
                std::shared_ptr<FrameSource>* source) {
    KxArvStream* stream = nullptr;
    if (int status = device->module().startStream(device->get(), nodes + kSpareBuffers, &stream))
        return status;
    *source = std::make_shared<BackendFrames>(device, stream);
    return KXCC_OK;
}

}  // namespace kxemu::external
