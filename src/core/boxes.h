// Output boxes: objects whose field "value" the library overwrites with a result.
#pragma once

#include <jni.h>

namespace kx {

// ERR_PARAMETER when `box` is a java.lang.Integer or java.lang.Boolean that the JVM shares
// (an Integer from the valueOf cache, Boolean.TRUE or Boolean.FALSE): writing its value would
// change that number for every user in the process. 0 otherwise. Every writer of a box's
// "value" asks this first, before the SDK is called.
jint RefuseSharedBox(JNIEnv* env, jobject box);

}  // namespace kx
