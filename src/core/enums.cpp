#include "core/enums.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/status.h"

namespace kx {
namespace {

struct ValuesSignature {
    char text[512] = {};
    explicit ValuesSignature(const char* className) {
        std::snprintf(text, sizeof text, "()[L%s;", className);
    }
};

jobjectArray CallValues(JNIEnv* env, jclass enumClass, const char* className) {
    ValuesSignature signature(className);
    jmethodID values = ids::StaticMethodId(env, enumClass, "values", signature.text);
    if (values == nullptr) return nullptr;
    return static_cast<jobjectArray>(env->CallStaticObjectMethod(enumClass, values));
}

// Calls getnValue() (looked up on `cls`) on a non-null constant.
jint CallGetnValue(JNIEnv* env, jmethodID getnValue, jobject constant, int32_t* out) {
    jint v = env->CallIntMethod(constant, getnValue);
    if (env->ExceptionCheck()) return ERR_UNKNOWN;
    *out = v;
    return 0;
}

jmethodID FindGetnValue(JNIEnv* env, const char* className) {
    // A known class is the cache's own reference: no local reference to make and delete.
    if (jclass known = ids::KnownClass(className))
        return ids::MethodId(env, known, "getnValue", java::kGetnValueSig);
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, className));
    if (!cls) {
        env->ExceptionClear();  // a missing enum class is answered with a status
        return nullptr;
    }
    return ids::MethodId(env, cls.get(), "getnValue", java::kGetnValueSig);
}

}  // namespace

jint EnumToSdk(JNIEnv* env, const char* className, jobject constant, int32_t* out) {
    jmethodID getnValue = FindGetnValue(env, className);
    if (getnValue == nullptr) return env->ExceptionCheck() ? ERR_UNKNOWN : ERR_PARAMETER;
    if (constant == nullptr) return ERR_PARAMETER;
    return CallGetnValue(env, getnValue, constant, out);
}

jint EnumFieldToSdk(JNIEnv* env, const char* className, jobject record, const char* field, int32_t* out) {
    jmethodID getnValue = FindGetnValue(env, className);
    if (getnValue == nullptr) return env->ExceptionCheck() ? ERR_UNKNOWN : ERR_PARAMETER;
    char signature[512];
    std::snprintf(signature, sizeof signature, "L%s;", className);
    ScopedLocalRef<jobject> constant(env, GetObjectFieldValue(env, record, field, signature));
    if (ClearLookupFailure(env)) return ERR_PARAMETER;  // a record without the field
    if (!constant) return ERR_PARAMETER;
    return CallGetnValue(env, getnValue, constant.get(), out);
}

jint EnumToSdkOwnClass(JNIEnv* env, jobject constant, int32_t* out) {
    if (constant == nullptr) return ERR_PARAMETER;
    ScopedLocalRef<jclass> cls(env, env->GetObjectClass(constant));
    if (!cls) return ERR_UNKNOWN;
    jmethodID getnValue = ids::MethodId(env, cls.get(), "getnValue", java::kGetnValueSig);
    if (getnValue == nullptr) return ERR_UNKNOWN;
    return CallGetnValue(env, getnValue, constant, out);
}

namespace {

// The constants of a known enum class in declaration order, each with the value of one of its
// fields, found once; what a values() scan would see, without its array per call.
struct ConstantTable {
    jclass cls;  // the identifier cache's global reference
    const char* field;
    const char* signature;
    std::vector<std::pair<jobject, uint64_t>> constants;  // global references
};

// Tables are only ever appended, and never freed (SDK threads read them without a lock).
constexpr size_t kMaxTables = 64;
std::atomic<const ConstantTable*> g_tables[kMaxTables];
std::atomic<size_t> g_tableCount{0};
std::mutex g_appendLock;

// The table of `cls` (any reference to the class) for the field.
// The cache's own reference to the class is matched first, without asking the JVM.
const ConstantTable* FindTable(JNIEnv* env, jclass cls, const char* field, const char* signature) {
    size_t count = g_tableCount.load(std::memory_order_acquire);
    auto matches = [&](const ConstantTable* t, bool sameReference) {
        return t != nullptr && (t->cls == cls) == sameReference && std::strcmp(t->field, field) == 0 &&
               std::strcmp(t->signature, signature) == 0 && (sameReference || env->IsSameObject(t->cls, cls));
    };
    for (bool sameReference : {true, false})
        for (size_t i = 0; i < count; ++i) {
            const ConstantTable* t = g_tables[i].load(std::memory_order_acquire);
            if (matches(t, sameReference)) return t;
        }
    return nullptr;
}

void Discard(JNIEnv* env, ConstantTable& table) {
    for (auto& c : table.constants) env->DeleteGlobalRef(c.first);
    std::free(const_cast<char*>(table.field));
    std::free(const_cast<char*>(table.signature));
}

// Null, with nothing kept, when a step throws: the caller then scans as without the table.
const ConstantTable* MakeTable(JNIEnv* env, jclass known, const char* className, const char* field,
                               const char* signature) {
    ScopedLocalRef<jobjectArray> values(env, CallValues(env, known, className));
    if (env->ExceptionCheck() || !values) return nullptr;
    auto table = std::make_unique<ConstantTable>();
    table->cls = known;
    table->field = strdup(field);
    table->signature = strdup(signature);
    for (jsize i = 0; i < env->GetArrayLength(values.get()); ++i) {
        ScopedLocalRef<jobject> element(env, env->GetObjectArrayElement(values.get(), i));
        uint64_t value = GetFieldValue(env, element.get(), field, signature);
        if (env->ExceptionCheck()) {
            Discard(env, *table);
            return nullptr;
        }
        table->constants.emplace_back(env->NewGlobalRef(element.get()), value);
    }
    std::lock_guard<std::mutex> hold(g_appendLock);
    const ConstantTable* kept = FindTable(env, known, field, signature);  // made meanwhile by another thread
    size_t slot = g_tableCount.load(std::memory_order_relaxed);
    if (kept == nullptr && slot < kMaxTables) {
        g_tables[slot].store(table.get(), std::memory_order_release);
        g_tableCount.store(slot + 1, std::memory_order_release);
        return table.release();
    }
    Discard(env, *table);  // a full cache leaves this class to the scan
    return kept;
}

// The table of a known enum class, made at its first use; null for any other class, and when it
// cannot be made (then with the exception pending if a step threw).
const ConstantTable* TableOf(JNIEnv* env, jclass enumClass, const char* className, const char* field,
                             const char* signature) {
    if (const ConstantTable* table = FindTable(env, enumClass, field, signature)) return table;
    jclass known = ids::KnownClassOf(env, enumClass);
    return known != nullptr ? MakeTable(env, known, className, field, signature) : nullptr;
}

}  // namespace

