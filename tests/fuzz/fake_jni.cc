/*
 * Backs a JNI function table with plain C++ objects. The constructor first points every slot at a
 * stub that aborts, then installs the functions the fake supports. A jobject or jclass is the
 * address of an Object, and a field or method ID is the address of an interned string, so both can
 * be compared as pointers. The installed lambdas capture nothing and find their state through
 * FakeJni::current, which makes the most recently constructed fake the one that answers. Objects
 * belong to that fake and keep their addresses until it is destroyed.
 */
#include "fake_jni.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kxfuzz {

FakeJni* FakeJni::current = nullptr;

namespace {

[[noreturn]] void Refuse(const char* what) {
    std::fprintf(stderr, "fake JNIEnv: %s\n", what);
    std::abort();
}

// Each slot index gets its own instantiation, which is how the abort message can tell which slot
// was called: a plain shared function would not know. The index counts pointers from the start of
// the table.
template <size_t I>
void Missing() {
    std::fprintf(stderr, "fake JNIEnv: the code called function slot %zu, which the fake does not provide\n",
                 I);
    std::abort();
}

template <size_t... I>
void FillWithMissing(void** slots, std::index_sequence<I...>) {
    ((slots[I] = reinterpret_cast<void*>(&Missing<I>)), ...);
}

using Object = FakeJni::Object;
Object* Of(jobject o) {
    return FakeJni::Of(o);
}
jobject Ref(Object* o) {
    return FakeJni::Ref(o);
}
// Equal keys give the same address because the strings live in a set, whose nodes do not move on
// insertion. The pointer alone can therefore serve as a map key.
const std::string* IdOf(jfieldID id) {
    return reinterpret_cast<const std::string*>(id);
}
std::string MethodOf(jmethodID id) {
    return *reinterpret_cast<const std::string*>(id);
}

// Copies the value's bytes into a zeroed word, so nothing is sign-extended: on a little-endian
// machine a jint of -1 becomes 0x00000000FFFFFFFF. Readers must cast back to the field's own width
// to recover the sign.
template <typename T>
uint64_t Bits(T v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof v);
    return bits;
}
template <typename T>
T FromBits(uint64_t bits) {
    T v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

}  // namespace

struct FakeJniTable {
    static FakeJni& F() { return *FakeJni::current; }

    // The class is ignored, so two classes with a field of the same name and signature share an
    // ID. Their values stay apart because each Object has its own maps. A lookup never fails, even
    // for a field no one has set.
    static jfieldID FieldId(JNIEnv*, jclass, const char* name, const char* sig) {
        return reinterpret_cast<jfieldID>(const_cast<std::string*>(F().Field(name, sig)));
    }
    // The key is name and signature joined, for example "<init>" and "()V" as "<init>()V", and the
    // call functions below compare against exactly that form.
    static jmethodID MethodId(JNIEnv*, jclass, const char* name, const char* sig) {
        return reinterpret_cast<jmethodID>(const_cast<std::string*>(F().Id(std::string(name) + sig)));
    }

