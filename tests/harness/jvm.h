// The contract tests' embedded JVM (created once per process, with -Xcheck:jni) and helpers that
// build and read Java objects with raw JNI, independent of the product's own routines.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kxemu/control.h"

// The binding's nested classes, for class names and signatures.
#define KX_DEFINES "KxCameraControlWrapper/KxCameraControlDefines$"
#define KX_HANDLE_SIG "L" KX_DEFINES "Handle;"

namespace kxtest {

JavaVM* Vm();
JNIEnv* Env();  // of the calling thread, which must be attached

// Lines the JVM printed that report a JNI misuse (-Xcheck:jni warnings and fatal errors).
unsigned JniWarningCount();

// The live JNI local references of every thread's frames. This JVM prints no warning when a
// frame outgrows its capacity, so a leak is found by counting before and after.
int LiveLocalReferences();

constexpr const char* kHandleClass = "KxCameraControlWrapper/KxCameraControlDefines$Handle";
constexpr const char* kApiClass = "KxCameraControlWrapper/KxCameraControl";
constexpr const char* kExceptionClass = "KxCameraControlWrapper/CameraControlException";

// The library's own status codes, beside the SDK's.
constexpr jint ERR_HANDLE = static_cast<jint>(0x80000000u);
constexpr jint ERR_SUPPORT = static_cast<jint>(0x80000001u);
constexpr jint ERR_PARAMETER = static_cast<jint>(0x80000004u);
constexpr jint ERR_RESOURCE = static_cast<jint>(0x80000006u);
constexpr jint ERR_BUFFER = static_cast<jint>(0x8000000Au);

constexpr jobject kNoObject = nullptr;

// A native pointer as the Java long that holds it: zero-extended, never sign-extended.
inline jlong Address(const void* p) { return static_cast<jlong>(reinterpret_cast<uintptr_t>(p)); }

// A local frame of its own for a scope, such as one table row, so that long tables stay within
// the test's frame.
class LocalFrame {
public:
    explicit LocalFrame(JNIEnv* env, jint capacity = 64) : env_(env) { env_->PushLocalFrame(capacity); }
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

private:
    JNIEnv* env_;
};

// Each test starts on a reset emulator inside its own local frame, and fails if it leaves a Java
// exception pending or makes the JVM print a JNI warning.
class JniTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    JNIEnv* env = nullptr;

    jclass FindClass(const char* name);
    jobject NewObject(const char* cls);
    jobject NewHandle(void* sdkHandle);
    jobject NewInteger(jint v);      // an unshared box, as `new Integer(v)` makes
    jobject CachedInteger(jint v);   // Integer.valueOf(v), shared for small v
    // The field's ID, without a class reference left behind; a missing field fails the test.
    jfieldID FieldId(jobject obj, const char* name, const char* sig);
    // Field reads through FieldId, so that long loops stay within the test's local frame.
    jint Int(jobject obj, const char* name);
    jshort Short(jobject obj, const char* name);
    jlong Long(jobject obj, const char* name);
    jobject Obj(jobject obj, const char* name, const char* sig);
    // A String field's text, "<null>" for null.
    std::string Text(jobject obj, const char* name);
    // The elements of a byte[].
    std::vector<uint8_t> Bytes(jobject array);
    bool Same(jobject a, jobject b) { return env->IsSameObject(a, b) == JNI_TRUE; }
    // An ArrayList's size, element and append, each failing the test on a Java exception.
    jint ListSize(jobject list);
    jobject ListGet(jobject list, jint i);
    void ListAdd(jobject list, jobject element);
    // The text that the object's method `String method()` returns.
    std::string CallStringMethod(jobject obj, const char* method);
    jstring Str(const char* utf);
    std::string Utf(jstring s);
    // The pending exception, cleared; null when none.
    jthrowable TakeException();
    // `thrown` is a CameraControlException with that errCode and errMsg.
    void ExpectThrown(jthrowable thrown, jint code, const char* message);

    // Calls a static native method of KxCameraControl through JNI, so that the JVM links it.
    jint CallInt(const char* method, const char* signature, ...);
    jobject CallObject(const char* method, const char* signature, ...);
    // CallInt for a method that answers with a status: a pending exception fails the test.
    template <typename... A>
    jint CallStatus(const char* method, const char* signature, A... args) {
        jint r = CallInt(method, signature, args...);
        if (TakeException() != nullptr) ADD_FAILURE() << method << " left an exception pending";
        return r;
    }

private:
    // KxCameraControl's static method; a missing one fails the test and answers null.
    jmethodID ApiMethod(jclass api, const char* method, const char* signature);

    unsigned warningsBefore_ = 0;
};

}  // namespace kxtest
