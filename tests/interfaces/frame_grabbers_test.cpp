// Frame-grabber interfaces through the binding: the list and its records, the record and ID the SDK
// receives, the new Handle, and the exception callback's context on destruction.
#include <string>
#include <thread>
#include <vector>

#include "callbacks/callback_support.h"
#include "interfaces/interface_support.h"
#include "kxcc.h"
#include "kxemu/control.h"

namespace {

using namespace kxtest;
using namespace kxtest::interfaces;

// The macros are string literals that the compiler joins with their neighbours. A class name
// stands bare here, but inside a method signature it is wrapped in L and a semicolon; a signature
// that does not match the Java method makes its lookup fail.
constexpr const char* kInfoClass = KX_DEFINES "KX_INTERFACE_INFO";
constexpr const char* kEnumSig = "(I)Ljava/util/ArrayList;";
constexpr const char* kCreateSig = "(L" KX_DEFINES "KX_INTERFACE_INFO;)" KX_HANDLE_SIG;
constexpr const char* kCreateByIdSig = "(Ljava/lang/String;)" KX_HANDLE_SIG;
constexpr const char* kDestroySig = "(" KX_HANDLE_SIG ")I";

// The order must match TextAt: the tests use one index for the Java field and the C field.
const char* const kTextFields[] = {"InterfaceID",  "displayName",   "serialNumber",   "modelName",
                                   "manufacturer", "deviceVersion", "userDefinedName"};

// The seven text fields of a C record, in the order of kTextFields.
char* TextAt(KX_INTERFACE_INFO& r, int i) {
    char* fields[] = {r.InterfaceID,  r.displayName,   r.serialNumber,   r.modelName,
                      r.manufacturer, r.deviceVersion, r.userDefinedName};
    return fields[i];
}

// What the SDK received on its last call, and what it answers.
struct Sdk {
    int calls = 0;
    unsigned int mask = 0;
    KX_INTERFACE_INFO record{};
    std::string id;
    bool handleWasNull = false;
    int status = 0;
    uintptr_t handle = 0;
    std::vector<KX_INTERFACE_INFO> listed;
    uint32_t count = 0;  // the count the list reports, whatever its slots hold
};
// Global because the overrides below capture nothing and have no other way to reach it.
Sdk g_sdk;

class Interfaces : public InterfaceFixture {
  protected:
    // The answers are reset before the overrides are installed, so each starts with success, a
    // null handle and an empty list.
    void SetUp() override {
        InterfaceFixture::SetUp();
        g_sdk = Sdk();
        KxEmu_Override_KX_CC_EnumInterfaces([](unsigned int mask, KX_INTERFACE_INFO_LIST* list) {
            ++g_sdk.calls;
            g_sdk.mask = mask;
            // A failing call leaves the list untouched, so the binding must decide by the status
            // alone.
            if (g_sdk.status != 0) return g_sdk.status;
            list->nInterfaceNum = g_sdk.count;
            // The slots are filled from the records and never beyond the array, whatever count was
            // reported. They point into the vector, so it must not change during the call.
            for (size_t i = 0; i < g_sdk.listed.size() && i < KXCC_MAX_INTERFACE_NUM; ++i)
                list->pInterfaceInfos[i] = &g_sdk.listed[i];
            return 0;
        });
        KxEmu_Override_KX_CC_CreateInterface([](void** h, const KX_INTERFACE_INFO* info) {
            ++g_sdk.calls;
            // Read before anything is written: the binding has to pass a handle variable that it
            // has set to null.
            g_sdk.handleWasNull = *h == nullptr;
            g_sdk.record = *info;
            // The handle is written on success only, as the emulator's own functions do.
            if (g_sdk.status == 0) *h = reinterpret_cast<void*>(g_sdk.handle);
            return g_sdk.status;
        });
        KxEmu_Override_KX_CC_CreateInterfaceByID([](void** h, const char* id) {
            ++g_sdk.calls;
            g_sdk.handleWasNull = *h == nullptr;
            // Copied during the call, as the binding may release its characters afterwards. A null
            // ID must never get here, since a string cannot be built from one.
            g_sdk.id = id;
            if (g_sdk.status == 0) *h = reinterpret_cast<void*>(g_sdk.handle);
            return g_sdk.status;
        });
    }

