// What the transport tests share: a fixture that builds the Java records, and byte access to the
// C records at their offsets.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness/jvm.h"
#include "kxemu/control.h"

namespace kxtest::transport {

// The records without pointers have their 32-bit layout on every target.
static_assert(sizeof(KX_TRANSMISSION_TYPE) == 140);
static_assert(sizeof(KX_NETTRANS_INFO) == 32);
static_assert(sizeof(KX_MATCH_INFO_NET_DETECT) == 40);
static_assert(sizeof(KX_MATCH_INFO_USB_DETECT) == 24);
static_assert(sizeof(KX_ACTION_CMD_RESULT) == 36);
static_assert(sizeof(KX_CAML_SERIAL_PORT_LIST) == 5140);

constexpr jint kFailure = static_cast<jint>(0x80001234u);  // an SDK status the library has no name for
void* const kSdkHandle = reinterpret_cast<void*>(uintptr_t{0xCAFE0070u});

// The bytes of a C record, as the SDK saw them during the call.
template <typename R>
std::vector<uint8_t> BytesOf(const R& r) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof r);
}

// A little-endian number of `width` bytes at `offset`, zero-extended.
inline uint64_t At(const std::vector<uint8_t>& bytes, size_t offset, size_t width) {
    uint64_t v = 0;
    std::memcpy(&v, bytes.data() + offset, width);
    return v;
}

// Writes the low `width` bytes of `v` at `offset` of a record.
template <typename R>
void Put(R* record, size_t offset, size_t width, uint64_t v) {
    std::memcpy(reinterpret_cast<uint8_t*>(record) + offset, &v, width);
}

inline bool ZeroFrom(const std::vector<uint8_t>& bytes, size_t offset) {
    for (size_t i = offset; i < bytes.size(); ++i)
        if (bytes[i] != 0) return false;
    return true;
}

class TransportFixture : public JniTest {
  protected:
    void SetInt(jobject obj, const char* name, jint v) { env->SetIntField(obj, FieldId(obj, name, "I"), v); }
    void SetLong(jobject obj, const char* name, jlong v) {
        env->SetLongField(obj, FieldId(obj, name, "J"), v);
    }
    void SetShort(jobject obj, const char* name, jshort v) {
        env->SetShortField(obj, FieldId(obj, name, "S"), v);
    }
    void SetObj(jobject obj, const char* name, const char* sig, jobject v) {
        env->SetObjectField(obj, FieldId(obj, name, sig), v);
    }
    void SetText(jobject obj, const char* name, const char* text) {
        SetObj(obj, name, "Ljava/lang/String;", text == nullptr ? nullptr : Str(text));
    }
    bool Bool(jobject obj, const char* name) {
        return env->GetBooleanField(obj, FieldId(obj, name, "Z")) != 0;
    }
    // The constant `name` of the enum class `cls`.
    jobject Constant(const char* cls, const char* name) {
        jclass c = FindClass(cls);
        std::string sig = std::string("L") + cls + ";";
        jobject v = env->GetStaticObjectField(c, env->GetStaticFieldID(c, name, sig.c_str()));
        env->DeleteLocalRef(c);
        return v;
    }
    jobject SdkHandle() { return NewHandle(kSdkHandle); }
};

}  // namespace kxtest::transport
