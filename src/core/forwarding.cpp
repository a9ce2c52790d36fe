// Families (a) and (b): plain forwards, one entry per Java method, in the order of KxCameraControl.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/forward.h"
#include "core/trace.h"
#include "kxcc.h"

using namespace kx::fwd;
using kx::ERR_HANDLE;
using kx::ERR_PARAMETER;
using kx::ERR_RESOURCE;
using kx::ERR_UNKNOWN;

#define KX_LONG_NAME(name, signature) name##__LKxCameraControlWrapper_KxCameraControlDefines_00024Handle_2##signature

// ---- Family (a): no Handle ----

KX_NATIVE(jint, KX_1CC_1Initialize)(JNIEnv* env, jclass) { return ForwardPlain(env, KX_CC_Initialize); }

KX_NATIVE(jint, KX_1CC_1Finalize)(JNIEnv* env, jclass) { return ForwardPlain(env, KX_CC_Finalize); }

KX_NATIVE(jstring, KX_1CC_1GetSDKVersion)(JNIEnv* env, jclass) {
    unsigned int v = KX_CC_GetSDKVersion();
    char text[64] = {};
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", (v >> 24) & 0xFF, (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
    return env->NewStringUTF(text);
}

KX_NATIVE(jint, KX_1CC_1EnumerateTls)(JNIEnv* env, jclass) { return ForwardPlain(env, KX_CC_EnumerateTls); }

KX_NATIVE(jint, KX_1GIGE_1SetEnumDevTimeout)(JNIEnv* env, jclass, jint ms) {
    kx::TraceSink(kx::Trace::Short, "Enter KX_1GIGE_1SetEnumDevTimeout.");
    return ForwardPlain(env, KX_GIGE_SetEnumDevTimeout, NonNegative{ms});
}

KX_NATIVE(jint, KX_1GIGE_1SetDiscoveryMode)(JNIEnv* env, jclass, jint mode) {
    return ForwardPlain(env, KX_GIGE_SetDiscoveryMode, Int{mode});
}

KX_NATIVE(jint, KX_1CC_1SetSDKLogPath)(JNIEnv* env, jclass, jstring path) {
    if (path == nullptr) return ERR_HANDLE;
    bool failed = false;
    std::unique_ptr<char, decltype(&std::free)> gbk(kx::JavaStringToGbk(env, path, &failed), &std::free);
    if (failed) return env->ExceptionCheck() ? ERR_UNKNOWN : ERR_RESOURCE;
    return KX_CC_SetSDKLogPath(gbk.get());  // null for an empty path; freed after the call
}

KX_NATIVE(jint, KX_1CC_1UnloadGenTLLibrary)(JNIEnv* env, jclass, jstring path) {
    return ForwardPlain(env, KX_CC_UnloadGenTLLibrary, String{path});
}

// ---- Family (b): a Handle and plain values ----

KX_NATIVE(jint, KX_LONG_NAME(KX_1CC_1OpenDevice, ))(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_OpenDevice, Const<unsigned int>{1}, Const<unsigned short>{0});
}

KX_NATIVE(jint, KX_LONG_NAME(KX_1CC_1OpenDevice, IS))(JNIEnv* env, jclass, jobject h, jint mode, jshort key) {
    return ForwardWithHandle(env, h, KX_CC_OpenDevice, Int{mode}, Short{key});
}

KX_NATIVE(jint, KX_1CC_1CloseDevice)(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_CloseDevice);
}

KX_NATIVE(jint, KX_1CC_1StartGrabbing)(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_StartGrabbing);
}

KX_NATIVE(jint, KX_1CC_1StopGrabbing)(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_StopGrabbing);
}

KX_NATIVE(jint, KX_1CC_1SetImageNodeNum)(JNIEnv* env, jclass, jobject h, jint n) {
    return ForwardWithHandle(env, h, KX_CC_SetImageNodeNum, Int{n});
}

KX_NATIVE(jint, KX_1CC_1GetOptimalPacketSize)(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_GetOptimalPacketSize);
}

KX_NATIVE(jint, KX_LONG_NAME(KX_1GIGE_1SetResend, I))(JNIEnv* env, jclass, jobject h, jint on) {
    return ForwardWithHandle(env, h, KX_GIGE_SetResend, NonNegative{on}, Const<unsigned int>{10},
                             Const<unsigned int>{50});
}

KX_NATIVE(jint, KX_LONG_NAME(KX_1GIGE_1SetResend, III))(JNIEnv* env, jclass, jobject h, jint on, jint pct, jint ms) {
    return ForwardWithHandle(env, h, KX_GIGE_SetResend, NonNegative{on}, NonNegative{pct}, NonNegative{ms});
}

KX_NATIVE(jint, KX_1CC_1EventNotificationOn)(JNIEnv* env, jclass, jobject h, jstring name) {
    return ForwardWithHandle(env, h, KX_CC_EventNotificationOn, String{name});
}

KX_NATIVE(jint, KX_1CC_1EventNotificationOff)(JNIEnv* env, jclass, jobject h, jstring name) {
    return ForwardWithHandle(env, h, KX_CC_EventNotificationOff, String{name});
}

