// The frame-information record between its C layout and KX_FRAME_OUT_INFO, and the chunk table
// as KX_CHUNK_DATA_CONTENT objects, through the conversion routines themselves.
//
// Not reachable from Java: the refusing policy's refusal of a "ChunkData" array that a fresh chunk object
// already carries, and the reusing policy's filling (or replacing) of such an array. The library makes the
// chunk objects by class name, so they are always of the API's own class, whose constructor
// leaves "ChunkData" null; both policies therefore take the array-creation path covered here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "acquisition/frame_info.h"
#include "acquisition/frame_support.h"

namespace {

using namespace kxtest;
using namespace kxtest::frames;

// The three ways the chunk table reaches Java, by what each does.
constexpr kx::ChunkPolicy kListRefusingAPresetArray = kx::ChunkPolicy::RefusePresetArray;
// The two list policies share their expectations in the tests below; they differ only for an array
// that is already present.
constexpr kx::ChunkPolicy kListFillingAPresetArray = kx::ChunkPolicy::ReuseOrReplaceArray;
constexpr kx::ChunkPolicy kFirstChunkIntoTheCallersObject = kx::ChunkPolicy::FirstIntoCallersArray;

// Names a policy in failure traces. Any value that is not one of the two list policies gets the
// last text.
const char* WayOf(kx::ChunkPolicy v) {
    if (v == kListRefusingAPresetArray) return "list, a preset array refused";
    if (v == kListFillingAPresetArray) return "list, a preset array filled";
    return "first chunk into the caller's object";
}

// The SDK's side of a chunk table: records of 44 bytes pointing into payloads it owns.
struct ChunkTable {
    // The chunks are moved in before the loop, so each record points at a payload in its final
    // place. Changing a payload's size later, or copying the whole table, would leave records that
    // point at the wrong storage.
    explicit ChunkTable(std::vector<Chunk> c) : chunks(std::move(c)) {
        for (Chunk& ch : chunks) {
            KX_CHUNK_DATA_CONTENT r;
            // Filling with 0xEE first gives any bytes not assigned below a visible, non-zero
            // content.
            std::memset(&r, 0xEE, sizeof r);
            r.pChunkData = ch.payload.data();
            r.nChunkID = ch.id;
            // A chunk may be empty. Its length is then 0 and its data pointer may be null, which
            // the conversion has to accept.
            r.nChunkLen = static_cast<uint32_t>(ch.payload.size());
            records.push_back(r);
        }
    }
    // The record only borrows the array, so the table must outlive each use of it. Nothing else in
    // the record is set, which is why callers clear it first.
    void Describe(KX_FRAME_OUT_INFO* r) {
        r->UnparsedChunkNum = static_cast<uint32_t>(records.size());
        r->chuckInfos = records.data();
    }
    std::vector<Chunk> chunks;
    // Same order and count as chunks, with each entry pointing into the payload at its index.
    std::vector<KX_CHUNK_DATA_CONTENT> records;
};

// The lengths 8, 5 and 0 cover an ordinary, an odd and an empty payload. The second id has its top
// bit set and so is negative as a Java int.
ChunkTable ThreeChunks() {
    return ChunkTable({{0x0A000001u, {1, 2, 3, 4, 5, 6, 7, 8}},
                       {0x80000002u, {0xF0, 0xF1, 0xF2, 0xF3, 0xF4}},
                       {0x0A000003u, {}}});
}

class FrameRecord : public FrameFixture {
protected:
    void SetNumber(jobject obj, const Field& f, int64_t v) {
        jfieldID id = FieldId(obj, f.name, f.sig);
        switch (f.sig[0]) {
            case 'S': env->SetShortField(obj, id, static_cast<jshort>(v)); return;
            case 'J': env->SetLongField(obj, id, v); return;
            case 'F': {
                uint32_t bits = static_cast<uint32_t>(v);
                jfloat fv;
                std::memcpy(&fv, &bits, 4);
                env->SetFloatField(obj, id, fv);
                return;
            }
            default: env->SetIntField(obj, id, static_cast<jint>(v));
        }
    }
    // A chunk object as a caller would hand one over, marked so that a change shows.
    jobject NewChunk(jint id, jbyteArray data) {
        jobject c = NewObject(kChunkClass);
        env->SetIntField(c, FieldId(c, "nChunkID", "I"), id);
        env->SetIntField(c, FieldId(c, "nChunkLen", "I"), 99);
        Set(c, "ChunkData", "[B", data);
        return c;
    }

