// The boxed getters and their Ex twins: one SDK result into the int field "value" of an object.
#include "core/boxes.h"
#include "core/forward.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "kxcc.h"
#include "natives.h"

namespace kx::fwd {

// Runs its checks in a fixed order, and a refusal at any of them returns before the SDK is called,
// with the object untouched. The `box` argument picks the class searched for the field: Integer
// itself, or the class of `out`, so any object with an int "value" will do. The result is the
// SDK's own status, whether or not the value was written.
jint GetIntoBox(JNIEnv* env, jobject handle, jobject out, int (*sdk)(void*, unsigned int*), Box box,
                Write write) {
    if (handle == nullptr) return ERR_HANDLE;
    if (out == nullptr) return ERR_PARAMETER;
    // A nonzero answer is the error to return. An Integer that `valueOf` hands out is shared
    // across the JVM, and writing into it would change that number for every holder.
    if (jint refused = RefuseSharedBox(env, out)) return refused;
    // The field is found before the SDK is called, so an object without an int "value" is
    // refused as a bad argument instead of failing after the call.
    ScopedLocalRef<jclass> cls(
        env, box == Box::Integer ? ids::FindClass(env, java::kInteger) : env->GetObjectClass(out));
    jfieldID field = cls ? ids::FieldId(env, cls.get(), "value", "I") : nullptr;
    // The field ID outlives this local reference, because `out` keeps its class loaded.
    cls.reset();
    if (field == nullptr) {
        // A failed lookup leaves a Java error pending; it is cleared so that the caller sees only
        // the status code.
        env->ExceptionClear();
        return ERR_PARAMETER;
    }
    void* sdkHandle = GetSdkHandle(env, handle);
    // Starts at zero so that under Write::Always a failing SDK call that stores nothing puts 0 in
    // the box, not stack garbage.
    unsigned int value = 0;
    int status = sdk(sdkHandle, &value);
    // With Write::OnSuccess a failure leaves the caller's previous number in place.
    if (write == Write::OnSuccess && status != 0) return status;
    // The bits are kept, so a result above 2147483647 turns negative in Java: 4294967295 arrives
    // as -1.
    env->SetIntField(out, field, static_cast<jint>(value));
    return status;
}

}  // namespace kx::fwd

using kx::fwd::Box;
using kx::fwd::GetIntoBox;
using kx::fwd::Write;

// Each row defines one native method. The write column matters between twins: when the SDK fails,
// UsbGetSyncTimeOut leaves its box alone, while UsbGetSyncTimeOutEx still overwrites it.
#define KX_BOXED_GETTER(routine, sdk, box, write)                                 \
    jint kx::natives::routine(JNIEnv* env, jclass, jobject handle, jobject out) { \
        return GetIntoBox(env, handle, out, sdk, box, write);                     \
    }

// clang-format off
// routine                          SDK function                    box            writes value
KX_BOXED_GETTER(GigeGetGvspTimeout,         KX_GIGE_GetGvspTimeout,          Box::Integer,  Write::Always)
KX_BOXED_GETTER(GigeGetResendMaxRetryTimes, KX_GIGE_GetResendMaxRetryTimes,  Box::Integer,  Write::Always)
KX_BOXED_GETTER(GigeGetResendTimeInterval,  KX_GIGE_GetResendTimeInterval,   Box::Integer,  Write::Always)
KX_BOXED_GETTER(GetUpgradeProcess,          KX_CC_GetUpgradeProcess,         Box::Integer,  Write::Always)
KX_BOXED_GETTER(GetValidImageNum,           KX_CC_GetValidImageNum,          Box::Integer,  Write::Always)
KX_BOXED_GETTER(UsbGetSyncTimeOut,          KX_USB_GetSyncTimeOut,           Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(GigeGetGvcpTimeout,         KX_GIGE_GetGvcpTimeout,          Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(GigeGetRetryGvcpTimes,      KX_GIGE_GetRetryGvcpTimes,       Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(CamlGetDeviceBaudrate,      KX_CAML_GetDeviceBaudrate,       Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(CamlGetSupportBaudrates,    KX_CAML_GetSupportBaudrates,     Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(UsbGetTransferSize,         KX_USB_GetTransferSize,          Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(UsbGetTransferWays,         KX_USB_GetTransferWays,          Box::Integer,  Write::OnSuccess)
KX_BOXED_GETTER(GigeGetGvspTimeoutEx,       KX_GIGE_GetGvspTimeout,          Box::OwnClass, Write::Always)
KX_BOXED_GETTER(GigeGetResendMaxRetryTimesEx, KX_GIGE_GetResendMaxRetryTimes,  Box::OwnClass, Write::Always)
KX_BOXED_GETTER(GigeGetResendTimeIntervalEx, KX_GIGE_GetResendTimeInterval,   Box::OwnClass, Write::Always)
KX_BOXED_GETTER(GetUpgradeProcessEx,        KX_CC_GetUpgradeProcess,         Box::OwnClass, Write::Always)
KX_BOXED_GETTER(GetValidImageNumEx,         KX_CC_GetValidImageNum,          Box::OwnClass, Write::Always)
KX_BOXED_GETTER(UsbGetSyncTimeOutEx,        KX_USB_GetSyncTimeOut,           Box::OwnClass, Write::Always)
KX_BOXED_GETTER(GigeGetGvcpTimeoutEx,       KX_GIGE_GetGvcpTimeout,          Box::OwnClass, Write::Always)
KX_BOXED_GETTER(GigeGetRetryGvcpTimesEx,    KX_GIGE_GetRetryGvcpTimes,       Box::OwnClass, Write::Always)
KX_BOXED_GETTER(CamlGetDeviceBaudrateEx,    KX_CAML_GetDeviceBaudrate,       Box::OwnClass, Write::Always)
KX_BOXED_GETTER(CamlGetSupportBaudratesEx,  KX_CAML_GetSupportBaudrates,     Box::OwnClass, Write::Always)
KX_BOXED_GETTER(UsbGetTransferSizeEx,       KX_USB_GetTransferSize,          Box::OwnClass, Write::Always)
KX_BOXED_GETTER(UsbGetTransferWaysEx,       KX_USB_GetTransferWays,          Box::OwnClass, Write::Always)
// clang-format on
