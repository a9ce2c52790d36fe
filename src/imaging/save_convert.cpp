// Saving images into an array or a file, converting pixels, and decoding HB frames: one table of
// fields per record.
#include <cstdint>
#include <iterator>

#include "core/trace.h"
#include "imaging/records.h"
#include "kxcc.h"
#include "natives.h"

namespace kx::imaging {
namespace {

// Into an array: the encoded length comes back whatever the SDK answers, so that a caller learns
// the size an image needs from a call with a short or null array.
template <typename R, const char* kSizeSignature>
struct SaveToArray {
    // Rows are read from top to bottom, and the first refusal ends the call before the SDK is
    // reached. With a 100-byte `data`, a `dataLen` of 120 is refused and 80 is accepted. The
    // capacity of `imageBuffer` has no Java field of its own: the array's real length goes to
    // nBufferSize, and a null array leaves both address and capacity zero.
    static constexpr In kIn[] = {
        Bytes("data", KX_AT(R, pData)),
        StatedLength("dataLen", KX_AT(R, nDataLen), "data"),
        Number("width", kSizeSignature, KX_AT(R, nWidth)),
        Number("height", kSizeSignature, KX_AT(R, nHeight)),
        OptionalBytes("imageBuffer", KX_AT(R, pImageBuffer), offsetof(R, nBufferSize)),
        Number("jpgQuality", "I", KX_AT(R, nJpgQuality)),
        Number("methodValue", "I", KX_AT(R, nMethodValue)),
        PixelByName("pixelType", KX_AT(R, enPixelType)),
        Enum("imageType", java::kSaveImageType, KX_AT(R, enImageType)),
    };
    // The record starts zeroed and this row is written back even after an SDK error, so `imageLen`
    // becomes 0 when the SDK leaves nImageLen untouched. An earlier value in the Java object does
    // not survive.
    static constexpr Out kOut[] = {{"imageLen", "I", KX_AT(R, nImageLen), To::Number, Way::ToJava}};
};

// A string literal cannot be a template argument, so the signatures are named arrays with static
// storage.
constexpr char kShort[] = "S";
constexpr char kInt[] = "I";
using Save = SaveToArray<KX_SAVE_IMAGE_PARAM, kShort>;
using SaveEx3 = SaveToArray<KX_SAVE_IMAGE_PARAM_EX3, kInt>;

// Runs after the write-back, so a failed write-back is still traced, with the SDK's status and not
// the one Java receives. The cast holds only for a table whose record is KX_SAVE_IMAGE_PARAM.
void TraceSaved(const uint8_t* bytes, int status) {
    auto r = reinterpret_cast<const KX_SAVE_IMAGE_PARAM*>(bytes);
    TraceSink(Trace::Short, "nSrcImgSize: %d, nBufferSize: %d, nDstImgSize: %d, nRet: %#x!\n", r->nDataLen,
              r->nBufferSize, r->nImageLen, static_cast<unsigned>(status));
}

// Runs once the record is filled and before the SDK call, so a refused request leaves no such
// line.
void TraceQuality(const uint8_t* bytes) {
    TraceSink(Trace::Short, "jpg quality: %d\n",
              reinterpret_cast<const KX_SAVE_IMAGE_PARAM_EX3*>(bytes)->nJpgQuality);
}

// The null pointer fills the before-call place, which puts TraceSaved after the call. The table
// keeps the address of its rows and does not copy them, so they must live as long as it does.
const RecordTable kSave(KX_JAVA_NESTED("KX_SAVE_IMAGE_PARAM"), Save::kIn, Save::kOut, WriteBack::Always, nullptr,
                        TraceSaved);
const RecordTable kSaveEx3(KX_JAVA_NESTED("KX_SAVE_IMAGE_PARAM_EX3"), SaveEx3::kIn, SaveEx3::kOut, WriteBack::Always,
                           TraceQuality);

// Into a file: the path is copied into the record's own field, or lent by address.
using ToFile = KX_SAVE_IMAGE_TO_FILE_PARAM;
// The path must fit the record's own field together with its closing zero: a field of 256 bytes
// would take a path of 255 bytes and refuse one of 256.
constexpr In kToFile[] = {
    Bytes("data", KX_AT(ToFile, pData)),
    StatedLength("dataLen", KX_AT(ToFile, nDataLen), "data"),
    Number("width", "S", KX_AT(ToFile, nWidth)),
    Number("height", "S", KX_AT(ToFile, nHeight)),
    Number("jpgQuality", "I", KX_AT(ToFile, nJpgQuality)),
    Number("methodValue", "I", KX_AT(ToFile, nMethodValue)),
    PathCopy("imagePath", KX_AT(ToFile, pImagePath)),
    Enum("pixelType", java::kPixelType, KX_AT(ToFile, enPixelType)),
    Enum("imageType", java::kSaveImageType, KX_AT(ToFile, enImageType)),
};

using ToFileEx = KX_SAVE_IMAGE_TO_FILE_PARAM_EX;
// Only the address of the path goes into the record, so its length is not bound by the member's
// width. The bytes belong to the `Lent` in CallWithRecord, which outlives the SDK call.
constexpr In kToFileEx[] = {
    Bytes("data", KX_AT(ToFileEx, pData)),
    StatedLength("dataLen", KX_AT(ToFileEx, nDataLen), "data"),
    Number("width", "I", KX_AT(ToFileEx, nWidth)),
    Number("height", "I", KX_AT(ToFileEx, nHeight)),
    Number("jpgQuality", "I", KX_AT(ToFileEx, nJpgQuality)),
    Number("methodValue", "I", KX_AT(ToFileEx, nMethodValue)),
    PathChars("imagePath", KX_AT(ToFileEx, pImagePath)),
    Enum("pixelType", java::kPixelType, KX_AT(ToFileEx, enPixelType)),
    Enum("imageType", java::kSaveImageType, KX_AT(ToFileEx, enImageType)),
};

// This constructor sets WriteBack::Never: no field of the request changes, and the SDK's status is
// the answer once the record is filled.
const RecordTable kSaveToFile(KX_JAVA_NESTED("KX_SAVE_IMAGE_TO_FILE_PARAM"), kToFile);
const RecordTable kSaveToFileEx(KX_JAVA_NESTED("KX_SAVE_IMAGE_TO_FILE_PARAM_EX"), kToFileEx);

// Conversion: the converted length comes back on success only.
template <typename R, const char* kSizeSignature, const char* kClass>
struct Convert {
    // The sizes and formats come first, so a refusal there ends the fill before an array is
    // borrowed. The capacity of `dstBuffer` is the array's own length: an array of 4096 bytes puts
    // 4096 into nDstBufferSize.
    static constexpr In kIn[] = {
        Number("width", kSizeSignature, KX_AT(R, nWidth)),
        Number("height", kSizeSignature, KX_AT(R, nHeight)),
        Enum("srcPixelType", java::kPixelType, KX_AT(R, enSrcPixelType)),
        Enum("dstPixelType", java::kPixelType, KX_AT(R, enDstPixelType)),
        Bytes("srcData", KX_AT(R, pSrcData)),
        StatedLength("srcDataLen", KX_AT(R, nSrcDataLen), "srcData"),
        Bytes("dstBuffer", KX_AT(R, pDstBuffer), offsetof(R, nDstBufferSize)),
    };
    static constexpr Out kOut[] = {{"dstLen", "I", KX_AT(R, nDstLen), To::Number, Way::ToJava}};
    // Each instantiation has its own table, because field IDs belong to one Java class. kIn and
    // kOut must be declared above it, since the constructor deduces their row counts. Its
    // initialization has no fixed order among other statics, so no static initializer may rely on
    // it.
    static inline const RecordTable kTable{kClass, kIn, kOut, WriteBack::OnSuccess};
};

constexpr char kConvertClass[] = KX_JAVA_NESTED("KX_CC_PIXEL_CONVERT_PARAM");
constexpr char kConvertExClass[] = KX_JAVA_NESTED("KX_CC_PIXEL_CONVERT_PARAM_EX");
using ConvertShort = Convert<KX_CC_PIXEL_CONVERT_PARAM, kShort, kConvertClass>;
using ConvertInt = Convert<KX_CC_PIXEL_CONVERT_PARAM_EX, kInt, kConvertExClass>;

// Decoding: geometry, length, the frame's values and its format come back on success.
using Decode = KX_CC_HB_DECODE_PARAM;
// Both lengths are stated by Java and may be smaller than their arrays. With a `pDstBuf` of 4096
// bytes, an `nDstBufSize` of 1000 is accepted and limits what the SDK is told, while 5000 is
// refused.
constexpr In kDecodeIn[] = {
    Bytes("pSrcBuf", KX_AT(Decode, pSrcBuf)),
    StatedLength("nSrcLen", KX_AT(Decode, nSrcLen), "pSrcBuf"),
    Bytes("pDstBuf", KX_AT(Decode, pDstBuf)),
    StatedLength("nDstBufSize", KX_AT(Decode, nDstBufSize), "pDstBuf"),
};
// A null `stFrameSpecInfo` is refused only here, after decoding has succeeded, and that refusal
// replaces the SDK's 0 as the answer. A format without a matching constant is no error:
// `enDstPixelType` then keeps its earlier value.
constexpr Out kDecodeOut[] = {
    {"nWidth", "I", KX_AT(Decode, nWidth), To::Number, Way::ToJava},
    {"nHeight", "I", KX_AT(Decode, nHeight), To::Number, Way::ToJava},
    {"nDstBufLen", "I", KX_AT(Decode, nDstBufLen), To::Number, Way::ToJava},
    {"stFrameSpecInfo", java::kFrameSpecInfoSig, KX_AT(Decode, stFrameSpecInfo), To::FrameValues, Way::ToJava},
    {"enDstPixelType", java::kPixelTypeSig, KX_AT(Decode, enDstPixelType), To::PixelConstant, Way::ToJava},
};
const RecordTable kDecode(KX_JAVA_NESTED("KX_CC_HB_DECODE_PARAM"), kDecodeIn, kDecodeOut, WriteBack::OnSuccess);

}  // namespace
}  // namespace kx::imaging

using kx::imaging::CallWithRecord;

// CallWithRecord takes the record type from the SDK function, while the offsets come from the
// table. The compiler does not compare the two, so a function and its table must be changed
// together.
jint kx::natives::SaveImage(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::kSave, KX_CC_SaveImageEx2);
}

jint kx::natives::SaveImageEx3(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::kSaveEx3, KX_CC_SaveImageEx3);
}

// The handle is tested before the request, so a call with both null answers ERR_HANDLE.
jint kx::natives::SaveImageToFile(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::kSaveToFile, KX_CC_SaveImageToFile);
}

jint kx::natives::SaveImageToFileEx(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::kSaveToFileEx, KX_CC_SaveImageToFileEx);
}

// The converted bytes reach `dstBuffer` when `Lent` releases the array on return, after `dstLen`
// is written. The release does not depend on the status, so a failed call can also leave changed
// bytes there.
jint kx::natives::ConvertPixelType(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::ConvertShort::kTable, KX_CC_ConvertPixelType);
}

jint kx::natives::ConvertPixelTypeEx(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::ConvertInt::kTable, KX_CC_ConvertPixelTypeEx);
}

jint kx::natives::HbDecode(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::kDecode, KX_CC_HB_Decode);
}
