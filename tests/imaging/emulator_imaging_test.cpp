// The emulator's HB coding, transforms, lens-shading correction, display overlay, recordings,
// point clouds and colour bars, through the SDK functions.

// clang-format off
#include <cstdio>
#include <jpeglib.h>  // after stdio.h, whose size types it needs
// clang-format on
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness/camera.h"
#include "harness/scratch.h"

namespace {

using kxtest::CameraTest;
using Bytes = std::vector<uint8_t>;

// Comparing only the low half makes two pixel types equal whether or not a 32-bit value was
// sign-extended on its way into 64 bits.
uint32_t Low32(int64_t v) {
    return static_cast<uint32_t>(v);
}

// FirstFrame produces raw or HB-coded frames from a freshly reset emulator, and Decode turns coded
// ones back, so the tests can compare the two byte for byte.
class Engine : public CameraTest {
  protected:
    // The first frame of a grab with these settings: its bytes and record.
    Bytes FirstFrame(uint32_t w, uint32_t hgt, int64_t format, int compression, KX_FRAME_OUT_INFO* info,
                     int pattern = KXEMU_PATTERN_RAMP) {
        // Each grab starts over from a reset emulator and a newly opened camera. The ramp depends
        // on the frame number, so two grabs give the same picture only because both take the first
        // frame after a reset.
        KxEmu_Reset();
        EXPECT_TRUE(Open());
        camera.settings.compression = compression;
        camera.settings.pattern = pattern;
        EXPECT_TRUE(camera.Configure(w, hgt, format));
        EXPECT_EQ(KX_CC_StartGrabbing(h), 0);
        // Four bytes a pixel cover the raw formats used, and 4096 more leave room for the header
        // of a coded frame. The vector is then cut to the length the frame record gives.
        Bytes frame(size_t(w) * hgt * 4 + 4096);
        EXPECT_EQ(KX_CC_GetOneFrameTimeout(h, frame.data(), static_cast<unsigned>(frame.size()), info, 2000),
                  0);
        frame.resize(info->frameLen);
        EXPECT_EQ(KX_CC_StopGrabbing(h), 0);
        return frame;
    }

    int Decode(const Bytes& coded, Bytes* out, KX_CC_HB_DECODE_PARAM* p, uint32_t capacity = 1 << 20) {
        // Unlike the frame above, this buffer is not trimmed to the decoded length. Tests cut it
        // themselves or count the 0xEE bytes, which shows whether a refused decode wrote anything.
        out->assign(capacity, 0xEE);
        *p = KX_CC_HB_DECODE_PARAM{};
        p->pSrcBuf = const_cast<uint8_t*>(coded.data());
        p->nSrcLen = static_cast<uint32_t>(coded.size());
        p->pDstBuf = out->data();
        p->nDstBufSize = capacity;
        return KX_CC_HB_Decode(h, p);
    }
};

// ---- HB ----

TEST_F(Engine, HbFramesDecodeToTheRawFramesWithTheirValues) {
    // Each raw format stands beside the pixel type its coded frames must announce; the decoder has
    // to report the raw one again.
    struct Case {
        int64_t format;
        uint32_t coded;
    } cases[] = {
        {KXCC_PIXEL_MONO8, KXCC_PIXEL_HB_MONO8},         {KXCC_PIXEL_MONO12, KXCC_PIXEL_HB_MONO12},
        {KXCC_PIXEL_MONO16, KXCC_PIXEL_HB_MONO16},       {KXCC_PIXEL_BAYER_RG8, KXCC_PIXEL_HB_BAYER_RG8},
        {KXCC_PIXEL_BAYER_GB8, KXCC_PIXEL_HB_BAYER_GB8}, {KXCC_PIXEL_RGB8, KXCC_PIXEL_HB_RGB8},
        {KXCC_PIXEL_BGR8, KXCC_PIXEL_HB_BGR8},           {KXCC_PIXEL_YUV422_8, KXCC_PIXEL_HB_YUV422_8}};
    for (int pattern : {KXEMU_PATTERN_RAMP, KXEMU_PATTERN_BARS})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << c.format << " pattern " << pattern);
            KX_FRAME_OUT_INFO raw{}, coded{};
            // The same picture is grabbed twice, once plain and once coded, and the plain copy is
            // the reference for the decoder.
            Bytes plain = FirstFrame(64, 40, c.format, KXEMU_COMPRESSION_OFF, &raw, pattern);
            Bytes hb = FirstFrame(64, 40, c.format, KXEMU_COMPRESSION_HB, &coded, pattern);
            EXPECT_EQ(Low32(coded.pixelType), c.coded);
            EXPECT_LT(hb.size(), plain.size()) << "the test images code smaller";
            Bytes out;
            KX_CC_HB_DECODE_PARAM p;
            ASSERT_EQ(Decode(hb, &out, &p), 0);
            EXPECT_EQ(Low32(p.enDstPixelType), Low32(c.format));
            EXPECT_EQ(p.nWidth, 64u);
            EXPECT_EQ(p.nHeight, 40u);
            // A fatal check, because the buffer is cut to this length next and compared whole.
            ASSERT_EQ(p.nDstBufLen, plain.size());
            out.resize(p.nDstBufLen);
            EXPECT_EQ(out, plain) << "lossless";
            // These values travel inside the coded data, so they are compared with the record of
            // the coded grab and not with that of the raw one.
            EXPECT_EQ(p.stFrameSpecInfo.nFrameCounter, coded.frameCounter);
            EXPECT_EQ(p.stFrameSpecInfo.fExposureTime, coded.exposureTime);
            EXPECT_EQ(p.stFrameSpecInfo.nAverageBrightness, coded.averageBrightness);
            EXPECT_EQ(p.stFrameSpecInfo.nOffsetX, coded.offsetX);
        }
}

