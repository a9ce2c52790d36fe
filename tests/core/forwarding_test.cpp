// The plain forwards, with and without a Handle: which arguments are refused before the SDK is
// reached, what the SDK receives for the rest, and that its answer comes back unchanged.
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness/jvm.h"
#include "kxemu/control.h"

namespace {

using namespace kxtest;

// Adjacent string literals are joined, so the name can stand alone for a class lookup or between
// "L" and ";" in a signature.
#define KX_STRATEGY_CLASS KX_DEFINES "KX_GRAB_STRATEGY"

constexpr jint kSdkStatus = 0x1234;  // no code the library has of its own
// A handle that was sign-extended from 32 bits on the way would show: on a 64-bit platform it
// would arrive as 0xFFFFFFFFCAFE0010.
void* const kSdkHandle = reinterpret_cast<void*>(uintptr_t{0xCAFE0010u});  // top bit of 32 set

// What the SDK received on its last call. Text is copied during the call, since the library
// may release its buffer as soon as the SDK returns.
struct Received {
    // Counted by the override itself, independently of the emulator's own call counter; the
    // helpers of the fixture compare both.
    int calls = 0;
    void* handle = nullptr;
    // Every number is kept as its 32 bits, whatever its type, so one vector comparison serves
    // ints, shorts and floats.
    std::vector<uint32_t> args;
    // Needed beside the text, because a null pointer and an empty string both leave the text
    // empty.
    bool textIsNull = true;
    std::string text;
};
// Shared by all overrides, which are plain function pointers and cannot carry state. The Expect
// helpers clear it before each call, so afterwards it describes that call alone.
Received g_received;
// What the overrides return. A test that changes it does so before ExpectForwarded, which compares
// the call's result with it.
int g_answer = kSdkStatus;

void KeepText(const char* s) {
    g_received.textIsNull = s == nullptr;
    g_received.text = s == nullptr ? std::string() : std::string(s);
}
// Leaves the text fields alone, so an override that takes a string stores it with KeepText as
// well.
int Record(void* h, std::vector<uint32_t> args) {
    ++g_received.calls;
    g_received.handle = h;
    g_received.args = std::move(args);
    return g_answer;
}
int RecordH(void* h) { return Record(h, {}); }
int RecordHU(void* h, unsigned int a) { return Record(h, {a}); }
// The conversion keeps the bits: -1 is recorded as 0xFFFFFFFF.
int RecordHI(void* h, int a) { return Record(h, {static_cast<uint32_t>(a)}); }
int RecordHUUU(void* h, unsigned int a, unsigned int b, unsigned int c) { return Record(h, {a, b, c}); }
// The short is widened with zeros, so 0xFFFF is recorded as 65535.
int RecordHUS(void* h, unsigned int a, unsigned short b) { return Record(h, {a, b}); }
// The bits are recorded instead of the value, because a comparison of floats would take -0.0 and
// 0.0 for equal.
int RecordHF(void* h, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return Record(h, {bits});
}
int RecordHText(void* h, const char* s) {
    KeepText(s);
    return Record(h, {});
}
// Functions without a handle record a null one, which is why their tests expect nullptr as the
// handle.
int RecordU(unsigned int a) { return Record(nullptr, {a}); }
int RecordText(const char* s) {
    KeepText(s);
    return Record(nullptr, {});
}

// The test a member applies to its int before it forwards it; a value that fails it is answered
// with ERR_PARAMETER.
enum class Refuses { Nothing, Negative, Zero };

// The expectation the tables are checked against. Negative lets 0 through, and Zero lets negative
// values through: -5 is accepted there and reaches the SDK as 0xFFFFFFFB.
bool Accepted(Refuses test, jint v) {
    switch (test) {
        case Refuses::Negative: return v >= 0;
        case Refuses::Zero: return v != 0;
        default: return true;
    }
}

// Both ends of the range and the neighbours of zero, where the three kinds of test part ways: 0
// fails only Zero, and -1 fails only Negative.
const jint kIntValues[] = {INT_MIN, -5, -1, 0, 1, 0x7FFFFFFF};

class Forwarding : public JniTest {
protected:
    // A native call through the harness, then the exception check that -Xcheck:jni wants before
    // the next JNI call; a native method of these families never leaves one pending.
    void SetUp() override {
        // The base class goes first, since the handles below are made with its helpers.
        JniTest::SetUp();
        g_received = Received();
        g_answer = kSdkStatus;
        handle = NewHandle(kSdkHandle);
        // A Handle object that exists but holds 0. It is not the same as a null reference: the
        // tests expect it to be forwarded, with a null SDK handle.
        nullHandle = NewHandle(nullptr);
    }

