// The emulator's control API for Java (KxCameraControlWrapper.emulator.KxEmulator), a library of
// its own so that the wrapper exports only the SDK's natives. The control functions are looked up
// in the SDK that Java loaded, so a vendor's SDK is told apart from the emulator rather than
// failing to load. Device records cross with the device-record table the wrapper uses too (jni/).
#include <dlfcn.h>
#include <jni.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/paths.h"
#include "devices/device_info.h"
#include "kxemu/control.h"

namespace {

// The control functions this library calls.
#define KX_CONTROL_FUNCTIONS(X) \
    X(KxEmu_Reset)              \
    X(KxEmu_InjectStatus)       \
    X(KxEmu_CallCount)          \
    X(KxEmu_DeviceCount)        \
    X(KxEmu_AddDevice)          \
    X(KxEmu_RemoveDevice)       \
    X(KxEmu_RemoveAllDevices)   \
    X(KxEmu_GetDeviceRecord)    \
    X(KxEmu_SetDeviceRecord)    \
    X(KxEmu_SetDeviceConnected) \
    X(KxEmu_DisconnectFor)      \
    X(KxEmu_GetStreamStats)     \
    X(KxEmu_SoftwareTrigger)

// Filled once by Bind, which Java calls before any other native of the class.
struct Control {
// Each name in the list becomes a member of that name, typed from the global function's
// declaration, so a changed signature in the header changes the pointer too. The leading :: picks
// the global function, not the member being declared.
#define KX_POINTER(name) decltype(&::name) name = nullptr;
    KX_CONTROL_FUNCTIONS(KX_POINTER)
#undef KX_POINTER
};
// One table for the whole library. The other natives call through it without a null check, so a
// Bind that returned null must come first.
Control control;

// The failure, without the path: Java names it, and its UTF-8 is no text for NewStringUTF.
jstring Bind(JNIEnv* env, jclass, jstring sdkPath) {
    kx::ScopedPath path(env, sdkPath);  // the bytes the dynamic linker knows the file by
    if (path.c_str() == nullptr) return env->NewStringUTF("its path names no file");
    void* sdk = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);  // kept: the SDK stays loaded
    if (sdk == nullptr) return env->NewStringUTF("it is not loaded");
    Control found;
    std::string missing;
#define KX_FIND(name)                                                       \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(sdk, #name)); \
    if (found.name == nullptr && missing.empty()) missing = #name;
    KX_CONTROL_FUNCTIONS(KX_FIND)
#undef KX_FIND
    if (!missing.empty()) return env->NewStringUTF(("it has no " + missing).c_str());
    control = found;
    return nullptr;
}

void Reset(JNIEnv*, jclass) {
    control.KxEmu_Reset();
}

jint DeviceCount(JNIEnv*, jclass) {
    return static_cast<jint>(control.KxEmu_DeviceCount());
}

// The new device's index, or a (negative) status.
jint AddDevice(JNIEnv* env, jclass, jobject info) {
    // Starts zeroed, so a field that the conversion does not set reaches the emulator as zero.
    KX_CC_DEVICE_INFO record{};
    jint status = kx::CopyDeviceInfoFromJava(env, info, &record);
    if (status != 0) return status;
    unsigned int index = 0;
    status = control.KxEmu_AddDevice(&record, &index);
    // Index and status share one return value: status 0 with index 2 gives 2, while a nonzero
    // status is passed on and the index is ignored.
    return status != 0 ? status : static_cast<jint>(index);
}

// The index is not checked here: -1 from Java goes on as 4294967295, and the answer is the control
// function's own status.
jint RemoveDevice(JNIEnv*, jclass, jint index) {
    return control.KxEmu_RemoveDevice(static_cast<unsigned>(index));
}

void RemoveAllDevices(JNIEnv*, jclass) {
    control.KxEmu_RemoveAllDevices();
}

jint GetDeviceRecord(JNIEnv* env, jclass, jint index, jobject info) {
    KX_CC_DEVICE_INFO record{};
    jint status = control.KxEmu_GetDeviceRecord(static_cast<unsigned>(index), &record);
    // Java's object is written only on success; after a failure it keeps what it held.
    if (status == 0) kx::CopyDeviceInfoToJava(env, &record, info);
    return status;
}

jint SetDeviceRecord(JNIEnv* env, jclass, jint index, jobject info) {
    // Built from zeros, not from the device's present record, and sent only if the conversion
    // succeeds.
    KX_CC_DEVICE_INFO record{};
    jint status = kx::CopyDeviceInfoFromJava(env, info, &record);
    return status != 0 ? status : control.KxEmu_SetDeviceRecord(static_cast<unsigned>(index), &record);
}

