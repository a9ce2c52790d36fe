// The one shape of a record's table: a row per field, naming the Java field and its JNI type, the
// C member's offset and width, the way the field travels and the family's rule for converting it.
// The rows of a record class also make its FieldTable (fields.h), whose IDs are found at load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/fields.h"

namespace kx {

// Which way a field travels: both ways, only toward Java, or only toward C.
enum class Way : uint8_t { Both, ToJava, ToC };

template <typename Rule>
struct RecordField {
    const char* name;       // the Java field
    const char* signature;  // its JNI type
    size_t offset;          // of the C member, from the start of the record
    size_t width;           // of the C member, in bytes
    Rule rule;              // how the family converts it
    Way way = Way::Both;

    bool TowardJava() const { return way != Way::ToC; }
    bool TowardC() const { return way != Way::ToJava; }
};

// A record's rows and the IDs of their fields on its Java class, found at load.
template <typename Rule>
struct Record {
    template <size_t N>
    Record(const char* className, const RecordField<Rule> (&rows)[N]) : fields(rows), count(N), table(className, rows) {}
    const RecordField<Rule>* fields;
    size_t count;
    FieldTable table;
};

// Offset and width of the member `m` of the C record `R`, for a row.
#define KX_MEMBER(R, m) offsetof(R, m), sizeof(std::declval<R>().m)

}  // namespace kx