    // An info object whose list already holds two elements.
    jobject InfoWithOldChunks(std::vector<jobject>* old) {
        jobject info = NewObject(kInfoClass);
        // The list comes from the info object's own constructor; the helper only adds to it. The
        // elements are also handed back in old, so a test can recognise them by identity.
        jobject list = Obj(info, "chuckInfos", kListSig);
        for (jint id : {-7, -8}) {
            jobject c = NewChunk(id, NewBytes(2, 0x5A));
            ListAdd(list, c);
            old->push_back(c);
        }
        return info;
    }

    void ExpectList(jobject list, const ChunkTable& want, const std::vector<jobject>& old) {
        // A wrong size ends this helper before it indexes the list. An ASSERT here leaves only the
        // helper, and the calling test carries on.
        ASSERT_EQ(ListSize(list), static_cast<jint>(want.chunks.size()));
        // Collects the arrays seen so far, so each new one can be compared with all earlier ones
        // by identity. Equal contents alone would not reveal a shared array.
        std::vector<jobject> arrays;
        for (size_t i = 0; i < want.chunks.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "chunk " << i);
            jobject c = ListGet(list, static_cast<jint>(i));
            ASSERT_TRUE(env->IsInstanceOf(c, FindClass(kChunkClass)));
            for (jobject o : old) EXPECT_FALSE(env->IsSameObject(c, o)) << "an old element survived";
            // Compared as unsigned, because an id such as 0x80000002 comes back from Java as a
            // negative int.
            EXPECT_EQ(static_cast<uint32_t>(env->GetIntField(c, FieldId(c, "nChunkID", "I"))), want.chunks[i].id);
            EXPECT_EQ(env->GetIntField(c, FieldId(c, "nChunkLen", "I")), static_cast<jint>(want.chunks[i].payload.size()));
            auto data = static_cast<jbyteArray>(Obj(c, "ChunkData", "[B"));
            // This holds for the chunk of length 0 too: it gets an empty array, not null.
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(Bytes(data), want.chunks[i].payload) << "exactly nChunkLen bytes, the payload";
            for (jobject a : arrays) EXPECT_FALSE(env->IsSameObject(a, data)) << "chunks share an array";
            arrays.push_back(data);
        }
    }
};

using FrameInfoToJava = FrameRecord;
using FrameInfoFromJava = FrameRecord;
using ChunkList = FrameRecord;
using ChunkSingle = FrameRecord;

// Marked bytes everywhere, then the table's values: reserved bytes and the chunk slot must not
// matter to the conversion.
KX_FRAME_OUT_INFO DistinctiveRecord() {
    KX_FRAME_OUT_INFO r;
    std::memset(&r, 0xEE, sizeof r);
    for (const Field& f : kFields) PutSample(&r, f);
    r.pixelType = KXCC_PIXEL_RGB8;
    return r;
}

