// The emulator's acquisition engine, through the SDK functions themselves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "harness/camera.h"
#include "kxemu/control.h"

namespace {

// The test pattern that kxemu/control.h describes, recomputed here.
uint32_t V(uint32_t x, uint32_t y, uint32_t n) { return x + 2 * y + 3 * (n % 4); }

using Stream = kxtest::CameraTest;

// With no frame rate set, a caller that fetches steadily gets frame numbers 1, 2, 3 and so on
// without a gap. The pixel check leans on this, because the pattern shifts with the number: the
// byte at (7, 5) is 7 + 10 + 3 = 20 in frame 1 and 7 + 10 + 0 = 17 in frame 4.
TEST_F(Stream, FramesArriveInOrderWithThePatternAndAFullRecord) {
    ASSERT_TRUE(camera.Configure(64, 16, KXCC_PIXEL_MONO8));
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    std::vector<unsigned char> buf(64 * 16);
    uint64_t lastDevice = 0;
    for (uint32_t n = 1; n <= 100; ++n) {
        KX_FRAME_OUT_INFO info{};
        ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 1000), 0);
        ASSERT_EQ(info.frameNum, n) << "one by one without a rate drops nothing";
        EXPECT_EQ(info.width, 64);
        EXPECT_EQ(info.ExtendHeight, 16u);
        EXPECT_EQ(info.pixelType, KXCC_PIXEL_MONO8);
        EXPECT_EQ(info.frameLen, 64u * 16);
        // The high half is widened before the shift, since shifting a 32-bit value by 32 is
        // undefined in C++.
        uint64_t device = (uint64_t(info.devTimeStampHigh) << 32) | info.devTimeStampLow;
        // Neighbouring frames may share a device time; the clock just must not run backwards.
        EXPECT_GE(device, lastDevice);
        lastDevice = device;
        EXPECT_GT(info.hostTimeStamp, 0);
        EXPECT_EQ(info.exposureTime, camera.settings.exposureTime);
        for (uint32_t y = 0; y < 16; y += 5)
            for (uint32_t x = 0; x < 64; x += 7) ASSERT_EQ(buf[y * 64 + x], V(x, y, n) & 0xFF) << n;
    }
    // Starting at 99 makes the bound below fail if the call reports success without writing a
    // count.
    unsigned waiting = 99;
    EXPECT_EQ(KX_CC_GetValidImageNum(h, &waiting), 0);
    EXPECT_LE(waiting, 3u);
}

// A fetch into a buffer that is too small must fill in the record, so a caller can learn the size
// (32 * 8 * 3 = 768 bytes here), and must leave the frame queued for the next fetch.
TEST_F(Stream, TooSmallBufferDescribesTheFrameAndKeepsIt) {
    ASSERT_TRUE(camera.Configure(32, 8, KXCC_PIXEL_RGB8));
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    unsigned char one = 0;
    KX_FRAME_OUT_INFO probe{};
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, &one, 1, &probe, 1000), KXCC_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(one, 0) << "nothing written past the one byte";
    EXPECT_EQ(probe.frameLen, 32u * 8 * 3);
    EXPECT_EQ(probe.width, 32);
    EXPECT_EQ(probe.pixelType, KXCC_PIXEL_RGB8);
    std::vector<unsigned char> bgr(32 * 8 * 3);
    KX_FRAME_OUT_INFO info{};
    // A timeout of 0 is enough because the probed frame is still waiting.
    ASSERT_EQ(KX_CC_GetImageForBGR(h, bgr.data(), bgr.size(), &info, 0), 0);
    EXPECT_EQ(info.frameNum, 1u) << "the probed frame is the one delivered";
    EXPECT_EQ(info.pixelType, KXCC_PIXEL_BGR8);
    // v is 3 + 4 + 3 = 10. The RGB8 pattern adds 85 for green and 170 for blue, so the swapped
    // pixel at byte 201 reads 180, 95, 10.
    uint32_t v = V(3, 2, 1);
    size_t at = (2 * 32 + 3) * 3;
    EXPECT_EQ(bgr[at], (v + 170) & 0xFF);
    EXPECT_EQ(bgr[at + 1], (v + 85) & 0xFF);
    EXPECT_EQ(bgr[at + 2], v & 0xFF);
}