TEST_F(Engine, DamagedHbDataIsRefusedAndTheOutputLeftAlone) {
    KX_FRAME_OUT_INFO info{};
    Bytes hb = FirstFrame(32, 16, KXCC_PIXEL_MONO8, KXEMU_COMPRESSION_HB, &info);
    Bytes out;
    KX_CC_HB_DECODE_PARAM p;
    // The header proper ends at byte 32, the frame's values fill bytes 32 to 91 and the samples
    // follow. So 0 and 20 hit the header, 40 the values, and 95 and the last byte the samples.
    for (size_t at :
         {size_t(0), size_t(20), size_t(40), size_t(95), hb.size() - 1}) {  // header, values, samples
        Bytes bad = hb;
        bad[at] ^= 0x5A;
        EXPECT_EQ(Decode(bad, &out, &p), KXCC_E_BAD_DATA) << "byte " << at;
        // The decoder must find the damage before it writes: all of the output still holds the
        // marker.
        EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), long(out.size()));
    }
    // One cut falls inside the header, the other takes only the last byte of the samples.
    for (size_t cut : {size_t(10), hb.size() - 1}) {
        Bytes shorter(hb.begin(), hb.begin() + cut);
        EXPECT_EQ(Decode(shorter, &out, &p), KXCC_E_BAD_DATA) << cut;
    }
    // The frame decodes to 32 * 16 = 512 bytes, so 511 is the largest buffer that must still be
    // refused. The needed length is reported and nothing is written.
    EXPECT_EQ(Decode(hb, &out, &p, 511), KXCC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(p.nDstBufLen, 512u) << "the length it needs";
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), 511);
}

// The header is inside the hash: no single bit of it changes what a frame decodes to, not even
// one that names another format of the same shape (byte 16, bit 3: Mono8 becomes BayerRG8).
TEST_F(Engine, EveryBitOfTheHbHeaderIsChecked) {
    KX_FRAME_OUT_INFO info{};
    const Bytes hb = FirstFrame(32, 16, KXCC_PIXEL_MONO8, KXEMU_COMPRESSION_HB, &info);
    Bytes out;
    KX_CC_HB_DECODE_PARAM p;
    ASSERT_EQ(Decode(hb, &out, &p), 0);
    // A copy is taken now because the later decodes refill out. It also serves below as input to
    // the first version's hash.
    const Bytes plain(out.begin(), out.begin() + p.nDstBufLen);
    // 92 bytes are the 32 of the header and the 60 of the values; each of their 736 bits is
    // flipped alone in a fresh copy of the good frame.
    for (size_t bit = 0; bit < 92 * 8; ++bit) {
        Bytes bad = hb;
        bad[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        ASSERT_EQ(Decode(bad, &out, &p), KXCC_E_BAD_DATA) << "byte " << bit / 8 << ", bit " << bit % 8;
        ASSERT_EQ(std::count(out.begin(), out.end(), 0xEE), long(out.size()));
    }
    // A frame of the first version, whose hash leaves the header out, still decodes.
    Bytes first = hb;
    const uint16_t version = 1;
    // The version is the 16-bit field at byte 4 and the hash the 32-bit field at byte 28. Both are
    // rewritten to turn the current frame into one of version 1.
    std::memcpy(first.data() + 4, &version, 2);
    uint32_t hash = 2166136261u;
    // This is 32-bit FNV-1a: exclusive-or with the byte, then multiply by the prime. The running
    // hash is captured by reference, so the two calls below continue one hash and their order,
    // values before pixels, matters.
    auto fnv = [&](const uint8_t* at, size_t n) {
        for (size_t i = 0; i < n; ++i) hash = (hash ^ at[i]) * 16777619u;
    };
    fnv(first.data() + 32, 60);
    // Version 1 hashes the decoded pixels and not the coded bytes, so the decoder can check it
    // only once it has worked out the samples.
    fnv(plain.data(), plain.size());
    std::memcpy(first.data() + 28, &hash, 4);
    ASSERT_EQ(Decode(first, &out, &p), 0);
    // Only the first plain.size() bytes are compared, since out keeps its full capacity.
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), out.begin()));
    EXPECT_EQ(p.stFrameSpecInfo.nFrameCounter, info.frameCounter);
}

TEST_F(Engine, HbFramesAreShownAsTheirPixels) {
    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "ImageCompressionMode", "HB"), 0);
    // The settings are read back into camera.settings after the node is set. This proves that node
    // and setting are one, and leaves the structure holding HB when Configure is called.
    ASSERT_EQ(KxEmu_GetImageSettings(h, &camera.settings), 0);
    EXPECT_EQ(camera.settings.compression, KXEMU_COMPRESSION_HB) << "the node is the setting";
    ASSERT_TRUE(camera.Configure(16, 8, KXCC_PIXEL_BAYER_RG8));
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    Bytes rgb(16 * 8 * 3);
    KX_FRAME_OUT_INFO info{};
    // The plain grab hands over the coded frame as it is, and it has to fit in the 384 bytes meant
    // for the RGB image. The call for RGB further down decodes and demosaics the next one.
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, rgb.data(), static_cast<unsigned>(rgb.size()), &info, 2000), 0);
    EXPECT_EQ(Low32(info.pixelType), KXCC_PIXEL_HB_BAYER_RG8) << "coded";
    ASSERT_EQ(KX_CC_GetImageForRGB(h, rgb.data(), static_cast<unsigned>(rgb.size()), &info, 2000), 0);
    // The ramp of frame n: v = x + 2y + 3(n % 4); bilinear keeps it exactly inside the image.
    uint32_t v = 5 + 2 * 3 + 3 * (info.frameNum % 4);
    // At pixel (5, 3) the ramp is 5 + 6 plus 0, 3, 6 or 9, so between 11 and 20. That is far from
    // wrapping, and red and blue must both equal it.
    EXPECT_EQ(rgb[(3 * 16 + 5) * 3], v);
    EXPECT_EQ(rgb[(3 * 16 + 5) * 3 + 2], v);
}

// ---- Colour bars ----

