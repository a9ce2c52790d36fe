// GenTL producers through the binding: the lists and their records, the records the SDK receives,
// the new Handle, and the handle destroyed again when creation fails.
#include <string>
#include <vector>

#include "interfaces/interface_support.h"
#include "kxcc.h"
#include "kxemu/control.h"

namespace {

using namespace kxtest;
using namespace kxtest::interfaces;

// Descriptor form, with the leading L and the closing semicolon, for use inside method signatures.
// kIfClass and kDevClass hold the same names bare, as NewObject takes them.
#define KX_IF_SIG "L" KX_DEFINES "KX_GENTL_IF_INFO;"
#define KX_DEV_SIG "L" KX_DEFINES "KX_GENTL_DEV_INFO;"

constexpr const char* kIfClass = KX_DEFINES "KX_GENTL_IF_INFO";
constexpr const char* kDevClass = KX_DEFINES "KX_GENTL_DEV_INFO";
constexpr const char* kEnumIfSig = "(Ljava/lang/String;)Ljava/util/ArrayList;";
constexpr const char* kEnumDevSig = "(" KX_IF_SIG ")Ljava/util/ArrayList;";
constexpr const char* kCreateSig = "(" KX_DEV_SIG ")" KX_HANDLE_SIG;

// Same order as the array in DevText: index i names the Java field here and picks the C buffer
// there. A text added to one must be added to the other, and the loops that count to 9 must
// follow.
const char* const kDevTexts[] = {"interfaceID", "deviceID",        "vendorName",   "modelName",    "TLType",
                                 "displayName", "userDefinedName", "serialNumber", "deviceVersion"};

// Returns a pointer into `r` itself, so the tests write the record through it. `i` must be 0 to 8;
// it is not checked.
char* DevText(KX_GENTL_DEV_INFO& r, int i) {
    char* fields[] = {r.interfaceID, r.deviceID,        r.vendorName,   r.modelName,    r.TLType,
                      r.displayName, r.userDefinedName, r.serialNumber, r.deviceVersion};
    return fields[i];
}

// What the SDK received on its last call, and what it answers.
struct Sdk {
    // Counts the two enumerations and the creation, but not the destruction, which has its own
    // list below.
    int calls = 0;
    std::string path;
    KX_GENTL_IF_INFO ifRecord{};
    KX_GENTL_DEV_INFO devRecord{};
    int status = 0;
    uintptr_t handle = 0;
    bool writeHandle = true;  // also when failing
    // The overrides hand out pointers to these elements, so neither vector may change while a call
    // is using them.
    std::vector<KX_GENTL_IF_INFO> ifs;
    std::vector<KX_GENTL_DEV_INFO> devs;
    // Reported as it stands, apart from how many records the vectors hold, so that a test can
    // announce 257 or 0xFFFFFFFF records with only 256 behind them.
    uint32_t count = 0;
    std::vector<void*> destroyed;
};
// Global because the overrides are lambdas without captures and have no other way to reach their
// state.
Sdk g_sdk;

class GenTL : public InterfaceFixture {
  protected:
    void SetUp() override {
        InterfaceFixture::SetUp();
        // Starts each test from status 0, no records and an empty log, whatever the test before it
        // left here.
        g_sdk = Sdk();
        KxEmu_Override_KX_CC_EnumInterfacesByGenTL([](KX_GENTL_IF_INFO_LIST* list, const char* path) {
            ++g_sdk.calls;
            // Copied into a string, so it can still be compared after the call has returned. A
            // null path would not survive this line, so the binding has to refuse it earlier.
            g_sdk.path = path;
            list->nInterfaceNum = g_sdk.count;
            // Stops at the end of the pointer array even if a test supplies more records; the
            // count above is deliberately not cut.
            for (size_t i = 0; i < g_sdk.ifs.size() && i < KXCC_MAX_GENTL_IF_NUM; ++i)
                list->pIFInfo[i] = &g_sdk.ifs[i];
            return g_sdk.status;
        });
        KxEmu_Override_KX_CC_EnumDevicesByGenTL(
            [](const KX_GENTL_IF_INFO* info, KX_GENTL_DEV_INFO_LIST* list) {
                ++g_sdk.calls;
                g_sdk.ifRecord = *info;
                list->nDeviceNum = g_sdk.count;
                for (size_t i = 0; i < g_sdk.devs.size() && i < KXCC_MAX_GENTL_DEV_NUM; ++i)
                    list->pDeviceInfo[i] = &g_sdk.devs[i];
                return g_sdk.status;
            });
        KxEmu_Override_KX_CC_CreateHandleByGenTL([](void** h, const KX_GENTL_DEV_INFO* info) {
            ++g_sdk.calls;
            g_sdk.devRecord = *info;
            // A failed creation is judged by what is left in the handle, so a stale value would
            // pass for one the SDK made. ADD_FAILURE is used because the fatal ASSERT macros
            // cannot stand in a function that returns a value.
            if (*h != nullptr) ADD_FAILURE() << "the handle is cleared before the call";
            if (g_sdk.writeHandle) *h = reinterpret_cast<void*>(g_sdk.handle);
            return g_sdk.status;
        });
        KxEmu_Override_KX_CC_DestroyHandle([](void* h) {
            g_sdk.destroyed.push_back(h);
            return 0;
        });
    }

