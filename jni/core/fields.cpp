/*
 * Moves values between Java object fields and native code through a 64-bit carrier, and converts
 * text both ways. Static tables link themselves into a list while the library loads; their field
 * IDs are then resolved once, under a lock, and published through an atomic pointer that later
 * readers load without locking. An accessor made with a table uses those IDs when the object's
 * class matches, and otherwise looks the field up by name and signature. A failed lookup by name
 * yields 0 or writes nothing and leaves a Java exception pending, so callers must clear or
 * propagate it before most further JNI calls.
 */
#include "core/fields.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/status.h"
#include "core/trace.h"

namespace kx {
namespace {

// The accessor a signature takes: 'L' for any reference, the primitive's letter, 0 for none.
char AccessorType(const char* signature) {
    // Arrays and objects share the reference accessor, so "[B" gives 'L'. A primitive must be
    // exactly one letter: "I" gives 'I', while "II" and "" give 0.
    if (signature[0] == '[' || signature[0] == 'L') return 'L';
    return signature[0] != '\0' && signature[1] == '\0' ? signature[0] : 0;
}

// Length of the longest prefix of s[0..n) that ends on a UTF-8 character boundary.
size_t WholeCharacters(const char* s, size_t n) {
    // Reads s[n] itself, so that byte must be readable. For bytes 61 C3 A9 and n = 2, s[2] is a
    // continuation byte, end steps back to 1, and the split character is dropped whole.
    size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return end;
}

// Every table, made during the library's static initialisation, before any native runs.
const FieldTable* g_tables = nullptr;

}  // namespace

// Pushes the table onto the list head without a lock, which relies on construction during static
// initialisation. The list keeps a raw pointer, so a table must stay alive as long as the list is
// walked.
FieldTable::FieldTable(const char* className, std::vector<Entry> entries)
    : className_(className), entries_(std::move(entries)), next_(g_tables) {
    for (Entry& e : entries_) e.type = e.signature != nullptr ? AccessorType(e.signature) : 0;
    g_tables = this;
}

void FieldTable::ResolveAll(JNIEnv* env) {
    for (const FieldTable* t = g_tables; t != nullptr; t = t->next_)
        if (t->resolved_.load(std::memory_order_acquire) == nullptr) t->Resolve(env);
}

std::vector<const char*> FieldTable::Mismatched(JNIEnv* env) {
    std::vector<const char*> names;
    for (const FieldTable* t = g_tables; t != nullptr; t = t->next_) {
        ScopedLocalRef<jclass> cls(env, env->FindClass(t->className_));
        // The loop stops at the first missing field, because GetFieldID must not be called again
        // with an exception pending; the clear below readies the next FindClass.
        bool whole = static_cast<bool>(cls);
        for (size_t i = 0; whole && i < t->entries_.size(); ++i)
            whole = t->entries_[i].signature == nullptr ||
                    env->GetFieldID(cls.get(), t->entries_[i].name, t->entries_[i].signature) != nullptr;
        env->ExceptionClear();
        if (!whole) names.push_back(t->className_);
    }
    return names;
}

// Failure is published too, as a record with a null class, so an unresolvable table is not
// searched again on later use.
const FieldTable::Resolved* FieldTable::Resolve(JNIEnv* env) const {
    std::lock_guard<std::mutex> hold(resolving_);
    // Another thread may have finished while this one waited for the lock.
    if (const Resolved* r = resolved_.load(std::memory_order_acquire)) return r;
    auto r = std::make_unique<Resolved>();
    r->cls = ids::KnownClass(className_);
    for (size_t i = 0; r->cls != nullptr && i < entries_.size(); ++i) {
        if (entries_[i].signature == nullptr) {  // a row its family reads by a lookup of its own
            // The placeholder keeps ids aligned with entries_, since both are indexed by the same
            // row number.
            r->ids.push_back(nullptr);
            continue;
        }
        jfieldID id = ids::FieldId(env, r->cls, entries_[i].name, entries_[i].signature);
        if (id == nullptr) {
            env->ExceptionClear();  // the lookups by name will report it where it matters
            r->cls = nullptr;
        }
        r->ids.push_back(id);
    }
    if (r->cls == nullptr) r->ids.clear();
    // The release store pairs with the acquire loads, so a reader that sees the pointer also sees
    // the completed ID vector.
    resolved_.store(r.get(), std::memory_order_release);
    return r.release();  // kept as long as the library
}

const jfieldID* FieldTable::IdsFor(JNIEnv* env, jclass cls) const {
    const Resolved* r = resolved_.load(std::memory_order_acquire);
    if (r == nullptr) r = Resolve(env);
    // Comparing handles first is cheap; IsSameObject is still needed because a local and a global
    // reference to one class differ as pointers.
    if (r->cls == nullptr || cls == nullptr || (cls != r->cls && !env->IsSameObject(cls, r->cls))) return nullptr;
    return r->ids.data();
}

ObjectFields::ObjectFields(JNIEnv* env, jobject obj)
    : env_(env), obj_(obj), cls_(env, obj != nullptr ? env->GetObjectClass(obj) : nullptr) {}

ObjectFields::ObjectFields(JNIEnv* env, jobject obj, const FieldTable& table) : ObjectFields(env, obj) {
    table_ = &table;
    tableIds_ = cls_ ? table.IdsFor(env, cls_.get()) : nullptr;
}

ObjectFields::ObjectFields(JNIEnv* env, jobject obj, const FieldTable& table, jclass exactClass)
    : env_(env), obj_(obj), cls_(env, nullptr), table_(&table) {
    tableIds_ = obj != nullptr && exactClass != nullptr ? table.IdsFor(env, exactClass) : nullptr;
    // The class is fetched only when the table cannot serve the object; otherwise cls_ stays empty
    // until Find needs it.
    if (tableIds_ == nullptr && obj != nullptr) cls_.reset(env->GetObjectClass(obj));
}

jfieldID ObjectFields::Find(const char* name, const char* signature) {
    if (!cls_ && obj_ != nullptr) cls_.reset(env_->GetObjectClass(obj_));  // not yet asked
    if (!cls_ || name == nullptr || signature == nullptr) return nullptr;
    jfieldID id = ids::FieldId(env_, cls_.get(), name, signature, &known_);
    if (id == nullptr) lookupFailed_ = true;  // NoSuchFieldError pending
    return id;
}

uint64_t ObjectFields::Get(const char* name, const char* signature) {
    jfieldID id = Find(name, signature);
    if (id == nullptr) return 0;
    // For a reference field the result is a new JNI local reference, which the caller has to
    // release or leave to the native frame.
    return GetTyped(id, AccessorType(signature));
}

void ObjectFields::Set(const char* name, const char* signature, uint64_t value) {
    jfieldID id = Find(name, signature);
    if (id == nullptr) return;
    SetTyped(id, AccessorType(signature), value);
}

uint64_t GetFieldValue(JNIEnv* env, jobject obj, const char* name, const char* signature) {
    if (obj == nullptr || name == nullptr || signature == nullptr) return 0;
    return ObjectFields(env, obj).Get(name, signature);
}

void SetFieldValue(JNIEnv* env, jobject obj, const char* name, const char* signature, uint64_t value) {
    if (obj == nullptr || name == nullptr || signature == nullptr) return;
    ObjectFields(env, obj).Set(name, signature, value);
}

bool ClearLookupFailure(JNIEnv* env) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    return true;
}

