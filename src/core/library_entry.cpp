// Load and unload of the library inside the JVM, and the attach pair handed to the SDK.
#include <jni.h>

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

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    if (vm == nullptr) return JNI_VERSION_1_4;
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) == JNI_OK) {
        kx::ids::FindKnownClasses(env);
        kx::FieldTable::ResolveAll(env);  // every record's field IDs, before any native runs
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
