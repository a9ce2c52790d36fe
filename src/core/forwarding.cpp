// Plain and handle forwards, one routine per Java method, in the order of KxCameraControl.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/forward.h"
#include "core/java_names.h"
#include "core/trace.h"
#include "kxcc.h"
#include "natives.h"

using namespace kx::fwd;
using kx::ERR_HANDLE;
using kx::ERR_PARAMETER;
using kx::ERR_RESOURCE;
using kx::ERR_UNKNOWN;

// ---- Plain forwards: no Handle ----

jint kx::natives::Initialize(JNIEnv* env, jclass) { return ForwardPlain(env, KX_CC_Initialize); }

// With no arguments the Valid fold is true and the Prepared tuple is empty, so the SDK function is
// called at once and its result cast to jint.
jint kx::natives::Finalize(JNIEnv* env, jclass) { return ForwardPlain(env, KX_CC_Finalize); }

// Calls the SDK directly because ForwardPlain can only return a jint. A null result means
// NewStringUTF failed and left its exception pending.
jstring kx::natives::GetSDKVersion(JNIEnv* env, jclass) {
    unsigned int v = KX_CC_GetSDKVersion();
    char text[64] = {};
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return env->NewStringUTF(text);
}

jint kx::natives::EnumerateTls(JNIEnv* env, jclass) { return ForwardPlain(env, KX_CC_EnumerateTls); }

jint kx::natives::GigeSetEnumDevTimeout(JNIEnv* env, jclass, jint ms) {
    // Runs before the argument test, so a call refused for a negative timeout is traced too. The
    // "_1" in the text is JNI's escape for an underscore in a native method name.
    kx::TraceSink(kx::Trace::Short, "Enter KX_1GIGE_1SetEnumDevTimeout.");
    return ForwardPlain(env, KX_GIGE_SetEnumDevTimeout, NonNegative{ms});
}

jint kx::natives::GigeSetDiscoveryMode(JNIEnv* env, jclass, jint mode) {
    // No value is refused here; a negative mode goes on in its unsigned form, -1 as 4294967295.
    return ForwardPlain(env, KX_GIGE_SetDiscoveryMode, Int{mode});
}

// Does not use the String adapter, which would pass modified UTF-8, while this path is handed over
// as GBK. A null path also differs: it gives ERR_HANDLE here and ERR_PARAMETER through the
// adapter.
jint kx::natives::SetSDKLogPath(JNIEnv* env, jclass, jstring path) {
    if (path == nullptr) return ERR_HANDLE;
    // A path GBK cannot carry would reach the SDK with '?' for some characters or cut at a NUL.
    if (!kx::HasFaithfulGbkForm(env, path)) return env->ExceptionCheck() ? ERR_UNKNOWN : ERR_PARAMETER;
    // A null buffer alone cannot signal an error, since an empty path yields one as well; this
    // flag tells the two apart.
    bool failed = false;
    // The buffer is owned here and released with free, not delete, on every return below.
    std::unique_ptr<char, decltype(&std::free)> gbk(kx::JavaStringToGbk(env, path, &failed), &std::free);
    // With a Java exception pending the caller sees that exception once the native method returns;
    // ERR_RESOURCE covers a conversion that failed without one.
    if (failed) return env->ExceptionCheck() ? ERR_UNKNOWN : ERR_RESOURCE;
    return KX_CC_SetSDKLogPath(gbk.get());  // null for an empty path; freed after the call
}

jint kx::natives::UnloadGenTLLibrary(JNIEnv* env, jclass, jstring path) {
    return ForwardPlain(env, KX_CC_UnloadGenTLLibrary, Path{path});
}

// ---- Handle forwards: a Handle and plain values ----

jint kx::natives::OpenDevice(JNIEnv* env, jclass, jobject h) {
    // Same SDK function as OpenDeviceInMode, with the two values fixed: the result is that of
    // calling it with mode 1 and key 0.
    return ForwardWithHandle(env, h, KX_CC_OpenDevice, Const<unsigned int>{1}, Const<unsigned short>{0});
}

