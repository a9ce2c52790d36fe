// Synchronous frames: KX_CC_GetOneFrameTimeout into a Java array, KX_CC_GetImageBuffer and
// KX_CC_FreeImageBuffer around a buffer the SDK lends. The SDK is replaced per test by overrides
// that answer exactly the records a case needs and keep what the library handed them.
#include <sys/mman.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "acquisition/frame_support.h"
#include "harness/camera.h"

namespace {

using namespace kxtest;
using namespace kxtest::frames;

constexpr const char* kGetOneFrameSig = "(L" KX_DEFINES "Handle;[BL" KX_DEFINES "KX_FRAME_OUT_INFO;I)I";
constexpr const char* kGetBufferSig = "(L" KX_DEFINES "Handle;L" KX_DEFINES "KX_FRAME_OUT;I)I";
constexpr const char* kFreeBufferSig = "(L" KX_DEFINES "Handle;L" KX_DEFINES "KX_FRAME_OUT;)I";

// The lengths 8 and 3 differ, so a swapped length or payload shows. The second ID has its top bit
// set and is a negative int in Java. ChunkRecords points into these payloads, so the vector must
// stay unchanged while a fake hands them out.
const std::vector<Chunk> kChunks = {{0x0A000001u, {1, 2, 3, 4, 5, 6, 7, 8}}, {0x8000000Bu, {9, 8, 7}}};

// A frame whose every field is distinctive, with the edges of the number rules.
KX_FRAME_OUT_INFO DistinctiveRecord(uint32_t frameLen) {
    // The salted patterns run from 0x11 to 0x2C in each byte, so fields not set below still differ
    // from one another and from the 0x5A marks of MarkedInfo.
    KX_FRAME_OUT_INFO r = SaltedRecord();
    // 40000 does not fit a signed 16-bit number: Java's short must read 40000 - 65536 = -25536,
    // which is also what JavaValue computes. ExtendWidth has 32 bits and keeps 40000 as it is.
    r.width = 40000;
    r.ExtendWidth = 40000;
    // Both timestamp halves have their top bit set. Java must hold 4294967295 and 2147483648 in
    // its longs; a sign-extending conversion would make the first of them -1.
    r.devTimeStampHigh = 0xFFFFFFFFu;
    r.devTimeStampLow = 0x80000000u;
    // Needs all 64 bits: cut to its low 32 bits, this value would be 1.
    r.hostTimeStamp = INT64_MIN + 1;
    r.gain = 1.5f;
    r.exposureTime = -2.25f;
    // The pixel type is no number field of kFields, so SaltedRecord leaves it zero and
    // FrameTest::ExpectInfo compares it separately.
    r.pixelType = KXCC_PIXEL_RGB8;
    r.frameLen = frameLen;
    // The record itself announces no chunks. The fakes put the real count in when they answer, so
    // a test that compares fields has to set the same count in its expected record.
    r.UnparsedChunkNum = 0;
    // Reserved bytes have no field in kFields. Filling them with something other than zero lets
    // the free test see that they come back as zero and not as they were lent.
    r.reserved0 = 0xEEEEEEEEu;
    std::memset(r.reserved, 0xEE, sizeof r.reserved);
    return r;
}

// A page of "SDK memory"; on the 32-bit target above 2^31, where a sign-extended address would
// turn negative in Java.
struct SdkPage {
    SdkPage() {
        // Without MAP_FIXED the address is only a wish, and the kernel may place the page
        // elsewhere. The copy test therefore asserts on the 32-bit target that the page really
        // lies above 2^31.
        void* hint = sizeof(void*) == 4 ? reinterpret_cast<void*>(uintptr_t{0xA0000000u}) : nullptr;
        void* m = mmap(hint, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        bytes = m == MAP_FAILED ? nullptr : static_cast<uint8_t*>(m);
        // The bytes run 1, 4, 7 and repeat only after 256, because 3 is odd, so a copy that starts
        // at a wrong nearby offset does not match.
        if (bytes != nullptr)
            for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<uint8_t>(3 * i + 1);
    }
    ~SdkPage() {
        if (bytes != nullptr) munmap(bytes, kSize);
    }
    static constexpr size_t kSize = 4096;
    // Null when the mapping failed; each test asserts on it before use.
    uint8_t* bytes;
};

// The two checks below hide the fixture's checks of the same name, which are not virtual. Tests of
// this class get the stricter ones, and these reach the base through its qualified name.
class FrameTest : public FrameFixture {
protected:
    // The marks, and the old chunk still the list's one element.
    void ExpectMarked(jobject info) {
        FrameFixture::ExpectMarked(info);
        // MarkedInfo put one chunk in the list. A size of 1 shows that the library neither cleared
        // the list nor added to it.
        EXPECT_EQ(ListSize(Obj(info, "chuckInfos", kListSig)), 1);
    }
    void ExpectInfo(jobject info, const KX_FRAME_OUT_INFO& r) {
        FrameFixture::ExpectInfo(info, r);
        // Compared by identity: the field must refer to the very object in the static field of
        // that name, not to an equal one.
        EXPECT_TRUE(env->IsSameObject(Obj(info, "pixelType", kPixelSig), PixelType("PixelType_Gvsp_RGB8")));
    }
    // The list holds one new object per chunk of kChunks, each with an array of its own.
    void ExpectChunks(jobject info) {
        jobject list = Obj(info, "chuckInfos", kListSig);
        // Two elements, not three, also shows that the old chunk of MarkedInfo is gone. A failed
        // ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(ListSize(list), static_cast<jint>(kChunks.size()));
        jobject firstArray = nullptr;
        for (size_t i = 0; i < kChunks.size(); ++i) {
            jobject c = ListGet(list, static_cast<jint>(i));
            // Java holds 0x8000000B as a negative int, so it is cast back to unsigned before the
            // comparison.
            EXPECT_EQ(static_cast<uint32_t>(Int(c, "nChunkID")), kChunks[i].id) << i;
            EXPECT_EQ(Int(c, "nChunkLen"), static_cast<jint>(kChunks[i].payload.size())) << i;
            auto data = static_cast<jbyteArray>(Obj(c, "ChunkData", "[B"));
            ASSERT_NE(data, nullptr) << i;
            EXPECT_EQ(Bytes(data), kChunks[i].payload) << i;
            // The first array is kept to compare references: equal bytes alone would not tell
            // whether the chunks share one array object.
            if (i == 0) firstArray = data;
            else EXPECT_FALSE(env->IsSameObject(firstArray, data));
        }
    }