    jobject EnumInterfaces(const char* path) {
        // A null `path` goes over as a Java null, not as an empty string.
        return CallObject("KX_CC_EnumInterfacesByGenTL", kEnumIfSig, path ? Str(path) : nullptr);
    }
    jobject EnumDevices(jobject info) { return CallObject("KX_CC_EnumDevicesByGenTL", kEnumDevSig, info); }
    jobject Create(jobject info) { return CallObject("KX_CC_CreateHandleByGenTL", kCreateSig, info); }
};

TEST_F(GenTL, NullArgumentsAreRefusedBeforeTheSdk) {
    EXPECT_EQ(EnumInterfaces(nullptr), nullptr);
    ExpectThrown(TakeException(), ERR_PARAMETER, "NULL parameter");
    EXPECT_EQ(EnumDevices(nullptr), nullptr);
    ExpectThrown(TakeException(), ERR_PARAMETER, "NULL parameter");
    EXPECT_EQ(Create(nullptr), nullptr);
    ExpectThrown(TakeException(), ERR_PARAMETER, "NULL parameter");
    // Taken after all three calls: a null that got through to any of the overrides would have
    // raised the counter.
    EXPECT_EQ(g_sdk.calls, 0);
}

TEST_F(GenTL, InterfacesReachTheirObjectsWithTextsCutAtTheirFields) {
    KX_GENTL_IF_INFO full{};
    // 64 characters fill the field and leave no zero byte, so the expected 64-character text comes
    // out only if reading stops at the end of the field.
    std::memset(full.interfaceID, 'i', 64);
    std::memset(full.TLType, 't', 64);
    std::memset(full.displayName, 'd', 64);
    // Java has no unsigned int: the same 32 bits read back as -1.
    full.ctiIndex = 0xFFFFFFFFu;
    full.reserved[0] = 'X';
    KX_GENTL_IF_INFO plain{};
    PutText(plain.interfaceID, "IF-1");
    PutText(plain.TLType, "GEV");
    // C3 A9 is one é in UTF-8, so these five bytes are four characters in Java and must come back
    // as the same five bytes.
    PutText(plain.displayName, "caf\xC3\xA9");
    plain.ctiIndex = 3;
    g_sdk.ifs = {full, plain};
    g_sdk.count = 2;
    jobject list = EnumInterfaces("/opt/x/\xC3\xA9.cti");
    ASSERT_EQ(TakeException(), nullptr);
    EXPECT_EQ(g_sdk.path, "/opt/x/\xC3\xA9.cti");
    ASSERT_EQ(ListSize(list), 2);
    jobject first = ListGet(list, 0);
    EXPECT_EQ(Text(first, "interfaceID"), std::string(64, 'i'));
    EXPECT_EQ(Text(first, "TLType"), std::string(64, 't'));
    EXPECT_EQ(Text(first, "displayName"), std::string(64, 'd'));
    EXPECT_EQ(Int(first, "ctiIndex"), -1);
    jobject second = ListGet(list, 1);
    EXPECT_EQ(Text(second, "interfaceID"), "IF-1");
    EXPECT_EQ(Text(second, "TLType"), "GEV");
    EXPECT_EQ(Text(second, "displayName"), "caf\xC3\xA9");
    EXPECT_EQ(Int(second, "ctiIndex"), 3);
}

TEST_F(GenTL, DevicesReachTheirObjectsWithEveryText) {
    KX_GENTL_DEV_INFO full{};
    // Each field gets its own letter, 'a' for interfaceID up to 'i' for deviceVersion, so two
    // swapped fields show up as well as a missing one.
    for (int i = 0; i < 9; ++i) std::memset(DevText(full, i), 'a' + i, 64);
    full.ctiIndex = 0x80000001u;
    KX_GENTL_DEV_INFO plain{};
    // Copies no terminator; the zeroed record supplies it. Each text is its own field's name.
    for (int i = 0; i < 9; ++i) std::memcpy(DevText(plain, i), kDevTexts[i], std::strlen(kDevTexts[i]));
    g_sdk.devs = {full, plain};
    g_sdk.count = 2;
    jobject list = EnumDevices(NewObject(kIfClass));
    ASSERT_EQ(TakeException(), nullptr);
    ASSERT_EQ(ListSize(list), 2);
    jobject first = ListGet(list, 0), second = ListGet(list, 1);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Text(first, kDevTexts[i]), std::string(64, 'a' + i)) << kDevTexts[i];
        EXPECT_EQ(Text(second, kDevTexts[i]), kDevTexts[i]);
    }
    EXPECT_EQ(Int(first, "ctiIndex"), static_cast<jint>(0x80000001u));
}

