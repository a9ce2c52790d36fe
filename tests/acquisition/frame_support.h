// What the frame tests share: chunk tables as the SDK hands them over, and a fixture that reads
// and writes KX_FRAME_OUT_INFO objects (the record's number fields are in frame_fields.h).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "acquisition/frame_fields.h"
#include "harness/jvm.h"

namespace kxtest::frames {

constexpr const char* kInfoClass = KX_DEFINES "KX_FRAME_OUT_INFO";
constexpr const char* kFrameOutClass = KX_DEFINES "KX_FRAME_OUT";
constexpr const char* kChunkClass = KX_DEFINES "KX_CHUNK_DATA_CONTENT";
constexpr const char* kPixelClass = KX_DEFINES "KxGvspPixelType";
constexpr const char* kPixelSig = "L" KX_DEFINES "KxGvspPixelType;";
constexpr const char* kChunkSig = "L" KX_DEFINES "KX_CHUNK_DATA_CONTENT;";
constexpr const char* kInfoSig = "L" KX_DEFINES "KX_FRAME_OUT_INFO;";
constexpr const char* kListSig = "Ljava/util/ArrayList;";

inline void* const kSdkHandle = reinterpret_cast<void*>(0x4242);

// What Java reads for the field's C bits: 16 and 32 bits as signed Java numbers, the 32-bit
// timestamps zero-extended, a float's bits as they are.
inline int64_t JavaValue(const KX_FRAME_OUT_INFO& r, const Field& f) {
    uint64_t bits = 0;
    std::memcpy(&bits, reinterpret_cast<const uint8_t*>(&r) + f.offset, f.width);
    if (f.sig[0] == 'S') return static_cast<int16_t>(bits);
    if (f.sig[0] == 'I') return static_cast<int32_t>(bits);
    return static_cast<int64_t>(bits);
}

// A zeroed record with a different byte pattern in every number field.
inline KX_FRAME_OUT_INFO SaltedRecord() {
    KX_FRAME_OUT_INFO r;
    std::memset(&r, 0, sizeof r);
    unsigned salt = 1;
    for (const Field& f : kFields) {
        uint64_t v = 0x0101010101010101ull * (0x10 + salt++);
        std::memcpy(reinterpret_cast<uint8_t*>(&r) + f.offset, &v, f.width);
    }
    return r;
}

struct Chunk {
    uint32_t id;
    std::vector<uint8_t> payload;
};

// The SDK's chunk records for `chunks`, pointing into their payloads.
inline std::vector<KX_CHUNK_DATA_CONTENT> ChunkRecords(const std::vector<Chunk>& chunks) {
    std::vector<KX_CHUNK_DATA_CONTENT> records;
    for (const Chunk& c : chunks) {
        KX_CHUNK_DATA_CONTENT r;
        std::memset(&r, 0, sizeof r);
        r.pChunkData = const_cast<uint8_t*>(c.payload.data());
        r.nChunkID = c.id;
        r.nChunkLen = static_cast<uint32_t>(c.payload.size());
        records.push_back(r);
    }
    return records;
}

// Arguments of a frame fetch that the library refuses before it calls the SDK.
struct RefusedFetch {
    bool handle, array, info;
    jint timeout;
    jint status;
};
inline const RefusedFetch kRefusedFetches[] = {
    {false, true, true, 100, ERR_HANDLE},    {false, false, false, -1, ERR_HANDLE},
    {true, false, true, 100, ERR_PARAMETER}, {true, true, false, 100, ERR_PARAMETER},
    {true, true, true, -1, ERR_PARAMETER},   {true, true, true, INT_MIN, ERR_PARAMETER},
};

inline bool AllZero(const void* p, size_t n) {
    auto b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

class FrameFixture : public JniTest {
protected:
    // A number field as the bits Java holds: a float's bit pattern for "F".
    template <typename F>
    int64_t Number(jobject obj, const F& f) {
        jfieldID id = FieldId(obj, f.name, f.sig);
        switch (f.sig[0]) {
            case 'S': return env->GetShortField(obj, id);
            case 'J': return env->GetLongField(obj, id);
            case 'F': {
                jfloat v = env->GetFloatField(obj, id);
                uint32_t bits;
                std::memcpy(&bits, &v, 4);
                return bits;
            }
            default: return env->GetIntField(obj, id);
        }
    }
    void Set(jobject obj, const char* name, const char* sig, jobject v) {
        env->SetObjectField(obj, FieldId(obj, name, sig), v);
    }
    jobject PixelType(const char* constant) {
        jclass cls = FindClass(kPixelClass);
        jobject v = env->GetStaticObjectField(cls, env->GetStaticFieldID(cls, constant, kPixelSig));
        EXPECT_NE(v, nullptr) << constant;
        return v;
    }

    jbyteArray NewBytes(size_t n, uint8_t fill) {
        jbyteArray a = env->NewByteArray(static_cast<jsize>(n));
        EXPECT_FALSE(env->ExceptionCheck());
        std::vector<jbyte> v(n, static_cast<jbyte>(fill));
        env->SetByteArrayRegion(a, 0, static_cast<jsize>(n), v.data());
        return a;
    }

    // An info object marked in every number field, with one old chunk in its list.
    jobject MarkedInfo() {
        jobject info = NewObject(kInfoClass);
        for (const Field& f : kFields) {
            jfieldID id = FieldId(info, f.name, f.sig);
            switch (f.sig[0]) {
                case 'S': env->SetShortField(info, id, 0x5A5A); break;
                case 'J': env->SetLongField(info, id, 0x5A5A5A5A); break;
                case 'F': env->SetFloatField(info, id, 0.5f); break;
                default: env->SetIntField(info, id, 0x5A5A5A5A);
            }
        }
        ListAdd(Obj(info, "chuckInfos", kListSig), NewObject(kChunkClass));
        return info;
    }
    // Every number field still holds the mark of MarkedInfo.
    void ExpectMarked(jobject info) {
        for (const Field& f : kFields)
            EXPECT_EQ(Number(info, f), f.sig[0] == 'S' ? 0x5A5A : f.sig[0] == 'F' ? 0x3F000000 : 0x5A5A5A5A) << f.name;
    }
    // Every number field holds what Java reads for the record's bits.
    void ExpectInfo(jobject info, const KX_FRAME_OUT_INFO& r) {
        for (const Field& f : kFields) EXPECT_EQ(Number(info, f), JavaValue(r, f)) << f.name;
    }
};

}  // namespace kxtest::frames
