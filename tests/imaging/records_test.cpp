// The image functions' records: what each native puts at each offset of its C record, what it
// writes back after the SDK answers, and what it refuses before calling the SDK. The SDK is an
// override that keeps the record it was handed; one table describes every record.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "imaging/imaging_support.h"
#include "natives.h"

namespace {

using namespace kxtest;
using namespace kxtest::imaging;

// The kind decides four things: the value Fill stores in the Java field, how ExpectRecord reads
// the bytes, which pointers Follow asks the capture to read through, and which mutations the
// refusal test tries. A new kind needs a branch in Fill and in ExpectRecord at least. Fill's
// default leaves the field unset, and ExpectRecord marks the bytes as covered before its switch,
// so a kind without a branch there would pass unchecked.
enum class Kind {
    Int,            // "I" into 4 bytes
    Short,          // "S" into 2 bytes, zero-extended
    Float,          // "F" as its bits
    PixelByName,    // KxGvspPixelType by its name: the value zero-extended into 8 bytes
    PixelEnum,      // KxGvspPixelType by getnValue: sign-extended into 8 bytes
    Enum,           // another enum by getnValue, 4 bytes
    Array,          // the address of the array's elements; required
    OptionalArray,  // the same; null allowed
    Capacity,       // the length of the array `detail`
    StatedLength,   // "I" that may not exceed the length of the array `detail`
    Path256,        // the path's modified UTF-8 and its zero in a 256-byte field
    PathChars,      // the address of the path's characters
};

// One row of a record's table. `detail`, `constant` and `value` are read only for some kinds: an
// enum row uses all three, a length row uses `detail` for the name of its array, and the other
// rows leave them at their defaults. An array name in `detail` must match the `field` of an array
// row in the same case, or LengthOf reports a failure.
struct Check {
    const char* field;  // "outer.inner" for a field of a nested point or colour
    Kind kind;
    size_t offset, width;
    const char* detail = nullptr;    // enum class, or the array of a length
    const char* constant = nullptr;  // enum constant
    int64_t value = 0;               // what the enum constant stands for in the record
};

// Expands to two initializers, the offset and the width, so one AT fills both members of a Check
// or two arguments of ByName and ByValue. Both come from the C type, so a row follows the record
// when its layout changes.
#define AT(R, m) offsetof(R, m), sizeof(R::m)
// The same pair for a member of a nested struct: the offset of the outer struct plus the member's
// offset inside it, with the width of the inner member alone.
#define IN(R, outer, Inner, m) offsetof(R, outer) + offsetof(Inner, m), sizeof(Inner::m)

// This value has bit 31 set, which makes the two ways of widening it to 8 bytes visible: the upper
// half is 00000000 here and FFFFFFFF in the signed form below. A constant with bit 31 clear would
// give the same 8 bytes both ways, and a native that used the wrong rule would pass.
constexpr int64_t kHbMono8Zero = 0x0000000081080001ll;                           // zero-extended
constexpr int64_t kHbMono8Signed = static_cast<int64_t>(0xFFFFFFFF81080001ull);  // sign-extended
constexpr const char* kHbMono8 = "PixelType_Gvsp_HB_Mono8";

// A pixel type row that expects the upper four bytes to be zero. It sets the same Java constant as
// ByValue, so the two differ just in the expected bits and in the kind that names the rule.
Check ByName(const char* field, size_t offset, size_t width) {
    return {field, Kind::PixelByName, offset, width, "KxGvspPixelType", kHbMono8, kHbMono8Zero};
}
// A pixel type row that expects the sign bit carried into the upper four bytes, as happens when a
// negative Java int is widened to 64 bits.
Check ByValue(const char* field, size_t offset, size_t width) {
    return {field, Kind::PixelEnum, offset, width, "KxGvspPixelType", kHbMono8, kHbMono8Signed};
}

// One native with its request class, the size of its C record and its rows. The order of `checks`
// carries meaning: a row's index gives its test value, and the order of the array rows gives the
// lengths and contents of the arrays. Moving a row changes the values used, but consistently,
// because Fill and ExpectRecord count the same way.
struct RecordCase {
    const char* method;
    const char* requestClass;
    size_t size;
    // An instance of Install for the SDK function that the native is expected to call. It holds no
    // state, so a plain function pointer is enough and the Capture is passed at the call.
    void (*install)(Capture*);
    std::vector<Check> checks;
};

using SaveP = KX_SAVE_IMAGE_PARAM;
using SaveEx3P = KX_SAVE_IMAGE_PARAM_EX3;
using FileP = KX_SAVE_IMAGE_TO_FILE_PARAM;
using FileExP = KX_SAVE_IMAGE_TO_FILE_PARAM_EX;
using ConvP = KX_CC_PIXEL_CONVERT_PARAM;
using ConvExP = KX_CC_PIXEL_CONVERT_PARAM_EX;
using DecodeP = KX_CC_HB_DECODE_PARAM;
using TurnP = KX_CC_ROTATE_IMAGE_PARAM;
using ContrastP = KX_CC_CONTRAST_PARAM;
using GammaP = KX_CC_BAYER_GAMMA_PARAM;
using CalibP = KX_CC_LSC_CALIB_PARAM;
using CorrectP = KX_CC_LSC_CORRECT_PARAM;
using RectP = KXCC_RECT_INFO;
using CircleP = KXCC_CIRCLE_INFO;
using LineP = KXCC_LINES_INFO;
using RecordP = KX_CC_RECORD_PARAM;
using FrameP = KX_CC_INPUT_FRAME_INFO;
using CloudP = KX_CC_SAVE_POINT_CLOUD_PARAM;

// Shared by both save records, whose width and height differ in size: the caller passes
// Kind::Short for SaveP and Kind::Int for SaveEx3P.
template <typename P>
std::vector<Check> SaveChecks(Kind size) {
    // "imageBuffer" has two rows because one Java array feeds two members, its address and its
    // length. The output nImageLen has no row, so ExpectRecord requires it to be zero when the SDK
    // is called.
    return {{"data", Kind::Array, AT(P, pData)},
            {"dataLen", Kind::StatedLength, AT(P, nDataLen), "data"},
            ByName("pixelType", AT(P, enPixelType)),
            {"width", size, AT(P, nWidth)},
            {"height", size, AT(P, nHeight)},
            {"imageBuffer", Kind::OptionalArray, AT(P, pImageBuffer)},
            {"imageBuffer", Kind::Capacity, AT(P, nBufferSize), "imageBuffer"},
            {"imageType", Kind::Enum, AT(P, enImageType), "KX_SAVE_IAMGE_TYPE", "KX_Image_Png", 3},
            {"jpgQuality", Kind::Int, AT(P, nJpgQuality)},
            {"methodValue", Kind::Int, AT(P, nMethodValue)}};
}

// Shared by both conversion records; `size` again picks 2-byte or 4-byte dimensions.
template <typename P>
std::vector<Check> ConvertChecks(Kind size) {
    // The source format is the negative constant that shows sign extension. The destination,
    // 0x02200017, is positive and different, so a native that swapped the two formats would be
    // caught. The capacity is taken from the array itself, since these requests state no length
    // for dstBuffer, and nDstLen has no row and must go in as zero.
    return {{"width", size, AT(P, nWidth)},
            {"height", size, AT(P, nHeight)},
            ByValue("srcPixelType", AT(P, enSrcPixelType)),
            {"dstPixelType", Kind::PixelEnum, AT(P, enDstPixelType), "KxGvspPixelType",
             "PixelType_Gvsp_BGRA8", 0x02200017},
            {"srcData", Kind::Array, AT(P, pSrcData)},
            {"srcDataLen", Kind::StatedLength, AT(P, nSrcDataLen), "srcData"},
            {"dstBuffer", Kind::Array, AT(P, pDstBuffer)},
            {"dstBuffer", Kind::Capacity, AT(P, nDstBufferSize), "dstBuffer"}};
}

// Rotation and flip have separate Java classes but are both checked against TurnP. The flip type
// is therefore expected at the offset of enRotationAngle, and the caller supplies the Java field,
// enum class, constant and value that differ.
std::vector<Check> TurnChecks(const char* operation, const char* cls, const char* constant, int64_t value) {
    return {ByValue("enPixelType", AT(TurnP, enPixelType)),
            {"nWidth", Kind::Int, AT(TurnP, nWidth)},
            {"nHeight", Kind::Int, AT(TurnP, nHeight)},
            {"pSrcData", Kind::Array, AT(TurnP, pSrcData)},
            {"nSrcDataLen", Kind::StatedLength, AT(TurnP, nSrcDataLen), "pSrcData"},
            {"pDstBuf", Kind::Array, AT(TurnP, pDstBuf)},
            {"nDstBufLen", Kind::Int, AT(TurnP, nDstBufLen)},
            {"nDstBufSize", Kind::StatedLength, AT(TurnP, nDstBufSize), "pDstBuf"},
            {operation, Kind::Enum, AT(TurnP, enRotationAngle), cls, constant, value}};
}

// The tail shared by the three drawing records: the four colour components, reached through the
// dotted names that Owner splits, and the line width.
template <typename P>
std::vector<Check> ColorChecks() {
    return {{"stColor.fR", Kind::Float, IN(P, stColor, KXCC_COLORF, fR)},
            {"stColor.fG", Kind::Float, IN(P, stColor, KXCC_COLORF, fG)},
            {"stColor.fB", Kind::Float, IN(P, stColor, KXCC_COLORF, fB)},
            {"stColor.fAlpha", Kind::Float, IN(P, stColor, KXCC_COLORF, fAlpha)},
            {"nLineWidth", Kind::Int, AT(P, nLineWidth)}};
}

// Joins the rows of a shape to the common colour rows. P takes no part in the body and cannot be
// deduced, so callers name it. The joined order sets the indexes: in DrawRect the four edges take
// 0 to 3, so stColor.fR is row 4 and gets -5.5.
template <typename P>
std::vector<Check> With(std::vector<Check> a, const std::vector<Check>& b) {
    // `a` is taken by value, so appending to it leaves the caller's vector alone.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The table is built on the first call and lives to the end of the run, so the references handed
// out by CaseOf stay valid.
const std::vector<RecordCase>& Cases() {
    // The method name is the Java native's and the override names the SDK function behind it; they
    // need not match. KX_CC_SaveImage, for one, is expected to arrive at KX_CC_SaveImageEx2. The
    // size, the Install type and the rows of an entry must all use the same C type.
    static const std::vector<RecordCase> cases = {
        {"KX_CC_SaveImage", "KX_SAVE_IMAGE_PARAM", sizeof(SaveP),
         Install<KxEmu_Override_KX_CC_SaveImageEx2, SaveP>, SaveChecks<SaveP>(Kind::Short)},
        {"KX_CC_SaveImageEx3", "KX_SAVE_IMAGE_PARAM_EX3", sizeof(SaveEx3P),
         Install<KxEmu_Override_KX_CC_SaveImageEx3, SaveEx3P>, SaveChecks<SaveEx3P>(Kind::Int)},
        {"KX_CC_SaveImageToFile",
         "KX_SAVE_IMAGE_TO_FILE_PARAM",
         sizeof(FileP),
         Install<KxEmu_Override_KX_CC_SaveImageToFile, FileP>,
         {ByValue("pixelType", AT(FileP, enPixelType)),
          {"data", Kind::Array, AT(FileP, pData)},
          {"dataLen", Kind::StatedLength, AT(FileP, nDataLen), "data"},
          {"width", Kind::Short, AT(FileP, nWidth)},
          {"height", Kind::Short, AT(FileP, nHeight)},
          {"imageType", Kind::Enum, AT(FileP, enImageType), "KX_SAVE_IAMGE_TYPE", "KX_Image_Tif", 4},
          {"jpgQuality", Kind::Int, AT(FileP, nJpgQuality)},
          {"imagePath", Kind::Path256, AT(FileP, pImagePath)},
          {"methodValue", Kind::Int, AT(FileP, nMethodValue)}}},
        {"KX_CC_SaveImageToFileEx",
         "KX_SAVE_IMAGE_TO_FILE_PARAM_EX",
         sizeof(FileExP),
         Install<KxEmu_Override_KX_CC_SaveImageToFileEx, FileExP>,
         {{"width", Kind::Int, AT(FileExP, nWidth)},
          {"height", Kind::Int, AT(FileExP, nHeight)},
          ByValue("pixelType", AT(FileExP, enPixelType)),
          {"data", Kind::Array, AT(FileExP, pData)},
          {"dataLen", Kind::StatedLength, AT(FileExP, nDataLen), "data"},
          {"imageType", Kind::Enum, AT(FileExP, enImageType), "KX_SAVE_IAMGE_TYPE", "KX_Image_Bmp", 1},
          {"imagePath", Kind::PathChars, AT(FileExP, pImagePath)},
          {"jpgQuality", Kind::Int, AT(FileExP, nJpgQuality)},
          {"methodValue", Kind::Int, AT(FileExP, nMethodValue)}}},
        {"KX_CC_ConvertPixelType", "KX_CC_PIXEL_CONVERT_PARAM", sizeof(ConvP),
         Install<KxEmu_Override_KX_CC_ConvertPixelType, ConvP>, ConvertChecks<ConvP>(Kind::Short)},
        {"KX_CC_ConvertPixelTypeEx", "KX_CC_PIXEL_CONVERT_PARAM_EX", sizeof(ConvExP),
         Install<KxEmu_Override_KX_CC_ConvertPixelTypeEx, ConvExP>, ConvertChecks<ConvExP>(Kind::Int)},
        {"KX_CC_HB_Decode",
         "KX_CC_HB_DECODE_PARAM",
         sizeof(DecodeP),
         Install<KxEmu_Override_KX_CC_HB_Decode, DecodeP>,
         {{"pSrcBuf", Kind::Array, AT(DecodeP, pSrcBuf)},
          {"nSrcLen", Kind::StatedLength, AT(DecodeP, nSrcLen), "pSrcBuf"},
          {"pDstBuf", Kind::Array, AT(DecodeP, pDstBuf)},
          {"nDstBufSize", Kind::StatedLength, AT(DecodeP, nDstBufSize), "pDstBuf"}}},
        {"KX_CC_RotateImage", "KX_CC_ROTATE_IMAGE_PARAM", sizeof(TurnP),
         Install<KxEmu_Override_KX_CC_RotateImage, TurnP>,
         TurnChecks("enRotationAngle", "KX_IMG_ROTATION_ANGLE", "KX_Rotate_270", 3)},
        {"KX_CC_FlipImage", "KX_CC_FLIP_IMAGE_PARAM", sizeof(TurnP),
         Install<KxEmu_Override_KX_CC_FlipImage, TurnP>,
         TurnChecks("enFlipType", "KX_IMG_FLIP_TYPE", "KX_Flip_Horizontal", 2)},
        {"KX_CC_ImageContrast",
         "KX_CC_CONTRAST_PARAM",
         sizeof(ContrastP),
         Install<KxEmu_Override_KX_CC_ImageContrast, ContrastP>,
         {{"width", Kind::Int, AT(ContrastP, nWidth)},
          {"height", Kind::Int, AT(ContrastP, nHeight)},
          {"data", Kind::Array, AT(ContrastP, pSrcBuf)},
          {"SrcBufLen", Kind::StatedLength, AT(ContrastP, nSrcBufLen), "data"},
          ByValue("pixelType", AT(ContrastP, enPixelType)),
          {"pDstBuf", Kind::Array, AT(ContrastP, pDstBuf)},
          {"nDstBufSize", Kind::StatedLength, AT(ContrastP, nDstBufSize), "pDstBuf"},
          {"ContrastFactor", Kind::Int, AT(ContrastP, nContrastFactor)}}},
        {"KX_CC_SetBayerGammaParam",
         "KX_CC_BAYER_GAMMA_PARAM",
         sizeof(GammaP),
         Install<KxEmu_Override_KX_CC_SetBayerGammaParam, GammaP>,
         {{"GammaType", Kind::Enum, AT(GammaP, enGammaType), "KX_CC_GAMMA_TYPE", "KX_Gamma_UserCurve", 2},
          {"GammaValue", Kind::Float, AT(GammaP, fGammaValue)},
          {"GammaCurveBuf", Kind::Array, AT(GammaP, pGammaCurveBuf)},
          {"GammaCurveBufLen", Kind::StatedLength, AT(GammaP, nGammaCurveBufLen), "GammaCurveBuf"}}},
        {"KX_CC_LSCCalib",
         "KX_CC_LSC_CALIB_PARAM",
         sizeof(CalibP),
         Install<KxEmu_Override_KX_CC_LSCCalib, CalibP>,
         {{"width", Kind::Int, AT(CalibP, nWidth)},
          {"height", Kind::Int, AT(CalibP, nHeight)},
          ByValue("pixelType", AT(CalibP, enPixelType)),
          {"srcBuf", Kind::Array, AT(CalibP, pSrcBuf)},
          {"srcBufLen", Kind::StatedLength, AT(CalibP, nSrcBufLen), "srcBuf"},
          {"calibBuf", Kind::Array, AT(CalibP, pCalibBuf)},
          {"calibBufSize", Kind::StatedLength, AT(CalibP, nCalibBufSize), "calibBuf"},
          {"secNumW", Kind::Int, AT(CalibP, nSecNumW)},
          {"secNumH", Kind::Int, AT(CalibP, nSecNumH)},
          {"padCoef", Kind::Int, AT(CalibP, nPadCoef)},
          {"calibMethod", Kind::Int, AT(CalibP, nCalibMethod)},
          {"targetGray", Kind::Int, AT(CalibP, nTargetGray)}}},
        {"KX_CC_LSCCorrect",
         "KX_CC_LSC_CORRECT_PARAM",
         sizeof(CorrectP),
         Install<KxEmu_Override_KX_CC_LSCCorrect, CorrectP>,
         {{"width", Kind::Int, AT(CorrectP, nWidth)},
          {"height", Kind::Int, AT(CorrectP, nHeight)},
          ByValue("pixelType", AT(CorrectP, enPixelType)),
          {"srcBuf", Kind::Array, AT(CorrectP, pSrcBuf)},
          {"srcBufLen", Kind::StatedLength, AT(CorrectP, nSrcBufLen), "srcBuf"},
          {"dstBuf", Kind::Array, AT(CorrectP, pDstBuf)},
          {"dstBufSize", Kind::StatedLength, AT(CorrectP, nDstBufSize), "dstBuf"},
          {"calibBuf", Kind::Array, AT(CorrectP, pCalibBuf)},
          {"calibBufLen", Kind::StatedLength, AT(CorrectP, nCalibBufLen), "calibBuf"}}},
        {"KX_CC_DrawRect", "KXCC_RECT_INFO", sizeof(RectP), Install<KxEmu_Override_KX_CC_DrawRect, RectP>,
         With<RectP>({{"fTop", Kind::Float, AT(RectP, fTop)},
                      {"fBottom", Kind::Float, AT(RectP, fBottom)},
                      {"fLeft", Kind::Float, AT(RectP, fLeft)},
                      {"fRight", Kind::Float, AT(RectP, fRight)}},
                     ColorChecks<RectP>())},
        {"KX_CC_DrawCircle", "KXCC_CIRCLE_INFO", sizeof(CircleP),
         Install<KxEmu_Override_KX_CC_DrawCircle, CircleP>,
         With<CircleP>({{"stCenterPoint.fX", Kind::Float, IN(CircleP, stCenterPoint, KXCC_POINTF, fX)},
                        {"stCenterPoint.fY", Kind::Float, IN(CircleP, stCenterPoint, KXCC_POINTF, fY)},
                        {"fR1", Kind::Float, AT(CircleP, fR1)},
                        {"fR2", Kind::Float, AT(CircleP, fR2)}},
                       ColorChecks<CircleP>())},
        {"KX_CC_DrawLines", "KXCC_LINES_INFO", sizeof(LineP), Install<KxEmu_Override_KX_CC_DrawLines, LineP>,
         With<LineP>({{"stStartPoint.fX", Kind::Float, IN(LineP, stStartPoint, KXCC_POINTF, fX)},
                      {"stStartPoint.fY", Kind::Float, IN(LineP, stStartPoint, KXCC_POINTF, fY)},
                      {"stEndPoint.fX", Kind::Float, IN(LineP, stEndPoint, KXCC_POINTF, fX)},
                      {"stEndPoint.fY", Kind::Float, IN(LineP, stEndPoint, KXCC_POINTF, fY)}},
                     ColorChecks<LineP>())},
        {"KX_CC_StartRecord",
         "KX_CC_RECORD_PARAM",
         sizeof(RecordP),
         Install<KxEmu_Override_KX_CC_StartRecord, RecordP>,
         {ByValue("enPixelType", AT(RecordP, enPixelType)),
          {"nWidth", Kind::Short, AT(RecordP, nWidth)},
          {"nHeight", Kind::Short, AT(RecordP, nHeight)},
          {"fFrameRate", Kind::Float, AT(RecordP, fFrameRate)},
          {"nBitRate", Kind::Int, AT(RecordP, nBitRate)},
          {"enRecordFmtType", Kind::Enum, AT(RecordP, enRecordFmtType), "KX_RECORD_FORMAT_TYPE",
           "KX_FormatType_AVI", 1},
          {"strFilePath", Kind::PathChars, AT(RecordP, strFilePath)}}},
        {"KX_CC_InputOneFrame",
         "KX_CC_INPUT_FRAME_INFO",
         sizeof(FrameP),
         Install<KxEmu_Override_KX_CC_InputOneFrame, FrameP>,
         {{"pData", Kind::Array, AT(FrameP, pData)},
          {"nDataLen", Kind::StatedLength, AT(FrameP, nDataLen), "pData"}}},
        {"KX_CC_SavePointCloudData",
         "KX_CC_SAVE_POINT_CLOUD_PARAM",
         sizeof(CloudP),
         Install<KxEmu_Override_KX_CC_SavePointCloudData, CloudP>,
         {{"LinePntNum", Kind::Int, AT(CloudP, nLinePntNum)},
          {"LineNum", Kind::Int, AT(CloudP, nLineNum)},
          ByValue("pixelType", AT(CloudP, enSrcPixelType)),
          {"data", Kind::Array, AT(CloudP, pSrcData)},
          {"SrcDataLen", Kind::StatedLength, AT(CloudP, nSrcDataLen), "data"},
          {"pDstBuf", Kind::Array, AT(CloudP, pDstBuf)},
          {"DstBufLen", Kind::StatedLength, AT(CloudP, nDstBufSize), "pDstBuf"},
          {"PointCloudFileType", Kind::Enum, AT(CloudP, enPointCloudFileType),
           "KX_SAVE_POINT_CLOUD_FILE_TYPE", "KX_PointCloudFile_OBJ", 3}}},
    };
    return cases;
}

// Finds a case by the text of its method name. An unknown name is recorded as a failure, and the
// first case is returned just so that there is something to refer to; the test goes on and may
// then report further failures that follow from the first.
const RecordCase& CaseOf(const char* method) {
    for (const RecordCase& c : Cases())
        if (std::string(c.method) == method) return c;
    ADD_FAILURE() << "no case " << method;
    return Cases()[0];
}

// A path of 255 bytes less `shorter`, with two-byte characters in it.
std::string PathOfLength(size_t length) {
    // The prefix takes 8 bytes: five for "/tmp/", two for the kappa and one for the dash. The dash
    // also ends the hex escape, which would otherwise swallow a following hex digit. The kappa
    // makes bytes and characters differ, so a length of 255 here is 255 bytes but 254 characters.
    // A requested length below 8 still returns the whole prefix.
    std::string p = "/tmp/\xCE\xBA-";  // kappa
    while (p.size() < length) p += 'p';
    return p;
}
// 40 bytes: the 8-byte prefix and 32 times 'p'. It is short enough for the 256-byte field and
// leaves a long tail there that must be zero.
const std::string kPath = PathOfLength(40);

// Builds requests from the table and compares captured records with it. Request refills `lengths`
// and `contents`, and LengthOf, Follow and ExpectRecord read them, so Request has to run first.
// Building another request of the same case in between does no harm, because its arrays get the
// same lengths and contents.
class Records : public ImagingTest {
  protected:
    // The request of a case with a distinctive value in every field; arrays of lengths by index.
    jobject Request(const RecordCase& c) {
        jobject r = NewObject((std::string(KX_DEFINES) + c.requestClass).c_str());
        // Cleared for each request, so the names of an earlier case cannot answer LengthOf for
        // this one.
        lengths.clear();
        contents.clear();
        int k = 0;
        // Arrays get a pass of their own before the other fields, since a stated length is
        // computed from the array it belongs to, wherever its row stands.
        for (const Check& f : c.checks) {
            if (f.kind != Kind::Array && f.kind != Kind::OptionalArray) continue;
            // The arrays of a request are 24, 32, 40 and so on bytes long, and their first bytes
            // are 0x31, 0x32, 0x33, because k has already been raised when the seed is taken.
            // Different lengths and contents make swapped arrays or lengths show up.
            size_t n = 24 + 8 * k++;
            jbyteArray a = Array(n, static_cast<uint8_t>(0x30 + k));
            SetObj(r, f.field, "[B", a);
            lengths.emplace_back(f.field, n);
            contents.emplace_back(f.field, Bytes(a));
        }
        // The index goes along because it determines the value, and ExpectRecord works out the
        // same value from the same index.
        for (size_t i = 0; i < c.checks.size(); ++i) Fill(r, c.checks[i], static_cast<int>(i));
        return r;
    }

    // The length of an array by its Java field name, as set by the latest Request. An unknown name
    // fails the test and gives 0.
    size_t LengthOf(const char* array) {
        for (auto& l : lengths)
            if (l.first == array) return l.second;
        ADD_FAILURE() << "no array " << array;
        return 0;
    }

    // The object a dotted name's field belongs to, and the field's own name.
    std::pair<jobject, std::string> Owner(jobject r, const char* field) {
        // "stColor.fG" gives the object in stColor and the name "fG"; a name without a dot gives
        // the request itself. Request never creates the nested object, so it has to be in place
        // once the request has been constructed. Two signatures suffice because a nested object
        // other than stColor is a point.
        std::string name = field;
        size_t dot = name.find('.');
        if (dot == std::string::npos) return {r, name};
        std::string outer = name.substr(0, dot);
        return {Obj(r, outer.c_str(), outer == "stColor" ? kColorSig : kPointSig), name.substr(dot + 1)};
    }

    // Row 0 gives 0x81010101 and row 1 gives 0x81020202. Values differ from row to row, so swapped
    // fields are noticed, and they are negative in Java, so a value wrongly widened or cut short
    // is noticed too.
    static jint IntValue(int i) { return static_cast<jint>(0x81000000u + 0x10101u * (i + 1)); }
    // 0x8000 plus the row, negative as a Java short. Row 1 is 0x8001: sign extension into a wider
    // field would give 0xFFFF8001 in place of 0x8001.
    static jshort ShortValue(int i) { return static_cast<jshort>(0x8000 + i); }
    // -1.5, -2.5, -3.5 and so on; these are exact in binary, and no two rows share a bit pattern.
    static jfloat FloatValue(int i) { return -1.5f - i; }

    // Stores the test value of row `i` in its Java field. The caller must have placed the arrays
    // already, since a stated length asks LengthOf.
    void Fill(jobject r, const Check& f, int i) {
        auto [owner, name] = Owner(r, f.field);
        switch (f.kind) {
            case Kind::Int:
                SetInt(owner, name.c_str(), IntValue(i));
                break;
            case Kind::Short:
                SetShort(owner, name.c_str(), ShortValue(i));
                break;
            case Kind::Float:
                SetFloat(owner, name.c_str(), FloatValue(i));
                break;
            case Kind::PixelByName:
            case Kind::PixelEnum:
            case Kind::Enum: {
                std::string sig = std::string("L" KX_DEFINES) + f.detail + ";";
                SetObj(owner, name.c_str(), sig.c_str(), Constant(f.detail, f.constant));
                break;
            }
            case Kind::StatedLength:
                // Three less than the array, so 21 for the first array of 24. The record must
                // carry the number the request states, and a native that passed the array's own
                // length would be caught.
                SetInt(owner, name.c_str(), static_cast<jint>(LengthOf(f.detail) - 3));
                break;
            case Kind::Path256:
            case Kind::PathChars:
                SetObj(owner, name.c_str(), "Ljava/lang/String;", Str(kPath.c_str()));
                break;
            // Array rows were set by Request, and a capacity has no Java field of its own to fill.
            default:
                break;
        }
    }

    // Captures the record and the bytes behind every array's address and path pointer.
    void Follow(const RecordCase& c, Capture* capture) {
        // Entries are added in row order, and Record answers in that order, so the results line up
        // with `contents` and with the counters in ExpectRecord. Only offsets and lengths are
        // stored here; the memory behind them is read while the SDK call is running, as the
        // addresses need not be valid after it.
        for (const Check& f : c.checks) {
            if (f.kind == Kind::Array || f.kind == Kind::OptionalArray) {
                capture->follow.emplace_back(f.offset, LengthOf(f.field));
                // Record changes the first byte after it has copied the array, so the copy still
                // holds what Java supplied.
                capture->markArrays.push_back(f.offset);
            }
            if (f.kind == Kind::PathChars) capture->followStrings.push_back(f.offset);
        }
    }

    // Compares one captured record with the table. Each row accounts for its own bytes, and
    // whatever no row accounts for must be zero. The capture must have been prepared by Follow for
    // the same case.
    void ExpectRecord(const RecordCase& c, const Capture& capture) {
        const std::vector<uint8_t>& rec = capture.record;
        // Stops here on a wrong size, because the reads below take their offsets on trust from the
        // table.
        ASSERT_EQ(rec.size(), c.size);
        std::vector<bool> covered(c.size, false);
        // Separate counters, since arrays and path pointers are captured in two different lists;
        // each one moves on with a row of its own sort.
        size_t followed = 0, strings = 0;
        for (size_t i = 0; i < c.checks.size(); ++i) {
            const Check& f = c.checks[i];
            SCOPED_TRACE(testing::Message() << c.method << " " << f.field);
            for (size_t b = 0; b < f.width; ++b) covered[f.offset + b] = true;
            uint64_t bits = 0;
            // Up to eight bytes go into the low end of a zeroed integer, which on a little-endian
            // machine gives the field's unsigned value. A field of 2 or 4 bytes thus compares
            // without sign extension. A wider field, such as a path, is cut here and read in full
            // in its own branch.
            std::memcpy(&bits, rec.data() + f.offset, std::min<size_t>(f.width, 8));
            switch (f.kind) {
                case Kind::Int:
                    EXPECT_EQ(bits, static_cast<uint32_t>(IntValue(int(i))));
                    break;
                case Kind::Short:
                    EXPECT_EQ(bits, static_cast<uint16_t>(ShortValue(int(i))));
                    break;
                case Kind::Float: {
                    jfloat v = FloatValue(int(i));
                    uint32_t want;
                    std::memcpy(&want, &v, 4);
                    EXPECT_EQ(bits, want);
                    break;
                }
                case Kind::PixelByName:
                case Kind::PixelEnum:
                    // The width is checked apart from the value: in a 4-byte field the
                    // zero-extended constant would read as the same number, 0x81080001.
                    EXPECT_EQ(f.width, 8u);
                    EXPECT_EQ(bits, static_cast<uint64_t>(f.value)) << std::hex << bits;
                    break;
                case Kind::Enum:
                    EXPECT_EQ(f.width, 4u);
                    EXPECT_EQ(bits, static_cast<uint64_t>(f.value));
                    break;
                case Kind::StatedLength:
                    // The stated number, three below the true length, has to arrive unchanged.
                    EXPECT_EQ(bits, LengthOf(f.detail) - 3);
                    break;
                case Kind::Capacity:
                    EXPECT_EQ(bits, LengthOf(f.detail));
                    break;
                case Kind::Array:
                case Kind::OptionalArray: {
                    EXPECT_NE(bits, 0u) << "an address";
                    // The same position in both lists is the same array. The reference is taken
                    // before the counter moves on in the next line.
                    const auto& content = contents[followed].second;
                    EXPECT_EQ(capture.followed[followed++], content) << "the array's elements";
                    break;
                }
                case Kind::Path256: {
                    // Built with an explicit length, so zeros do not end it and the whole field is
                    // compared. After the 40 bytes of kPath, the rest must be zeros and not
                    // leftovers.
                    std::string field(reinterpret_cast<const char*>(rec.data() + f.offset), f.width);
                    EXPECT_EQ(field, kPath + std::string(f.width - kPath.size(), '\0'));
                    break;
                }
                case Kind::PathChars:
                    EXPECT_EQ(capture.strings[strings++], kPath);
                    break;
            }
        }
        // The bytes left over are padding, reserved space and members without a row, such as
        // output lengths. They must be zero, so the SDK never receives uninitialised memory.
        for (size_t b = 0; b < c.size; ++b)
            if (!covered[b]) {
                EXPECT_EQ(rec[b], 0) << c.method << ": byte " << b << " is not zero";
            }
    }

    // The Java field name and length of each array in the latest request, in row order.
    std::vector<std::pair<std::string, size_t>> lengths;
    // The elements of the same arrays at the same positions, read back from Java when the request
    // was built.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> contents;
};

// Runs each case once with a valid request and checks the whole trip: the status, the handle, the
// record, and the arrays on the way back.
TEST_F(Records, EveryFieldReachesItsOffsetAndEveryOtherByteIsZero) {
    jobject handle = NewHandle(kSdkHandle);
    for (const RecordCase& c : Cases()) {
        LocalFrame frame(env);
        KxEmu_Reset();
        Capture capture;
        // A status other than zero shows two things at once: the native returns the SDK's answer
        // unchanged, and the arrays are copied back to Java even when the SDK reports no success.
        capture.status = static_cast<int>(0x80000123u);
        // The override keeps a pointer to this round's capture and reads it when called, so Follow
        // may still add to it after the install.
        c.install(&capture);
        jobject request = Request(c);
        Follow(c, &capture);
        EXPECT_EQ(Call(c.method, c.requestClass, handle, request), capture.status) << c.method;
        // Ends the test if the SDK was not reached, because there would be no record to examine.
        ASSERT_EQ(capture.calls, 1u) << c.method;
        EXPECT_EQ(capture.handle, kSdkHandle) << c.method;
        ExpectRecord(c, capture);
        // What the SDK writes into an array reaches Java: the elements go back with mode 0.
        for (const Check& f : c.checks)
            if (f.kind == Kind::Array || f.kind == Kind::OptionalArray) {
                // The arrays start with 0x31, 0x32 or 0x33, so 0xA5 in front can only be the byte
                // Record wrote through the pointer. It would be missing if the native released the
                // elements without copying them back.
                EXPECT_EQ(Bytes(Obj(request, f.field, "[B"))[0], 0xA5) << c.method << " " << f.field;
            }
    }
}

// What a refusal changes: each mutation of a valid request is answered before the SDK is called.
struct Refusal {
    std::string what;
    // Empty for the null request, which has nothing to change.
    std::function<void(jobject request)> mutate;
    jint status;
};

// Derives from the table which mutations a native must refuse, then tries them one at a time on an
// otherwise valid request. The SDK must not be called, and the request's plain int fields must
// keep their values.
TEST_F(Records, RefusalsComeBeforeTheSdkAndLeaveTheRequestAsItWas) {
    jobject handle = NewHandle(kSdkHandle);
    for (const RecordCase& c : Cases()) {
        std::vector<Refusal> refusals = {{"a null request", nullptr, ERR_PARAMETER}};
        // Outer names already dealt with. stColor has four rows but is a single object, so it is
        // set to null in one refusal and not in four.
        std::vector<std::string> nested;
        for (const Check& f : c.checks) {
            // A string of its own, which the lambdas copy. They run after this loop has ended,
            // when its locals are gone.
            std::string field = f.field;
            if (field.find('.') != std::string::npos) {
                std::string outer = field.substr(0, field.find('.'));
                if (std::find(nested.begin(), nested.end(), outer) != nested.end()) continue;
                nested.push_back(outer);
                const char* sig = outer == "stColor" ? kColorSig : kPointSig;
                refusals.push_back({outer + " null",
                                    [this, outer, sig](jobject r) { SetObj(r, outer.c_str(), sig, nullptr); },
                                    ERR_PARAMETER});
                continue;
            }
            switch (f.kind) {
                case Kind::Array:
                    refusals.push_back({field + " null",
                                        [this, field](jobject r) { SetObj(r, field.c_str(), "[B", nullptr); },
                                        ERR_PARAMETER});
                    break;
                case Kind::PixelByName:
                case Kind::PixelEnum:
                case Kind::Enum: {
                    std::string sig = std::string("L" KX_DEFINES) + f.detail + ";";
                    refusals.push_back(
                        {field + " null",
                         [this, field, sig](jobject r) { SetObj(r, field.c_str(), sig.c_str(), nullptr); },
                         ERR_PARAMETER});
                    break;
                }
                case Kind::StatedLength:
                    // One past the end is the smallest length that must be refused; for an array
                    // of 24 the two values are 25 and 1024. LengthOf is called inside the lambda
                    // because no request of this case exists yet while the list is being built.
                    for (jint delta : {1, 1000}) {
                        refusals.push_back({field + " beyond its array",
                                            [this, field, delta, array = std::string(f.detail)](jobject r) {
                                                SetInt(r, field.c_str(),
                                                       static_cast<jint>(LengthOf(array.c_str())) + delta);
                                            },
                                            ERR_PARAMETER});
                    }
                    // A negative length is below any array length as a signed number, yet huge
                    // once stored as unsigned, so a check against the upper limit alone would let
                    // it through or not depending on the types compared.
                    for (jint v : {-1, INT_MIN})
                        refusals.push_back({field + " negative",
                                            [this, field, v](jobject r) { SetInt(r, field.c_str(), v); },
                                            ERR_PARAMETER});
                    break;
                case Kind::Path256:
                case Kind::PathChars:
                    refusals.push_back({field + " null",
                                        [this, field](jobject r) {
                                            SetObj(r, field.c_str(), "Ljava/lang/String;", nullptr);
                                        },
                                        ERR_PARAMETER});
                    // 256 bytes of path leave no room in the field for the closing zero. A path
                    // passed by address has no such limit, so null is its only refusal here.
                    if (f.kind == Kind::Path256)
                        refusals.push_back({field + " of 256 bytes",
                                            [this, field](jobject r) {
                                                SetObj(r, field.c_str(), "Ljava/lang/String;",
                                                       Str(PathOfLength(256).c_str()));
                                            },
                                            ERR_PARAMETER});
                    break;
                // Numbers, floats and short values have no refused range in this table, an
                // optional array may be null, and a capacity follows from its array.
                default:
                    break;
            }
        }
        for (const Refusal& refusal : refusals) {
            LocalFrame frame(env);
            SCOPED_TRACE(std::string(c.method) + ": " + refusal.what);
            KxEmu_Reset();
            Capture capture;
            c.install(&capture);
            jobject request = refusal.mutate ? Request(c) : nullptr;
            if (refusal.mutate) refusal.mutate(request);
            // A second request with the same mutation stands in for the state before the call.
            // Request is repeatable, so both hold equal numbers, and a difference afterwards was
            // made by the native.
            jobject before = request != nullptr ? Request(c) : nullptr;  // the same values, for comparison
            if (refusal.mutate) refusal.mutate(before);
            EXPECT_EQ(Call(c.method, c.requestClass, handle, request), refusal.status);
            EXPECT_EQ(capture.calls, 0u) << "the SDK was called";
            // Just the plain int fields of the request itself are compared; nested fields and the
            // other kinds are left out.
            for (const Check& f : c.checks)
                if (request != nullptr && f.kind == Kind::Int &&
                    std::string(f.field).find('.') == std::string::npos) {
                    EXPECT_EQ(Int(request, f.field), Int(before, f.field)) << f.field << " changed";
                }
        }
        LocalFrame frame(env);
        Capture capture;
        c.install(&capture);
        // The request is valid here, so the missing handle is the one reason left for a refusal,
        // and it has its own status.
        EXPECT_EQ(Call(c.method, c.requestClass, kNoObject, Request(c)), ERR_HANDLE) << c.method;
        EXPECT_EQ(capture.calls, 0u) << c.method;
    }
}

// The accepting side of the limits that the refusal test probes: a length equal to its array's,
// and a path of 255 bytes. Together they pin the bounds exactly, so an off-by-one in either
// direction fails one of the two tests.
TEST_F(Records, LengthsAsLongAsTheirArraysAndTheLongestPathAreTaken) {
    jobject handle = NewHandle(kSdkHandle);
    for (const RecordCase& c : Cases()) {
        LocalFrame frame(env);
        KxEmu_Reset();
        Capture capture;
        c.install(&capture);
        jobject request = Request(c);
        for (const Check& f : c.checks) {
            // Request left the length three short, so it is raised to the full array: from 21 to
            // 24 for the first one.
            if (f.kind == Kind::StatedLength) SetInt(request, f.field, static_cast<jint>(LengthOf(f.detail)));
            if (f.kind == Kind::Path256)
                SetObj(request, f.field, "Ljava/lang/String;", Str(PathOfLength(255).c_str()));
        }
        EXPECT_EQ(Call(c.method, c.requestClass, handle, request), 0) << c.method;
        ASSERT_EQ(capture.calls, 1u) << c.method;
        for (const Check& f : c.checks) {
            if (f.kind == Kind::StatedLength) {
                EXPECT_EQ(Read<uint32_t>(capture.record, f.offset), LengthOf(f.detail));
            }
            if (f.kind == Kind::Path256) {
                // Read as a C string, up to the first zero. 255 characters fill the field but for
                // its last byte, so a missing terminator would make the string run on and differ.
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(capture.record.data() + f.offset)),
                          PathOfLength(255));
            }
        }
    }
}

