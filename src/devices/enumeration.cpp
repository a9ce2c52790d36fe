// Device enumeration and the device-information query.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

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

// The thread's byte array when the records fit, else a new one: the count, then per device a byte
// telling whether the SDK gave a record and the record's bytes. Java builds the objects from them.
constexpr size_t kRecordStride = 1 + sizeof(KX_CC_DEVICE_INFO);

jbyteArray CopyDeviceListToBytes(JNIEnv* env, const KX_CC_DEVICE_INFO_LIST& list, jbyteArray reused) {
    uint32_t count = std::min<uint32_t>(list.nDeviceNum, KXCC_MAX_DEVICE_NUM);
    size_t needed = sizeof(uint32_t) + count * kRecordStride;  // at most 163 KB: no overflow
    jbyteArray out = reused;
    if (static_cast<size_t>(env->GetArrayLength(out)) < needed) {
        out = env->NewByteArray(static_cast<jsize>(needed));
        if (out == nullptr) return nullptr;  // OutOfMemoryError is pending
    }
    std::vector<jbyte> bytes(needed, 0);
    std::memcpy(bytes.data(), &count, sizeof count);
    for (uint32_t i = 0; i < count; ++i) {
        jbyte* at = bytes.data() + sizeof count + i * kRecordStride;
        if (list.pDeviceInfo[i] == nullptr) continue;
        at[0] = 1;
        std::memcpy(at + 1, list.pDeviceInfo[i], sizeof(KX_CC_DEVICE_INFO));
    }
    env->SetByteArrayRegion(out, 0, static_cast<jsize>(needed), bytes.data());
    return out;
}

// The shared ending of the enumeration methods: a failed status becomes the exception.
jobject ListOrThrow(JNIEnv* env, int status, const KX_CC_DEVICE_INFO_LIST& list, const char* message) {
    if (status != 0) {
        ThrowCameraControlException(env, status, message);
        return nullptr;
    }
    return CopyDeviceListToJava(env, list);
}

// The same for the Java API's own listing: the records as bytes (see CopyDeviceListToBytes).
jbyteArray BytesOrThrow(JNIEnv* env, int status, const KX_CC_DEVICE_INFO_LIST& list, const char* message,
                        jbyteArray reused) {
    if (status != 0) {
        ThrowCameraControlException(env, status, message);
        return nullptr;
    }
    return CopyDeviceListToBytes(env, list, reused);
}

// Enumerations by mask and manufacturer name; a null name is refused before the SDK is called.
// `finish` turns the status and the list into the result.
template <typename Call, typename Finish>
auto EnumerateByMaker(JNIEnv* env, jstring maker, Call call, Finish finish) -> decltype(finish(0, nullptr)) {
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
    return finish(status, &list);
}

jobject ListOf(JNIEnv* env, int status, const KX_CC_DEVICE_INFO_LIST* list) {
    return ListOrThrow(env, status, *list, "EnumDevices Failed!");
}

// The interface listing's checks and call, whichever way its result is made.
template <typename Finish>
auto EnumerateByInterface(JNIEnv* env, jobject handle, Finish finish) -> decltype(finish(0, nullptr)) {
    if (handle == nullptr) {
        ThrowCameraControlException(env, ERR_HANDLE, "Handle is null!");
        return nullptr;
    }
    KX_CC_DEVICE_INFO_LIST list;
    std::memset(&list, 0, sizeof list);
    int status = KX_CC_EnumDevicesByInterface(GetSdkHandle(env, handle), &list);
    return finish(status, &list);
}

}  // namespace
}  // namespace kx

using kx::ERR_HANDLE;
using kx::ERR_PARAMETER;

