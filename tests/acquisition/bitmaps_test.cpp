// Frames converted for display: KX_CC_GetImageForRGB and KX_CC_GetImageForBGR, the BMP images of
// KX_CC_GetBitmapTimeout (probe, headers, fetch behind them, colour swap) and BuildBmpHeader.
//
// A Java array's elements reach the SDK as a copy that -Xcheck:jni guards on both sides; a write
// past the array's end would be reported by the JVM when the elements are released, which fails
// the test like any JNI warning.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/bitmaps.h"
#include "acquisition/frame_support.h"
#include "harness/camera.h"

namespace {

using namespace kxtest;
using namespace kxtest::frames;

// The converting methods take an int between the array and the record, which the bitmap method
// lacks, so the two kinds need separate JNI signatures.
constexpr const char* kConvertSig = "(L" KX_DEFINES "Handle;[BIL" KX_DEFINES "KX_FRAME_OUT_INFO;I)I";
constexpr const char* kBitmapSig = "(L" KX_DEFINES "Handle;[BL" KX_DEFINES "KX_FRAME_OUT_INFO;I)I";

// Fills the arrays before a call so that untouched bytes can be told from written ones. The byte
// patterns compared against it stay clear of 0x5A (90): the converters write 1 to 30, the bitmap
// colours reach 44 at most.
constexpr uint8_t kMark = 0x5A;

// Values that a careless conversion would spoil: 40000 does not fit a signed 16-bit number and
// reads as -25536 in a Java short, and 0xFFFFFFFF reads as -1 in an int. The two floats have
// fractions and one is negative. The chunk count starts at 0, so a camera that wants chunks has to
// set it.
KX_FRAME_OUT_INFO DistinctiveRecord() {
    KX_FRAME_OUT_INFO r = SaltedRecord();
    r.width = 40000;
    r.devTimeStampHigh = 0xFFFFFFFFu;
    r.gain = 1.5f;
    r.exposureTime = -2.25f;
    r.pixelType = KXCC_PIXEL_BGR8;
    r.UnparsedChunkNum = 0;
    return r;
}

// The lengths 8, 4 and 1 all differ, so a length or payload taken from the wrong chunk shows.
const std::vector<Chunk> kChunks = {
    {0x0A000001u, {1, 2, 3, 4, 5, 6, 7, 8}}, {0x0A000002u, {9, 9, 9, 9}}, {0x0A000003u, {7}}};

// Each byte is widened to uint32_t before its shift, because a uint8_t would be promoted to int
// and a top byte of 0x80 or more shifted by 24 would not fit. There is no bounds check: the caller
// must know that at + 3 is inside the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
uint32_t U16(const std::vector<uint8_t>& b, size_t at) { return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8; }

// The headers a 24-bit W x H bitmap must start with, field by field.
void ExpectBitmapHeaders(const std::vector<uint8_t>& b, uint32_t w, uint32_t h, uint16_t bits, uint32_t headerLength,
                         uint32_t imageSize) {
    // The last field read below starts at byte 50 and ends at byte 53, so 54 bytes are enough. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_GE(b.size(), size_t{54});
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    // The file size counts header and pixels only, not spare bytes of the array: a 4x2 bitmap at
    // 24 bits gives 54 + 24 = 78.
    EXPECT_EQ(U32(b, 2), headerLength + imageSize) << "bfSize";
    EXPECT_EQ(U32(b, 6), 0u) << "bfReserved1/2";
    EXPECT_EQ(U32(b, 10), headerLength) << "bfOffBits";
    EXPECT_EQ(U32(b, 14), 40u) << "biSize";
    EXPECT_EQ(U32(b, 18), w) << "biWidth";
    // In the BMP format a negative height means that the first row stored is the top one. Height 2
    // is stored as 0xFFFFFFFE, which the cast reads back as -2.
    EXPECT_EQ(static_cast<int32_t>(U32(b, 22)), -static_cast<int32_t>(h)) << "biHeight, rows top-down";
    EXPECT_EQ(U16(b, 26), 1u) << "biPlanes";
    EXPECT_EQ(U16(b, 28), bits) << "biBitCount";
    EXPECT_EQ(U32(b, 30), 0u) << "biCompression";
    EXPECT_EQ(U32(b, 34), imageSize) << "biSizeImage";
    // These are the two resolutions, the number of colours used and the number of important ones.
    // For an 8-bit bitmap, 0 colours used stands for the full table of 256.
    for (size_t at : {38, 42, 46, 50}) EXPECT_EQ(U32(b, at), 0u) << "byte " << at;
}

// Shared fixture of every suite here. The aliases FrameConverted, BitmapFetch and BitmapHeader
// only give the tests their suite names, so a change to this class reaches all three.
class BitmapTest : public FrameFixture {
protected:
    jint Convert(const char* method, jobject handle, jbyteArray data, jobject info, jint timeout) {
        return CallStatus(method, kConvertSig, handle, data, jint{3}, info, timeout);  // 3: never read
    }
    jint GetBitmap(jobject handle, jbyteArray data, jobject info, jint timeout) {
        return CallStatus("KX_CC_GetBitmapTimeout", kBitmapSig, handle, data, info, timeout);
    }
};

// ---- KX_CC_GetImageForRGB, KX_CC_GetImageForBGR ----

struct ConvertingSdk {
    int status = 0;
    bool writes = true;  // false: the SDK fails before touching the record
    KX_FRAME_OUT_INFO record = DistinctiveRecord();
    std::vector<KX_CHUNK_DATA_CONTENT> chunks = ChunkRecords(kChunks);
    void* handle = nullptr;
    unsigned size = 0, timeout = 0;
    bool recordZeroed = false;

