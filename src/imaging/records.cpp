#include "imaging/records.h"

#include <string>
#include <utility>

#include "acquisition/frame_info.h"
#include "core/enums.h"
#include "core/ids.h"
#include "core/jni_helpers.h"
#include "core/paths.h"

namespace kx::imaging {

struct Lent::Item {
    virtual ~Item() = default;
};

Lent::Lent() = default;
Lent::~Lent() {
    // Released in the reverse order of taking.
    while (!items.empty()) items.pop_back();
}

namespace {

// An array's elements, released with mode 0 before its local reference goes.
struct LentArray : Lent::Item {
    LentArray(JNIEnv* env, jbyteArray a) : ref(env, a), elements(env, a) {}
    ScopedLocalRef<jbyteArray> ref;
    ScopedByteArrayRW elements;
};

// A path's bytes for the platform, kept until the record is done with.
struct LentPath : Lent::Item {
    LentPath(JNIEnv* env, jstring s) : ref(env, s), path(env, s) {}
    ScopedLocalRef<jstring> ref;
    ScopedPath path;
};

// What the filling learns on the way: array lengths by field, and the lengths Java states.
struct Lengths {
    std::vector<std::pair<const char*, uint32_t>> arrays;
    std::vector<std::pair<const char*, uint32_t>> stated;  // array field, stated length

    // A length beyond its array, compared as unsigned, so that a negative one is refused too.
    bool StatedWithinArrays() const {
        for (const auto& s : stated) {
            uint32_t length = 0;
            for (const auto& a : arrays)
                if (std::string(a.first) == s.first) length = a.second;
            if (s.second > length) return false;
        }
        return true;
    }
};

class Filler {
  public:
    Filler(JNIEnv* env, uint8_t* record, Lent& lent) : env_(env), record_(record), lent_(lent) {}

    jint Fill(jobject object, const In* fields, size_t count, size_t base) {
        ObjectFields obj(env_, object);
        for (size_t i = 0; i < count; ++i)
            if (jint status = FillOne(object, obj, fields[i], base)) return status;
        return 0;
    }

    Lengths lengths;

  private:
    jint FillOne(jobject object, ObjectFields& obj, const In& f, size_t base) {
        uint8_t* at = record_ + base + f.offset;
        switch (f.rule) {
            case From::Number:
            case From::StatedLength: {
                uint64_t bits = obj.Get(f.name, f.signature);
                if (ClearLookupFailure(env_)) return ERR_PARAMETER;
                StoreBits(at, f.width, bits);
                if (f.rule == From::StatedLength)
                    lengths.stated.emplace_back(f.detail, static_cast<uint32_t>(bits));
                return 0;
            }
            case From::PixelByName:
                return PixelByName(obj, f, at);
            case From::Enum: {
                int32_t value = 0;
                if (jint status = EnumFieldToSdk(env_, f.detail, object, f.name, &value)) return status;
                StoreBits(at, f.width, static_cast<uint64_t>(static_cast<int64_t>(value)));
                return 0;
            }
            case From::Array:
            case From::OptionalArray:
                return Array(obj, f, at, base);
            case From::PathCopy:
            case From::PathChars:
                return Path(obj, f, at);
            case From::Nested: {
                ScopedLocalRef<jobject> nested(env_, obj.GetObject(f.name, f.signature));
                if (ClearLookupFailure(env_) || !nested) return ERR_PARAMETER;
                return Fill(nested.get(), f.nested, f.nestedCount, base + f.offset);
            }
        }
        return ERR_PARAMETER;
    }

    jint PixelByName(ObjectFields& obj, const In& f, uint8_t* at) {
        ScopedLocalRef<jclass> cls(env_, ids::FindClass(env_, java::kPixelType));
        if (!cls) {
            env_->ExceptionClear();  // a missing enum class is answered with a status
            return ERR_PARAMETER;
        }
        ScopedLocalRef<jobject> constant(env_, obj.GetObject(f.name, f.signature));
        if (ClearLookupFailure(env_) || !constant) return ERR_PARAMETER;
        uint64_t value = EnumValueByName(env_, cls.get(), java::kPixelType, "value", "I", constant.get());
        if (env_->ExceptionCheck()) return ERR_UNKNOWN;
        StoreBits(at, f.width, static_cast<uint32_t>(value));
        return 0;
    }

