// GenICam node values by node name: one setter per node type, and getters that write the value
// into a java.lang box or fill a record with the value and the node's limits.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "core/boxes.h"
#include "core/fields.h"
#include "core/forward.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/lists.h"
#include "core/status.h"
#include "features/outputs.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

jint SetObject(JNIEnv* env, jobject obj, const char* name, const char* signature, jobject value) {
    return SetFieldChecked(env, obj, name, signature,
                           static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value)));
}

// Appends each value to the caller's list as a new Integer, after what the list already holds,
// through the list's add() in order. The Integers are allocated and their values stored without
// a call into Java (their constructor does nothing else, so they are the same distinct objects),
// and handed to add() in one call. An exception (no memory, or thrown by the list's add) stays
// pending and ends the appending there.
void AppendValues(JNIEnv* env, jobject list, const uint32_t* values, uint32_t count) {
    ListBuilder target(env);
    if (!target.Extend(list)) return;
    if (count == 0) return;
    ScopedLocalRef<jclass> integer(env, ids::FindClass(env, java::kInteger));
    if (!integer) return;
    jfieldID value = ids::FieldId(env, integer.get(), "value", "I");
    if (value == nullptr) return;
    ScopedLocalRef<jobjectArray> boxes(
        env, env->NewObjectArray(static_cast<jsize>(count), integer.get(), nullptr));
    if (!boxes) return;  // OutOfMemoryError is pending
    for (uint32_t i = 0; i < count; ++i) {
        ScopedLocalRef<jobject> box(env, env->AllocObject(integer.get()));
        if (!box) return;
        env->SetIntField(box.get(), value, static_cast<jint>(values[i]));
        env->SetObjectArrayElement(boxes.get(), static_cast<jsize>(i), box.get());
    }
    target.AddAll(boxes.get());
}

// The output of a getter. Check runs before the SDK handle is read and may refuse the call;
// Prepare fills the zeroed record from Java before the call; Write runs after the call,
// whatever the SDK answered. Check, Prepare and Write answer 0 or the method's status; a Java
// exception that Write leaves pending (no memory, a list that throws) reaches the caller with
// the SDK's status.
struct Output {
    Output(JNIEnv*, jobject o) : object(o) {}
    static constexpr bool kWritesBeforeRelease = false;
    jint Check(JNIEnv*) { return 0; }
    template <typename Record>
    jint Prepare(JNIEnv*, Record*) {
        return 0;
    }
    jobject object;
};

// A java.lang box, overwritten in place: the JVM's shared boxes are refused.
struct Box : Output {
    using Output::Output;
    jint Check(JNIEnv* env) { return RefuseSharedBox(env, object); }
};

struct IntBox : Box {
    using Box::Box;
    using Record = KXCC_INTVALUE;
    jint Write(JNIEnv* env, const Record& r) {
        // The box takes the low 32 bits; the record form carries all 64.
        WriteBoxValue(env, object, java::kInteger, 'I', static_cast<uint64_t>(r.curValue));
        return 0;
    }
};

struct EnumBox : Box {
    using Box::Box;
    using Record = KXCC_ENUMVALUE;
    jint Write(JNIEnv* env, const Record& r) {
        WriteBoxValue(env, object, java::kInteger, 'I', r.curValue);
        return 0;
    }
};

struct FloatBox : Box {
    using Box::Box;
    using Record = KXCC_FLOATVALUE;
    jint Write(JNIEnv* env, const Record& r) {
        WriteBoxValue(env, object, java::kFloat, 'F', FloatBits(r.curValue));
        return 0;
    }
};

// The JVM keeps only the lowest bit of a jboolean, so any nonzero byte is made true here.
struct BoolBox : Box {
    using Box::Box;
    using Record = unsigned char;
    jint Write(JNIEnv* env, const Record& b) {
        WriteBoxValue(env, object, java::kBoolean, 'Z', b != 0);
        return 0;
    }
};

struct BoolHolder : Output {
    using Output::Output;
    using Record = unsigned char;
    static constexpr bool kWritesBeforeRelease = true;
    jint Write(JNIEnv* env, const Record& b) { return SetFieldChecked(env, object, "value", "Z", b != 0); }
};