TEST_F(Engine, ColourBarsShowTheirColoursAndTheFrameNumberAdvances) {
    // The bars are listed from left to right in RGB. At 160 pixels wide each one takes 20.
    const uint8_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    ASSERT_EQ(KX_CC_SetEnumValueByString(h, "TestPattern", "ColourBars"), 0);
    ASSERT_EQ(KxEmu_GetImageSettings(h, &camera.settings), 0);
    EXPECT_EQ(camera.settings.pattern, KXEMU_PATTERN_BARS) << "the node is the setting";
    ASSERT_TRUE(camera.Configure(160, 96, KXCC_PIXEL_RGB8));
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    Bytes a(160 * 96 * 3), b(a.size());
    KX_FRAME_OUT_INFO info{};
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, a.data(), static_cast<unsigned>(a.size()), &info, 2000), 0);
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, b.data(), static_cast<unsigned>(b.size()), &info, 2000), 0);
    for (int bar = 0; bar < 8; ++bar) {
        const uint8_t* px = a.data() + (60 * 160 + bar * 20 + 10) * 3;
        EXPECT_TRUE(px[0] == bars[bar][0] && px[1] == bars[bar][1] && px[2] == bars[bar][2]) << "bar " << bar;
    }
    size_t differ = 0, differBelow = 0;
    // i / 3 / 160 turns a byte index into its line. Differences in the first 9 lines are counted
    // apart from those below, so the changing number is allowed and a moving bar is not.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) ++(i / 3 / 160 < 9 ? differ : differBelow);
    EXPECT_GT(differ, 0u) << "the number in the corner";
    EXPECT_EQ(differBelow, 0u) << "the bars stay";
    // A Bayer camera: each site its bar's component, so a wrong demosaic shows.
    ASSERT_EQ(KX_CC_StopGrabbing(h), 0);
    // Grabbing is stopped before each change of size or format and started again after it.
    ASSERT_TRUE(camera.Configure(160, 96, KXCC_PIXEL_BAYER_RG8));
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    Bytes rgb(160 * 96 * 3);
    ASSERT_EQ(KX_CC_GetImageForRGB(h, rgb.data(), static_cast<unsigned>(rgb.size()), &info, 2000), 0);
    for (int bar = 0; bar < 8; ++bar) {
        // At a bar's middle the whole 3x3 neighbourhood lies inside one bar, so interpolation
        // gives the colour exactly and no tolerance is needed, unlike in the YUV case below.
        const uint8_t* px = rgb.data() + (60 * 160 + bar * 20 + 10) * 3;
        EXPECT_TRUE(px[0] == bars[bar][0] && px[1] == bars[bar][1] && px[2] == bars[bar][2])
            << "Bayer bar " << bar;
    }
    // A YUV camera: the chroma of each bar, so that the conversion gives its colour back, within
    // the rounding of 8-bit chroma.
    ASSERT_EQ(KX_CC_StopGrabbing(h), 0);
    ASSERT_TRUE(camera.Configure(160, 96, KXCC_PIXEL_YUV422_8));
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    ASSERT_EQ(KX_CC_GetImageForRGB(h, rgb.data(), static_cast<unsigned>(rgb.size()), &info, 2000), 0);
    for (int bar = 0; bar < 8; ++bar) {
        const uint8_t* px = rgb.data() + (60 * 160 + bar * 20 + 10) * 3;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(px[c], bars[bar][c], 4) << "YUV bar " << bar << ", component " << c;
    }
}

// ---- Transforms ----

class Transforms : public CameraTest {
  protected:
    int Turn(int operation, bool rotation, const Bytes& src, uint32_t w, uint32_t hgt, int64_t format,
             Bytes* out, KX_CC_ROTATE_IMAGE_PARAM* p) {
        // Turning and flipping keep the number of bytes, so the output is as large as the source.
        // The caller's p is cleared here and left filled, which lets a test read the resulting
        // width, height and length from it.
        out->assign(src.size(), 0xEE);
        *p = KX_CC_ROTATE_IMAGE_PARAM{};
        p->enPixelType = format, p->nWidth = w, p->nHeight = hgt;
        p->pSrcData = const_cast<uint8_t*>(src.data()), p->nSrcDataLen = static_cast<uint32_t>(src.size());
        p->pDstBuf = out->data(), p->nDstBufSize = static_cast<uint32_t>(out->size());
        // One operation number serves both calls, and this flag decides whether it is an angle or
        // a flip type and which function receives it.
        if (rotation) {
            p->enRotationAngle = operation;
            return KX_CC_RotateImage(h, p);
        }
        p->enFlipType = operation;
        return KX_CC_FlipImage(h, p);
    }
};

TEST_F(Transforms, RotationsAndFlipsMovePixelsWhereTheyBelong) {
    const uint32_t w = 3, hgt = 2;
    // Each pixel repeats its number in all three channels, so a result can be read as an
    // arrangement of the digits 1 to 6, and a byte torn from its pixel shows.
    const Bytes rgb = {1, 1, 1, 2, 2, 2, 3, 3, 3,   //  1 2 3
                       4, 4, 4, 5, 5, 5, 6, 6, 6};  // 4 5 6
    // w and h are the size the call must report, swapped for quarter turns. The order 4 1, 5 2, 6
    // 3 for the 90 degree case means a clockwise turn: the left column, read upward, becomes the
    // top line.
    struct Case {
        int operation;
        bool rotation;
        uint32_t w, h;
        Bytes order;  // the source pixels, line by line, of the result
    } cases[] = {{KXCC_ROTATE_90, true, 2, 3, {4, 1, 5, 2, 6, 3}},
                 {KXCC_ROTATE_180, true, 3, 2, {6, 5, 4, 3, 2, 1}},
                 {KXCC_ROTATE_270, true, 2, 3, {3, 6, 2, 5, 1, 4}},
                 {KXCC_FLIP_VERTICAL, false, 3, 2, {4, 5, 6, 1, 2, 3}},
                 {KXCC_FLIP_HORIZONTAL, false, 3, 2, {3, 2, 1, 6, 5, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.operation << (c.rotation ? " rotation" : " flip"));
        Bytes out;
        KX_CC_ROTATE_IMAGE_PARAM p;
        ASSERT_EQ(Turn(c.operation, c.rotation, rgb, w, hgt, KXCC_PIXEL_RGB8, &out, &p), 0);
        EXPECT_EQ(p.nWidth, c.w);
        EXPECT_EQ(p.nHeight, c.h);
        EXPECT_EQ(p.nDstBufLen, 18u);
        Bytes want;
        // Each source number grows back into a three-byte pixel, which gives the 18 bytes of the
        // expected image.
        for (uint8_t v : c.order) want.insert(want.end(), 3, v);
        EXPECT_EQ(out, want);
    }
    Bytes out;
    KX_CC_ROTATE_IMAGE_PARAM p;
    EXPECT_EQ(Turn(0, true, rgb, w, hgt, KXCC_PIXEL_RGB8, &out, &p), KXCC_E_PARAMETER) << "no angle";
    // Turning a mosaic would also turn its tile, for example RGGB into GRBG, so the result would
    // no longer match its pixel format.
    EXPECT_EQ(Turn(KXCC_ROTATE_90, true, Bytes(6), w, hgt, KXCC_PIXEL_BAYER_RG8, &out, &p),
              KXCC_E_NOT_SUPPORTED);
    Bytes mono16 = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0};
    ASSERT_EQ(Turn(KXCC_ROTATE_90, true, mono16, w, hgt, KXCC_PIXEL_MONO16, &out, &p), 0);
    EXPECT_EQ(out, (Bytes{4, 0, 1, 0, 5, 0, 2, 0, 6, 0, 3, 0})) << "two bytes a pixel";
    Bytes small(5);
    // The last call swapped width and height in p, so they are set again here; its angle is still
    // 90 degrees. The 3 by 2 Mono8 image needs 6 bytes and the buffer has 5.
    p.pDstBuf = small.data(), p.nDstBufSize = 5, p.nWidth = 3, p.nHeight = 2,
    p.enPixelType = KXCC_PIXEL_MONO8;
    p.pSrcData = out.data(), p.nSrcDataLen = 6;
    EXPECT_EQ(KX_CC_RotateImage(h, &p), KXCC_E_BUFFER_TOO_SMALL);
}