TEST_F(FrameInfoToJava, EveryFieldArrivesAsTheSameBitsAndTheCountOnlyWhenAsked) {
    const KX_FRAME_OUT_INFO record = DistinctiveRecord();
    for (bool withCount : {true, false}) {
        LocalFrame frame(env);
        SCOPED_TRACE(withCount ? "with the chunk count" : "without the chunk count");
        jobject info = NewObject(kInfoClass);
        for (const Field& f : kNumbers) SetNumber(info, f, 0x5A5A);
        SetNumber(info, kChunkCount, 77);
        jobject list = Obj(info, "chuckInfos", kListSig);

        ASSERT_EQ(kx::CopyFrameInfoToJava(env, &record, info, withCount), 0);
        ASSERT_FALSE(env->ExceptionCheck());
        for (const Field& f : kNumbers) EXPECT_EQ(Number(info, f), f.java) << f.name;
        EXPECT_EQ(Number(info, kChunkCount), withCount ? 3 : 77);
        EXPECT_TRUE(env->IsSameObject(Obj(info, "pixelType", kPixelSig), PixelType("PixelType_Gvsp_RGB8")));
        EXPECT_TRUE(env->IsSameObject(Obj(info, "chuckInfos", kListSig), list));
        EXPECT_EQ(ListSize(list), 0) << "the record alone never touches the chunks";
    }
}

TEST_F(FrameInfoToJava, PixelTypeIsTheConstantOfTheLow32BitsOrStaysAsItWas) {
    // The upper half of the 64-bit format is ignored: 0x0000000102180015 is looked up as
    // 0x02180015 and gives BGR8. Low halves that match no constant, such as 0x07654321 or the
    // 0xFFFFFFFF that -1 leaves, keep the field as it was, even when it was null, and still return
    // 0.
    const struct {
        int64_t format;
        const char* before;  // null: the field starts null
        const char* after;   // null: as before
    } cases[] = {
        {KXCC_PIXEL_RGB8, "PixelType_Gvsp_Mono8", "PixelType_Gvsp_RGB8"},
        {KXCC_PIXEL_MONO8, nullptr, "PixelType_Gvsp_Mono8"},
        {0x0000000102180015ll, "PixelType_Gvsp_Mono8", "PixelType_Gvsp_BGR8"},
        {0, "PixelType_Gvsp_RGB8", "PixelType_Gvsp_Undefined"},
        {0x07654321, "PixelType_Gvsp_BGR8", nullptr},
        {0xFFFFFFFFll, nullptr, nullptr},
        {-1, "PixelType_Gvsp_RGB8", nullptr},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "format 0x" << std::hex << c.format);
        KX_FRAME_OUT_INFO record;
        std::memset(&record, 0, sizeof record);
        record.pixelType = c.format;
        jobject info = NewObject(kInfoClass);
        jobject before = c.before ? PixelType(c.before) : nullptr;
        Set(info, "pixelType", kPixelSig, before);
        ASSERT_EQ(kx::CopyFrameInfoToJava(env, &record, info, true), 0);
        ASSERT_FALSE(env->ExceptionCheck());
        // A null after stands for the object that was there before, which may itself be null.
        jobject want = c.after ? PixelType(c.after) : before;
        EXPECT_TRUE(env->IsSameObject(Obj(info, "pixelType", kPixelSig), want));
    }
}

TEST_F(FrameInfoFromJava, EveryFieldComesBackAndTheChunkAndReservedBytesAreZero) {
    jobject info = NewObject(kInfoClass);
    for (const Field& f : kNumbers) SetNumber(info, f, f.java);
    SetNumber(info, kChunkCount, 3);
    ListAdd(Obj(info, "chuckInfos", kListSig), NewChunk(1, NewBytes(4, 1)));
    Set(info, "chuckInfo", kChunkSig, NewChunk(2, NewBytes(4, 2)));
    Set(info, "pixelType", kPixelSig, PixelType("PixelType_Gvsp_RGB8"));

    KX_FRAME_OUT_INFO got;
    std::memset(&got, 0xEE, sizeof got);
    ASSERT_EQ(kx::CopyFrameInfoFromJava(env, info, &got), 0);
    ASSERT_FALSE(env->ExceptionCheck());

    KX_FRAME_OUT_INFO want;
    std::memset(&want, 0, sizeof want);
    for (const Field& f : kNumbers) PutSample(&want, f);
    want.pixelType = KXCC_PIXEL_RGB8;
    auto g = reinterpret_cast<const uint8_t*>(&got);
    // Reserved word, chunk count and table, reserved tail: 24, 104-115 and 124-259 on the 32-bit target.
    const struct {
        size_t from, to;
    } zeroRegions[] = {
        {offsetof(KX_FRAME_OUT_INFO, reserved0), offsetof(KX_FRAME_OUT_INFO, hostTimeStamp)},
        {offsetof(KX_FRAME_OUT_INFO, UnparsedChunkNum), offsetof(KX_FRAME_OUT_INFO, ExtendWidth)},
        {offsetof(KX_FRAME_OUT_INFO, reserved), sizeof(KX_FRAME_OUT_INFO)},
    };
    for (const auto& z : zeroRegions)
        for (size_t i = z.from; i < z.to; ++i) ASSERT_EQ(g[i], 0) << "byte " << i;
    auto w = reinterpret_cast<const uint8_t*>(&want);
    for (size_t i = 0; i < sizeof got; ++i) ASSERT_EQ(g[i], w[i]) << "first difference at byte " << i;
}

