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

// What a fetch leaves for the Java methods over the private natives, in the array of longs they
// reuse, when Java is to write the record: the record's carriers, then 1 (0 when the native wrote
// all or nothing), the lent buffer's address, and the pixel type's ordinal (-1: the field is kept).
constexpr jsize kJavaWritesSlot = kFrameInfoCarriers;
constexpr jsize kAddressSlot = kJavaWritesSlot + 1;
constexpr jsize kPixelTypeSlot = kAddressSlot + 1;
constexpr jsize kWriterSlots = kPixelTypeSlot + 1;

class JavaWriter {
  public:
    explicit JavaWriter(jlongArray slots) : slots_(slots) {}

    // True, with the array filled, when Java is to write `record`.
    bool Take(JNIEnv* env, const KX_FRAME_OUT_INFO& record, jlong address = 0) {
        jlong values[kWriterSlots];
        jint pixelType = -1;
        if (!FrameInfoForJavaWriter(env, &record, values, &pixelType)) return false;
        values[kJavaWritesSlot] = 1;
        values[kAddressSlot] = address;
        values[kPixelTypeSlot] = pixelType;
        env->SetLongArrayRegion(slots_, 0, kWriterSlots, values);
        took_ = true;
        return true;
    }

    // After a call the native ended itself: the flag says so, even where a call nested in a
    // callback on this thread set it meanwhile. With an exception pending, Java reads nothing.
    jint Finish(JNIEnv* env, jint status) {
        if (took_ || env->ExceptionCheck()) return status;
        const jlong none = 0;
        env->SetLongArrayRegion(slots_, kJavaWritesSlot, 1, &none);
        return status;
    }

  private:
    jlongArray slots_;
    bool took_ = false;
};

// KX_FRAME_OUT's fields, through IDs found at load for an object of exactly its class.
const FieldTable kFrameOutFields(KX_JAVA_NESTED("KX_FRAME_OUT"), {{"kxFrameOutInfo", java::kFrameOutInfoSig},
                                                                  {"buffer", java::kByteArraySig},
                                                                  {"bufAddr", "J"}});
enum FrameOutField : size_t { kInfoField, kBufferField, kAddressField };

// The private natives' array is the Java methods' own; one of another length is refused.
bool SlotsFit(JNIEnv* env, jlongArray slots) {
    return slots != nullptr && env->GetArrayLength(slots) == kWriterSlots;
}

// `writer`, when given, may take the record for Java to write instead.
jint GetOneFrame(JNIEnv* env, jobject handle, jbyteArray data, jobject info, jint timeout,
                 JavaWriter* writer = nullptr) {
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
    if (writer != nullptr && writer->Take(env, record)) return 0;
    if (jint failed = CopyFrameInfoToJava(env, &record, info, true)) return failed;
    return CopyChunksToJava(env, &record, info, ChunkPolicy::RefusePresetArray);
}

// The Java copy of the lent buffer for "buffer": the array found there when it holds "frameLen"
// bytes, otherwise a new one of exactly that length (*fresh). ERR_BUFFER when the JVM cannot make it.
jint ProvideFrameArray(JNIEnv* env, ObjectFields& frameOut, uint32_t frameLen,
                       ScopedLocalRef<jbyteArray>* array, bool* fresh) {
    *fresh = false;
    array->reset(static_cast<jbyteArray>(frameOut.GetObjectAt(kBufferField)));
    if (frameOut.ClearLookupFailure()) return ERR_PARAMETER;
    if (*array && static_cast<uint32_t>(env->GetArrayLength(array->get())) >= frameLen) return 0;
    array->reset();
    if (frameLen > INT32_MAX) return ERR_BUFFER;  // longer than any Java array
    array->reset(env->NewByteArray(static_cast<jsize>(frameLen)));
    *fresh = true;
    if (*array) return 0;
    env->ExceptionClear();
    return ERR_BUFFER;
}

// The record in "kxFrameOutInfo", as a local reference; null, with nothing pending, when the
// field is missing or empty.
jobject FrameInfoOf(ObjectFields& frameOut) {
    jobject info = frameOut.GetObjectAt(kInfoField);
    return frameOut.ClearLookupFailure() ? nullptr : info;
}