// KXCC_INTVALUE: every field whole, 64 bits.
struct IntRecord : Output {
    using Output::Output;
    using Record = KXCC_INTVALUE;
    jint Write(JNIEnv* env, const Record& r) {
        const struct {
            const char* name;
            int64_t value;
        } fields[] = {{"curValue", r.curValue}, {"max", r.max}, {"min", r.min}, {"inc", r.inc}};
        for (const auto& f : fields) {
            if (jint e = SetFieldChecked(env, object, f.name, "J", static_cast<uint64_t>(f.value))) return e;
        }
        return 0;
    }
};

struct FloatRecord : Output {
    using Output::Output;
    using Record = KXCC_FLOATVALUE;
    jint Write(JNIEnv* env, const Record& r) {
        const struct {
            const char* name;
            float value;
        } fields[] = {{"curValue", r.curValue}, {"max", r.max}, {"min", r.min}};
        for (const auto& f : fields) {
            if (jint e = SetFieldChecked(env, object, f.name, "F", FloatBits(f.value))) return e;
        }
        return 0;
    }
};

// KXCC_ENUMVALUE: the supported values go into the caller's list, which must exist before the
// SDK is asked; it is neither created nor cleared here.
const FieldTable kEnumValueFields(java::kEnumValue, {{"supportValue", java::kArrayListSig},
                                                     {"curValue", "I"},
                                                     {"nSupportedNum", "I"}});
enum EnumValueField : size_t { kSupportValue, kCurValue, kSupportedNum };

struct EnumRecord : Output {
    EnumRecord(JNIEnv* env, jobject o)
        : Output(env, o), fields(env, o, kEnumValueFields), list(env, nullptr) {}
    using Record = KXCC_ENUMVALUE;
    jint Check(JNIEnv*) {
        list.reset(fields.GetObjectAt(kSupportValue));
        if (fields.ClearLookupFailure()) return ERR_PARAMETER;
        return list ? 0 : ERR_PARAMETER;
    }
    jint Write(JNIEnv* env, const Record& r) {
        // The record holds KXCC_ENUM_SUPPORTED_MAX values; a larger count never reads past it.
        uint32_t count = std::min<uint32_t>(r.nSupportedNum, KXCC_ENUM_SUPPORTED_MAX);
        for (auto [field, value] : {std::pair{kCurValue, r.curValue}, std::pair{kSupportedNum, count}}) {
            fields.SetAt(field, value);
            if (fields.ClearLookupFailure()) return ERR_PARAMETER;
        }
        AppendValues(env, list.get(), r.supportValue, count);
        return 0;
    }
    ObjectFields fields;
    ScopedLocalRef<jobject> list;
};

// The records that the Java methods over the private natives write themselves: the SDK's record
// goes into the method's reused array, its first element 1 once written (Write runs whatever the
// SDK answered), and Java stores the fields in the record's order. Java takes this path only for a
// record of exactly the record's class, whose fields it writes as the table above would.
struct IntSlots : Output {
    IntSlots(JNIEnv* env, jobject o, jlongArray s) : Output(env, o), slots(s) {}
    using Record = KXCC_INTVALUE;
    jint Write(JNIEnv* env, const Record& r) {
        const jlong v[] = {1, r.curValue, r.max, r.min, r.inc};
        env->SetLongArrayRegion(slots, 0, std::size(v), v);
        return 0;
    }
    jlongArray slots;
};

struct FloatSlots : Output {
    FloatSlots(JNIEnv* env, jobject o, jlongArray s) : Output(env, o), slots(s) {}
    using Record = KXCC_FLOATVALUE;
    jint Write(JNIEnv* env, const Record& r) {
        const jlong v[] = {1, static_cast<jlong>(FloatBits(r.curValue)), static_cast<jlong>(FloatBits(r.max)),
                           static_cast<jlong>(FloatBits(r.min))};
        env->SetLongArrayRegion(slots, 0, std::size(v), v);
        return 0;
    }
    jlongArray slots;
};

