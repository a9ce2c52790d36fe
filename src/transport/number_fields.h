// Records of plain numbers, exchanged with Java field by field: one table row per field.
#pragma once

#include <cstddef>

#include <cstdint>

#include "core/fields.h"
#include "core/record_fields.h"

namespace kx {

// Plain numbers, each a Java field of "I", "J" or "S" over a C field of 2, 4 or 8 bytes.
enum class NumberRule : uint8_t { Number };
using NumberField = RecordField<NumberRule>;
using NumberRecord = Record<NumberRule>;

// The C member of the same name as the Java field.
#define KX_NUMBER(record, member, signature) \
    (::kx::NumberField{#member, signature, KX_MEMBER(record, member), ::kx::NumberRule::Number})

// Toward Java: each C field zero-extended; the Java field keeps as many low bits as it has.
// `target` is made with the record's table. False, with the lookup's error cleared and the rest
// left, when the object lacks a field.
bool NumbersToJava(ObjectFields& target, const void* record, const NumberRecord& rows);
// Toward C: each Java number as the signed value of its type, sign-extended into a wider C field
// and cut to the low bits of a narrower one. False as above.
bool NumbersFromJava(ObjectFields& source, void* record, const NumberRecord& rows);

}  // namespace kx