    jint Array(ObjectFields& obj, const In& f, uint8_t* at, size_t base) {
        auto array = static_cast<jbyteArray>(obj.GetObject(f.name, f.signature));
        if (ClearLookupFailure(env_)) return ERR_PARAMETER;
        if (array == nullptr) return f.rule == From::OptionalArray ? 0 : ERR_PARAMETER;
        auto item = std::make_unique<LentArray>(env_, array);
        if (item->elements.get() == nullptr) {
            env_->ExceptionClear();  // the JVM could not lend the elements
            return ERR_BUFFER;
        }
        uint32_t length = static_cast<uint32_t>(item->elements.size());
        jbyte* elements = item->elements.get();
        lent_.items.push_back(std::move(item));
        std::memcpy(at, &elements, sizeof elements);
        lengths.arrays.emplace_back(f.name, length);
        if (f.capacityAt != kNoCapacity) StoreBits(record_ + base + f.capacityAt, 4, length);
        return 0;
    }

    jint Path(ObjectFields& obj, const In& f, uint8_t* at) {
        auto s = static_cast<jstring>(obj.GetObject(f.name, f.signature));
        if (ClearLookupFailure(env_)) return ERR_PARAMETER;
        if (s == nullptr) return ERR_PARAMETER;
        auto item = std::make_unique<LentPath>(env_, s);
        if (jint refused = item->path.status()) return refused;
        const char* bytes = item->path.c_str();
        if (f.rule == From::PathChars) {
            lent_.items.push_back(std::move(item));
            std::memcpy(at, &bytes, sizeof bytes);
            return 0;
        }
        // The whole path with its zero, or nothing: a cut path would name another file.
        if (item->path.size() >= f.width) return ERR_PARAMETER;
        std::memcpy(at, bytes, item->path.size());
        return 0;
    }

    JNIEnv* env_;
    uint8_t* record_;
    Lent& lent_;
};

jint WriteFrameValues(JNIEnv* env, jobject request, const Out& f, const uint8_t* at) {
    ScopedLocalRef<jobject> values(env, GetObjectFieldValue(env, request, f.name, f.signature));
    if (ClearLookupFailure(env) || !values) return ERR_PARAMETER;
    KX_CC_FRAME_SPEC_INFO copy;
    std::memcpy(&copy, at, sizeof copy);
    return CopyFrameSpecInfoToJava(env, &copy, values.get());
}

jint WritePixelConstant(JNIEnv* env, jobject request, const Out& f, const uint8_t* at) {
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, java::kPixelType));
    if (!cls) {
        env->ExceptionClear();  // as a format without a constant
        return 0;
    }
    uint32_t format = static_cast<uint32_t>(LoadBits(at, f.width));
    ScopedLocalRef<jobject> constant(
        env, EnumConstantByValue(env, cls.get(), java::kPixelType, "value", "I", format));
    if (env->ExceptionCheck()) return ERR_UNKNOWN;
    if (!constant) return 0;
    return SetFieldChecked(env, request, f.name, f.signature,
                           static_cast<uint64_t>(reinterpret_cast<uintptr_t>(constant.get())));
}

}  // namespace

jint FillRecord(JNIEnv* env, jobject request, const RecordTable& table, uint8_t* record, Lent& lent) {
    Filler filler(env, record, lent);
    if (jint status = filler.Fill(request, table.in, table.inCount, 0)) return status;
    return filler.lengths.StatedWithinArrays() ? 0 : ERR_PARAMETER;
}

jint WriteBackRecord(JNIEnv* env, jobject request, const RecordTable& table, const uint8_t* record) {
    for (size_t i = 0; i < table.outCount; ++i) {
        const Out& f = table.out[i];
        const uint8_t* at = record + f.offset;
        jint status = 0;
        switch (f.rule) {
            case To::Number:
                status = SetFieldChecked(env, request, f.name, f.signature, LoadBits(at, f.width));
                break;
            case To::FrameValues:
                status = WriteFrameValues(env, request, f, at);
                break;
            case To::PixelConstant:
                status = WritePixelConstant(env, request, f, at);
                break;
        }
        if (status != 0) return status;
    }
    return 0;
}

}  // namespace kx::imaging
