// Grabbing from a backend device: the module's stream feeds the handle's acquisition engine,
// which then serves callbacks, fetches, lent buffers, strategies and drop counts as for a
// virtual camera.
#include <cstring>
#include <memory>
#include <mutex>

#include "acquisition/handle_acquisition.h"
#include "core/dispatch.h"
#include "core/handle_access.h"
#include "external/backend.h"

namespace kxemu {
namespace {

// Buffers beyond the pool's nodes, so that the camera always has one to fill while every node
// holds a frame the consumer has not taken.
constexpr unsigned int kSpareBuffers = 2;

class BackendFrameSource final : public FrameSource {
  public:
    BackendFrameSource(std::shared_ptr<BackendDevice> device, KxArvStream* stream)
        : device_(std::move(device)), stream_(stream) {}
    ~BackendFrameSource() override { Stop(); }

    int Next(FrameNode& node, unsigned int timeoutMs) override {
        KxArvFrame f;
        if (int status = device_->module().nextFrame(stream_, timeoutMs, &f)) return status;
        node.data = f.data;
        node.sourceFrame = f.token;
        KX_FRAME_OUT_INFO& info = node.info;
        std::memset(&info, 0, sizeof info);
        info.width = static_cast<uint16_t>(f.width);
        info.height = static_cast<uint16_t>(f.height);
        info.ExtendWidth = f.width;
        info.ExtendHeight = f.height;
        info.offsetX = static_cast<uint16_t>(f.offsetX);
        info.offsetY = static_cast<uint16_t>(f.offsetY);
        info.pixelType = static_cast<int64_t>(f.pixelFormat);
        info.frameLen = f.size;
        info.devTimeStampHigh = static_cast<uint32_t>(f.timestampNs >> 32);
        info.devTimeStampLow = static_cast<uint32_t>(f.timestampNs);
        info.hostTimeStamp = static_cast<int64_t>(f.systemTimestampNs / 1000000u);
        return KXCC_OK;
    }

    void GiveBack(FrameNode& node) override {
        KxArvFrame f{};
        f.token = node.sourceFrame;
        device_->module().returnFrame(stream_, &f);
    }

    void Stop() override {
        std::call_once(stopped_, [this] { device_->module().stopStream(stream_); });
    }

  private:
    std::shared_ptr<BackendDevice> device_;  // the stream's device stays open until it is stopped
    KxArvStream* const stream_;
    std::once_flag stopped_;
};

}  // namespace

namespace backend {

int KX_CC_StartGrabbing(void* h) {
    std::shared_ptr<BackendDevice> device;
    uint32_t nodes = 0;
    int status = OnHandle(h, Need::Any, When::OpenNotGrabbing, [&](HandleRecord& r, Device&) {
        if (r.backend == nullptr) return KXCC_E_NOT_CONNECTED;
        device = r.backend;
        nodes = r.settings.imageNodeNum;
        return KXCC_OK;
    });
    if (status != KXCC_OK) return status;
    // The camera starts outside the registry's lock: a round trip, and its thread's first buffers.
    KxArvStream* stream = nullptr;
    if (int started = device->module().startStream(device->get(), nodes + kSpareBuffers, &stream))
        return started;
    auto source = std::make_shared<BackendFrameSource>(device, stream);
    return OnHandle(h, Need::Any, When::OpenNotGrabbing, [&](HandleRecord& r, Device&) {
        AcquisitionOf(r).StartFrom(source, r.settings);
        r.state = HandleState::Grabbing;
        return KXCC_OK;
    });  // refused meanwhile: the camera stops as the source goes
}

}  // namespace backend
}  // namespace kxemu