    static void Install(JNINativeInterface_& t) {
        t.FindClass = [](JNIEnv*, const char* name) {
            return static_cast<jclass>(Ref(F().ClassObject(name)));
        };
        t.GetObjectClass = [](JNIEnv*, jobject o) {
            return static_cast<jclass>(Ref(F().ClassObject(Of(o)->cls)));
        };
        t.IsSameObject = [](JNIEnv*, jobject a, jobject b) -> jboolean { return a == b; };
        t.DeleteLocalRef = [](JNIEnv*, jobject) {};
        t.ExceptionCheck = [](JNIEnv*) -> jboolean { return F().pending; };
        t.ExceptionClear = [](JNIEnv*) { F().pending = false; };
        t.GetFieldID = FieldId;
        t.GetMethodID = MethodId;
        t.GetStaticMethodID = MethodId;

        // operator[] adds a missing entry, so a reference field that was never set reads as null
        // and a primitive one as zero.
        t.GetObjectField = [](JNIEnv*, jobject o, jfieldID id) { return Ref(Of(o)->refs[IdOf(id)]); };
        t.SetObjectField = [](JNIEnv*, jobject o, jfieldID id, jobject v) { Of(o)->refs[IdOf(id)] = Of(v); };
#define KX_FAKE_FIELD(Type, jtype)                             \
    t.Get##Type##Field = [](JNIEnv*, jobject o, jfieldID id) { \
        return FromBits<jtype>(Of(o)->values[IdOf(id)]);       \
    };                                                         \
    t.Set##Type##Field = [](JNIEnv*, jobject o, jfieldID id, jtype v) { Of(o)->values[IdOf(id)] = Bits(v); };
        KX_FAKE_FIELD(Boolean, jboolean)
        KX_FAKE_FIELD(Byte, jbyte)
        KX_FAKE_FIELD(Char, jchar)
        KX_FAKE_FIELD(Short, jshort)
        KX_FAKE_FIELD(Int, jint)
        KX_FAKE_FIELD(Long, jlong)
        KX_FAKE_FIELD(Float, jfloat)
        KX_FAKE_FIELD(Double, jdouble)
#undef KX_FAKE_FIELD

        t.NewStringUTF = [](JNIEnv*, const char* utf) -> jstring {
            Object* s = F().New("java/lang/String");
            s->text = utf;
            return static_cast<jstring>(Ref(s));
        };
        t.GetStringUTFLength = [](JNIEnv*, jstring s) { return static_cast<jsize>(Of(s)->text.size()); };
        // An exactly sized copy, so that a read past its terminator is an ASan report.
        t.GetStringUTFChars = [](JNIEnv*, jstring s, jboolean* isCopy) -> const char* {
            if (isCopy != nullptr) *isCopy = JNI_TRUE;
            const std::string& text = Of(s)->text;
            char* copy = static_cast<char*>(std::malloc(text.size() + 1));
            std::memcpy(copy, text.c_str(), text.size() + 1);
            return copy;
        };
        // Pairs with the malloc in GetStringUTFChars; changing one allocator means changing the
        // other.
        t.ReleaseStringUTFChars = [](JNIEnv*, jstring, const char* chars) {
            std::free(const_cast<char*>(chars));
        };

        t.NewByteArray = [](JNIEnv*, jsize n) -> jbyteArray {
            if (n < 0) Refuse("NewByteArray with a negative length");
            return static_cast<jbyteArray>(Ref(F().NewBytes(static_cast<size_t>(n))));
        };
        t.GetArrayLength = [](JNIEnv*, jarray a) {
            Object* o = Of(a);
            // The class name decides which vector holds the contents. Only "[B" uses bytes; other
            // arrays keep Object pointers in elements.
            return static_cast<jsize>(o->cls == "[B" ? o->bytes.size() : o->elements.size());
        };
        t.SetByteArrayRegion = [](JNIEnv*, jbyteArray a, jsize start, jsize len, const jbyte* buf) {
            std::vector<jbyte>& bytes = Of(a)->bytes;
            // Both numbers are known to be non-negative before they are widened and added, so the
            // sum cannot overflow jsize: 0x7FFFFFFF plus 1 is compared as 0x80000000. An empty
            // region at the very end is accepted.
            if (start < 0 || len < 0 || static_cast<size_t>(start) + static_cast<size_t>(len) > bytes.size())
                Refuse("SetByteArrayRegion outside the array");
            if (len > 0) std::memcpy(bytes.data() + start, buf, static_cast<size_t>(len));
        };
        t.GetObjectArrayElement = [](JNIEnv*, jobjectArray a, jsize i) {
            std::vector<Object*>& e = Of(a)->elements;
            if (i < 0 || static_cast<size_t>(i) >= e.size())
                Refuse("GetObjectArrayElement outside the array");
            return Ref(e[static_cast<size_t>(i)]);
        };

