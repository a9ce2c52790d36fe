// The test pattern in each pixel format the engine generates, and the conversion to 24 bits.
#pragma once

#include <cstdint>

#include "kxcc.h"

namespace kxemu {

// Test pattern of frame n at (x, y): v = x + 2y + 3(n mod 4), laid out per pixel format (see
// control.h). Four prepared images per format serve every frame without a copy.
constexpr unsigned kPatternPhases = 4;

bool IsSupportedFormat(int64_t format);
uint32_t BytesPerFrame(int64_t format, uint32_t width, uint32_t height);
void FillPattern(int64_t format, uint32_t width, uint32_t height, unsigned phase, uint8_t* out);
// Converts one frame to 3 bytes per pixel, RGB or BGR order; out has 3 * width * height bytes.
void ConvertTo24(int64_t format, uint32_t width, uint32_t height, const uint8_t* in, bool bgr, uint8_t* out);

}  // namespace kxemu