    // Serves both converters. The arguments and the state of the record are noted before anything
    // is written, since recordZeroed must describe what the library handed over and not what the
    // lines below put there.
    int Answer(void* h, unsigned char* buf, unsigned int n, KX_FRAME_OUT_INFO* info, unsigned int ms) {
        handle = h;
        size = n;
        timeout = ms;
        recordZeroed = AllZero(info, sizeof *info);
        if (writes) {
            // The whole buffer is filled whatever the status, so a test with a failing status can
            // tell that the library kept these bytes from the Java array. Counting from 1 keeps
            // the first byte from looking like zeroed memory.
            for (unsigned i = 0; i < n; ++i) buf[i] = static_cast<unsigned char>(i + 1);
            *info = record;
            // Replaces the count of 0 in the record by the three chunks of the table. The pointer
            // set next leads into this object's vector, which must stay alive and unchanged until
            // the call under test returns.
            info->UnparsedChunkNum = static_cast<uint32_t>(chunks.size());
            info->chuckInfos = chunks.data();
        }
        return status;
    }
    void Install() {
        // The lambdas keep a pointer to this object, so it must neither move nor go out of scope
        // while the SDK functions can still be called. Each test therefore installs a local object
        // and makes its calls within the same scope.
        kxemu::Override<KxEmu_Override_KX_CC_GetImageForRGB>(
            [this](void* h, unsigned char* b, unsigned int n, KX_FRAME_OUT_INFO* i, unsigned int ms) {
                return Answer(h, b, n, i, ms);
            });
        kxemu::Override<KxEmu_Override_KX_CC_GetImageForBGR>(
            [this](void* h, unsigned char* b, unsigned int n, KX_FRAME_OUT_INFO* i, unsigned int ms) {
                return Answer(h, b, n, i, ms);
            });
    }
};

// Loops take their method pointer from this array, which is why one test may compare such a
// pointer with kConverters[0] directly instead of comparing the text.
const char* const kConverters[] = {"KX_CC_GetImageForRGB", "KX_CC_GetImageForBGR"};

using FrameConverted = BitmapTest;

TEST_F(FrameConverted, ArgumentsAreRefusedBeforeTheSdkForAllThreeMethods) {
    ConvertingSdk sdk;
    sdk.Install();
    for (const char* method : {"KX_CC_GetImageForRGB", "KX_CC_GetImageForBGR", "KX_CC_GetBitmapTimeout"})
        for (const RefusedFetch& c : kRefusedFetches) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << method << ": handle " << c.handle << " array " << c.array << " info "
                                            << c.info << " timeout " << c.timeout);
            // Array and record are created even for the cases that pass null in their place, so
            // the checks after the call have the same objects to look at in each round.
            jbyteArray data = NewBytes(128, kMark);
            jobject info = MarkedInfo();
            jobject handle = c.handle ? NewHandle(kSdkHandle) : nullptr;
            jbyteArray a = c.array ? data : nullptr;
            jobject i = c.info ? info : nullptr;
            // Compares the text, because equal string literals need not share one address.
            jint r = std::string(method) == "KX_CC_GetBitmapTimeout" ? GetBitmap(handle, a, i, c.timeout)
                                                                     : Convert(method, handle, a, i, c.timeout);
            EXPECT_EQ(r, c.status);
            ExpectMarked(info);
            EXPECT_EQ(Bytes(data), std::vector<uint8_t>(128, kMark));
        }
    // The counts are read once after all rounds, so one stray call in any of them fails the test.
    // KX_CC_GetOneFrameTimeout is included because the bitmap method probes with it.
    for (const char* sdkFunction : {"KX_CC_GetImageForRGB", "KX_CC_GetImageForBGR", "KX_CC_GetOneFrameTimeout"})
        EXPECT_EQ(KxEmu_CallCount(sdkFunction), 0u) << sdkFunction;
}

