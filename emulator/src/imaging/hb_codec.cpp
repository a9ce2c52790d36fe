// The HB coding.
//
// An HB frame is a fixed header followed by the coded samples, all little-endian:
//
//   offset  size  content
//        0     4  "KXHB"
//        4     2  version, 2 (1: as 2, with a hash that leaves the header out)
//        6     1  bytes per sample s: 1, or 2 for the 16-bit mono formats
//        7     1  samples per pixel c (3 for RGB8, 2 for YUV422_8, 1 otherwise)
//        8     4  width
//       12     4  height
//       16     4  pixel format of the decoded pixels (a KXCC_PIXEL_* code)
//       20     4  length of the decoded pixels, width * height * c * s
//       24     4  length of the coded samples that follow the header
//       28     4  FNV-1a hash of the header (all but this field), the values and the pixels
//       32    60  the frame's values, a KX_CC_FRAME_SPEC_INFO
//       92        the coded samples
//
// Coding is a difference image, then run-length coding of the differences:
// - Each sample is predicted by the same sample of the pixel to its left; the first pixel of a
//   line by the first pixel of the line above; the very first pixel by 0. The difference
//   (sample - prediction) is kept modulo 2^(8s), so decoding adds it back exactly.
// - The differences are taken channel by channel: all of the first sample of every pixel, then
//   all of the second, and so on, so that a channel that changes evenly (a ramp's luma beside
//   constant chroma) makes one run.
// - The differences form runs. A token byte t < 128 is followed by t + 1 differences taken as
//   they are; a token t >= 128 by one difference that repeats t - 126 times (2 to 129).
// - The hash covers the header's first 28 bytes, then the frame's values, then the decoded
//   pixels: a damaged size or format fails as a damaged sample does.
//
// A smooth image (the emulator's ramp: differences of a constant) codes to a few bytes per line.
// The decoder refuses anything that does not add up: a short or overlong payload, a length that
// the size does not give, more samples than the payload's tokens can make, or a hash that does
// not match. It takes no memory beyond the decoded pixels.
#include "imaging/hb_codec.h"

#include <cstring>

#include "imaging/pixels.h"

