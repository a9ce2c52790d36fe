// What the callback tests share: the registration exports, the recorder fixtures of the Java side,
// and the wait for what SDK threads deliver.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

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

class CallbackFixture : public JniTest {
protected:
    jint Destroy(jobject h) { return CallStatus("KX_CC_DestroyHandle", kDestroy, h); }
};

}  // namespace kxtest::callbacks
