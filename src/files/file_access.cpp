// Device file access: whole files between the host and the camera's file store, through a name
// or a Java byte array, and the progress of a transfer. None of these throws.
#include <cstring>
#include <optional>

#include "core/fields.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/paths.h"
#include "core/status.h"
#include "core/trace.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

// A String field of a holder and its characters, released in that order after the SDK call.
class FieldText {
  public:
    FieldText(JNIEnv* env, jobject holder, const char* name)
        : env_(env),
          string_(env, static_cast<jstring>(GetObjectFieldValue(env, holder, name, java::kStringSig))),
          chars_(env, env->ExceptionCheck() ? nullptr : string_.get()) {}

    // 0, or ERR_PARAMETER for a null String or a holder without the field (its error cleared),
    // or ERR_RESOURCE when the characters cannot be had.
    jint status() const {
        if (ClearLookupFailure(env_) || !string_) return ERR_PARAMETER;
        if (chars_.c_str() != nullptr) return 0;
        env_->ExceptionClear();
        return ERR_RESOURCE;
    }
    const char* c_str() const { return chars_.c_str(); }

  private:
    JNIEnv* env_;
    ScopedLocalRef<jstring> string_;
    ScopedUtfChars chars_;
};

// A String field of a holder that names a host file, as the platform's bytes (ScopedPath).
class FieldPath {
  public:
    FieldPath(JNIEnv* env, jobject holder, const char* name)
        : string_(env, static_cast<jstring>(GetObjectFieldValue(env, holder, name, java::kStringSig))),
          lookupFailed_(ClearLookupFailure(env)),
          path_(env, lookupFailed_ ? nullptr : string_.get()) {}

    // 0, or ERR_PARAMETER for a null String, a holder without the field (its error cleared) or a
    // path ScopedPath refuses, or ERR_RESOURCE when the bytes cannot be had.
    jint status() const { return lookupFailed_ ? ERR_PARAMETER : path_.status(); }
    const char* c_str() const { return path_.c_str(); }

  private:
    ScopedLocalRef<jstring> string_;
    bool lookupFailed_;
    ScopedPath path_;
};

// The holder's byte array and, once obtained, its elements, released with copy-back.
class FieldBytes {
  public:
    FieldBytes(JNIEnv* env, jobject holder)
        : array_(env, static_cast<jbyteArray>(GetObjectFieldValue(env, holder, "userFileData", "[B"))),
          length_(array_ ? env->GetArrayLength(array_.get()) : 0) {}

    bool null() const { return !array_; }
    // Whether `n`, an unsigned 32-bit count, fits the array.
    bool Holds(uint32_t n) const { return n <= static_cast<uint32_t>(length_); }
    // The elements, or null (its error cleared) when the JVM cannot lend them.
    unsigned char* Obtain(JNIEnv* env) {
        elements_.emplace(env, array_.get());
        if (elements_->get() == nullptr) env->ExceptionClear();
        return reinterpret_cast<unsigned char*>(elements_->get());
    }

  private:
    ScopedLocalRef<jbyteArray> array_;
    jsize length_;
    std::optional<ScopedByteArrayRW> elements_;
};

jint FileAccess(JNIEnv* env, jobject h, jobject holder, int (*sdk)(void*, const KX_CC_FILE_ACCESS*)) {
    if (h == nullptr) return ERR_HANDLE;
    if (holder == nullptr) return ERR_PARAMETER;
    void* sdkHandle = GetSdkHandle(env, h);
    FieldPath user(env, holder, "userFileName");
    if (jint status = user.status()) return status;
    FieldText device(env, holder, "devFileName");
    if (jint status = device.status()) return status;
    KX_CC_FILE_ACCESS request;
    std::memset(&request, 0, sizeof request);
    request.userFileName = user.c_str();
    request.devFileName = device.c_str();
    return sdk(sdkHandle, &request);
}

uint32_t IntField(JNIEnv* env, jobject holder, const char* name) {
    return static_cast<uint32_t>(GetFieldValue(env, holder, name, "I"));
}

}  // namespace
}  // namespace kx

