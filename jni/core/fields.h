// Reflective field access through one 64-bit carrier, text conversion, and the Handle's fields.
#pragma once

#include <jni.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/jni_helpers.h"

namespace kx {

namespace detail {
// Each width is loaded and stored whole: assembling the carrier byte by byte in memory and then
// reading it as one word stalls the load on every call.
template <typename T>
inline uint64_t Load(const void* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename T>
inline void Store(void* at, uint64_t bits) {
    T v = static_cast<T>(bits);
    std::memcpy(at, &v, sizeof v);
}
}  // namespace detail

// The bits of a little-endian C field of 1, 2, 4 or 8 bytes, zero-extended; and the carrier's low
// bits stored into one. Inline, as every record conversion runs them per field.
inline uint64_t LoadBits(const void* at, size_t width) {  // little-endian targets only
    switch (width) {
        case 0: return 0;
        case 1: return detail::Load<uint8_t>(at);
        case 2: return detail::Load<uint16_t>(at);
        case 4: return detail::Load<uint32_t>(at);
        default:
            if (width >= 8) return detail::Load<uint64_t>(at);
            uint64_t v = 0;
            std::memcpy(&v, at, width);
            return v;
    }
}

inline void StoreBits(void* at, size_t width, uint64_t bits) {
    switch (width) {
        case 0: return;
        case 1: return detail::Store<uint8_t>(at, bits);
        case 2: return detail::Store<uint16_t>(at, bits);
        case 4: return detail::Store<uint32_t>(at, bits);
        default:
            if (width >= 8) return detail::Store<uint64_t>(at, bits);
            std::memcpy(at, &bits, width);
    }
}

inline uint64_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline uint64_t DoubleBits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

inline float FloatFromBits(uint64_t carrier) {
    uint32_t bits = static_cast<uint32_t>(carrier);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline double DoubleFromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The fields of one record, by index, on the class of the Java API that holds them: their IDs
// are found once, when the library loads (ResolveFieldTables; at the first use in a program that
// uses the routines without loading the library), into a struct of the table's own, and serve
// every object of exactly that class. An object of any other class (a subclass may hide a field)
// is served by the lookup by name, and so is every object when the class is not known or one of
// its fields cannot be found.
class FieldTable {
  public:
    struct Entry {
        const char* name;
        const char* signature;  // null for a row that is not read through the table
        char type = 0;  // the JNI accessor's type, 'L' for any reference, 0 for none; set by the table
    };
    FieldTable(const char* className, std::vector<Entry> entries);
    // Rows of any record table whose elements have `name` and `signature` members.
    template <typename Row, size_t N>
    FieldTable(const char* className, const Row (&rows)[N]) : FieldTable(className, EntriesOf(rows)) {}

    size_t size() const { return entries_.size(); }
    const Entry& operator[](size_t i) const { return entries_[i]; }
    // The IDs when `cls` is exactly the table's class; null for any other class.
    const jfieldID* IdsFor(JNIEnv* env, jclass cls) const;
    // Finds the IDs of every table of the library; from JNI_OnLoad, after the known classes.
    static void ResolveAll(JNIEnv* env);
    // The class names of the tables whose class cannot be found or lacks one of their rows, with
    // its type: their objects would all be served by name. Asks the JVM afresh.
    static std::vector<const char*> Mismatched(JNIEnv* env);

  private:
    template <typename Row, size_t N>
    static std::vector<Entry> EntriesOf(const Row (&rows)[N]) {
        std::vector<Entry> entries;
        for (const Row& r : rows) entries.push_back({r.name, r.signature});
        return entries;
    }
    struct Resolved {
        jclass cls = nullptr;  // the identifier cache's global reference
        std::vector<jfieldID> ids;
    };
    const Resolved* Resolve(JNIEnv* env) const;

    const char* className_;
    std::vector<Entry> entries_;
    mutable std::atomic<const Resolved*> resolved_{nullptr};
    mutable std::mutex resolving_;
    const FieldTable* next_;  // the tables made before this one, for ResolveAll
};

// The fields of one object, for reading or writing several: its class is found once, and each
// field ID through the identifier cache. Get and Set are the carrier below; a field the object
// lacks reads 0 or writes nothing, with NoSuchFieldError pending. With a FieldTable, GetAt and
// SetAt name the table's fields by index, through its IDs when the object is of its class.
class ObjectFields {
  public:
    ObjectFields(JNIEnv* env, jobject obj);
    ObjectFields(JNIEnv* env, jobject obj, const FieldTable& table);
    // For an object the caller made from `exactClass` itself, whose class need not be asked.
    ObjectFields(JNIEnv* env, jobject obj, const FieldTable& table, jclass exactClass);
    uint64_t GetAt(size_t i) {
        if (tableIds_ != nullptr) return GetTyped(tableIds_[i], (*table_)[i].type);
        return Get((*table_)[i].name, (*table_)[i].signature);
    }
    void SetAt(size_t i, uint64_t value) {
        if (tableIds_ != nullptr) return SetTyped(tableIds_[i], (*table_)[i].type, value);
        Set((*table_)[i].name, (*table_)[i].signature, value);
    }
    jobject GetObjectAt(size_t i) { return reinterpret_cast<jobject>(static_cast<uintptr_t>(GetAt(i))); }
    uint64_t Get(const char* name, const char* signature);
    void Set(const char* name, const char* signature, uint64_t value);
    jobject GetObject(const char* name, const char* signature) {
        return reinterpret_cast<jobject>(static_cast<uintptr_t>(Get(name, signature)));
    }
    void SetObject(const char* name, const char* signature, jobject v) {
        Set(name, signature, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v)));
    }
    JNIEnv* env() const { return env_; }
    // Whether GetAt and SetAt go through the table's IDs, which cannot fail to be found.
    bool Tabled() const { return tableIds_ != nullptr; }
    // Whether a lookup of this object's failed, its error still pending.
    bool LookupFailed() const { return lookupFailed_; }
    // As ClearLookupFailure below for this object's lookups, without asking the JVM: a field
    // access itself never throws, so only a failed lookup can have left an error.
    bool ClearLookupFailure() {
        if (!lookupFailed_) return false;
        lookupFailed_ = false;
        env_->ExceptionClear();
        return true;
    }