// ---- Write-back ----

enum class When { Always, OnSuccess, Never };
// What one native copies from the record into its request after the SDK has answered. `method`
// must name a case in the table, since CaseOf supplies the request class, the override and the
// rows.
struct WriteBack {
    const char* method;
    When when;
    std::vector<std::pair<const char*, size_t>> outputs;  // Java "I" field, offset of its 4 bytes
};

// Offsets are those of the C record and names those of the Java class. For the entries marked
// Never, the SDK changes a number that the request had supplied, and the Java field has to keep
// the old one.
const std::vector<WriteBack> kWriteBacks = {
    {"KX_CC_SaveImage", When::Always, {{"imageLen", offsetof(SaveP, nImageLen)}}},
    {"KX_CC_SaveImageEx3", When::Always, {{"imageLen", offsetof(SaveEx3P, nImageLen)}}},
    {"KX_CC_ConvertPixelType", When::OnSuccess, {{"dstLen", offsetof(ConvP, nDstLen)}}},
    {"KX_CC_ConvertPixelTypeEx", When::OnSuccess, {{"dstLen", offsetof(ConvExP, nDstLen)}}},
    {"KX_CC_HB_Decode",
     When::OnSuccess,
     {{"nWidth", offsetof(DecodeP, nWidth)},
      {"nHeight", offsetof(DecodeP, nHeight)},
      {"nDstBufLen", offsetof(DecodeP, nDstBufLen)}}},
    {"KX_CC_RotateImage",
     When::OnSuccess,
     {{"nDstBufLen", offsetof(TurnP, nDstBufLen)},
      {"nWidth", offsetof(TurnP, nWidth)},
      {"nHeight", offsetof(TurnP, nHeight)}}},
    {"KX_CC_FlipImage",
     When::OnSuccess,
     {{"nDstBufLen", offsetof(TurnP, nDstBufLen)},
      {"nWidth", offsetof(TurnP, nWidth)},
      {"nHeight", offsetof(TurnP, nHeight)}}},
    {"KX_CC_LSCCalib", When::OnSuccess, {{"calibBufLen", offsetof(CalibP, nCalibBufLen)}}},
    {"KX_CC_LSCCorrect", When::OnSuccess, {{"dstBufLen", offsetof(CorrectP, nDstBufLen)}}},
    // Nothing comes back: the request's numbers stay, whatever the SDK leaves in the record.
    {"KX_CC_ImageContrast", When::Never, {{"ContrastFactor", offsetof(ContrastP, nContrastFactor)}}},
    {"KX_CC_SavePointCloudData", When::Never, {{"DstBufLen", offsetof(CloudP, nDstBufSize)}}},
    {"KX_CC_SaveImageToFileEx", When::Never, {{"jpgQuality", offsetof(FileExP, nJpgQuality)}}},
    {"KX_CC_StartRecord", When::Never, {{"nBitRate", offsetof(RecordP, nBitRate)}}},
};