    // `call` answers `expected` and never reaches `sdk`.
    template <typename Call>
    void ExpectRefused(const char* sdk, jint expected, Call call) {
        // The count is taken relative to this moment, so calls made earlier in the same test do
        // not matter.
        unsigned int before = KxEmu_CallCount(sdk);
        g_received = Received();
        EXPECT_EQ(call(), expected);
        EXPECT_EQ(KxEmu_CallCount(sdk), before) << sdk << " was called";
        // Must be zero as well, which holds only because the record was cleared just before the
        // call.
        EXPECT_EQ(g_received.calls, 0);
    }

    // `call` reaches `sdk` once with `sdkHandle` and `args`, and answers what the SDK answered.
    template <typename Call>
    void ExpectForwarded(const char* sdk, void* sdkHandle, const std::vector<uint32_t>& args, Call call) {
        unsigned int before = KxEmu_CallCount(sdk);
        g_received = Received();
        // Compared with the override's answer, so a status that was translated or replaced on the
        // way back fails here.
        EXPECT_EQ(call(), g_answer);
        EXPECT_EQ(KxEmu_CallCount(sdk), before + 1) << sdk;
        // Ends the helper, not the calling test. Without a recorded call the comparisons below
        // would only judge an empty record.
        ASSERT_EQ(g_received.calls, 1) << sdk << " did not reach the override";
        EXPECT_EQ(g_received.handle, sdkHandle);
        EXPECT_EQ(g_received.args, args);
    }

    jobject StrategyConstant(const char* name) {
        jclass cls = FindClass(KX_STRATEGY_CLASS);
        // An enum constant is a static field whose type is the enum class itself, hence the class
        // name in the field's signature.
        return env->GetStaticObjectField(cls, env->GetStaticFieldID(cls, name, "L" KX_STRATEGY_CLASS ";"));
    }