// The record and chunks are written whatever the status; the array only when a frame came.
TEST_F(FrameConverted, InfoAndChunksAreWrittenWhateverTheStatus) {
    for (const char* method : kConverters)
        for (int status : {0, KXCC_E_NO_DATA, KXCC_E_BUFFER_TOO_SMALL}) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << method << " status 0x" << std::hex << status);
            // Each round expects exactly one call of its method and none of the other, so the
            // counts of the round before must not carry over.
            KxEmu_Reset();
            ConvertingSdk sdk;
            sdk.status = status;
            sdk.Install();
            jbyteArray data = NewBytes(30, kMark);
            jobject info = MarkedInfo();
            // Taken before the call, so that the later IsSameObject check shows the caller's own
            // list being filled and not a new one put in its place.
            jobject list = Obj(info, "chuckInfos", kListSig);

            EXPECT_EQ(Convert(method, NewHandle(kSdkHandle), data, info, 700), status);
            EXPECT_EQ(KxEmu_CallCount(method), 1u);
            EXPECT_EQ(KxEmu_CallCount(method == kConverters[0] ? kConverters[1] : kConverters[0]), 0u);
            EXPECT_EQ(sdk.handle, kSdkHandle);
            EXPECT_EQ(sdk.size, 30u) << "the array's length, not the int argument";
            EXPECT_EQ(sdk.timeout, 700u);
            EXPECT_TRUE(sdk.recordZeroed);
            std::vector<uint8_t> written(30, kMark);
            if (status == 0)
                for (size_t i = 0; i < written.size(); ++i) written[i] = static_cast<uint8_t>(i + 1);
            EXPECT_EQ(Bytes(data), written);
            KX_FRAME_OUT_INFO shown = sdk.record;
            shown.UnparsedChunkNum = static_cast<uint32_t>(kChunks.size());
            ExpectInfo(info, shown);
            EXPECT_TRUE(env->IsSameObject(Obj(info, "pixelType", kPixelSig), PixelType("PixelType_Gvsp_BGR8")));
            EXPECT_TRUE(env->IsSameObject(Obj(info, "chuckInfos", kListSig), list));
            // Must stop the test on a mismatch, as the loop below asks the list for an element at
            // each index. Exactly three also means that nothing the list held before remains
            // beside the new chunks.
            ASSERT_EQ(ListSize(list), static_cast<jint>(kChunks.size()));
            for (size_t k = 0; k < kChunks.size(); ++k) {
                jobject c = ListGet(list, static_cast<jint>(k));
                EXPECT_EQ(static_cast<uint32_t>(Int(c, "nChunkID")), kChunks[k].id);
                EXPECT_EQ(Bytes(static_cast<jbyteArray>(Obj(c, "ChunkData", "[B"))), kChunks[k].payload);
            }
        }
}

TEST_F(FrameConverted, FailureBeforeTheSdkWroteGivesJavaTheZeroedRecord) {
    for (const char* method : kConverters) {
        LocalFrame frame(env);
        SCOPED_TRACE(method);
        ConvertingSdk sdk;
        sdk.status = KXCC_E_NO_DATA;
        sdk.writes = false;
        sdk.Install();
        jobject info = MarkedInfo();
        // Starts from a real pixel type, so that finding PixelType_Gvsp_Undefined afterwards can
        // only be the result of the call writing the zeroed record.
        Set(info, "pixelType", kPixelSig, PixelType("PixelType_Gvsp_RGB8"));
        EXPECT_EQ(Convert(method, NewHandle(kSdkHandle), NewBytes(8, kMark), info, 0), KXCC_E_NO_DATA);
        for (const Field& f : kFields) EXPECT_EQ(Number(info, f), 0) << f.name;
        EXPECT_TRUE(env->IsSameObject(Obj(info, "pixelType", kPixelSig), PixelType("PixelType_Gvsp_Undefined")));
        EXPECT_EQ(ListSize(Obj(info, "chuckInfos", kListSig)), 1) << "no chunks: the list stays";
    }
}