TEST_F(Records, OutputsComeBackAlwaysOnlyOnSuccessOrNever) {
    jobject handle = NewHandle(kSdkHandle);
    for (const WriteBack& w : kWriteBacks) {
        const RecordCase& c = CaseOf(w.method);
        // Both a success and a failure are needed to tell the three rules apart: Always and
        // OnSuccess agree on status 0, OnSuccess and Never agree on the failure.
        for (int status : {0, static_cast<int>(KXCC_E_PARAMETER)}) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << w.method << " answering " << std::hex << status);
            KxEmu_Reset();
            Capture capture;
            capture.status = status;
            // The SDK reports lengths beyond every array: the library writes the numbers, never bytes.
            capture.answer = [&](uint8_t* rec) {
                // The outputs get 0x7FFF0000, 0x7FFF0001 and so on in table order, so two that
                // were swapped would not match. All are positive as Java ints and far larger than
                // the arrays here.
                uint32_t v = 0x7FFF0000u;
                for (auto& out : w.outputs) std::memcpy(rec + out.second, &v, 4), ++v;
            };
            c.install(&capture);
            jobject request = Request(c);
            // The decoder answers ERR_PARAMETER when this object is null, even after the SDK has
            // succeeded. No row of the table sets it, so without this line the expected status 0
            // would not come back.
            if (std::string(w.method) == "KX_CC_HB_Decode")
                SetObj(request, "stFrameSpecInfo", kSpecSig, NewObject(KX_DEFINES "KX_CC_FRAME_SPEC_INFO"));
            std::vector<jint> before;
            // Read before the call, because this is what the fields must still hold when nothing
            // is written back.
            for (auto& out : w.outputs) before.push_back(Int(request, out.first));
            EXPECT_EQ(Call(w.method, c.requestClass, handle, request), status);
            bool written = w.when == When::Always || (w.when == When::OnSuccess && status == 0);
            // Starts at the number the answer started at and advances with the outputs, so each
            // field is compared with its own value.
            uint32_t v = 0x7FFF0000u;
            for (size_t i = 0; i < w.outputs.size(); ++i, ++v)
                EXPECT_EQ(Int(request, w.outputs[i].first), written ? static_cast<jint>(v) : before[i])
                    << w.outputs[i].first;
        }
    }
}

