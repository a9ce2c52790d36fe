// What the feature methods hand to Java objects: results written into java.lang boxes in place,
// and the SDK's fixed-width text fields as Strings.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/fields.h"

namespace kx {

// Overwrites the private field "value" of a java.lang box ("java/lang/Integer" with 'I',
// "java/lang/Float" with 'F', "java/lang/Boolean" with 'Z') from the low bits of the carrier.
// The caller has refused shared boxes (RefuseSharedBox) before the SDK was called.
void WriteBoxValue(JNIEnv* env, jobject box, const char* boxClass, char type, uint64_t bits);

// A new String of a fixed C text field: the text up to its first zero, or the whole field when
// the SDK left none (nothing past the field is read), cut before the first byte that does not
// start a whole UTF-8 sequence of one to three bytes. Null, with OutOfMemoryError pending, when
// the String cannot be made.
template <size_t N>
jstring NewStringFromField(JNIEnv* env, const char (&field)[N]) {
    char bounded[N + 1] = {};
    std::memcpy(bounded, field, N);
    char valid[N + 1] = {};
    CopyValidUtf8(valid, bounded, static_cast<uint32_t>(std::strlen(bounded)));
    return env->NewStringUTF(valid);
}

}  // namespace kx
