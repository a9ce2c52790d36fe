/*
 * Copies records between C memory and Java objects by walking a table of fields, and makes the
 * Java objects that hold records and SDK handles. Both copy directions reach a member by its byte
 * offset alone, so the caller must pair each table with the right record type. A Handle is made as
 * an ordinary record object first and then given the SDK pointer as a long.
 */
#include "interfaces/objects.h"

#include <cstring>
#include <string>

#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/status.h"

namespace kx {

bool RecordToJava(JNIEnv* env, const void* record, const RecordField* fields, size_t count, jobject target) {
    auto bytes = static_cast<const char*>(record);
    ObjectFields object(env, target);
    for (size_t i = 0; i < count; ++i) {
        const RecordField& f = fields[i];
        const char* at = bytes + f.offset;
        if (f.text) {
            // The width bounds the search for the zero: a 4-byte field holding ABCD with no zero
            // gives "ABCD" and nothing beyond it.
            std::string bounded(at, strnlen(at, f.width));
            ScopedLocalRef<jstring> s(env, env->NewStringUTF(bounded.c_str()));
            if (!s) return false;
            object.SetObject(f.name, java::kStringSig, s.get());
        } else {
            uint32_t v;
            std::memcpy(&v, at, sizeof v);
            object.Set(f.name, "I", v);
        }
        // Checked after each field, because the next turn makes JNI calls that are not allowed
        // with an exception pending.
        if (env->ExceptionCheck()) return false;
    }
    return true;
}

void RecordFromJava(JNIEnv* env, jobject source, const RecordField* fields, size_t count, void* record) {
    auto bytes = static_cast<char*>(record);
    for (size_t i = 0; i < count; ++i) {
        const RecordField& f = fields[i];
        if (f.text) {
            CopyStringField(env, source, f.name, bytes + f.offset, f.width);
        } else {
            // The bits are kept, so a Java int of -1 is stored as 0xFFFFFFFF.
            uint32_t v = static_cast<uint32_t>(GetFieldValue(env, source, f.name, "I"));
            std::memcpy(bytes + f.offset, &v, sizeof v);
        }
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
