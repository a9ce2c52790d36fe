#include "imaging/records.h"

#include <string>
#include <utility>

#include "acquisition/frame_info.h"
#include "core/enums.h"
#include "core/ids.h"
#include "core/jni_helpers.h"
#include "core/paths.h"

namespace kx::imaging {

// The virtual destructor lets a unique_ptr to Item release a LentArray or a LentChars correctly.
// The header only declares Item, so Lent's constructor and destructor are defined here, where the
// type is complete.
struct Lent::Item {
    virtual ~Item() = default;
};

Lent::Lent() = default;
Lent::~Lent() {
    // Released in the reverse order of taking.
    while (!items.empty()) items.pop_back();
}

namespace {

template <typename Row>
std::vector<FieldTable::Entry> EntriesOf(const Row* rows, size_t count) {
    std::vector<FieldTable::Entry> entries;
    for (size_t i = 0; i < count; ++i) entries.push_back({rows[i].name, rows[i].signature});
    return entries;
}

// "La/B;" -> "a/B"
std::string ClassOfSignature(const char* signature) {
    std::string s(signature);
    return s.size() > 2 ? s.substr(1, s.size() - 2) : std::string();
}

}  // namespace

struct RecordTable::Nested {
    Nested(const In* r, size_t count, const char* signature)
        : rows(r), className(ClassOfSignature(signature)), fields(className.c_str(), EntriesOf(r, count)) {}
    const In* rows;
    const std::string className;
    const FieldTable fields;
};

RecordTable::RecordTable(const char* className, const In* in, size_t inCount, const Out* out, size_t outCount,
                         WriteBack when, BeforeCall before, AfterCall after)
    : in(in),
      inCount(inCount),
      out(out),
      outCount(outCount),
      when(when),
      beforeCall(before),
      afterCall(after),
      inFields(className, EntriesOf(in, inCount)),
      outFields(className, EntriesOf(out, outCount)) {
    AddNested(in, inCount);
}

RecordTable::~RecordTable() = default;

void RecordTable::AddNested(const In* rows, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const In& f = rows[i];
        if (f.rule != From::Nested) continue;
        bool known = false;
        for (const auto& n : nested_) known = known || n->rows == f.nested;
        if (!known) nested_.push_back(std::make_unique<Nested>(f.nested, f.nestedCount, f.signature));
        AddNested(f.nested, f.nestedCount);
    }
}

const FieldTable& RecordTable::NestedFields(const In* rows) const {
    for (const auto& n : nested_)
        if (n->rows == rows) return n->fields;
    return inFields;  // never: every nested row's table is made with the request's
}

namespace {

// An array's elements, released with mode 0 before its local reference goes.
struct LentArray : Lent::Item {
    LentArray(JNIEnv* env, jbyteArray a) : ref(env, a), elements(env, a) {}
    // Members are destroyed in reverse order of declaration, so ref must stay above elements: the
    // release still needs the array reference.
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
            // A name with no recorded array, such as a null optional one, leaves 0 here, so only a
            // stated 0 passes. A stated -1 arrives as 4294967295, more than a Java array can hold.
            // Names are not qualified by nesting, so array names must be unique across a table and
            // its nested tables.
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
    Filler(JNIEnv* env, uint8_t* record, Lent& lent, const RecordTable& table)
        : env_(env), record_(record), lent_(lent), table_(table) {}

    jint Fill(jobject object, const In* fields, size_t count, size_t base, const FieldTable& ids) {
        ObjectFields obj(env_, object, ids);
        for (size_t i = 0; i < count; ++i)
            if (jint status = FillOne(object, obj, i, fields[i], base)) return status;
        return 0;
    }

    Lengths lengths;

