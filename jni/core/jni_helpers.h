// Small move-only RAII holders for JNI resources, so every path releases what it took.
#pragma once

#include <jni.h>

#include <atomic>
#include <utility>

namespace kx {

// A local reference deleted when the holder goes; release() hands it on instead.
template <typename T = jobject>
class ScopedLocalRef {
  public:
    ScopedLocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    ScopedLocalRef(ScopedLocalRef&& o) noexcept : env_(o.env_), ref_(o.release()) {}
    ScopedLocalRef(const ScopedLocalRef&) = delete;
    ScopedLocalRef& operator=(const ScopedLocalRef&) = delete;
    ~ScopedLocalRef() { reset(); }

    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    T release() { return std::exchange(ref_, nullptr); }
    void reset(T ref = nullptr) {
        if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
        ref_ = ref;
    }

  private:
    JNIEnv* env_;
    T ref_;
};

// The modified-UTF-8 characters of a String; c_str() is null for a null String.
class ScopedUtfChars {
  public:
    ScopedUtfChars(JNIEnv* env, jstring s)
        : env_(env), string_(s), chars_(s != nullptr ? env->GetStringUTFChars(s, nullptr) : nullptr) {}
    ScopedUtfChars(ScopedUtfChars&& o) noexcept
        : env_(o.env_), string_(o.string_), chars_(std::exchange(o.chars_, nullptr)) {}
    ScopedUtfChars(const ScopedUtfChars&) = delete;
    ScopedUtfChars& operator=(const ScopedUtfChars&) = delete;
    ~ScopedUtfChars() {
        if (chars_ != nullptr) env_->ReleaseStringUTFChars(string_, chars_);
    }

    const char* c_str() const { return chars_; }

  private:
    JNIEnv* env_;
    jstring string_;
    const char* chars_;
};

// The elements of a byte array. ReadWrite copies changes back (mode 0); ReadOnly discards them.
template <bool kWriteBack>
class ScopedByteArray {
  public:
    ScopedByteArray(JNIEnv* env, jbyteArray a)
        : env_(env), array_(a), bytes_(a != nullptr ? env->GetByteArrayElements(a, nullptr) : nullptr) {}
    ScopedByteArray(const ScopedByteArray&) = delete;
    ScopedByteArray& operator=(const ScopedByteArray&) = delete;
    ~ScopedByteArray() {
        if (bytes_ != nullptr) env_->ReleaseByteArrayElements(array_, bytes_, kWriteBack ? 0 : JNI_ABORT);
    }

    jbyte* get() const { return bytes_; }
    jsize size() const { return array_ != nullptr ? env_->GetArrayLength(array_) : 0; }

  private:
    JNIEnv* env_;
    jbyteArray array_;
    jbyte* bytes_;
};
using ScopedByteArrayRW = ScopedByteArray<true>;
using ScopedByteArrayRO = ScopedByteArray<false>;

// The global references GlobalRef holders keep right now: a debug counter, so that a soak can
// show that every reference a context took is given back.
inline std::atomic<long>& LiveGlobalRefs() {
    static std::atomic<long> count{0};
    return count;
}

// The calling thread's JNIEnv from `vm`; a thread that was not in the JVM is attached for the
// holder's lifetime and detached when it goes. get() is null when attaching failed.
class ScopedThreadEnv {
  public:
    explicit ScopedThreadEnv(JavaVM* vm) : vm_(vm) {
        if (vm_ == nullptr) return;
        if (vm_->GetEnv(reinterpret_cast<void**>(&env_), JNI_VERSION_1_4) != JNI_EDETACHED) return;
        attached_ = vm_->AttachCurrentThread(reinterpret_cast<void**>(&env_), nullptr) == JNI_OK;
        if (!attached_) env_ = nullptr;
    }
    ScopedThreadEnv(const ScopedThreadEnv&) = delete;
    ScopedThreadEnv& operator=(const ScopedThreadEnv&) = delete;
    ~ScopedThreadEnv() {
        if (attached_) vm_->DetachCurrentThread();
    }

    JNIEnv* get() const { return env_; }

  private:
    JavaVM* vm_;
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
};

// A global reference that outlives one native call and deletes itself when its holder goes, on
// whatever thread that is: it keeps the JavaVM, and a thread that is not in the JVM is attached
// for that moment. Move-only; assigning one releases the reference held before.
class GlobalRef {
  public:
    GlobalRef() = default;
    GlobalRef(JNIEnv* env, jobject obj) {
        if (obj == nullptr || env->GetJavaVM(&vm_) != JNI_OK) return;
        ref_ = env->NewGlobalRef(obj);
        if (ref_ != nullptr) ++LiveGlobalRefs();
    }
    GlobalRef(GlobalRef&& o) noexcept : vm_(o.vm_), ref_(std::exchange(o.ref_, nullptr)) {}
    GlobalRef& operator=(GlobalRef&& o) noexcept {
        if (this != &o) {
            Release();
            vm_ = o.vm_;
            ref_ = std::exchange(o.ref_, nullptr);
        }
        return *this;
    }
    GlobalRef(const GlobalRef&) = delete;
    GlobalRef& operator=(const GlobalRef&) = delete;
    ~GlobalRef() { Release(); }

    jobject get() const { return ref_; }

  private:
    void Release() {
        if (ref_ == nullptr) return;
        ScopedThreadEnv env(vm_);
        if (env.get() != nullptr) {
            env.get()->DeleteGlobalRef(ref_);
            --LiveGlobalRefs();
        }
        ref_ = nullptr;
    }

    JavaVM* vm_ = nullptr;
    jobject ref_ = nullptr;
};

}  // namespace kx
