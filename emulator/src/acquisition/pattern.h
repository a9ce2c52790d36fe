// The test patterns in each pixel format the engine generates.
#pragma once

#include <cstdint>

#include "kxcc.h"

namespace kxemu {

// Test pattern of frame n at (x, y): v = x + 2y + 3(n mod 4), laid out per pixel format (see
// control.h). Four prepared images per format serve every frame without a copy.
constexpr unsigned kPatternPhases = 4;

bool IsSupportedFormat(int64_t format);
// The bytes of a frame; 0 for one beyond 32 bits, which no frame record can state.
uint32_t BytesPerFrame(int64_t format, uint32_t width, uint32_t height);
void FillPattern(int64_t format, uint32_t width, uint32_t height, unsigned phase, uint8_t* out);
// The colour bars of KXEMU_PATTERN_BARS (see control.h), the same for every frame.
void FillBars(int64_t format, uint32_t width, uint32_t height, uint8_t* out);
// Draws frame number n in the top-left corner, white digits on a black box.
void StampFrameNumber(int64_t format, uint32_t width, uint32_t height, uint32_t n, uint8_t* out);

}  // namespace kxemu
