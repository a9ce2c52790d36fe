// The parameter records of the image functions are data: per record one table of the request's
// fields, read in the table's order and converted by rule into the zeroed C record, and one table
// of the fields written back. One routine serves every such native: the tests and conversions,
// the SDK call, the write-back, and the release of every array and string it took.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/java_names.h"
#include "core/record_fields.h"
#include "core/status.h"

namespace kx::imaging {

enum class From {
    Number,         // the carrier's low `width` bytes: "S" 16 bits, "I" 32, "F" a float's bits
    StatedLength,   // as Number ("I"); refused when above the length of the array `detail`
    PixelByName,    // the KxGvspPixelType constant's "value" by its name, zero-extended to 8 bytes
    Enum,           // getnValue() of the enum class `detail`, sign-extended to `width` bytes
    Array,          // the address of a "[B" array's elements; a null array is refused
    OptionalArray,  // the same; a null array leaves the address and its capacity zero
    PathCopy,   // a path's bytes (ScopedPath) and its zero in the `width`-byte field; null or longer refused
    PathChars,  // the address of a path's bytes (ScopedPath); a null String or a refused path is refused
    Nested,     // an object whose fields `nested` fill the record from `offset`; null refused
};

constexpr size_t kNoCapacity = SIZE_MAX;

// A request's field toward C; the row's rule is how it is read.
struct In : RecordField<From> {
    const char* detail = nullptr;     // the enum class, or the array a stated length belongs to
    size_t capacityAt = kNoCapacity;  // Array, OptionalArray: where the array's own length goes
    const In* nested = nullptr;       // Nested: its fields, offsets relative to `offset`
    size_t nestedCount = 0;
};

// Offset and width of a C record's member on the target being built, for the rows below.
#define KX_AT(Record, member) offsetof(Record, member), sizeof(Record::member)

constexpr In Number(const char* name, const char* signature, size_t offset, size_t width) {
    return In{{name, signature, offset, width, From::Number, Way::ToC}};
}
constexpr In StatedLength(const char* name, size_t offset, size_t width, const char* array) {
    return In{{name, "I", offset, width, From::StatedLength, Way::ToC}, array};
}
constexpr In PixelByName(const char* name, size_t offset, size_t width) {
    return In{{name, java::kPixelTypeSig, offset, width, From::PixelByName, Way::ToC}};
}
// The signature is made from the class name when the field is read.
constexpr In Enum(const char* name, const char* enumClass, size_t offset, size_t width) {
    return In{{name, nullptr, offset, width, From::Enum, Way::ToC}, enumClass};
}
constexpr In Bytes(const char* name, size_t offset, size_t width, size_t capacityAt = kNoCapacity) {
    return In{{name, "[B", offset, width, From::Array, Way::ToC}, nullptr, capacityAt};
}
constexpr In OptionalBytes(const char* name, size_t offset, size_t width, size_t capacityAt) {
    return In{{name, "[B", offset, width, From::OptionalArray, Way::ToC}, nullptr, capacityAt};
}
constexpr In PathCopy(const char* name, size_t offset, size_t width) {
    return In{{name, "Ljava/lang/String;", offset, width, From::PathCopy, Way::ToC}};
}
constexpr In PathChars(const char* name, size_t offset, size_t width) {
    return In{{name, "Ljava/lang/String;", offset, width, From::PathChars, Way::ToC}};
}
template <size_t N>
constexpr In Nested(const char* name, const char* signature, size_t offset, size_t width,
                    const In (&fields)[N]) {
    return In{{name, signature, offset, width, From::Nested, Way::ToC}, nullptr, kNoCapacity, fields, N};
}

enum class To {
    Number,         // the C field's bits zero-extended into a field of `signature`
    FrameValues,    // the KX_CC_FRAME_SPEC_INFO at `offset` into the object field; null refused
    PixelConstant,  // the KxGvspPixelType constant of the low 32 bits; none found leaves the field
};

// A field written back toward Java.
using Out = RecordField<To>;

enum class WriteBack { Never, Always, OnSuccess };

// One request: its rows read toward C and written back, when they are written back, and the IDs
// of their fields on the request's Java class and on the classes of its nested objects (named by
// their rows' signatures), found at load.
class RecordTable {
  public:
    using BeforeCall = void (*)(const uint8_t* record);  // diagnostics
    using AfterCall = void (*)(const uint8_t* record, int status);

