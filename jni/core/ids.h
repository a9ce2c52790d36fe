// Identifiers found once. The classes of the Java API, and the java.lang and java.util classes
// the library uses, are found when the library loads and kept with a global reference; the field
// and method IDs of exactly those classes are found at their first use and kept. Any other class
// (a subclass that may hide a field, a class the caller chose where Object is taken) is served
// by the lookup by name at every use, so the results are those of a lookup at every use.
#pragma once

#include <jni.h>

namespace kx::ids {

// Finds the known classes with the loader that loads the library. Called from JNI_OnLoad; a
// class that cannot be found leaves its lookups by name, and the load never fails for it.
void FindKnownClasses(JNIEnv* env);

// As env->FindClass: a local reference the caller deletes, or null with the error pending.
jclass FindClass(JNIEnv* env, const char* name);
// The cache's own global reference to the known class of that name (the caller keeps and deletes
// nothing), or null when the class is not known.
jclass KnownClass(const char* name);
// As the JNI lookups of the same name: null with NoSuchFieldError/NoSuchMethodError pending.
// `known`, when given, carries between lookups on one class the known class it was found to be.
jfieldID FieldId(JNIEnv* env, jclass cls, const char* name, const char* signature, jclass* known = nullptr);
jmethodID MethodId(JNIEnv* env, jclass cls, const char* name, const char* signature);
jfieldID StaticFieldId(JNIEnv* env, jclass cls, const char* name, const char* signature);
jmethodID StaticMethodId(JNIEnv* env, jclass cls, const char* name, const char* signature);

// The known class `cls` is exactly, as the global reference the cache keeps; null for any other.
jclass KnownClassOf(JNIEnv* env, jclass cls);

}  // namespace kx::ids