    // Null objects are passed on as they are, which is how the refusal tests leave out an
    // argument.
    jint GetOneFrame(jobject handle, jbyteArray data, jobject info, jint timeout) {
        return CallStatus("KX_CC_GetOneFrameTimeout", kGetOneFrameSig, handle, data, info, timeout);
    }
    jint GetImageBuffer(jobject handle, jobject frameOut, jint timeout) {
        return CallStatus("KX_CC_GetImageBuffer", kGetBufferSig, handle, frameOut, timeout);
    }
    jint FreeImageBuffer(jobject handle, jobject frameOut) {
        return CallStatus("KX_CC_FreeImageBuffer", kFreeBufferSig, handle, frameOut);
    }
};

// ---- KX_CC_GetOneFrameTimeout ----

// What the fake KX_CC_GetOneFrameTimeout answers and what it was given.
struct OneFrameSdk {
    int status = 0;
    KX_FRAME_OUT_INFO record{};
    bool withChunks = true;
    // Announces two chunks but hands over a null table pointer; it has an effect only together
    // with withChunks.
    bool nullTable = false;
    // Built once per fake. The library receives a pointer into this vector, so it must not be
    // resized before the call under test has returned.
    std::vector<KX_CHUNK_DATA_CONTENT> chunks = ChunkRecords(kChunks);
    void* handle = nullptr;
    unsigned size = 0, timeout = 0;
    bool recordZeroed = false;