// `writer`, when given, may take the record and the address for Java to write instead.
jint GetImageBuffer(JNIEnv* env, jobject handle, jobject frameOutObject, jint timeout,
                    JavaWriter* writer = nullptr) {
    if (handle == nullptr) return ERR_HANDLE;
    if (frameOutObject == nullptr) return ERR_PARAMETER;
    void* sdkHandle = GetSdkHandle(env, handle);
    ObjectFields frameOut(env, frameOutObject, kFrameOutFields);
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
    bool fresh = false;
    if (jint failed = ProvideFrameArray(env, frameOut, frameLen, &array, &fresh)) return giveBack(failed);
    if (frameLen != 0)
        env->SetByteArrayRegion(array.get(), 0, static_cast<jsize>(frameLen),
                                reinterpret_cast<const jbyte*>(out.bufAddr));
    if (fresh) {  // an array found there stays, so it need not be written again
        frameOut.SetAt(kBufferField, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(array.get())));
        if (frameOut.ClearLookupFailure()) return giveBack(ERR_PARAMETER);
    }
    if (writer != nullptr && writer->Take(env, out.kxFrameOutInfo, PointerToLong(out.bufAddr))) return 0;
    frameOut.SetAt(kAddressField, static_cast<uint64_t>(PointerToLong(out.bufAddr)));
    if (frameOut.ClearLookupFailure()) return giveBack(ERR_PARAMETER);
    array.reset();

    if (jint failed = CopyFrameInfoToJava(env, &out.kxFrameOutInfo, info.get(), true)) return failed;
    return CopyChunksToJava(env, &out.kxFrameOutInfo, info.get(), ChunkPolicy::ReuseOrReplaceArray);
}

jint FreeImageBuffer(JNIEnv* env, jobject handle, jobject frameOutObject) {
    if (handle == nullptr) return ERR_HANDLE;
    if (frameOutObject == nullptr) return ERR_PARAMETER;
    ObjectFields frameOut(env, frameOutObject, kFrameOutFields);
    ScopedLocalRef<jobject> info(env, FrameInfoOf(frameOut));
    if (!info) return ERR_PARAMETER;
    KX_FRAME_OUT out;
    std::memset(&out, 0, sizeof out);
    out.bufAddr =
        static_cast<unsigned char*>(LongToPointer(static_cast<jlong>(frameOut.GetAt(kAddressField))));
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

jint kx::natives::FetchOneFrame(JNIEnv* env, jclass, jobject handle, jbyteArray data, jobject info,
                                jint timeout, jlongArray slots, jboolean javaMayWrite) {
    if (!kx::SlotsFit(env, slots)) return ERR_PARAMETER;
    kx::JavaWriter writer(slots);
    return writer.Finish(env,
                         kx::GetOneFrame(env, handle, data, info, timeout, javaMayWrite ? &writer : nullptr));
}

jint kx::natives::LendImageBuffer(JNIEnv* env, jclass, jobject handle, jobject frameOut, jint timeout,
                                  jlongArray slots, jboolean javaMayWrite) {
    if (!kx::SlotsFit(env, slots)) return ERR_PARAMETER;
    kx::JavaWriter writer(slots);
    return writer.Finish(
        env, kx::GetImageBuffer(env, handle, frameOut, timeout, javaMayWrite ? &writer : nullptr));
}

jint kx::natives::GiveBackImageBuffer(JNIEnv* env, jclass, jobject handle, jobject frameOut, jlongArray slots,
                                      jint pixelType) {
    if (slots == nullptr) return kx::FreeImageBuffer(env, handle, frameOut);
    if (handle == nullptr) return ERR_HANDLE;
    if (frameOut == nullptr || !kx::SlotsFit(env, slots)) return ERR_PARAMETER;
    jlong values[kx::kWriterSlots];
    env->GetLongArrayRegion(slots, 0, kx::kWriterSlots, values);
    KX_FRAME_OUT out;
    std::memset(&out, 0, sizeof out);
    out.bufAddr = static_cast<unsigned char*>(kx::LongToPointer(values[kx::kAddressSlot]));
    kx::FrameInfoFromCarriers(values, pixelType, &out.kxFrameOutInfo);
    return KX_CC_FreeImageBuffer(kx::GetSdkHandle(env, handle), &out);
}

jint kx::natives::FreeImageBuffer(JNIEnv* env, jclass, jobject handle, jobject frameOut) {
    return kx::FreeImageBuffer(env, handle, frameOut);
}