// A null imageBuffer is a valid request: the SDK gets a null address with capacity 0 and still
// reports the length it needs. A caller can thus learn the size first and allocate the array
// afterwards.
TEST_F(Records, SaveWithoutAnOutputArrayOffersNoneAndStillLearnsTheLength) {
    for (const char* method : {"KX_CC_SaveImage", "KX_CC_SaveImageEx3"}) {
        LocalFrame frame(env);
        KxEmu_Reset();
        const RecordCase& c = CaseOf(method);
        Capture capture;
        capture.status = KXCC_E_BUFFER_TOO_SMALL;
        // Both natives report the length, but at different offsets, so the method name selects the
        // record type to write into.
        capture.answer = [method](uint8_t* rec) {
            uint32_t needed = 123456;
            std::memcpy(rec + (std::string(method) == "KX_CC_SaveImage" ? offsetof(SaveP, nImageLen)
                                                                        : offsetof(SaveEx3P, nImageLen)),
                        &needed, 4);
        };
        c.install(&capture);
        jobject request = Request(c);
        SetObj(request, "imageBuffer", "[B", nullptr);
        EXPECT_EQ(Call(method, c.requestClass, NewHandle(kSdkHandle), request), ERR_BUFFER);
        ASSERT_EQ(capture.calls, 1u);
        bool short16 = std::string(method) == "KX_CC_SaveImage";
        EXPECT_EQ(Read<uintptr_t>(capture.record,
                                  short16 ? offsetof(SaveP, pImageBuffer) : offsetof(SaveEx3P, pImageBuffer)),
                  0u);
        EXPECT_EQ(Read<uint32_t>(capture.record,
                                 short16 ? offsetof(SaveP, nBufferSize) : offsetof(SaveEx3P, nBufferSize)),
                  0u);
        // The length arrives although the call failed; this is the case that needs the Always rule
        // in the write-back table.
        EXPECT_EQ(Int(request, "imageLen"), 123456) << method;
    }
}

