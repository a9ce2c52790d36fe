// Rotation, flips, contrast, gamma and lens-shading correction: one table of fields per record.
#include <cstdint>
#include <iterator>

#include "core/forward.h"
#include "core/java_names.h"
#include "imaging/records.h"
#include "kxcc.h"
#include "natives.h"

namespace kx::imaging {
namespace {

// Rotation and flip share their record; only the enum of the operation differs.
using Turn = KX_CC_ROTATE_IMAGE_PARAM;
// The operation's enum value goes to the offset of enRotationAngle for flips too. This holds only
// while the record KX_CC_FlipImage takes has the same layout as `Turn`.
template <const char* kClass, const char* kOperation, const char* kOperationClass>
struct Transform {
    // `nDstBufLen` is an output that is also read: the request's value goes to the SDK without a
    // test against the array. The tested capacity is `nDstBufSize`, which may not exceed the
    // length of `pDstBuf`.
    static constexpr In kIn[] = {
        Enum("enPixelType", java::kPixelType, KX_AT(Turn, enPixelType)),
        Number("nWidth", "I", KX_AT(Turn, nWidth)),
        Number("nHeight", "I", KX_AT(Turn, nHeight)),
        Bytes("pSrcData", KX_AT(Turn, pSrcData)),
        StatedLength("nSrcDataLen", KX_AT(Turn, nSrcDataLen), "pSrcData"),
        Bytes("pDstBuf", KX_AT(Turn, pDstBuf)),
        Number("nDstBufLen", "I", KX_AT(Turn, nDstBufLen)),
        StatedLength("nDstBufSize", KX_AT(Turn, nDstBufSize), "pDstBuf"),
        Enum(kOperation, kOperationClass, KX_AT(Turn, enRotationAngle)),
    };
    // Width and height replace the request's own values after a success, so a request object used
    // again starts from the geometry the SDK left. After a failure all three fields keep what Java
    // put there.
    static constexpr Out kOut[] = {
        {"nDstBufLen", "I", KX_AT(Turn, nDstBufLen), To::Number, Way::ToJava},
        {"nWidth", "I", KX_AT(Turn, nWidth), To::Number, Way::ToJava},
        {"nHeight", "I", KX_AT(Turn, nHeight), To::Number, Way::ToJava},
    };
    static inline const RecordTable kTable{kClass, kIn, kOut, WriteBack::OnSuccess};
};

constexpr char kRotationClass[] = KX_JAVA_NESTED("KX_CC_ROTATE_IMAGE_PARAM");
// The C record is shared but the Java classes are not. A field ID is valid only for the class it
// was found on, so flips need a table of their own.
constexpr char kFlipClass[] = KX_JAVA_NESTED("KX_CC_FLIP_IMAGE_PARAM");
constexpr char kRotation[] = "enRotationAngle";
constexpr char kFlip[] = "enFlipType";
using Rotation = Transform<kRotationClass, kRotation, java::kRotationAngle>;
using Flip = Transform<kFlipClass, kFlip, java::kFlipType>;

using Contrast = KX_CC_CONTRAST_PARAM;
// The last argument of a StatedLength row names the Java field, not the C member: nSrcBufLen is
// tested against `data`, although that array fills pSrcBuf.
constexpr In kContrast[] = {
    Bytes("data", KX_AT(Contrast, pSrcBuf)),
    Bytes("pDstBuf", KX_AT(Contrast, pDstBuf)),
    StatedLength("nDstBufSize", KX_AT(Contrast, nDstBufSize), "pDstBuf"),
    StatedLength("SrcBufLen", KX_AT(Contrast, nSrcBufLen), "data"),
    Number("width", "I", KX_AT(Contrast, nWidth)),
    Number("height", "I", KX_AT(Contrast, nHeight)),
    Number("ContrastFactor", "I", KX_AT(Contrast, nContrastFactor)),
    Enum("pixelType", java::kPixelType, KX_AT(Contrast, enPixelType)),
};
// Without output rows Java gets only the status and the bytes of `pDstBuf`, which come back when
// the array is released.
const RecordTable kContrastTable(KX_JAVA_NESTED("KX_CC_CONTRAST_PARAM"), kContrast);

// The curve's array is required whatever the gamma type.
using Gamma = KX_CC_BAYER_GAMMA_PARAM;
// The "F" row copies the float's bits without converting them: 1.0 arrives as 0x3F800000. The
// curve's length is tested against the length of a byte array, so it counts bytes, not curve
// entries.
constexpr In kGamma[] = {
    Bytes("GammaCurveBuf", KX_AT(Gamma, pGammaCurveBuf)),
    Number("GammaValue", "F", KX_AT(Gamma, fGammaValue)),
    StatedLength("GammaCurveBufLen", KX_AT(Gamma, nGammaCurveBufLen), "GammaCurveBuf"),
    Enum("GammaType", java::kGammaType, KX_AT(Gamma, enGammaType)),
};
const RecordTable kGammaTable(KX_JAVA_NESTED("KX_CC_BAYER_GAMMA_PARAM"), kGamma);

using Calib = KX_CC_LSC_CALIB_PARAM;
// The plain Number rows go to the SDK without a range test here; only the two stated lengths are
// compared with their arrays. `calibBuf` is lent like a source, and its new contents return with
// the release.
constexpr In kCalib[] = {
    Number("width", "I", KX_AT(Calib, nWidth)),
    Number("height", "I", KX_AT(Calib, nHeight)),
    Enum("pixelType", java::kPixelType, KX_AT(Calib, enPixelType)),
    Bytes("srcBuf", KX_AT(Calib, pSrcBuf)),
    StatedLength("srcBufLen", KX_AT(Calib, nSrcBufLen), "srcBuf"),
    Bytes("calibBuf", KX_AT(Calib, pCalibBuf)),
    StatedLength("calibBufSize", KX_AT(Calib, nCalibBufSize), "calibBuf"),
    Number("secNumW", "I", KX_AT(Calib, nSecNumW)),
    Number("secNumH", "I", KX_AT(Calib, nSecNumH)),
    Number("padCoef", "I", KX_AT(Calib, nPadCoef)),
    Number("calibMethod", "I", KX_AT(Calib, nCalibMethod)),
    Number("targetGray", "I", KX_AT(Calib, nTargetGray)),
};
// `calibBufSize` is the room offered and `calibBufLen` the part the SDK reports as used. The
// request of LscCorrect has a `calibBuf` and a `calibBufLen` too, so both results can be handed on
// under the same names.
constexpr Out kCalibOut[] = {{"calibBufLen", "I", KX_AT(Calib, nCalibBufLen), To::Number, Way::ToJava}};
const RecordTable kCalibTable(KX_JAVA_NESTED("KX_CC_LSC_CALIB_PARAM"), kCalib, kCalibOut, WriteBack::OnSuccess);

using Correct = KX_CC_LSC_CORRECT_PARAM;
// Three arrays are borrowed in turn. If a later row is refused, those already taken are still
// released, because `Lent` owns them on every way out of CallWithRecord.
constexpr In kCorrect[] = {
    Number("width", "I", KX_AT(Correct, nWidth)),
    Number("height", "I", KX_AT(Correct, nHeight)),
    Enum("pixelType", java::kPixelType, KX_AT(Correct, enPixelType)),
    Bytes("srcBuf", KX_AT(Correct, pSrcBuf)),
    StatedLength("srcBufLen", KX_AT(Correct, nSrcBufLen), "srcBuf"),
    Bytes("dstBuf", KX_AT(Correct, pDstBuf)),
    StatedLength("dstBufSize", KX_AT(Correct, nDstBufSize), "dstBuf"),
    Bytes("calibBuf", KX_AT(Correct, pCalibBuf)),
    StatedLength("calibBufLen", KX_AT(Correct, nCalibBufLen), "calibBuf"),
};
// `dstBufLen` has no input row, so nDstBufLen is zero before the call and the value written back
// owes nothing to the request.
constexpr Out kCorrectOut[] = {{"dstBufLen", "I", KX_AT(Correct, nDstBufLen), To::Number, Way::ToJava}};
const RecordTable kCorrectTable(KX_JAVA_NESTED("KX_CC_LSC_CORRECT_PARAM"), kCorrect, kCorrectOut, WriteBack::OnSuccess);

}  // namespace
}  // namespace kx::imaging