TEST_F(Transforms, ContrastMovesSamplesAboutMidGrey) {
    Bytes src = {0, 64, 128, 200, 255, 10, 20, 30}, out(8, 0xEE);
    KX_CC_CONTRAST_PARAM p{};
    p.nWidth = 4, p.nHeight = 2, p.pSrcBuf = src.data(), p.nSrcBufLen = 8, p.enPixelType = KXCC_PIXEL_MONO8;
    p.pDstBuf = out.data(), p.nDstBufSize = 8, p.nContrastFactor = 200;
    ASSERT_EQ(KX_CC_ImageContrast(h, &p), 0);
    // The factor is a percentage applied to the distance from 128, then clamped. At 200, sample 64
    // goes to 128 - 128 = 0, and 200 goes to 272 and stops at 255.
    EXPECT_EQ(out, (Bytes{0, 0, 128, 255, 255, 0, 0, 0}));
    p.nContrastFactor = 50;
    ASSERT_EQ(KX_CC_ImageContrast(h, &p), 0);
    // At 50 the distances halve: 0 becomes 64 and 200 becomes 164. For 255 the exact value is
    // 191.5, and the expected 191 fixes how the half is rounded.
    EXPECT_EQ(out, (Bytes{64, 96, 128, 164, 191, 69, 74, 79}));
    EXPECT_EQ(p.nDstBufLen, 8u);
}

// An evenly lit grey target seen through a lens that darkens toward the corners.
Bytes Vignetted(uint32_t w, uint32_t hgt, uint32_t channels, double texture) {
    Bytes v(size_t(w) * hgt * channels);
    for (uint32_t y = 0; y < hgt; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Pixel centres are mapped to the range from -0.5 to 0.5, so the shading is
            // symmetrical about the middle of the image whatever its size.
            double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / hgt - 0.5;
            // The factor is about 1 in the middle and falls toward 1 - 1.6 * 0.5 = 0.2 at the
            // extreme corners, where a grey of 200 would drop to 40.
            double fall = 1.0 - 1.6 * (dx * dx + dy * dy);
            for (uint32_t c = 0; c < channels; ++c) {
                // texture is the amplitude in grey levels: 0 gives the bare target for
                // calibration, 20 a picture with detail. At most (200 + 20) * 1 = 220 results, so
                // the byte cannot overflow.
                double grain = texture * std::sin(x * 1.7 + y * 0.9 + c);
                v[(size_t(y) * w + x) * channels + c] =
                    static_cast<uint8_t>(std::lround((200 + grain) * fall));
            }
        }
    return v;
}

// The standard deviation over all bytes, taken in two passes: the mean first, then the squared
// distances from it. Shading raises it, so a smaller value after correction means a flatter image.
double Spread(const Bytes& v) {
    double mean = 0;
    for (uint8_t b : v) mean += b;
    mean /= v.size();
    double sq = 0;
    for (uint8_t b : v) sq += (b - mean) * (b - mean);
    return std::sqrt(sq / v.size());
}

