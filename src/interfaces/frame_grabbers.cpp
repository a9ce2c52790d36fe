// Frame-grabber interfaces: their list, interface handles made from a record or an ID, and their
// destruction with the exception callback's context.
#include <algorithm>
#include <cstring>

#include "callbacks/contexts.h"
#include "core/fields.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/lists.h"
#include "core/status.h"
#include "interfaces/objects.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

const ObjectField kInterfaceRows[] = {
    KX_RECORD_NUMBER(KX_INTERFACE_INFO, TLayerType),    KX_RECORD_NUMBER(KX_INTERFACE_INFO, PCIEInfo),
    KX_RECORD_TEXT(KX_INTERFACE_INFO, InterfaceID),     KX_RECORD_TEXT(KX_INTERFACE_INFO, displayName),
    KX_RECORD_TEXT(KX_INTERFACE_INFO, serialNumber),    KX_RECORD_TEXT(KX_INTERFACE_INFO, modelName),
    KX_RECORD_TEXT(KX_INTERFACE_INFO, manufacturer),    KX_RECORD_TEXT(KX_INTERFACE_INFO, deviceVersion),
    KX_RECORD_TEXT(KX_INTERFACE_INFO, userDefinedName),
};
const ObjectRecord kInterfaceFields(java::kInterfaceInfo, kInterfaceRows);

// The SDK's list as an ArrayList of new KX_INTERFACE_INFO objects in its order, or null with the
// JVM's exception pending.
jobject CopyInterfaceListToJava(JNIEnv* env, const KX_INTERFACE_INFO_LIST& list) {
    ListBuilder result(env);
    if (!result.Create()) return nullptr;
    // The count is the SDK's; the record has slots for KXCC_MAX_INTERFACE_NUM only.
    uint32_t count = std::min<uint32_t>(list.nInterfaceNum, KXCC_MAX_INTERFACE_NUM);
    for (uint32_t i = 0; i < count; ++i) {
        jobject made = nullptr;
        if (NewRecordObject(env, java::kInterfaceInfo, &made) != 0) return nullptr;
        ScopedLocalRef<jobject> info(env, made);
        const KX_INTERFACE_INFO* record = list.pInterfaceInfos[i];
        if (record != nullptr && !RecordToJava(env, record, kInterfaceFields, info.get())) return nullptr;
        if (!result.Add(info.get())) return nullptr;  // what add() answers is not asked
    }
    return result.release();
}

// The new Handle of an interface the SDK made; one that cannot be made leaves no interface behind.
jobject WrapInterface(JNIEnv* env, int status, void* sdkHandle) {
    if (status != 0) {
        ThrowCameraControlException(env, status, "CreateInterface fail");
        return nullptr;
    }
    jobject handle = nullptr;
    jint made = NewHandleObject(env, sdkHandle, &handle);
    if (made != 0) {
        env->ExceptionClear();
        KX_CC_DestroyInterface(sdkHandle);  // no Java object will ever carry it
        ThrowCameraControlException(env, made, "CreateInterface fail");
        return nullptr;
    }
    return handle;
}

}  // namespace
}  // namespace kx

jobject kx::natives::EnumInterfaces(JNIEnv* env, jclass, jint mask) {
    KX_INTERFACE_INFO_LIST list;
    std::memset(&list, 0, sizeof list);
    int status = KX_CC_EnumInterfaces(static_cast<unsigned int>(mask), &list);
    if (status != 0) {
        kx::ThrowCameraControlException(env, status, "EnumInterfaces Failed!");
        return nullptr;
    }
    return kx::CopyInterfaceListToJava(env, list);
}

jobject kx::natives::CreateInterface(JNIEnv* env, jclass, jobject info) {
    if (info == nullptr) {
        kx::ThrowCameraControlException(env, kx::ERR_PARAMETER, "Interface info is null");
        return nullptr;
    }
    KX_INTERFACE_INFO record;
    std::memset(&record, 0, sizeof record);
    kx::RecordFromJava(env, info, kx::kInterfaceFields, &record);
    if (env->ExceptionCheck()) return nullptr;
    void* sdkHandle = nullptr;
    int status = KX_CC_CreateInterface(&sdkHandle, &record);
    return kx::WrapInterface(env, status, sdkHandle);
}

jobject kx::natives::CreateInterfaceByID(JNIEnv* env, jclass, jstring id) {
    if (id == nullptr) {
        kx::ThrowCameraControlException(env, kx::ERR_PARAMETER, "CreateInterface fail");
        return nullptr;
    }
    void* sdkHandle = nullptr;
    int status;
    {
        // The SDK copies what it keeps of its arguments, so the characters go after the call.
        kx::ScopedUtfChars chars(env, id);
        if (chars.c_str() == nullptr) return nullptr;  // OutOfMemoryError is pending
        status = KX_CC_CreateInterfaceByID(&sdkHandle, chars.c_str());
    }
    return kx::WrapInterface(env, status, sdkHandle);
}

// The context goes with the interface only: an interface the SDK failed to destroy may still
// report through it.
jint kx::natives::DestroyInterface(JNIEnv* env, jclass, jobject h) {
    if (h == nullptr) return kx::ERR_HANDLE;
    int status = KX_CC_DestroyInterface(kx::GetSdkHandle(env, h));
    if (status == 0) kx::RetireContext(env, h, kx::kExceptionContextField);
    return status;
}
