#include "acquisition/fetch_buffer.h"

#include <cstdlib>
#include <memory>

#include "core/jni_helpers.h"
#include "core/status.h"

namespace kx {
namespace {

struct FreeBuffer {
    void operator()(uint8_t* p) const { std::free(p); }
};

struct ThreadBuffer {
    std::unique_ptr<uint8_t, FreeBuffer> bytes;
    size_t capacity = 0;
};

}  // namespace

uint8_t* ThreadFetchBuffer(size_t size) {
    thread_local ThreadBuffer buffer;
    if (size == 0) size = 1;  // an empty array still gets an address, as its elements would
    if (size > buffer.capacity) {
        buffer.bytes.reset();  // the old contents are not needed: each fetch overwrites what it uses
        buffer.capacity = 0;
        buffer.bytes.reset(static_cast<uint8_t*>(std::malloc(size)));
        if (!buffer.bytes) return nullptr;
        buffer.capacity = size;
    }
    return buffer.bytes.get();
}

void CopyDeliveredBytes(JNIEnv* env, jbyteArray array, jsize length, const uint8_t* buffer,
                        uint64_t delivered) {
    jsize count = delivered < static_cast<uint64_t>(length) ? static_cast<jsize>(delivered) : length;
    if (count > 0) env->SetByteArrayRegion(array, 0, count, reinterpret_cast<const jbyte*>(buffer));
}

jint NoMemoryForFetch(JNIEnv* env) {
    ScopedLocalRef<jclass> error(env, env->FindClass("java/lang/OutOfMemoryError"));
    if (error) env->ThrowNew(error.get(), "no memory for the frame buffer");
    return ERR_UNKNOWN;
}

}  // namespace kx