TEST_F(Transforms, LensShadingCorrectionFlattensAVignettedImage) {
    const uint32_t w = 96, hgt = 64;
    struct Case {
        int64_t format;
        uint32_t channels;
        uint32_t method;
    } cases[] = {{KXCC_PIXEL_MONO8, 1, 0},
                 {KXCC_PIXEL_BAYER_RG8, 1, 0},
                 {KXCC_PIXEL_RGB8, 3, 0},
                 {KXCC_PIXEL_RGB8, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << " method " << c.method);
        // Calibration sees the target without texture, so what it measures is the lens alone.
        Bytes flat = Vignetted(w, hgt, c.channels, 0), calib(1 << 16);
        KX_CC_LSC_CALIB_PARAM k{};
        k.nWidth = w, k.nHeight = hgt, k.enPixelType = c.format, k.pSrcBuf = flat.data();
        // The first call is given 16 bytes on purpose, to learn the real length from the failure.
        // The second states the buffer's true size and must succeed with the other fields
        // unchanged.
        k.nSrcBufLen = static_cast<uint32_t>(flat.size()), k.pCalibBuf = calib.data(), k.nCalibBufSize = 16;
        // 12 by 8 sections over 96 by 64 pixels make each section 8 by 8, so its middle is pixel
        // (4, 4), the point used for the corner below.
        k.nSecNumW = 12, k.nSecNumH = 8, k.nCalibMethod = c.method;
        ASSERT_EQ(KX_CC_LSCCalib(h, &k), KXCC_E_BUFFER_TOO_SMALL);
        ASSERT_GT(k.nCalibBufLen, 16u) << "the length it needs";
        k.nCalibBufSize = static_cast<uint32_t>(calib.size());
        ASSERT_EQ(KX_CC_LSCCalib(h, &k), 0);
        // Another picture through the same lens: its shading goes, its own texture stays.
        Bytes scene = Vignetted(w, hgt, c.channels, 20), out(scene.size());
        KX_CC_LSC_CORRECT_PARAM q{};
        q.nWidth = w, q.nHeight = hgt, q.enPixelType = c.format, q.pSrcBuf = scene.data();
        q.nSrcBufLen = static_cast<uint32_t>(scene.size()), q.pDstBuf = out.data();
        q.nDstBufSize = static_cast<uint32_t>(out.size()), q.pCalibBuf = calib.data(),
        q.nCalibBufLen = k.nCalibBufLen;
        ASSERT_EQ(KX_CC_LSCCorrect(h, &q), 0);
        EXPECT_EQ(q.nDstBufLen, scene.size());
        const double before = Spread(scene), after = Spread(out);
        // The spread need not vanish, because the scene's own texture remains. It must fall to
        // less than 60 percent of what it was.
        EXPECT_LT(after, before * 0.6) << before << " -> " << after;
        // The corners come up to the centre's level.
        // The middle of the corner section, and the image's.
        const size_t corner = (size_t(4) * w + 4) * c.channels,
                     centre = (size_t(hgt / 2) * w + w / 2) * c.channels;
        // Makes sure that the scene was really darker in the corner by a clear margin; otherwise
        // the closeness checked next would prove nothing about the correction.
        EXPECT_LT(scene[corner] * 1.3, scene[centre]);
        EXPECT_NEAR(out[corner], out[centre], 30) << int(scene[corner]) << " " << int(scene[centre]);
        // Only the width changes, so it no longer agrees with the size the calibration was made
        // for.
        q.nWidth = w / 2;
        EXPECT_EQ(KX_CC_LSCCorrect(h, &q), KXCC_E_PARAMETER) << "a calibration of another size";
    }
}

// ---- Display overlay ----

class Overlay : public CameraTest {
  protected:
    // Two calls: a null array asks only for the count, then the vector of that size is filled.
    // Reading does not use the shapes up, so a test may look more than once before a frame takes
    // them.
    std::vector<KXEMU_SHAPE> Shapes() {
        unsigned count = 0;
        EXPECT_EQ(KxEmu_GetOverlay(h, nullptr, 0, &count), 0);
        std::vector<KXEMU_SHAPE> shapes(count);
        EXPECT_EQ(KxEmu_GetOverlay(h, shapes.data(), count, &count), 0);
        return shapes;
    }
    static KXCC_COLORF Colour(float r, float g, float b, float a) {
        KXCC_COLORF c{};
        c.fR = r, c.fG = g, c.fB = b, c.fAlpha = a;
        return c;
    }
};

TEST_F(Overlay, ShapesGoIntoTheNextDisplayedFrameOnly) {
    ASSERT_TRUE(camera.Configure(64, 48, KXCC_PIXEL_MONO8));
    KXCC_LINES_INFO line{};
    line.stStartPoint.fX = 2, line.stStartPoint.fY = 10, line.stEndPoint.fX = 60, line.stEndPoint.fY = 10;
    line.stColor = Colour(1, 0, 0, 1), line.nLineWidth = 3;
    KXCC_RECT_INFO rect{};
    // The left edge at x = 5 is what the test samples, at y = 30, halfway between top and bottom.
    // Its alpha of one half makes the blending visible.
    rect.fTop = 20, rect.fBottom = 40, rect.fLeft = 5, rect.fRight = 30, rect.stColor = Colour(0, 0, 1, 0.5f);
    rect.nLineWidth = 1;
    KXCC_CIRCLE_INFO circle{};
    circle.stCenterPoint.fX = 45, circle.stCenterPoint.fY = 30, circle.fR1 = 10, circle.fR2 = 6;
    circle.stColor = Colour(0, 1, 0, 1), circle.nLineWidth = 1;
    ASSERT_EQ(KX_CC_DrawLines(h, &line), 0);
    ASSERT_EQ(KX_CC_DrawRect(h, &rect), 0);
    ASSERT_EQ(KX_CC_DrawCircle(h, &circle), 0);
    std::vector<KXEMU_SHAPE> shapes = Shapes();
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].kind, KXEMU_SHAPE_LINE);
    EXPECT_EQ(shapes[1].kind, KXEMU_SHAPE_RECT);
    EXPECT_EQ(shapes[1].alpha, 0.5f);
    EXPECT_EQ(shapes[2].c, 10.0f);

    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    Bytes raw(64 * 48), bgr(64 * 48 * 3), next(bgr.size());
    KX_FRAME_OUT_INFO info{};
    // A raw grab comes first, to show that it neither draws the shapes nor takes them from the
    // overlay.
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, raw.data(), static_cast<unsigned>(raw.size()), &info, 2000), 0);
    EXPECT_EQ(raw[10 * 64 + 30], (30 + 20 + 3 * (info.frameNum % 4)) & 0xFF) << "raw frames stay untouched";
    EXPECT_EQ(Shapes().size(), 3u) << "a raw frame takes no shapes";
    ASSERT_EQ(KX_CC_GetImageForBGR(h, bgr.data(), static_cast<unsigned>(bgr.size()), &info, 2000), 0);
    auto px = [&](const Bytes& img, int x, int y) { return img.data() + (y * 64 + x) * 3; };
    for (int y : {9, 10, 11}) EXPECT_EQ(px(bgr, 30, y)[2], 255) << "red, three lines wide: " << y;
    EXPECT_EQ(px(bgr, 30, 10)[0], 0);
    EXPECT_NE(px(bgr, 30, 13)[2], 255) << "not wider";
    // The ramp's value at (5, 30) is the backdrop for the blend. If it is 65, half of it plus half
    // of 255 gives a blue of 160, while red is 32.5, rounded to 33.
    const uint8_t grey = static_cast<uint8_t>((5 + 2 * 30 + 3 * (info.frameNum % 4)) & 0xFF);
    EXPECT_EQ(px(bgr, 5, 30)[0], std::lround(grey * 0.5 + 255 * 0.5)) << "blue at half alpha, left edge";
    EXPECT_EQ(px(bgr, 5, 30)[2], std::lround(grey * 0.5));
    EXPECT_EQ(px(bgr, 55, 30)[1], 255) << "the ellipse's right end";
    // Equal blue and green mean the pixel is still grey, so the ellipse was drawn as an outline
    // and not filled.
    EXPECT_EQ(px(bgr, 45, 30)[1], px(bgr, 45, 30)[0]) << "its inside untouched";
    EXPECT_TRUE(Shapes().empty()) << "the overlay is empty again";
    // The overlay went with the previous frame, so the same spot, which was red, must be grey
    // again without any call to clear it.
    ASSERT_EQ(KX_CC_GetImageForBGR(h, next.data(), static_cast<unsigned>(next.size()), &info, 2000), 0);
    EXPECT_EQ(px(next, 30, 10)[0], px(next, 30, 10)[2]) << "the next frame is grey";
}

