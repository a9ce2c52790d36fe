// The HB coding: the camera's lossless compression of a frame (see hb_codec.cpp for the layout).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kxcc.h"

namespace kxemu {

// The coded format of an unpacked one (the custom bit set), and back; 0 when there is none.
uint32_t HbFormatOf(uint32_t format);
uint32_t PlainFormatOfHb(uint32_t hbFormat);

// Codes a whole frame of `format` with the values it was taken with; false for a format that has
// no coded form. `out` is replaced.
bool HbEncode(const uint8_t* pixels, uint32_t format, uint32_t width, uint32_t height,
              const KX_CC_FRAME_SPEC_INFO& values, std::vector<uint8_t>* out);

struct HbFrame {
    uint32_t width = 0, height = 0;
    uint32_t format = 0;  // of the decoded pixels
    uint32_t length = 0;  // of the decoded pixels
    KX_CC_FRAME_SPEC_INFO values{};
};

// Reads the description of a coded frame without decoding it; KXCC_E_BAD_DATA when the data
// cannot be a whole one: its header does not add up, or its length is not the header's, or is too
// short to make the pixels the header states. Nothing is sized from a header before this.
int HbDescribe(const uint8_t* data, size_t length, HbFrame* frame);
// Decodes a whole coded frame into `out` (frame.length bytes); KXCC_E_BAD_DATA, with `out` left
// in an unspecified state, for data that is not a whole, intact frame.
int HbDecode(const uint8_t* data, size_t length, HbFrame* frame, std::vector<uint8_t>* out);

}  // namespace kxemu
