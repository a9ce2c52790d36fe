// Named-event and all-event callbacks: one shared context per Handle, two trampolines.
#include <algorithm>
#include <cstring>

#include "callbacks/contexts.h"
#include "core/fields.h"
#include "core/status.h"
#include "kxcc.h"

namespace kx {
namespace {

constexpr const char* kEventInfoClass = "KxCameraControlWrapper/KxCameraControlDefines$KX_EVENT_OUT_INFO";
constexpr const char* kEventSignatures[2] = {
    "(LKxCameraControlWrapper/KxCameraControlDefines$KX_EVENT_OUT_INFO;)I",
    "(LKxCameraControlWrapper/KxCameraControlDefines$KX_EVENT_OUT_INFO;"
    "LKxCameraControlWrapper/KxCameraControlDefines$Handle;)I",
};

// Fills the context's one event object and calls `method` of the latest registered callback.
// Runs on an SDK thread: every local reference is deleted, every exception cleared.
void DeliverEvent(const KX_EVENT_OUT_INFO* event, JNIEnv* env, void* user, const char* method) {
    auto* c = static_cast<EventCallbackContext*>(user);
    if (env == nullptr || c == nullptr || event == nullptr) return;
    ScopedLocalRef<jclass> callbackClass(env, env->GetObjectClass(c->callbackObject.get()));
    if (!callbackClass) return;
    if (c->eventInfoObject.get() == nullptr) {
        auto cls = static_cast<jclass>(c->eventInfoClass.get());
        jmethodID init = cls != nullptr ? env->GetMethodID(cls, "<init>", "()V") : nullptr;
        ScopedLocalRef<jobject> object(env, init != nullptr ? env->NewObject(cls, init) : nullptr);
        if (!object) {
            ReportCallbackException(env);
            return;
        }
        c->eventInfoObject.Reset(env, object.get());
    }
    jobject info = c->eventInfoObject.get();

    // The name field is 128 bytes; one that fills it without a zero byte is still read inside it.
    char name[sizeof event->eventName + 1] = {};
    CopyValidUtf8(name, event->eventName, static_cast<uint32_t>(strnlen(event->eventName, sizeof event->eventName)));
    ScopedLocalRef<jstring> text(env, env->NewStringUTF(name));
    if (!text) {
        ReportCallbackException(env);
        return;
    }
    SetObjectFieldValue(env, info, "eventName", "Ljava/lang/String;", text.get());
    text.reset();
    SetFieldValue(env, info, "eventID", "S", event->eventID);
    SetFieldValue(env, info, "streamChannel", "S", event->streamChannel);
    SetFieldValue(env, info, "blockIdHigh", "I", event->blockIdHigh);
    SetFieldValue(env, info, "blockIdLow", "I", event->blockIdLow);
    SetFieldValue(env, info, "timestampHigh", "I", event->timestampHigh);
    SetFieldValue(env, info, "timestampLow", "I", event->timestampLow);
    // The data go into the array the Java object holds, cut at its length; a null array is left.
    ScopedLocalRef<jbyteArray> data(env, static_cast<jbyteArray>(GetObjectFieldValue(env, info, "eventData", "[B")));
    if (data && event->eventData != nullptr && event->eventDataSize > 0) {
        jsize count = static_cast<jsize>(std::min<uint32_t>(event->eventDataSize,
                                                            static_cast<uint32_t>(env->GetArrayLength(data.get()))));
        env->SetByteArrayRegion(data.get(), 0, count, reinterpret_cast<const jbyte*>(event->eventData));
    }
    data.reset();
    SetFieldValue(env, info, "eventDataSize", "I", event->eventDataSize);
    ReportCallbackException(env);

    jmethodID id = env->GetMethodID(callbackClass.get(), method, kEventSignatures[c->withHandle]);
    callbackClass.reset();
    if (id == nullptr) {
        ReportCallbackException(env);
        return;
    }
    if (c->withHandle)
        env->CallIntMethod(c->callbackObject.get(), id, info, c->handleObject.get());
    else
        env->CallIntMethod(c->callbackObject.get(), id, info);
    ReportCallbackException(env);
}

void EventCallbackTrampoline(KX_EVENT_OUT_INFO* event, JNIEnv* env, void* user) {
    DeliverEvent(event, env, user, "OnEventCallBack");
}

void AllEventCallbackTrampoline(KX_EVENT_OUT_INFO* event, JNIEnv* env, void* user) {
    DeliverEvent(event, env, user, "OnAllEventCallBack");
}

// The shared context of the Handle, made on the first registration of either kind; a later
// registration replaces its references (deleting the old ones) and keeps its event object.
EventCallbackContext* PrepareEventContext(JNIEnv* env, jobject handle, jobject callback, int withHandle) {
    auto* c = ContextOf<EventCallbackContext>(env, handle, "eventCallParam");
    bool created = c == nullptr;
    if (created) c = new EventCallbackContext();
    c->callbackObject.Reset(env, callback);
    c->handleObject.Reset(env, handle);
    env->GetJavaVM(&c->javaVm);
    KeepClass(env, c->eventInfoClass, kEventInfoClass);
    if (created) SetContextField(env, handle, "eventCallParam", c);
    c->withHandle = withHandle;
    return c;
}

jint RegisterEventCallBackBase(JNIEnv* env, jobject handle, jstring name, jobject callback, int withHandle) {
    if (handle == nullptr) return ERR_HANDLE;
    if (name == nullptr) return ERR_PARAMETER;
    void* sdkHandle = GetSdkHandle(env, handle);
    ScopedUtfChars chars(env, name);  // released after the SDK call, which reads it during the call only
    if (chars.c_str() == nullptr) return ERR_UNKNOWN;
    if (callback == nullptr) return KX_CC_RegisterEventCallBackEx(sdkHandle, chars.c_str(), nullptr, nullptr);
    EventCallbackContext* c = PrepareEventContext(env, handle, callback, withHandle);
    return KX_CC_RegisterEventCallBackExJava(sdkHandle, chars.c_str(), EventCallbackTrampoline, c);
}

jint RegisterAllEventCallBackBase(JNIEnv* env, jobject handle, jobject callback, int withHandle) {
    if (handle == nullptr) return ERR_HANDLE;
    void* sdkHandle = GetSdkHandle(env, handle);
    if (callback == nullptr) return KX_CC_RegisterAllEventCallBack(sdkHandle, nullptr, nullptr);
    EventCallbackContext* c = PrepareEventContext(env, handle, callback, withHandle);
    return KX_CC_RegisterAllEventCallBackJava(sdkHandle, AllEventCallbackTrampoline, c);
}

}  // namespace
}  // namespace kx

