// Feature files: a device's parameters saved to a file on the host, whole or restricted to a
// list of nodes, and loaded back, with the nodes that could not be restored reported to Java.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/fields.h"
#include "core/forward.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/lists.h"
#include "core/jni_helpers.h"
#include "core/status.h"
#include "features/outputs.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

constexpr const char* kLoadExFailed = "FeatureLoadEx Failed!";

// The node list of a restricted save: the non-empty "Name" of the elements in array order, packed
// from slot 0, at most KXCC_NODE_LIST_MAX of them; null elements and null or empty names are
// skipped, and a null array is an empty list. A name too long for its slot is cut after the last
// whole character that leaves room for the terminating zero (the JVM's modified UTF-8 is always
// valid, so the copy stops only there). 0; ERR_PARAMETER for an element without a String field
// "Name" (its lookup error cleared); ERR_UNKNOWN when a name's characters cannot be had
// (OutOfMemoryError pending).
jint BuildNodeList(JNIEnv* env, jobjectArray nodes, KXCC_NODE_LIST* list) {
    jsize n = nodes != nullptr ? env->GetArrayLength(nodes) : 0;
    uint32_t s = 0;
    for (jsize i = 0; i < n; ++i) {
        ScopedLocalRef<jobject> element(env, env->GetObjectArrayElement(nodes, i));
        if (!element) continue;
        ScopedLocalRef<jstring> name(
            env, static_cast<jstring>(GetObjectFieldValue(env, element.get(), "Name", java::kStringSig)));
        if (env->ExceptionCheck()) {
            env->ExceptionClear();
            return ERR_PARAMETER;
        }
        if (!name) continue;
        jsize length = env->GetStringUTFLength(name.get());
        if (length == 0) continue;
        if (s == KXCC_NODE_LIST_MAX) break;
        ScopedUtfChars chars(env, name.get());
        if (chars.c_str() == nullptr) return ERR_UNKNOWN;
        char* slot = list->nodes[s].Name;
        CopyValidUtf8(slot, chars.c_str(), std::min<uint32_t>(length, KXCC_NODE_NAME_SIZE - 1));
        ++s;
    }
    list->nNodeNum = s;
    return 0;
}

// A new ArrayList with one KX_FEATURE_LOAD_ERROR per entry of the record, in its order; empty when
// every node was restored. Null with the exception pending when a Java object cannot be made.
jobject CopyLoadResultToJava(JNIEnv* env, const KXCC_FEATURE_LOAD_RESULT& result) {
    ListBuilder list(env);
    if (!list.Create()) return nullptr;
    // The count is the SDK's; the entry table has room for KXCC_LOAD_RESULT_MAX only.
    uint32_t count = std::min<uint32_t>(result.nEntryNum, KXCC_LOAD_RESULT_MAX);
    if (count == 0) return list.release();
    ScopedLocalRef<jclass> errorClass(env, ids::FindClass(env, java::kFeatureLoadError));
    if (!errorClass) return nullptr;
    jmethodID errorInit = ids::MethodId(env, errorClass.get(), java::kInit, java::kNoArgsSig);
    if (errorInit == nullptr) return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const KXCC_NODE_LOAD_ERROR& entry = result.entries[i];
        ScopedLocalRef<jobject> error(env, env->NewObject(errorClass.get(), errorInit));
        if (env->ExceptionCheck() || !error) return nullptr;
        ScopedLocalRef<jstring> name(env, NewStringFromField(env, entry.Name));
        if (!name) return nullptr;
        SetObjectFieldValue(env, error.get(), "nodeName", java::kStringSig, name.get());
        if (env->ExceptionCheck()) return nullptr;
        SetFieldValue(env, error.get(), "status", "I", static_cast<uint32_t>(entry.nStatus));
        if (env->ExceptionCheck()) return nullptr;
        if (!list.Add(error.get())) return nullptr;
    }
    return list.release();
}

}  // namespace
}  // namespace kx

using kx::ERR_HANDLE;
using kx::ERR_PARAMETER;
using namespace kx::fwd;

jint kx::natives::FeatureSave(JNIEnv* env, jclass, jobject h, jstring file) {
    return ForwardWithHandle(env, h, KX_CC_FeatureSave, Path{file});
}

jint kx::natives::FeatureLoad(JNIEnv* env, jclass, jobject h, jstring file) {
    return ForwardWithHandle(env, h, KX_CC_FeatureLoad, Path{file});
}

jint kx::natives::FeatureSaveEx(JNIEnv* env, jclass, jobject h, jstring file, jobjectArray nodes) {
    if (h == nullptr) return ERR_HANDLE;
    if (file == nullptr) return ERR_PARAMETER;
    void* sdkHandle = kx::GetSdkHandle(env, h);
    kx::ScopedPath fileName(env, file);
    if (jint refused = fileName.status()) return refused;
    KXCC_NODE_LIST list;
    std::memset(&list, 0, sizeof list);
    if (jint refused = kx::BuildNodeList(env, nodes, &list)) return refused;
    return KX_CC_FeatureSaveEx(sdkHandle, fileName.c_str(), &list);
}

jobject kx::natives::FeatureLoadEx(JNIEnv* env, jclass, jobject h, jstring file) {
    if (h == nullptr || file == nullptr) {
        kx::ThrowCameraControlException(env, h == nullptr ? ERR_HANDLE : ERR_PARAMETER, kx::kLoadExFailed);
        return nullptr;
    }
    void* sdkHandle = kx::GetSdkHandle(env, h);
    KXCC_FEATURE_LOAD_RESULT result;
    std::memset(&result, 0, sizeof result);
    int status;
    {
        kx::ScopedPath fileName(env, file);
        if (jint refused = fileName.status()) {
            kx::ThrowCameraControlException(env, refused, kx::kLoadExFailed);
            return nullptr;
        }
        status = KX_CC_FeatureLoadEx(sdkHandle, fileName.c_str(), &result);
    }
    if (status != 0) {
        kx::ThrowCameraControlException(env, status, kx::kLoadExFailed);
        return nullptr;
    }
    return kx::CopyLoadResultToJava(env, result);
}