TEST_F(FrameConverted, ChunkErrorOutranksTheSdkStatus) {
    for (const char* method : kConverters) {
        LocalFrame frame(env);
        SCOPED_TRACE(method);
        ConvertingSdk sdk;
        sdk.status = KXCC_E_NO_DATA;
        sdk.Install();
        jobject info = MarkedInfo();
        // With no list to receive the three chunks, copying them fails, and that error is returned
        // in place of KXCC_E_NO_DATA. The chunk count checked below is still 3, so the number
        // fields reach Java despite the error.
        Set(info, "chuckInfos", kListSig, nullptr);
        EXPECT_EQ(Convert(method, NewHandle(kSdkHandle), NewBytes(8, kMark), info, 0), ERR_PARAMETER);
        EXPECT_EQ(Int(info, "UnparsedChunkNum"), static_cast<jint>(kChunks.size()));
    }
}

// ---- KX_CC_GetBitmapTimeout ----

// Pixel i of a frame, in row order, has red 10 + i, green 20 + i and blue 30 + i.
uint8_t Red(size_t i) { return static_cast<uint8_t>(10 + i); }
// Within one pixel the three colours always lie 10 apart, so swapped channels cannot go unnoticed.
uint8_t Green(size_t i) { return static_cast<uint8_t>(20 + i); }
uint8_t Blue(size_t i) { return static_cast<uint8_t>(30 + i); }

// A camera with one waiting frame, answering the one-byte probe with its description and the
// fetch with its pixels: raw RGB from KX_CC_GetOneFrameTimeout, BGR from KX_CC_GetImageForBGR.
struct BitmapCamera {
    uint16_t width = 4, height = 2;
    int64_t format = KXCC_PIXEL_MONO8;
    uint32_t rawLen = 8;
    // The answer that lets the call continue: a one-byte buffer is too small for the frame, yet
    // the record is filled in. With any other status the library is expected to stop after the
    // probe.
    int probeStatus = KXCC_E_BUFFER_TOO_SMALL;
    int fetchStatus = 0;
    bool chunks = false;
    std::vector<KX_CHUNK_DATA_CONTENT> table = ChunkRecords(kChunks);
    uint8_t fetchPayload[2] = {0xAA, 0xBB};
    // Points into fetchPayload of the same object, so a copy of a BitmapCamera would still refer
    // to the original's bytes. The two bytes are shorter than the probe's first chunk of eight,
    // which makes visible what a second copy leaves behind.
    KX_CHUNK_DATA_CONTENT fetchChunk{fetchPayload, 0x0A0000FFu, 2, {}};

    struct Call {
        const char* function;
        unsigned size, timeout;
        uint8_t firstByte;
        bool recordZeroed;
        KX_FRAME_OUT_INFO record;  // as the library handed it over
    };
    std::vector<Call> calls;
    KX_FRAME_OUT_INFO probed{};   // as the probe left it
    KX_FRAME_OUT_INFO fetched{};  // as the fetch left it

    int Answer(const char* function, unsigned char* buf, unsigned int n, KX_FRAME_OUT_INFO* info, unsigned int ms) {
        // Has to come before any write, as it keeps the first byte and the record in the state in
        // which the library passed them. The size test avoids reading from an empty buffer.
        calls.push_back({function, n, ms, n > 0 ? buf[0] : uint8_t{0}, AllZero(info, sizeof *info), *info});
        // The first call counts as the probe whichever function was used, and every later one as
        // the fetch. An object therefore serves a single GetBitmap call, and each case creates its
        // own.
        if (calls.size() == 1) {
            *info = DistinctiveRecord();
            info->width = width;
            info->height = height;
            info->ExtendWidth = width;
            info->ExtendHeight = height;
            info->pixelType = format;
            info->frameLen = rawLen;
            if (chunks) {
                info->UnparsedChunkNum = static_cast<uint32_t>(table.size());
                info->chuckInfos = table.data();
            }
            // A probe that succeeds delivers a pixel into its one-byte buffer. The test with probe
            // status 0 then expects the Java array to hold marks only, so this byte must not reach
            // it.
            if (probeStatus == 0 && n > 0) buf[0] = 0xAB;
            probed = *info;
            return probeStatus;
        }
        const bool bgr = std::strcmp(function, "KX_CC_GetImageForBGR") == 0;
        const size_t pixels = size_t{width} * height;
        // Writes whole pixels only and stops at the frame's end or the buffer's, whichever comes
        // first. For 4x2 and 29 bytes of room it writes 8 pixels, or 24 bytes, and leaves the last
        // 5 alone.
        for (size_t i = 0; i < pixels && 3 * i + 2 < n; ++i) {
            buf[3 * i] = bgr ? Blue(i) : Red(i);
            buf[3 * i + 1] = Green(i);
            buf[3 * i + 2] = bgr ? Red(i) : Blue(i);
        }
        // The new frame number and length set this record apart from the probe's, so the test can
        // tell that Java is shown the fetch's values. For 4x2 the length goes from 8 raw bytes to
        // 24.
        info->frameNum = 0x77;
        info->frameLen = static_cast<uint32_t>(3 * pixels);
        info->pixelType = bgr ? KXCC_PIXEL_BGR8 : info->pixelType;
        if (chunks) {  // one chunk of its own, which the second pass copies but does not count
            info->UnparsedChunkNum = 1;
            info->chuckInfos = &fetchChunk;
        }
        fetched = *info;
        return fetchStatus;
    }
    void Install() {
        kxemu::Override<KxEmu_Override_KX_CC_GetOneFrameTimeout>(
            [this](void*, unsigned char* b, unsigned int n, KX_FRAME_OUT_INFO* i, unsigned int ms) {
                return Answer("KX_CC_GetOneFrameTimeout", b, n, i, ms);
            });
        kxemu::Override<KxEmu_Override_KX_CC_GetImageForBGR>(
            [this](void*, unsigned char* b, unsigned int n, KX_FRAME_OUT_INFO* i, unsigned int ms) {
                return Answer("KX_CC_GetImageForBGR", b, n, i, ms);
            });
    }
};

