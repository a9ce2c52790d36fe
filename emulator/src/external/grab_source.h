// The frame source of a backend device's grab (grab_calls.cpp).
#pragma once

#include <memory>

#include "acquisition/stream.h"
#include "external/backend.h"

namespace kxemu::external {

// Starts the device's stream with `nodes` frame buffers and more, and the source of its frames.
int StartFrames(const std::shared_ptr<BackendDevice>& device, uint32_t nodes,
                std::shared_ptr<FrameSource>* source);

}  // namespace kxemu::external
