// Frames converted for display: 24-bit RGB or BGR from the SDK, and complete BMP images.
#include "acquisition/bitmaps.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "acquisition/fetch_buffer.h"
#include "acquisition/frame_info.h"
#include "core/fields.h"
#include "core/jni_helpers.h"
#include "core/status.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

constexpr uint32_t kHeadersLength = 14 + 40;  // file and information headers, no colour table
constexpr uint32_t kColourTableLength = 256 * 4;

void Put16(uint8_t* at, uint32_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* at, uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
}

using FetchFn = int (*)(void*, unsigned char*, unsigned int, KX_FRAME_OUT_INFO*, unsigned int);

jint GetConvertedImage(JNIEnv* env, jobject handle, jbyteArray data, jobject info, jint timeout,
                       FetchFn convert) {
    if (handle == nullptr) return ERR_HANDLE;
    if (data == nullptr || info == nullptr || timeout < 0) return ERR_PARAMETER;
    void* sdkHandle = GetSdkHandle(env, handle);
    KX_FRAME_OUT_INFO record;
    std::memset(&record, 0, sizeof record);
    const jsize length = env->GetArrayLength(data);
    FetchBuffer fetched(static_cast<size_t>(length));
    if (!fetched) return NoMemoryForFetch(env);
    uint8_t* buffer = fetched.get();
    int status = convert(sdkHandle, buffer, static_cast<unsigned int>(length), &record,
                         static_cast<unsigned int>(timeout));
    // The array receives the converted frame only when there is one; a failure leaves it as it was.
    if (status == 0) CopyDeliveredBytes(env, data, length, buffer, record.frameLen);
    // Also on failure: Java then sees the zeroed record, or what the SDK left in it.
    if (jint failed = CopyFrameInfoToJava(env, &record, info, true)) return failed;
    if (record.UnparsedChunkNum == 0) return status;
    if (jint failed = CopyChunksToJava(env, &record, info, ChunkPolicy::ReuseOrReplaceArray)) return failed;
    return status;
}

// Writes into "frameLen" the size the caller's array must have, and refuses the call.
jint RefuseShortArray(JNIEnv* env, jobject info, uint64_t needed) {
    SetFieldValue(env, info, "frameLen", "I", std::min<uint64_t>(needed, UINT32_MAX));
    return ClearLookupFailure(env) ? ERR_PARAMETER : ERR_BUFFER;
}

// RGB to BGR in place. Rows are unpadded, so pixel (r, c) is pixel r × width + c; only pixels
// wholly inside `room` are touched, whatever size a failed fetch left in the record.
void SwapRedAndBlue(uint8_t* pixels, uint32_t room, uint16_t width, uint16_t height) {
    uint64_t count = std::min<uint64_t>(static_cast<uint64_t>(width) * height, room / 3);
    for (uint64_t i = 0; i < count; ++i) std::swap(pixels[3 * i], pixels[3 * i + 2]);
}