using BitmapFetch = BitmapTest;

// Each case runs probe and fetch once, then checks the arguments of both calls, the Java record
// and finally the array. The last case has a pixel type that matches RGB8 only in its low 32 bits.
// It must go through the BGR conversion, so a comparison cut to 32 bits would fail here.
TEST_F(BitmapFetch, ProbeHeadersFetchBehindThemAndBlueGreenRedPixels) {
    const struct {
        const char* label;
        int64_t format;
        uint16_t w, h;
        uint32_t rawLen;
        size_t spare;  // array bytes beyond the bitmap
        int fetchStatus;
        const char* fetch;
    } cases[] = {
        {"Mono8 4x2", KXCC_PIXEL_MONO8, 4, 2, 8, 0, 0, "KX_CC_GetImageForBGR"},
        {"Mono8 4x2, longer array", KXCC_PIXEL_MONO8, 4, 2, 8, 5, 0, "KX_CC_GetImageForBGR"},
        {"RGB8 5x3", KXCC_PIXEL_RGB8, 5, 3, 45, 0, 0, "KX_CC_GetOneFrameTimeout"},
        {"RGB8 5x3, failed fetch", KXCC_PIXEL_RGB8, 5, 3, 45, 0, KXCC_E_NO_DATA, "KX_CC_GetOneFrameTimeout"},
        {"RGB8 code with high bits set", 0x0000000102180014ll, 5, 3, 45, 0, 0, "KX_CC_GetImageForBGR"},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        BitmapCamera camera;
        camera.width = c.w;
        camera.height = c.h;
        camera.format = c.format;
        camera.rawLen = c.rawLen;
        camera.fetchStatus = c.fetchStatus;
        camera.Install();
        const uint32_t imageSize = 3u * c.w * c.h;
        const size_t length = 54 + imageSize + c.spare;
        jbyteArray data = NewBytes(length, kMark);
        jobject info = MarkedInfo();

        EXPECT_EQ(GetBitmap(NewHandle(kSdkHandle), data, info, 700), c.fetchStatus);
        // The checks below index both calls, so the test must end here if there are not exactly
        // two.
        ASSERT_EQ(camera.calls.size(), 2u);
        const auto& probe = camera.calls[0];
        EXPECT_STREQ(probe.function, "KX_CC_GetOneFrameTimeout");
        EXPECT_EQ(probe.size, 1u);
        EXPECT_EQ(probe.firstByte, 0) << "the probe's byte is set to 0";
        EXPECT_EQ(probe.timeout, 700u);
        EXPECT_TRUE(probe.recordZeroed);
        const auto& fetch = camera.calls[1];
        EXPECT_STREQ(fetch.function, c.fetch);
        EXPECT_EQ(fetch.size, length - 54) << "the room behind the header";
        // The caller's 700 is spent on the probe, so the fetch is made without any waiting.
        EXPECT_EQ(fetch.timeout, 0u);
        EXPECT_EQ(std::memcmp(&fetch.record, &camera.probed, sizeof camera.probed), 0) << "the probe's record, not zeroed";

        std::vector<uint8_t> b = Bytes(data);
        KX_FRAME_OUT_INFO shown = camera.fetched;
        // For 4x2 the fetch reports 24 bytes and Java must see 54 + 24 = 78. The length is
        // adjusted after a failed fetch too, since this check runs before the status is looked at.
        shown.frameLen = 54 + camera.fetched.frameLen;  // the whole bitmap
        shown.UnparsedChunkNum = 0;                      // the probe's: the second pass leaves it
        ExpectInfo(info, shown);
        EXPECT_EQ(Short(info, "width"), c.w);
        if (c.fetchStatus != 0) {
            EXPECT_EQ(b, std::vector<uint8_t>(length, kMark)) << "a failed fetch leaves the array as it was";
            continue;
        }
        ExpectBitmapHeaders(b, c.w, c.h, 24, 54, imageSize);
        // Pixel (r, c) at 54 + 3c + 3wr: unpadded rows, blue, green, red.
        for (size_t r = 0; r < c.h; ++r)
            for (size_t col = 0; col < c.w; ++col) {
                // In the 5x3 frame, row 2 and column 3 give pixel 13 at byte 54 + 9 + 30 = 93,
                // where blue 43, green 33 and red 23 are expected.
                size_t i = r * c.w + col, at = 54 + 3 * col + 3 * c.w * r;
                EXPECT_EQ(b[at], Blue(i)) << "pixel " << r << "," << col;
                EXPECT_EQ(b[at + 1], Green(i)) << "pixel " << r << "," << col;
                EXPECT_EQ(b[at + 2], Red(i)) << "pixel " << r << "," << col;
            }
        // States the first pixel in plain numbers, so the byte order is also checked without the
        // helper functions that the camera itself uses.
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54, b.begin() + 57), (std::vector<uint8_t>{30, 20, 10}));
        EXPECT_EQ(std::vector<uint8_t>(b.begin() + 54 + imageSize, b.end()), std::vector<uint8_t>(c.spare, kMark));
    }
}

