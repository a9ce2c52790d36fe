// Handle creation and the accessibility test.
#include <cstring>

#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/status.h"
#include "devices/device_info.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

// A new Handle holding the SDK handle, or null with the exception thrown.
jobject CreateHandle(JNIEnv* env, jobject info, bool withLog) {
    if (info == nullptr) {
        ThrowCameraControlException(env, ERR_PARAMETER, "device info is null");
        return nullptr;
    }
    KX_CC_DEVICE_INFO record;
    // Zeroed first, so a field the copy leaves unset reaches the SDK as zero instead of leftover
    // stack bytes.
    std::memset(&record, 0, sizeof record);
    CopyDeviceInfoFromJava(env, info, &record);  // the SDK judges a partly filled record itself
    // No SDK handle exists yet, so this exit has nothing to destroy.
    if (env->ExceptionCheck()) return nullptr;
    void* sdkHandle = nullptr;
    int status = withLog ? KX_CC_CreateHandle(&sdkHandle, &record) : KX_CC_CreateHandleWithoutLog(&sdkHandle, &record);
    if (status != 0) {
        ThrowCameraControlException(env, status, "CreateHandle fail");
        return nullptr;
    }
    // From here the function owns sdkHandle. A failed class or constructor lookup leaves init
    // null, skips NewObject and ends in the one check below, so a single DestroyHandle covers each
    // of these failures.
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, java::kHandle));
    jmethodID init = cls ? ids::MethodId(env, cls.get(), java::kInit, java::kNoArgsSig) : nullptr;
    jobject handle = init ? env->NewObject(cls.get(), init) : nullptr;
    if (env->ExceptionCheck() || handle == nullptr) {
        KX_CC_DestroyHandle(sdkHandle);  // no Java object will ever carry it
        return nullptr;
    }
    // The pointer is stored as a 64-bit long, and the Java object now carries the only copy that
    // outlives this call.
    SetFieldValue(env, handle, "handle", "J", static_cast<uint64_t>(PointerToLong(sdkHandle)));
    return handle;
}

}  // namespace
}  // namespace kx

jobject kx::natives::CreateHandle(JNIEnv* env, jclass, jobject info) { return kx::CreateHandle(env, info, true); }

jobject kx::natives::CreateHandleWithLog(JNIEnv* env, jclass, jobject info, jboolean withLog) {
    return kx::CreateHandle(env, info, withLog == JNI_TRUE);
}

jint kx::natives::IsDeviceAccessible(JNIEnv* env, jclass, jobject info, jint mode) {
    if (info == nullptr) return 0;
    KX_CC_DEVICE_INFO record;
    std::memset(&record, 0, sizeof record);
    // The method never throws: a field the object lacks leaves the rest of the record zero, and
    // the SDK judges it.
    if (kx::CopyDeviceInfoFromJava(env, info, &record) != 0) env->ExceptionClear();
    return KX_CC_IsDeviceAccessible(&record, static_cast<unsigned int>(mode));
}