    // The override captures this, so the object must stay alive and in place for as long as the
    // library may call the SDK function.
    void Install() {
        kxemu::Override<KxEmu_Override_KX_CC_GetOneFrameTimeout>(
            [this](void* h, unsigned char* buf, unsigned int n, KX_FRAME_OUT_INFO* info, unsigned int ms) {
                handle = h;
                size = n;
                timeout = ms;
                // Has to be looked at before the record is written over it two lines below.
                recordZeroed = AllZero(info, sizeof *info);
                // Fills all n bytes even when status is an error, so that a failure test can tell
                // whether anything of it reached the Java array.
                for (unsigned i = 0; i < n; ++i) buf[i] = static_cast<unsigned char>(7 * i + 3);
                *info = record;
                if (withChunks) {
                    // Comes after the record was copied, since that copy would otherwise reset the
                    // count to the record's own 0.
                    info->UnparsedChunkNum = static_cast<uint32_t>(chunks.size());
                    info->chuckInfos = nullTable ? nullptr : chunks.data();
                }
                return status;
            });
    }
};

// Must follow the same formula as the fake above: 3, 10, 17 and so on, modulo 256.
std::vector<uint8_t> WrittenBySdk(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(7 * i + 3);
    return v;
}

using FrameFetch = FrameTest;

TEST_F(FrameFetch, ArgumentsAreRefusedBeforeTheSdk) {
    OneFrameSdk sdk;
    sdk.Install();
    // The table fixes the order of the checks as well: with handle, array and info all missing and
    // a negative timeout, the answer is still ERR_HANDLE.
    for (const RefusedFetch& c : kRefusedFetches) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "handle " << c.handle << " array " << c.array << " info " << c.info
                                        << " timeout " << c.timeout);
        // Array and info are made in every round, even when null is passed in their place, so the
        // same checks of untouched objects fit every row.
        jbyteArray data = NewBytes(16, 0x5A);
        jobject info = MarkedInfo();
        EXPECT_EQ(GetOneFrame(c.handle ? NewHandle(kSdkHandle) : nullptr, c.array ? data : nullptr,
                              c.info ? info : nullptr, c.timeout),
                  c.status);
        ExpectMarked(info);
        EXPECT_EQ(Bytes(data), std::vector<uint8_t>(16, 0x5A));
    }
    // Counted once after all rounds: none of the rows may have reached the SDK.
    EXPECT_EQ(KxEmu_CallCount("KX_CC_GetOneFrameTimeout"), 0u);
}

TEST_F(FrameFetch, SuccessFillsTheArrayEveryFieldAndTheChunksAsNewObjects) {
    OneFrameSdk sdk;
    // The frame length equals the array's 48 bytes, so the whole array is expected to be written.
    sdk.record = DistinctiveRecord(48);
    sdk.record.frameNum = 0x7F;
    sdk.Install();
    jbyteArray data = NewBytes(48, 0x5A);
    jobject info = MarkedInfo();

    ASSERT_EQ(GetOneFrame(NewHandle(kSdkHandle), data, info, 1234), 0);
    EXPECT_EQ(sdk.handle, kSdkHandle);
    EXPECT_EQ(sdk.size, 48u) << "the array's length";
    EXPECT_EQ(sdk.timeout, 1234u);
    EXPECT_TRUE(sdk.recordZeroed);
    EXPECT_EQ(Bytes(data), WrittenBySdk(48));
    // What Java should show is the fake's record with the chunk count it added while answering.
    KX_FRAME_OUT_INFO shown = sdk.record;
    shown.UnparsedChunkNum = static_cast<uint32_t>(kChunks.size());
    ExpectInfo(info, shown);
    ExpectChunks(info);
}

// A failed fetch leaves no part of a frame in the caller's array, whatever the SDK wrote.
TEST_F(FrameFetch, SdkFailureIsReturnedWithTheInfoAndTheArrayUntouched) {
    // The plain 1 stands beside the SDK's own error codes: a status that is not 0 comes back
    // unchanged, whatever its value.
    for (int status : {KXCC_E_NO_DATA, KXCC_E_BUFFER_TOO_SMALL, KXCC_E_CALL_ORDER, 1}) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << status);
        OneFrameSdk sdk;
        sdk.status = status;
        // The fake still writes a complete record, here with a length far beyond the 8-byte array,
        // so anything copied in spite of the status would change a mark.
        sdk.record = DistinctiveRecord(4096);
        sdk.Install();
        jbyteArray data = NewBytes(8, 0x5A);
        jobject info = MarkedInfo();
        // A timeout of 0 is accepted and reaches the SDK, unlike the negative ones, which are
        // refused.
        EXPECT_EQ(GetOneFrame(NewHandle(kSdkHandle), data, info, 0), status);
        ExpectMarked(info);
        EXPECT_EQ(Bytes(data), std::vector<uint8_t>(8, 0x5A));
    }
}