jint SetFieldChecked(JNIEnv* env, jobject obj, const char* name, const char* signature, uint64_t value) {
    SetFieldValue(env, obj, name, signature, value);
    // Only a pending exception gives ERR_PARAMETER. A null object, name or signature returns early
    // without one, so it answers 0.
    return ClearLookupFailure(env) ? ERR_PARAMETER : 0;
}

void CopyStringField(JNIEnv* env, jobject obj, const char* name, char* dest, size_t size) {
    if (obj == nullptr || name == nullptr || dest == nullptr) {
        TraceSink(Trace::Long, "NULL parameters");
        return;
    }
    // If the field is missing, the reference is null and the copy below returns before making a
    // JNI call, leaving the exception pending.
    ScopedLocalRef<jstring> s(env,
                              static_cast<jstring>(GetObjectFieldValue(env, obj, name, java::kStringSig)));
    CopyStringInto(env, s.get(), dest, size);
}

void CopyStringInto(JNIEnv* env, jstring s, char* dest, size_t size) {
    if (s == nullptr || size == 0) return;
    ScopedUtfChars chars(env, s);
    if (chars.c_str() == nullptr) return;
    size_t length = static_cast<size_t>(env->GetStringUTFLength(s));
    // With size 4, "abc" is copied whole. The bytes 61 62 C3 A9 do not leave room for a zero, so
    // the cut starts at 3, backs off to 2 and copies "ab". No terminator is written here: it comes
    // from the zeroed destination.
    size_t n = length < size ? length : WholeCharacters(chars.c_str(), size - 1);
    std::memcpy(dest, chars.c_str(), n);
}

