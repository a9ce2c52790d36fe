// The frame-information record's number fields as the tests know them, written out once: each
// Java field, its type, where it sits in KX_FRAME_OUT_INFO, and a sample of C bits with the value
// Java reads for them (the same pair holds in the other direction). The samples differ from field
// to field and sit at the edges of their conversions (wider than a Java short, the sign bit, a
// 32-bit timestamp zero-extended), so that a field read at the wrong place, width or sign shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "kxcc.h"

namespace kxtest::frames {

struct Field {
    const char* name;
    const char* sig;
    size_t offset;
    size_t width;
    uint64_t cBits;
    int64_t java;  // a float's bit pattern for "F"
};

#define KX_AT(m) offsetof(KX_FRAME_OUT_INFO, m), sizeof(KX_FRAME_OUT_INFO::m)
inline constexpr Field kFields[] = {
    {"width", "S", KX_AT(width), 40000, -25536},  // wider than a Java short can say
    {"height", "S", KX_AT(height), 0xFFFF, -1},
    {"frameNum", "I", KX_AT(frameNum), 0x80000001u, -0x7FFFFFFF},
    {"devTimeStampHigh", "J", KX_AT(devTimeStampHigh), 0xFFFFFFFFu, 4294967295LL},  // zero-extended, not -1
    {"devTimeStampLow", "J", KX_AT(devTimeStampLow), 0x80000000u, 2147483648LL},
    {"hostTimeStamp", "J", KX_AT(hostTimeStamp), 0x8000000000000001ull, INT64_MIN + 1},
    {"frameLen", "I", KX_AT(frameLen), 0xFFFFFFF0u, -16},
    {"secondCount", "I", KX_AT(secondCount), 0x80000000u, INT32_MIN},
    {"cycleCount", "I", KX_AT(cycleCount), 0x7FFFFFFF, 0x7FFFFFFF},
    {"cycleOffset", "I", KX_AT(cycleOffset), 0xFFFFFFFEu, -2},
    {"gain", "F", KX_AT(gain), 0xC0490FDB, 0xC0490FDB},                  // -pi: sign, exponent and fraction
    {"exposureTime", "F", KX_AT(exposureTime), 0x00000001, 0x00000001},  // the smallest subnormal
    {"averageBrightness", "I", KX_AT(averageBrightness), 0xA1A2A3A4u, static_cast<int32_t>(0xA1A2A3A4u)},
    {"red", "I", KX_AT(red), 0xB1B2B3B4u, static_cast<int32_t>(0xB1B2B3B4u)},
    {"green", "I", KX_AT(green), 0x66, 0x66},
    {"blue", "I", KX_AT(blue), 0x77, 0x77},
    {"frameCounter", "I", KX_AT(frameCounter), 0x01020304, 0x01020304},
    {"triggerIndex", "I", KX_AT(triggerIndex), 0xFFFFFFE9u, -23},
    {"input", "I", KX_AT(input), 0xAA, 0xAA},
    {"output", "I", KX_AT(output), 0xBB, 0xBB},
    {"offsetX", "S", KX_AT(offsetX), 0x8001, -32767},
    {"offsetY", "S", KX_AT(offsetY), 0x7FFF, 0x7FFF},
    {"chunkWidth", "S", KX_AT(chunkWidth), 0x8000, -32768},
    {"chunkHeight", "S", KX_AT(chunkHeight), 2, 2},
    {"lostPacket", "I", KX_AT(lostPacket), 0xFFFFFFFCu, -4},
    {"ExtendWidth", "I", KX_AT(ExtendWidth), 40000, 40000},
    {"ExtendHeight", "I", KX_AT(ExtendHeight), 0x10000, 0x10000},
    // Last, since the conversions treat it on its own: written to Java only when asked for, never
    // back to C.
    {"UnparsedChunkNum", "I", KX_AT(UnparsedChunkNum), 3, 3},
};
#undef KX_AT

// The names of the library's own rows (its frame-record table, from which the Java writer is
// generated too): a row without a sample here, or a sample of no row, fails to compile. The
// samples keep their own offsets and types, which is what lets them catch a wrong row.
#define KX_FRAME_FIELD(m, signature, rule) #m,
#define KX_FRAME_VALUE(m, v, signature) #m,
inline constexpr const char* kTableNames[] = {
#include "acquisition/frame_record.def"
};
#undef KX_FRAME_FIELD
#undef KX_FRAME_VALUE

constexpr bool SameName(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}
constexpr bool SampledOnce(const char* name) {
    int n = 0;
    for (const Field& f : kFields) n += SameName(f.name, name) ? 1 : 0;
    return n == 1 || SameName(name, "pixelType");  // the enum's constant has tests of its own
}
constexpr bool EveryRowSampled() {
    for (const char* name : kTableNames)
        if (!SampledOnce(name)) return false;
    return std::size(kTableNames) == std::size(kFields) + 1;
}
static_assert(EveryRowSampled(), "every number row of frame_record.def has one sample here, and no more");

// The chunk count, and the fields before it.
inline constexpr const Field& kChunkCount = kFields[std::size(kFields) - 1];
struct FieldRange {
    const Field* first;
    const Field* last;
    const Field* begin() const { return first; }
    const Field* end() const { return last; }
};
inline constexpr FieldRange kNumbers = {std::begin(kFields), std::end(kFields) - 1};

// Writes the field's sample bits into `r` (every target is little-endian).
inline void PutSample(KX_FRAME_OUT_INFO* r, const Field& f) {
    std::memcpy(reinterpret_cast<uint8_t*>(r) + f.offset, &f.cBits, f.width);
}

}  // namespace kxtest::frames
