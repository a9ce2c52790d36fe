// The file formats the image save functions write: BMP (written here), JPEG (libjpeg-turbo), PNG
// (libpng) and TIFF (libtiff), from 8-bit grey or RGB pixels, into memory; PNG and TIFF also from
// 16-bit grey.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxemu {

struct Picture {
    uint32_t width, height;
    uint32_t channels;  // 1 grey, 3 RGB
    const uint8_t* pixels;
    uint32_t bits = 8;  // a sample's: 8, or 16 for grey in host order
};

// Whether the format keeps samples of more than 8 bits.
bool TakesDeepGrey(int imageType);

// KX_SAVE_IAMGE_TYPE values; quality 1..100 for JPEG. KXCC_OK, KXCC_E_NOT_SUPPORTED for another
// type or a 16-bit picture the type does not take, KXCC_E_RESOURCE when the codec fails.
int EncodePicture(const Picture& picture, int imageType, int jpegQuality, std::vector<uint8_t>* out);

}  // namespace kxemu