TEST_F(FrameFetch, ChunkErrorsEndTheFetchAfterTheFieldsWereWritten) {
    // The two sides of a missing container: without a list in the Java object the caller is at
    // fault, ERR_PARAMETER; chunks announced without a table are the SDK's, ERR_RESOURCE.
    const struct {
        const char* label;
        bool nullList, nullTable;
        jint status;
    } cases[] = {{"no list", true, false, ERR_PARAMETER}, {"no chunk table", false, true, ERR_RESOURCE}};
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        OneFrameSdk sdk;
        sdk.record = DistinctiveRecord(16);
        sdk.nullTable = c.nullTable;
        sdk.Install();
        jobject info = MarkedInfo();
        // Only now, because MarkedInfo itself adds a chunk to the list and needs it present.
        if (c.nullList) Set(info, "chuckInfos", kListSig, nullptr);
        EXPECT_EQ(GetOneFrame(NewHandle(kSdkHandle), NewBytes(16, 0), info, 10), c.status);
        // Even the chunk count is expected to be 2 here, although no chunk object could be made.
        KX_FRAME_OUT_INFO shown = sdk.record;
        shown.UnparsedChunkNum = static_cast<uint32_t>(kChunks.size());
        ExpectInfo(info, shown);
    }
}

// The emulated camera itself, in chunk mode: the timestamp and frame-counter chunks of a frame.
TEST_F(FrameFetch, EmulatedChunkModeFrameCarriesTimestampAndCounterChunks) {
    ScopedCamera camera;
    ASSERT_TRUE(camera.Open());
    camera.settings.chunkMode = 1;
    // 16 x 4 pixels at one byte each give the 64 bytes of the array below.
    ASSERT_TRUE(camera.Configure(16, 4, KXCC_PIXEL_MONO8));
    void* h = camera.Handle();
    ASSERT_EQ(KX_CC_StartGrabbing(h), 0);
    jobject handle = NewHandle(h);
    jbyteArray data = NewBytes(64, 0);
    jobject info = NewObject(kInfoClass);

    ASSERT_EQ(GetOneFrame(handle, data, info, 5000), 0);
    // The number of the frame that happened to be fetched; the expected pixels and the counter
    // chunk are both derived from it.
    const uint32_t n = static_cast<uint32_t>(Int(info, "frameNum"));
    EXPECT_EQ(Int(info, "frameLen"), 64);
    EXPECT_EQ(env->GetShortField(info, FieldId(info, "width", "S")), 16);
    std::vector<uint8_t> pixels = Bytes(data);
    // The test picture moves with the frame number in a cycle of four. For frame 5, pixel (2, 1)
    // is 2 + 2 * 1 + 3 * (5 % 4) = 7.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(pixels[y * 16 + x], (x + 2 * y + 3 * (n % 4)) & 0xFF) << x << "," << y;
    ASSERT_EQ(Int(info, "UnparsedChunkNum"), 2);
    jobject list = Obj(info, "chuckInfos", kListSig);
    ASSERT_EQ(ListSize(list), 2);
    // Joins the halves into 64 bits. This works only because the low half sits zero-extended in
    // its Java long; a sign-extended one would set all upper bits.
    const uint64_t stamp = static_cast<uint64_t>(Long(info, "devTimeStampHigh")) << 32 |
                           static_cast<uint64_t>(Long(info, "devTimeStampLow"));
    // Listed in the order in which the chunks are expected: the timestamp first, then the counter.
    const struct {
        uint32_t id;
        jint length;
        uint64_t value;
    } want[] = {{KXEMU_CHUNK_TIMESTAMP, 8, stamp}, {KXEMU_CHUNK_FRAME_COUNTER, 4, n}};
    for (jint i = 0; i < 2; ++i) {
        jobject c = ListGet(list, i);
        EXPECT_EQ(static_cast<uint32_t>(Int(c, "nChunkID")), want[i].id);
        ASSERT_EQ(Int(c, "nChunkLen"), want[i].length);
        std::vector<uint8_t> payload = Bytes(static_cast<jbyteArray>(Obj(c, "ChunkData", "[B")));
        ASSERT_EQ(payload.size(), static_cast<size_t>(want[i].length));
        // Cleared first because the counter chunk fills only four of the eight bytes. On a
        // little-endian target these are the low ones, so the value compares directly.
        uint64_t value = 0;
        std::memcpy(&value, payload.data(), payload.size());
        EXPECT_EQ(value, want[i].value) << "chunk " << i;
    }

    // The next frame does not fit: the camera's status comes back and the info stays the last frame's.
    EXPECT_EQ(GetOneFrame(handle, NewBytes(10, 0), info, 5000), KXCC_E_BUFFER_TOO_SMALL);
    // The refused fetch must not have moved the info on to the frame that did not fit.
    EXPECT_EQ(static_cast<uint32_t>(Int(info, "frameNum")), n);
    EXPECT_EQ(Int(info, "frameLen"), 64);
    EXPECT_EQ(ListSize(list), 2);
    EXPECT_EQ(KX_CC_StopGrabbing(h), 0);
}