// The list Java read from the record is checked as the record's own is; the values follow the
// current value and the count, and Java appends them.
struct EnumSlots : Output {
    EnumSlots(JNIEnv* env, jobject o, jobject l, jintArray s) : Output(env, o), list(l), slots(s) {}
    using Record = KXCC_ENUMVALUE;
    jint Check(JNIEnv*) { return list != nullptr ? 0 : ERR_PARAMETER; }
    jint Write(JNIEnv* env, const Record& r) {
        uint32_t count = std::min<uint32_t>(r.nSupportedNum, KXCC_ENUM_SUPPORTED_MAX);
        jint v[kEnumSlots];
        v[0] = 1;
        v[1] = static_cast<jint>(r.curValue);
        v[2] = static_cast<jint>(count);
        for (uint32_t i = 0; i < count; ++i) v[3 + i] = static_cast<jint>(r.supportValue[i]);
        env->SetIntArrayRegion(slots, 0, static_cast<jsize>(3 + count), v);
        return 0;
    }
    static constexpr jsize kEnumSlots = 3 + KXCC_ENUM_SUPPORTED_MAX;
    jobject list;
    jintArray slots;
};

// The private natives' arrays are the Java methods' own; a shorter one is refused.
bool ArrayHolds(JNIEnv* env, jarray slots, jsize count) {
    return env->GetArrayLength(slots) >= count;
}

struct StringHolder : Output {
    using Output::Output;
    using Record = KXCC_STRINGVALUE;
    jint Write(JNIEnv* env, const Record& r) {
        ScopedLocalRef<jstring> text(env, NewStringFromField(env, r.curValue));
        if (!text) return 0;
        if (jint e = SetObject(env, object, "curValue", java::kStringSig, text.get())) return e;
        return SetFieldChecked(env, object, "maxLength", "I", static_cast<uint32_t>(r.maxLength));
    }
};

// The entry is selected by the holder's Value; Value comes back as the SDK left it.
struct EnumEntryHolder : Output {
    using Output::Output;
    using Record = KXCC_ENUMENTRY;
    jint Prepare(JNIEnv* env, Record* r) {
        r->Value = static_cast<uint32_t>(GetFieldValue(env, object, "Value", "I"));
        return ClearLookupFailure(env) ? ERR_PARAMETER : 0;
    }
    jint Write(JNIEnv* env, const Record& r) {
        ScopedLocalRef<jstring> symbolic(env, NewStringFromField(env, r.Symbolic));
        if (!symbolic) return 0;
        if (jint e = SetObject(env, object, "Symbolic", java::kStringSig, symbolic.get())) return e;
        return SetFieldChecked(env, object, "Value", "I", r.Value);
    }
};

// The sequence every getter shares: the tests, the SDK handle, the node name's characters, one
// SDK call into a zero-filled record, the release of the characters, the write-back.
template <typename Out>
jint GetNodeValue(JNIEnv* env, jobject handle, jstring name, Out out,
                  int (*sdk)(void*, const char*, typename Out::Record*)) {
    if (handle == nullptr) return ERR_HANDLE;
    if (name == nullptr || out.object == nullptr) return ERR_PARAMETER;
    if (jint refused = out.Check(env)) return refused;
    typename Out::Record record;
    std::memset(&record, 0, sizeof record);
    void* sdkHandle = GetSdkHandle(env, handle);
    if (jint refused = out.Prepare(env, &record)) return refused;
    int status;
    jint written = 0;
    {
        ScopedUtfChars chars(env, name);
        if (chars.c_str() == nullptr) return ERR_UNKNOWN;  // OutOfMemoryError is pending
        status = sdk(sdkHandle, chars.c_str(), &record);
        if constexpr (Out::kWritesBeforeRelease) written = out.Write(env, record);
    }
    if constexpr (!Out::kWritesBeforeRelease) written = out.Write(env, record);
    return written != 0 ? written : status;
}

}  // namespace
}  // namespace kx

using namespace kx::fwd;

namespace {

// A 64-bit integer passed unchanged.
struct Int64 {
    jlong v;
    bool Valid() const { return true; }
    int64_t Sdk() const { return v; }
};

}  // namespace

// ---- Setters ----

jint kx::natives::SetIntValue(JNIEnv* env, jclass, jobject h, jstring name, jlong value) {
    return ForwardWithHandle(env, h, KX_CC_SetIntValueEx, String{name}, Int64{value});
}

jint kx::natives::SetEnumValue(JNIEnv* env, jclass, jobject h, jstring name, jint value) {
    return ForwardWithHandle(env, h, KX_CC_SetEnumValue, String{name}, Int{value});
}