// Too small an array is refused before anything is written to it.
TEST_F(BitmapFetch, ArrayTooSmallOrFrameEmptyIsRefusedWithNothingWritten) {
    // The reported length tells which limit was missed. An 8x4 frame has 32 raw bytes, and an
    // array of 31 is refused with 32. An array of 149 holds the raw frame but not the bitmap of 54
    // + 96 = 150, and is refused with 150. A frame without pixels is a parameter error and keeps
    // its length of 0.
    const struct {
        const char* label;
        uint16_t w, h;
        uint32_t rawLen;
        size_t length;
        jint status;
        jint frameLen;
    } cases[] = {
        {"shorter than the raw frame", 8, 4, 32, 31, ERR_BUFFER, 32},
        // The raw frame fits, its bitmap does not: "frameLen" tells the bitmap's size.
        {"one byte short of the bitmap", 8, 4, 32, 54 + 96 - 1, ERR_BUFFER, 54 + 96},
        {"shorter than the header", 2, 1, 2, 10, ERR_BUFFER, 54 + 6},
        {"width 0", 0, 4, 0, 100, ERR_PARAMETER, 0},
        {"height 0", 4, 0, 0, 100, ERR_PARAMETER, 0},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        BitmapCamera camera;
        camera.width = c.w;
        camera.height = c.h;
        camera.rawLen = c.rawLen;
        camera.Install();
        jbyteArray data = NewBytes(c.length, kMark);
        jobject info = MarkedInfo();

        EXPECT_EQ(GetBitmap(NewHandle(kSdkHandle), data, info, 50), c.status);
        EXPECT_EQ(camera.calls.size(), 1u) << "no fetch";
        EXPECT_EQ(Bytes(data), std::vector<uint8_t>(c.length, kMark));
        EXPECT_EQ(Int(info, "frameLen"), c.frameLen);
        // The size of the frame reaches Java even when the call is refused.
        EXPECT_EQ(Short(info, "width"), c.w);
        EXPECT_EQ(Short(info, "height"), c.h);
    }
}

TEST_F(BitmapFetch, ProbeThatDoesNotReportTooSmallEndsTheCallWithItsStatus) {
    for (int status : {KXCC_E_NO_DATA, KXCC_E_CALL_ORDER, 0}) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "probe status 0x" << std::hex << status);
        BitmapCamera camera;
        // One Mono8 pixel is one byte, which fits the probe's buffer, so status 0 is a plausible
        // answer here. The call then returns 0 without having made a bitmap, and the record shows
        // the raw length of 1.
        camera.width = 1;
        camera.height = 1;
        camera.rawLen = 1;
        camera.probeStatus = status;
        camera.Install();
        jbyteArray data = NewBytes(100, kMark);
        jobject info = MarkedInfo();

        EXPECT_EQ(GetBitmap(NewHandle(kSdkHandle), data, info, 50), status);
        EXPECT_EQ(camera.calls.size(), 1u);
        EXPECT_EQ(Bytes(data), std::vector<uint8_t>(100, kMark)) << "no bitmap";
        ExpectInfo(info, camera.probed);
    }
}