// ---- The decoder's frame values and format ----

class Decode : public ImagingTest {
  protected:
    // A decode request with lengths equal to their arrays. `values` may be null, which one test
    // uses. The destination format is set beforehand, so a test can tell whether the native
    // replaced it or left it alone.
    jobject Request(jobject values) {
        jobject r = NewObject(KX_DEFINES "KX_CC_HB_DECODE_PARAM");
        SetObj(r, "pSrcBuf", "[B", Array(64, 1));
        SetInt(r, "nSrcLen", 64);
        SetObj(r, "pDstBuf", "[B", Array(32, 2));
        SetInt(r, "nDstBufSize", 32);
        SetObj(r, "stFrameSpecInfo", kSpecSig, values);
        SetObj(r, "enDstPixelType", kPixelSig, Pixel("PixelType_Gvsp_BayerRG8"));
        return r;
    }
};

TEST_F(Decode, FrameValuesComeByTheFrameRecordsRulesAndTheFormatByItsConstant) {
    // The second format matches no Java constant, so the expected result is BayerRG8, the value
    // Request put there. The first must replace it with RGB8.
    struct Case {
        uint32_t format;
        const char* constant;  // expected afterwards
    } cases[] = {{KXCC_PIXEL_RGB8, "PixelType_Gvsp_RGB8"},
                 {0x0123ABCDu, "PixelType_Gvsp_BayerRG8"}};  // no constant: left as it was
    for (const Case& c : cases) {
        LocalFrame frame(env);
        KxEmu_Reset();
        Capture capture;
        // Fills the record as a decoder would. Most of the numbers differ from one another, so a
        // value copied to the wrong field shows up, and several are too large for the signed Java
        // type, which tests how they are carried over.
        capture.answer = [&](uint8_t* rec) {
            auto* p = reinterpret_cast<DecodeP*>(rec);
            p->nWidth = 40000;
            p->nHeight = 3;
            p->nDstBufLen = 1200;
            p->enDstPixelType = c.format;
            KX_CC_FRAME_SPEC_INFO& v = p->stFrameSpecInfo;
            v.nSecondCount = 0x80000001u;
            v.nCycleCount = 2;
            v.nCycleOffset = 3;
            v.fGain = 1.5f;
            v.fExposureTime = -2.25f;
            v.nAverageBrightness = 6;
            v.nRed = 7, v.nGreen = 8, v.nBlue = 9, v.nFrameCounter = 10, v.nTriggerIndex = 11;
            v.nInput = 12, v.nOutput = 0xFFFFFFFFu;
            // These members go to Java shorts. 0x8001 arrives as -32767, 40000 as -25536 and
            // 0xFFFF as -1: the 16 bits are kept and the sign changes.
            v.nOffsetX = 0x8001, v.nOffsetY = 14, v.nFrameWidth = 40000, v.nFrameHeight = 0xFFFF;
        };
        Install<KxEmu_Override_KX_CC_HB_Decode, DecodeP>(&capture);
        // The test keeps its own reference and reads the results through it, so the native has to
        // fill the caller's object and may not put a new one in its place.
        jobject values = NewObject(KX_DEFINES "KX_CC_FRAME_SPEC_INFO");
        jobject request = Request(values);
        ASSERT_EQ(Call("KX_CC_HB_Decode", "KX_CC_HB_DECODE_PARAM", NewHandle(kSdkHandle), request), 0);
        // The decoded width goes to a Java int and stays 40000, unlike nFrameWidth further down,
        // where the same number becomes negative in a short.
        EXPECT_EQ(Int(request, "nWidth"), 40000);
        EXPECT_EQ(Int(request, "nDstBufLen"), 1200);
        EXPECT_EQ(Int(values, "nSecondCount"), static_cast<jint>(0x80000001u));
        EXPECT_EQ(Int(values, "nCycleOffset"), 3);
        EXPECT_EQ(Float(values, "fGain"), 1.5f);
        EXPECT_EQ(Float(values, "fExposureTime"), -2.25f);
        EXPECT_EQ(Int(values, "nBlue"), 9);
        EXPECT_EQ(Int(values, "nTriggerIndex"), 11);
        EXPECT_EQ(Int(values, "nOutput"), -1);
        EXPECT_EQ(Short(values, "nOffsetX"), static_cast<jshort>(0x8001));
        EXPECT_EQ(Short(values, "nOffsetY"), 14);
        EXPECT_EQ(Short(values, "nFrameWidth"), static_cast<jshort>(40000));
        EXPECT_EQ(Short(values, "nFrameHeight"), -1);
        // Compares object identity, as enum constants are single objects.
        EXPECT_TRUE(Same(Obj(request, "enDstPixelType", kPixelSig), Pixel(c.constant))) << c.constant;
    }
}