TEST_F(Stream, ConversionsToRgb) {
    // Cases that name no Bayer quality use 1. The two RG8 cases share one raw frame and differ in
    // quality alone: nearest copies 5, 6, 8 from the tile, while bilinear averages red (5 + 9) / 2
    // = 7 and blue (6 + 8) / 2 = 7.
    struct Case {
        int64_t format;
        uint8_t r, g, b;  // expected at (x=2, y=1) of frame 1, v = 2 + 2 + 3 = 7
        unsigned bayerQuality = 1;
    } cases[] = {
        {KXCC_PIXEL_MONO8, 7, 7, 7},
        {KXCC_PIXEL_MONO12, 0, 0, 0},    // 12-bit 7 shifted down to 8 bits
        {KXCC_PIXEL_MONO16, 0, 0, 0},
        {KXCC_PIXEL_BGR8, 7, 92, 177},
        {KXCC_PIXEL_YUV422_8, 7, 7, 7},  // neutral chroma
        // Nearest: the RG tile at (2,0)-(3,1): R at (2,0) v=5, G at (3,0) v=6 and (2,1) v=7, B at (3,1) v=8
        {KXCC_PIXEL_BAYER_RG8, 5, 6, 8, 0},
        // Bilinear at the green site (2,1): R from (2,0) and (2,2), B from (1,1) and (3,1): the ramp exactly
        {KXCC_PIXEL_BAYER_RG8, 7, 7, 7, 1},
    };
    for (const Case& c : cases) {
        // Each case starts from a reset emulator and a camera opened again, so the frame it
        // fetches is frame 1, which the expected values assume.
        KxEmu_Reset();
        ASSERT_TRUE(Open());
        ASSERT_EQ(KX_CC_SetBayerCvtQuality(h, c.bayerQuality), 0);
        ASSERT_TRUE(camera.Configure(8, 4, c.format));
        ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
        std::vector<unsigned char> rgb(8 * 4 * 3);
        KX_FRAME_OUT_INFO info{};
        ASSERT_EQ(KX_CC_GetImageForRGB(h, rgb.data(), rgb.size(), &info, 1000), 0) << c.format;
        size_t at = (1 * 8 + 2) * 3;
        EXPECT_EQ(rgb[at], c.r) << std::hex << c.format;
        EXPECT_EQ(rgb[at + 1], c.g) << std::hex << c.format;
        EXPECT_EQ(rgb[at + 2], c.b) << std::hex << c.format;
        // The length is that of the converted image, 96 bytes, not of the raw frame, which is 32
        // bytes for Mono8.
        EXPECT_EQ(info.frameLen, 8u * 4 * 3);
    }
}

