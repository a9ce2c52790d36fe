// What the device tests share: the device-information class and a fixture that writes its text
// fields.
#pragma once

#include <string>

#include "harness/jvm.h"

#define KX_INFO_SIG "L" KX_DEFINES "KX_CC_DEVICE_INFO;"

namespace kxtest::devices {

constexpr const char* kInfoClass = KX_DEFINES "KX_CC_DEVICE_INFO";

class DeviceFixture : public JniTest {
protected:
    // Sets a String field and lets go of the reference to `s`.
    void SetText(jobject obj, const char* name, jstring s) {
        env->SetObjectField(obj, FieldId(obj, name, "Ljava/lang/String;"), s);
        env->DeleteLocalRef(s);
    }
    void SetText(jobject obj, const char* name, const char* text) { SetText(obj, name, Str(text)); }
};

}  // namespace kxtest::devices