    jobject handle = nullptr;
    jobject nullHandle = nullptr;  // a Handle whose handle field is 0
};

// ---- Without a Handle ----

TEST_F(Forwarding, PlainIntMembersRefuseOnlyWhatTheirTestRefuses) {
    // Each row pairs the native method's name with the function that installs its override and the
    // test it applies, so a further member needs only a row.
    const struct {
        const char* name;
        void (*override)(int (*)(unsigned int));
        Refuses test;
    } members[] = {
        {"KX_GIGE_SetEnumDevTimeout", KxEmu_Override_KX_GIGE_SetEnumDevTimeout, Refuses::Negative},
        {"KX_GIGE_SetDiscoveryMode", KxEmu_Override_KX_GIGE_SetDiscoveryMode, Refuses::Nothing},
    };
    for (const auto& m : members) {
        SCOPED_TRACE(m.name);
        // Installed once and kept for all the values of this member.
        m.override(RecordU);
        for (jint v : kIntValues) {
            // Releases the local references of each pass, so they do not pile up over the loop.
            LocalFrame frame(env);
            SCOPED_TRACE(v);
            auto call = [&] { return CallStatus(m.name, "(I)I", v); };
            // With -5, for example, KX_GIGE_SetEnumDevTimeout answers ERR_PARAMETER, while
            // KX_GIGE_SetDiscoveryMode hands the SDK 0xFFFFFFFB.
            if (Accepted(m.test, v))
                ExpectForwarded(m.name, nullptr, {static_cast<uint32_t>(v)}, call);
            else
                ExpectRefused(m.name, ERR_PARAMETER, call);
        }
    }
}

TEST_F(Forwarding, SdkVersionIsFourBytesMostSignificantFirst) {
    // In 0x03020110 the bytes are 03, 02, 01 and 10, the last being 16 in decimal. The rows with
    // the top bit set would print a negative first number if the shift were signed.
    const struct {
        unsigned int version;
        const char* text;
    } cases[] = {
        {0x03020110u, "3.2.1.16"},
        {0xFFFFFFFFu, "255.255.255.255"},
        {0x80000001u, "128.0.0.1"},
        {0u, "0.0.0.0"},
    };
    for (const auto& c : cases) {
        KxEmu_SetSDKVersion(c.version);
        auto text = static_cast<jstring>(CallObject("KX_CC_GetSDKVersion", "()Ljava/lang/String;"));
        // An exception has to be taken before the string is read, since few JNI calls are allowed
        // while one is pending.
        ASSERT_EQ(TakeException(), nullptr);
        EXPECT_EQ(Utf(text), c.text);
    }
}

TEST_F(Forwarding, SetupCallsPassTheSdkAnswerThrough) {
    const char* const members[] = {"KX_CC_Initialize", "KX_CC_Finalize", "KX_CC_EnumerateTls"};
    // Zero, positive and negative values: 0x80000101 is -2147483391 as a jint, and it has to come
    // back with the same bits.
    const jint answers[] = {0, kSdkStatus, static_cast<jint>(0x80000101u), 3};
    for (const char* m : members) {
        for (jint answer : answers) {
            LocalFrame frame(env);
            SCOPED_TRACE(m);
            unsigned int before = KxEmu_CallCount(m);
            // No override is used here; the answer is injected anew before each call, and the
            // emulator's counter alone shows that the call arrived.
            ASSERT_EQ(KxEmu_InjectStatus(m, answer, 1), 0);
            EXPECT_EQ(CallStatus(m, "()I"), answer);
            EXPECT_EQ(KxEmu_CallCount(m), before + 1);
        }
    }
}

TEST_F(Forwarding, LogPathGoesAsGbkBytesAndEmptyAsNull) {
    KxEmu_Override_KX_CC_SetSDKLogPath(RecordText);
    const char* sig = "(Ljava/lang/String;)I";
    // A null String is answered with ERR_HANDLE here, although no Handle is involved;
    // KX_CC_UnloadGenTLLibrary answers ERR_PARAMETER for the same input.
    ExpectRefused("KX_CC_SetSDKLogPath", ERR_HANDLE, [&] { return CallStatus("KX_CC_SetSDKLogPath", sig, kNoObject); });

    // Each Chinese character takes three bytes in UTF-8 and two in GBK: E6 97 A5 goes in and C8 D5
    // comes out. ASCII is the same in both.
    const struct {
        const char* utf;
        bool sdkGetsNull;
        const char* gbk;
    } cases[] = {
        {"", true, ""},
        {"/tmp/kx logs", false, "/tmp/kx logs"},
        {"/var/log/\xE6\x97\xA5\xE5\xBF\x97", false, "/var/log/\xC8\xD5\xD6\xBE"},
        {"\xE4\xB8\xAD\xE6\x96\x87", false, "\xD6\xD0\xCE\xC4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf);
        jstring path = Str(c.utf);
        ExpectForwarded("KX_CC_SetSDKLogPath", nullptr, {}, [&] { return CallStatus("KX_CC_SetSDKLogPath", sig, path); });
        // The only check that tells the empty path from the others' handling, since its recorded
        // text is empty whether the pointer was null or not.
        EXPECT_EQ(g_received.textIsNull, c.sdkGetsNull);
        EXPECT_EQ(g_received.text, c.gbk);
    }
    // A path that GBK cannot carry whole is refused before the SDK hears of it: an emoji, a
    // letter GBK lacks, an embedded NUL (modified UTF-8 writes it as C0 80).
    for (const char* utf : {"/tmp/\xED\xA0\xBD\xED\xB8\x80", "/tmp/\xC4\x80", "/tmp/a\xC0\x80" "b"}) {
        SCOPED_TRACE(utf);
        jstring path = Str(utf);
        // Refused as a whole: no shortened path and no replacement character may reach the SDK,
        // which would then log to a different place.
        ExpectRefused("KX_CC_SetSDKLogPath", ERR_PARAMETER, [&] { return CallStatus("KX_CC_SetSDKLogPath", sig, path); });
    }
}

TEST_F(Forwarding, UnloadGenTLLibraryRefusesANullPathAndForwardsTheCharacters) {
    KxEmu_Override_KX_CC_UnloadGenTLLibrary(RecordText);
    const char* sig = "(Ljava/lang/String;)I";
    ExpectRefused("KX_CC_UnloadGenTLLibrary", ERR_PARAMETER,
                  [&] { return CallStatus("KX_CC_UnloadGenTLLibrary", sig, kNoObject); });
    // Unlike the log path, this one keeps its UTF-8 bytes: E4 B8 AD arrives unchanged and is not
    // turned into GBK.
    jstring path = Str("/opt/\xE4\xB8\xAD/producer.cti");
    ExpectForwarded("KX_CC_UnloadGenTLLibrary", nullptr, {},
                    [&] { return CallStatus("KX_CC_UnloadGenTLLibrary", sig, path); });
    EXPECT_FALSE(g_received.textIsNull);
    EXPECT_EQ(g_received.text, "/opt/\xE4\xB8\xAD/producer.cti");
}

// ---- With a Handle ----

TEST_F(Forwarding, HandleOnlyMembers) {
    const struct {
        const char* name;
        void (*override)(int (*)(void*));
    } members[] = {
        {"KX_CC_CloseDevice", KxEmu_Override_KX_CC_CloseDevice},
        {"KX_CC_StartGrabbing", KxEmu_Override_KX_CC_StartGrabbing},
        {"KX_CC_StopGrabbing", KxEmu_Override_KX_CC_StopGrabbing},
        {"KX_CC_GetOptimalPacketSize", KxEmu_Override_KX_CC_GetOptimalPacketSize},
        {"KX_CC_ClearImageBuffer", KxEmu_Override_KX_CC_ClearImageBuffer},
        {"KX_CC_StopRecord", KxEmu_Override_KX_CC_StopRecord},
        {"KX_CC_InvalidateNodes", KxEmu_Override_KX_CC_InvalidateNodes},
        {"KX_CC_OpenParamsGUI", KxEmu_Override_KX_CC_OpenParamsGUI},
        {"KX_CC_CloseInterface", KxEmu_Override_KX_CC_CloseInterface},
    };
    const char* sig = "(" KX_HANDLE_SIG ")I";
    // Results are not only statuses: 8164 has to come back as it is, and so does a value that is
    // negative as a jint.
    const jint answers[] = {0, kSdkStatus, 8164, static_cast<jint>(0x80000100u)};
    for (const auto& m : members) {
        LocalFrame frame(env);
        SCOPED_TRACE(m.name);
        m.override(RecordH);
        // A null reference is caught before the SDK is called, so the emulator's counter must
        // stand still.
        ExpectRefused(m.name, ERR_HANDLE, [&] { return CallStatus(m.name, sig, kNoObject); });
        for (jint answer : answers) {
            // Set before the call, because both the override and the helper's comparison read it.
            g_answer = answer;
            ExpectForwarded(m.name, kSdkHandle, {}, [&] { return CallStatus(m.name, sig, handle); });
        }
        // A Handle holding 0 is left for the SDK to judge. The answer expected is still the last
        // one set in the loop.
        ExpectForwarded(m.name, nullptr, {}, [&] { return CallStatus(m.name, sig, nullHandle); });
    }
}

TEST_F(Forwarding, HandleAndIntMembersTestThenForwardBitForBit) {
    const struct {
        // The last column decides the outcome per value, so members that look alike can differ:
        // the GVSP timeout refuses negatives, the GVCP timeout forwards them.
        const char* name;
        void (*override)(int (*)(void*, unsigned int));
        Refuses test;
    } members[] = {
        {"KX_CC_SetImageNodeNum", KxEmu_Override_KX_CC_SetImageNodeNum, Refuses::Nothing},
        {"KX_GIGE_SetGvspTimeout", KxEmu_Override_KX_GIGE_SetGvspTimeout, Refuses::Negative},
        {"KX_GIGE_SetResendMaxRetryTimes", KxEmu_Override_KX_GIGE_SetResendMaxRetryTimes, Refuses::Negative},
        {"KX_GIGE_SetResendTimeInterval", KxEmu_Override_KX_GIGE_SetResendTimeInterval, Refuses::Negative},
        {"KX_USB_SetSyncTimeOut", KxEmu_Override_KX_USB_SetSyncTimeOut, Refuses::Negative},
        {"KX_GIGE_SetGvcpTimeout", KxEmu_Override_KX_GIGE_SetGvcpTimeout, Refuses::Nothing},
        {"KX_GIGE_SetRetryGvcpTimes", KxEmu_Override_KX_GIGE_SetRetryGvcpTimes, Refuses::Nothing},
        {"KX_CC_SetBayerCvtQuality", KxEmu_Override_KX_CC_SetBayerCvtQuality, Refuses::Nothing},
        {"KX_CAML_SetDeviceBaudrate", KxEmu_Override_KX_CAML_SetDeviceBaudrate, Refuses::Zero},
        {"KX_CAML_SetGenCPTimeOut", KxEmu_Override_KX_CAML_SetGenCPTimeOut, Refuses::Zero},
        {"KX_USB_SetTransferSize", KxEmu_Override_KX_USB_SetTransferSize, Refuses::Zero},
        {"KX_USB_SetTransferWays", KxEmu_Override_KX_USB_SetTransferWays, Refuses::Zero},
        {"KX_USB_SetEventNodeNum", KxEmu_Override_KX_USB_SetEventNodeNum, Refuses::Zero},
        {"KX_CC_SetOutputQueueSize", KxEmu_Override_KX_CC_SetOutputQueueSize, Refuses::Nothing},
        {"KX_GIGE_SetNetTransMode", KxEmu_Override_KX_GIGE_SetNetTransMode, Refuses::Nothing},
    };
    const char* sig = "(" KX_HANDLE_SIG "I)I";
    for (const auto& m : members) {
        SCOPED_TRACE(m.name);
        m.override(RecordHU);
        for (jint v : kIntValues) {
            LocalFrame frame(env);
            SCOPED_TRACE(v);
            // The Handle is tested first, even when the value would be refused.
            ExpectRefused(m.name, ERR_HANDLE, [&] { return CallStatus(m.name, sig, kNoObject, v); });
            auto call = [&] { return CallStatus(m.name, sig, handle, v); };
            // For a member marked Zero, INT_MIN is forwarded as 0x80000000 and only 0 is refused.
            if (Accepted(m.test, v))
                ExpectForwarded(m.name, kSdkHandle, {static_cast<uint32_t>(v)}, call);
            else
                ExpectRefused(m.name, ERR_PARAMETER, call);
        }
        LocalFrame frame(env);
        // The value 1 passes all three kinds of test, so only the empty Handle is on trial here.
        ExpectForwarded(m.name, nullptr, {1}, [&] { return CallStatus(m.name, sig, nullHandle, 1); });
    }
}

// Event names are no paths: they keep the JVM's modified UTF-8 (paths_test.cpp has the paths).
TEST_F(Forwarding, HandleAndStringMembersForwardModifiedUtf8) {
    const struct {
        const char* name;
        void (*override)(int (*)(void*, const char*));
    } members[] = {
        {"KX_CC_EventNotificationOn", KxEmu_Override_KX_CC_EventNotificationOn},
        {"KX_CC_EventNotificationOff", KxEmu_Override_KX_CC_EventNotificationOff},
    };
    // Given as UTF-16 units, because the string is made with NewString and not from encoded bytes.
    const jchar supplementary[] = {'x', 0xD83D, 0xDE00};  // U+1F600 as a surrogate pair
    // Where a literal is split before "b", the split is needed: b is a hex digit, and the escape
    // before it would otherwise run on into it.
    const struct {
        const char* utf;  // null: built from `supplementary`
        std::string sdkGets;
    } texts[] = {
        {"FrameStart", "FrameStart"},
        {"", ""},
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"a\xC0\x80" "b", "a\xC0\x80" "b"},  // U+0000 inside, in its two-byte form
        {nullptr, "x\xED\xA0\xBD\xED\xB8\x80"},  // each surrogate in three bytes
    };
    const char* sig = "(" KX_HANDLE_SIG "Ljava/lang/String;)I";
    for (const auto& m : members) {
        LocalFrame frame(env);
        SCOPED_TRACE(m.name);
        m.override(RecordHText);
        // Both arguments are null, and the code for the Handle wins; the next call shows the code
        // for the string alone.
        ExpectRefused(m.name, ERR_HANDLE, [&] { return CallStatus(m.name, sig, kNoObject, kNoObject); });
        ExpectRefused(m.name, ERR_PARAMETER, [&] { return CallStatus(m.name, sig, handle, kNoObject); });
        for (const auto& t : texts) {
            jstring s = t.utf != nullptr ? Str(t.utf) : env->NewString(supplementary, 3);
            ExpectForwarded(m.name, kSdkHandle, {}, [&] { return CallStatus(m.name, sig, handle, s); });
            // An empty name arrives as an empty string, not as null as the empty log path does.
            EXPECT_FALSE(g_received.textIsNull);
            EXPECT_EQ(g_received.text, t.sdkGets);
        }
        jstring s = Str("FrameEnd");
        ExpectForwarded(m.name, nullptr, {}, [&] { return CallStatus(m.name, sig, nullHandle, s); });
    }
}

TEST_F(Forwarding, OpenDeviceWithoutModeOpensExclusivelyWithKeyZero) {
    KxEmu_Override_KX_CC_OpenDevice(RecordHUS);
    const char* sig = "(" KX_HANDLE_SIG ")I";
    ExpectRefused("KX_CC_OpenDevice", ERR_HANDLE, [&] { return CallStatus("KX_CC_OpenDevice", sig, kNoObject); });
    // The Java signature carries neither mode nor key, so the 1 and the 0 that arrive are filled
    // in by the library.
    ExpectForwarded("KX_CC_OpenDevice", kSdkHandle, {1, 0}, [&] { return CallStatus("KX_CC_OpenDevice", sig, handle); });
}

TEST_F(Forwarding, ModeAndKeyMembersZeroExtendTheShort) {
    const struct {
        const char* name;
        void (*override)(int (*)(void*, unsigned int, unsigned short));
    } members[] = {
        {"KX_CC_OpenDevice", KxEmu_Override_KX_CC_OpenDevice},
        {"KX_CC_OpenDeviceForUpgrade", KxEmu_Override_KX_CC_OpenDeviceForUpgrade},
    };
    // Java has no unsigned short, so a key above 0x7FFF comes in negative: -1 has to arrive as
    // 0xFFFF. The mode keeps its 32 bits, and -1 becomes 0xFFFFFFFF.
    const struct {
        jint mode;
        jshort key;
        std::vector<uint32_t> sdkGets;
    } cases[] = {
        {1, -1, {1, 0xFFFF}},
        {-1, 0x7FFF, {0xFFFFFFFFu, 0x7FFF}},
        {3, static_cast<jshort>(0x8000), {3, 0x8000}},
        {0, 0, {0, 0}},
    };
    const char* sig = "(" KX_HANDLE_SIG "IS)I";
    for (const auto& m : members) {
        LocalFrame frame(env);
        SCOPED_TRACE(m.name);
        m.override(RecordHUS);
        // The arguments besides the Handle are acceptable, so the null reference is the sole
        // reason for the refusal.
        ExpectRefused(m.name, ERR_HANDLE, [&] { return CallStatus(m.name, sig, kNoObject, 1, jshort{0}); });
        for (const auto& c : cases)
            ExpectForwarded(m.name, kSdkHandle, c.sdkGets, [&] { return CallStatus(m.name, sig, handle, c.mode, c.key); });
    }
}

TEST_F(Forwarding, ResendOverloads) {
    KxEmu_Override_KX_GIGE_SetResend(RecordHUUU);
    // The signature picks the overload. Both end in the same SDK function, so one override serves
    // them.
    const char* one = "(" KX_HANDLE_SIG "I)I";
    const char* three = "(" KX_HANDLE_SIG "III)I";
    const char* fn = "KX_GIGE_SetResend";

    // The short form supplies the other two values itself: 10 and 50 arrive whether resending is
    // switched on or off.
    ExpectForwarded(fn, kSdkHandle, {1, 10, 50}, [&] { return CallStatus(fn, one, handle, 1); });
    ExpectForwarded(fn, kSdkHandle, {0, 10, 50}, [&] { return CallStatus(fn, one, handle, 0); });
    ExpectRefused(fn, ERR_PARAMETER, [&] { return CallStatus(fn, one, handle, -1); });
    // The value is bad too, yet the missing Handle is reported, as the Handle is tested first.
    ExpectRefused(fn, ERR_HANDLE, [&] { return CallStatus(fn, one, kNoObject, -1); });

    // One negative value in whichever position is enough for a refusal. Zeros pass, and so does
    // the largest int: nothing is capped on the way.
    const struct {
        jint on, percent, ms;
        jint expected;  // 0: forwarded as they are
    } cases[] = {
        {1, -1, 5, ERR_PARAMETER}, {-1, 10, 50, ERR_PARAMETER}, {1, 10, -50, ERR_PARAMETER},
        {INT_MIN, INT_MIN, INT_MIN, ERR_PARAMETER}, {0, 0, 0, 0}, {1, 100, 0x7FFFFFFF, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << "," << c.percent << "," << c.ms);
        // Run for the good rows and the bad ones alike, since a null Handle has to win over both.
        ExpectRefused(fn, ERR_HANDLE, [&] { return CallStatus(fn, three, kNoObject, c.on, c.percent, c.ms); });
        auto call = [&] { return CallStatus(fn, three, handle, c.on, c.percent, c.ms); };
        if (c.expected != 0)
            ExpectRefused(fn, c.expected, call);
        else
            ExpectForwarded(fn, kSdkHandle,
                            {static_cast<uint32_t>(c.on), static_cast<uint32_t>(c.percent), static_cast<uint32_t>(c.ms)},
                            call);
    }
}

TEST_F(Forwarding, ForceIpRefusesAnyZeroAndForwardsAddressesBitForBit) {
    KxEmu_Override_KX_GIGE_ForceIpEx(RecordHUUU);
    const char* sig = "(" KX_HANDLE_SIG "III)I";
    const char* fn = "KX_GIGE_ForceIpEx";
    const jint ip = static_cast<jint>(0xC0A8010Au), mask = static_cast<jint>(0xFFFFFF00u),
               gw = static_cast<jint>(0xC0A80101u);
    // One zero in each position in turn, then all three, so that a test missing for one argument
    // shows.
    const jint refused[][3] = {{0, mask, gw}, {ip, 0, gw}, {ip, mask, 0}, {0, 0, 0}};
    for (const auto& r : refused) {
        ExpectRefused(fn, ERR_PARAMETER, [&] { return CallStatus(fn, sig, handle, r[0], r[1], r[2]); });
        ExpectRefused(fn, ERR_HANDLE, [&] { return CallStatus(fn, sig, kNoObject, r[0], r[1], r[2]); });
    }
    ExpectForwarded(fn, kSdkHandle, {0xC0A8010Au, 0xFFFFFF00u, 0xC0A80101u},
                    [&] { return CallStatus(fn, sig, handle, ip, mask, gw); });
    // Only zero is refused: these values make no sensible network setting and are forwarded all
    // the same.
    ExpectForwarded(fn, kSdkHandle, {0xFFFFFFFFu, 1, 0x7FFFFFFFu}, [&] { return CallStatus(fn, sig, handle, -1, 1, 0x7FFFFFFF); });
}

TEST_F(Forwarding, IsDeviceConnectedAnswersZeroForANullHandle) {
    KxEmu_Override_KX_CC_IsDeviceConnected(RecordH);
    const char* sig = "(" KX_HANDLE_SIG ")I";
    const char* fn = "KX_CC_IsDeviceConnected";
    // The result is a yes or no, so a null Handle is answered with 0, "not connected", where the
    // other members give an error code.
    ExpectRefused(fn, 0, [&] { return CallStatus(fn, sig, kNoObject); });
    // The odd status among the answers shows that the SDK's number comes back whole and is not
    // reduced to 0 or 1.
    for (jint answer : {1, 0, kSdkStatus}) {
        g_answer = answer;
        ExpectForwarded(fn, kSdkHandle, {}, [&] { return CallStatus(fn, sig, handle); });
    }
    ExpectForwarded(fn, nullptr, {}, [&] { return CallStatus(fn, sig, nullHandle); });
}

TEST_F(Forwarding, BayerFilterEnableGoesAsOneOrZero) {
    KxEmu_Override_KX_CC_SetBayerFilterEnable(RecordHI);
    const char* sig = "(" KX_HANDLE_SIG "Z)I";
    const char* fn = "KX_CC_SetBayerFilterEnable";
    ExpectRefused(fn, ERR_HANDLE, [&] { return CallStatus(fn, sig, kNoObject, JNI_TRUE); });
    // A jboolean is a single byte, while the SDK function takes an int, so the widened value is
    // what is compared.
    ExpectForwarded(fn, kSdkHandle, {1}, [&] { return CallStatus(fn, sig, handle, JNI_TRUE); });
    ExpectForwarded(fn, kSdkHandle, {0}, [&] { return CallStatus(fn, sig, handle, JNI_FALSE); });
}

TEST_F(Forwarding, BayerGammaGoesAsTheSameFloatBits) {
    KxEmu_Override_KX_CC_SetBayerGammaValue(RecordHF);
    const char* sig = "(" KX_HANDLE_SIG "F)I";
    const char* fn = "KX_CC_SetBayerGammaValue";
    ExpectRefused(fn, ERR_HANDLE, [&] { return CallStatus(fn, sig, kNoObject, 1.0f); });
    const uint32_t patterns[] = {
        0x3FC00000u,  // 1.5
        0x3DCCCCCDu,  // 0.1, not exact in binary: nothing may round it through a double
        0x80000000u,  // -0.0
        0x00000001u,  // the smallest subnormal
        0x7F7FFFFFu,  // the largest finite
        0xC0490FDBu,  // -pi
    };
    for (uint32_t bits : patterns) {
        float f;
        // Built from the bits, so the argument is exactly the pattern listed and not the result of
        // a decimal conversion.
        std::memcpy(&f, &bits, sizeof f);
        SCOPED_TRACE(testing::Message() << std::hex << bits);
        // Compared as bits: -0.0 has to arrive as 0x80000000, which a comparison of values could
        // not tell from 0.
        ExpectForwarded(fn, kSdkHandle, {bits}, [&] { return CallStatus(fn, sig, handle, f); });
    }
}

TEST_F(Forwarding, OpenInterfaceHandsTheSdkANullConfiguration) {
    // This override takes a second pointer, because the SDK function has a parameter that the Java
    // signature above does not offer.
    KxEmu_Override_KX_CC_OpenInterface(RecordHText);
    const char* sig = "(" KX_HANDLE_SIG ")I";
    const char* fn = "KX_CC_OpenInterface";
    ExpectRefused(fn, ERR_HANDLE, [&] { return CallStatus(fn, sig, kNoObject); });
    g_received.textIsNull = false;
    ExpectForwarded(fn, kSdkHandle, {}, [&] { return CallStatus(fn, sig, handle); });
    EXPECT_TRUE(g_received.textIsNull);
}

TEST_F(Forwarding, GrabStrategyGoesAsItsSdkNumber) {
    KxEmu_Override_KX_CC_SetGrabStrategy(RecordHI);
    const char* sig = "(" KX_HANDLE_SIG "L" KX_STRATEGY_CLASS ";)I";
    const char* fn = "KX_CC_SetGrabStrategy";
    // Ties each Java constant to its number by name, so constants that were swapped or reordered
    // would be noticed.
    const struct {
        const char* constant;
        uint32_t sdkGets;
    } cases[] = {
        {"KX_GrabStrategy_OneByOne", 0},
        {"KX_GrabStrategy_LatestImagesOnly", 1},
        {"KX_GrabStrategy_LatestImages", 2},
        {"KX_GrabStrategy_UpcomingImage", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.constant);
        jobject strategy = StrategyConstant(c.constant);
        // A null here would be refused with ERR_PARAMETER below and hide that the constant itself
        // could not be read.
        ASSERT_NE(strategy, nullptr);
        ExpectRefused(fn, ERR_HANDLE, [&] { return CallStatus(fn, sig, kNoObject, strategy); });
        ExpectForwarded(fn, kSdkHandle, {c.sdkGets}, [&] { return CallStatus(fn, sig, handle, strategy); });
    }
    // A null strategy has no number to forward, so it is refused; with both arguments null, the
    // next line expects the Handle's code.
    ExpectRefused(fn, ERR_PARAMETER, [&] { return CallStatus(fn, sig, handle, kNoObject); });
    ExpectRefused(fn, ERR_HANDLE, [&] { return CallStatus(fn, sig, kNoObject, kNoObject); });
}

}  // namespace
