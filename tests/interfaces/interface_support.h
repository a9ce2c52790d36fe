// What the interface and GenTL tests share: record fields written from Java, C texts that fill
// their field, and the byte-by-byte comparison of a record the SDK received.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "harness/jvm.h"

namespace kxtest::interfaces {

class InterfaceFixture : public JniTest {
  protected:
    void SetText(jobject obj, const char* name, const char* text) {
        jstring s = text != nullptr ? Str(text) : nullptr;
        env->SetObjectField(obj, FieldId(obj, name, "Ljava/lang/String;"), s);
        if (s != nullptr) env->DeleteLocalRef(s);
    }
    void SetInt(jobject obj, const char* name, jint v) { env->SetIntField(obj, FieldId(obj, name, "I"), v); }
};

// `text` in a zeroed C field; a text as long as the field fills it without a zero byte.
template <size_t N>
void PutText(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size() < N ? text.size() : N);
}

// The first byte at which two records differ, or -1.
inline long FirstDifference(const void* got, const void* want, size_t size) {
    auto a = static_cast<const uint8_t*>(got), b = static_cast<const uint8_t*>(want);
    for (size_t i = 0; i < size; ++i)
        if (a[i] != b[i]) return static_cast<long>(i);
    return -1;
}

}  // namespace kxtest::interfaces