using kx::imaging::CallWithRecord;

jint kx::natives::RotateImage(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::Rotation::kTable, KX_CC_RotateImage);
}

// Rotation::kTable would compile here as well, but its field IDs belong to the rotation request's
// class and must not be used on a flip request.
jint kx::natives::FlipImage(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::Flip::kTable, KX_CC_FlipImage);
}

jint kx::natives::ImageContrast(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::kContrastTable, KX_CC_ImageContrast);
}

// The pixel format goes as a 64-bit value, sign-extended from getnValue().
jint kx::natives::SetGammaValue(JNIEnv* env, jclass, jobject h, jobject pixelType, jfloat gamma) {
    // Both values are plain arguments of the SDK call, so no record is filled and nothing is
    // written back.
    return fwd::ForwardWithHandle(env, h, KX_CC_SetGammaValue, fwd::Enum{java::kPixelType, pixelType},
                                  fwd::Float{gamma});
}

jint kx::natives::SetBayerGammaParam(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::kGammaTable, KX_CC_SetBayerGammaParam);
}

// A failed calibration leaves `calibBufLen` at its old value, so the status must be checked before
// that length is used.
jint kx::natives::LscCalib(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::kCalibTable, KX_CC_LSCCalib);
}

// The answer is 0 only if the SDK succeeded and `dstBufLen` could be written; a failed write-back
// answers its own status even though the image was corrected.
jint kx::natives::LscCorrect(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::kCorrectTable, KX_CC_LSCCorrect);
}
