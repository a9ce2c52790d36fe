// The native state behind callback registrations, whose addresses the Handle's long fields hold.
//
// A context lives in a process-wide registry of live contexts, which a delivery reads without a
// lock (deliveries on many cameras write no memory they share), and is shared: a trampoline holds
// it (and the registration it read) for the whole delivery, so a destroy or a re-registration from
// inside a callback never frees memory under the running trampoline; the last holder frees it.
// What the SDK is told to call, and the registration a trampoline reads, are one immutable record
// swapped whole, so a delivery goes wholly to the old callback or wholly to the new one. An address
// the registry does not hold (a forged field, a context already freed) is never dereferenced.
#pragma once

#include <jni.h>

#include <cstdint>
#include <memory>

#include "core/jni_helpers.h"

namespace kx {

// The Java methods a registration's trampolines may call, by name, with the signature that
// takes the Handle last or not at all.
struct CallbackMethods {
    const char* names[2];
    const char* const* signatures;  // by withHandle
};

// One registration: the callback object, the Handle handed to it, which signature is called, and
// the callback's methods, found once on the class of the registered object. Immutable once made;
// its global references go with the last holder. Registrations and contexts are made one after
// another on one thread, and every delivery counts its hold on both: each has cache lines of its
// own (its count included), so that deliveries on many cameras do not write lines they share.
struct alignas(64) Registration {
    Registration(JNIEnv* env, jobject callback, jobject handle, int withHandle,
                 const CallbackMethods& methods);
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    // The method `name` of the callback object. One that was not found at registration is looked
    // up again, so that its NoSuchMethodError is pending for the trampoline to report.
    jmethodID Method(JNIEnv* env, const char* name) const;
    // Whether the method `name` was found on the callback object's class at registration.
    bool Found(const char* name) const;

    JavaVM* javaVm = nullptr;
    GlobalRef callbackObject;
    GlobalRef handleObject;
    int withHandle = 0;
    const char* signature = nullptr;
    struct {
        const char* name;
        jmethodID id;
    } methods[2] = {};
};

struct alignas(64) CallbackContext {
    explicit CallbackContext(JavaVM* vm) : javaVm(vm) {}
    virtual ~CallbackContext() = default;
    CallbackContext(const CallbackContext&) = delete;
    CallbackContext& operator=(const CallbackContext&) = delete;

    JavaVM* const javaVm;
};

// The delivery state below is touched only by the trampoline, which the SDK runs for one handle
// on one thread at a time.
struct ImageCallbackContext : CallbackContext {
    ImageCallbackContext(JNIEnv* env, JavaVM* vm);
    GlobalRef frameInfoObject;  // the one KX_FRAME_OUT_INFO every frame reuses
    GlobalRef frameValues;      // the long[] of its numeric fields handed to the Java writer
    GlobalRef frameBuffer;      // the one byte array every frame reuses; grows, never shrinks
    uint32_t frameBufferLength = 0;
    GlobalRef frameInfoClass;
    GlobalRef pixelTypeClass;
};

struct EventCallbackContext : CallbackContext {  // shared by the named-event and all-event registrations
    EventCallbackContext(JNIEnv* env, JavaVM* vm);
    GlobalRef eventInfoObject;
    GlobalRef eventInfoClass;
};

struct ExceptionCallbackContext : CallbackContext {
    ExceptionCallbackContext(JNIEnv*, JavaVM* vm) : CallbackContext(vm) {}
};

// The names of the Handle's context fields.
constexpr const char kImageContextField[] = "imageCallParam";
constexpr const char kEventContextField[] = "eventCallParam";
constexpr const char kExceptionContextField[] = "exceptionCallParam";

// A trampoline's hold on a live context and the registration current when the delivery began.
template <typename Context>
struct Delivery {
    std::shared_ptr<Context> context;
    std::shared_ptr<const Registration> registration;
    explicit operator bool() const { return context && registration; }
};
// The live context the SDK's user pointer names, or an empty delivery when it is gone.
template <typename Context>
Delivery<Context> BeginDelivery(void* user);

// Registers `callback` through `sdkRegister(context)`: on the Handle's live context in `field`,
// or on a new one made for it. Only a registration the SDK accepts is kept: after a refusal a
// new context is freed and the field left as it was, and an existing registration stays.
template <typename Context, typename SdkRegister>
jint RegisterCallback(JNIEnv* env, jobject handle, const char* field, jobject callback, int withHandle,
                      const CallbackMethods& methods, SdkRegister sdkRegister);

// Takes the context in the Handle's field out of the registry and zeroes the field. It is freed
// when the last trampoline holding it returns.
void RetireContext(JNIEnv* env, jobject handle, const char* field);

// The context's reused record in `record`, made on the first delivery from the kept class `cls`;
// null, with the exception reported, when it cannot be made.
jobject ReusedRecord(JNIEnv* env, GlobalRef& record, jclass cls);

// After a call into Java on an SDK thread: an exception thrown there (or a missing callback
// method) is printed as the JVM prints an uncaught one and cleared, so that the thread, which
// never returns to Java, can go on delivering.
void ReportCallbackException(JNIEnv* env);

// ---- the registry's primitives, used by the templates below ----
std::shared_ptr<CallbackContext> FindLiveContext(const void* address);
// The live context at `address` and its current registration, read together from one state of
// the registry.
std::shared_ptr<CallbackContext> FindLiveContext(const void* address,
                                                 std::shared_ptr<const Registration>* registration);
void Publish(const std::shared_ptr<CallbackContext>& context,
             std::shared_ptr<const Registration> registration);
void Replace(const CallbackContext& context, std::shared_ptr<const Registration> registration);
void Withdraw(const void* address);
void* ContextAddressOf(JNIEnv* env, jobject handle, const char* field);
void SetContextField(JNIEnv* env, jobject handle, const char* field, const void* context);

template <typename Context>
Delivery<Context> BeginDelivery(void* user) {
    std::shared_ptr<const Registration> registration;
    auto context = std::dynamic_pointer_cast<Context>(FindLiveContext(user, &registration));
    if (!context) return {};
    return {std::move(context), std::move(registration)};
}

template <typename Context, typename SdkRegister>
jint RegisterCallback(JNIEnv* env, jobject handle, const char* field, jobject callback, int withHandle,
                      const CallbackMethods& methods, SdkRegister sdkRegister) {
    auto registration = std::make_shared<const Registration>(env, callback, handle, withHandle, methods);
    auto existing = std::dynamic_pointer_cast<Context>(FindLiveContext(ContextAddressOf(env, handle, field)));
    if (existing) {
        // Frames delivered before the SDK has accepted still go to the registration they found.
        jint status = sdkRegister(existing.get());
        if (status == 0) Replace(*existing, std::move(registration));
        return status;
    }
    auto created = std::make_shared<Context>(env, registration->javaVm);
    Publish(created, std::move(registration));  // live before the SDK may call it
    jint status = sdkRegister(created.get());
    if (status != 0) {
        Withdraw(created.get());
        return status;
    }
    SetContextField(env, handle, field, created.get());
    return status;
}

}  // namespace kx
