// Records of plain numbers, exchanged with Java field by field: one table row per field.
#pragma once

#include <cstddef>

#include "core/fields.h"

namespace kx {

struct NumberField {
    const char* name;
    const char* signature;  // of the Java field: "I", "J" or "S"
    size_t offset;
    size_t width;  // of the C field: 2, 4 or 8 bytes
};

// The C member of the same name as the Java field.
#define KX_NUMBER(record, member, signature) \
    (::kx::NumberField{#member, signature, offsetof(record, member), sizeof(record::member)})

// Toward Java: each C field zero-extended; the Java field keeps as many low bits as it has.
void NumbersToJava(ObjectFields& target, const void* record, const NumberField* fields, size_t count);
// Toward C: each Java number as the signed value of its type, sign-extended into a wider C field
// and cut to the low bits of a narrower one.
void NumbersFromJava(ObjectFields& source, void* record, const NumberField* fields, size_t count);

template <size_t N>
void NumbersToJava(ObjectFields& target, const void* record, const NumberField (&fields)[N]) {
    NumbersToJava(target, record, fields, N);
}
template <size_t N>
void NumbersFromJava(ObjectFields& source, void* record, const NumberField (&fields)[N]) {
    NumbersFromJava(source, record, fields, N);
}

}  // namespace kx