jint kx::natives::OpenDeviceInMode(JNIEnv* env, jclass, jobject h, jint mode, jshort key) {
    // The mode is not tested. The key keeps its 16 bits, so a Java short of -1 arrives as 65535.
    return ForwardWithHandle(env, h, KX_CC_OpenDevice, Int{mode}, Short{key});
}

jint kx::natives::CloseDevice(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_CloseDevice);
}

jint kx::natives::StartGrabbing(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_StartGrabbing);
}

jint kx::natives::StopGrabbing(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_StopGrabbing);
}

jint kx::natives::SetImageNodeNum(JNIEnv* env, jclass, jobject h, jint n) {
    // Zero and negative counts are not stopped here; the SDK's own status is the answer for them.
    return ForwardWithHandle(env, h, KX_CC_SetImageNodeNum, Int{n});
}

jint kx::natives::GetOptimalPacketSize(JNIEnv* env, jclass, jobject h) {
    // The SDK's result and the wrapper's own codes, such as ERR_HANDLE for a null Handle, come
    // back through the same jint.
    return ForwardWithHandle(env, h, KX_CC_GetOptimalPacketSize);
}

jint kx::natives::GigeSetResend(JNIEnv* env, jclass, jobject h, jint on) {
    // Equal to GigeSetResendWithLimits with 10 and 50. The switch is tested only for a negative
    // value and is not reduced to 0 or 1, so 2 is passed as 2.
    return ForwardWithHandle(env, h, KX_GIGE_SetResend, NonNegative{on}, Const<unsigned int>{10},
                             Const<unsigned int>{50});
}

jint kx::natives::GigeSetResendWithLimits(JNIEnv* env, jclass, jobject h, jint on, jint pct, jint ms) {
    // One negative value among the three is enough for ERR_PARAMETER, and the SDK is then not
    // called. There is no upper limit: a pct of 150 is passed on.
    return ForwardWithHandle(env, h, KX_GIGE_SetResend, NonNegative{on}, NonNegative{pct}, NonNegative{ms});
}

jint kx::natives::EventNotificationOn(JNIEnv* env, jclass, jobject h, jstring name) {
    // The Handle is tested first, so a null Handle together with a null name gives ERR_HANDLE, not
    // ERR_PARAMETER.
    return ForwardWithHandle(env, h, KX_CC_EventNotificationOn, String{name});
}

jint kx::natives::EventNotificationOff(JNIEnv* env, jclass, jobject h, jstring name) {
    return ForwardWithHandle(env, h, KX_CC_EventNotificationOff, String{name});
}

jint kx::natives::GigeSetGvspTimeout(JNIEnv* env, jclass, jobject h, jint v) {
    // Zero passes this test; only values below it are refused.
    return ForwardWithHandle(env, h, KX_GIGE_SetGvspTimeout, NonNegative{v});
}

jint kx::natives::GigeSetResendMaxRetryTimes(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_GIGE_SetResendMaxRetryTimes, NonNegative{v});
}

jint kx::natives::GigeSetResendTimeInterval(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_GIGE_SetResendTimeInterval, NonNegative{v});
}

jint kx::natives::OpenDeviceForUpgrade(JNIEnv* env, jclass, jobject h, jint mode, jshort key) {
    // Arguments are converted as in OpenDeviceInMode, but another SDK function receives them.
    return ForwardWithHandle(env, h, KX_CC_OpenDeviceForUpgrade, Int{mode}, Short{key});
}

jint kx::natives::LocalUpgrade(JNIEnv* env, jclass, jobject h, jstring path) {
    return ForwardWithHandle(env, h, KX_CC_LocalUpgrade, Path{path});
}

jint kx::natives::IsDeviceConnected(JNIEnv* env, jclass, jobject h) {
    if (h == nullptr) return 0;  // "not connected" rather than a status
    // The SDK's answer is only cast to jint, not normalised to 0 or 1.
    return ForwardWithHandle(env, h, KX_CC_IsDeviceConnected);
}

