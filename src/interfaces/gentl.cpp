// GenTL producers: the interfaces a producer offers, the devices behind one of them, and device
// handles made for those devices. Every failure is thrown; a list that fails part-way is dropped.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/lists.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/trace.h"
#include "interfaces/objects.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

const ObjectField kInterfaceRows[] = {
    KX_RECORD_TEXT(KX_GENTL_IF_INFO, interfaceID),
    KX_RECORD_TEXT(KX_GENTL_IF_INFO, displayName),
    KX_RECORD_TEXT(KX_GENTL_IF_INFO, TLType),
    KX_RECORD_NUMBER(KX_GENTL_IF_INFO, ctiIndex),
};
const ObjectRecord kInterfaceFields(java::kGenTLIfInfo, kInterfaceRows);

const ObjectField kDeviceRows[] = {
    KX_RECORD_TEXT(KX_GENTL_DEV_INFO, interfaceID),     KX_RECORD_TEXT(KX_GENTL_DEV_INFO, deviceID),
    KX_RECORD_TEXT(KX_GENTL_DEV_INFO, vendorName),      KX_RECORD_TEXT(KX_GENTL_DEV_INFO, modelName),
    KX_RECORD_TEXT(KX_GENTL_DEV_INFO, TLType),          KX_RECORD_TEXT(KX_GENTL_DEV_INFO, displayName),
    KX_RECORD_TEXT(KX_GENTL_DEV_INFO, userDefinedName), KX_RECORD_TEXT(KX_GENTL_DEV_INFO, serialNumber),
    KX_RECORD_TEXT(KX_GENTL_DEV_INFO, deviceVersion),   KX_RECORD_NUMBER(KX_GENTL_DEV_INFO, ctiIndex),
};
const ObjectRecord kDeviceFields(java::kGenTLDevInfo, kDeviceRows);

void TraceNothing(const void*) {}

// The cast is unchecked, so this may only be paired with slots that point to KX_GENTL_DEV_INFO
// records, as kDeviceList does.
void TraceDevice(const void* record) {
    auto d = static_cast<const KX_GENTL_DEV_INFO*>(record);
    TraceSink(Trace::Long, "deviceID; %.64s, deviceVersion: %.64s, displayName: %.64s, serialNumber: %.64s",
              d->deviceID, d->deviceVersion, d->displayName, d->serialNumber);
}

// One of the two lists: its element class and fields, and the lines traced at each failure.
struct ListKind {
    const char* elementClass;
    const ObjectRecord& fields;
    void (*traceElement)(const void* record);
    const char* newListFailed;
    const char* findFailed;
    const char* initFailed;
    const char* newFailed;
    const char* addFailed;
    const char* thrown;  // the message of the exception a failed list throws
};

const ListKind kInterfaceList = {java::kGenTLIfInfo,
                                 kInterfaceFields,
                                 TraceNothing,
                                 "New interface ArrayList failed.",
                                 "Find KX_GENTL_IF_INFO failed.",
                                 "Get init method of KX_GENTL_IF_INFO failed",
                                 "New KX_GENTL_IF_INFO failed.",
                                 "Add KX_GENTL_IF_INFO to ArrayList failed.",
                                 "Add KX_GENTL_IF_INFO to list failed"};

const ListKind kDeviceList = {java::kGenTLDevInfo,
                              kDeviceFields,
                              TraceDevice,
                              "New device ArrayList failed.",
                              "Find KX_GENTL_DEV_INFO failed.",
                              "Get init method of KX_GENTL_DEV_INFO failed",
                              "New KX_GENTL_DEV_INFO failed.",
                              "Add KX_GENTL_DEV_INFO to ArrayList failed.",
                              "Add KX_GENTL_DEV_INFO to list failed"};

// A failure while a list is built: the JVM's error is cleared and the status comes back.
jint Failed(JNIEnv* env, jint status, const char* trace) {
    // Cleared first because ListOrThrow goes on to throw its own exception for this status, and
    // JNI allows hardly any call while another is pending.
    env->ExceptionClear();
    TraceSink(Trace::Long, "%s", trace);
    return status;
}

// An exception Java code threw (the list's add, say) stays pending; the caller returns null.
constexpr jint kJavaThrew = 1;

// The ArrayList of new objects made from the SDK's records, the first `count` of the slots and
// never more than the list record holds: 0, kJavaThrew, or the status of the failure.
jint BuildList(JNIEnv* env, const ListKind& kind, void* const* slots, uint32_t count, jobject* out) {
    ListBuilder list(env);
    if (!list.Create())
        return list.failure() == ListBuilder::Failure::Lookup
                   ? Failed(env, ERR_LOOKUP, "FindClass ArrayList class failed.")
                   : Failed(env, ERR_RESOURCE, kind.newListFailed);
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, kind.elementClass));
    if (!cls) return Failed(env, ERR_LOOKUP, kind.findFailed);
    jmethodID init = ids::MethodId(env, cls.get(), java::kInit, java::kNoArgsSig);
    if (init == nullptr) return Failed(env, ERR_LOOKUP, kind.initFailed);
    for (uint32_t i = 0; i < count; ++i) {
        ScopedLocalRef<jobject> element(env, env->NewObject(cls.get(), init));
        if (!element || env->ExceptionCheck()) return Failed(env, ERR_RESOURCE, kind.newFailed);
        if (slots[i] != nullptr) {
            kind.traceElement(slots[i]);
            if (!RecordToJava(env, slots[i], kind.fields, element.get()))
                return Failed(env, ERR_RESOURCE, kind.newFailed);
        }
        jboolean added = JNI_FALSE;
        if (!list.Add(element.get(), &added)) return kJavaThrew;
        if (!added) return Failed(env, ERR_LOOKUP, kind.addFailed);
    }
    *out = list.release();
    return 0;
}

