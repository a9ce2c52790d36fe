// GigE network configuration and the receive statistics the SDK keeps per device: forced IP
// addresses, IP configuration, transmission type, network transfer and match information.
#include <arpa/inet.h>

#include <cstring>
#include <iterator>

#include "core/enums.h"
#include "core/fields.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/status.h"
#include "kxcc.h"
#include "natives.h"
#include "transport/number_fields.h"

namespace kx {
namespace {

const NumberField kTransmissionTargetRows[] = {
    KX_NUMBER(KX_TRANSMISSION_TYPE, nDestIp, "J"),  // the long's low 32 bits
    KX_NUMBER(KX_TRANSMISSION_TYPE, nDestPort, "S"),
};
const NumberRecord kTransmissionTarget(KX_JAVA_NESTED("KX_TRANSMISSION_TYPE"), kTransmissionTargetRows);

const NumberField kNetTransRows[] = {
    KX_NUMBER(KX_NETTRANS_INFO, receiveDataSize, "J"),
    KX_NUMBER(KX_NETTRANS_INFO, throwFrameCount, "I"),
    KX_NUMBER(KX_NETTRANS_INFO, netRecvFrameCount, "I"),
    KX_NUMBER(KX_NETTRANS_INFO, requestResendPacketCount, "J"),
    KX_NUMBER(KX_NETTRANS_INFO, resendPacketCount, "J"),
};
const NumberRecord kNetTrans(KX_JAVA_NESTED("KX_NETTRANS_INFO"), kNetTransRows);

const NumberField kNetDetectRows[] = {
    KX_NUMBER(KX_MATCH_INFO_NET_DETECT, receiveDataSize, "J"),
    KX_NUMBER(KX_MATCH_INFO_NET_DETECT, lostPacketCount, "J"),
    KX_NUMBER(KX_MATCH_INFO_NET_DETECT, lostFrameCount, "I"),
    KX_NUMBER(KX_MATCH_INFO_NET_DETECT, netRecvFrameCount, "I"),
    KX_NUMBER(KX_MATCH_INFO_NET_DETECT, requestResendPacketCount, "J"),
    KX_NUMBER(KX_MATCH_INFO_NET_DETECT, resendPacketCount, "J"),
};
const NumberRecord kNetDetect(KX_JAVA_NESTED("KX_MATCH_INFO_NET_DETECT"), kNetDetectRows);

const NumberField kUsbDetectRows[] = {
    KX_NUMBER(KX_MATCH_INFO_USB_DETECT, receiveDataSize, "J"),
    KX_NUMBER(KX_MATCH_INFO_USB_DETECT, receivedFrameCount, "I"),
    KX_NUMBER(KX_MATCH_INFO_USB_DETECT, errorFrameCount, "I"),
};
const NumberRecord kUsbDetect(KX_JAVA_NESTED("KX_MATCH_INFO_USB_DETECT"), kUsbDetectRows);

// One kind of match information: its record, and the holder's field for the Java object.
struct MatchKind {
    uint32_t type;
    const char* holderField;
    const char* signature;
    const NumberRecord& fields;
    uint32_t size;
};

const MatchKind kMatchKinds[] = {
    {KXCC_MATCH_TYPE_NET_DETECT, "matchInfoNetDetect", java::kMatchInfoNetDetectSig, kNetDetect,
     sizeof(KX_MATCH_INFO_NET_DETECT)},
    {KXCC_MATCH_TYPE_USB_DETECT, "matchInfoUsbDetect", java::kMatchInfoUsbDetectSig, kUsbDetect,
     sizeof(KX_MATCH_INFO_USB_DETECT)},
};

const MatchKind* FindMatchKind(uint32_t type) {
    for (const MatchKind& k : kMatchKinds)
        if (k.type == type) return &k;
    return nullptr;
}

// Dotted text as the SDK's number, as inet_addr reads it: text that is no address gives
// 0xFFFFFFFF. Characters the JVM could not deliver give 0, its OutOfMemoryError cleared.
uint32_t AddressOf(JNIEnv* env, const ScopedUtfChars& text) {
    if (text.c_str() == nullptr) {
        env->ExceptionClear();
        return 0;
    }
    return ntohl(inet_addr(text.c_str()));
}

}  // namespace
}  // namespace kx