TEST_F(Overlay, AtMostSoManyShapesWait) {
    KXCC_LINES_INFO line{};
    line.stColor = Colour(1, 1, 1, 1);
    // The overlay is filled to its limit without a frame being displayed in between. One more
    // shape must be refused and leave the stored count as it was.
    for (int i = 0; i < KXCC_OVERLAY_MAX_SHAPES; ++i) ASSERT_EQ(KX_CC_DrawLines(h, &line), 0) << i;
    EXPECT_EQ(KX_CC_DrawLines(h, &line), KXCC_E_RESOURCE);
    EXPECT_EQ(Shapes().size(), size_t(KXCC_OVERLAY_MAX_SHAPES));
    // Shapes far outside the image, or of no finite size, draw nothing and harm nothing.
    KxEmu_Reset();
    ASSERT_TRUE(Open());
    ASSERT_TRUE(camera.Configure(16, 8, KXCC_PIXEL_MONO8));
    // A line with ends at plus and minus 1e30 and one coordinate that is no number must be
    // accepted here and survived when it is drawn.
    line.stStartPoint.fX = -1e30f, line.stEndPoint.fX = 1e30f, line.stEndPoint.fY = NAN;
    ASSERT_EQ(KX_CC_DrawLines(h, &line), 0);
    KXCC_CIRCLE_INFO circle{};
    // A radius near the top of the float range and a negative one have to pass through the drawing
    // as well. The displayed frame below is where both shapes are used, and the test asks only
    // that it succeeds.
    circle.fR1 = 1e38f, circle.fR2 = -5, circle.stColor = Colour(1, 0, 0, 1);
    ASSERT_EQ(KX_CC_DrawCircle(h, &circle), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    Bytes rgb(16 * 8 * 3);
    KX_FRAME_OUT_INFO info{};
    ASSERT_EQ(KX_CC_GetImageForRGB(h, rgb.data(), static_cast<unsigned>(rgb.size()), &info, 2000), 0);
}

// ---- Recording ----

struct Avi {
    // Filled from fixed places in the headers, while index and frames come from walking the file.
    // A test can so compare the counts the file claims with what it holds.
    uint32_t riffSize = 0, totalFrames = 0, streamLength = 0;
    std::string handler;
    std::vector<std::pair<uint32_t, uint32_t>> index;  // offset from 'movi', length
    std::vector<Bytes> frames;                         // the chunks the index names
    // True only if the index ends exactly at the end of the file, the RIFF size agrees with the
    // file's length, and every index entry leads to a frame chunk of the recorded length.
    bool whole = false;
};

uint32_t U32(const Bytes& b, size_t at) {
    // A position too near the end gives 0 instead of a read past the data, so damaged files can be
    // walked.
    return at + 4 <= b.size() ? uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24)
                              : 0;
}

Avi ParseAvi(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    Bytes f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Avi a;
    // 224 bytes cover the headers of a file with one video stream, up to and including the 'movi'
    // mark. A shorter file, or one of another type, comes back with whole false and no frames.
    if (f.size() < 224 || std::memcmp(f.data(), "RIFF", 4) != 0 || std::memcmp(f.data() + 8, "AVI ", 4) != 0)
        return a;
    a.riffSize = U32(f, 4);
    // In that layout the main header's data begins at byte 32, with its frame count at 48. The
    // stream header's data begins at 108, with the handler at 112 and the length at 140.
    a.totalFrames = U32(f, 48);
    a.handler.assign(reinterpret_cast<const char*>(f.data()) + 112, 4);
    a.streamLength = U32(f, 140);
    // Walk the top-level chunks: the frame list, then the index.
    size_t at = 12, movi = 0;
    while (at + 8 <= f.size()) {
        uint32_t size = U32(f, at + 4);
        // A LIST chunk has its type after the size. The place of the 'movi' mark itself is kept,
        // because the index offsets are counted from there.
        if (std::memcmp(f.data() + at, "LIST", 4) == 0 && std::memcmp(f.data() + at + 8, "movi", 4) == 0)
            movi = at + 8;
        if (std::memcmp(f.data() + at, "idx1", 4) == 0) {
            // Index entries are 16 bytes: chunk name, flags, offset, length. The loop stops at the
            // end of the chunk or of the file, whichever comes first.
            for (size_t e = at + 8; e + 16 <= at + 8 + size && e + 16 <= f.size(); e += 16)
                a.index.emplace_back(U32(f, e + 8), U32(f, e + 12));
            a.whole = at + 8 + size == f.size() && a.riffSize == f.size() - 8;
        }
        // RIFF chunks are padded to even lengths without counting the pad in their size: a chunk
        // of 7 bytes moves the walk on by 8 + 7 + 1 = 16.
        at += 8 + size + (size & 1);
    }
    // Each entry is followed to its chunk, whose name and length must repeat what the index says.
    // A bad entry clears whole and is skipped, so frames can be shorter than index.
    for (auto [offset, length] : a.index) {
        size_t chunk = movi + offset;
        if (chunk + 8 + length > f.size() || std::memcmp(f.data() + chunk, "00dc", 4) != 0 ||
            U32(f, chunk + 4) != length) {
            a.whole = false;
            continue;
        }
        a.frames.emplace_back(f.begin() + chunk + 8, f.begin() + chunk + 8 + length);
    }
    return a;
}