// With two nodes, two lent buffers exhaust the pool, and a third fetch times out until one is
// returned. A buffer is recognised by its address: a foreign address is refused, and so is one
// that was already given back.
TEST_F(Stream, LentBuffersComeBackByAddressOnly) {
    ASSERT_TRUE(camera.Configure(16, 4, KXCC_PIXEL_MONO8));
    ASSERT_EQ(KX_CC_SetImageNodeNum(h, 2), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    KX_FRAME_OUT a{}, b{}, c{};
    ASSERT_EQ(KX_CC_GetImageBuffer(h, &a, 1000), 0);
    ASSERT_EQ(KX_CC_GetImageBuffer(h, &b, 1000), 0);
    EXPECT_EQ(a.bufAddr[5], V(5, 0, a.kxFrameOutInfo.frameNum) & 0xFF);
    EXPECT_EQ(KX_CC_GetImageBuffer(h, &c, 50), KXCC_E_NO_DATA) << "both nodes are lent";
    KX_FRAME_OUT stranger{};
    unsigned char elsewhere[4];
    stranger.bufAddr = elsewhere;
    EXPECT_EQ(KX_CC_FreeImageBuffer(h, &stranger), KXCC_E_PARAMETER);
    // Returning one node is what lets the next fetch succeed; b stays lent meanwhile.
    EXPECT_EQ(KX_CC_FreeImageBuffer(h, &a), 0);
    ASSERT_EQ(KX_CC_GetImageBuffer(h, &c, 1000), 0);
    EXPECT_EQ(KX_CC_FreeImageBuffer(h, &b), 0);
    EXPECT_EQ(KX_CC_FreeImageBuffer(h, &c), 0);
    EXPECT_EQ(KX_CC_FreeImageBuffer(h, &c), KXCC_E_PARAMETER) << "taken back already";
}

// In trigger mode no frame may appear by itself. That the triggered frame has number 1 shows that
// none was made during the 30 ms wait.
TEST_F(Stream, TriggerModeWaitsForTheSoftwareTrigger) {
    camera.settings.triggerMode = 1;
    camera.settings.chunkMode = 1;
    ASSERT_TRUE(camera.Apply());
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    // Nothing here calls Configure, so the buffer has to hold a frame of the fixture's starting
    // settings.
    std::vector<unsigned char> buf(640 * 480);
    KX_FRAME_OUT_INFO info{};
    EXPECT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 30), KXCC_E_NO_DATA);
    ASSERT_EQ(KxEmu_SoftwareTrigger(h), 0);
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 1000), 0);
    EXPECT_EQ(info.frameNum, 1u);
    // This stops the test before the chunk entries are indexed. The frame counter chunk must agree
    // with frameNum.
    ASSERT_EQ(info.UnparsedChunkNum, 2u);
    ASSERT_NE(info.chuckInfos, nullptr);
    EXPECT_EQ(info.chuckInfos[0].nChunkID, KXEMU_CHUNK_TIMESTAMP);
    EXPECT_EQ(info.chuckInfos[1].nChunkID, KXEMU_CHUNK_FRAME_COUNTER);
    uint32_t counter;
    std::memcpy(&counter, info.chuckInfos[1].pChunkData, 4);
    EXPECT_EQ(counter, 1u);
}

TEST_F(Stream, AFullPoolDropsByTheStrategy) {
    // At 2000 frames a second and with nobody fetching, frames pile up at once and the strategy
    // has to drop.
    camera.settings.frameRate = 2000;
    ASSERT_TRUE(camera.Apply());
    ASSERT_EQ(KX_CC_SetGrabStrategy(h, KXCC_GRAB_LATEST_IMAGES_ONLY), 0);
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    // Waits (bounded) until the strategy has had to drop, however slowly the machine runs.
    KXEMU_STREAM_STATS stats{};
    for (int i = 0; i < 500 && stats.dropped == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(KxEmu_GetStreamStats(h, &stats), 0);
    }
    EXPECT_GT(stats.dropped, 0u);
    unsigned waiting = 0;
    EXPECT_EQ(KX_CC_GetValidImageNum(h, &waiting), 0);
    EXPECT_EQ(waiting, 1u) << "latest image only keeps one";
    std::vector<unsigned char> buf(640 * 480);
    KX_FRAME_OUT_INFO info{};
    ASSERT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 1000), 0);
    // A drop has already been counted, so frame 1 can no longer be the one that waits.
    EXPECT_GT(info.frameNum, 1u) << "older frames were replaced";
    EXPECT_EQ(KX_CC_ClearImageBuffer(h), 0);
}

// Fetching before the start and changing settings during a grab are both order errors. Destroying
// a grabbing handle succeeds, and the handle is invalid from then on. The 16-byte buffer suffices
// because no fetch here gets as far as a frame.
TEST_F(Stream, CallOrderAndDestroyWhileGrabbing) {
    std::vector<unsigned char> buf(16);
    KX_FRAME_OUT_INFO info{};
    EXPECT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 0), KXCC_E_CALL_ORDER);
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    EXPECT_EQ(KxEmu_SetImageSettings(h, &camera.settings), KXCC_E_CALL_ORDER);
    EXPECT_EQ(KX_CC_DestroyHandle(h), 0);
    EXPECT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 0), KXCC_E_INVALID_HANDLE);
}

