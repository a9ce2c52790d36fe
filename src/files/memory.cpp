// Raw device memory: bytes of the camera's register space at a 64-bit address, to and from the
// elements of a Java byte array.
#include "core/fields.h"
#include "core/jni_helpers.h"
#include "core/status.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

// The SDK moves `length` bytes at the elements, so the length must fit the array.
template <typename Sdk>
jint MemoryAccess(JNIEnv* env, jobject h, jbyteArray buffer, jlong address, jlong length, Sdk sdk) {
    if (h == nullptr) return ERR_HANDLE;
    if (buffer == nullptr || length < 0 || length > env->GetArrayLength(buffer)) return ERR_PARAMETER;
    void* sdkHandle = GetSdkHandle(env, h);
    ScopedByteArrayRW elements(env, buffer);
    if (elements.get() == nullptr) {
        env->ExceptionClear();
        return ERR_BUFFER;
    }
    return sdk(sdkHandle, elements.get(), static_cast<int64_t>(address), static_cast<int64_t>(length));
}

}  // namespace
}  // namespace kx

jint kx::natives::ReadMemory(JNIEnv* env, jclass, jobject h, jbyteArray buffer, jlong address, jlong length) {
    return kx::MemoryAccess(env, h, buffer, address, length, KX_CC_ReadMemory);
}

jint kx::natives::WriteMemory(JNIEnv* env, jclass, jobject h, jbyteArray buffer, jlong address,
                              jlong length) {
    return kx::MemoryAccess(env, h, buffer, address, length, KX_CC_WriteMemory);
}