TEST_F(GenTL, EachListHoldsWhatTheCountSaysUpTo256) {
    // Every slot gets a valid record, so the count alone decides the size: 3 gives 3, and 257 is
    // held at 256. 0xFFFFFFFF would be -1 if taken as signed, and must give 256 too.
    g_sdk.ifs.assign(KXCC_MAX_GENTL_IF_NUM, KX_GENTL_IF_INFO{});
    g_sdk.devs.assign(KXCC_MAX_GENTL_DEV_NUM, KX_GENTL_DEV_INFO{});
    const struct {
        uint32_t count;
        jint size;
    } cases[] = {{0, 0}, {3, 3}, {256, 256}, {257, 256}, {0xFFFFFFFFu, 256}};
    for (const auto& c : cases) {
        LocalFrame frame(env, 600);
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        g_sdk.count = c.count;
        jobject ifs = EnumInterfaces("p.cti");
        ASSERT_EQ(TakeException(), nullptr);
        ASSERT_NE(ifs, nullptr) << "an empty list, not null";
        EXPECT_EQ(ListSize(ifs), c.size);
        jobject devs = EnumDevices(NewObject(kIfClass));
        ASSERT_EQ(TakeException(), nullptr);
        ASSERT_NE(devs, nullptr);
        EXPECT_EQ(ListSize(devs), c.size);
    }
}

TEST_F(GenTL, SdkFailuresThrowTheirStatus) {
    // The bare -1 must come through unchanged, just like the two named codes.
    for (int status : {KXCC_E_NOT_FOUND, KXCC_E_NOT_SUPPORTED, -1}) {
        LocalFrame frame(env);
        g_sdk.status = status;
        EXPECT_EQ(EnumInterfaces("p.cti"), nullptr);
        // The two messages end differently, "error" here and "failed" for devices, and each is
        // expected as it stands.
        ExpectThrown(TakeException(), status, "EnumInterfacesByGenTL error");
        EXPECT_EQ(EnumDevices(NewObject(kIfClass)), nullptr);
        ExpectThrown(TakeException(), status, "EnumDevicesByGenTL failed");
    }
}