KX_NATIVE(jint, KX_1GIGE_1SetGvspTimeout)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_GIGE_SetGvspTimeout, NonNegative{v});
}

KX_NATIVE(jint, KX_1GIGE_1SetResendMaxRetryTimes)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_GIGE_SetResendMaxRetryTimes, NonNegative{v});
}

KX_NATIVE(jint, KX_1GIGE_1SetResendTimeInterval)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_GIGE_SetResendTimeInterval, NonNegative{v});
}

KX_NATIVE(jint, KX_1CC_1OpenDeviceForUpgrade)(JNIEnv* env, jclass, jobject h, jint mode, jshort key) {
    return ForwardWithHandle(env, h, KX_CC_OpenDeviceForUpgrade, Int{mode}, Short{key});
}

KX_NATIVE(jint, KX_1CC_1LocalUpgrade)(JNIEnv* env, jclass, jobject h, jstring path) {
    return ForwardWithHandle(env, h, KX_CC_LocalUpgrade, String{path});
}

KX_NATIVE(jint, KX_1CC_1IsDeviceConnected)(JNIEnv* env, jclass, jobject h) {
    if (h == nullptr) return 0;  // "not connected" rather than a status
    return ForwardWithHandle(env, h, KX_CC_IsDeviceConnected);
}

KX_NATIVE(jint, KX_1CC_1ClearImageBuffer)(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_ClearImageBuffer);
}

KX_NATIVE(jint, KX_1USB_1SetSyncTimeOut)(JNIEnv* env, jclass, jobject h, jint v) {
    kx::TraceSink(kx::Trace::Short, "Enter KX_1USB_1SetSyncTimeOut.");
    return ForwardWithHandle(env, h, KX_USB_SetSyncTimeOut, NonNegative{v});
}

KX_NATIVE(jint, KX_1GIGE_1SetGvcpTimeout)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_GIGE_SetGvcpTimeout, Int{v});
}

KX_NATIVE(jint, KX_1GIGE_1SetRetryGvcpTimes)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_GIGE_SetRetryGvcpTimes, Int{v});
}

KX_NATIVE(jint, KX_1CC_1SetBayerCvtQuality)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_CC_SetBayerCvtQuality, Int{v});
}

KX_NATIVE(jint, KX_1CC_1StopRecord)(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_StopRecord);
}

KX_NATIVE(jint, KX_1CC_1InvalidateNodes)(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_InvalidateNodes);
}

KX_NATIVE(jint, KX_1GIGE_1ForceIpEx)(JNIEnv* env, jclass, jobject h, jint ip, jint mask, jint gateway) {
    return ForwardWithHandle(env, h, KX_GIGE_ForceIpEx, NonZero{ip}, NonZero{mask}, NonZero{gateway});
}

KX_NATIVE(jint, KX_1CAML_1SetDeviceBaudrate)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_CAML_SetDeviceBaudrate, NonZero{v});
}

KX_NATIVE(jint, KX_1CAML_1SetGenCPTimeOut)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_CAML_SetGenCPTimeOut, NonZero{v});
}

KX_NATIVE(jint, KX_1USB_1SetTransferSize)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_USB_SetTransferSize, NonZero{v});
}

KX_NATIVE(jint, KX_1USB_1SetTransferWays)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_USB_SetTransferWays, NonZero{v});
}

KX_NATIVE(jint, KX_1USB_1SetEventNodeNum)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_USB_SetEventNodeNum, NonZero{v});
}

KX_NATIVE(jint, KX_1CC_1OpenParamsGUI)(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_OpenParamsGUI);
}

KX_NATIVE(jint, KX_1CC_1SetBayerFilterEnable)(JNIEnv* env, jclass, jobject h, jboolean on) {
    return ForwardWithHandle(env, h, KX_CC_SetBayerFilterEnable, Bool{on});
}

KX_NATIVE(jint, KX_1CC_1SetBayerGammaValue)(JNIEnv* env, jclass, jobject h, jfloat v) {
    return ForwardWithHandle(env, h, KX_CC_SetBayerGammaValue, Float{v});
}

KX_NATIVE(jint, KX_1CC_1SetOutputQueueSize)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_CC_SetOutputQueueSize, Int{v});
}

KX_NATIVE(jint, KX_1GIGE_1SetNetTransMode)(JNIEnv* env, jclass, jobject h, jint v) {
    return ForwardWithHandle(env, h, KX_GIGE_SetNetTransMode, Int{v});
}

KX_NATIVE(jint, KX_1CC_1OpenInterface)(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_OpenInterface, Const<const char*>{nullptr});
}

KX_NATIVE(jint, KX_1CC_1CloseInterface)(JNIEnv* env, jclass, jobject h) {
    return ForwardWithHandle(env, h, KX_CC_CloseInterface);
}

KX_NATIVE(jint, KX_1CC_1SetGrabStrategy)(JNIEnv* env, jclass, jobject h, jobject strategy) {
    return ForwardWithHandle(env, h, KX_CC_SetGrabStrategy, Enum{KX_ENUM_CLASS("KX_GRAB_STRATEGY"), strategy});
}