// Probe and fetch each copy their first chunk; the count stays the probe's.
TEST_F(BitmapFetch, ChunksGoToTheSingleObjectFirstChunkOnlyAfterEachPass) {
    const struct {
        const char* label;
        bool object, array;
        jint status;
        size_t calls;
    } cases[] = {
        {"object with an array", true, true, 0, 2},
        {"no object", false, false, 0, 2},
        {"object without an array", true, false, ERR_PARAMETER, 1},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        BitmapCamera camera;
        camera.chunks = true;
        camera.Install();
        jbyteArray data = NewBytes(54 + 24, kMark);
        jobject info = MarkedInfo();
        // Exactly as long as the payload of the probe's first chunk, so that chunk fits without a
        // byte to spare.
        jbyteArray chunkData = c.array ? NewBytes(8, kMark) : nullptr;
        jobject single = nullptr;
        if (c.object) {
            single = NewObject(kChunkClass);
            Set(single, "ChunkData", "[B", chunkData);
            Set(info, "chuckInfo", kChunkSig, single);
        }

        EXPECT_EQ(GetBitmap(NewHandle(kSdkHandle), data, info, 50), c.status);
        EXPECT_EQ(camera.calls.size(), c.calls);
        EXPECT_EQ(Int(info, "UnparsedChunkNum"), 3) << "all chunks counted, from the probe";
        EXPECT_EQ(ListSize(Obj(info, "chuckInfos", kListSig)), 1) << "the list is not this method's";
        if (single == nullptr) continue;
        // The chunk's id and length are already stored when the null array ends the call, so both
        // are checked even though ERR_PARAMETER was returned.
        if (c.calls == 1) {  // ended by the probe's chunk
            EXPECT_EQ(static_cast<uint32_t>(Int(single, "nChunkID")), kChunks[0].id);
            EXPECT_EQ(Int(single, "nChunkLen"), static_cast<jint>(kChunks[0].payload.size()));
            continue;
        }
        EXPECT_EQ(static_cast<uint32_t>(Int(single, "nChunkID")), 0x0A0000FFu);
        EXPECT_EQ(Int(single, "nChunkLen"), 2);
        EXPECT_TRUE(env->IsSameObject(Obj(single, "ChunkData", "[B"), chunkData));
        // The fetch's chunk covers the first two bytes only, so the array ends as AA BB 03 04 05
        // 06 07 08. The length of 2 checked above tells the caller how much of it belongs to the
        // current chunk.
        std::vector<uint8_t> want = kChunks[0].payload;  // the probe's chunk, then the fetch's over it
        want[0] = 0xAA;
        want[1] = 0xBB;
        EXPECT_EQ(Bytes(chunkData), want);
    }
}

// The emulated camera's probe and fetch, end to end: its test pattern as a bitmap.
TEST_F(BitmapFetch, EmulatedFramesBecomeTopDownBlueGreenRedBitmaps) {
    constexpr uint32_t W = 6, H = 2;
    for (int64_t format : {int64_t{KXCC_PIXEL_MONO8}, int64_t{KXCC_PIXEL_RGB8}}) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << format);
        KxEmu_Reset();
        ScopedCamera camera;
        ASSERT_TRUE(camera.Open());
        ASSERT_TRUE(camera.Configure(W, H, format));
        void* h = camera.Handle();
        ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
        jbyteArray data = NewBytes(54 + 3 * W * H, kMark);
        jobject info = NewObject(kInfoClass);

        ASSERT_EQ(GetBitmap(NewHandle(h), data, info, 5000), 0);
        std::vector<uint8_t> b = Bytes(data);
        ExpectBitmapHeaders(b, W, H, 24, 54, 3 * W * H);
        // The test pattern shifts with the frame number, so the expected pixels can only be worked
        // out from the frame that was actually delivered.
        const uint32_t n = static_cast<uint32_t>(Int(info, "frameNum"));
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                // Frame 5 at x 2, y 1 gives 2 + 2 + 3 = 7. In Mono8 all three bytes are then 7, in
                // RGB8 blue is 177, green 92 and red 7. In a 6x2 frame v is at most 16.
                uint32_t v = x + 2 * y + 3 * (n % 4);
                bool mono = format == KXCC_PIXEL_MONO8;
                size_t at = 54 + 3 * (y * W + x);
                EXPECT_EQ(b[at], (mono ? v : v + 170) & 0xFF) << x << "," << y;
                EXPECT_EQ(b[at + 1], (mono ? v : v + 85) & 0xFF) << x << "," << y;
                EXPECT_EQ(b[at + 2], v & 0xFF) << x << "," << y;
            }
        EXPECT_EQ(Int(info, "frameLen"), static_cast<jint>(54 + 3 * W * H));
        EXPECT_EQ(Short(info, "width"), static_cast<jshort>(W));
        EXPECT_EQ(KX_CC_StopGrabbing(h), 0);
    }
}