uint64_t EnumValueByName(JNIEnv* env, jclass enumClass, const char* className, const char* field,
                         const char* signature, jobject constant) {
    if (enumClass == nullptr || constant == nullptr) return 0;
    // A constant of a known enum class is its own entry in the table, found by its ordinal; any
    // other object (one not made as a constant) is looked for by name as below.
    if (const ConstantTable* table = TableOf(env, enumClass, className, field, signature)) {
        jfieldID ordinal =
            env->IsInstanceOf(constant, table->cls) ? ids::FieldId(env, table->cls, "ordinal", "I") : nullptr;
        if (ordinal != nullptr) {
            jint i = env->GetIntField(constant, ordinal);
            if (i >= 0 && static_cast<size_t>(i) < table->constants.size() &&
                env->IsSameObject(table->constants[static_cast<size_t>(i)].first, constant))
                return table->constants[static_cast<size_t>(i)].second;
        }
    }
    if (env->ExceptionCheck()) env->ExceptionClear();  // the scan below answers as without the table
    jmethodID name = ids::MethodId(env, enumClass, "name", java::kNameSig);
    if (name == nullptr) return 0;
    ScopedLocalRef<jstring> wanted(env, static_cast<jstring>(env->CallObjectMethod(constant, name)));
    if (env->ExceptionCheck() || !wanted) return 0;
    ScopedUtfChars wantedChars(env, wanted.get());
    ScopedLocalRef<jobjectArray> values(env, CallValues(env, enumClass, className));
    if (env->ExceptionCheck() || !values || wantedChars.c_str() == nullptr) return 0;
    for (jsize i = 0; i < env->GetArrayLength(values.get()); ++i) {
        ScopedLocalRef<jobject> element(env, env->GetObjectArrayElement(values.get(), i));
        ScopedLocalRef<jstring> elementName(env,
                                            static_cast<jstring>(env->CallObjectMethod(element.get(), name)));
        if (env->ExceptionCheck()) return 0;
        ScopedUtfChars elementChars(env, elementName.get());
        if (elementChars.c_str() != nullptr && std::strcmp(elementChars.c_str(), wantedChars.c_str()) == 0)
            return GetFieldValue(env, element.get(), field, signature);
    }
    return 0;
}

jobject TabledEnumConstant(JNIEnv* env, jclass enumClass, const char* className, const char* field,
                           const char* signature, uint64_t value, bool* answered) {
    *answered = false;
    if (enumClass == nullptr) return nullptr;
    const ConstantTable* table = TableOf(env, enumClass, className, field, signature);
    if (table == nullptr) {
        *answered = env->ExceptionCheck();  // a full cache, or a class not known, leaves it to the scan
        return nullptr;
    }
    *answered = true;
    for (const auto& c : table->constants)
        if (c.second == value) return c.first;
    return nullptr;
}

jint TabledEnumOrdinal(JNIEnv* env, jclass enumClass, const char* className, const char* field,
                       const char* signature, uint64_t value, bool* answered) {
    *answered = false;
    if (enumClass == nullptr) return -1;
    const ConstantTable* table = TableOf(env, enumClass, className, field, signature);
    if (table == nullptr) {
        *answered = env->ExceptionCheck();
        return -1;
    }
    *answered = true;
    for (size_t i = 0; i < table->constants.size(); ++i)
        if (table->constants[i].second == value) return static_cast<jint>(i);
    return -1;
}

jobject EnumConstantByValue(JNIEnv* env, jclass enumClass, const char* className, const char* field,
                            const char* signature, uint64_t value) {
    if (enumClass == nullptr) return nullptr;
    const ConstantTable* table = FindTable(env, enumClass, field, signature);
    jclass known = table != nullptr ? table->cls : ids::KnownClassOf(env, enumClass);
    if (known != nullptr) {
        if (table == nullptr) table = MakeTable(env, known, className, field, signature);
        if (table != nullptr) {
            for (const auto& c : table->constants)
                if (c.second == value) return env->NewLocalRef(c.first);
            return nullptr;
        }
        if (env->ExceptionCheck()) return nullptr;
    }
    // Every reference made here is deleted: this runs on SDK threads that never return to Java.
    ScopedLocalRef<jobjectArray> values(env, CallValues(env, enumClass, className));
    if (env->ExceptionCheck() || !values) return nullptr;
    for (jsize i = 0; i < env->GetArrayLength(values.get()); ++i) {
        ScopedLocalRef<jobject> element(env, env->GetObjectArrayElement(values.get(), i));
        if (GetFieldValue(env, element.get(), field, signature) == value) return element.release();
        if (env->ExceptionCheck()) return nullptr;
    }
    return nullptr;
}

}  // namespace kx