    template <size_t NI, size_t NO>
    RecordTable(const char* className, const In (&in)[NI], const Out (&out)[NO], WriteBack when,
                BeforeCall before = nullptr, AfterCall after = nullptr)
        : RecordTable(className, in, NI, out, NO, when, before, after) {}
    template <size_t NI>
    RecordTable(const char* className, const In (&in)[NI], BeforeCall before = nullptr)
        : RecordTable(className, in, NI, nullptr, 0, WriteBack::Never, before, nullptr) {}
    ~RecordTable();
    RecordTable(const RecordTable&) = delete;
    RecordTable& operator=(const RecordTable&) = delete;

    const In* const in;
    const size_t inCount;
    const Out* const out;
    const size_t outCount;
    const WriteBack when;
    const BeforeCall beforeCall;
    const AfterCall afterCall;
    const FieldTable inFields;   // the rows of `in` on the request's class
    const FieldTable outFields;  // the rows of `out` on the same class
    // The fields of a nested row's object: the table made for its rows.
    const FieldTable& NestedFields(const In* rows) const;

  private:
    RecordTable(const char* className, const In* in, size_t inCount, const Out* out, size_t outCount,
                WriteBack when, BeforeCall before, AfterCall after);
    struct Nested;
    void AddNested(const In* rows, size_t count);
    std::vector<std::unique_ptr<Nested>> nested_;
};

// The arrays and strings a request lent the record: array elements are released with mode 0 and
// characters given back when it goes, and the local references deleted.
class Lent {
  public:
    struct Item;
    Lent();
    ~Lent();
    Lent(const Lent&) = delete;
    Lent& operator=(const Lent&) = delete;
    std::vector<std::unique_ptr<Item>> items;
};

// Fills the zeroed `record` from the request by the table, lending its arrays and strings to
// `lent`. 0, or the status of the first refusal (ERR_PARAMETER; ERR_UNKNOWN with a Java exception
// pending; ERR_BUFFER when the JVM cannot lend an array; ERR_RESOURCE when a path's bytes cannot be had).
jint FillRecord(JNIEnv* env, jobject request, const RecordTable& table, uint8_t* record, Lent& lent);
jint WriteBackRecord(JNIEnv* env, jobject request, const RecordTable& table, const uint8_t* record);

// One image native: ERR_HANDLE for a null Handle, ERR_PARAMETER for a null request, the record
// filled by the table, the SDK called with the SDK handle and the record, the write-back the table
// asks for, and the release of what was taken. A failed write-back answers its status.
template <typename Record>
jint CallWithRecord(JNIEnv* env, jobject handle, jobject request, const RecordTable& table,
                    int (*sdk)(void*, Record*)) {
    if (handle == nullptr) return ERR_HANDLE;
    if (request == nullptr) return ERR_PARAMETER;
    Record record;
    std::memset(&record, 0, sizeof record);
    auto bytes = reinterpret_cast<uint8_t*>(&record);
    void* sdkHandle = GetSdkHandle(env, handle);
    Lent lent;
    if (jint refused = FillRecord(env, request, table, bytes, lent)) return refused;
    if (table.beforeCall != nullptr) table.beforeCall(bytes);
    int status = sdk(sdkHandle, &record);
    bool write = table.when == WriteBack::Always || (table.when == WriteBack::OnSuccess && status == 0);
    jint written = write ? WriteBackRecord(env, request, table, bytes) : 0;
    if (table.afterCall != nullptr) table.afterCall(bytes, status);
    return written != 0 ? written : status;
}

}  // namespace kx::imaging
