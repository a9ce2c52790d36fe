/*
 * Builds the Java camera-control exception, fills its code and text through the field helpers, and
 * throws it last, because most JNI calls are not allowed while an exception is pending.
 */
#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/status.h"

namespace kx {

void ThrowCameraControlException(JNIEnv* env, jint code, const char* message) {
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, java::kCameraControlException));
    if (!cls) return;  // NoClassDefFoundError is pending instead
    jmethodID init = ids::MethodId(env, cls.get(), java::kInit, java::kNoArgsSig);
    if (init == nullptr) return;
    ScopedLocalRef<jobject> exception(env, env->NewObject(cls.get(), init));
    if (env->ExceptionCheck() || !exception) return;  // OutOfMemoryError is pending instead
    // The code is sign-extended into the carrier and the int setter takes the low 32 bits, so -1
    // arrives as -1.
    SetFieldValue(env, exception.get(), "errCode", "I", static_cast<uint64_t>(static_cast<int64_t>(code)));
    ScopedLocalRef<jstring> text(env, env->NewStringUTF(message));
    if (!text) return;
    SetObjectFieldValue(env, exception.get(), "errMsg", java::kStringSig, text.get());
    env->Throw(static_cast<jthrowable>(exception.get()));
}

}  // namespace kx
