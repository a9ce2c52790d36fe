#include "callbacks/contexts.h"

#include "core/fields.h"

namespace kx {

template <typename Context>
Context* ContextOf(JNIEnv* env, jobject handle, const char* field) {
    return static_cast<Context*>(LongToPointer(static_cast<jlong>(GetFieldValue(env, handle, field, "J"))));
}
template ImageCallbackContext* ContextOf<ImageCallbackContext>(JNIEnv*, jobject, const char*);
template EventCallbackContext* ContextOf<EventCallbackContext>(JNIEnv*, jobject, const char*);
template ExceptionCallbackContext* ContextOf<ExceptionCallbackContext>(JNIEnv*, jobject, const char*);

void SetContextField(JNIEnv* env, jobject handle, const char* field, const void* context) {
    ScopedLocalRef<jclass> cls(env, env->FindClass("KxCameraControlWrapper/KxCameraControlDefines$Handle"));
    if (!cls) return;
    jfieldID id = env->GetFieldID(cls.get(), field, "J");
    if (id != nullptr) env->SetLongField(handle, id, PointerToLong(context));
}

void FreeImageContext(JNIEnv* env, jobject handle) {
    auto* c = ContextOf<ImageCallbackContext>(env, handle, "imageCallParam");
    if (c == nullptr) return;
    for (GlobalRef* r : {&c->frameInfoClass, &c->callbackObject, &c->handleObject, &c->frameInfoObject,
                         &c->pixelTypeClass, &c->frameBuffer})
        r->Reset(env);
    delete c;
    SetContextField(env, handle, "imageCallParam", nullptr);
}

void FreeEventContext(JNIEnv* env, jobject handle) {
    auto* c = ContextOf<EventCallbackContext>(env, handle, "eventCallParam");
    if (c == nullptr) return;
    for (GlobalRef* r : {&c->callbackObject, &c->handleObject, &c->eventInfoObject, &c->eventInfoClass})
        r->Reset(env);
    delete c;
    SetContextField(env, handle, "eventCallParam", nullptr);
}

void FreeExceptionContext(JNIEnv* env, jobject handle) {
    auto* c = ContextOf<ExceptionCallbackContext>(env, handle, "exceptionCallParam");
    if (c == nullptr) return;
    c->callbackObject.Reset(env);
    c->handleObject.Reset(env);
    delete c;
    SetContextField(env, handle, "exceptionCallParam", nullptr);
}

void KeepClass(JNIEnv* env, GlobalRef& field, const char* name) {
    ScopedLocalRef<jclass> cls(env, env->FindClass(name));
    if (cls)
        field.Reset(env, cls.get());
    else
        env->ExceptionClear();
}

void ReportCallbackException(JNIEnv* env) {
    if (env->ExceptionCheck()) env->ExceptionDescribe();  // prints and clears
}

}  // namespace kx
