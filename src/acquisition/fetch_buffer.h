// The native buffer a synchronous fetch hands the SDK in place of the Java array's elements, so
// that a fetch costs the frame and not the array: the SDK may wait for a frame up to its time-out,
// and only the bytes it delivered are copied into the array afterwards.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

namespace kx {

// The calling thread's buffer of at least `size` bytes. It grows to the largest size the thread
// has asked for and is freed when the thread ends; null when there is no memory for it.
uint8_t* ThreadFetchBuffer(size_t size);

// Copies the `delivered` bytes of `buffer` that fit into the array of `length` bytes, from index 0.
void CopyDeliveredBytes(JNIEnv* env, jbyteArray array, jsize length, const uint8_t* buffer,
                        uint64_t delivered);

// No buffer could be had: answered as elements the JVM cannot provide, ERR_UNKNOWN with an
// OutOfMemoryError pending.
jint NoMemoryForFetch(JNIEnv* env);

}  // namespace kx
