// A handle's acquisition engine: the stream of its current or last grab, and the earlier streams
// whose buffers are still lent out. Used under the registry's lock, as core's face says.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "acquisition/stream.h"
#include "core/handle.h"

namespace kxemu {

class HandleAcquisition final : public Acquisition {
  public:
    HandleAcquisition(void* handle, std::shared_ptr<HandleCallbacks> callbacks)
        : handle_(handle), callbacks_(std::move(callbacks)) {}

    int Start(const KXEMU_IMAGE_SETTINGS& image, const HandleSettings& settings) override;

    // Where the frames of a device behind a GenTL producer come from: a new source started for
    // each grab with its frame-node count, or the status why none could be.
    using SourceFactory = std::function<int(uint32_t nodes, std::shared_ptr<FrameSource>* source)>;
    void UseSource(SourceFactory factory) { sourceFactory_ = std::move(factory); }
    std::shared_ptr<Grab> Current() override { return stream_; }

    // The stream of the running or the last grab; null before the first.
    std::shared_ptr<Stream> CurrentStream() const { return stream_; }
    // Every stream that may have lent a buffer: the current one first.
    std::vector<std::shared_ptr<Stream>> Lenders() const;
    // What the host received over every grab of the handle.
    ReceiveTotals Totals() const;

  private:
    void* const handle_;
    std::shared_ptr<HandleCallbacks> callbacks_;
    std::shared_ptr<Stream> stream_;
    std::vector<std::shared_ptr<Stream>> lent_;  // freed with the handle
    ReceiveTotals earlier_;                      // of the grabs before the current one
    bool resend_ = false;                        // the current grab's resend setting
    SourceFactory sourceFactory_;
};

// Every handle's acquisition is this engine's, given when the handle is made.
inline HandleAcquisition& AcquisitionOf(HandleRecord& r) {
    return static_cast<HandleAcquisition&>(*r.acquisition);
}

}  // namespace kxemu