// A one-byte probe measures the waiting frame; the headers are written for it, and a fetch with
// time-out 0 takes that very frame into the room behind them.
jint GetBitmap(JNIEnv* env, jobject handle, jbyteArray data, jobject info, jint timeout) {
    if (handle == nullptr) return ERR_HANDLE;
    if (data == nullptr || info == nullptr || timeout < 0) return ERR_PARAMETER;
    const uint32_t length = static_cast<uint32_t>(env->GetArrayLength(data));
    void* sdkHandle = GetSdkHandle(env, handle);
    FetchBuffer fetched(length);
    if (!fetched) return NoMemoryForFetch(env);
    uint8_t* bytes = fetched.get();

    unsigned char probeByte = 0;
    KX_FRAME_OUT_INFO record;
    std::memset(&record, 0, sizeof record);
    int probe =
        KX_CC_GetOneFrameTimeout(sdkHandle, &probeByte, 1, &record, static_cast<unsigned int>(timeout));
    if (jint failed = CopyFrameInfoToJava(env, &record, info, true)) return failed;
    if (jint failed = CopyChunksToJava(env, &record, info, ChunkPolicy::FirstIntoCallersArray)) return failed;
    if (probe != ERR_BUFFER) return probe;
    if (length < record.frameLen) return RefuseShortArray(env, info, record.frameLen);
    // The raw frame may be smaller than its 24-bit bitmap: the headers and every pixel the colour
    // swap may touch must lie inside the array before anything is written.
    const uint64_t bitmapSize = kHeadersLength + 3ull * record.width * record.height;
    if (length < bitmapSize) return RefuseShortArray(env, info, bitmapSize);

    uint32_t headerLength = 0;
    const BmpParams params{record.width, record.height, 24};
    if (jint failed = BuildBmpHeader(bytes, &headerLength, &params)) return failed;
    const bool rgb8 = record.pixelType == KXCC_PIXEL_RGB8;
    FetchFn fetch = rgb8 ? KX_CC_GetOneFrameTimeout : KX_CC_GetImageForBGR;
    int status = fetch(sdkHandle, bytes + headerLength, length - headerLength, &record, 0);

    KX_FRAME_OUT_INFO shown = record;
    shown.frameLen = headerLength + record.frameLen;  // Java sees the size of the whole bitmap
    if (jint failed = CopyFrameInfoToJava(env, &shown, info, false)) return failed;
    if (jint failed = CopyChunksToJava(env, &record, info, ChunkPolicy::FirstIntoCallersArray)) return failed;
    if (status != 0) return status;  // the array stays as it was
    if (rgb8) SwapRedAndBlue(bytes + headerLength, length - headerLength, record.width, record.height);
    // The headers and the pixel area: everything the bitmap holds, and nothing past the array.
    CopyDeliveredBytes(env, data, static_cast<jsize>(length), bytes, shown.frameLen);
    return status;
}

}  // namespace

jint BuildBmpHeader(uint8_t* dest, uint32_t* headerLength, const BmpParams* params) {
    if (dest == nullptr || headerLength == nullptr || params == nullptr) return ERR_PARAMETER;
    if (params->width == 0 || params->height == 0) return ERR_PARAMETER;
    uint32_t bytesPerPixel;
    uint32_t length = kHeadersLength;
    switch (params->bitsPerPixel) {
        case 8:
            bytesPerPixel = 1;
            length += kColourTableLength;
            break;
        case 16:
            bytesPerPixel = 2;
            break;
        case 24:
            bytesPerPixel = 3;
            break;
        default:
            return ERR_SUPPORT;
    }
    // bfSize and biSizeImage are 32-bit, biWidth and biHeight signed 32-bit.
    const uint64_t imageSize = static_cast<uint64_t>(params->width) * params->height * bytesPerPixel;
    if (params->width > INT32_MAX || params->height > INT32_MAX || length + imageSize > UINT32_MAX)
        return ERR_PARAMETER;

    std::memset(dest, 0, length);
    dest[0] = 'B';
    dest[1] = 'M';
    Put32(dest + 2, length + static_cast<uint32_t>(imageSize));
    Put32(dest + 10, length);
    Put32(dest + 14, 40);
    Put32(dest + 18, params->width);
    Put32(dest + 22, static_cast<uint32_t>(-static_cast<int64_t>(params->height)));  // rows run top-down
    Put16(dest + 26, 1);
    Put16(dest + 28, params->bitsPerPixel);
    Put32(dest + 34, static_cast<uint32_t>(imageSize));
    if (params->bitsPerPixel == 8) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint8_t* entry = dest + kHeadersLength + 4 * i;  // blue, green, red, reserved: a grey ramp
            entry[0] = entry[1] = entry[2] = static_cast<uint8_t>(i);
        }
    }
    *headerLength = length;
    return 0;
}

}  // namespace kx

jint kx::natives::GetImageForRGB(JNIEnv* env, jclass, jobject handle, jbyteArray data, jint, jobject info,
                                 jint timeout) {
    return kx::GetConvertedImage(env, handle, data, info, timeout, KX_CC_GetImageForRGB);
}

jint kx::natives::GetImageForBGR(JNIEnv* env, jclass, jobject handle, jbyteArray data, jint, jobject info,
                                 jint timeout) {
    return kx::GetConvertedImage(env, handle, data, info, timeout, KX_CC_GetImageForBGR);
}

jint kx::natives::GetBitmapTimeout(JNIEnv* env, jclass, jobject handle, jbyteArray data, jobject info,
                                   jint timeout) {
    return kx::GetBitmap(env, handle, data, info, timeout);
}