// ---- KX_CC_GetImageBuffer and KX_CC_FreeImageBuffer ----

// The fake SDK's side of lending: what KX_CC_GetImageBuffer answers, what both were given.
struct LendingSdk {
    int status = 0;
    int freeStatus = 0;
    // What the fake lends. It is read when the library calls, so Lend has to come before that
    // call.
    KX_FRAME_OUT lent{};
    bool withChunks = true;
    bool nullTable = false;
    std::vector<KX_CHUNK_DATA_CONTENT> chunks = ChunkRecords(kChunks);
    void* handle = nullptr;
    unsigned timeout = 0;
    bool recordZeroed = false;
    unsigned frees = 0;
    void* freeHandle = nullptr;
    // A copy of what the library handed back, since the pointer is only used during the call.
    KX_FRAME_OUT freed{};

    void Lend(uint8_t* address, uint32_t frameLen) {
        // Clears padding bytes too, as the free test compares whole structures byte by byte.
        std::memset(&lent, 0, sizeof lent);
        lent.bufAddr = address;
        lent.kxFrameOutInfo = DistinctiveRecord(frameLen);
        // The outer reserved bytes are filled as well; the free test expects zeros in their place.
        std::memset(lent.reserved, 0xEE, sizeof lent.reserved);
    }
    void Install() {
        kxemu::Override<KxEmu_Override_KX_CC_GetImageBuffer>([this](void* h, KX_FRAME_OUT* out, unsigned int ms) {
            handle = h;
            timeout = ms;
            // Must be read before the lent record overwrites the output.
            recordZeroed = AllZero(out, sizeof *out);
            *out = lent;
            if (withChunks) {
                // Changes only the library's copy. The record in lent keeps a count of 0 and a
                // null table, and Shown() adds the count again for comparisons.
                out->kxFrameOutInfo.UnparsedChunkNum = static_cast<uint32_t>(chunks.size());
                out->kxFrameOutInfo.chuckInfos = nullTable ? nullptr : chunks.data();
            }
            return status;
        });
        kxemu::Override<KxEmu_Override_KX_CC_FreeImageBuffer>([this](void* h, const KX_FRAME_OUT* out) {
            ++frees;
            freeHandle = h;
            std::memcpy(&freed, out, sizeof freed);
            return freeStatus;
        });
    }
    KX_FRAME_OUT_INFO Shown() const {
        KX_FRAME_OUT_INFO r = lent.kxFrameOutInfo;
        if (withChunks) r.UnparsedChunkNum = static_cast<uint32_t>(chunks.size());
        return r;
    }
};

using FrameBuffer = FrameTest;

