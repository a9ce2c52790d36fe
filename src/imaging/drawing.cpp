// Rectangles, circles and lines for the SDK's display overlay: one table of fields per record,
// the point and colour records nested in them.
#include <cstdint>
#include <iterator>

#include "core/java_names.h"
#include "imaging/records.h"
#include "kxcc.h"
#include "natives.h"

namespace kx::imaging {
namespace {

// The colour's components in the order they are read.
constexpr In kColor[] = {
    Number("fB", "F", KX_AT(KXCC_COLORF, fB)),
    Number("fAlpha", "F", KX_AT(KXCC_COLORF, fAlpha)),
    Number("fG", "F", KX_AT(KXCC_COLORF, fG)),
    Number("fR", "F", KX_AT(KXCC_COLORF, fR)),
};
// Offsets count from the start of a KXCC_POINTF. A Nested row adds the offset of its own member,
// so these two rows fill a centre, a start or an end point alike.
constexpr In kPoint[] = {
    Number("fX", "F", KX_AT(KXCC_POINTF, fX)),
    Number("fY", "F", KX_AT(KXCC_POINTF, fY)),
};

// Numbers pass through with no range or order check, so a top below the bottom reaches the SDK as
// given. A null stColor refuses the whole request.
constexpr In kRect[] = {
    Number("fTop", "F", KX_AT(KXCC_RECT_INFO, fTop)),
    Number("fBottom", "F", KX_AT(KXCC_RECT_INFO, fBottom)),
    Number("fLeft", "F", KX_AT(KXCC_RECT_INFO, fLeft)),
    Number("fRight", "F", KX_AT(KXCC_RECT_INFO, fRight)),
    Number("nLineWidth", "I", KX_AT(KXCC_RECT_INFO, nLineWidth)),
    Nested("stColor", java::kColorSig, KX_AT(KXCC_RECT_INFO, stColor), kColor),
};

constexpr In kCircle[] = {
    Number("fR1", "F", KX_AT(KXCC_CIRCLE_INFO, fR1)),
    Number("fR2", "F", KX_AT(KXCC_CIRCLE_INFO, fR2)),
    Number("nLineWidth", "I", KX_AT(KXCC_CIRCLE_INFO, nLineWidth)),
    Nested("stCenterPoint", java::kPointSig, KX_AT(KXCC_CIRCLE_INFO, stCenterPoint), kPoint),
    Nested("stColor", java::kColorSig, KX_AT(KXCC_CIRCLE_INFO, stColor), kColor),
};

// Both points use kPoint and stay apart through their base: fX of stEndPoint lands at
// offsetof(stEndPoint) + offsetof(fX).
constexpr In kLine[] = {
    Number("nLineWidth", "I", KX_AT(KXCC_LINES_INFO, nLineWidth)),
    Nested("stStartPoint", java::kPointSig, KX_AT(KXCC_LINES_INFO, stStartPoint), kPoint),
    Nested("stEndPoint", java::kPointSig, KX_AT(KXCC_LINES_INFO, stEndPoint), kPoint),
    Nested("stColor", java::kColorSig, KX_AT(KXCC_LINES_INFO, stColor), kColor),
};

const RecordTable kRectTable(KX_JAVA_NESTED("KXCC_RECT_INFO"), kRect);
const RecordTable kCircleTable(KX_JAVA_NESTED("KXCC_CIRCLE_INFO"), kCircle);
const RecordTable kLineTable(KX_JAVA_NESTED("KXCC_LINES_INFO"), kLine);

}  // namespace
}  // namespace kx::imaging

using kx::imaging::CallWithRecord;

// CallWithRecord takes the record type from the SDK function, but a table carries bare offsets.
// Pairing this function with another shape's table would compile and fill the wrong bytes, so
// change the two together.
jint kx::natives::DrawRect(JNIEnv* env, jclass, jobject h, jobject rect) {
    return CallWithRecord(env, h, rect, imaging::kRectTable, KX_CC_DrawRect);
}

jint kx::natives::DrawCircle(JNIEnv* env, jclass, jobject h, jobject circle) {
    return CallWithRecord(env, h, circle, imaging::kCircleTable, KX_CC_DrawCircle);
}

jint kx::natives::DrawLines(JNIEnv* env, jclass, jobject h, jobject line) {
    return CallWithRecord(env, h, line, imaging::kLineTable, KX_CC_DrawLines);
}
