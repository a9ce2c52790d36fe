// Synchronous frames: into a Java array, or borrowed from the SDK and handed back.
#include <cstdint>
#include <cstring>

#include "acquisition/fetch_buffer.h"
#include "acquisition/frame_info.h"
#include "core/fields.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/status.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

jint GetOneFrame(JNIEnv* env, jobject handle, jbyteArray data, jobject info, jint timeout) {
    if (handle == nullptr) return ERR_HANDLE;
    if (data == nullptr || info == nullptr || timeout < 0) return ERR_PARAMETER;
    KX_FRAME_OUT_INFO record;
    std::memset(&record, 0, sizeof record);
    void* sdkHandle = GetSdkHandle(env, handle);
    const jsize length = env->GetArrayLength(data);
    FetchBuffer fetched(static_cast<size_t>(length));
    if (!fetched) return NoMemoryForFetch(env);
    uint8_t* buffer = fetched.get();
    int status = KX_CC_GetOneFrameTimeout(sdkHandle, buffer, static_cast<unsigned int>(length), &record,
                                          static_cast<unsigned int>(timeout));
    if (status != 0) return status;  // the array stays as it was
    CopyDeliveredBytes(env, data, length, buffer, record.frameLen);
    if (jint failed = CopyFrameInfoToJava(env, &record, info, true)) return failed;
    return CopyChunksToJava(env, &record, info, ChunkPolicy::RefusePresetArray);
}

// The Java copy of the lent buffer for "buffer": the array found there when it holds "frameLen"
// bytes, otherwise a new one of exactly that length. ERR_BUFFER when the JVM cannot make it.
jint ProvideFrameArray(JNIEnv* env, ObjectFields& frameOut, uint32_t frameLen, ScopedLocalRef<jbyteArray>* array) {
    array->reset(static_cast<jbyteArray>(frameOut.GetObject("buffer", kx::java::kByteArraySig)));
    if (frameOut.ClearLookupFailure()) return ERR_PARAMETER;
    if (*array && static_cast<uint32_t>(env->GetArrayLength(array->get())) >= frameLen) return 0;
    array->reset();
    if (frameLen > INT32_MAX) return ERR_BUFFER;  // longer than any Java array
    array->reset(env->NewByteArray(static_cast<jsize>(frameLen)));
    if (*array) return 0;
    env->ExceptionClear();
    return ERR_BUFFER;
}

// The record in "kxFrameOutInfo", as a local reference; null, with nothing pending, when the
// field is missing or empty.
jobject FrameInfoOf(ObjectFields& frameOut) {
    jobject info = frameOut.GetObject("kxFrameOutInfo", kx::java::kFrameOutInfoSig);
    return frameOut.ClearLookupFailure() ? nullptr : info;
}

jint GetImageBuffer(JNIEnv* env, jobject handle, jobject frameOutObject, jint timeout) {
    if (handle == nullptr) return ERR_HANDLE;
    if (frameOutObject == nullptr) return ERR_PARAMETER;
    void* sdkHandle = GetSdkHandle(env, handle);
    ObjectFields frameOut(env, frameOutObject);
    ScopedLocalRef<jobject> info(env, FrameInfoOf(frameOut));
    if (!info) return ERR_PARAMETER;
    KX_FRAME_OUT out;
    std::memset(&out, 0, sizeof out);
    int status = KX_CC_GetImageBuffer(sdkHandle, &out, static_cast<unsigned int>(timeout));
    if (status != 0) return status;

    // Until "bufAddr" is written, Java cannot name the buffer: every failure before then gives
    // it back, so none is lost.
    const uint32_t frameLen = out.kxFrameOutInfo.frameLen;
    auto giveBack = [&](jint result) {
        KX_CC_FreeImageBuffer(sdkHandle, &out);
        return result;
    };
    if (out.bufAddr == nullptr && frameLen != 0) return ERR_RESOURCE;  // nothing to copy from or give back
    ScopedLocalRef<jbyteArray> array(env, nullptr);
    if (jint failed = ProvideFrameArray(env, frameOut, frameLen, &array)) return giveBack(failed);
    if (frameLen != 0)
        env->SetByteArrayRegion(array.get(), 0, static_cast<jsize>(frameLen),
                                reinterpret_cast<const jbyte*>(out.bufAddr));
    frameOut.SetObject("buffer", kx::java::kByteArraySig, array.get());
    if (frameOut.ClearLookupFailure()) return giveBack(ERR_PARAMETER);
    frameOut.Set("bufAddr", "J", static_cast<uint64_t>(PointerToLong(out.bufAddr)));
    if (frameOut.ClearLookupFailure()) return giveBack(ERR_PARAMETER);
    array.reset();

    if (jint failed = CopyFrameInfoToJava(env, &out.kxFrameOutInfo, info.get(), true)) return failed;
    return CopyChunksToJava(env, &out.kxFrameOutInfo, info.get(), ChunkPolicy::ReuseOrReplaceArray);
}

jint FreeImageBuffer(JNIEnv* env, jobject handle, jobject frameOutObject) {
    if (handle == nullptr) return ERR_HANDLE;
    if (frameOutObject == nullptr) return ERR_PARAMETER;
    ObjectFields frameOut(env, frameOutObject);
    ScopedLocalRef<jobject> info(env, FrameInfoOf(frameOut));
    if (!info) return ERR_PARAMETER;
    KX_FRAME_OUT out;
    std::memset(&out, 0, sizeof out);
    out.bufAddr = static_cast<unsigned char*>(LongToPointer(static_cast<jlong>(frameOut.Get("bufAddr", "J"))));
    if (frameOut.ClearLookupFailure()) return ERR_PARAMETER;
    if (jint failed = CopyFrameInfoFromJava(env, info.get(), &out.kxFrameOutInfo)) return failed;
    return KX_CC_FreeImageBuffer(GetSdkHandle(env, handle), &out);
}

}  // namespace
}  // namespace kx

jint kx::natives::GetOneFrameTimeout(JNIEnv* env, jclass, jobject handle, jbyteArray data, jobject info,
                                     jint timeout) {
    return kx::GetOneFrame(env, handle, data, info, timeout);
}

jint kx::natives::GetImageBuffer(JNIEnv* env, jclass, jobject handle, jobject frameOut, jint timeout) {
    return kx::GetImageBuffer(env, handle, frameOut, timeout);
}

jint kx::natives::FreeImageBuffer(JNIEnv* env, jclass, jobject handle, jobject frameOut) {
    return kx::FreeImageBuffer(env, handle, frameOut);
}