jint SetDeviceConnected(JNIEnv*, jclass, jint index, jboolean connected) {
    return control.KxEmu_SetDeviceConnected(static_cast<unsigned>(index), connected ? 1 : 0);
}

jint DisconnectFor(JNIEnv*, jclass, jint index, jint milliseconds) {
    return control.KxEmu_DisconnectFor(static_cast<unsigned>(index), static_cast<unsigned>(milliseconds));
}

jint InjectStatus(JNIEnv* env, jclass, jstring function, jint status, jint count) {
    kx::ScopedUtfChars name(env, function);
    return control.KxEmu_InjectStatus(name.c_str(), status, static_cast<unsigned>(count));
}

jlong CallCount(JNIEnv* env, jclass, jstring function) {
    kx::ScopedUtfChars name(env, function);
    return static_cast<jlong>(control.KxEmu_CallCount(name.c_str()));
}

// Java carries the handle as 64 bits. Going through uintptr_t first brings it to pointer width,
// which also suits 32-bit platforms.
void* SdkHandle(jlong handle) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}

// Fills {produced, dropped, copiedBytes, incomplete, underruns, rejected}, as far as the array reaches.
jint StreamStats(JNIEnv* env, jclass, jlong handle, jlongArray out) {
    KXEMU_STREAM_STATS stats{};
    jint status = control.KxEmu_GetStreamStats(SdkHandle(handle), &stats);
    const jlong values[] = {static_cast<jlong>(stats.produced),    static_cast<jlong>(stats.dropped),
                            static_cast<jlong>(stats.copiedBytes), static_cast<jlong>(stats.incomplete),
                            static_cast<jlong>(stats.underruns),   static_cast<jlong>(stats.rejected)};
    const jsize n = std::min<jsize>(env->GetArrayLength(out), static_cast<jsize>(std::size(values)));
    if (status == 0) env->SetLongArrayRegion(out, 0, n, values);
    return status;
}

jint SoftwareTrigger(JNIEnv*, jclass, jlong handle) {
    return control.KxEmu_SoftwareTrigger(SdkHandle(handle));
}

#define KX_DEVICE_INFO_SIG KX_JAVA_SIG(KX_JAVA_NESTED("KX_CC_DEVICE_INFO"))

// Takes a function of any type, so the compiler does not compare it with the signature string; the
// two must be kept in step by hand.
template <typename F>
JNINativeMethod Native(const char* name, const char* signature, F* fn) {
    return {const_cast<char*>(name), const_cast<char*>(signature), reinterpret_cast<void*>(fn)};
}

// Ties the Java names to functions that have no exported Java_ symbols. The names may differ, as
// with resetAll and Reset, but each signature must match the Java declaration or registration
// fails.
jint RegisterMethods(JNIEnv* env, jclass cls) {
    const JNINativeMethod methods[] = {
        Native("bind", "(Ljava/lang/String;)Ljava/lang/String;", Bind),
        Native("resetAll", "()V", Reset),
        Native("deviceCount", "()I", DeviceCount),
        Native("addDevice", "(" KX_DEVICE_INFO_SIG ")I", AddDevice),
        Native("removeDevice", "(I)I", RemoveDevice),
        Native("removeAllDevices", "()V", RemoveAllDevices),
        Native("getDeviceRecord", "(I" KX_DEVICE_INFO_SIG ")I", GetDeviceRecord),
        Native("setDeviceRecord", "(I" KX_DEVICE_INFO_SIG ")I", SetDeviceRecord),
        Native("setDeviceConnected", "(IZ)I", SetDeviceConnected),
        Native("disconnectFor", "(II)I", DisconnectFor),
        Native("inject", "(Ljava/lang/String;II)I", InjectStatus),
        Native("calls", "(Ljava/lang/String;)J", CallCount),
        Native("counts", "(J[J)I", StreamStats),
        Native("softwareTrigger", "(J)I", SoftwareTrigger),
    };
    return env->RegisterNatives(cls, methods, static_cast<jint>(sizeof methods / sizeof methods[0]));
}

}  // namespace

// Runs when Java loads this library and only registers the natives; the SDK is not looked for
// until Bind. Returning JNI_ERR makes the load itself fail.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) return JNI_ERR;
    kx::ScopedLocalRef<jclass> cls(env, env->FindClass(KX_JAVA_PACKAGE "emulator/KxEmulator"));
    if (cls.get() == nullptr) return JNI_ERR;
    return RegisterMethods(env, cls.get()) == 0 ? JNI_VERSION_1_4 : JNI_ERR;
}
