// Family (c): the boxed getters and their Ex twins.
#include "core/boxes.h"
#include "core/forward.h"
#include "kxcc.h"

namespace kx::fwd {

jint GetIntoBox(JNIEnv* env, jobject handle, jobject out, int (*sdk)(void*, unsigned int*), Box box, Write write) {
    if (handle == nullptr) return ERR_HANDLE;
    if (out == nullptr) return ERR_PARAMETER;
    if (jint refused = RefuseSharedBox(env, out)) return refused;
    // The field is found before the SDK is called, so an object without an int "value" is
    // refused as a bad argument instead of failing after the call.
    ScopedLocalRef<jclass> cls(env, box == Box::Integer ? env->FindClass("java/lang/Integer") : env->GetObjectClass(out));
    jfieldID field = cls ? env->GetFieldID(cls.get(), "value", "I") : nullptr;
    cls.reset();
    if (field == nullptr) {
        env->ExceptionClear();
        return ERR_PARAMETER;
    }
    void* sdkHandle = GetSdkHandle(env, handle);
    unsigned int value = 0;
    int status = sdk(sdkHandle, &value);
    if (write == Write::OnSuccess && status != 0) return status;
    env->SetIntField(out, field, static_cast<jint>(value));
    return status;
}

}  // namespace kx::fwd

using kx::fwd::Box;
using kx::fwd::GetIntoBox;
using kx::fwd::Write;

#define KX_BOXED_GETTER(export_name, sdk, box, write)                                 \
    KX_NATIVE(jint, export_name)(JNIEnv * env, jclass, jobject handle, jobject out) { \
        return GetIntoBox(env, handle, out, sdk, box, write);                        \
    }

// Java method                               SDK function                    box            writes value
KX_BOXED_GETTER(KX_1GIGE_1GetGvspTimeout,           KX_GIGE_GetGvspTimeout,          Box::Integer,  Write::Always)
KX_BOXED_GETTER(KX_1GIGE_1GetResendMaxRetryTimes,   KX_GIGE_GetResendMaxRetryTimes,  Box::Integer,  Write::Always)
KX_BOXED_GETTER(KX_1GIGE_1GetResendTimeInterval,    KX_GIGE_GetResendTimeInterval,   Box::Integer,  Write::Always)
KX_BOXED_GETTER(KX_1CC_1GetUpgradeProcess,          KX_CC_GetUpgradeProcess,         Box::Integer,  Write::Always)
KX_BOXED_GETTER(KX_1CC_1GetValidImageNum,           KX_CC_GetValidImageNum,          Box::Integer,  Write::Always)
KX_BOXED_GETTER(KX_1USB_1GetSyncTimeOut,            KX_USB_GetSyncTimeOut,           Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(KX_1GIGE_1GetGvcpTimeout,           KX_GIGE_GetGvcpTimeout,          Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(KX_1GIGE_1GetRetryGvcpTimes,        KX_GIGE_GetRetryGvcpTimes,       Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(KX_1CAML_1GetDeviceBaudrate,        KX_CAML_GetDeviceBaudrate,       Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(KX_1CAML_1GetSupportBaudrates,      KX_CAML_GetSupportBaudrates,     Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(KX_1USB_1GetTransferSize,           KX_USB_GetTransferSize,          Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(KX_1USB_1GetTransferWays,           KX_USB_GetTransferWays,          Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(KX_1GIGE_1GetGvspTimeoutEx,         KX_GIGE_GetGvspTimeout,          Box::OwnClass, Write::Always)
KX_BOXED_GETTER(KX_1GIGE_1GetResendMaxRetryTimesEx, KX_GIGE_GetResendMaxRetryTimes,  Box::OwnClass, Write::Always)
KX_BOXED_GETTER(KX_1GIGE_1GetResendTimeIntervalEx,  KX_GIGE_GetResendTimeInterval,   Box::OwnClass, Write::Always)
KX_BOXED_GETTER(KX_1CC_1GetUpgradeProcessEx,        KX_CC_GetUpgradeProcess,         Box::OwnClass, Write::Always)
KX_BOXED_GETTER(KX_1CC_1GetValidImageNumEx,         KX_CC_GetValidImageNum,          Box::OwnClass, Write::Always)
KX_BOXED_GETTER(KX_1USB_1GetSyncTimeOutEx,          KX_USB_GetSyncTimeOut,           Box::OwnClass, Write::Always)
KX_BOXED_GETTER(KX_1GIGE_1GetGvcpTimeoutEx,         KX_GIGE_GetGvcpTimeout,          Box::OwnClass, Write::Always)
KX_BOXED_GETTER(KX_1GIGE_1GetRetryGvcpTimesEx,      KX_GIGE_GetRetryGvcpTimes,       Box::OwnClass, Write::Always)
KX_BOXED_GETTER(KX_1CAML_1GetDeviceBaudrateEx,      KX_CAML_GetDeviceBaudrate,       Box::OwnClass, Write::Always)
KX_BOXED_GETTER(KX_1CAML_1GetSupportBaudratesEx,    KX_CAML_GetSupportBaudrates,     Box::OwnClass, Write::Always)
KX_BOXED_GETTER(KX_1USB_1GetTransferSizeEx,         KX_USB_GetTransferSize,          Box::OwnClass, Write::Always)
KX_BOXED_GETTER(KX_1USB_1GetTransferWaysEx,         KX_USB_GetTransferWays,          Box::OwnClass, Write::Always)
