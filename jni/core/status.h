// The library's own status codes, returned beside the SDK's, and the Java exception it throws.
#pragma once

#include <jni.h>

#include <cstdint>

namespace kx {

constexpr jint ERR_HANDLE = static_cast<jint>(0x80000000u);
constexpr jint ERR_SUPPORT = static_cast<jint>(0x80000001u);
constexpr jint ERR_PARAMETER = static_cast<jint>(0x80000004u);
constexpr jint ERR_RESOURCE = static_cast<jint>(0x80000006u);
constexpr jint ERR_LOOKUP = static_cast<jint>(0x80000008u);
constexpr jint ERR_BUFFER = static_cast<jint>(0x8000000Au);
constexpr jint ERR_UNKNOWN = static_cast<jint>(0x800000FFu);

// Throws a CameraControlException with the code and message; the caller returns at once.
void ThrowCameraControlException(JNIEnv* env, jint code, const char* message);

}  // namespace kx