char* JavaStringToGbk(JNIEnv* env, jstring s, bool* failed) {
    if (failed) *failed = false;
    auto fail = [&]() -> char* {
        if (failed) *failed = true;
        return nullptr;
    };
    if (s == nullptr) return fail();
    ScopedLocalRef<jclass> stringClass(env, ids::FindClass(env, java::kString));
    if (!stringClass) return fail();
    ScopedLocalRef<jstring> charset(env, env->NewStringUTF("gbk"));
    if (!charset) return fail();
    jmethodID getBytes = ids::MethodId(env, stringClass.get(), "getBytes", java::kGetBytesSig);
    if (getBytes == nullptr) return fail();
    ScopedLocalRef<jbyteArray> bytes(
        env, static_cast<jbyteArray>(env->CallObjectMethod(s, getBytes, charset.get())));
    // An exception thrown by getBytes stays pending for the caller, besides the failure flag.
    if (env->ExceptionCheck() || !bytes) return fail();
    jsize length = env->GetArrayLength(bytes.get());
    // An empty string returns null with *failed still false, so the flag is what tells it from an
    // error.
    if (length < 1) return nullptr;
    char* out = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (out == nullptr) return fail();
    // GetByteArrayRegion adds no terminator, hence the extra byte allocated above.
    env->GetByteArrayRegion(bytes.get(), 0, length, reinterpret_cast<jbyte*>(out));
    out[length] = '\0';
    return out;
}

bool HasFaithfulGbkForm(JNIEnv* env, jstring s) {
    if (s == nullptr) return false;
    ScopedLocalRef<jclass> stringClass(env, ids::FindClass(env, java::kString));
    jmethodID indexOf = stringClass ? ids::MethodId(env, stringClass.get(), "indexOf", "(I)I") : nullptr;
    // indexOf(0) finds U+0000 anywhere in the string; -1 means there is none.
    if (indexOf == nullptr || env->CallIntMethod(s, indexOf, 0) >= 0 || env->ExceptionCheck()) return false;
    ScopedLocalRef<jclass> charsetClass(env, ids::FindClass(env, java::kCharset));
    jmethodID forName =
        charsetClass ? ids::StaticMethodId(env, charsetClass.get(), "forName", java::kCharsetForNameSig)
                     : nullptr;
    if (forName == nullptr) return false;
    ScopedLocalRef<jstring> name(env, env->NewStringUTF("gbk"));
    if (!name) return false;
    ScopedLocalRef<jobject> charset(env,
                                    env->CallStaticObjectMethod(charsetClass.get(), forName, name.get()));
    if (env->ExceptionCheck() || !charset) return false;
    jmethodID newEncoder = ids::MethodId(env, charsetClass.get(), "newEncoder", java::kNewEncoderSig);
    if (newEncoder == nullptr) return false;
    ScopedLocalRef<jobject> encoder(env, env->CallObjectMethod(charset.get(), newEncoder));
    if (env->ExceptionCheck() || !encoder) return false;
    // The lookup uses the encoder's runtime class, through which the inherited canEncode is found.
    ScopedLocalRef<jclass> encoderClass(env, env->GetObjectClass(encoder.get()));
    jmethodID canEncode = ids::MethodId(env, encoderClass.get(), "canEncode", java::kCanEncodeSig);
    if (canEncode == nullptr) return false;
    return env->CallBooleanMethod(encoder.get(), canEncode, s) && !env->ExceptionCheck();
}

uint32_t CopyValidUtf8(char* dest, const char* src, uint32_t limit) {
    if (src == nullptr) return 0;
    // strnlen: a source without a zero byte within the limit is never read past it.
    uint32_t n = static_cast<uint32_t>(strnlen(src, limit));
    // This length is not validated, so it can exceed what a real copy of the same source returns.
    if (dest == nullptr || n == 0) return n;
    auto continuation = [&](uint32_t i) { return (static_cast<unsigned char>(src[i]) & 0xC0) == 0x80; };
    uint32_t p = 0;
    while (p < n) {
        unsigned char b = static_cast<unsigned char>(src[p]);
        // A stray continuation byte (80 to BF) and a lead byte from F0 up get width 0, which ends
        // the copy.
        uint32_t width = b < 0x80 ? 1 : b < 0xC0 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 0;
        // A character cut by the limit counts as malformed: C3 A9 with limit 1 needs two bytes, so
        // nothing is copied and 0 is returned.
        bool whole = width != 0 && p + width <= n;
        for (uint32_t i = 1; whole && i < width; ++i) whole = continuation(p + i);
        if (!whole) {
            // Since p is below n, the terminator falls within the limit. For 41 C3 28 the third
            // byte is no continuation, so dest becomes "A" and 1 is returned.
            dest[p] = '\0';
            return p;
        }
        std::memcpy(dest + p, src + p, width);
        p += width;
    }
    // A complete copy writes no terminator; the caller must supply one at dest[n].
    return n;
}

void* GetSdkHandle(JNIEnv* env, jobject handle) {
    // A null Handle object gives a null pointer without an exception.
    return LongToPointer(static_cast<jlong>(GetFieldValue(env, handle, "handle", "J")));
}

}  // namespace kx
