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
bool NumbersToJava(ObjectFields& target, const void* record, const NumberRecord& rows) {
    const auto* bytes = static_cast<const uint8_t*>(record);
    for (size_t i = 0; i < rows.count; ++i) {
        uint64_t v = 0;
        std::memcpy(&v, bytes + rows.fields[i].offset, rows.fields[i].width);
        target.SetAt(i, v);
        if (target.ClearLookupFailure()) return false;
    }
    return true;
}

bool NumbersFromJava(ObjectFields& source, void* record, const NumberRecord& rows) {
    auto* bytes = static_cast<uint8_t*>(record);
    for (size_t i = 0; i < rows.count; ++i) {
        int64_t v = SignedValue(rows.fields[i].signature, source.GetAt(i));
        if (source.ClearLookupFailure()) return false;
        std::memcpy(bytes + rows.fields[i].offset, &v, rows.fields[i].width);
    }
    return true;
}

}  // namespace kx
