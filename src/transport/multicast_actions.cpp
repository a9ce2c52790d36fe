// GigE services without a device handle: whether a camera streams by multicast, and action
// commands with the acknowledgements of the cameras that act on them.
#include <cstring>

#include "core/boxes.h"
#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/lists.h"
#include "core/status.h"
#include "devices/device_info.h"
#include "features/outputs.h"
#include "kxcc.h"
#include "natives.h"
#include "transport/number_fields.h"

namespace kx {
namespace {

// Where the multicast answer goes: a java.lang.Boolean overwritten in place, or the boolean field
// "value" of any object.
enum class Answer { Box, Holder };

// Asked before the SDK is called, so that an answer that cannot be written refuses the call.
jint CheckAnswer(JNIEnv* env, jobject out, Answer answer) {
    if (out == nullptr) return ERR_PARAMETER;
    if (jint refused = RefuseSharedBox(env, out)) return refused;
    if (answer == Answer::Box) return 0;
    ScopedLocalRef<jclass> cls(env, env->GetObjectClass(out));
    if (ids::FieldId(env, cls.get(), "value", "Z") != nullptr) return 0;
    env->ExceptionClear();
    return ERR_PARAMETER;
}

jint GetMulticastStatus(JNIEnv* env, jobject info, jobject out, Answer answer) {
    if (info == nullptr) return ERR_PARAMETER;
    if (jint status = CheckAnswer(env, out, answer)) return status;
    KX_CC_DEVICE_INFO record;
    std::memset(&record, 0, sizeof record);
    unsigned char multicast = 0;
    bool nested = false;
    jint converted = CopyGigEDeviceInfoFromJava(env, info, &record, &nested);
    if (converted == ERR_PARAMETER && env->ExceptionCheck()) {
        env->ExceptionClear();  // a field the object lacks
        return ERR_PARAMETER;
    }
    if (env->ExceptionCheck()) return ERR_UNKNOWN;  // no memory for a field's text
    if (converted != 0) return answer == Answer::Box ? ERR_SUPPORT : ERR_PARAMETER;
    if (answer == Answer::Holder && !nested) return ERR_PARAMETER;
    int status = KX_GIGE_GetMulticastStatus(&record, &multicast);
    if (status != 0) return status;
    // The JVM keeps only the lowest bit of a jboolean, so any nonzero byte is made true here.
    if (answer == Answer::Box)
        WriteBoxValue(env, out, java::kBoolean, 'Z', multicast != 0);
    else
        SetFieldValue(env, out, "value", "Z", multicast != 0);
    return 0;
}

const NumberField kCommandRows[] = {
    KX_NUMBER(KX_ACTION_CMD_INFO, nDeviceKey, "I"),    KX_NUMBER(KX_ACTION_CMD_INFO, nGroupKey, "I"),
    KX_NUMBER(KX_ACTION_CMD_INFO, nGroupMask, "I"),    KX_NUMBER(KX_ACTION_CMD_INFO, bActionTimeEnable, "I"),
    KX_NUMBER(KX_ACTION_CMD_INFO, nActionTime, "I"),  // the Java int sign-extended into 64 bits
    KX_NUMBER(KX_ACTION_CMD_INFO, nTimeOut, "I"),      KX_NUMBER(KX_ACTION_CMD_INFO, bSpecialNetEnable, "I"),
    KX_NUMBER(KX_ACTION_CMD_INFO, nSpecialNetIP, "I"),
};
const NumberRecord kCommandNumbers(KX_JAVA_NESTED("KX_ACTION_CMD_INFO"), kCommandRows);

// Empties the caller's list, then appends one KX_ACTION_CMD_RESULT per acknowledgement in the SDK's
// order. Stops with the JVM's exception pending (no memory, or thrown by the list).
void FillResults(JNIEnv* env, jobject list, const KX_ACTION_CMD_RESULT* results, uint32_t count) {
    ScopedLocalRef<jclass> listClass(env, env->GetObjectClass(list));
    jmethodID clear = ids::MethodId(env, listClass.get(), "clear", java::kNoArgsSig);
    if (clear == nullptr) return;
    env->CallVoidMethod(list, clear);
    ListBuilder target(env);
    if (env->ExceptionCheck() || !target.Extend(list)) return;
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, java::kActionCmdResult));
    jmethodID init = cls ? ids::MethodId(env, cls.get(), java::kInit, java::kNoArgsSig) : nullptr;
    if (init == nullptr) return;
    for (uint32_t i = 0; i < count; ++i) {
        ScopedLocalRef<jobject> entry(env, env->NewObject(cls.get(), init));
        if (env->ExceptionCheck()) return;
        ScopedLocalRef<jstring> address(env, NewStringFromField(env, results[i].strDeviceAddress));
        if (!address) return;
        ObjectFields fields(env, entry.get());
        fields.SetObject("strDeviceAddress", java::kStringSig, address.get());
        fields.Set("nStatus", "I", static_cast<uint32_t>(results[i].nStatus));
        if (!target.Add(entry.get())) return;
    }
}

}  // namespace
}  // namespace kx

using kx::ERR_PARAMETER;
using kx::ERR_UNKNOWN;

jint kx::natives::GigeGetMulticastStatus(JNIEnv* env, jclass, jobject info, jobject answer) {
    return kx::GetMulticastStatus(env, info, answer, kx::Answer::Box);
}

jint kx::natives::GigeGetMulticastStatusEx(JNIEnv* env, jclass, jobject info, jobject answer) {
    return kx::GetMulticastStatus(env, info, answer, kx::Answer::Holder);
}

jint kx::natives::GigeIssueActionCommand(JNIEnv* env, jclass, jobject command, jobject results) {
    if (command == nullptr || results == nullptr) return ERR_PARAMETER;
    KX_ACTION_CMD_INFO record;
    std::memset(&record, 0, sizeof record);
    ObjectFields source(env, command, kCommandNumbers.table);
    if (!NumbersFromJava(source, &record, kCommandNumbers)) return ERR_PARAMETER;
    ScopedLocalRef<jstring> address(
        env, static_cast<jstring>(source.GetObject("pBroadcastAddress", java::kStringSig)));
    if (source.ClearLookupFailure() || !address) return ERR_PARAMETER;
    // Released after the call: the SDK reads the address during the call only.
    ScopedUtfChars chars(env, address.get());
    if (chars.c_str() == nullptr) return ERR_UNKNOWN;  // with the JVM's OutOfMemoryError pending
    record.pBroadcastAddress = chars.c_str();
    KX_ACTION_CMD_RESULT_LIST list;
    std::memset(&list, 0, sizeof list);
    int status = KX_GIGE_IssueActionCommand(&record, &list);
    if (status != 0) return status;
    ObjectFields target(env, results);
    target.Set("nNumResults", "I", list.nNumResults);
    if (target.ClearLookupFailure()) return ERR_PARAMETER;
    // Found missing only now that the command has gone out; the count is written by then.
    ScopedLocalRef<jobject> entries(env, target.GetObject("pResults", java::kArrayListSig));
    if (target.ClearLookupFailure() || !entries) return ERR_PARAMETER;
    FillResults(env, entries.get(), list.pResults, list.pResults != nullptr ? list.nNumResults : 0);
    return 0;
}