jint kx::natives::SetEnumValueByString(JNIEnv* env, jclass, jobject h, jstring name, jstring entry) {
    return ForwardWithHandle(env, h, KX_CC_SetEnumValueByString, String{name}, String{entry});
}

jint kx::natives::SetFloatValue(JNIEnv* env, jclass, jobject h, jstring name, jfloat value) {
    return ForwardWithHandle(env, h, KX_CC_SetFloatValue, String{name}, Float{value});
}

jint kx::natives::SetBoolValue(JNIEnv* env, jclass, jobject h, jstring name, jboolean value) {
    return ForwardWithHandle(env, h, KX_CC_SetBoolValue, String{name}, Bool{value});
}

jint kx::natives::SetStringValue(JNIEnv* env, jclass, jobject h, jstring name, jstring value) {
    return ForwardWithHandle(env, h, KX_CC_SetStringValue, String{name}, String{value});
}

jint kx::natives::SetCommandValue(JNIEnv* env, jclass, jobject h, jstring name) {
    return ForwardWithHandle(env, h, KX_CC_SetCommandValue, String{name});
}

// ---- Getters ----

// The overloaded getters' long names: (Handle, String, <output>); the second step lets a macro
// name the output.
#define KX_NODE_GETTER(routine, output, sdk)                                               \
    jint kx::natives::routine(JNIEnv* env, jclass, jobject h, jstring name, jobject out) { \
        return kx::GetNodeValue(env, h, name, kx::output(env, out), sdk);                  \
    }

// clang-format off
// routine                          output           SDK function
KX_NODE_GETTER(GetIntValueBoxed,    IntBox,          KX_CC_GetIntValueEx)
KX_NODE_GETTER(GetIntValue,         IntRecord,       KX_CC_GetIntValueEx)
KX_NODE_GETTER(GetEnumValueBoxed,   EnumBox,         KX_CC_GetEnumValue)
KX_NODE_GETTER(GetEnumValue,        EnumRecord,      KX_CC_GetEnumValue)
KX_NODE_GETTER(GetFloatValueBoxed,  FloatBox,        KX_CC_GetFloatValue)
KX_NODE_GETTER(GetFloatValue,       FloatRecord,     KX_CC_GetFloatValue)
KX_NODE_GETTER(GetBoolValue,        BoolBox,         KX_CC_GetBoolValue)
KX_NODE_GETTER(GetBoolValueEx,      BoolHolder,      KX_CC_GetBoolValue)
KX_NODE_GETTER(GetStringValue,      StringHolder,    KX_CC_GetStringValue)
KX_NODE_GETTER(GetEnumEntrySymbolic, EnumEntryHolder, KX_CC_GetEnumEntrySymbolic)
// clang-format on

// The typed getters' private natives: with a null array, the record's own getter.
jint kx::natives::GetIntValueToJava(JNIEnv* env, jclass cls, jobject h, jstring name, jobject out,
                                    jlongArray slots) {
    if (slots == nullptr) return GetIntValue(env, cls, h, name, out);
    if (!kx::ArrayHolds(env, slots, 5)) return ERR_PARAMETER;
    return kx::GetNodeValue(env, h, name, kx::IntSlots(env, out, slots), KX_CC_GetIntValueEx);
}

jint kx::natives::GetFloatValueToJava(JNIEnv* env, jclass cls, jobject h, jstring name, jobject out,
                                      jlongArray slots) {
    if (slots == nullptr) return GetFloatValue(env, cls, h, name, out);
    if (!kx::ArrayHolds(env, slots, 4)) return ERR_PARAMETER;
    return kx::GetNodeValue(env, h, name, kx::FloatSlots(env, out, slots), KX_CC_GetFloatValue);
}

jint kx::natives::GetEnumValueToJava(JNIEnv* env, jclass cls, jobject h, jstring name, jobject out,
                                     jobject list, jintArray slots) {
    if (slots == nullptr) return GetEnumValue(env, cls, h, name, out);
    if (!kx::ArrayHolds(env, slots, kx::EnumSlots::kEnumSlots)) return ERR_PARAMETER;
    return kx::GetNodeValue(env, h, name, kx::EnumSlots(env, out, list, slots), KX_CC_GetEnumValue);
}
