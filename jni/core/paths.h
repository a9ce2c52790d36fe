// A String that names a file of the host, as the bytes the platform's file names are made of.
#pragma once

#include <jni.h>

#include <cstddef>
#include <memory>

namespace kx {

// The String in standard UTF-8, zero-terminated: a supplementary character is its four bytes (the
// JVM's modified UTF-8 would give two three-byte surrogates, naming a file no one else can open by
// that name). A path with a NUL, which would end the name early, or an unpaired surrogate, which
// has no UTF-8 form, is refused: each would reach a file other than the one the caller named.
class ScopedPath {
  public:
    ScopedPath(JNIEnv* env, jstring s);
    ScopedPath(ScopedPath&& o) noexcept;
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

    // 0; ERR_PARAMETER for a null String, a NUL or an unpaired surrogate; ERR_RESOURCE when no
    // memory could be had for the bytes.
    jint status() const { return status_; }
    // The bytes, null unless status() is 0.
    const char* c_str() const { return status_ == 0 ? bytes_ : nullptr; }
    // Bytes before the terminating zero.
    size_t size() const { return size_; }

  private:
    char inline_[256];
    std::unique_ptr<char[]> heap_;
    char* bytes_ = inline_;
    size_t size_ = 0;
    jint status_ = 0;
};

}  // namespace kx
