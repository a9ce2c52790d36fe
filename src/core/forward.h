// Forwards: a native method tests its arguments, converts them, reads the SDK
// handle and calls one SDK function. Each argument is wrapped in an adapter that carries its
// test (Valid) and, through Prepared<>, its conversion to the SDK's form.
#pragma once

#include <jni.h>

#include <tuple>
#include <utility>

#include "core/enums.h"
#include "core/fields.h"
#include "core/jni_helpers.h"
#include "core/paths.h"
#include "core/status.h"

namespace kx::fwd {

// An int passed unchanged.
struct Int {
    jint v;
    bool Valid() const { return true; }
    unsigned int Sdk() const { return static_cast<unsigned int>(v); }
};
// An int for which a negative value gives ERR_PARAMETER.
struct NonNegative : Int {
    bool Valid() const { return v >= 0; }
};
// An int for which zero gives ERR_PARAMETER.
struct NonZero : Int {
    bool Valid() const { return v != 0; }
};
// A short, its 16 bits zero-extended.
struct Short {
    jshort v;
    bool Valid() const { return true; }
    unsigned short Sdk() const { return static_cast<unsigned short>(v); }
};
struct Bool {
    jboolean v;
    bool Valid() const { return true; }
    int Sdk() const { return v ? 1 : 0; }
};
struct Float {
    jfloat v;
    bool Valid() const { return true; }
    float Sdk() const { return v; }
};
// A fixed SDK argument the Java method does not take.
template <typename T>
struct Const {
    T v;
    bool Valid() const { return true; }
    T Sdk() const { return v; }
};
// A String as its modified-UTF-8 characters; null gives ERR_PARAMETER.
struct String {
    jstring v;
    bool Valid() const { return v != nullptr; }
};
// A String that names a host file, as the platform's bytes (ScopedPath); null gives ERR_PARAMETER.
struct Path {
    jstring v;
    bool Valid() const { return v != nullptr; }
};
// An enum constant of the named class, as its getnValue().
struct Enum {
    const char* className;
    jobject v;
    bool Valid() const { return true; }  // class and null are tested in the conversion
};

// The converted form of an adapter; `status` is nonzero when conversion failed.
template <typename A>
struct Prepared {
    Prepared(JNIEnv*, const A& a) : arg(a) {}
    A arg;
    jint status = 0;
    auto Sdk() const { return arg.Sdk(); }
};

template <>
struct Prepared<String> {
    Prepared(JNIEnv* env, const String& a) : chars(env, a.v), status(chars.c_str() ? 0 : ERR_UNKNOWN) {}
    ScopedUtfChars chars;  // released after the SDK call: the SDK reads string arguments during the call only
    jint status;
    const char* Sdk() const { return chars.c_str(); }
};

template <>
struct Prepared<Path> {
    Prepared(JNIEnv* env, const Path& a) : path(env, a.v), status(path.status()) {}
    ScopedPath path;
    jint status;
    const char* Sdk() const { return path.c_str(); }
};

template <>
struct Prepared<Enum> {
    Prepared(JNIEnv* env, const Enum& a) : status(EnumToSdk(env, a.className, a.v, &value)) {}
    int32_t value = 0;
    jint status;
    int Sdk() const { return value; }
};

template <typename Tuple>
jint FirstFailure(const Tuple& prepared) {
    return std::apply([](const auto&... p) {
        jint status = 0;
        ((status = status != 0 ? status : p.status), ...);
        return status;
    }, prepared);
}

// Plain forwards, without a Handle: tests, conversions, the SDK call, its status.
template <typename R, typename... P, typename... A>
jint ForwardPlain(JNIEnv* env, R (*sdk)(P...), const A&... args) {
    (void)env;  // unused when no argument needs converting
    if (!(args.Valid() && ...)) return ERR_PARAMETER;
    std::tuple<Prepared<A>...> prepared{Prepared<A>(env, args)...};
    if (jint status = FirstFailure(prepared)) return status;
    return std::apply([&](const auto&... p) { return static_cast<jint>(sdk(p.Sdk()...)); }, prepared);
}

// Handle forwards: a null Handle gives ERR_HANDLE, then the value tests, the conversions, the SDK
// handle read from the Handle, and the SDK call with the handle first.
template <typename R, typename... P, typename... A>
jint ForwardWithHandle(JNIEnv* env, jobject handle, R (*sdk)(void*, P...), const A&... args) {
    (void)env;
    if (handle == nullptr) return ERR_HANDLE;
    if (!(args.Valid() && ...)) return ERR_PARAMETER;
    std::tuple<Prepared<A>...> prepared{Prepared<A>(env, args)...};
    if (jint status = FirstFailure(prepared)) return status;
    void* sdkHandle = GetSdkHandle(env, handle);
    return std::apply([&](const auto&... p) { return static_cast<jint>(sdk(sdkHandle, p.Sdk()...)); }, prepared);
}

// Boxed getters: one 32-bit result written into the int field "value" of the output object.
enum class Box { Integer, OwnClass };        // java.lang.Integer, or any object with an int "value"
enum class Write { Always, OnSuccess };
jint GetIntoBox(JNIEnv* env, jobject handle, jobject out, int (*sdk)(void*, unsigned int*), Box box, Write write);

}  // namespace kx::fwd