// The first frame's JPEG decoded by libjpeg: its size and its pixel at (x, y).
bool JpegPixel(const Bytes& jpeg, uint32_t* w, uint32_t* hgt, uint32_t x, uint32_t y, uint8_t rgb[3]) {
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), jpeg.size());
    bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    if (ok) {
        jpeg_start_decompress(&info);
        *w = info.output_width, *hgt = info.output_height;
        Bytes line(size_t(*w) * info.output_components);
        // All lines are read, even past the wanted one, since jpeg_finish_decompress expects the
        // image to be complete.
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = line.data();
            // The line number is noted before the read, which advances output_scanline.
            uint32_t at = info.output_scanline;
            jpeg_read_scanlines(&info, &row, 1);
            // Copies three bytes at x * 3, so the JPEG must have three components and x must lie
            // inside the line. If y is below the image, rgb stays as the caller left it.
            if (at == y) std::memcpy(rgb, line.data() + x * 3, 3);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return ok;
}

// Start and Feed wrap the recording calls. Start takes its target from the member path, so a test
// redirects a recording by changing that before it calls Start.
class Recording : public CameraTest {
  protected:
    void SetUp() override {
        CameraTest::SetUp();
        scratch = kxtest::ScratchFolder("/tmp/kx-record-");
        ASSERT_FALSE(scratch.path().empty()) << "no scratch folder";
        dir = scratch.path();
        path = dir + "/clip.avi";
    }
    void TearDown() override {
        EXPECT_TRUE(scratch.Remove());
        CameraTest::TearDown();
    }
    int Start(uint32_t w, uint32_t hgt, int64_t format = KXCC_PIXEL_RGB8) {
        KX_CC_RECORD_PARAM p{};
        p.enPixelType = format, p.nWidth = static_cast<uint16_t>(w), p.nHeight = static_cast<uint16_t>(hgt);
        p.fFrameRate = 25, p.enRecordFmtType = KXCC_RECORD_AVI, p.strFilePath = path.c_str();
        return KX_CC_StartRecord(h, &p);
    }
    int Feed(Bytes& frame) {
        KX_CC_INPUT_FRAME_INFO f{};
        f.pData = frame.data(), f.nDataLen = static_cast<uint32_t>(frame.size());
        return KX_CC_InputOneFrame(h, &f);
    }
    kxtest::ScratchFolder scratch;
    std::string dir, path;
};

TEST_F(Recording, ThirtyFramesMakeAWholeMotionJpegAvi) {
    const uint32_t w = 48, hgt = 32;
    ASSERT_EQ(Start(w, hgt), 0);
    // The refused second start must not disturb the running recording, whose 30 frames are fed
    // afterwards and all expected in the file.
    EXPECT_EQ(Start(w, hgt), KXCC_E_CALL_ORDER) << "one recording at a time";
    for (int n = 0; n < 30; ++n) {
        // Each frame is one flat grey of 8 * n, at most 232, so a decoded frame tells by its level
        // which one it is.
        Bytes frame(w * hgt * 3, static_cast<uint8_t>(8 * n));
        ASSERT_EQ(Feed(frame), 0) << n;
    }
    // 10 bytes instead of 48 * 32 * 3 = 4608. The refused frame must not be counted either, as the
    // file has to end with exactly 30.
    Bytes shortFrame(10);
    EXPECT_EQ(Feed(shortFrame), KXCC_E_PARAMETER);
    ASSERT_EQ(KX_CC_StopRecord(h), 0);
    Bytes frame(w * hgt * 3);
    EXPECT_EQ(Feed(frame), KXCC_E_CALL_ORDER) << "after the stop";
    EXPECT_EQ(KX_CC_StopRecord(h), KXCC_E_CALL_ORDER);
    // The file is parsed only after the stop, when its index and counts are expected to be
    // complete.
    Avi avi = ParseAvi(path);
    EXPECT_TRUE(avi.whole);
    EXPECT_EQ(avi.handler, "MJPG");
    EXPECT_EQ(avi.totalFrames, 30u);
    EXPECT_EQ(avi.streamLength, 30u);
    ASSERT_EQ(avi.index.size(), 30u);
    ASSERT_EQ(avi.frames.size(), 30u);
    uint32_t jw = 0, jh = 0;
    uint8_t rgb[3];
    ASSERT_TRUE(JpegPixel(avi.frames[29], &jw, &jh, 10, 10, rgb));
    EXPECT_EQ(jw, w);
    EXPECT_EQ(jh, hgt);
    // The last frame was filled with 8 * 29 = 232, and the small margin is for the JPEG coding.
    EXPECT_NEAR(rgb[0], 8 * 29, 3);
}

TEST_F(Recording, FramesPastTheEndOfTheDiskLeaveAWholeFile) {
    const uint32_t w = 64, hgt = 48;
    // A child process with a file-size limit stands for a full disk: its writes fail with EFBIG.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write return an error that the recorder has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        // The child reports through its exit status and leaves by _exit, which runs no destructors
        // or exit handlers, so it does not remove the scratch folder the parent still has to read.
        if (Start(w, hgt) != 0) _exit(10);
        // The limit is set after the start, so opening the file is not affected; 16384 bytes then
        // leave room for only some of the 40 frames.
        rlimit limit{16384, 16384};
        setrlimit(RLIMIT_FSIZE, &limit);
        int written = 0, refused = 0;
        for (int n = 0; n < 40; ++n) {
            Bytes frame(w * hgt * 3);
            for (size_t i = 0; i < frame.size(); ++i)
                frame[i] = static_cast<uint8_t>(i * 31 + n * 7);  // poorly compressible
            int status = Feed(frame);
            if (status == 0)
                ++written;
            else if (status == KXCC_E_IO)
                ++refused;
            else
                _exit(11);
        }
        // Stopping must succeed although the limit is still in force, so whatever completes the
        // file has to fit within those 16384 bytes too.
        if (KX_CC_StopRecord(h) != 0) _exit(12);
        // Both outcomes must have occurred for the run to mean anything. The count of written
        // frames is at most 39, which fits the 8 bits of an exit status.
        _exit(written > 0 && refused > 0 ? written : 13);
    }
    int status = 0;
    // Waiting for the child also makes sure that its file is final before it is parsed. The check
    // below tells a normal exit from a death by signal.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    const int written = WEXITSTATUS(status);
    ASSERT_GT(written, 0) << "some frames fit";
    ASSERT_LT(written, 40) << "and some did not";
    Avi avi = ParseAvi(path);
    EXPECT_TRUE(avi.whole) << "no damaged file";
    // Only the accepted frames may be counted, in the header as in the index. A refused frame must
    // leave no trace in either.
    EXPECT_EQ(avi.totalFrames, uint32_t(written));
    EXPECT_EQ(avi.frames.size(), size_t(written));
}