TEST_F(FrameBuffer, ArgumentsAreRefusedBeforeTheSdk) {
    LendingSdk sdk;
    sdk.Install();
    // A missing handle wins over everything else that is missing. A frame-out object whose info is
    // null counts as a bad parameter, just like no object at all.
    const struct {
        bool handle, frameOut, info;
        jint status;
    } cases[] = {
        {false, true, true, ERR_HANDLE},
        {false, false, false, ERR_HANDLE},
        {true, false, true, ERR_PARAMETER},
        {true, true, false, ERR_PARAMETER},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "handle " << c.handle << " frame-out " << c.frameOut << " info " << c.info);
        jobject frameOut = NewObject(kFrameOutClass);
        if (!c.info) Set(frameOut, "kxFrameOutInfo", kInfoSig, nullptr);
        // A nonzero address, so the refused free is not simply one without a buffer, and a mark
        // that both calls must leave alone.
        env->SetLongField(frameOut, FieldId(frameOut, "bufAddr", "J"), 0x1000);
        jobject handle = c.handle ? NewHandle(kSdkHandle) : nullptr;
        jobject arg = c.frameOut ? frameOut : nullptr;
        EXPECT_EQ(GetImageBuffer(handle, arg, 100), c.status);
        EXPECT_EQ(FreeImageBuffer(handle, arg), c.status);
        EXPECT_EQ(Long(frameOut, "bufAddr"), 0x1000);
        EXPECT_EQ(Obj(frameOut, "buffer", "[B"), nullptr);
    }
    EXPECT_EQ(KxEmu_CallCount("KX_CC_GetImageBuffer"), 0u);
    EXPECT_EQ(KxEmu_CallCount("KX_CC_FreeImageBuffer"), 0u);
}

TEST_F(FrameBuffer, CopyReusesALongEnoughArrayOrMakesOneOfExactlyFrameLen) {
    SdkPage page;
    ASSERT_NE(page.bytes, nullptr);
    if (sizeof(void*) == 4) {
        ASSERT_GE(reinterpret_cast<uintptr_t>(page.bytes), uintptr_t{0x80000000u});
    }
    constexpr uint32_t kLen = 10;
    // For a frame of 10 bytes: no array or one of 9 gives a new array of 10; one of 10 or 20 is
    // kept as the same object.
    const struct {
        int length;  // of the array already in "buffer"; -1: none
        bool reused;
    } cases[] = {{-1, false}, {2 * kLen, true}, {kLen, true}, {kLen - 1, false}};
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "array of " << c.length);
        LendingSdk sdk;
        sdk.Lend(page.bytes, kLen);
        sdk.Install();
        jobject frameOut = NewObject(kFrameOutClass);
        jbyteArray before = c.length < 0 ? nullptr : NewBytes(static_cast<size_t>(c.length), 0x5A);
        Set(frameOut, "buffer", "[B", before);

        ASSERT_EQ(GetImageBuffer(NewHandle(kSdkHandle), frameOut, 2500), 0);
        EXPECT_EQ(sdk.handle, kSdkHandle);
        EXPECT_TRUE(sdk.recordZeroed);
        auto buffer = static_cast<jbyteArray>(Obj(frameOut, "buffer", "[B"));
        ASSERT_NE(buffer, nullptr);
        // With no array before, the comparison is with null and gives false, which is what that
        // row expects.
        EXPECT_EQ(env->IsSameObject(buffer, before), c.reused);
        std::vector<uint8_t> want(page.bytes, page.bytes + kLen);
        // In a reused array of 20 only the first 10 bytes are the frame's; the other 10 must keep
        // the old 0x5A.
        if (c.reused) want.resize(static_cast<size_t>(c.length), 0x5A);
        EXPECT_EQ(Bytes(buffer), want);
        const jlong address = Long(frameOut, "bufAddr");
        // A negative value would mean that a 32-bit pointer was sign-extended on its way into the
        // Java long.
        EXPECT_GE(address, 0);
        EXPECT_EQ(address, Address(page.bytes));
        jobject info = Obj(frameOut, "kxFrameOutInfo", kInfoSig);
        ExpectInfo(info, sdk.Shown());
        ExpectChunks(info);
        EXPECT_EQ(sdk.frees, 0u) << "the buffer stays lent";
    }
}

TEST_F(FrameBuffer, TimeoutReachesTheSdkUnchanged) {
    SdkPage page;
    ASSERT_NE(page.bytes, nullptr);
    // The bits are handed on unchanged, so Java's -1 becomes 0xFFFFFFFF. Negative values are valid
    // here, while KX_CC_GetOneFrameTimeout refuses them.
    const struct {
        jint java;
        unsigned sdk;
    } cases[] = {{-1, 0xFFFFFFFFu}, {INT_MIN, 0x80000000u}, {0, 0}, {2500, 2500}};
    for (const auto& c : cases) {
        LocalFrame frame(env);
        LendingSdk sdk;
        sdk.Lend(page.bytes, 4);
        sdk.Install();
        EXPECT_EQ(GetImageBuffer(NewHandle(kSdkHandle), NewObject(kFrameOutClass), c.java), 0) << c.java;
        EXPECT_EQ(sdk.timeout, c.sdk) << c.java;
    }
}