TEST_F(GenTL, TheSdkReceivesTheInterfaceRecordWithItsTextsWithinTheirFields) {
    const std::string overlong(80, 'o');
    jobject info = NewObject(kIfClass);
    SetText(info, "interfaceID", "KxEmu-GEV-0");
    SetText(info, "TLType", overlong.c_str());
    SetText(info, "displayName", nullptr);
    SetInt(info, "ctiIndex", -2);
    // The override still answers status 0 and count 0, so success here is an empty list rather
    // than null.
    EXPECT_NE(EnumDevices(info), nullptr);
    ASSERT_EQ(TakeException(), nullptr);
    KX_GENTL_IF_INFO want{};
    PutText(want.interfaceID, "KxEmu-GEV-0");
    // Of the 80 characters 63 arrive, and the last byte of the field stays zero. The null
    // displayName likewise leaves its field all zero.
    std::memset(want.TLType, 'o', 63);
    want.ctiIndex = 0xFFFFFFFEu;
    // Compares the whole record, so bytes that no Java field sets, such as the reserved ones, must
    // arrive as zero.
    EXPECT_EQ(FirstDifference(&g_sdk.ifRecord, &want, sizeof want), -1);
}

TEST_F(GenTL, TheSdkReceivesTheDeviceRecordAndItsHandleComesBackZeroExtended) {
    jobject info = NewObject(kDevClass);
    KX_GENTL_DEV_INFO want{};
    for (int i = 0; i < 9; ++i) {
        // Only index 4, TLType, is too long: 6 letters and 70 plus signs make 76 characters, of
        // which the SDK should see the first 63, that is 57 plus signs.
        std::string text = std::string(kDevTexts[i]) + (i == 4 ? std::string(70, '+') : "");
        SetText(info, kDevTexts[i], text.c_str());
        std::memcpy(DevText(want, i), text.data(), std::min<size_t>(text.size(), 63));
    }
    SetInt(info, "ctiIndex", 7);
    want.ctiIndex = 7;
    // The top bit of the 32-bit value is set. Widened with its sign it would become -16 in the
    // Java long; the expected value is 4294967280.
    g_sdk.handle = 0xFFFFFFF0u;
    jobject h = Create(info);
    ASSERT_EQ(TakeException(), nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FirstDifference(&g_sdk.devRecord, &want, sizeof want), -1);
    EXPECT_EQ(Long(h, "handle"), 0xFFFFFFF0ll);
    EXPECT_TRUE(g_sdk.destroyed.empty());
}

TEST_F(GenTL, AFailedCreationDestroysWhatTheSdkMade) {
    // In the first row 0x51 is never written, so the handle stays null as it was passed. The
    // second row writes a null itself. Only the third leaves something to destroy, 0x52, although
    // the status is a failure.
    const struct {
        const char* label;
        bool writes;
        uintptr_t handle;
        bool destroyed;
    } cases[] = {
        {"no handle made", false, 0x51, false},
        {"a null handle", true, 0, false},
        {"a handle made all the same", true, 0x52, true},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        g_sdk.destroyed.clear();
        g_sdk.status = KXCC_E_ACCESS_DENIED;
        g_sdk.writeHandle = c.writes;
        g_sdk.handle = c.handle;
        EXPECT_EQ(Create(NewObject(kDevClass)), nullptr);
        ExpectThrown(TakeException(), KXCC_E_ACCESS_DENIED, "Create handle failed");
        // Comparing the whole list also catches a handle destroyed twice or a null passed to the
        // destroy call.
        EXPECT_EQ(g_sdk.destroyed,
                  c.destroyed ? std::vector<void*>{reinterpret_cast<void*>(c.handle)} : std::vector<void*>{});
    }
}

}  // namespace