using kx::ERR_HANDLE;
using kx::ERR_PARAMETER;

jint kx::natives::FileAccessRead(JNIEnv* env, jclass, jobject h, jobject holder) {
    return kx::FileAccess(env, h, holder, KX_CC_FileAccessRead);
}

jint kx::natives::FileAccessWrite(JNIEnv* env, jclass, jobject h, jobject holder) {
    return kx::FileAccess(env, h, holder, KX_CC_FileAccessWrite);
}

// The SDK fills at most pFileBufSize bytes, so that size must fit the Java array.
jint kx::natives::FileAccessReadEx(JNIEnv* env, jclass, jobject h, jobject holder) {
    if (h == nullptr) return ERR_HANDLE;
    if (holder == nullptr) return ERR_PARAMETER;
    void* sdkHandle = kx::GetSdkHandle(env, h);
    kx::FieldText device(env, holder, "devFileName");  // released after the elements
    if (jint status = device.status()) return status;
    kx::FieldBytes data(env, holder);
    if (kx::ClearLookupFailure(env) || data.null()) return ERR_PARAMETER;
    uint32_t size = kx::IntField(env, holder, "pFileBufSize");
    if (kx::ClearLookupFailure(env) || !data.Holds(size)) return ERR_PARAMETER;
    unsigned char* elements = data.Obtain(env);
    if (elements == nullptr) return kx::ERR_BUFFER;
    KX_CC_FILE_ACCESS_EX request;
    std::memset(&request, 0, sizeof request);
    request.userFileData = elements;
    request.devFileName = device.c_str();
    request.pFileBufSize = size;
    int status = KX_CC_FileAccessReadEx(sdkHandle, &request);
    kx::SetFieldValue(env, holder, "pFileBufLen", "I", request.pFileBufLen);  // whatever the SDK answered
    kx::ClearLookupFailure(env);
    return status;  // the elements go back to the array after this, with what the SDK wrote
}

// The SDK reads pFileBufLen bytes, so that length must fit the Java array; without an array only
// an empty write goes to the SDK.
jint kx::natives::FileAccessWriteEx(JNIEnv* env, jclass, jobject h, jobject holder) {
    kx::TraceSink(kx::Trace::Short, "Enter KX_1CC_1FileAccessWriteEx.");
    if (h == nullptr) return ERR_HANDLE;
    if (holder == nullptr) return ERR_PARAMETER;
    void* sdkHandle = kx::GetSdkHandle(env, h);
    kx::FieldText device(env, holder, "devFileName");  // released after the elements
    if (jint status = device.status()) return status;
    kx::FieldBytes data(env, holder);
    if (kx::ClearLookupFailure(env)) return ERR_PARAMETER;
    uint32_t size = kx::IntField(env, holder, "pFileBufSize");
    uint32_t length = kx::IntField(env, holder, "pFileBufLen");
    if (kx::ClearLookupFailure(env) || !data.Holds(length)) return ERR_PARAMETER;
    unsigned char* elements = nullptr;
    if (!data.null() && (elements = data.Obtain(env)) == nullptr) return kx::ERR_BUFFER;
    KX_CC_FILE_ACCESS_EX request;
    std::memset(&request, 0, sizeof request);
    request.userFileData = elements;
    request.devFileName = device.c_str();
    request.pFileBufSize = size;
    request.pFileBufLen = length;
    return KX_CC_FileAccessWriteEx(sdkHandle, &request);
}

jint kx::natives::GetFileAccessProgress(JNIEnv* env, jclass, jobject h, jobject holder) {
    if (h == nullptr) return ERR_HANDLE;
    if (holder == nullptr) return ERR_PARAMETER;
    KX_CC_FILE_ACCESS_PROGRESS progress;
    std::memset(&progress, 0, sizeof progress);
    int status = KX_CC_GetFileAccessProgress(kx::GetSdkHandle(env, h), &progress);
    kx::ObjectFields fields(env, holder);
    fields.Set("completed", "J", static_cast<uint64_t>(progress.completed));
    fields.Set("total", "J", static_cast<uint64_t>(progress.total));
    kx::ClearLookupFailure(env);
    return status;
}