// The list, or null with the failure thrown (or Java's exception pending).
jobject ListOrThrow(JNIEnv* env, const ListKind& kind, void* const* slots, uint32_t count) {
    // Stays null unless BuildList succeeds, so the shared return below gives the list for 0 and
    // null for kJavaThrew, whose exception must not be replaced.
    jobject list = nullptr;
    jint status = BuildList(env, kind, slots, count, &list);
    if (status == 0 || status == kJavaThrew) return list;
    TraceSink(Trace::Long, "%s", kind.thrown);
    ThrowCameraControlException(env, status, kind.thrown);
    return nullptr;
}

}  // namespace
}  // namespace kx

using kx::ERR_PARAMETER;

jobject kx::natives::EnumInterfacesByGenTL(JNIEnv* env, jclass, jstring path) {
    if (path == nullptr) {
        kx::ThrowCameraControlException(env, ERR_PARAMETER, "NULL parameter");
        return nullptr;
    }
    // Zero-filled, so that a count the SDK did not write reads 0.
    KX_GENTL_IF_INFO_LIST list;
    std::memset(&list, 0, sizeof list);
    int status;
    {
        kx::ScopedPath file(env, path);
        if (jint refused = file.status()) {
            kx::ThrowCameraControlException(env, refused, refused == ERR_PARAMETER
                                                              ? "A NUL or an unpaired surrogate in the path"
                                                              : "No memory for the path");
            return nullptr;
        }
        status = KX_CC_EnumInterfacesByGenTL(&list, file.c_str());
    }
    if (status != 0) {
        kx::ThrowCameraControlException(env, status, "EnumInterfacesByGenTL error");
        return nullptr;
    }
    uint32_t count = std::min<uint32_t>(list.nInterfaceNum, KXCC_MAX_GENTL_IF_NUM);
    return kx::ListOrThrow(env, kx::kInterfaceList, reinterpret_cast<void* const*>(list.pIFInfo), count);
}

jobject kx::natives::EnumDevicesByGenTL(JNIEnv* env, jclass, jobject ifInfo) {
    if (ifInfo == nullptr) {
        kx::ThrowCameraControlException(env, ERR_PARAMETER, "NULL parameter");
        return nullptr;
    }
    KX_GENTL_IF_INFO record;
    std::memset(&record, 0, sizeof record);
    KX_GENTL_DEV_INFO_LIST list;
    std::memset(&list, 0, sizeof list);
    kx::RecordFromJava(env, ifInfo, kx::kInterfaceFields, &record);
    // RecordFromJava returns nothing, so a pending exception is the only sign that the record is
    // incomplete; the SDK is not called with it.
    if (env->ExceptionCheck()) return nullptr;
    int status = KX_CC_EnumDevicesByGenTL(&record, &list);
    // Printed before the status is tested and before the count is capped, so it shows the SDK's
    // own number, or 0 from the zero fill if the SDK wrote none.
    kx::TraceSink(kx::Trace::Short, "%d devices on this interface: ", static_cast<int>(list.nDeviceNum));
    if (status != 0) {
        kx::ThrowCameraControlException(env, status, "EnumDevicesByGenTL failed");
        return nullptr;
    }
    uint32_t count = std::min<uint32_t>(list.nDeviceNum, KXCC_MAX_GENTL_DEV_NUM);
    return kx::ListOrThrow(env, kx::kDeviceList, reinterpret_cast<void* const*>(list.pDeviceInfo), count);
}

// A handle the SDK made is destroyed again whenever no Java object will carry it.
jobject kx::natives::CreateHandleByGenTL(JNIEnv* env, jclass, jobject devInfo) {
    if (devInfo == nullptr) {
        kx::ThrowCameraControlException(env, ERR_PARAMETER, "NULL parameter");
        return nullptr;
    }
    KX_GENTL_DEV_INFO record;
    std::memset(&record, 0, sizeof record);
    kx::RecordFromJava(env, devInfo, kx::kDeviceFields, &record);
    if (env->ExceptionCheck()) return nullptr;
    kx::TraceSink(
        kx::Trace::Long,
        "interfaceID: %.64s\t, DeviceID: %.64s\t, vendorName: %.64s\t, modelName: %.64s\nTLType: %.64s\t, "
        "displayName: %.64s\t, userDefinedName: %.64s\t, serialNumber: %.64s\t, deviceVersion: %.64s\n",
        record.interfaceID, record.deviceID, record.vendorName, record.modelName, record.TLType,
        record.displayName, record.userDefinedName, record.serialNumber, record.deviceVersion);
    void* sdkHandle = nullptr;
    jint status = KX_CC_CreateHandleByGenTL(&sdkHandle, &record);
    jobject handle = nullptr;
    if (status != 0) {
        kx::TraceSink(kx::Trace::Short, "CreateHandle fail");
    } else if ((status = kx::NewHandleObject(env, sdkHandle, &handle)) != 0) {
        // NewHandleObject fails with a JVM exception pending; it gives way to the status thrown at
        // the end.
        env->ExceptionClear();
        kx::TraceSink(kx::Trace::Short, "New handle object failed");
    }
    if (status == 0) return handle;
    // Still null if the SDK wrote no handle; otherwise no Java object holds it, and returning
    // without this would leak it.
    if (sdkHandle != nullptr) KX_CC_DestroyHandle(sdkHandle);
    kx::ThrowCameraControlException(env, status, "Create handle failed");
    return nullptr;
}
