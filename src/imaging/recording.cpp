// Recording frames and saving point clouds: one table of fields per record.
#include <cstdint>
#include <iterator>

#include "core/java_names.h"
#include "core/trace.h"
#include "imaging/records.h"
#include "kxcc.h"
#include "natives.h"

namespace kx::imaging {
namespace {

// The path's characters are lent for the call only: the SDK copies what it keeps.
using Record = KX_CC_RECORD_PARAM;
constexpr In kRecord[] = {
    Enum("enPixelType", java::kPixelType, KX_AT(Record, enPixelType)),
    Number("nWidth", "S", KX_AT(Record, nWidth)),
    Number("nHeight", "S", KX_AT(Record, nHeight)),
    Number("fFrameRate", "F", KX_AT(Record, fFrameRate)),
    Number("nBitRate", "I", KX_AT(Record, nBitRate)),
    Enum("enRecordFmtType", java::kRecordFormatType, KX_AT(Record, enRecordFmtType)),
    PathChars("strFilePath", KX_AT(Record, strFilePath)),
};
const RecordTable kRecordTable(KX_JAVA_NESTED("KX_CC_RECORD_PARAM"), kRecord);

using Frame = KX_CC_INPUT_FRAME_INFO;
constexpr In kFrame[] = {
    StatedLength("nDataLen", KX_AT(Frame, nDataLen), "pData"),
    Bytes("pData", KX_AT(Frame, pData)),
};
const RecordTable kFrameTable(KX_JAVA_NESTED("KX_CC_INPUT_FRAME_INFO"), kFrame);

// No length comes back: the output marks its own end.
using Cloud = KX_CC_SAVE_POINT_CLOUD_PARAM;
// Stated lengths refer to arrays by Java name, so "data" is right although the C member is
// pSrcData. The point and line counts are not compared with either length.
constexpr In kCloud[] = {
    Bytes("data", KX_AT(Cloud, pSrcData)),
    Bytes("pDstBuf", KX_AT(Cloud, pDstBuf)),
    StatedLength("SrcDataLen", KX_AT(Cloud, nSrcDataLen), "data"),
    Number("LinePntNum", "I", KX_AT(Cloud, nLinePntNum)),
    Number("LineNum", "I", KX_AT(Cloud, nLineNum)),
    StatedLength("DstBufLen", KX_AT(Cloud, nDstBufSize), "pDstBuf"),
    Enum("pixelType", java::kPixelType, KX_AT(Cloud, enSrcPixelType)),
    Enum("PointCloudFileType", java::kPointCloudFileType, KX_AT(Cloud, enPointCloudFileType)),
};

// Runs after the record is filled and before the SDK call, so a refused request leaves no trace
// line. The cast holds only for a table whose record is Cloud.
void TraceLines(const uint8_t* bytes) {
    TraceSink(Trace::Short, "JNI test KX_CC_SavePointCloudData stSaveImageParam.pImagePath[%d]\r\n",
              reinterpret_cast<const Cloud*>(bytes)->nLineNum);
}

const RecordTable kCloudTable(KX_JAVA_NESTED("KX_CC_SAVE_POINT_CLOUD_PARAM"), kCloud, TraceLines);

}  // namespace
}  // namespace kx::imaging

using kx::imaging::CallWithRecord;

jint kx::natives::StartRecord(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::kRecordTable, KX_CC_StartRecord);
}

jint kx::natives::InputOneFrame(JNIEnv* env, jclass, jobject h, jobject frame) {
    return CallWithRecord(env, h, frame, imaging::kFrameTable, KX_CC_InputOneFrame);
}

jint kx::natives::SavePointCloudData(JNIEnv* env, jclass, jobject h, jobject request) {
    return CallWithRecord(env, h, request, imaging::kCloudTable, KX_CC_SavePointCloudData);
}
