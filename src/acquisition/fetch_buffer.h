// The native buffer a synchronous fetch hands the SDK in place of the Java array's elements, so
// that a fetch costs the frame and not the array: the SDK may wait for a frame up to its time-out,
// and only the bytes it delivered are copied into the array afterwards.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

namespace kx {

// The calling thread's buffer of at least `size` bytes for the length of one fetch. It is a
// private mapping of its own whose pages are taken only when the SDK writes them, so a frame
// smaller than the array costs its own size; it is kept for the next fetch of the thread and
// unmapped when the thread ends. In a 32-bit process a large buffer is given back after the fetch
// and large buffers held at once share a bounded span of addresses, so that threads fetching into
// large arrays wait for each other's rather than run out of addresses. False when there is no
// memory for it.
class FetchBuffer {
  public:
    explicit FetchBuffer(size_t size);
    ~FetchBuffer();
    FetchBuffer(const FetchBuffer&) = delete;
    FetchBuffer& operator=(const FetchBuffer&) = delete;

    uint8_t* get() const { return bytes_; }
    explicit operator bool() const { return bytes_ != nullptr; }

  private:
    uint8_t* bytes_ = nullptr;
    size_t borrowed_ = 0;  // addresses taken from the shared span, given back at the end
};

// Copies the `delivered` bytes of `buffer` that fit into the array of `length` bytes, from index 0.
void CopyDeliveredBytes(JNIEnv* env, jbyteArray array, jsize length, const uint8_t* buffer,
                        uint64_t delivered);

// No buffer could be had: answered as elements the JVM cannot provide, ERR_UNKNOWN with an
// OutOfMemoryError pending.
jint NoMemoryForFetch(JNIEnv* env);

}  // namespace kx
