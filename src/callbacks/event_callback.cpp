// Named-event and all-event callbacks: one shared context per Handle, two trampolines.
#include <algorithm>
#include <cstring>

#include "callbacks/contexts.h"
#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/status.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

// The named-event and the all-event registrations share one record: each finds both methods.
const CallbackMethods kEventMethods = {{"OnEventCallBack", "OnAllEventCallBack"}, java::kEventCallbackSigs};

// Fills the context's one event object and calls `method` of the registration current when the
// delivery began. Runs on an SDK thread: every local reference is deleted, every exception cleared.
void DeliverEvent(const KX_EVENT_OUT_INFO* event, JNIEnv* env, void* user, const char* method) {
    if (env == nullptr || event == nullptr) return;
    Delivery<EventCallbackContext> d = BeginDelivery<EventCallbackContext>(user);
    if (!d) return;
    EventCallbackContext* c = d.context.get();
    const Registration& r = *d.registration;
    jobject info = ReusedRecord(env, c->eventInfoObject, static_cast<jclass>(c->eventInfoClass.get()));
    if (info == nullptr) return;

    // The name field is 128 bytes; one that fills it without a zero byte is still read inside it.
    char name[sizeof event->eventName + 1] = {};
    CopyValidUtf8(name, event->eventName,
                  static_cast<uint32_t>(strnlen(event->eventName, sizeof event->eventName)));
    ScopedLocalRef<jstring> text(env, env->NewStringUTF(name));
    if (!text) {
        ReportCallbackException(env);
        return;
    }
    SetObjectFieldValue(env, info, "eventName", java::kStringSig, text.get());
    text.reset();
    SetFieldValue(env, info, "eventID", "S", event->eventID);
    SetFieldValue(env, info, "streamChannel", "S", event->streamChannel);
    SetFieldValue(env, info, "blockIdHigh", "I", event->blockIdHigh);
    SetFieldValue(env, info, "blockIdLow", "I", event->blockIdLow);
    SetFieldValue(env, info, "timestampHigh", "I", event->timestampHigh);
    SetFieldValue(env, info, "timestampLow", "I", event->timestampLow);
    // The data go into the array the Java object holds, cut at its length; a null array is left.
    ScopedLocalRef<jbyteArray> data(
        env, static_cast<jbyteArray>(GetObjectFieldValue(env, info, "eventData", java::kByteArraySig)));
    if (data && event->eventData != nullptr && event->eventDataSize > 0) {
        jsize count = static_cast<jsize>(
            std::min<uint32_t>(event->eventDataSize, static_cast<uint32_t>(env->GetArrayLength(data.get()))));
        env->SetByteArrayRegion(data.get(), 0, count, reinterpret_cast<const jbyte*>(event->eventData));
    }
    data.reset();
    SetFieldValue(env, info, "eventDataSize", "I", event->eventDataSize);
    ReportCallbackException(env);

    jmethodID id = r.Method(env, method);
    if (id == nullptr) {
        ReportCallbackException(env);
        return;
    }
    if (r.withHandle)
        env->CallIntMethod(r.callbackObject.get(), id, info, r.handleObject.get());
    else
        env->CallIntMethod(r.callbackObject.get(), id, info);
    ReportCallbackException(env);
}

void EventCallbackTrampoline(KX_EVENT_OUT_INFO* event, JNIEnv* env, void* user) {
    DeliverEvent(event, env, user, "OnEventCallBack");
}

void AllEventCallbackTrampoline(KX_EVENT_OUT_INFO* event, JNIEnv* env, void* user) {
    DeliverEvent(event, env, user, "OnAllEventCallBack");
}

jint RegisterEventCallBackBase(JNIEnv* env, jobject handle, jstring name, jobject callback, int withHandle) {
    if (handle == nullptr) return ERR_HANDLE;
    if (name == nullptr) return ERR_PARAMETER;
    void* sdkHandle = GetSdkHandle(env, handle);
    ScopedUtfChars chars(env, name);  // released after the SDK call, which reads it during the call only
    if (chars.c_str() == nullptr) return ERR_UNKNOWN;
    if (callback == nullptr) return KX_CC_RegisterEventCallBackEx(sdkHandle, chars.c_str(), nullptr, nullptr);
    return RegisterCallback<EventCallbackContext>(
        env, handle, kEventContextField, callback, withHandle, kEventMethods, [&](EventCallbackContext* c) {
            return KX_CC_RegisterEventCallBackExJava(sdkHandle, chars.c_str(), EventCallbackTrampoline, c);
        });
}

jint RegisterAllEventCallBackBase(JNIEnv* env, jobject handle, jobject callback, int withHandle) {
    if (handle == nullptr) return ERR_HANDLE;
    void* sdkHandle = GetSdkHandle(env, handle);
    if (callback == nullptr) return KX_CC_RegisterAllEventCallBack(sdkHandle, nullptr, nullptr);
    return RegisterCallback<EventCallbackContext>(
        env, handle, kEventContextField, callback, withHandle, kEventMethods, [&](EventCallbackContext* c) {
            return KX_CC_RegisterAllEventCallBackJava(sdkHandle, AllEventCallbackTrampoline, c);
        });
}

}  // namespace
}  // namespace kx

jint kx::natives::RegisterEventCallBack(JNIEnv* env, jclass, jobject h, jstring name, jobject callback) {
    return kx::RegisterEventCallBackBase(env, h, name, callback, 0);
}

jint kx::natives::RegisterEventCallBackWithHandle(JNIEnv* env, jclass, jobject h, jstring name,
                                                  jobject callback) {
    return kx::RegisterEventCallBackBase(env, h, name, callback, 1);
}

jint kx::natives::RegisterAllEventCallBack(JNIEnv* env, jclass, jobject h, jobject callback) {
    return kx::RegisterAllEventCallBackBase(env, h, callback, 0);
}

jint kx::natives::RegisterAllEventCallBackWithHandle(JNIEnv* env, jclass, jobject h, jobject callback) {
    return kx::RegisterAllEventCallBackBase(env, h, callback, 1);
}
