// The device's GenICam description: its XML text, and the interface type and access mode of one
// node as Java enum constants.
#include <cstdint>

#include "core/boxes.h"
#include "core/enums.h"
#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/status.h"
#include "features/outputs.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

// What KX_XML_GetGenICamXMLEx offers the SDK.
constexpr unsigned int kXmlBufferSize = 0x300000;

// The constant of the enum class whose "value" is the SDK's answer for the node, null when no
// constant carries it. A null Handle or name, or an SDK failure, throws with `message`.
jobject GetNodeMetadata(JNIEnv* env, jobject handle, jstring name,
                        int (*sdk)(void*, const char*, unsigned int*), const char* enumClass,
                        const char* message) {
    if (handle == nullptr) {
        ThrowCameraControlException(env, ERR_HANDLE, message);
        return nullptr;
    }
    if (name == nullptr) {
        ThrowCameraControlException(env, ERR_PARAMETER, message);
        return nullptr;
    }
    void* sdkHandle = GetSdkHandle(env, handle);
    unsigned int value = 0;
    int status;
    {
        ScopedUtfChars chars(env, name);
        if (chars.c_str() == nullptr) return nullptr;  // OutOfMemoryError is pending
        status = sdk(sdkHandle, chars.c_str(), &value);
    }
    if (status != 0) {
        ThrowCameraControlException(env, status, message);
        return nullptr;
    }
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, enumClass));
    if (!cls) return nullptr;
    return EnumConstantByValue(env, cls.get(), enumClass, "value", "I", value);
}

}  // namespace
}  // namespace kx

using kx::ERR_BUFFER;
using kx::ERR_HANDLE;
using kx::ERR_PARAMETER;

jint kx::natives::XmlGetGenICamXML(JNIEnv* env, jclass, jobject h, jbyteArray buffer, jobject length) {
    if (h == nullptr) return ERR_HANDLE;
    if (buffer == nullptr || length == nullptr) return ERR_PARAMETER;
    if (jint refused = kx::RefuseSharedBox(env, length)) return refused;
    void* sdkHandle = kx::GetSdkHandle(env, h);
    jsize size = env->GetArrayLength(buffer);
    kx::ScopedByteArrayRW bytes(env, buffer);
    if (bytes.get() == nullptr) {
        env->ExceptionClear();  // answered as a buffer that cannot be provided, not thrown
        return ERR_BUFFER;
    }
    unsigned int xmlLength = 0;
    int status = KX_XML_GetGenICamXML(sdkHandle, reinterpret_cast<unsigned char*>(bytes.get()),
                                      static_cast<unsigned int>(size), &xmlLength);
    kx::WriteBoxValue(env, length, kx::java::kInteger, 'I', xmlLength);
    return status;
}

jstring kx::natives::XmlGetGenICamXMLEx(JNIEnv* env, jclass, jobject h) {
    if (h == nullptr) {
        kx::ThrowCameraControlException(env, ERR_HANDLE, "handle Failed!");
        return nullptr;
    }
    void* sdkHandle = kx::GetSdkHandle(env, h);
    unsigned int xmlLength = 0;
    // One byte more than the SDK is offered stays zero, so the text ends inside the array even
    // when the SDK fills all it was given without a terminator.
    kx::ScopedLocalRef<jbyteArray> array(env, env->NewByteArray(kx::kXmlBufferSize + 1));
    if (!array) return nullptr;  // OutOfMemoryError is pending
    int status;
    kx::ScopedLocalRef<jstring> xml(env, nullptr);
    {
        kx::ScopedByteArrayRO bytes(env, array.get());  // nobody sees the array: nothing to copy back
        if (bytes.get() == nullptr) return nullptr;
        status = KX_XML_GetGenICamXML(sdkHandle, reinterpret_cast<unsigned char*>(bytes.get()),
                                      kx::kXmlBufferSize, &xmlLength);
        if (status == 0) xml.reset(env->NewStringUTF(reinterpret_cast<const char*>(bytes.get())));
    }
    if (status != 0) {
        kx::ThrowCameraControlException(env, status, "GetGenICamXML Failed!");
        return nullptr;
    }
    return xml.release();  // null with OutOfMemoryError pending
}

jobject kx::natives::XmlGetNodeInterfaceType(JNIEnv* env, jclass, jobject h, jstring name) {
    return kx::GetNodeMetadata(env, h, name, KX_XML_GetNodeInterfaceType,
                               kx::java::kXmlInterfaceType, "GetNodeInterfaceType fail");
}

jobject kx::natives::XmlGetNodeAccessMode(JNIEnv* env, jclass, jobject h, jstring name) {
    return kx::GetNodeMetadata(env, h, name, KX_XML_GetNodeAccessMode, kx::java::kXmlAccessMode,
                               "GetNodeAccessMode fail");
}
