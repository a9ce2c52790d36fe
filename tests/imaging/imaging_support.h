// What the image-function tests share: request objects built and read with raw JNI, and an
// emulated SDK function that keeps the record it was handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "harness/jvm.h"

namespace kxtest::imaging {

constexpr const char* kPixelClass = KX_DEFINES "KxGvspPixelType";
constexpr const char* kPixelSig = "L" KX_DEFINES "KxGvspPixelType;";
constexpr const char* kColorSig = "L" KX_DEFINES "KXCC_COLORF;";
constexpr const char* kPointSig = "L" KX_DEFINES "KXCC_POINTF;";
constexpr const char* kSpecSig = "L" KX_DEFINES "KX_CC_FRAME_SPEC_INFO;";
inline void* const kSdkHandle = reinterpret_cast<void*>(0x5151);

// The signature of a request native: (Handle, <request class>) returning a status.
inline std::string RequestSignature(const char* requestClass) {
    return std::string("(" KX_HANDLE_SIG "L" KX_DEFINES) + requestClass + ";)I";
}

// What an emulated SDK function saw, and what it answers.
struct Capture {
    unsigned calls = 0;
    void* handle = nullptr;
    std::vector<uint8_t> record;
    // Bytes behind the pointers of the record, read during the call: offset -> (length, bytes).
    std::vector<std::pair<size_t, size_t>> follow;  // offset, length
    std::vector<std::vector<uint8_t>> followed;
    std::vector<std::string> strings;  // behind the offsets of `followStrings`
    std::vector<size_t> followStrings;
    std::function<void(uint8_t* record)> answer;  // writes the outputs
    std::vector<size_t> markArrays;               // pointers whose first byte the SDK sets to 0xA5
    int status = 0;
};

template <typename R>
int Record(Capture* c, void* h, R* p) {
    ++c->calls;
    c->handle = h;
    auto bytes = reinterpret_cast<uint8_t*>(p);
    c->record.assign(bytes, bytes + sizeof(R));
    c->followed.clear();
    for (auto [offset, length] : c->follow) {
        const uint8_t* at;
        std::memcpy(&at, bytes + offset, sizeof at);
        c->followed.emplace_back(at, at + (at != nullptr ? length : 0));
    }
    c->strings.clear();
    for (size_t offset : c->followStrings) {
        const char* at;
        std::memcpy(&at, bytes + offset, sizeof at);
        c->strings.emplace_back(at != nullptr ? at : "<null>");
    }
    for (size_t offset : c->markArrays) {
        uint8_t* at;
        std::memcpy(&at, bytes + offset, sizeof at);
        if (at != nullptr) at[0] = 0xA5;
    }
    if (c->answer) c->answer(bytes);
    return c->status;
}

// Installs `Record` as the override of one SDK function of the form int(void*, R*).
template <auto Setter, typename R>
void Install(Capture* c) {
    kxemu::Override<Setter>([c](void* h, R* p) { return Record(c, h, p); });
}

template <typename T>
T Read(const std::vector<uint8_t>& bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

class ImagingTest : public JniTest {
  protected:
    jobject Constant(const char* enumClass, const char* name) {
        std::string cls = std::string(KX_DEFINES) + enumClass;
        jclass c = FindClass(cls.c_str());
        std::string sig = "L" + cls + ";";
        jobject v = env->GetStaticObjectField(c, env->GetStaticFieldID(c, name, sig.c_str()));
        EXPECT_NE(v, nullptr) << enumClass << "." << name;
        return v;
    }
    jobject Pixel(const char* name) { return Constant("KxGvspPixelType", name); }
    void SetInt(jobject o, const char* f, jint v) { env->SetIntField(o, FieldId(o, f, "I"), v); }
    void SetShort(jobject o, const char* f, jshort v) { env->SetShortField(o, FieldId(o, f, "S"), v); }
    void SetFloat(jobject o, const char* f, jfloat v) { env->SetFloatField(o, FieldId(o, f, "F"), v); }
    void SetObj(jobject o, const char* f, const char* sig, jobject v) {
        env->SetObjectField(o, FieldId(o, f, sig), v);
    }
    jfloat Float(jobject o, const char* f) { return env->GetFloatField(o, FieldId(o, f, "F")); }
    jbyteArray Array(const std::vector<uint8_t>& bytes) {
        jbyteArray a = env->NewByteArray(static_cast<jsize>(bytes.size()));
        env->SetByteArrayRegion(a, 0, static_cast<jsize>(bytes.size()),
                                reinterpret_cast<const jbyte*>(bytes.data()));
        return a;
    }
    jbyteArray Array(size_t n, uint8_t seed) {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + 7 * i);
        return Array(v);
    }
    jint Call(const char* method, const char* requestClass, jobject handle, jobject request) {
        return CallStatus(method, RequestSignature(requestClass).c_str(), handle, request);
    }
};

}  // namespace kxtest::imaging