TEST_F(Stream, InlineFetchesMakeExactlyTheFramesTheyDeliver) {
    // The mode is chosen before grabbing starts.
    KxEmu_SetInlineFetch(1);
    ASSERT_TRUE(camera.Configure(32, 8, KXCC_PIXEL_MONO8));
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    KXEMU_STREAM_STATS stats{};
    ASSERT_EQ(KxEmu_GetStreamStats(h, &stats), 0);
    EXPECT_EQ(stats.produced, 0u) << "no producer thread runs ahead";
    std::vector<unsigned char> buf(32 * 8 * 3);
    // Each fetch answers the frame number it got and the byte at (5, 3) of the raw frame.
    using FetchFn = uint32_t (*)(void* h, std::vector<unsigned char>& buf, unsigned* byte);
    // The lambdas capture nothing, so they convert to plain function pointers. They use EXPECT
    // because ASSERT needs a function that returns void.
    const FetchFn fetches[] = {
        [](void* h, std::vector<unsigned char>& buf, unsigned* byte) {
            KX_FRAME_OUT_INFO info{};
            EXPECT_EQ(KX_CC_GetOneFrameTimeout(h, buf.data(), buf.size(), &info, 1000), 0);
            *byte = buf[3 * 32 + 5];
            return info.frameNum;
        },
        [](void* h, std::vector<unsigned char>& buf, unsigned* byte) {
            KX_FRAME_OUT_INFO info{};
            EXPECT_EQ(KX_CC_GetImageForBGR(h, buf.data(), buf.size(), &info, 1000), 0);
            *byte = buf[(3 * 32 + 5) * 3 + 2];  // red, the Mono8 value
            return info.frameNum;
        },
        [](void* h, std::vector<unsigned char>&, unsigned* byte) {
            KX_FRAME_OUT out{};
            // The zeroed record leaves bufAddr null if the fetch fails, and the byte then falls
            // back to 0.
            EXPECT_EQ(KX_CC_GetImageBuffer(h, &out, 1000), 0);
            *byte = out.bufAddr != nullptr ? out.bufAddr[3 * 32 + 5] : 0;
            EXPECT_EQ(KX_CC_FreeImageBuffer(h, &out), 0);
            return out.kxFrameOutInfo.frameNum;
        },
    };
    // Twelve rounds pair each of the three fetches with each of the four pattern phases once; the
    // BGR fetch, for one, gets frames 1, 4, 7 and 10.
    for (uint32_t n = 1; n <= 12; ++n) {
        unsigned byte = 0;
        ASSERT_EQ(fetches[n % 3](h, buf, &byte), n);
        EXPECT_EQ(byte, V(5, 3, n) & 0xFF) << n;
        ASSERT_EQ(KxEmu_GetStreamStats(h, &stats), 0);
        EXPECT_EQ(stats.produced, n);
    }
}

// Both cases ask for inline fetching and must not get it: one sets a frame rate, the other resets
// the emulator after asking. Were it still in force, the produced count would stay 0, since this
// test never fetches.
TEST_F(Stream, InlineFetchesNeedFreeRunWithoutARateAndEndWithAReset) {
    struct Case {
        const char* name;
        double frameRate;
        bool reset;
    } cases[] = {{"a frame rate", 2000, false}, {"after a reset", 0, true}};
    for (const Case& c : cases) {
        KxEmu_Reset();
        KxEmu_SetInlineFetch(1);
        if (c.reset) KxEmu_Reset();
        ASSERT_TRUE(Open());
        // The rate has to be in place before the start, because settings are refused during a
        // grab.
        camera.settings.frameRate = c.frameRate;
        ASSERT_TRUE(camera.Configure(32, 8));
        ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
        // The producer thread makes frames with no fetch asked for; waits, bounded, for two.
        KXEMU_STREAM_STATS stats{};
        for (int i = 0; i < 500 && stats.produced < 2; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_EQ(KxEmu_GetStreamStats(h, &stats), 0);
        }
        EXPECT_GE(stats.produced, 2u) << c.name;
    }
}

}  // namespace
