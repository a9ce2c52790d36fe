#include "transport/number_fields.h"

#include <cstdint>
#include <cstring>

namespace kx {
namespace {

// The carrier holds a Java number zero-extended; this is its value as Java sees it.
int64_t SignedValue(const char* signature, uint64_t carrier) {
    switch (signature[0]) {
        case 'S':
            return static_cast<int16_t>(carrier);
        case 'I':
            return static_cast<int32_t>(carrier);
        default:
            return static_cast<int64_t>(carrier);
    }
}

}  // namespace

// Records are little-endian, so a field's low bytes come first.
void NumbersToJava(ObjectFields& target, const void* record, const NumberField* fields, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    for (size_t i = 0; i < count; ++i) {
        uint64_t v = 0;
        std::memcpy(&v, bytes + fields[i].offset, fields[i].width);
        target.Set(fields[i].name, fields[i].signature, v);
    }
}

void NumbersFromJava(ObjectFields& source, void* record, const NumberField* fields, size_t count) {
    auto* bytes = static_cast<uint8_t*>(record);
    for (size_t i = 0; i < count; ++i) {
        int64_t v = SignedValue(fields[i].signature, source.Get(fields[i].name, fields[i].signature));
        std::memcpy(bytes + fields[i].offset, &v, fields[i].width);
    }
}

}  // namespace kx
