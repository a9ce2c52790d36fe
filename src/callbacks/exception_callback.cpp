// The exception callback: the SDK calls it without a JNIEnv, so the trampoline enters the JVM itself.
#include "callbacks/contexts.h"
#include "core/fields.h"
#include "core/status.h"
#include "kxcc.h"

namespace kx {
namespace {

constexpr const char* kExceptionSignatures[2] = {
    "(I)I",
    "(ILKxCameraControlWrapper/KxCameraControlDefines$Handle;)I",
};

void ExceptionCallbackTrampoline(unsigned int msgType, void* user) {
    auto* c = static_cast<ExceptionCallbackContext*>(user);
    if (c == nullptr || c->javaVm == nullptr) return;
    // A thread that is already in the JVM (an acquisition thread, say) is left attached.
    JNIEnv* env = nullptr;
    bool attachedHere = c->javaVm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) == JNI_EDETACHED;
    if (attachedHere) c->javaVm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    if (env != nullptr) {
        ScopedLocalRef<jclass> cls(env, env->GetObjectClass(c->callbackObject.get()));
        jmethodID method = cls ? env->GetMethodID(cls.get(), "OnExceptionCallBack", kExceptionSignatures[c->withHandle]) : nullptr;
        cls.reset();
        if (method != nullptr) {
            if (c->withHandle)
                env->CallIntMethod(c->callbackObject.get(), method, static_cast<jint>(msgType), c->handleObject.get());
            else
                env->CallIntMethod(c->callbackObject.get(), method, static_cast<jint>(msgType));
        }
        ReportCallbackException(env);
    }
    if (attachedHere) c->javaVm->DetachCurrentThread();
}

jint RegisterExceptionCallBackBase(JNIEnv* env, jobject handle, jobject callback, int withHandle) {
    if (handle == nullptr) return ERR_HANDLE;
    void* sdkHandle = GetSdkHandle(env, handle);
    if (callback == nullptr) return KX_CC_RegisterExceptionCallBack(sdkHandle, nullptr, nullptr);
    auto* c = ContextOf<ExceptionCallbackContext>(env, handle, "exceptionCallParam");
    bool created = c == nullptr;
    if (created) c = new ExceptionCallbackContext();
    c->callbackObject.Reset(env, callback);
    c->handleObject.Reset(env, handle);
    env->GetJavaVM(&c->javaVm);
    if (created) SetContextField(env, handle, "exceptionCallParam", c);
    c->withHandle = withHandle;
    return KX_CC_RegisterExceptionCallBack(sdkHandle, ExceptionCallbackTrampoline, c);
}

}  // namespace
}  // namespace kx

#define KX_REGISTER_EXCEPTION(callback) \
    KX_1CC_1RegisterExceptionCallBack__LKxCameraControlWrapper_KxCameraControlDefines_00024Handle_2##callback

KX_NATIVE(jint, KX_REGISTER_EXCEPTION(LKxCameraControlWrapper_CameraExceptionCallBack_2))(JNIEnv* env, jclass,
                                                                                          jobject h, jobject callback) {
    return kx::RegisterExceptionCallBackBase(env, h, callback, 0);
}

KX_NATIVE(jint, KX_REGISTER_EXCEPTION(LKxCameraControlWrapper_KxCameraControlDefines_00024ExceptionCallBack_2))(
    JNIEnv* env, jclass, jobject h, jobject callback) {
    return kx::RegisterExceptionCallBackBase(env, h, callback, 1);
}