    jobject Enumerate(jint mask) { return CallObject("KX_CC_EnumInterfaces", kEnumSig, mask); }

    static KX_INTERFACE_INFO Listed(const std::string& id) {
        KX_INTERFACE_INFO r{};
        r.TLayerType = KXCC_TLAYER_FG_CXP;
        PutText(r.InterfaceID, id);
        return r;
    }
};

TEST_F(Interfaces, EachListedRecordReachesItsObjectWithTextsCutAtTheirFields) {
    KX_INTERFACE_INFO full{};
    // Above the largest jint, so Java sees a negative number with the same bits; the checks
    // compare after the same cast.
    full.TLayerType = 0x80000100u;
    full.PCIEInfo = 0xFFFFFFFFu;
    // Each field gets 64 equal letters, 'a' for the first to 'g' for the seventh, and no
    // terminator. A reader that ran past a field would pick up the next letter.
    for (int i = 0; i < 7; ++i) std::memset(TextAt(full, i), 'a' + i, 64);
    full.reserved[0] = 'X';  // past the last text: it must not join it
    KX_INTERFACE_INFO shortTexts = Listed("FG7-Port1");
    // Four characters in five bytes: the last one is two bytes in UTF-8 and must come back as the
    // same two.
    PutText(shortTexts.modelName, "caf\xC3\xA9");
    g_sdk.listed = {full, shortTexts};
    g_sdk.count = 2;

    // All bits set is -1 as a jint and must reach the SDK as the same 32 bits.
    jobject list = Enumerate(static_cast<jint>(0xFFFFFFFFu));
    ASSERT_EQ(TakeException(), nullptr);
    EXPECT_EQ(g_sdk.mask, 0xFFFFFFFFu);
    ASSERT_EQ(ListSize(list), 2);
    jobject first = ListGet(list, 0);
    EXPECT_EQ(Int(first, "TLayerType"), static_cast<jint>(0x80000100u));
    EXPECT_EQ(Int(first, "PCIEInfo"), -1);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Text(first, kTextFields[i]), std::string(64, 'a' + i)) << kTextFields[i];
    jobject second = ListGet(list, 1);
    EXPECT_EQ(Text(second, "InterfaceID"), "FG7-Port1");
    EXPECT_EQ(Text(second, "modelName"), "caf\xC3\xA9");
    // A field left at zero becomes an empty Java string.
    EXPECT_EQ(Text(second, "serialNumber"), "");
    EXPECT_EQ(Int(second, "TLayerType"), static_cast<jint>(KXCC_TLAYER_FG_CXP));
}

TEST_F(Interfaces, TheListHoldsWhatTheCountSaysUpToTheRecordsSlots) {
    // A count of 65 is cut to the 64 slots. 0xFFFFFFFF would be -1 if taken as signed and give an
    // empty list, so the 64 expected there shows an unsigned comparison.
    const struct {
        uint32_t count;
        jint size;
    } cases[] = {{0, 0}, {1, 1}, {64, 64}, {65, 64}, {0xFFFFFFFFu, 64}};
    // Every slot holds a valid record, so only the reported count differs between the cases.
    g_sdk.listed.assign(KXCC_MAX_INTERFACE_NUM, Listed("FG0"));
    for (const auto& c : cases) {
        // Each case makes up to 64 Java objects; the frame releases their local references before
        // the next case.
        LocalFrame frame(env, 256);
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        g_sdk.count = c.count;
        jobject list = Enumerate(static_cast<jint>(KXCC_TLAYER_FG_LAYOUT));
        ASSERT_EQ(TakeException(), nullptr);
        ASSERT_NE(list, nullptr) << "an empty list, not null";
        EXPECT_EQ(ListSize(list), c.size);
    }
}

