// Named-event and all-event callbacks: one shared context per Handle, two trampolines.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "callbacks/contexts.h"
#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/record_fields.h"
#include "core/status.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

// The named-event and the all-event registrations share one record: each finds both methods.
const CallbackMethods kEventMethods = {{"OnEventCallBack", "OnAllEventCallBack"}, java::kEventCallbackSigs};

// The event record toward Java, written in the rows' order.
enum class Rule : uint8_t {
    Number,  // the C field's bits zero-extended
    Name,    // the valid UTF-8 text before the field's first zero (or its end) as a new String
    Data,    // the bytes at the C address, into the array the object holds, cut at the array's
             // length and at eventDataSize; a null array or address is left
};
using Field = RecordField<Rule>;
constexpr Field kFields[] = {
    {"eventName", java::kStringSig, KX_MEMBER(KX_EVENT_OUT_INFO, eventName), Rule::Name, Way::ToJava},
    {"eventID", "S", KX_MEMBER(KX_EVENT_OUT_INFO, eventID), Rule::Number, Way::ToJava},
    {"streamChannel", "S", KX_MEMBER(KX_EVENT_OUT_INFO, streamChannel), Rule::Number, Way::ToJava},
    {"blockIdHigh", "I", KX_MEMBER(KX_EVENT_OUT_INFO, blockIdHigh), Rule::Number, Way::ToJava},
    {"blockIdLow", "I", KX_MEMBER(KX_EVENT_OUT_INFO, blockIdLow), Rule::Number, Way::ToJava},
    {"timestampHigh", "I", KX_MEMBER(KX_EVENT_OUT_INFO, timestampHigh), Rule::Number, Way::ToJava},
    {"timestampLow", "I", KX_MEMBER(KX_EVENT_OUT_INFO, timestampLow), Rule::Number, Way::ToJava},
    {"eventData", java::kByteArraySig, KX_MEMBER(KX_EVENT_OUT_INFO, eventData), Rule::Data, Way::ToJava},
    {"eventDataSize", "I", KX_MEMBER(KX_EVENT_OUT_INFO, eventDataSize), Rule::Number, Way::ToJava},
};
const FieldTable kEventTable(java::kEventOutInfo, kFields);

// The name field is 128 bytes; one that fills it without a zero byte is still read inside it.
// False, with the JVM's error pending, when the String cannot be made.
bool SetName(ObjectFields& fields, size_t i, const KX_EVENT_OUT_INFO& event) {
    char name[sizeof event.eventName + 1] = {};
    CopyValidUtf8(name, event.eventName, static_cast<uint32_t>(strnlen(event.eventName, sizeof event.eventName)));
    ScopedLocalRef<jstring> text(fields.env(), fields.env()->NewStringUTF(name));
    if (!text) return false;
    fields.SetAt(i, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text.get())));
    return true;
}

void SetData(ObjectFields& fields, size_t i, const KX_EVENT_OUT_INFO& event) {
    JNIEnv* env = fields.env();
    ScopedLocalRef<jbyteArray> data(env, static_cast<jbyteArray>(fields.GetObjectAt(i)));
    if (!data || event.eventData == nullptr || event.eventDataSize == 0) return;
    jsize count = static_cast<jsize>(
        std::min<uint32_t>(event.eventDataSize, static_cast<uint32_t>(env->GetArrayLength(data.get()))));
    env->SetByteArrayRegion(data.get(), 0, count, reinterpret_cast<const jbyte*>(event.eventData));
}

// Writes the record into the context's event object, of the class `cls`; false when the name's
// String cannot be made, and then the callback is not called. A field the object lacks ends the
// writing with its error pending.
bool EventToJava(JNIEnv* env, const KX_EVENT_OUT_INFO& event, jobject info, jclass cls) {
    ObjectFields fields(env, info, kEventTable, cls);
    auto bytes = reinterpret_cast<const uint8_t*>(&event);
    for (size_t i = 0; i < std::size(kFields); ++i) {
        const Field& f = kFields[i];
        if (f.rule == Rule::Name && !SetName(fields, i, event)) return false;
        if (f.rule == Rule::Data) SetData(fields, i, event);
        if (f.rule == Rule::Number) fields.SetAt(i, LoadBits(bytes + f.offset, f.width));
        if (env->ExceptionCheck()) break;
    }
    return true;
}

// Fills the context's one event object and calls `method` of the registration current when the
// delivery began. Runs on an SDK thread: every local reference is deleted, every exception cleared.
void DeliverEvent(const KX_EVENT_OUT_INFO* event, JNIEnv* env, void* user, const char* method) {
    if (env == nullptr || event == nullptr) return;
    Delivery<EventCallbackContext> d = BeginDelivery<EventCallbackContext>(user);
    if (!d) return;
    EventCallbackContext* c = d.context.get();
    const Registration& r = *d.registration;
    auto cls = static_cast<jclass>(c->eventInfoClass.get());
    jobject info = ReusedRecord(env, c->eventInfoObject, cls);
    if (info == nullptr) return;
    if (!EventToJava(env, *event, info, cls)) {
        ReportCallbackException(env);
        return;
    }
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