TEST_F(FrameBuffer, SdkFailureIsReturnedWithTheFrameOutUntouched) {
    SdkPage page;
    ASSERT_NE(page.bytes, nullptr);
    for (int status : {KXCC_E_NO_DATA, KXCC_E_CALL_ORDER}) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "status 0x" << std::hex << status);
        LendingSdk sdk;
        sdk.status = status;
        sdk.Lend(page.bytes, 8);
        sdk.Install();
        jobject frameOut = NewObject(kFrameOutClass);
        jobject info = MarkedInfo();
        Set(frameOut, "kxFrameOutInfo", kInfoSig, info);
        jbyteArray before = NewBytes(4, 0x5A);
        Set(frameOut, "buffer", "[B", before);
        // An arbitrary mark; the fake's own address must not replace it when the status is an
        // error.
        env->SetLongField(frameOut, FieldId(frameOut, "bufAddr", "J"), 77);

        EXPECT_EQ(GetImageBuffer(NewHandle(kSdkHandle), frameOut, 10), status);
        EXPECT_TRUE(env->IsSameObject(Obj(frameOut, "buffer", "[B"), before));
        EXPECT_EQ(Bytes(before), std::vector<uint8_t>(4, 0x5A));
        EXPECT_EQ(Long(frameOut, "bufAddr"), 77);
        ExpectMarked(info);
        // A failed call lent nothing, so there is nothing to give back.
        EXPECT_EQ(sdk.frees, 0u);
    }
}

TEST_F(FrameBuffer, FreeHandsBackTheSameAddressAndFrameInformationWithoutChunks) {
    SdkPage page;
    ASSERT_NE(page.bytes, nullptr);
    LendingSdk sdk;
    // An address inside the page and not at its start, so that the exact pointer has to survive
    // the trip through Java.
    sdk.Lend(page.bytes + 16, 12);
    // Nonzero and no known code, so it can only come from the fake.
    sdk.freeStatus = 0x1234;
    sdk.Install();
    jobject handle = NewHandle(kSdkHandle);
    jobject frameOut = NewObject(kFrameOutClass);
    ASSERT_EQ(GetImageBuffer(handle, frameOut, 10), 0);
    jobject buffer = Obj(frameOut, "buffer", "[B");
    // Taken before the free, to show afterwards that the Java array does not depend on the lent
    // memory.
    std::vector<uint8_t> copy = Bytes(static_cast<jbyteArray>(buffer));

    EXPECT_EQ(FreeImageBuffer(handle, frameOut), 0x1234) << "the SDK's status";
    ASSERT_EQ(sdk.frees, 1u);
    EXPECT_EQ(sdk.freeHandle, kSdkHandle);
    EXPECT_EQ(sdk.freed.bufAddr, page.bytes + 16);
    // The lent record as Java holds it: chunk count and table zero, reserved bytes zero.
    KX_FRAME_OUT want;
    // Starts from zero bytes so that padding and the outer reserved area have a defined
    // expectation.
    std::memset(&want, 0, sizeof want);
    want.bufAddr = page.bytes + 16;
    // Takes all fields of the lent record, then clears the parts that are not carried back:
    // reserved bytes, chunk count and chunk table. Java's object shows two chunks at this point,
    // yet the count handed back is 0.
    std::memcpy(&want.kxFrameOutInfo, &sdk.lent.kxFrameOutInfo, sizeof want.kxFrameOutInfo);
    want.kxFrameOutInfo.reserved0 = 0;
    std::memset(want.kxFrameOutInfo.reserved, 0, sizeof want.kxFrameOutInfo.reserved);
    want.kxFrameOutInfo.UnparsedChunkNum = 0;
    std::memset(want.kxFrameOutInfo.chuckInfosSlot, 0, sizeof want.kxFrameOutInfo.chuckInfosSlot);
    auto got = reinterpret_cast<const uint8_t*>(&sdk.freed);
    auto w = reinterpret_cast<const uint8_t*>(&want);
    // ASSERT stops at the first differing byte, whose index leads to the field.
    for (size_t i = 0; i < sizeof want; ++i) ASSERT_EQ(got[i], w[i]) << "first difference at byte " << i;
    EXPECT_TRUE(env->IsSameObject(Obj(frameOut, "buffer", "[B"), buffer));
    EXPECT_EQ(Bytes(static_cast<jbyteArray>(buffer)), copy);
}

