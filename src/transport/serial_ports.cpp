// The serial ports of Camera Link cameras: which ports enumeration searches, and the ports the
// SDK knows, as java.util.ArrayList of KX_CAML_SERIAL_PORT.
#include <algorithm>
#include <cstring>

#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/lists.h"
#include "core/status.h"
#include "features/outputs.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

constexpr const char kPortField[] = "serialPort";

// Packs the named elements from slot 0, in array order: null elements and null or empty names are
// skipped, names past the 64th are dropped, and a name longer than its slot is cut to fit.
void FillPortList(JNIEnv* env, jobjectArray ports, KX_CAML_SERIAL_PORT_LIST* list) {
    const jsize n = ports != nullptr ? env->GetArrayLength(ports) : 0;
    uint32_t s = 0;
    for (jsize i = 0; i < n; ++i) {
        ScopedLocalRef<jobject> element(env, env->GetObjectArrayElement(ports, i));
        if (!element) continue;
        ScopedLocalRef<jstring> name(
            env, static_cast<jstring>(GetObjectFieldValue(env, element.get(), kPortField, java::kStringSig)));
        if (ClearLookupFailure(env)) continue;  // an element without the field names no port
        if (!name || env->GetStringLength(name.get()) == 0) continue;
        if (s == KXCC_SERIAL_PORT_MAX) break;
        CopyStringField(env, element.get(), kPortField, list->serialPorts[s].serialPort,
                        KXCC_SERIAL_PORT_SIZE);
        ++s;
    }
    list->nSerialPortNum = s;
}

// A KX_CAML_SERIAL_PORT naming one slot's port, or null with the JVM's exception pending.
jobject NewPort(JNIEnv* env, const KX_CAML_SERIAL_PORT& slot) {
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, java::kCamlSerialPort));
    jmethodID init = cls ? ids::MethodId(env, cls.get(), java::kInit, java::kNoArgsSig) : nullptr;
    if (init == nullptr) return nullptr;
    ScopedLocalRef<jobject> port(env, env->NewObject(cls.get(), init));
    if (env->ExceptionCheck()) return nullptr;
    ScopedLocalRef<jstring> name(env, NewStringFromField(env, slot.serialPort));
    if (!name) return nullptr;
    SetObjectFieldValue(env, port.get(), kPortField, java::kStringSig, name.get());
    return port.release();
}

}  // namespace
}  // namespace kx

jint kx::natives::CamlSetEnumSerialPorts(JNIEnv* env, jclass, jobjectArray ports) {
    KX_CAML_SERIAL_PORT_LIST list;
    std::memset(&list, 0, sizeof list);
    FillPortList(env, ports, &list);  // a null array is an empty one
    return KX_CAML_SetEnumSerialPorts(&list);
}

jobject kx::natives::CamlGetSerialPortList(JNIEnv* env, jclass) {
    KX_CAML_SERIAL_PORT_LIST list;
    std::memset(&list, 0, sizeof list);
    int status = KX_CAML_GetSerialPortList(&list);
    if (status != 0) {
        ThrowCameraControlException(env, status, "GetSerialPort Failed!");
        return nullptr;
    }
    ListBuilder result(env);
    if (!result.Create()) return nullptr;
    // A count above the record's slots reads no further than them.
    const uint32_t count = std::min<uint32_t>(list.nSerialPortNum, KXCC_SERIAL_PORT_MAX);
    for (uint32_t i = 0; i < count; ++i) {
        ScopedLocalRef<jobject> port(env, NewPort(env, list.serialPorts[i]));
        if (!port || !result.Add(port.get())) return nullptr;  // never a list in part
    }
    return result.release();
}