TEST_F(Recording, OnlyAnOpenHandleRecordsAndAFileThatCannotBeMadeIsSaid) {
    path = dir + "/missing/clip.avi";
    EXPECT_EQ(Start(16, 16), KXCC_E_IO);
    // A usable path again, so the failures that follow come from the record format and the closed
    // device and not from the folder.
    path = dir + "/clip.avi";
    KX_CC_RECORD_PARAM p{};
    p.enPixelType = KXCC_PIXEL_MONO8, p.nWidth = 16, p.nHeight = 16, p.fFrameRate = 25;
    p.enRecordFmtType = 7, p.strFilePath = path.c_str();
    EXPECT_EQ(KX_CC_StartRecord(h, &p), KXCC_E_NOT_SUPPORTED);
    ASSERT_EQ(KX_CC_CloseDevice(h), 0);
    EXPECT_EQ(Start(16, 16), KXCC_E_CALL_ORDER);
}

// ---- Point clouds ----

class PointCloud : public CameraTest {
  protected:
    int Save(const Bytes& points, int64_t format, uint32_t perLine, uint32_t lines, int type, Bytes* out,
             uint32_t capacity = 4096) {
        // The buffer keeps its full capacity whatever the result. The tests find where the data
        // ends by the 0xEE marker or by a closing zero byte.
        out->assign(capacity, 0xEE);
        KX_CC_SAVE_POINT_CLOUD_PARAM p{};
        p.nLinePntNum = perLine, p.nLineNum = lines, p.enSrcPixelType = format;
        p.pSrcData = const_cast<uint8_t*>(points.data()),
        p.nSrcDataLen = static_cast<uint32_t>(points.size());
        p.pDstBuf = out->data(), p.nDstBufSize = capacity, p.enPointCloudFileType = type;
        return KX_CC_SavePointCloudData(h, &p);
    }
};

TEST_F(PointCloud, EachFormatHoldsOnePointPerPixelAndMarksItsEnd) {
    // Two lines of three points. The fractions 1.5, 3.25 and 0.125 are exact in binary, so the
    // values can be compared exactly, both as floats and as text.
    std::vector<float> xyz = {0, 0, 1.5f, 1, 0, -2, 2, 0, 3.25f, 0, 1, 4, 1, 1, 5, 2, 1, 0.125f};
    Bytes points(xyz.size() * 4);
    std::memcpy(points.data(), xyz.data(), points.size());
    Bytes out;
    ASSERT_EQ(Save(points, KXCC_PIXEL_COORD3D_ABC32F, 3, 2, KXCC_POINT_CLOUD_PLY, &out), 0);
    std::string text(reinterpret_cast<const char*>(out.data()), out.size());
    const std::string head = "ply\nformat binary_little_endian 1.0\nelement vertex 6\n";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text.substr(0, 80);
    // 11 is the length of the header's last line with its line break. The binary vertices start
    // right after it, 6 points of 12 bytes, so 72 in all.
    size_t body = text.find("end_header\n") + 11;
    std::vector<float> back(18);
    std::memcpy(back.data(), out.data() + body, 72);
    EXPECT_EQ(back, xyz);
    EXPECT_EQ(out[body + 72], 0xEE) << "nothing past its vertices";

    ASSERT_EQ(Save(points, KXCC_PIXEL_COORD3D_ABC32F, 3, 2, KXCC_POINT_CLOUD_CSV, &out), 0);
    // No length is passed, so the string runs to the first zero byte. The comparison holds only if
    // the call closes its text with one.
    std::string csv(reinterpret_cast<const char*>(out.data()));
    EXPECT_EQ(csv, "x,y,z\n0,0,1.5\n1,0,-2\n2,0,3.25\n0,1,4\n1,1,5\n2,1,0.125\n");
    ASSERT_EQ(Save(points, KXCC_PIXEL_COORD3D_ABC32F, 3, 2, KXCC_POINT_CLOUD_OBJ, &out), 0);
    std::istringstream obj(reinterpret_cast<const char*>(out.data()));
    std::string line;
    int vertices = 0;
    while (std::getline(obj, line))
        if (line.rfind("v ", 0) == 0) ++vertices;
    EXPECT_EQ(vertices, 6);
    // A depth image: x and y are the column and the line.
    Bytes depth = {10, 0, 20, 0, 0x00, 0x01, 40, 0};
    ASSERT_EQ(Save(depth, KXCC_PIXEL_COORD3D_C16, 2, 2, KXCC_POINT_CLOUD_CSV, &out), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data())),
              "x,y,z\n0,0,10\n1,0,20\n0,1,256\n1,1,40\n");
    // The full text takes 35 bytes, so 20 would hold only its start; the call must write none of
    // it.
    EXPECT_EQ(Save(depth, KXCC_PIXEL_COORD3D_C16, 2, 2, KXCC_POINT_CLOUD_CSV, &out, 20),
              KXCC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xEE), 20) << "nothing written";
    // Three by two points need 12 bytes and the depth data has 8.
    EXPECT_EQ(Save(depth, KXCC_PIXEL_COORD3D_C16, 3, 2, KXCC_POINT_CLOUD_CSV, &out), KXCC_E_PARAMETER)
        << "short data";
    EXPECT_EQ(Save(depth, KXCC_PIXEL_RGB8, 2, 2, KXCC_POINT_CLOUD_CSV, &out), KXCC_E_NOT_SUPPORTED);
}

}  // namespace
