// The java.util.ArrayList results the library builds or extends.
#pragma once

#include <jni.h>

#include "core/jni_helpers.h"

namespace kx {

// An ArrayList being filled: a new one (Create) or the caller's (Extend), with add() found once.
// Every step answers false with the JVM's exception pending (or, for a class or method that
// cannot be found, its lookup error), so the caller returns at once.
class ListBuilder {
  public:
    explicit ListBuilder(JNIEnv* env) : env_(env), list_(env, nullptr) {}

    // What Create or Extend failed at: a class or method not found, or the new list not made.
    enum class Failure { None, Lookup, NewList };
    Failure failure() const { return failure_; }

    bool Create();
    // Appends to `list`, which the caller still owns.
    bool Extend(jobject list);
    // `added`, when given, receives what add() answered.
    bool Add(jobject element, jboolean* added = nullptr);
    // Adds each element in order through the list's own add(), as Add does, in one call into Java
    // (Collections.addAll); an exception thrown by an add() ends it there.
    bool AddAll(jobjectArray elements);
    // The new list as a local reference the caller returns.
    jobject release() { return list_.release(); }

  private:
    bool FindAdd(jclass listClass);

    JNIEnv* env_;
    ScopedLocalRef<jobject> list_;
    jobject target_ = nullptr;
    jmethodID add_ = nullptr;
    Failure failure_ = Failure::None;
};

}  // namespace kx
