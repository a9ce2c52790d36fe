// The device-information record between its C layout and KxCameraControlDefines$KX_CC_DEVICE_INFO.
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kxcc.h"

namespace kx {

// Both ways stop at the first field the Java objects lack, with its lookup error pending, and
// answer ERR_PARAMETER; and at a String the JVM has no memory for, with its error pending, and
// answer ERR_UNKNOWN. The fields before stay converted.

// Fills the header fields and the nested object that transportLayerType selects; a type outside
// the table, or a null nested object, leaves the target with the header only. 0, or a status above.
jint CopyDeviceInfoToJava(JNIEnv* env, const KX_CC_DEVICE_INFO* record, jobject target);

// Rebuilds a zero-filled C record from the Java object: 0, ERR_PARAMETER for a null record,
// ERR_SUPPORT for a transport type outside the table (the header is written by then), or a
// status above.
jint CopyDeviceInfoFromJava(JNIEnv* env, jobject source, KX_CC_DEVICE_INFO* record);

// The same for a GigE description only: the header, and the GigE layout when the nested gigEInfo
// object is there (*nested tells whether it was). ERR_SUPPORT for a transportLayerType outside
// the GigE values, with the header written and nothing else read.
jint CopyGigEDeviceInfoFromJava(JNIEnv* env, jobject source, KX_CC_DEVICE_INFO* record, bool* nested);

// A text field of `width` bytes as a new String, the way the copies above make it: bounded by the
// field (and by 64 bytes), for `checked` cut to its valid UTF-8 prefix, then NewStringUTF.
jstring DeviceTextToJava(JNIEnv* env, const uint8_t* at, size_t width, bool checked);

// The rows toward Java as the Java reader describes its own: "header:name=R,...;object/type...:...",
// R a rule's letter; appends each row's offset and width to `places`, in the same order.
std::string DescribeDeviceRecord(std::vector<jint>& places);

}  // namespace kx
