/*
 * Writes a primitive result into an existing java.lang box through JNI field access, so the
 * caller's own object changes in place.
 */
#include "features/outputs.h"

#include "core/ids.h"
#include "core/jni_helpers.h"

namespace kx {

void WriteBoxValue(JNIEnv* env, jobject box, const char* boxClass, char type, uint64_t bits) {
    // The type letter doubles as the field's JNI signature: 'I' becomes "I".
    const char signature[] = {type, '\0'};
    ScopedLocalRef<jclass> cls(env, ids::FindClass(env, boxClass));
    jfieldID value = cls ? ids::FieldId(env, cls.get(), "value", signature) : nullptr;
    cls.reset();
    if (value == nullptr) return;  // the JDK's own box classes always have it
    switch (type) {
        case 'I':
            // Only the low 32 bits survive: 0x100000002 is stored as 2.
            env->SetIntField(box, value, static_cast<jint>(static_cast<uint32_t>(bits)));
            return;
        case 'F':
            env->SetFloatField(box, value, FloatFromBits(bits));
            return;
        case 'Z':
            env->SetBooleanField(box, value, static_cast<jboolean>(bits & 0xFF));
            return;
    }
}

}  // namespace kx