using kx::ERR_HANDLE;
using kx::ERR_PARAMETER;

jint kx::natives::GigeForceIp(JNIEnv* env, jclass, jobject handle, jstring ip, jstring mask,
                              jstring gateway) {
    if (handle == nullptr) return ERR_HANDLE;
    if (ip == nullptr || mask == nullptr || gateway == nullptr) return ERR_PARAMETER;
    // Each text is converted as soon as it is had, so that no JNI call follows a failed one.
    ScopedUtfChars ipText(env, ip);
    uint32_t ipAddress = AddressOf(env, ipText);
    ScopedUtfChars maskText(env, mask);
    uint32_t maskAddress = AddressOf(env, maskText);
    ScopedUtfChars gatewayText(env, gateway);
    uint32_t gatewayAddress = AddressOf(env, gatewayText);
    return KX_GIGE_ForceIpEx(GetSdkHandle(env, handle), ipAddress, maskAddress, gatewayAddress);
}

jint kx::natives::GigeSetIpConfig(JNIEnv* env, jclass, jobject handle, jobject mode) {
    if (handle == nullptr) return ERR_HANDLE;
    int32_t value = 0;
    if (jint status = EnumToSdkOwnClass(env, mode, &value)) return status;
    return KX_GIGE_SetIpConfig(GetSdkHandle(env, handle), static_cast<unsigned int>(value));
}

jint kx::natives::GigeSetTransmissionType(JNIEnv* env, jclass, jobject handle, jobject holder) {
    if (handle == nullptr) return ERR_HANDLE;
    if (holder == nullptr) return ERR_PARAMETER;
    void* sdkHandle = GetSdkHandle(env, handle);
    KX_TRANSMISSION_TYPE record;
    std::memset(&record, 0, sizeof record);
    int32_t type = 0;
    if (jint status = EnumFieldToSdk(env, java::kGigeTransmissionType, holder, "transmissionType", &type))
        return status;
    record.transmissionType = static_cast<uint32_t>(type);
    ObjectFields source(env, holder, kTransmissionTarget.table);
    if (!NumbersFromJava(source, &record, kTransmissionTarget)) return ERR_PARAMETER;
    return KX_GIGE_SetTransmissionType(sdkHandle, &record);
}

jint kx::natives::GigeGetNetTransInfo(JNIEnv* env, jclass, jobject handle, jobject holder) {
    if (handle == nullptr) return ERR_HANDLE;
    if (holder == nullptr) return ERR_PARAMETER;
    KX_NETTRANS_INFO record;
    std::memset(&record, 0, sizeof record);
    int status = KX_GIGE_GetNetTransInfo(GetSdkHandle(env, handle), &record);
    ObjectFields target(env, holder, kNetTrans.table);
    if (!NumbersToJava(target, &record, kNetTrans)) return ERR_PARAMETER;  // whatever the SDK answered
    return status;
}

jint kx::natives::GetAllMatchInfo(JNIEnv* env, jclass, jobject handle, jobject holder) {
    if (handle == nullptr) return ERR_HANDLE;
    if (holder == nullptr) return ERR_PARAMETER;
    void* sdkHandle = GetSdkHandle(env, handle);
    ObjectFields request(env, holder);
    const MatchKind* kind = FindMatchKind(static_cast<uint32_t>(request.Get("type", "I")));
    if (request.ClearLookupFailure() || kind == nullptr) return ERR_PARAMETER;
    union {
        KX_MATCH_INFO_NET_DETECT net;
        KX_MATCH_INFO_USB_DETECT usb;
    } record;
    std::memset(&record, 0, sizeof record);
    KX_ALL_MATCH_INFO sdkRequest{kind->type, &record, kind->size};
    int status = KX_CC_GetAllMatchInfo(sdkHandle, &sdkRequest);
    // A missing holder object hides the SDK's status: the caller has nowhere to see the counts.
    ScopedLocalRef<jobject> info(env, request.GetObject(kind->holderField, kind->signature));
    if (request.ClearLookupFailure() || !info) return ERR_PARAMETER;
    ObjectFields target(env, info.get(), kind->fields.table);
    if (!NumbersToJava(target, &record, kind->fields)) return ERR_PARAMETER;
    return status;
}
