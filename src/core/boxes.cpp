/*
 * Decides whether a box passed in from Java may be overwritten in place. Integers and Booleans the
 * JVM shares are refused by object identity, not by value, and an object of another class is
 * accepted. Zero means accepted.
 */
#include "core/boxes.h"

#include "core/ids.h"
#include "core/java_names.h"
#include "core/jni_helpers.h"
#include "core/status.h"

namespace kx {
namespace {

// Boxes the same number again and compares identity: for 5, `valueOf` returns the cached object,
// so that one matches while a separately constructed Integer holding 5 does not. For 1000 it
// normally allocates, so nothing matches.
bool IsCachedInteger(JNIEnv* env, jclass integer, jobject box) {
    jfieldID value = ids::FieldId(env, integer, "value", "I");
    jmethodID valueOf = ids::StaticMethodId(env, integer, "valueOf", java::kIntegerValueOfSig);
    if (value == nullptr || valueOf == nullptr) return false;
    ScopedLocalRef<jobject> canonical(env, env->CallStaticObjectMethod(integer, valueOf, env->GetIntField(box, value)));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();  // valueOf only allocates; a box it cannot make is not a cached one
        return false;
    }
    return canonical && env->IsSameObject(canonical.get(), box);
}

// Only the two static constants count; a separately constructed Boolean passes.
bool IsBooleanConstant(JNIEnv* env, jclass boolean, jobject box) {
    for (const char* name : {"TRUE", "FALSE"}) {
        jfieldID id = ids::StaticFieldId(env, boolean, name, java::kBooleanSig);
        if (id == nullptr) return false;
        ScopedLocalRef<jobject> constant(env, env->GetStaticObjectField(boolean, id));
        if (env->IsSameObject(constant.get(), box)) return true;
    }
    return false;
}

}  // namespace

jint RefuseSharedBox(JNIEnv* env, jobject box) {
    if (box == nullptr) return ERR_PARAMETER;
    ScopedLocalRef<jclass> integer(env, ids::FindClass(env, java::kInteger));
    if (integer && env->IsInstanceOf(box, integer.get()))
        return IsCachedInteger(env, integer.get(), box) ? ERR_PARAMETER : 0;
    ScopedLocalRef<jclass> boolean(env, ids::FindClass(env, java::kBoolean));
    if (boolean && env->IsInstanceOf(box, boolean.get()))
        return IsBooleanConstant(env, boolean.get(), box) ? ERR_PARAMETER : 0;
    return 0;
}

}  // namespace kx