TEST_F(Interfaces, AFailedEnumerationThrowsItsStatus) {
    // Positive and negative values are both used, since any status other than zero counts as a
    // failure.
    for (int status : {KXCC_E_PARAMETER, KXCC_E_RESOURCE, 1, -1}) {
        LocalFrame frame(env);
        g_sdk.status = status;
        EXPECT_EQ(Enumerate(KXCC_TLAYER_FG_CXP), nullptr);
        ExpectThrown(TakeException(), status, "EnumInterfaces Failed!");
    }
}

// The overrides read the record and the ID without checking them, so a null must be stopped in the
// binding. The two methods use the same error code but different messages.
TEST_F(Interfaces, ANullRecordOrIdIsRefusedBeforeTheSdk) {
    EXPECT_EQ(CallObject("KX_CC_CreateInterface", kCreateSig, kNoObject), nullptr);
    ExpectThrown(TakeException(), ERR_PARAMETER, "Interface info is null");
    EXPECT_EQ(CallObject("KX_CC_CreateInterfaceByID", kCreateByIdSig, kNoObject), nullptr);
    ExpectThrown(TakeException(), ERR_PARAMETER, "CreateInterface fail");
    EXPECT_EQ(g_sdk.calls, 0);
}

// Each field takes at most 63 bytes of text, so that a terminating zero always fits. The texts
// cover an ordinary value, null, an exact fit, an overlong one, a split character, a multi-byte
// one and an empty one.
TEST_F(Interfaces, TheSdkReceivesTheRecordWithEveryTextWithinItsField) {
    const std::string exact(63, 'e');
    const std::string overlong = exact + "overflow";
    // 62 letters and a two-byte character make 64 bytes. Cutting at 63 would leave half a
    // character, so the whole character is dropped and 62 bytes remain.
    const std::string straddling = std::string(62, 's') + "\xC3\xA9";  // its last character would end at 64
    const char* texts[] = {"FG3-CXP-Port2", nullptr, exact.c_str(), overlong.c_str(), straddling.c_str(),
                           "v\xE2\x82\xAC", ""};
    jobject info = NewObject(kInfoClass);
    SetInt(info, "TLayerType", static_cast<jint>(0x80000200u));
    SetInt(info, "PCIEInfo", 0x00030008);
    for (int i = 0; i < 7; ++i) SetText(info, kTextFields[i], texts[i]);
    g_sdk.handle = 0x4B50;

    // Starts zeroed, so the null and empty texts and the bytes after every shorter one are
    // expected to be zero.
    KX_INTERFACE_INFO want{};
    want.TLayerType = 0x80000200u;
    want.PCIEInfo = 0x00030008;
    std::memcpy(want.InterfaceID, "FG3-CXP-Port2", 13);
    std::memcpy(want.serialNumber, exact.data(), 63);
    // The overlong text is cut to its first 63 bytes, which equal the exact one.
    std::memcpy(want.modelName, exact.data(), 63);
    std::memcpy(want.manufacturer, straddling.data(), 62);
    // One byte for the letter and three for the euro sign.
    std::memcpy(want.deviceVersion, "v\xE2\x82\xAC", 4);

    jobject h = CallObject("KX_CC_CreateInterface", kCreateSig, info);
    ASSERT_EQ(TakeException(), nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(g_sdk.handleWasNull);
    // The whole struct is compared, including the reserved bytes, so stray content that the
    // binding left behind its texts would show.
    EXPECT_EQ(FirstDifference(&g_sdk.record, &want, sizeof want), -1)
        << "the SDK's record differs at that byte";
}

TEST_F(Interfaces, TheIdReachesTheSdkAsItsCharacters) {
    g_sdk.handle = 0x4B50;
    jobject h = CallObject("KX_CC_CreateInterfaceByID", kCreateByIdSig, Str("FG-\xC3\xA9-1"));
    ASSERT_EQ(TakeException(), nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(g_sdk.id, "FG-\xC3\xA9-1");
    EXPECT_TRUE(g_sdk.handleWasNull);
}

TEST_F(Interfaces, EachCreationWrapsTheHandleZeroExtendedOrThrowsTheSdkStatus) {
    // The last two have bit 31 set. Sign-extended from 32 bits, 0x80000000 would become a negative
    // long; zero-extended it stays 2147483648.
    const uintptr_t handles[] = {0x10, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFF0u};
    for (int byId = 0; byId < 2; ++byId) {
        SCOPED_TRACE(byId ? "by ID" : "by record");
        // Builds its argument anew on each call, inside the caller's local frame, so the
        // references go with that frame.
        auto create = [&] {
            return byId ? CallObject("KX_CC_CreateInterfaceByID", kCreateByIdSig, Str("FG0"))
                        : CallObject("KX_CC_CreateInterface", kCreateSig, NewObject(kInfoClass));
        };
        for (uintptr_t value : handles) {
            LocalFrame frame(env);
            // The failure loop of the pass by record leaves an error status behind, so it must be
            // cleared before the pass by ID.
            g_sdk.status = 0;
            g_sdk.handle = value;
            jobject h = create();
            ASSERT_EQ(TakeException(), nullptr);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(Long(h, "handle"), static_cast<jlong>(value)) << "a positive long";
            // A new Handle starts with no callback contexts, so a later destroy finds nothing to
            // free.
            for (const char* field : callbacks::kContextFields) EXPECT_EQ(Long(h, field), 0) << field;
        }
        for (int status : {KXCC_E_NOT_FOUND, KXCC_E_NOT_CONNECTED, -1}) {
            LocalFrame frame(env);
            g_sdk.status = status;
            EXPECT_EQ(create(), nullptr);
            ExpectThrown(TakeException(), status, "CreateInterface fail");
        }
    }
    // Neither a success nor a failure may make the binding destroy an interface on its own.
    EXPECT_EQ(KxEmu_CallCount("KX_CC_DestroyInterface"), 0u);
}

// Destroying an interface handle frees the exception callback's context only when the SDK has
// destroyed the interface; the SDK's own interfaces raise the callback.
class InterfaceDestroy : public InterfaceFixture {
  protected:
    // The interface is a real one of the emulator. The callback is registered through the binding,
    // while a one-time override notes the function and context pointer that the binding hands to
    // the SDK.
    void SetUp() override {
        InterfaceFixture::SetUp();
        ASSERT_EQ(KX_CC_CreateInterfaceByID(&sdk, "FG0-CXP-Port0"), 0);
        ASSERT_EQ(KX_CC_OpenInterface(sdk, nullptr), 0);
        handle = NewHandle(sdk);
        recorder = NewObject(callbacks::kExceptionRecorder);
        kxemu::Override<KxEmu_Override_KX_CC_RegisterExceptionCallBack>(
            [this](void* h, KXCC_EXCEPTION_CALLBACK fn, void* user) {
                trampoline = fn;
                // The parameter hides the member of the same name, hence the explicit this.
                this->user = user;
                // The override has to be gone before the next line, which would otherwise call
                // back into it without end.
                KxEmu_Override_KX_CC_RegisterExceptionCallBack(nullptr);  // once, then the emulator's own
                return KX_CC_RegisterExceptionCallBack(h, fn, user);
            });
        ASSERT_EQ(
            CallStatus("KX_CC_RegisterExceptionCallBack", callbacks::kExceptionRegister[0], handle, recorder),
            0);
        // Every test below starts from a context that exists; without this check, a later zero
        // would prove nothing.
        ASSERT_NE(Long(handle, "exceptionCallParam"), 0);
    }

    jint Destroy(jobject h) { return CallStatus("KX_CC_DestroyInterface", kDestroySig, h); }
    // As an SDK that still held the registration would call it: on a thread outside the JVM.
    void CallTrampoline() {
        // The thread is joined before returning, so the recorder can be read right away and a
        // count of zero is final.
        std::thread t([this] { trampoline(KXCC_EXCEPTION_INTERFACE_DISCONNECTED, user); });
        t.join();
    }

    void* sdk = nullptr;
    jobject handle = nullptr;
    jobject recorder = nullptr;
    KXCC_EXCEPTION_CALLBACK trampoline = nullptr;
    void* user = nullptr;
};

// The binding answers with its own error code and never calls the SDK.
TEST_F(InterfaceDestroy, ANullHandleIsRefused) {
    EXPECT_EQ(Destroy(nullptr), ERR_HANDLE);
    EXPECT_EQ(KxEmu_CallCount("KX_CC_DestroyInterface"), 0u);
}

TEST_F(InterfaceDestroy, TheRegisteredCallbackHearsOfALostGrabber) {
    ASSERT_EQ(KxEmu_SetInterfaceConnected("FG0-CXP-Port0", 0), 0);
    // The message may arrive on another thread after the grabber is unplugged, so the recorder is
    // polled.
    EXPECT_TRUE(callbacks::WaitUntil([&] { return Int(recorder, "plainCalls") == 1; }));
    EXPECT_EQ(Int(recorder, "lastMsgType"), static_cast<jint>(KXCC_EXCEPTION_INTERFACE_DISCONNECTED));
    // An interface whose grabber is lost can still be destroyed.
    EXPECT_EQ(Destroy(handle), 0);
}

TEST_F(InterfaceDestroy, ASuccessfulDestroyFreesTheContextSoALateCallReachesNothing) {
    ASSERT_EQ(Destroy(handle), 0);
    EXPECT_EQ(Long(handle, "exceptionCallParam"), 0);
    // The context pointer saved in SetUp is stale by now. The callback function must recognise
    // that without using the freed context, and the recorder must stay at zero.
    CallTrampoline();
    EXPECT_EQ(Int(recorder, "plainCalls"), 0);
    // The context field is already zero, so the second call has nothing to free and returns the
    // SDK's own status.
    EXPECT_EQ(Destroy(handle), KXCC_E_INVALID_HANDLE) << "the second destroy reaches the SDK only";
    EXPECT_EQ(Long(handle, "exceptionCallParam"), 0);
}

TEST_F(InterfaceDestroy, AFailedDestroyKeepsTheContextAndTheCallbackWorking) {
    const jlong context = Long(handle, "exceptionCallParam");
    for (int status : {KXCC_E_CALL_ORDER, -1}) {
        // The status is injected for one call only, so each pass meets one failure and the last
        // destroy reaches the emulator.
        ASSERT_EQ(KxEmu_InjectStatus("KX_CC_DestroyInterface", status, 1), 0);
        EXPECT_EQ(Destroy(handle), status);
        // The value must be unchanged, not merely nonzero: the SDK still holds this pointer as its
        // user argument.
        EXPECT_EQ(Long(handle, "exceptionCallParam"), context);
    }
    // Unplugging the grabber shows that the kept context is still usable, not just still recorded.
    ASSERT_EQ(KxEmu_SetInterfaceConnected("FG0-CXP-Port0", 0), 0);
    EXPECT_TRUE(callbacks::WaitUntil([&] { return Int(recorder, "plainCalls") == 1; }));
    EXPECT_EQ(Destroy(handle), 0);
    EXPECT_EQ(Long(handle, "exceptionCallParam"), 0);
}

// The interface behind this handle never had a callback registered, so destroying it must cope
// with a zero context.
TEST_F(InterfaceDestroy, AHandleWithoutContextOnlyReachesTheSdk) {
    void* other = nullptr;
    ASSERT_EQ(KX_CC_CreateInterfaceByID(&other, "FG1-CML-Port0"), 0);
    jobject plain = NewHandle(other);
    EXPECT_EQ(Destroy(plain), 0);
    EXPECT_EQ(Long(plain, "exceptionCallParam"), 0);
    EXPECT_EQ(Destroy(plain), KXCC_E_INVALID_HANDLE);
    EXPECT_NE(Long(handle, "exceptionCallParam"), 0) << "another handle's context stays";
    EXPECT_EQ(Destroy(handle), 0);
}

}  // namespace
