// The Java objects the interface and GenTL methods make: records converted by a table of their
// fields, and the Handles that carry new SDK handles.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "core/fields.h"
#include "core/java_names.h"
#include "core/record_fields.h"

namespace kx {

// One field of a C record and of the Java class that mirrors it, of the same name: an unsigned
// 32-bit number in an int ("I"), or a text of `width` bytes in a String.
enum class ObjectRule : uint8_t { Number, Text };
using ObjectField = RecordField<ObjectRule>;

#define KX_RECORD_NUMBER(type, member) \
    ::kx::ObjectField { #member, "I", offsetof(type, member), sizeof(uint32_t), ::kx::ObjectRule::Number }
#define KX_RECORD_TEXT(type, member) \
    ::kx::ObjectField { #member, ::kx::java::kStringSig, KX_MEMBER(type, member), ::kx::ObjectRule::Text }

using ObjectRecord = Record<ObjectRule>;

// Sets the fields of `target` from the C record, in table order; each text becomes a new String of
// its bytes up to the first zero, or up to the field's end when the SDK left none. False, with the
// JVM's exception pending, when a String cannot be made or the object lacks a field.
bool RecordToJava(JNIEnv* env, const void* record, const ObjectRecord& rows, jobject target);

// Fills a zero-filled C record from `source`, in table order: numbers as they are, texts as
// CopyStringField copies them within their field (so that a zero stays), a null String leaving
// its field zero. A field the object lacks ends it with the JVM's exception pending.
void RecordFromJava(JNIEnv* env, jobject source, const ObjectRecord& rows, void* record);

// A new object of the class `className` through its no-argument constructor, in *out: 0, or
// ERR_LOOKUP when the class or constructor cannot be found and ERR_RESOURCE when the object
// cannot be made, with the JVM's exception pending.
jint NewRecordObject(JNIEnv* env, const char* className, jobject* out);

// A new Handle whose field "handle" holds `sdkHandle` zero-extended, in *out: 0, or the status of
// NewRecordObject, or ERR_LOOKUP when the field cannot be found, with the JVM's exception pending.
jint NewHandleObject(JNIEnv* env, void* sdkHandle, jobject* out);

}  // namespace kx