jint kx::natives::ClearImageBuffer(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_ClearImageBuffer);
}

jint kx::natives::UsbSetSyncTimeOut(JNIEnv* env, jclass, jobject h, jint v) {
    // Traced before the Handle and value tests, so refused calls show up as well.
    kx::TraceSink(kx::Trace::Short, "Enter KX_1USB_1SetSyncTimeOut.");
    return ForwardWithHandle(env, h, KX_USB_SetSyncTimeOut, NonNegative{v});
}

jint kx::natives::GigeSetGvcpTimeout(JNIEnv* env, jclass, jobject h, jint v) {
    // Unlike GigeSetGvspTimeout, this accepts a negative value and passes its unsigned form.
    return ForwardWithHandle(env, h, KX_GIGE_SetGvcpTimeout, Int{v});
}

jint kx::natives::GigeSetRetryGvcpTimes(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_GIGE_SetRetryGvcpTimes, Int{v});
}

jint kx::natives::SetBayerCvtQuality(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_CC_SetBayerCvtQuality, Int{v});
}

jint kx::natives::StopRecord(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_StopRecord);
}

jint kx::natives::InvalidateNodes(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_InvalidateNodes);
}

jint kx::natives::GigeForceIpEx(JNIEnv* env, jclass, jobject h, jint ip, jint mask, jint gateway) {
    return ForwardWithHandle(env, h, KX_GIGE_ForceIpEx, NonZero{ip}, NonZero{mask}, NonZero{gateway});
}

jint kx::natives::CamlSetDeviceBaudrate(JNIEnv* env, jclass, jobject h, jint v) {
    // Zero gives ERR_PARAMETER; a negative value passes and reaches the SDK as its unsigned bit
    // pattern.
    return ForwardWithHandle(env, h, KX_CAML_SetDeviceBaudrate, NonZero{v});
}

jint kx::natives::CamlSetGenCPTimeOut(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_CAML_SetGenCPTimeOut, NonZero{v});
}

jint kx::natives::UsbSetTransferSize(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_USB_SetTransferSize, NonZero{v});
}

jint kx::natives::UsbSetTransferWays(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_USB_SetTransferWays, NonZero{v});
}

jint kx::natives::UsbSetEventNodeNum(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_USB_SetEventNodeNum, NonZero{v});
}

jint kx::natives::OpenParamsGUI(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_OpenParamsGUI);
}

jint kx::natives::SetBayerFilterEnable(JNIEnv* env, jclass, jobject h, jboolean on) {
    // The SDK receives exactly 1 or 0, whatever nonzero value the jboolean holds.
    return ForwardWithHandle(env, h, KX_CC_SetBayerFilterEnable, Bool{on});
}

jint kx::natives::SetBayerGammaValue(JNIEnv* env, jclass, jobject h, jfloat v) {
    // No range test is made; NaN and negative values are passed on too.
    return ForwardWithHandle(env, h, KX_CC_SetBayerGammaValue, Float{v});
}

jint kx::natives::SetOutputQueueSize(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_CC_SetOutputQueueSize, Int{v});
}

jint kx::natives::GigeSetNetTransMode(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_GIGE_SetNetTransMode, Int{v});
}

jint kx::natives::OpenInterface(JNIEnv* env, jclass, jobject h) {
    // The Java method has no parameter for the SDK's string argument, so that argument is a null
    // pointer on every call.
    return ForwardWithHandle(env, h, KX_CC_OpenInterface, Const<const char*>{nullptr});
}

jint kx::natives::CloseInterface(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_CloseInterface);
}

jint kx::natives::SetGrabStrategy(JNIEnv* env, jclass, jobject h, jobject strategy) {
    // The constant is checked and read by EnumToSdk during conversion. Its nonzero status is
    // returned before the SDK handle is read, so the SDK never sees an unconverted strategy.
    return ForwardWithHandle(env, h, KX_CC_SetGrabStrategy, Enum{kx::java::kGrabStrategy, strategy});
}