  private:
    jfieldID Find(const char* name, const char* signature);
    uint64_t GetTyped(jfieldID id, char type);
    void SetTyped(jfieldID id, char type, uint64_t value);
    JNIEnv* env_;
    jobject obj_;
    ScopedLocalRef<jclass> cls_;
    jclass known_ = nullptr;  // the known class cls_ was found to be
    bool lookupFailed_ = false;
    const FieldTable* table_ = nullptr;
    const jfieldID* tableIds_ = nullptr;  // the table's IDs when the object is of its class
};

// Reads any field, named by name and JNI signature, widened into 64 bits: ints, chars, shorts,
// booleans, bytes and float bit patterns zero-extended; references zero-extended pointers.
uint64_t GetFieldValue(JNIEnv* env, jobject obj, const char* name, const char* signature);
// Writes any field from the low bits of the carrier; an unknown signature writes nothing.
void SetFieldValue(JNIEnv* env, jobject obj, const char* name, const char* signature, uint64_t value);

// After a field access: true, with the error cleared, when the field could not be looked up
// (the Java object lacks it), so that the method can answer with a status instead.
bool ClearLookupFailure(JNIEnv* env);
// SetFieldValue answering 0, or ERR_PARAMETER (its lookup error cleared) for a missing field.
jint SetFieldChecked(JNIEnv* env, jobject obj, const char* name, const char* signature, uint64_t value);

// Typed shorthands over the carrier.
inline jobject GetObjectFieldValue(JNIEnv* env, jobject obj, const char* name, const char* signature) {
    return reinterpret_cast<jobject>(static_cast<uintptr_t>(GetFieldValue(env, obj, name, signature)));
}
inline void SetObjectFieldValue(JNIEnv* env, jobject obj, const char* name, const char* signature,
                                jobject v) {
    SetFieldValue(env, obj, name, signature, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v)));
}