// With stFrameSpecInfo null the call answers ERR_PARAMETER although the SDK returned 0. The SDK
// has already run by then, so the sizes and the pixel data must still reach the request.
TEST_F(Decode, WithoutFrameValuesTheSizesAndPixelsStillArrive) {
    Capture capture;
    // The destination array starts with the byte 2, so finding 0xA5 there later proves that its
    // elements were copied back.
    capture.markArrays.push_back(offsetof(DecodeP, pDstBuf));
    capture.answer = [](uint8_t* rec) {
        auto* p = reinterpret_cast<DecodeP*>(rec);
        p->nWidth = 4, p->nHeight = 8, p->nDstBufLen = 32, p->enDstPixelType = KXCC_PIXEL_RGB8;
    };
    Install<KxEmu_Override_KX_CC_HB_Decode, DecodeP>(&capture);
    jobject request = Request(nullptr);
    EXPECT_EQ(Call("KX_CC_HB_Decode", "KX_CC_HB_DECODE_PARAM", NewHandle(kSdkHandle), request),
              ERR_PARAMETER);
    EXPECT_EQ(Int(request, "nWidth"), 4);
    EXPECT_EQ(Int(request, "nHeight"), 8);
    EXPECT_EQ(Int(request, "nDstBufLen"), 32);
    EXPECT_EQ(Bytes(Obj(request, "pDstBuf", "[B"))[0], 0xA5) << "the decoded pixels are there";
}