TEST_F(FrameInfoFromJava, TimestampsKeepTheirLow32Bits) {
    jobject info = NewObject(kInfoClass);
    // This needs 33 bits. Dropping the highest leaves 0xFFFFFFFE, and the -1 below becomes
    // 0xFFFFFFFF.
    env->SetLongField(info, FieldId(info, "devTimeStampHigh", "J"), 0x1FFFFFFFEll);
    env->SetLongField(info, FieldId(info, "devTimeStampLow", "J"), -1);
    KX_FRAME_OUT_INFO got;
    // The record starts uninitialised, so the values may be read only after this has succeeded.
    ASSERT_EQ(kx::CopyFrameInfoFromJava(env, info, &got), 0);
    EXPECT_EQ(got.devTimeStampHigh, 0xFFFFFFFEu);
    EXPECT_EQ(got.devTimeStampLow, 0xFFFFFFFFu);
    EXPECT_EQ(got.pixelType, 0) << "the constructor's Undefined";
}

// This goes through the Java entry point for freeing a buffer. The entry converts the frame record
// first, and the null pixel type makes that fail, so the call returns ERR_PARAMETER and the SDK
// function is never reached.
TEST_F(FrameInfoFromJava, NullPixelTypeStopsTheFreeBeforeTheSdk) {
    jobject frameOut = NewObject(kFrameOutClass);
    jobject info = Obj(frameOut, "kxFrameOutInfo", kInfoSig);
    ASSERT_NE(info, nullptr);
    Set(info, "pixelType", kPixelSig, nullptr);
    // A non-zero address and handle leave the null pixel type as the one deliberate fault in the
    // arguments.
    env->SetLongField(frameOut, FieldId(frameOut, "bufAddr", "J"), 0x1000);
    jint r = CallStatus("KX_CC_FreeImageBuffer",
                        "(L" KX_DEFINES "Handle;L" KX_DEFINES "KX_FRAME_OUT;)I",
                        NewHandle(reinterpret_cast<void*>(0x4242)), frameOut);
    EXPECT_EQ(r, ERR_PARAMETER);
    EXPECT_EQ(KxEmu_CallCount("KX_CC_FreeImageBuffer"), 0u);
}

// Both list policies must keep the caller's list object, drop its two old elements and add one new
// chunk object per record, in table order.
TEST_F(ChunkList, ThreeChunksReplaceTheOldElementsEachWithItsOwnExactArray) {
    ChunkTable table = ThreeChunks();
    for (auto policy : {kListRefusingAPresetArray, kListFillingAPresetArray}) {
        LocalFrame frame(env);
        SCOPED_TRACE(WayOf(policy));
        std::vector<jobject> old;
        jobject info = InfoWithOldChunks(&old);
        jobject list = Obj(info, "chuckInfos", kListSig);
        KX_FRAME_OUT_INFO record;
        std::memset(&record, 0, sizeof record);
        table.Describe(&record);

        ASSERT_EQ(kx::CopyChunksToJava(env, &record, info, policy), 0);
        ASSERT_FALSE(env->ExceptionCheck());
        EXPECT_TRUE(env->IsSameObject(Obj(info, "chuckInfos", kListSig), list)) << "the caller's list, refilled";
        ExpectList(list, table, old);
        // The list policies don't create the single chunk object.
        EXPECT_EQ(Obj(info, "chuckInfo", kChunkSig), nullptr);
    }
}

