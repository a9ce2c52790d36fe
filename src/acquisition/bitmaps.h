// Windows BMP headers for the bitmaps KX_CC_GetBitmapTimeout builds.
#pragma once

#include <jni.h>

#include <cstdint>

namespace kx {

struct BmpParams {
    uint32_t width;
    uint32_t height;
    uint16_t bitsPerPixel;  // 8 (with a grey colour table), 16 or 24
};

// Writes the file header, the 40-byte information header (top-down rows, uncompressed) and, at
// 8 bits per pixel, the colour table at dest; the pixel area follows at *headerLength (54, or 1078
// at 8 bits per pixel). Rows are not padded. 0; ERR_PARAMETER for a null argument, a width or
// height of 0, or a bitmap whose sizes a BMP header cannot hold; ERR_SUPPORT for another depth.
// Nothing is written unless the result is 0.
jint BuildBmpHeader(uint8_t* dest, uint32_t* headerLength, const BmpParams* params);

}  // namespace kx