// ---- The gamma value by plain arguments ----

TEST_F(Records, GammaValueGoesAsASignExtendedFormatAndTheFloatsBits) {
    // Takes the place of Capture, which expects a record: this SDK function receives its format
    // and gamma as plain arguments. The override refers to `seen` directly, so it must not be
    // called after this test returns.
    struct Seen {
        unsigned calls = 0;
        int64_t format = 0;
        float gamma = 0;
    } seen;
    kxemu::Override<KxEmu_Override_KX_CC_SetGammaValue>([&](void*, int64_t format, float gamma) {
        ++seen.calls;
        seen.format = format;
        seen.gamma = gamma;
        return 0;
    });
    // The pixel type and a float follow the handle directly, so RequestSignature does not fit.
    const char* sig = "(" KX_HANDLE_SIG "L" KX_DEFINES "KxGvspPixelType;F)I";
    jobject handle = NewHandle(kSdkHandle);
    EXPECT_EQ(CallStatus("KX_CC_SetGammaValue", sig, handle, Pixel(kHbMono8), 0.45f), 0);
    EXPECT_EQ(seen.format, kHbMono8Signed);
    // An exact comparison is right, because the float should pass through without any arithmetic.
    EXPECT_EQ(seen.gamma, 0.45f);
    EXPECT_EQ(CallStatus("KX_CC_SetGammaValue", sig, handle, kNoObject, 1.0f), ERR_PARAMETER);
    EXPECT_EQ(CallStatus("KX_CC_SetGammaValue", sig, kNoObject, Pixel(kHbMono8), 1.0f), ERR_HANDLE);
    // Three calls were made and one arrived, so the null pixel type and the null handle were
    // refused before the SDK.
    EXPECT_EQ(seen.calls, 1u);
}

