#include "core/enums.h"

#include <cstdio>
#include <cstring>

#include "core/fields.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/status.h"

namespace kx {
namespace {

struct ValuesSignature {
    char text[512] = {};
    explicit ValuesSignature(const char* className) { std::snprintf(text, sizeof text, "()[L%s;", className); }
};

jobjectArray CallValues(JNIEnv* env, jclass enumClass, const char* className) {
    ValuesSignature signature(className);
    jmethodID values = env->GetStaticMethodID(enumClass, "values", signature.text);
    if (values == nullptr) return nullptr;
    return static_cast<jobjectArray>(env->CallStaticObjectMethod(enumClass, values));
}

// Calls getnValue() (looked up on `cls`) on a non-null constant.
jint CallGetnValue(JNIEnv* env, jmethodID getnValue, jobject constant, int32_t* out) {
    jint v = env->CallIntMethod(constant, getnValue);
    if (env->ExceptionCheck()) return ERR_UNKNOWN;
    *out = v;
    return 0;
}

jmethodID FindGetnValue(JNIEnv* env, const char* className) {
    ScopedLocalRef<jclass> cls(env, env->FindClass(className));
    if (!cls) {
        env->ExceptionClear();  // a missing enum class is answered with a status
        return nullptr;
    }
    return env->GetMethodID(cls.get(), "getnValue", java::kGetnValueSig);
}

}  // namespace

jint EnumToSdk(JNIEnv* env, const char* className, jobject constant, int32_t* out) {
    jmethodID getnValue = FindGetnValue(env, className);
    if (getnValue == nullptr) return env->ExceptionCheck() ? ERR_UNKNOWN : ERR_PARAMETER;
    if (constant == nullptr) return ERR_PARAMETER;
    return CallGetnValue(env, getnValue, constant, out);
}

jint EnumFieldToSdk(JNIEnv* env, const char* className, jobject record, const char* field, int32_t* out) {
    jmethodID getnValue = FindGetnValue(env, className);
    if (getnValue == nullptr) return env->ExceptionCheck() ? ERR_UNKNOWN : ERR_PARAMETER;
    char signature[512];
    std::snprintf(signature, sizeof signature, "L%s;", className);
    ScopedLocalRef<jobject> constant(env, GetObjectFieldValue(env, record, field, signature));
    if (env->ExceptionCheck()) return ERR_UNKNOWN;
    if (!constant) return ERR_PARAMETER;
    return CallGetnValue(env, getnValue, constant.get(), out);
}

jint EnumToSdkOwnClass(JNIEnv* env, jobject constant, int32_t* out) {
    if (constant == nullptr) return ERR_PARAMETER;
    ScopedLocalRef<jclass> cls(env, env->GetObjectClass(constant));
    if (!cls) return ERR_UNKNOWN;
    jmethodID getnValue = env->GetMethodID(cls.get(), "getnValue", java::kGetnValueSig);
    if (getnValue == nullptr) return ERR_UNKNOWN;
    return CallGetnValue(env, getnValue, constant, out);
}

uint64_t EnumValueByName(JNIEnv* env, jclass enumClass, const char* className, const char* field,
                         const char* signature, jobject constant) {
    if (enumClass == nullptr || constant == nullptr) return 0;
    jmethodID name = env->GetMethodID(enumClass, "name", java::kNameSig);
    if (name == nullptr) return 0;
    ScopedLocalRef<jstring> wanted(env, static_cast<jstring>(env->CallObjectMethod(constant, name)));
    if (env->ExceptionCheck() || !wanted) return 0;
    ScopedUtfChars wantedChars(env, wanted.get());
    ScopedLocalRef<jobjectArray> values(env, CallValues(env, enumClass, className));
    if (env->ExceptionCheck() || !values || wantedChars.c_str() == nullptr) return 0;
    for (jsize i = 0; i < env->GetArrayLength(values.get()); ++i) {
        ScopedLocalRef<jobject> element(env, env->GetObjectArrayElement(values.get(), i));
        ScopedLocalRef<jstring> elementName(env, static_cast<jstring>(env->CallObjectMethod(element.get(), name)));
        if (env->ExceptionCheck()) return 0;
        ScopedUtfChars elementChars(env, elementName.get());
        if (elementChars.c_str() != nullptr && std::strcmp(elementChars.c_str(), wantedChars.c_str()) == 0)
            return GetFieldValue(env, element.get(), field, signature);
    }
    return 0;
}

jobject EnumConstantByValue(JNIEnv* env, jclass enumClass, const char* className, const char* field,
                            const char* signature, uint64_t value) {
    if (enumClass == nullptr) return nullptr;
    // Every reference made here is deleted: this runs on SDK threads that never return to Java.
    ScopedLocalRef<jobjectArray> values(env, CallValues(env, enumClass, className));
    if (env->ExceptionCheck() || !values) return nullptr;
    for (jsize i = 0; i < env->GetArrayLength(values.get()); ++i) {
        ScopedLocalRef<jobject> element(env, env->GetObjectArrayElement(values.get(), i));
        if (GetFieldValue(env, element.get(), field, signature) == value) return element.release();
        if (env->ExceptionCheck()) return nullptr;
    }
    return nullptr;
}

}  // namespace kx
