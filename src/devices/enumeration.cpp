// Device enumeration and the device-information query.
#include <algorithm>
#include <cstring>

#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/lists.h"
#include "core/status.h"
#include "devices/device_info.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

// The filled list as a java.util.ArrayList of new KX_CC_DEVICE_INFO objects, in the SDK's order.
// Each device's references are released before the next, so 256 devices hold no more than one.
jobject CopyDeviceListToJava(JNIEnv* env, const KX_CC_DEVICE_INFO_LIST& list) {
    ListBuilder result(env);
    if (!result.Create()) return nullptr;
    // The count is the SDK's; the array behind it has room for KXCC_MAX_DEVICE_NUM entries only.
    uint32_t count = std::min<uint32_t>(list.nDeviceNum, KXCC_MAX_DEVICE_NUM);
    if (count == 0) return result.release();
    ScopedLocalRef<jclass> infoClass(env, ids::FindClass(env, java::kDeviceInfo));
    if (!infoClass) return nullptr;
    jmethodID infoInit = ids::MethodId(env, infoClass.get(), java::kInit, java::kNoArgsSig);
    if (infoInit == nullptr) return nullptr;
    // The records go into the new list in one call; no Java code sees the list before it is returned.
    ScopedLocalRef<jobjectArray> devices(
        env, env->NewObjectArray(static_cast<jsize>(count), infoClass.get(), nullptr));
    if (!devices) return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        ScopedLocalRef<jobject> device(env, env->NewObject(infoClass.get(), infoInit));
        if (env->ExceptionCheck() || !device) return nullptr;
        if (list.pDeviceInfo[i] != nullptr) CopyDeviceInfoToJava(env, list.pDeviceInfo[i], device.get());
        if (env->ExceptionCheck()) return nullptr;
        env->SetObjectArrayElement(devices.get(), static_cast<jsize>(i), device.get());
    }
    if (!result.AddAll(devices.get())) return nullptr;
    return result.release();
}

// The shared ending of the enumeration methods: a failed status becomes the exception.
jobject ListOrThrow(JNIEnv* env, int status, const KX_CC_DEVICE_INFO_LIST& list, const char* message) {
    if (status != 0) {
        ThrowCameraControlException(env, status, message);
        return nullptr;
    }
    return CopyDeviceListToJava(env, list);
}

// Enumerations by mask and manufacturer name; a null name is refused before the SDK is called.
template <typename Call>
jobject EnumerateByMaker(JNIEnv* env, jstring maker, Call call) {
    if (maker == nullptr) {
        ThrowCameraControlException(env, ERR_PARAMETER, "EnumDevices Failed!");
        return nullptr;
    }
    KX_CC_DEVICE_INFO_LIST list;
    std::memset(&list, 0, sizeof list);
    int status;
    {
        ScopedUtfChars chars(env, maker);
        if (chars.c_str() == nullptr) return nullptr;  // OutOfMemoryError is pending
        status = call(&list, chars.c_str());
    }
    return ListOrThrow(env, status, list, "EnumDevices Failed!");
}

}  // namespace
}  // namespace kx

using kx::ERR_HANDLE;
using kx::ERR_PARAMETER;

jobject kx::natives::EnumDevices(JNIEnv* env, jclass, jint mask) {
    KX_CC_DEVICE_INFO_LIST list;
    std::memset(&list, 0, sizeof list);
    int status = KX_CC_EnumDevices(static_cast<unsigned int>(mask), &list);
    return kx::ListOrThrow(env, status, list, "EnumDevices Failed!");
}

jobject kx::natives::EnumDevicesEx(JNIEnv* env, jclass, jint mask, jstring maker) {
    return kx::EnumerateByMaker(env, maker, [&](KX_CC_DEVICE_INFO_LIST* list, const char* name) {
        return KX_CC_EnumDevicesEx(static_cast<unsigned int>(mask), list, name);
    });
}

jobject kx::natives::EnumDevicesEx2(JNIEnv* env, jclass, jint mask, jstring maker, jint sort) {
    return kx::EnumerateByMaker(env, maker, [&](KX_CC_DEVICE_INFO_LIST* list, const char* name) {
        return KX_CC_EnumDevicesEx2(static_cast<unsigned int>(mask), list, name,
                                    static_cast<unsigned int>(sort));
    });
}

jobject kx::natives::EnumDevicesByInterface(JNIEnv* env, jclass, jobject handle) {
    if (handle == nullptr) {
        kx::ThrowCameraControlException(env, ERR_HANDLE, "Handle is null!");
        return nullptr;
    }
    KX_CC_DEVICE_INFO_LIST list;
    std::memset(&list, 0, sizeof list);
    int status = KX_CC_EnumDevicesByInterface(kx::GetSdkHandle(env, handle), &list);
    return kx::ListOrThrow(env, status, list, "EnumDevicesByInterface failed!");
}

jint kx::natives::GetDeviceInfo(JNIEnv* env, jclass, jobject handle, jobject target) {
    if (handle == nullptr) return ERR_HANDLE;
    if (target == nullptr) return ERR_PARAMETER;
    void* sdkHandle = kx::GetSdkHandle(env, handle);
    KX_CC_DEVICE_INFO record;
    std::memset(&record, 0, sizeof record);
    int status = KX_CC_GetDeviceInfo(sdkHandle, &record);
    if (status != 0) return status;
    if (kx::CopyDeviceInfoToJava(env, &record, target) == ERR_PARAMETER) {
        env->ExceptionClear();  // a field the object lacks
        return ERR_PARAMETER;
    }
    return 0;
}