// A chunk error leaves "buffer" and "bufAddr" written, so Java can still hand the buffer back.
TEST_F(FrameBuffer, ChunkErrorComesAfterTheBufferAndItsAddressWereWritten) {
    SdkPage page;
    ASSERT_NE(page.bytes, nullptr);
    const struct {
        const char* label;
        bool nullList, nullTable;
        jint status;
    } cases[] = {{"no list", true, false, ERR_PARAMETER}, {"no chunk table", false, true, ERR_RESOURCE}};
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        LendingSdk sdk;
        sdk.Lend(page.bytes, 6);
        sdk.nullTable = c.nullTable;
        sdk.Install();
        jobject handle = NewHandle(kSdkHandle);
        jobject frameOut = NewObject(kFrameOutClass);
        jobject info = Obj(frameOut, "kxFrameOutInfo", kInfoSig);
        if (c.nullList) Set(info, "chuckInfos", kListSig, nullptr);

        EXPECT_EQ(GetImageBuffer(handle, frameOut, 10), c.status);
        EXPECT_EQ(Long(frameOut, "bufAddr"), Address(page.bytes));
        auto buffer = static_cast<jbyteArray>(Obj(frameOut, "buffer", "[B"));
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(Bytes(buffer), std::vector<uint8_t>(page.bytes, page.bytes + 6));
        // The number fields, the count among them, are written before the chunk step fails.
        EXPECT_EQ(Int(info, "UnparsedChunkNum"), 2);
        EXPECT_EQ(sdk.frees, 0u) << "handing back is Java's to do";
        // Giving back needs no chunk list, so it works in the round where the list is null too.
        EXPECT_EQ(FreeImageBuffer(handle, frameOut), 0);
        EXPECT_EQ(sdk.freed.bufAddr, page.bytes);
    }
}

// Before "bufAddr" is written Java cannot name the buffer, so the library gives it back itself.
TEST_F(FrameBuffer, ArrayTheJvmCannotMakeHandsTheBufferBackBeforeErrBuffer) {
    SdkPage page;
    ASSERT_NE(page.bytes, nullptr);
    // The first length still fits a Java int, the second would be -1 as one. Only 4096 bytes stand
    // behind the claimed length, so the library has to make the array before it reads any pixels.
    for (uint32_t frameLen : {0x7FFFFFF0u, 0xFFFFFFFFu}) {  // beyond the test JVM's 256 MiB heap
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "frameLen 0x" << std::hex << frameLen);
        LendingSdk sdk;
        sdk.Lend(page.bytes, frameLen);
        sdk.Install();
        jobject frameOut = NewObject(kFrameOutClass);
        jobject info = MarkedInfo();
        Set(frameOut, "kxFrameOutInfo", kInfoSig, info);
        // Four bytes are too short for either length, so the library cannot reuse this array and
        // has to try a new one.
        jbyteArray before = NewBytes(4, 0x5A);
        Set(frameOut, "buffer", "[B", before);
        env->SetLongField(frameOut, FieldId(frameOut, "bufAddr", "J"), 77);

        EXPECT_EQ(GetImageBuffer(NewHandle(kSdkHandle), frameOut, 10), ERR_BUFFER);
        // Exactly one give-back, made by the library itself; the old array, the address and the
        // marks then show that Java saw nothing of this frame.
        ASSERT_EQ(sdk.frees, 1u);
        EXPECT_EQ(sdk.freeHandle, kSdkHandle);
        EXPECT_EQ(sdk.freed.bufAddr, page.bytes);
        EXPECT_TRUE(env->IsSameObject(Obj(frameOut, "buffer", "[B"), before));
        EXPECT_EQ(Long(frameOut, "bufAddr"), 77);
        ExpectMarked(info);
    }
}

}  // namespace