// ---- Local references ----

using Routine = jint (*)(JNIEnv*, jclass, jobject, jobject);
// Pairs each native's Java name with the C++ function behind it, so the test below can call it
// directly. The name must also be found by CaseOf, which provides the request.
const std::pair<const char*, Routine> kRoutines[] = {
    {"KX_CC_SaveImage", kx::natives::SaveImage},
    {"KX_CC_SaveImageEx3", kx::natives::SaveImageEx3},
    {"KX_CC_SaveImageToFile", kx::natives::SaveImageToFile},
    {"KX_CC_SaveImageToFileEx", kx::natives::SaveImageToFileEx},
    {"KX_CC_ConvertPixelType", kx::natives::ConvertPixelType},
    {"KX_CC_ConvertPixelTypeEx", kx::natives::ConvertPixelTypeEx},
    {"KX_CC_HB_Decode", kx::natives::HbDecode},
    {"KX_CC_RotateImage", kx::natives::RotateImage},
    {"KX_CC_FlipImage", kx::natives::FlipImage},
    {"KX_CC_ImageContrast", kx::natives::ImageContrast},
    {"KX_CC_SetBayerGammaParam", kx::natives::SetBayerGammaParam},
    {"KX_CC_LSCCalib", kx::natives::LscCalib},
    {"KX_CC_LSCCorrect", kx::natives::LscCorrect},
    {"KX_CC_DrawRect", kx::natives::DrawRect},
    {"KX_CC_DrawCircle", kx::natives::DrawCircle},
    {"KX_CC_DrawLines", kx::natives::DrawLines},
    {"KX_CC_StartRecord", kx::natives::StartRecord},
    {"KX_CC_InputOneFrame", kx::natives::InputOneFrame},
    {"KX_CC_SavePointCloudData", kx::natives::SavePointCloudData},
};

// The routines called in the test's own frame, so that a local reference they leave stays to be
// counted; once accepted, and once refused for the last required array or enum after the others
// were taken.
TEST_F(Records, EveryArrayStringAndEnumTakenIsGivenBack) {
    jobject handle = NewHandle(kSdkHandle);
    // A new case without a routine here, or the reverse, stops the test at once, so no native
    // escapes the count of references.
    ASSERT_EQ(std::size(kRoutines), Cases().size());
    for (const auto& [method, routine] : kRoutines) {
        const RecordCase& c = CaseOf(method);
        LocalFrame frame(env);
        KxEmu_Reset();
        Capture capture;
        c.install(&capture);
        jobject request = Request(c);
        jobject refused = Request(c);
        // Turns the second request into one that must be refused. Optional arrays keep their
        // value, since null is allowed there. Each case has at least one array, enum or nested
        // object to set to null, so each has a reason to be refused.
        for (const Check& f : c.checks) {
            std::string field = f.field;
            if (field.find('.') != std::string::npos) {
                std::string outer = field.substr(0, field.find('.'));
                SetObj(refused, outer.c_str(), outer == "stColor" ? kColorSig : kPointSig, nullptr);
                continue;
            }
            if (f.kind == Kind::Array) SetObj(refused, f.field, "[B", nullptr);
            if (f.kind == Kind::Enum || f.kind == Kind::PixelEnum || f.kind == Kind::PixelByName) {
                std::string sig = std::string("L" KX_DEFINES) + f.detail + ";";
                SetObj(refused, f.field, sig.c_str(), nullptr);
            }
        }
        // Counted after both requests are complete, because building them leaves local references
        // of its own.
        const int before = LiveLocalReferences();
        EXPECT_EQ(routine(env, nullptr, handle, request), 0) << method;
        EXPECT_NE(routine(env, nullptr, handle, refused), 0) << method;
        // Counted once after both calls, so a reference left on either the accepting or the
        // refusing path makes the numbers differ.
        EXPECT_EQ(LiveLocalReferences(), before) << method << " left local references behind";
        // One call for two requests: the refused one must not have reached the SDK.
        EXPECT_EQ(capture.calls, 1u) << method;
    }
}

}  // namespace
