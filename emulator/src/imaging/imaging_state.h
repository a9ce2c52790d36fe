// What the image functions keep for a handle: gamma settings, the shapes waiting for the next
// displayed frame and the running recording. Reached under the registry's lock, through the
// handle's record; the shapes and the recording leave it to be drawn and written outside the lock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/handle.h"
#include "core/registry.h"
#include "imaging/pixels.h"
#include "kxemu/control.h"

namespace kxemu {

class Recorder;  // imaging/recorder.h

using Shape = KXEMU_SHAPE;

struct ImagingState {
    std::map<uint32_t, float> gamma;        // KX_CC_SetGammaValue, by source format
    int bayerGammaType = KXCC_GAMMA_VALUE;  // of the handle's Bayer gamma value, 1.0 until set
    std::array<uint8_t, 256> bayerCurve{};
    std::vector<Shape> overlay;
    std::shared_ptr<Recorder> recorder;
};

ImagingState& ImagingOf(HandleRecord& r);

// A handle's conversion of one source format: its demosaic and its gamma, if any.
struct Conversion {
    Demosaic demosaic = Demosaic::Bilinear;
    bool hasLut = false;
    std::array<uint8_t, 256> lut{};
    ConvertOptions Options() const { return ConvertOptions{demosaic, hasLut ? lut.data() : nullptr}; }
};
Conversion ConversionOf(HandleRecord& r, uint32_t sourceFormat);

// f(record) on a known handle, under the registry's lock; KXCC_E_INVALID_HANDLE for another.
template <typename F>
int OnKnownHandle(void* h, F&& f) {
    Registry::Locked registry = Registry::Lock();
    HandleRecord* r = registry.FindHandle(h);
    return r == nullptr ? KXCC_E_INVALID_HANDLE : f(*r);
}

// The shapes waiting on the handle, taken: the overlay is empty afterwards.
std::vector<Shape> TakeOverlay(HandleRecord& r);
// Draws the shapes into 3-byte pixels, red first or (bgr) blue first.
void DrawShapes(const std::vector<Shape>& shapes, uint8_t* pixels, uint32_t width, uint32_t height, bool bgr);

}  // namespace kxemu
