// Load and unload of the library inside the JVM, and the attach pair handed to the SDK.
#include <dlfcn.h>
#include <jni.h>

#include <cstring>

#include "core/fields.h"
#include "core/ids.h"
#include "core/jni_helpers.h"
#include "core/trace.h"
#include "kxcc.h"

namespace {
// Identity of the library file; nothing reads them, a reader of the file finds them.
__attribute__((used)) const char kFileName[] = "[LIB_INFO]FileName: libKxCameraControlWrapper.so";
__attribute__((used)) const char kVersion[] = "[LIB_INFO]Version:1.0.1.0";
__attribute__((used)) const char kDescription[] = "[LIB_INFO]Description:BaseLine Build20241016";
}  // namespace

using kx::Trace;
using kx::TraceSink;

// Lets an SDK thread enter the JVM; an already attached thread gets its own JNIEnv back.
extern "C" JNIEnv* RegisterAttach(JavaVM* vm) {
    if (vm == nullptr) {
        TraceSink(Trace::Long, "xx: RegisterAttach jvm is null.");
        return nullptr;
    }
    JNIEnv* env = nullptr;
    vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
    return env;
}

extern "C" int RegisterDeAttach(JavaVM* vm) {
    if (vm == nullptr) {
        TraceSink(Trace::Long, "xx: RegisterDeAttach jvm null.");
        return 0;
    }
    vm->DetachCurrentThread();
    return 0;
}

// -Dkx.trace=true (or 1) turns the trace on, as KX_TRACE=1 does, and the SDK's own messages with
// it where the SDK offers the switch (the emulator's KxEmu_SetTrace).
static void TraceIfAsked(JNIEnv* env) {
    kx::ScopedLocalRef<jclass> system(env, env->FindClass("java/lang/System"));
    jmethodID get = system ? env->GetStaticMethodID(system.get(), "getProperty", "(Ljava/lang/String;)Ljava/lang/String;")
                           : nullptr;
    kx::ScopedLocalRef<jstring> name(env, get != nullptr ? env->NewStringUTF("kx.trace") : nullptr);
    kx::ScopedLocalRef<jstring> value(
        env, name ? static_cast<jstring>(env->CallStaticObjectMethod(system.get(), get, name.get())) : nullptr);
    if (env->ExceptionCheck()) env->ExceptionClear();  // no property to read: no trace
    kx::ScopedUtfChars chars(env, value.get());
    if (chars.c_str() == nullptr || (std::strcmp(chars.c_str(), "true") != 0 && std::strcmp(chars.c_str(), "1") != 0))
        return;
    kx::EnableTrace();
    if (auto sdkTrace = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "KxEmu_SetTrace"))) sdkTrace(1);
}

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    if (vm == nullptr) return JNI_VERSION_1_4;
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) == JNI_OK) {
        kx::ids::FindKnownClasses(env);
        kx::FieldTable::ResolveAll(env);  // every record's field IDs, before any native runs
        TraceIfAsked(env);
    }
    if (KX_CC_RegisterJavaAttachDetach(RegisterAttach, RegisterDeAttach, vm) != 0)
        TraceSink(Trace::Long, "Register Java AttachDetach  failed.");
    return JNI_VERSION_1_4;  // a refused registration does not refuse the load
}

// Debug counter of the global references the library holds, for soak tests that look it up
// with dlsym; not part of the Java API.
extern "C" JNIEXPORT long KxWrapperLiveGlobalRefs(void) { return kx::LiveGlobalRefs().load(); }

// The SDK keeps the attach pair: SDK threads may still run while the class loader goes.
extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM*, void*) {}