        // The variadic C++ wrappers in jni.h forward to the V slots, so NewObject and the
        // Call...Method functions arrive here and below. The hook runs before the reference is
        // returned, so it can fill fields as a constructor body would.
        t.NewObjectV = [](JNIEnv*, jclass cls, jmethodID m, va_list) -> jobject {
            if (MethodOf(m) != "<init>()V") Refuse("a constructor with arguments");
            Object* o = F().New(Of(cls)->cls);
            if (F().onConstruct) F().onConstruct(o);
            return Ref(o);
        };
        t.CallStaticObjectMethodV = [](JNIEnv*, jclass cls, jmethodID m, va_list) -> jobject {
            // Only the prefix is compared, because the rest of the signature names the enum's own
            // class.
            if (MethodOf(m).rfind("values()", 0) != 0) Refuse("a static method other than values()");
            Object* array = F().New("[L" + Of(cls)->cls + ";");
            array->elements = F().enums_[Of(cls)->cls];
            return Ref(array);
        };
        t.CallIntMethodV = [](JNIEnv*, jobject o, jmethodID m, va_list) -> jint {
            if (MethodOf(m) != "getnValue()I") Refuse("an int method other than getnValue()");
            return static_cast<jint>(F().Value(Of(o), "value", "I"));
        };
        t.CallObjectMethodV = [](JNIEnv*, jobject o, jmethodID m, va_list) -> jobject {
            if (MethodOf(m) != "name()Ljava/lang/String;") Refuse("an object method other than name()");
            Object* s = F().New("java/lang/String");
            s->text = Of(o)->text;
            return Ref(s);
        };
        t.CallVoidMethodV = [](JNIEnv*, jobject o, jmethodID m, va_list) {
            if (MethodOf(m) != "clear()V") Refuse("a void method other than clear()");
            Of(o)->elements.clear();
        };
        t.CallBooleanMethodV = [](JNIEnv*, jobject o, jmethodID m, va_list args) -> jboolean {
            if (MethodOf(m) != "add(Ljava/lang/Object;)Z") Refuse("a boolean method other than add()");
            Of(o)->elements.push_back(Of(va_arg(args, jobject)));
            return JNI_TRUE;
        };
    }
};

FakeJni::FakeJni() {
    constexpr size_t kSlots = sizeof(JNINativeInterface_) / sizeof(void*);
    // The stubs must go in before Install, or they would overwrite the supported functions.
    FillWithMissing(reinterpret_cast<void**>(&table_), std::make_index_sequence<kSlots>());
    FakeJniTable::Install(table_);
    env_.functions = &table_;
    current = this;
}

FakeJni::Object* FakeJni::New(const std::string& cls) {
    // The vector owns pointers, not Objects, so its growth leaves earlier addresses valid as
    // references.
    objects_.push_back(std::make_unique<Object>());
    objects_.back()->cls = cls;
    return objects_.back().get();
}

FakeJni::Object* FakeJni::NewBytes(size_t n) {
    Object* o = New("[B");
    o->bytes.assign(n, 0);
    return o;
}

const std::string* FakeJni::Field(const char* name, const char* signature) {
    return Id(std::string(name) + ":" + signature);
}

FakeJni::Object* FakeJni::ClassObject(const std::string& name) {
    // One Object per name, made on first use, so repeated lookups give equal class references. New
    // does not touch classes_, which keeps this map reference valid across the call.
    Object*& c = classes_[name];
    if (c == nullptr) {
        c = New(name);
        c->isClass = true;
    }
    return c;
}

void FakeJni::DefineEnum(const std::string& cls,
                         const std::vector<std::pair<std::string, int32_t>>& constants) {
    for (const auto& [name, value] : constants) {
        Object* c = New(cls);
        c->text = name;
        // The unsigned cast keeps the upper half zero, the same form Bits gives a jint on a
        // little-endian machine.
        c->values[Field("value", "I")] = static_cast<uint32_t>(value);
        enums_[cls].push_back(c);
    }
}

// Returns the first constant with the value, or null when the class has none.
FakeJni::Object* FakeJni::EnumConstant(const std::string& cls, int32_t value) {
    for (Object* c : enums_[cls])
        if (static_cast<int32_t>(c->values[Field("value", "I")]) == value) return c;
    return nullptr;
}

}  // namespace kxfuzz