// ---- BuildBmpHeader ----

using BitmapHeader = BitmapTest;

TEST_F(BitmapHeader, EachDepthGetsItsHeaderLengthSizeAndColourTable) {
    constexpr uint32_t W = 7, H = 3;
    const struct {
        // At 8 bits the colour table of 256 entries of 4 bytes follows the 54 header bytes, which
        // makes 1078. The other depths have no table. The image sizes for 7x3 are 21, 42 and 63
        // bytes.
        uint16_t bits;
        uint32_t headerLength, imageSize;
    } cases[] = {{8, 1078, W * H}, {16, 54, W * H * 2}, {24, 54, W * H * 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits per pixel");
        // Room for the longest header and 16 bytes more, all preset to 0xEE, so a write past the
        // reported header length is noticed.
        std::vector<uint8_t> b(1078 + 16, 0xEE);
        uint32_t headerLength = 0;
        const kx::BmpParams params{W, H, c.bits};
        ASSERT_EQ(kx::BuildBmpHeader(b.data(), &headerLength, &params), 0);
        EXPECT_EQ(headerLength, c.headerLength);
        ExpectBitmapHeaders(b, W, H, c.bits, c.headerLength, c.imageSize);
        if (c.bits == 8) {
            for (uint32_t i = 0; i < 256; ++i) {
                // Entry i is the grey of that level, with a zero fourth byte. The last entry
                // starts at 54 + 1020 = 1074 and ends the header at byte 1077.
                size_t at = 54 + 4 * i;
                ASSERT_EQ(std::vector<uint8_t>(b.begin() + at, b.begin() + at + 4),
                          (std::vector<uint8_t>{uint8_t(i), uint8_t(i), uint8_t(i), 0}))
                    << "colour entry " << i;
            }
        }
        for (size_t i = c.headerLength; i < b.size(); ++i) ASSERT_EQ(b[i], 0xEE) << "byte " << i << " past the header";
    }
}

TEST_F(BitmapHeader, BadDepthOrEmptyFrameWritesNothing) {
    // Only 8, 16 and 24 bits are accepted in these tests. The last case has both a zero width and
    // a bad depth and expects ERR_PARAMETER, so the frame size must be checked before the depth.
    const struct {
        uint32_t w, h;
        uint16_t bits;
        jint status;
    } cases[] = {
        {7, 3, 32, ERR_SUPPORT}, {7, 3, 0, ERR_SUPPORT},    {7, 3, 1, ERR_SUPPORT},    {7, 3, 15, ERR_SUPPORT},
        {0, 3, 24, ERR_PARAMETER}, {7, 0, 24, ERR_PARAMETER}, {0, 0, 8, ERR_PARAMETER}, {0, 3, 32, ERR_PARAMETER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.bits);
        std::vector<uint8_t> b(1078 + 16, 0xEE);
        // Preset to a value that no header length has, so the check after the call shows that a
        // refusal leaves the output alone.
        uint32_t headerLength = 0xEEEEEEEEu;
        const kx::BmpParams params{c.w, c.h, c.bits};
        EXPECT_EQ(kx::BuildBmpHeader(b.data(), &headerLength, &params), c.status);
        EXPECT_EQ(headerLength, 0xEEEEEEEEu);
        EXPECT_EQ(b, std::vector<uint8_t>(1078 + 16, 0xEE));
    }
    std::vector<uint8_t> b(64);
    uint32_t headerLength = 0;
    // These parameters are valid and the buffer of 64 bytes can hold a 54-byte header, so in each
    // call the null pointer is the only reason for a refusal.
    const kx::BmpParams params{2, 2, 24};
    EXPECT_EQ(kx::BuildBmpHeader(nullptr, &headerLength, &params), ERR_PARAMETER);
    EXPECT_EQ(kx::BuildBmpHeader(b.data(), nullptr, &params), ERR_PARAMETER);
    EXPECT_EQ(kx::BuildBmpHeader(b.data(), &headerLength, nullptr), ERR_PARAMETER);
}

}  // namespace
