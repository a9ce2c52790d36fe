// Java enums to SDK integers (getnValue()) and back (the constant whose int field "value" matches).
#pragma once

#include <jni.h>

#include <cstdint>

namespace kx {

// getnValue() of `constant`, an instance of the named enum class. Answers 0, ERR_PARAMETER for
// a missing class or a null constant, or ERR_UNKNOWN with getnValue's exception pending.
jint EnumToSdk(JNIEnv* env, const char* className, jobject constant, int32_t* out);
// The same for the enum held in `field` of `record` (read with the signature "L<className>;"); a
// record without the field answers ERR_PARAMETER, its lookup error cleared.
jint EnumFieldToSdk(JNIEnv* env, const char* className, jobject record, const char* field, int32_t* out);
// getnValue() looked up on the constant's own class: ERR_PARAMETER for null, ERR_UNKNOWN when
// the class cannot be had.
jint EnumToSdkOwnClass(JNIEnv* env, jobject constant, int32_t* out);

// The field of the constant of `enumClass` whose name() equals that of `constant`, or 0.
uint64_t EnumValueByName(JNIEnv* env, jclass enumClass, const char* className, const char* field,
                         const char* signature, jobject constant);
// A local reference to the first constant whose field equals `value`, or null.
jobject EnumConstantByValue(JNIEnv* env, jclass enumClass, const char* className, const char* field,
                            const char* signature, uint64_t value);
// The same answered from the table of a known enum class, without a reference per call: the
// constant as the table's own global reference (the caller neither deletes nor keeps it), null
// when none matches or when making the table threw (then with the exception pending). *answered
// is false, with nothing done, when the class has no table; EnumConstantByValue then scans.
jobject TabledEnumConstant(JNIEnv* env, jclass enumClass, const char* className, const char* field,
                           const char* signature, uint64_t value, bool* answered);
// The same answered as the constant's place in declaration order (its ordinal), -1 for none.
jint TabledEnumOrdinal(JNIEnv* env, jclass enumClass, const char* className, const char* field,
                       const char* signature, uint64_t value, bool* answered);

}  // namespace kx
