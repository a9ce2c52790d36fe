// The frame-information record between its C layout and KxCameraControlDefines$KX_FRAME_OUT_INFO,
// and the SDK's table of unparsed chunks as KX_CHUNK_DATA_CONTENT objects.
//
// These routines also run on SDK threads that never return to Java, so they delete every local
// reference they make. A status of theirs follows one convention: ERR_PARAMETER when the Java
// objects lack a field, method or class they need (the lookup error is cleared), ERR_UNKNOWN
// when Java code they called threw (the exception stays pending for the caller's Java).
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>

#include "kxcc.h"

namespace kx {

// Writes every field of the record into `target`; "UnparsedChunkNum" only when `withChunkCount`.
// A pixel format without an enum constant leaves "pixelType" as it was. 0, or ERR_PARAMETER
// after the first field that could not be written (those before it keep their new values).
jint CopyFrameInfoToJava(JNIEnv* env, const KX_FRAME_OUT_INFO* record, jobject target, bool withChunkCount);
// The same with the KxGvspPixelType class supplied, for callers that hold it (SDK threads, where
// FindClass may not see the application's classes); a null class leaves "pixelType" unchanged.
// `targetClass`, when given, is the class `target` was made from, so that it need not be asked.
// Both call no Java code and return with no exception pending.
jint CopyFrameInfoToJava(JNIEnv* env, const KX_FRAME_OUT_INFO* record, jobject target, bool withChunkCount,
                         jclass pixelTypeClass, jclass targetClass = nullptr);

// The record's numeric fields as 64-bit carriers (the C field's bits zero-extended), in the order
// of its table without the pixel type and the chunk count: the order in which the Java writer of
// the image callback (ImageDelivery) takes them. Fills kFrameInfoCarriers values of `out`.
constexpr size_t kFrameInfoCarriers = 27;
void FrameInfoCarriers(const KX_FRAME_OUT_INFO* record, jlong* out);

// The inverse for a record Java read (ImageDelivery.carriersOf): a zeroed record rebuilt from
// kFrameInfoCarriers values and the pixel type's getnValue(), as CopyFrameInfoFromJava builds it.
void FrameInfoFromCarriers(const jlong* carriers, int32_t pixelType, KX_FRAME_OUT_INFO* record);

// The record as the Java writer of a fetched frame (ImageDelivery.fillWithChunkCount) takes it:
// true, with kFrameInfoCarriers values in `carriers` and *pixelType the ordinal of the constant to
// store (-1: the field is kept), when that writer's result is the field-by-field copy's: a record
// without chunks and a pixel type answered from the enum's constant table. False, with nothing
// done, otherwise.
bool FrameInfoForJavaWriter(JNIEnv* env, const KX_FRAME_OUT_INFO* record, jlong* carriers, jint* pixelType);

// Writes the per-frame values that the decoder reports into a KX_CC_FRAME_SPEC_INFO object, by the
// rows of the frame record that carry the same values. 0, or ERR_PARAMETER after the first field
// that could not be written.
jint CopyFrameSpecInfoToJava(JNIEnv* env, const KX_CC_FRAME_SPEC_INFO* values, jobject target);

// How the chunk table reaches Java.
enum class ChunkPolicy {
    RefusePresetArray,      // list "chuckInfos"; a constructor that already sets "ChunkData" is refused
    ReuseOrReplaceArray,    // list "chuckInfos"; an array the constructor sets is filled (or replaced if too
                            // short)
    FirstIntoCallersArray,  // the one object "chuckInfo", the first chunk only, into the array it holds
};

// Copies the record's chunks (none when "UnparsedChunkNum" is 0, and then nothing is touched).
// 0, ERR_PARAMETER (no list; no array under FirstIntoCallersArray; an array already present under
// RefusePresetArray),
// ERR_RESOURCE (no chunk table or payload from the SDK, or no memory for an array), or the
// convention above.
jint CopyChunksToJava(JNIEnv* env, const KX_FRAME_OUT_INFO* record, jobject target, ChunkPolicy policy);

// Rebuilds a zeroed record from `source`; the chunk count and table stay zero. 0, ERR_PARAMETER
// (null "pixelType" among others), or ERR_UNKNOWN with getnValue's exception pending.
jint CopyFrameInfoFromJava(JNIEnv* env, jobject source, KX_FRAME_OUT_INFO* record);

}  // namespace kx