// The count is tested before anything else. With a count of 0, even a null list is accepted, which
// the list policies otherwise answer with ERR_PARAMETER, and neither the old elements nor the
// single object change.
TEST_F(ChunkList, NoChunksLeaveListAndObjectAlone) {
    ChunkTable table = ThreeChunks();
    for (auto policy : {kListRefusingAPresetArray, kListFillingAPresetArray, kFirstChunkIntoTheCallersObject})
        for (bool nullList : {false, true}) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << "policy " << static_cast<int>(policy) << (nullList ? ", null list" : ""));
            std::vector<jobject> old;
            jobject info = InfoWithOldChunks(&old);
            // Fetched before the field may be set to null, so the old list can still be inspected
            // afterwards in both variants.
            jobject list = Obj(info, "chuckInfos", kListSig);
            if (nullList) Set(info, "chuckInfos", kListSig, nullptr);
            jbyteArray data = NewBytes(4, 0x5A);
            jobject single = NewChunk(-9, data);
            Set(info, "chuckInfo", kChunkSig, single);
            KX_FRAME_OUT_INFO record;
            std::memset(&record, 0, sizeof record);
            table.Describe(&record);
            record.UnparsedChunkNum = 0;  // a table is there, but the count says none

            EXPECT_EQ(kx::CopyChunksToJava(env, &record, info, policy), 0);
            ASSERT_FALSE(env->ExceptionCheck());
            ASSERT_EQ(ListSize(list), 2);
            for (jint i = 0; i < 2; ++i) EXPECT_TRUE(env->IsSameObject(ListGet(list, i), old[static_cast<size_t>(i)]));
            EXPECT_EQ(env->GetIntField(single, FieldId(single, "nChunkID", "I")), -9);
            EXPECT_EQ(env->GetIntField(single, FieldId(single, "nChunkLen", "I")), 99);
            EXPECT_EQ(Bytes(data), std::vector<uint8_t>(4, 0x5A));
        }
}

// Once chunks are announced, a missing list gives ERR_PARAMETER and a missing table gives
// ERR_RESOURCE.
TEST_F(ChunkList, MissingListOrTableIsRefused) {
    ChunkTable table = ThreeChunks();
    const struct {
        kx::ChunkPolicy policy;
        bool nullList, nullTable;
        jint status;
    } cases[] = {
        {kx::ChunkPolicy::RefusePresetArray, true, false, ERR_PARAMETER},
        {kx::ChunkPolicy::ReuseOrReplaceArray, true, false, ERR_PARAMETER},
        {kx::ChunkPolicy::RefusePresetArray, false, true, ERR_RESOURCE},
        {kx::ChunkPolicy::ReuseOrReplaceArray, false, true, ERR_RESOURCE},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "policy " << static_cast<int>(c.policy) << " list "
                                        << (c.nullList ? "null" : "set") << " table " << (c.nullTable ? "null" : "set"));
        std::vector<jobject> old;
        jobject info = InfoWithOldChunks(&old);
        jobject list = Obj(info, "chuckInfos", kListSig);
        if (c.nullList) Set(info, "chuckInfos", kListSig, nullptr);
        KX_FRAME_OUT_INFO record;
        std::memset(&record, 0, sizeof record);
        table.Describe(&record);
        // Done after Describe, so the count still says 3 while the table is gone.
        if (c.nullTable) record.chuckInfos = nullptr;

        EXPECT_EQ(kx::CopyChunksToJava(env, &record, info, c.policy), c.status);
        EXPECT_FALSE(env->ExceptionCheck()) << "a status, no exception";
        // The list is cleared before the table is looked at.
        if (!c.nullList) {
            // A failed call therefore still costs the caller the two old elements.
            EXPECT_EQ(ListSize(list), 0);
        }
    }
}