namespace {

auto AsList(JNIEnv* env) {
    return [env](int status, const KX_CC_DEVICE_INFO_LIST* list) { return kx::ListOf(env, status, list); };
}

auto AsBytes(JNIEnv* env, jbyteArray reused, const char* message) {
    return [=](int status, const KX_CC_DEVICE_INFO_LIST* list) {
        return kx::BytesOrThrow(env, status, *list, message, reused);
    };
}

template <typename Finish>
auto ByMask(jint mask, Finish finish) {
    KX_CC_DEVICE_INFO_LIST list;
    std::memset(&list, 0, sizeof list);
    int status = KX_CC_EnumDevices(static_cast<unsigned int>(mask), &list);
    return finish(status, &list);
}

auto Ex(jint mask) {
    return [mask](KX_CC_DEVICE_INFO_LIST* list, const char* name) {
        return KX_CC_EnumDevicesEx(static_cast<unsigned int>(mask), list, name);
    };
}

auto Ex2(jint mask, jint sort) {
    return [mask, sort](KX_CC_DEVICE_INFO_LIST* list, const char* name) {
        return KX_CC_EnumDevicesEx2(static_cast<unsigned int>(mask), list, name, static_cast<unsigned int>(sort));
    };
}

constexpr const char* kEnumFailed = "EnumDevices Failed!";
constexpr const char* kInterfaceFailed = "EnumDevicesByInterface failed!";

// The thread's array is the Java API's own; without one the SDK is not called.
bool NoArray(JNIEnv* env, jbyteArray reused, const char* message) {
    if (reused != nullptr) return false;
    kx::ThrowCameraControlException(env, ERR_PARAMETER, message);
    return true;
}

}  // namespace

jobject kx::natives::EnumDevices(JNIEnv* env, jclass, jint mask) { return ByMask(mask, AsList(env)); }

jobject kx::natives::EnumDevicesEx(JNIEnv* env, jclass, jint mask, jstring maker) {
    return kx::EnumerateByMaker(env, maker, Ex(mask), AsList(env));
}

jobject kx::natives::EnumDevicesEx2(JNIEnv* env, jclass, jint mask, jstring maker, jint sort) {
    return kx::EnumerateByMaker(env, maker, Ex2(mask, sort), AsList(env));
}

jobject kx::natives::EnumDevicesByInterface(JNIEnv* env, jclass, jobject handle) {
    return kx::EnumerateByInterface(env, handle, [env](int status, const KX_CC_DEVICE_INFO_LIST* list) {
        return kx::ListOrThrow(env, status, *list, kInterfaceFailed);
    });
}

jbyteArray kx::natives::ListDevices(JNIEnv* env, jclass, jint mask, jbyteArray reused) {
    if (NoArray(env, reused, kEnumFailed)) return nullptr;
    return ByMask(mask, AsBytes(env, reused, kEnumFailed));
}

jbyteArray kx::natives::ListDevicesOf(JNIEnv* env, jclass, jint mask, jstring maker, jbyteArray reused) {
    if (NoArray(env, reused, kEnumFailed)) return nullptr;
    return kx::EnumerateByMaker(env, maker, Ex(mask), AsBytes(env, reused, kEnumFailed));
}

jbyteArray kx::natives::ListDevicesSorted(JNIEnv* env, jclass, jint mask, jstring maker, jint sort,
                                          jbyteArray reused) {
    if (NoArray(env, reused, kEnumFailed)) return nullptr;
    return kx::EnumerateByMaker(env, maker, Ex2(mask, sort), AsBytes(env, reused, kEnumFailed));
}

jbyteArray kx::natives::ListInterfaceDevices(JNIEnv* env, jclass, jobject handle, jbyteArray reused) {
    if (NoArray(env, reused, kInterfaceFailed)) return nullptr;
    return kx::EnumerateByInterface(env, handle, AsBytes(env, reused, kInterfaceFailed));
}

jint kx::natives::DeviceRecordRows(JNIEnv* env, jclass, jstring rows, jintArray places) {
    if (rows == nullptr || places == nullptr) return ERR_PARAMETER;
    std::vector<jint> found;
    std::string own = kx::DescribeDeviceRecord(found);
    kx::ScopedUtfChars chars(env, rows);
    if (chars.c_str() == nullptr) return kx::ERR_UNKNOWN;  // OutOfMemoryError is pending
    if (own != chars.c_str() || static_cast<size_t>(env->GetArrayLength(places)) != found.size())
        return ERR_PARAMETER;
    env->SetIntArrayRegion(places, 0, static_cast<jsize>(found.size()), found.data());
    return static_cast<jint>(sizeof(KX_CC_DEVICE_INFO));
}

jstring kx::natives::DeviceText(JNIEnv* env, jclass, jbyteArray bytes, jint offset, jint width, jboolean checked) {
    if (bytes == nullptr || offset < 0 || width < 0 || width > 64 || offset > env->GetArrayLength(bytes) - width) {
        kx::ThrowCameraControlException(env, ERR_PARAMETER, "deviceText: no text field at these bytes");
        return nullptr;
    }
    jbyte text[64];
    env->GetByteArrayRegion(bytes, offset, width, text);
    return kx::DeviceTextToJava(env, reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(width),
                                checked == JNI_TRUE);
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