// Copies the modified-UTF-8 bytes of a String field into a zeroed C field of `size` bytes,
// cut at a character boundary so that at least one terminating zero stays. A null String
// copies nothing.
void CopyStringField(JNIEnv* env, jobject obj, const char* name, char* dest, size_t size);
// The same for a String in hand.
void CopyStringInto(JNIEnv* env, jstring s, char* dest, size_t size);

// The String's bytes in the GBK encoding, zero-terminated, from malloc (the caller frees).
// Null for an empty String, and when conversion fails (then *failed is set).
char* JavaStringToGbk(JNIEnv* env, jstring s, bool* failed = nullptr);

// Whether the String can go to the SDK as a GBK path unchanged: every character has a GBK form
// (getBytes would put '?' for one that has none) and none is NUL (which would cut the path).
// False with an exception pending when Java threw.
bool HasFaithfulGbkForm(JNIEnv* env, jstring s);

// Copies at most `limit` bytes of `src` up to the first malformed or four-byte UTF-8 sequence
// (terminated there); returns the bytes copied. A null dest asks only for min(strlen, limit).
uint32_t CopyValidUtf8(char* dest, const char* src, uint32_t limit);

// The SDK handle in the Handle object's field "handle".
void* GetSdkHandle(JNIEnv* env, jobject handle);
// A native pointer as stored in a Handle's long field: zero-extended, and back from the low bits.
inline jlong PointerToLong(const void* p) {
    return static_cast<jlong>(reinterpret_cast<uintptr_t>(p));
}
inline void* LongToPointer(jlong v) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(v));
}

// The accessors by type, inline so that a table's loop calls the JNI setter directly.
inline uint64_t ObjectFields::GetTyped(jfieldID id, char type) {
    JNIEnv* env = env_;
    jobject obj = obj_;
    switch (type) {
        case 'L': return reinterpret_cast<uintptr_t>(env->GetObjectField(obj, id));
        case 'I': return static_cast<uint32_t>(env->GetIntField(obj, id));
        case 'C': return env->GetCharField(obj, id);
        case 'J': return static_cast<uint64_t>(env->GetLongField(obj, id));
        case 'S': return static_cast<uint16_t>(env->GetShortField(obj, id));
        case 'Z': return env->GetBooleanField(obj, id);
        case 'B': return static_cast<uint8_t>(env->GetByteField(obj, id));
        case 'F': return FloatBits(env->GetFloatField(obj, id));
        case 'D': return DoubleBits(env->GetDoubleField(obj, id));
        default: return 0;
    }
}

inline void ObjectFields::SetTyped(jfieldID id, char type, uint64_t value) {
    JNIEnv* env = env_;
    jobject obj = obj_;
    switch (type) {
        case 'L': env->SetObjectField(obj, id, reinterpret_cast<jobject>(static_cast<uintptr_t>(value))); return;
        case 'I': env->SetIntField(obj, id, static_cast<jint>(static_cast<uint32_t>(value))); return;
        case 'C': env->SetCharField(obj, id, static_cast<jchar>(value)); return;
        case 'J': env->SetLongField(obj, id, static_cast<jlong>(value)); return;
        case 'S': env->SetShortField(obj, id, static_cast<jshort>(static_cast<uint16_t>(value))); return;
        case 'Z': env->SetBooleanField(obj, id, static_cast<jboolean>(value & 0xFF)); return;
        case 'B': env->SetByteField(obj, id, static_cast<jbyte>(static_cast<uint8_t>(value))); return;
        case 'F': env->SetFloatField(obj, id, FloatFromBits(value)); return;
        case 'D': env->SetDoubleField(obj, id, DoubleFromBits(value)); return;
        default: return;
    }
}

}  // namespace kx