// The first payload has 8 bytes. An array of 16 receives them and keeps its last eight marker
// bytes, one of 8 is filled exactly, and one of 3 receives 1, 2, 3.
TEST_F(ChunkSingle, FirstChunkOnlyIntoTheCallersArrayNeverPastItsEnd) {
    ChunkTable table = ThreeChunks();
    const std::vector<uint8_t>& first = table.chunks[0].payload;
    for (size_t length : {16u, 8u, 3u}) {
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << "array of " << length);
        std::vector<jobject> old;
        jobject info = InfoWithOldChunks(&old);
        jbyteArray data = NewBytes(length, 0x5A);
        jobject single = NewChunk(-9, data);
        Set(info, "chuckInfo", kChunkSig, single);
        KX_FRAME_OUT_INFO record;
        std::memset(&record, 0, sizeof record);
        table.Describe(&record);

        ASSERT_EQ(kx::CopyChunksToJava(env, &record, info, kx::ChunkPolicy::FirstIntoCallersArray), 0);
        ASSERT_FALSE(env->ExceptionCheck());
        EXPECT_TRUE(env->IsSameObject(Obj(info, "chuckInfo", kChunkSig), single));
        EXPECT_EQ(static_cast<uint32_t>(env->GetIntField(single, FieldId(single, "nChunkID", "I"))), table.chunks[0].id);
        // The full length is reported even when only 3 bytes fitted, so a caller can spot a cut
        // payload by comparing this with the size of the array.
        EXPECT_EQ(env->GetIntField(single, FieldId(single, "nChunkLen", "I")), 8);
        EXPECT_TRUE(env->IsSameObject(Obj(single, "ChunkData", "[B"), data)) << "the caller's array stays";
        std::vector<uint8_t> want(length, 0x5A);
        // Copies the shorter of the two lengths, which is the rule the conversion has to follow.
        std::memcpy(want.data(), first.data(), std::min(length, first.size()));
        EXPECT_EQ(Bytes(data), want);
        EXPECT_EQ(ListSize(Obj(info, "chuckInfos", kListSig)), 2) << "the list is not the first-chunk policy's";
    }
}

// The rows show the order of the checks. A missing object returns 0 before the table is looked at,
// and a missing table is refused before anything is written. The id is stored before the array is
// examined, so a missing array returns ERR_PARAMETER with the object already partly updated.
TEST_F(ChunkSingle, NoObjectIsNoErrorButAnObjectNeedsATableAndAnArray) {
    ChunkTable table = ThreeChunks();
    const struct {
        const char* label;
        bool object, array, tableGiven;
        jint status;
        bool idWritten;
    } cases[] = {
        {"no object, no table", false, false, false, 0, false},
        {"no object", false, false, true, 0, false},
        {"object, no table", true, true, false, ERR_RESOURCE, false},
        {"object without array", true, false, true, ERR_PARAMETER, true},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        jobject info = NewObject(kInfoClass);
        // The array flag matters only when there is an object to hold the array.
        jobject single = c.object ? NewChunk(-9, c.array ? NewBytes(8, 0x5A) : nullptr) : nullptr;
        Set(info, "chuckInfo", kChunkSig, single);
        KX_FRAME_OUT_INFO record;
        std::memset(&record, 0, sizeof record);
        table.Describe(&record);
        if (!c.tableGiven) record.chuckInfos = nullptr;

        EXPECT_EQ(kx::CopyChunksToJava(env, &record, info, kx::ChunkPolicy::FirstIntoCallersArray), c.status);
        EXPECT_FALSE(env->ExceptionCheck());
        if (single != nullptr) {
            // -9 is the marker given to NewChunk, so finding it again proves that the id was not
            // written.
            EXPECT_EQ(static_cast<uint32_t>(env->GetIntField(single, FieldId(single, "nChunkID", "I"))),
                      c.idWritten ? table.chunks[0].id : static_cast<uint32_t>(-9));
        }
    }
}

}  // namespace
