#include "callbacks/contexts.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/status.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

// The contexts the library made and has not retired, by address, behind their own lock.
struct LiveContexts {
    std::mutex lock;
    std::unordered_map<const void*, std::shared_ptr<CallbackContext>> byAddress;
};

LiveContexts& Live() {
    static LiveContexts* live = new LiveContexts();  // never destroyed: SDK threads may outlive exit
    return *live;
}

// A class kept in a context, found at its creation so that SDK threads need no class lookup;
// one that is not found leaves the field empty.
void KeepClass(JNIEnv* env, GlobalRef& field, const char* name) {
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, name));
    if (cls)
        field.Reset(env, cls.get());
    else
        env->ExceptionClear();
}

}  // namespace

Registration::Registration(JNIEnv* env, jobject callback, jobject handle, int withHandle,
                           const CallbackMethods& callbackMethods)
    : withHandle(withHandle), signature(callbackMethods.signatures[withHandle]) {
    env->GetJavaVM(&javaVm);
    callbackObject.Reset(env, callback);
    handleObject.Reset(env, handle);
    ScopedLocalRef<jclass> cls(env, env->GetObjectClass(callback));
    for (int i = 0; i < 2; ++i) {
        const char* name = callbackMethods.names[i];
        if (name == nullptr || !cls) continue;
        jmethodID id = env->GetMethodID(cls.get(), name, signature);
        if (id == nullptr) env->ExceptionClear();  // reported at each delivery instead
        methods[i] = {name, id};
    }
}

jmethodID Registration::Method(JNIEnv* env, const char* name) const {
    for (const auto& m : methods)
        if (m.name != nullptr && m.id != nullptr && std::strcmp(m.name, name) == 0) return m.id;
    ScopedLocalRef<jclass> cls(env, env->GetObjectClass(callbackObject.get()));
    return cls ? env->GetMethodID(cls.get(), name, signature) : nullptr;
}

bool Registration::Found(const char* name) const {
    for (const auto& m : methods)
        if (m.name != nullptr && m.id != nullptr && std::strcmp(m.name, name) == 0) return true;
    return false;
}

Registration::~Registration() {
    ScopedThreadEnv env(javaVm);
    if (env.get() == nullptr) return;
    callbackObject.Reset(env.get());
    handleObject.Reset(env.get());
}

void CallbackContext::ReleaseAll(std::initializer_list<GlobalRef*> refs) {
    ScopedThreadEnv env(javaVm);
    if (env.get() == nullptr) return;
    for (GlobalRef* r : refs) r->Reset(env.get());
}

ImageCallbackContext::ImageCallbackContext(JNIEnv* env, JavaVM* vm) : CallbackContext(vm) {
    KeepClass(env, frameInfoClass, java::kFrameOutInfo);
    KeepClass(env, pixelTypeClass, java::kPixelType);
}

ImageCallbackContext::~ImageCallbackContext() {
    ReleaseAll({&frameInfoClass, &frameInfoObject, &frameValues, &pixelTypeClass, &frameBuffer});
}

EventCallbackContext::EventCallbackContext(JNIEnv* env, JavaVM* vm) : CallbackContext(vm) {
    KeepClass(env, eventInfoClass, java::kEventOutInfo);
}

EventCallbackContext::~EventCallbackContext() {
    ReleaseAll({&eventInfoObject, &eventInfoClass});
}

std::shared_ptr<CallbackContext> FindLiveContext(const void* address) {
    if (address == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(Live().lock);
    auto it = Live().byAddress.find(address);
    return it != Live().byAddress.end() ? it->second : nullptr;
}

std::shared_ptr<CallbackContext> FindLiveContext(const void* address,
                                                 std::shared_ptr<const Registration>* registration) {
    if (address == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(Live().lock);
    auto it = Live().byAddress.find(address);
    if (it == Live().byAddress.end()) return nullptr;
    *registration = it->second->registration;
    return it->second;
}

void Publish(const std::shared_ptr<CallbackContext>& context) {
    std::lock_guard<std::mutex> hold(Live().lock);
    Live().byAddress[context.get()] = context;
}

void Replace(CallbackContext& context, std::shared_ptr<const Registration> registration) {
    std::unique_lock<std::mutex> hold(Live().lock);
    registration.swap(context.registration);
    hold.unlock();  // the old registration's references are deleted outside the lock
}

void Withdraw(const void* address) {
    std::shared_ptr<CallbackContext> gone;
    std::lock_guard<std::mutex> hold(Live().lock);
    auto it = Live().byAddress.find(address);
    if (it == Live().byAddress.end()) return;
    gone = std::move(it->second);
    Live().byAddress.erase(it);
    // `gone` is released after the lock (declared before it): freeing may call into the JVM.
}

void* ContextAddressOf(JNIEnv* env, jobject handle, const char* field) {
    return LongToPointer(static_cast<jlong>(GetFieldValue(env, handle, field, "J")));
}

void SetContextField(JNIEnv* env, jobject handle, const char* field, const void* context) {
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, java::kHandle));
    if (!cls) return;
    jfieldID id = ids::FieldId(env, cls.get(), field, "J");
    if (id != nullptr) env->SetLongField(handle, id, PointerToLong(context));
}

void RetireContext(JNIEnv* env, jobject handle, const char* field) {
    void* address = ContextAddressOf(env, handle, field);
    if (address == nullptr) return;
    Withdraw(address);
    SetContextField(env, handle, field, nullptr);
}

jobject ReusedRecord(JNIEnv* env, GlobalRef& record, jclass c) {
    if (record.get() == nullptr) {
        jmethodID init = c != nullptr ? ids::MethodId(env, c, java::kInit, java::kNoArgsSig) : nullptr;
        ScopedLocalRef<jobject> object(env, init != nullptr ? env->NewObject(c, init) : nullptr);
        if (!object) {
            ReportCallbackException(env);
            return nullptr;
        }
        record.Reset(env, object.get());
    }
    return record.get();
}

void ReportCallbackException(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionDescribe();  // prints and clears
}

}  // namespace kx

// The SDK handle goes first: from an application thread the SDK returns only when no callback of
// the handle can run any more; from inside a callback it returns at once, and the trampolines
// still running hold the contexts they use until they return.
jint kx::natives::DestroyHandle(JNIEnv* env, jclass, jobject h) {
    if (h == nullptr) return kx::ERR_HANDLE;
    int status = KX_CC_DestroyHandle(kx::GetSdkHandle(env, h));
    for (const char* field : {kx::kImageContextField, kx::kExceptionContextField, kx::kEventContextField})
        kx::RetireContext(env, h, field);
    return status;
}