  private:
    // Row i of the rows `obj` was made with.
    jint FillOne(jobject object, ObjectFields& obj, size_t i, const In& f, size_t base) {
        uint8_t* at = record_ + base + f.offset;
        switch (f.rule) {
            case From::Number:
            case From::StatedLength: {
                uint64_t bits = obj.GetAt(i);
                if (ClearLookupFailure(env_)) return ERR_PARAMETER;
                StoreBits(at, f.width, bits);
                if (f.rule == From::StatedLength)
                    lengths.stated.emplace_back(f.detail, static_cast<uint32_t>(bits));
                return 0;
            }
            case From::PixelByName:
                return PixelByName(obj, i, at, f.width);
            case From::Enum: {
                int32_t value = 0;
                if (jint status = EnumFieldToSdk(env_, f.detail, object, f.name, &value)) return status;
                StoreBits(at, f.width, static_cast<uint64_t>(static_cast<int64_t>(value)));
                return 0;
            }
            case From::Array:
            case From::OptionalArray:
                return Array(obj, i, f, at, base);
            case From::PathCopy:
            case From::PathChars:
                return Path(obj, i, f, at);
            case From::Nested: {
                ScopedLocalRef<jobject> nested(env_, obj.GetObjectAt(i));
                if (ClearLookupFailure(env_) || !nested) return ERR_PARAMETER;
                return Fill(nested.get(), f.nested, f.nestedCount, base + f.offset, table_.NestedFields(f.nested));
            }
        }
        return ERR_PARAMETER;
    }

    jint PixelByName(ObjectFields& obj, size_t i, uint8_t* at, size_t width) {
        ScopedLocalRef<jclass> cls(env_, ids::FindClass(env_, java::kPixelType));
        if (!cls) {
            env_->ExceptionClear();  // a missing enum class is answered with a status
            return ERR_PARAMETER;
        }
        ScopedLocalRef<jobject> constant(env_, obj.GetObjectAt(i));
        if (ClearLookupFailure(env_) || !constant) return ERR_PARAMETER;
        uint64_t value = EnumValueByName(env_, cls.get(), java::kPixelType, "value", "I", constant.get());
        if (env_->ExceptionCheck()) return ERR_UNKNOWN;
        StoreBits(at, width, static_cast<uint32_t>(value));
        return 0;
    }

    jint Array(ObjectFields& obj, size_t i, const In& f, uint8_t* at, size_t base) {
        auto array = static_cast<jbyteArray>(obj.GetObjectAt(i));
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

    jint Path(ObjectFields& obj, size_t i, const In& f, uint8_t* at) {
        auto s = static_cast<jstring>(obj.GetObjectAt(i));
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
    const RecordTable& table_;
};

jint WriteFrameValues(JNIEnv* env, ObjectFields& request, size_t i, const uint8_t* at) {
    ScopedLocalRef<jobject> values(env, request.GetObjectAt(i));
    if (ClearLookupFailure(env) || !values) return ERR_PARAMETER;
    KX_CC_FRAME_SPEC_INFO copy;
    std::memcpy(&copy, at, sizeof copy);
    return CopyFrameSpecInfoToJava(env, &copy, values.get());
}

jint WritePixelConstant(JNIEnv* env, ObjectFields& request, size_t i, const Out& f, const uint8_t* at) {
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
    request.SetAt(i, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(constant.get())));
    return ClearLookupFailure(env) ? ERR_PARAMETER : 0;
}

}  // namespace

jint FillRecord(JNIEnv* env, jobject request, const RecordTable& table, uint8_t* record, Lent& lent) {
    Filler filler(env, record, lent, table);
    if (jint status = filler.Fill(request, table.in, table.inCount, 0, table.inFields)) return status;
    return filler.lengths.StatedWithinArrays() ? 0 : ERR_PARAMETER;
}

jint WriteBackRecord(JNIEnv* env, jobject request, const RecordTable& table, const uint8_t* record) {
    if (table.outCount == 0) return 0;
    ObjectFields fields(env, request, table.outFields);
    for (size_t i = 0; i < table.outCount; ++i) {
        const Out& f = table.out[i];
        const uint8_t* at = record + f.offset;
        jint status = 0;
        switch (f.rule) {
            case To::Number:
                fields.SetAt(i, LoadBits(at, f.width));
                status = ClearLookupFailure(env) ? ERR_PARAMETER : 0;
                break;
            case To::FrameValues:
                status = WriteFrameValues(env, fields, i, at);
                break;
            case To::PixelConstant:
                status = WritePixelConstant(env, fields, i, f, at);
                break;
        }
        if (status != 0) return status;
    }
    return 0;
}

}  // namespace kx::imaging