#define KX_REGISTER_EVENT(callback)                                                                           \
    KX_1CC_1RegisterEventCallBack__LKxCameraControlWrapper_KxCameraControlDefines_00024Handle_2Ljava_lang_String_2## \
        callback
#define KX_REGISTER_ALL_EVENTS(callback) \
    KX_1CC_1RegisterAllEventCallBack__LKxCameraControlWrapper_KxCameraControlDefines_00024Handle_2##callback

KX_NATIVE(jint, KX_REGISTER_EVENT(LKxCameraControlWrapper_CameraEventCallBack_2))(JNIEnv* env, jclass, jobject h,
                                                                                  jstring name, jobject callback) {
    return kx::RegisterEventCallBackBase(env, h, name, callback, 0);
}

KX_NATIVE(jint, KX_REGISTER_EVENT(LKxCameraControlWrapper_KxCameraControlDefines_00024EventCallBack_2))(
    JNIEnv* env, jclass, jobject h, jstring name, jobject callback) {
    return kx::RegisterEventCallBackBase(env, h, name, callback, 1);
}

KX_NATIVE(jint, KX_REGISTER_ALL_EVENTS(LKxCameraControlWrapper_CameraAllEventCallBack_2))(JNIEnv* env, jclass,
                                                                                          jobject h, jobject callback) {
    return kx::RegisterAllEventCallBackBase(env, h, callback, 0);
}

KX_NATIVE(jint, KX_REGISTER_ALL_EVENTS(LKxCameraControlWrapper_KxCameraControlDefines_00024AllEventCallBack_2))(
    JNIEnv* env, jclass, jobject h, jobject callback) {
    return kx::RegisterAllEventCallBackBase(env, h, callback, 1);
}
