// The native state behind callback registrations, kept in the Handle's long fields. Every
// reference a context holds is global; freeing a context deletes them all.
#pragma once

#include <jni.h>

#include "core/jni_helpers.h"

namespace kx {

struct ImageCallbackContext {
    GlobalRef callbackObject;
    GlobalRef handleObject;
    GlobalRef frameInfoObject;  // the one KX_FRAME_OUT_INFO every frame reuses
    GlobalRef frameBuffer;      // the one byte array every frame reuses; grows, never shrinks
    GlobalRef frameInfoClass;
    GlobalRef pixelTypeClass;
    int withHandle = 0;
    JavaVM* javaVm = nullptr;
};

struct EventCallbackContext {  // shared by the named-event and all-event registrations
    GlobalRef callbackObject;
    GlobalRef handleObject;
    GlobalRef eventInfoObject;
    GlobalRef eventInfoClass;
    int withHandle = 0;
    JavaVM* javaVm = nullptr;
};

struct ExceptionCallbackContext {
    GlobalRef callbackObject;
    GlobalRef handleObject;
    int withHandle = 0;
    JavaVM* javaVm = nullptr;
};

// The context a Handle field names, or null.
template <typename Context>
Context* ContextOf(JNIEnv* env, jobject handle, const char* field);
// Stores a context's address in the Handle field (0 for none).
void SetContextField(JNIEnv* env, jobject handle, const char* field, const void* context);

// Deletes the context's global references and frees it; the Handle field is set to 0.
void FreeImageContext(JNIEnv* env, jobject handle);
void FreeEventContext(JNIEnv* env, jobject handle);
void FreeExceptionContext(JNIEnv* env, jobject handle);

// A class kept in a context, found at registration so that SDK threads need no class lookup;
// one that is not found leaves the field as it was.
void KeepClass(JNIEnv* env, GlobalRef& field, const char* name);

// After a call into Java on an SDK thread: an exception thrown there (or a missing callback
// method) is printed as the JVM prints an uncaught one and cleared, so that the thread, which
// never returns to Java, can go on delivering.
void ReportCallbackException(JNIEnv* env);

}  // namespace kx
