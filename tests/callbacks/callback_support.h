// What the callback tests share: the registration exports, the recorder fixtures of the Java side,
// and a fixture that reads what a recorder saw.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "harness/jvm.h"
#include "kxemu/control.h"

namespace kxtest::callbacks {

// By withHandle: the export taking the top-level interface, then the one taking the nested one.
inline const char* const kImageRegister[2] = {
    "(" KX_HANDLE_SIG "LKxCameraControlWrapper/CameraImageCallBack;)I",
    "(" KX_HANDLE_SIG "L" KX_DEFINES "ImageCallBack;)I",
};
inline const char* const kNamedRegister[2] = {
    "(" KX_HANDLE_SIG "Ljava/lang/String;LKxCameraControlWrapper/CameraEventCallBack;)I",
    "(" KX_HANDLE_SIG "Ljava/lang/String;L" KX_DEFINES "EventCallBack;)I",
};
inline const char* const kAllRegister[2] = {
    "(" KX_HANDLE_SIG "LKxCameraControlWrapper/CameraAllEventCallBack;)I",
    "(" KX_HANDLE_SIG "L" KX_DEFINES "AllEventCallBack;)I",
};
inline const char* const kExceptionRegister[2] = {
    "(" KX_HANDLE_SIG "LKxCameraControlWrapper/CameraExceptionCallBack;)I",
    "(" KX_HANDLE_SIG "L" KX_DEFINES "ExceptionCallBack;)I",
};
constexpr const char* kDestroy = "(" KX_HANDLE_SIG ")I";

constexpr const char* kImageRecorder = "KxFixtures/CallbackImageRecorder";
constexpr const char* kEventRecorder = "KxFixtures/CallbackEventRecorder";
constexpr const char* kExceptionRecorder = "KxFixtures/CallbackExceptionRecorder";
constexpr const char* kThrower = "KxFixtures/CallbackThrower";
constexpr const char* kWithoutMethod = "KxFixtures/CallbackWithoutMethod";

inline const char* const kContextFields[] = {"imageCallParam", "eventCallParam", "exceptionCallParam"};

// Whether `done` came true within `seconds`; for what SDK threads deliver.
template <typename F>
bool WaitUntil(F done, int seconds = 30) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Field access on top of the harness, each deleting the class references it makes so that long
// loops stay within the test's local frame.
class CallbackFixture : public JniTest {
protected:
    jobject Obj(jobject obj, const char* name, const char* sig) {
        return env->GetObjectField(obj, FieldId(obj, name, sig));
    }
    jint Int(jobject obj, const char* name) { return env->GetIntField(obj, FieldId(obj, name, "I")); }
    jshort Short(jobject obj, const char* name) { return env->GetShortField(obj, FieldId(obj, name, "S")); }
    bool Same(jobject a, jobject b) { return env->IsSameObject(a, b) == JNI_TRUE; }

    std::vector<uint8_t> Bytes(jobject array) {
        auto a = static_cast<jbyteArray>(array);
        std::vector<uint8_t> out(static_cast<size_t>(env->GetArrayLength(a)));
        if (!out.empty())
            env->GetByteArrayRegion(a, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
        return out;
    }
    jint Destroy(jobject h) { return CallStatus("KX_CC_DestroyHandle", kDestroy, h); }
};

}  // namespace kxtest::callbacks
