// The contract tests' embedded JVM (created once per process, with -Xcheck:jni) and helpers that
// build and read Java objects with raw JNI, independent of the product's own routines.
#pragma once

#include <gtest/gtest.h>
#include <jni.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kxemu/control.h"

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
    jint IntField(jobject obj, const char* name);
    jlong LongField(jobject obj, const char* name);
    jstring Str(const char* utf);
    std::string Utf(jstring s);
    // The pending exception, cleared; null when none.
    jthrowable TakeException();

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
    unsigned warningsBefore_ = 0;
};

}  // namespace kxtest
