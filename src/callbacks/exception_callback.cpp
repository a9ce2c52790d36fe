// The exception callback: the SDK calls it without a JNIEnv, so the trampoline enters the JVM itself.
#include "callbacks/contexts.h"
#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/status.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

const CallbackMethods kExceptionMethods = {{"OnExceptionCallBack", nullptr}, java::kExceptionCallbackSigs};

// Calls the registration current when the delivery began, on a thread that is in the JVM.
void DeliverException(JNIEnv* env, unsigned int msgType, void* user) {
    Delivery<ExceptionCallbackContext> d = BeginDelivery<ExceptionCallbackContext>(user);
    if (!d) return;
    const Registration& r = *d.registration;
    jmethodID method = r.Method(env, "OnExceptionCallBack");
    if (method != nullptr) {
        if (r.withHandle)
            env->CallIntMethod(r.callbackObject.get(), method, static_cast<jint>(msgType),
                               r.handleObject.get());
        else
            env->CallIntMethod(r.callbackObject.get(), method, static_cast<jint>(msgType));
    }
    ReportCallbackException(env);
    // The delivery lets the context go here, while the thread is still attached: if Java
    // destroyed the Handle in the callback, this frees it.
}

void ExceptionCallbackTrampoline(unsigned int msgType, void* user) {
    std::shared_ptr<CallbackContext> live = FindLiveContext(user);
    if (!live) return;
    JavaVM* vm = live->javaVm;
    live.reset();
    // A thread that is already in the JVM (an acquisition thread, say) is left attached; one
    // attached here is detached after the delivery, which touches nothing of the context after.
    ScopedThreadEnv env(vm);
    if (env.get() != nullptr) DeliverException(env.get(), msgType, user);
}

jint RegisterExceptionCallBackBase(JNIEnv* env, jobject handle, jobject callback, int withHandle) {
    if (handle == nullptr) return ERR_HANDLE;
    void* sdkHandle = GetSdkHandle(env, handle);
    if (callback == nullptr) return KX_CC_RegisterExceptionCallBack(sdkHandle, nullptr, nullptr);
    return RegisterCallback<ExceptionCallbackContext>(
        env, handle, kExceptionContextField, callback, withHandle, kExceptionMethods,
        [&](ExceptionCallbackContext* c) {
            return KX_CC_RegisterExceptionCallBack(sdkHandle, ExceptionCallbackTrampoline, c);
        });
}

}  // namespace
}  // namespace kx

jint kx::natives::RegisterExceptionCallBack(JNIEnv* env, jclass, jobject h, jobject callback) {
    return kx::RegisterExceptionCallBackBase(env, h, callback, 0);
}

jint kx::natives::RegisterExceptionCallBackWithHandle(JNIEnv* env, jclass, jobject h, jobject callback) {
    return kx::RegisterExceptionCallBackBase(env, h, callback, 1);
}
