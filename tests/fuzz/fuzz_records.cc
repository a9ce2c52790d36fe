// The record tables' C side, without a JVM: device-information and frame-information records of
// any bytes go to Java objects of a fake JNIEnv and back. Every byte that comes back is the
// record's own or zero, a second round trip changes nothing, the header and the frame's numbers
// come back exactly, and a chunk table of any shape reaches Java whole, within every array's
// bounds and the payloads' lengths.
#include <memory>
#include <vector>

#include "acquisition/frame_info.h"
#include "core/status.h"
#include "devices/device_info.h"
#include "fake_jni.h"
#include "fuzz_support.h"

namespace {

using kxfuzz::FakeJni;
using Object = FakeJni::Object;

// Joined to the class names as adjacent string literals, so it has to stay a literal macro rather
// than a constant.
#define KX_DEFINES "KxCameraControlWrapper/KxCameraControlDefines$"
constexpr const char* kPixelClass = KX_DEFINES "KxGvspPixelType";
constexpr const char* kChunkClass = KX_DEFINES "KX_CHUNK_DATA_CONTENT";
constexpr uint32_t kTransports[] = {0x1, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200};

// Input that runs short is padded with zeros, so every byte of the record is defined and can be
// compared later. The record is filled by raw copy, pointers included, so a pointer field must be
// replaced before anything follows it.
template <typename Record>
std::unique_ptr<Record> RecordFrom(kxfuzz::Input& in) {
    std::unique_ptr<Record> r(new Record);  // exactly sized: ASan reports a read past it
    std::string bytes = in.Bytes(sizeof(Record));
    bytes.resize(sizeof(Record), '\0');
    std::memcpy(r.get(), bytes.data(), sizeof(Record));
    return r;
}

// Zero is allowed because a byte the copy does not carry over keeps the cleared value of back. An
// original 0x41 may return as 0x41 or 0x00; anything else came from elsewhere. The caller must
// therefore pass a record that started out zeroed.
template <typename Record>
void RequireOwnOrZero(const Record& original, const Record& back, const char* what) {
    auto a = reinterpret_cast<const uint8_t*>(&original);
    auto b = reinterpret_cast<const uint8_t*>(&back);
    for (size_t i = 0; i < sizeof(Record); ++i)
        KX_FUZZ_REQUIRE(b[i] == 0 || b[i] == a[i], "%s: byte %zu came back as 0x%02X, not 0x%02X", what, i,
                        b[i], a[i]);
}

// ---- Device information ----

Object* NewDeviceObject(FakeJni& jni) {
    Object* info = jni.New(KX_DEFINES "KX_CC_DEVICE_INFO");
    const std::pair<const char*, const char*> nested[] = {
        {"gigEInfo", "KX_GIGE_DEVICE_INFO"}, {"usb3VInfo", "KX_USB3_DEVICE_INFO"},
        {"camLinfo", "KX_CamL_DEV_INFO"},    {"cmlInfo", "KX_CML_DEVICE_INFO"},
        {"cxpInfo", "KX_CXP_DEVICE_INFO"},   {"xofInfo", "KX_XOF_DEVICE_INFO"},
    };
    for (const auto& [field, cls] : nested) {
        // The field's signature is built from the same name as the object, "L" + name + ";".
        // Fields are found by name and signature together, so a mismatch would make the nested
        // object read as null.
        std::string name = std::string(KX_DEFINES) + cls;
        jni.Set(info, field, ("L" + name + ";").c_str(), jni.New(name));
    }
    return info;
}

void DeviceRoundTrip(FakeJni& jni, kxfuzz::Input& in) {
    const uint8_t pick = in.Take<uint8_t>();
    std::unique_ptr<KX_CC_DEVICE_INFO> record = RecordFrom<KX_CC_DEVICE_INFO>(in);
    // There are nine transports, so picks 0 to 17 choose each of them twice, and 18 to 255 leave
    // whatever type the input bytes gave.
    if (pick < 2 * std::size(kTransports))
        record->transportLayerType = kTransports[pick % std::size(kTransports)];
    JNIEnv* env = jni.env();

    Object* info = NewDeviceObject(jni);
    kx::CopyDeviceInfoToJava(env, record.get(), FakeJni::Ref(info));
    auto back = std::make_unique<KX_CC_DEVICE_INFO>();
    // Clears padding as well, which the whole-record memcmp at the end depends on.
    std::memset(back.get(), 0, sizeof *back);
    jint status = kx::CopyDeviceInfoFromJava(env, FakeJni::Ref(info), back.get());
    // Both statuses go through the same checks: even an unsupported transport must bring its
    // header back.
    KX_FUZZ_REQUIRE(status == 0 || status == kx::ERR_SUPPORT, "status 0x%08X", unsigned(status));
    KX_FUZZ_REQUIRE(back->majorVer == record->majorVer && back->minorVer == record->minorVer &&
                        back->macAddrHigh == record->macAddrHigh && back->macAddrLow == record->macAddrLow &&
                        back->transportLayerType == record->transportLayerType &&
                        back->devTypeInfo == record->devTypeInfo,
                    "the header comes back exactly");
    RequireOwnOrZero(*record, *back, "device record");
    for (const char* nested :
         {"gigEInfo:L" KX_DEFINES "KX_GIGE_DEVICE_INFO;", "usb3VInfo:L" KX_DEFINES "KX_USB3_DEVICE_INFO;"}) {
        // Each literal is a field name and its signature joined by a colon, split here because Get
        // takes them separately.
        std::string field(nested);
        size_t colon = field.find(':');
        Object* o = jni.Get(info, field.substr(0, colon).c_str(), field.substr(colon + 1).c_str());
        Object* name = o != nullptr ? jni.Get(o, "userDefinedName", "Ljava/lang/String;") : nullptr;
        // A name that was never stored reads as null and leaves nothing to check.
        if (name == nullptr) continue;
        auto text = reinterpret_cast<const unsigned char*>(name->text.data());
        KX_FUZZ_REQUIRE(kxfuzz::WellFormed(text, name->text.size()),
                        "the user-defined name reaches Java as UTF-8");
    }

    Object* again = NewDeviceObject(jni);
    // Starts from the first trip's result, not from the original record, whose bytes may
    // legitimately have turned to zero. From there on the copy has to be stable.
    kx::CopyDeviceInfoToJava(env, back.get(), FakeJni::Ref(again));
    auto twice = std::make_unique<KX_CC_DEVICE_INFO>();
    std::memset(twice.get(), 0, sizeof *twice);
    KX_FUZZ_REQUIRE(kx::CopyDeviceInfoFromJava(env, FakeJni::Ref(again), twice.get()) == status,
                    "same status");
    KX_FUZZ_REQUIRE(std::memcmp(back.get(), twice.get(), sizeof *back) == 0,
                    "a second round trip changes nothing");
}

// ---- Frame information and chunks ----

struct Chunks {
    // The table's entries point into these buffers and the record points at the table, so a Chunks
    // must live as long as its record is used. Returning it by value keeps those addresses, since
    // only the owning pointers move.
    std::vector<std::unique_ptr<unsigned char[]>> payloads;
    std::unique_ptr<KX_CHUNK_DATA_CONTENT[]> table;
};

// A table of the record's chunk count (kept small), each payload exactly as long as it says.
Chunks MakeChunks(kxfuzz::Input& in, KX_FRAME_OUT_INFO* record) {
    Chunks c;
    // The low three bits give the count, 0x8 drops the table and 0x10 drops the first payload.
    // 0x13 therefore means three chunks, the first with a null pChunkData but possibly a nonzero
    // length.
    const uint8_t flags = in.Take<uint8_t>();
    record->UnparsedChunkNum = flags & 0x7;
    // chuckInfos still holds raw input bytes here, so a record with a count of zero must not have
    // it followed.
    if (record->UnparsedChunkNum == 0) return c;
    if (flags & 0x8) {  // chunks announced without a table
        record->chuckInfos = nullptr;
        return c;
    }
    c.table.reset(new KX_CHUNK_DATA_CONTENT[record->UnparsedChunkNum]);
    for (uint32_t i = 0; i < record->UnparsedChunkNum; ++i) {
        KX_CHUNK_DATA_CONTENT& k = c.table[i];
        std::memset(&k, 0, sizeof k);
        k.nChunkID = in.Take<uint32_t>();
        k.nChunkLen = in.Take<uint16_t>() % 600;
        bool noPayload = (flags & 0x10) && i == 0;
        if (!noPayload) {
            // An empty chunk still gets one byte of storage, which keeps null for the
            // missing-payload case.
            c.payloads.emplace_back(new unsigned char[k.nChunkLen == 0 ? 1 : k.nChunkLen]);
            std::string bytes = in.Bytes(k.nChunkLen);
            bytes.resize(k.nChunkLen, '\x5A');
            std::memcpy(c.payloads.back().get(), bytes.data(), k.nChunkLen);
            k.pChunkData = c.payloads.back().get();
        }
    }
    record->chuckInfos = c.table.get();
    return c;
}

// With whole set, the entire payload must have arrived; otherwise only what fits the caller's
// array is compared. A chunk of 500 bytes and an array of 200 compares the first 200. When n is
// not zero pChunkData must be readable, so call this only after a successful copy.
void RequirePayload(Object* element, const KX_CHUNK_DATA_CONTENT& chunk, FakeJni& jni, bool whole) {
    KX_FUZZ_REQUIRE(static_cast<uint32_t>(jni.Value(element, "nChunkID", "I")) == chunk.nChunkID, "chunk ID");
    KX_FUZZ_REQUIRE(static_cast<uint32_t>(jni.Value(element, "nChunkLen", "I")) == chunk.nChunkLen,
                    "chunk length");
    Object* data = jni.Get(element, "ChunkData", "[B");
    KX_FUZZ_REQUIRE(data != nullptr, "a chunk has its array");
    size_t n = whole ? chunk.nChunkLen : std::min<size_t>(chunk.nChunkLen, data->bytes.size());
    KX_FUZZ_REQUIRE(data->bytes.size() >= n, "the array holds the payload");
    KX_FUZZ_REQUIRE(n == 0 || std::memcmp(data->bytes.data(), chunk.pChunkData, n) == 0,
                    "the payload arrives");
}

void FrameRoundTrip(FakeJni& jni, kxfuzz::Input& in) {
    // One byte steers the whole case: 0x4 takes a format chosen by the low two bits, 0x8 gives
    // constructed chunks an array, 0x10 omits the list, 0x20 the single chunk and 0x40 that
    // chunk's array. The top two bits also choose the policy. 0xC6 means RGB8, a list, a single
    // chunk without an array, and policy 3 % 3 = 0.
    const uint8_t shape = in.Take<uint8_t>();
    std::unique_ptr<KX_FRAME_OUT_INFO> record = RecordFrom<KX_FRAME_OUT_INFO>(in);
    const int32_t formats[] = {0, KXCC_PIXEL_MONO8, KXCC_PIXEL_RGB8, KXCC_PIXEL_BGR8};
    if (shape & 0x4) record->pixelType = formats[shape & 0x3];
    Chunks chunks = MakeChunks(in, record.get());
    // -1 stands for a constructor that makes no array. Lengths of 0 to 699 against chunks of at
    // most 599 cover arrays that are too short, exact and too long.
    const int constructorArray = (shape & 0x8) ? in.Take<uint16_t>() % 700 : -1;
    // Captures a local by reference, so nothing may be constructed through JNI after this function
    // returns. The hook fires for NewObject only, so the objects made with jni.New below are
    // unaffected.
    jni.onConstruct = [&](Object* o) {
        if (o->cls == kChunkClass && constructorArray >= 0)
            jni.Set(o, "ChunkData", "[B", jni.NewBytes(constructorArray));
    };
    JNIEnv* env = jni.env();

    Object* info = jni.New(KX_DEFINES "KX_FRAME_OUT_INFO");
    jni.Set(info, "pixelType", "L" KX_DEFINES "KxGvspPixelType;", jni.EnumConstant(kPixelClass, 0));
    if (!(shape & 0x10)) jni.Set(info, "chuckInfos", "Ljava/util/ArrayList;", jni.New("java/util/ArrayList"));
    Object* single = nullptr;
    if (!(shape & 0x20)) {
        single = jni.New(kChunkClass);
        if (!(shape & 0x40)) jni.Set(single, "ChunkData", "[B", jni.NewBytes(in.Take<uint16_t>() % 700));
        jni.Set(info, "chuckInfo", "L" KX_DEFINES "KX_CHUNK_DATA_CONTENT;", single);
    }

    KX_FUZZ_REQUIRE(kx::CopyFrameInfoToJava(env, record.get(), FakeJni::Ref(info), true) == 0,
                    "the numbers go over");
    const auto policy = static_cast<kx::ChunkPolicy>((shape >> 6) % 3);
    jint status = kx::CopyChunksToJava(env, record.get(), FakeJni::Ref(info), policy);
    // A refusal is a valid answer to a missing table, payload or array, so the contents are
    // compared only when the status is 0.
    KX_FUZZ_REQUIRE(status == 0 || status == kx::ERR_PARAMETER || status == kx::ERR_RESOURCE,
                    "chunk status 0x%08X", unsigned(status));
    KX_FUZZ_REQUIRE(!jni.pending, "no exception left");
    if (status == 0 && record->UnparsedChunkNum > 0) {
        if (policy == kx::ChunkPolicy::FirstIntoCallersArray) {
            if (single != nullptr)
                RequirePayload(single, record->chuckInfos[0], jni, false);  // else untouched
        } else {
            Object* list = jni.Get(info, "chuckInfos", "Ljava/util/ArrayList;");
            KX_FUZZ_REQUIRE(list->elements.size() == record->UnparsedChunkNum, "one element per chunk");
            for (uint32_t i = 0; i < record->UnparsedChunkNum; ++i)
                RequirePayload(list->elements[i], record->chuckInfos[i], jni, true);
        }
    }

    auto back = std::make_unique<KX_FRAME_OUT_INFO>();
    KX_FUZZ_REQUIRE(kx::CopyFrameInfoFromJava(env, FakeJni::Ref(info), back.get()) == 0,
                    "the numbers come back");
    RequireOwnOrZero(*record, *back, "frame record");
    KX_FUZZ_REQUIRE(back->width == record->width && back->height == record->height &&
                        back->frameNum == record->frameNum && back->frameLen == record->frameLen &&
                        back->hostTimeStamp == record->hostTimeStamp &&
                        back->ExtendWidth == record->ExtendWidth &&
                        back->ExtendHeight == record->ExtendHeight && back->lostPacket == record->lostPacket,
                    "the frame's numbers come back exactly");
    // Checked whatever count the record had, so the up to seven chunks sent to Java must leave no
    // count or pointer behind.
    KX_FUZZ_REQUIRE(back->UnparsedChunkNum == 0 && back->chuckInfos == nullptr,
                    "no chunks go back to the SDK");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh fake for each input, so no object, ID or pending exception carries over from the
    // previous one.
    FakeJni jni;
    // Must come before the round trip: FrameRoundTrip looks up the constant for 0, which would be
    // null without it. The other three values match its list of formats.
    jni.DefineEnum(kPixelClass, {{"PixelType_Gvsp_Undefined", 0},
                                 {"PixelType_Gvsp_Mono8", KXCC_PIXEL_MONO8},
                                 {"PixelType_Gvsp_RGB8_Packed", KXCC_PIXEL_RGB8},
                                 {"PixelType_Gvsp_BGR8_Packed", KXCC_PIXEL_BGR8}});
    kxfuzz::Input in(data, size);
    if (in.Take<uint8_t>() & 1)
        DeviceRoundTrip(jni, in);
    else
        FrameRoundTrip(jni, in);
    return 0;
}