namespace kxemu {
namespace {

constexpr uint8_t kMagic[4] = {'K', 'X', 'H', 'B'};
constexpr uint16_t kVersion = 2;
constexpr uint16_t kUnhashedHeaderVersion = 1;  // still read: frames kept from before
constexpr size_t kHeaderSize = 92;
constexpr size_t kHashAt = 28;
constexpr size_t kValuesAt = 32;
// A token byte and one sample make at most 129 samples.
constexpr uint64_t kLongestRun = 129;

struct Shape {
    uint32_t sampleBytes;
    uint32_t samplesPerPixel;
};

bool ShapeOf(uint32_t format, Shape* shape) {
    FormatInfo f = DescribeFormat(format);
    switch (f.layout) {
        case Layout::Mono:
            *shape = {f.bytesPerPixel, 1};
            return true;
        case Layout::Bayer:
            *shape = {1, 1};
            return true;
        case Layout::Rgb:
        case Layout::Bgr:
            *shape = {1, 3};
            return true;
        case Layout::Yuyv:
            *shape = {1, 2};
            return true;
        default:
            return false;
    }
}

uint32_t Fnv1a(const uint8_t* p, size_t n, uint32_t h = 2166136261u) {
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

uint32_t FrameHash(const uint8_t* header, uint16_t version, const uint8_t* pixels, size_t length) {
    uint32_t h = version == kUnhashedHeaderVersion ? 2166136261u : Fnv1a(header, kHashAt);
    return Fnv1a(pixels, length, Fnv1a(header + kValuesAt, sizeof(KX_CC_FRAME_SPEC_INFO), h));
}

void Put32(uint8_t* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}
uint32_t Get32(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// Samples as unsigned numbers of s bytes.
uint32_t Sample(const uint8_t* p, size_t i, uint32_t s) {
    return s == 1 ? p[i] : static_cast<uint32_t>(p[2 * i] | (p[2 * i + 1] << 8));
}
void PutSample(uint8_t* p, size_t i, uint32_t s, uint32_t v) {
    if (s == 1) {
        p[i] = static_cast<uint8_t>(v);
        return;
    }
    p[2 * i] = static_cast<uint8_t>(v);
    p[2 * i + 1] = static_cast<uint8_t>(v >> 8);
}

// The index of the sample that predicts sample i, or SIZE_MAX for the very first pixel's.
size_t Predictor(size_t i, size_t lineSamples, uint32_t c) {
    size_t inLine = i % lineSamples;
    if (inLine >= c) return i - c;
    return i >= lineSamples ? i - lineSamples : SIZE_MAX;
}

void AppendSample(std::vector<uint8_t>* out, uint32_t v, uint32_t s) {
    out->push_back(static_cast<uint8_t>(v));
    if (s == 2) out->push_back(static_cast<uint8_t>(v >> 8));
}

// The runs of the differences d(0) .. d(n - 1), each computed when it is needed.
template <typename D>
void EncodeRuns(size_t n, const D& d, uint32_t s, std::vector<uint8_t>* out) {
    size_t i = 0;
    while (i < n) {
        const uint32_t first = d(i);
        size_t run = 1;
        while (i + run < n && run < 129 && d(i + run) == first) ++run;
        if (run >= 2) {
            out->push_back(static_cast<uint8_t>(run + 126));
            AppendSample(out, first, s);
            i += run;
            continue;
        }
        // Literals up to the next run of two or more, at most 128.
        size_t start = i, count = 0;
        while (i < n && count < 128 && !(i + 1 < n && d(i + 1) == d(i))) ++i, ++count;
        out->push_back(static_cast<uint8_t>(count - 1));
        for (size_t k = start; k < start + count; ++k) AppendSample(out, d(k), s);
    }
}

}  // namespace

uint32_t HbFormatOf(uint32_t format) {
    Shape shape;
    if ((format & KXCC_PIXEL_FLAG_CUSTOM) != 0 || !ShapeOf(format, &shape)) return 0;
    return format | KXCC_PIXEL_FLAG_CUSTOM;
}

uint32_t PlainFormatOfHb(uint32_t hbFormat) {
    if ((hbFormat & KXCC_PIXEL_FLAG_CUSTOM) == 0) return 0;
    uint32_t plain = hbFormat & ~KXCC_PIXEL_FLAG_CUSTOM;
    return HbFormatOf(plain) == hbFormat ? plain : 0;
}

bool HbEncode(const uint8_t* pixels, uint32_t format, uint32_t width, uint32_t height,
              const KX_CC_FRAME_SPEC_INFO& values, std::vector<uint8_t>* out) {
    Shape shape;
    if (!ShapeOf(format, &shape) || width == 0 || height == 0) return false;
    const uint32_t s = shape.sampleBytes, c = shape.samplesPerPixel;
    const size_t lineSamples = size_t(width) * c;
    const size_t count = lineSamples * height;
    const uint32_t mask = s == 1 ? 0xFFu : 0xFFFFu;
    const size_t pixelCount = count / c;
    // The difference at position j of the coded order (channel by channel), from the pixels.
    auto difference = [&](size_t j) {
        const size_t i = c == 1 ? j : (j % pixelCount) * c + j / pixelCount;
        const size_t p = Predictor(i, lineSamples, c);
        const uint32_t predicted = p == SIZE_MAX ? 0 : Sample(pixels, p, s);
        return (Sample(pixels, i, s) - predicted) & mask;
    };
    const uint32_t rawLength = static_cast<uint32_t>(count * s);
    out->assign(kHeaderSize, 0);
    EncodeRuns(count, difference, s, out);
    uint8_t* h = out->data();
    std::memcpy(h, kMagic, 4);
    std::memcpy(h + 4, &kVersion, 2);
    h[6] = static_cast<uint8_t>(s);
    h[7] = static_cast<uint8_t>(c);
    Put32(h + 8, width);
    Put32(h + 12, height);
    Put32(h + 16, format);
    Put32(h + 20, rawLength);
    Put32(h + 24, static_cast<uint32_t>(out->size() - kHeaderSize));
    std::memcpy(h + kValuesAt, &values, sizeof values);
    Put32(h + kHashAt, FrameHash(h, kVersion, pixels, rawLength));
    return true;
}

int HbDescribe(const uint8_t* data, size_t length, HbFrame* frame) {
    if (data == nullptr || length < kHeaderSize || std::memcmp(data, kMagic, 4) != 0) return KXCC_E_BAD_DATA;
    uint16_t version;
    std::memcpy(&version, data + 4, 2);
    Shape shape;
    const uint32_t format = Get32(data + 16);
    if ((version != kVersion && version != kUnhashedHeaderVersion) || !ShapeOf(format, &shape) ||
        data[6] != shape.sampleBytes || data[7] != shape.samplesPerPixel)
        return KXCC_E_BAD_DATA;
    const uint32_t width = Get32(data + 8), height = Get32(data + 12), decoded = Get32(data + 20);
    const uint64_t payload = Get32(data + 24);
    uint64_t expected = 0;
    if (width == 0 || height == 0 ||
        !Multiply(uint64_t(width) * height, shape.samplesPerPixel * shape.sampleBytes, &expected) ||
        expected != decoded || payload != length - kHeaderSize)
        return KXCC_E_BAD_DATA;
    // Checked before anything is sized from the header: no payload of this length makes more.
    if (decoded / shape.sampleBytes > payload / (1 + shape.sampleBytes) * kLongestRun) return KXCC_E_BAD_DATA;
    frame->width = width;
    frame->height = height;
    frame->format = format;
    frame->length = decoded;
    std::memcpy(&frame->values, data + kValuesAt, sizeof frame->values);
    return KXCC_OK;
}

int HbDecode(const uint8_t* data, size_t length, HbFrame* frame, std::vector<uint8_t>* out) {
    if (int status = HbDescribe(data, length, frame)) return status;
    Shape shape;
    ShapeOf(frame->format, &shape);
    const uint32_t s = shape.sampleBytes, c = shape.samplesPerPixel;
    const size_t count = frame->length / s;
    const size_t pixelCount = count / c;
    const size_t lineSamples = size_t(frame->width) * c;
    const uint32_t mask = s == 1 ? 0xFFu : 0xFFFFu;
    out->assign(frame->length, 0);
    uint8_t* pixels = out->data();
    // The differences go straight to the places of their samples (coded order is channel by
    // channel), then each sample adds its predictor, which comes before it.
    size_t done = 0;
    auto put = [&](uint32_t v) {
        PutSample(pixels, c == 1 ? done : (done % pixelCount) * c + done / pixelCount, s, v);
        ++done;
    };
    const uint8_t* p = data + kHeaderSize;
    const uint8_t* end = data + length;
    auto take = [&](uint32_t* v) {
        if (static_cast<size_t>(end - p) < s) return false;
        *v = s == 1 ? p[0] : static_cast<uint32_t>(p[0] | (p[1] << 8));
        p += s;
        return true;
    };
    while (p < end) {
        uint8_t token = *p++;
        size_t n = token < 128 ? token + 1u : token - 126u;
        if (n > count - done) return KXCC_E_BAD_DATA;
        uint32_t v = 0;
        if (token >= 128) {
            if (!take(&v)) return KXCC_E_BAD_DATA;
            for (size_t k = 0; k < n; ++k) put(v);
            continue;
        }
        for (size_t k = 0; k < n; ++k) {
            if (!take(&v)) return KXCC_E_BAD_DATA;
            put(v);
        }
    }
    if (done != count) return KXCC_E_BAD_DATA;
    for (size_t i = 0; i < count; ++i) {
        size_t q = Predictor(i, lineSamples, c);
        if (q != SIZE_MAX) PutSample(pixels, i, s, (Sample(pixels, i, s) + Sample(pixels, q, s)) & mask);
    }
    uint16_t version;
    std::memcpy(&version, data + 4, 2);
    if (FrameHash(data, version, pixels, frame->length) != Get32(data + kHashAt)) return KXCC_E_BAD_DATA;
    return KXCC_OK;
}

}  // namespace kxemu
