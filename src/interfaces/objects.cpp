#include "interfaces/objects.h"

#include <cstring>
#include <string>

#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/status.h"

namespace kx {

bool RecordToJava(JNIEnv* env, const void* record, const ObjectRecord& rows, jobject target) {
    auto bytes = static_cast<const char*>(record);
    ObjectFields object(env, target, rows.table);
    for (size_t i = 0; i < rows.count; ++i) {
        const ObjectField& f = rows.fields[i];
        const char* at = bytes + f.offset;
        if (f.rule == ObjectRule::Text) {
            std::string bounded(at, strnlen(at, f.width));
            ScopedLocalRef<jstring> s(env, env->NewStringUTF(bounded.c_str()));
            if (!s) return false;
            object.SetAt(i, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(s.get())));
        } else {
            object.SetAt(i, LoadBits(at, sizeof(uint32_t)));
        }
        if (env->ExceptionCheck()) return false;
    }
    return true;
}

void RecordFromJava(JNIEnv* env, jobject source, const ObjectRecord& rows, void* record) {
    auto bytes = static_cast<char*>(record);
    ObjectFields object(env, source, rows.table);
    for (size_t i = 0; i < rows.count; ++i) {
        const ObjectField& f = rows.fields[i];
        if (f.rule == ObjectRule::Text) {
            ScopedLocalRef<jstring> s(env, static_cast<jstring>(object.GetObjectAt(i)));
            if (env->ExceptionCheck()) return;
            CopyStringInto(env, s.get(), bytes + f.offset, f.width);
        } else {
            StoreBits(bytes + f.offset, sizeof(uint32_t), object.GetAt(i));
        }
        if (env->ExceptionCheck()) return;
    }
}

jint NewRecordObject(JNIEnv* env, const char* className, jobject* out) {
    *out = nullptr;
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, className));
    if (!cls) return ERR_LOOKUP;
    jmethodID init = ids::MethodId(env, cls.get(), java::kInit, java::kNoArgsSig);
    if (init == nullptr) return ERR_LOOKUP;
    ScopedLocalRef<jobject> object(env, env->NewObject(cls.get(), init));
    if (!object || env->ExceptionCheck()) return ERR_RESOURCE;
    *out = object.release();
    return 0;
}

jint NewHandleObject(JNIEnv* env, void* sdkHandle, jobject* out) {
    jint status = NewRecordObject(env, java::kHandle, out);
    if (status != 0) return status;
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, java::kHandle));
    jfieldID field = cls ? ids::FieldId(env, cls.get(), "handle", "J") : nullptr;
    if (field == nullptr) {
        // A Handle without its pointer is useless to the caller, so a failure leaves *out null.
        env->DeleteLocalRef(*out);
        *out = nullptr;
        return ERR_LOOKUP;
    }
    env->SetLongField(*out, field, PointerToLong(sdkHandle));
    return 0;
}

}  // namespace kx
