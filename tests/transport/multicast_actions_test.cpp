// Multicast status and action commands: the device record and the action record the SDK receives,
// what reaches the Java outputs, and the refusals that come before the SDK is called.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "transport/transport_support.h"

namespace {

using namespace kxtest;
using namespace kxtest::transport;

// Adjacent string literals join at compile time, so this builds a JNI type descriptor from the
// package path and a record name. The name must therefore be a literal, not a variable.
#define KX_REC(name) "L" KX_DEFINES name ";"
constexpr const char* kStatusSig = "(" KX_REC("KX_CC_DEVICE_INFO") "Ljava/lang/Boolean;)I";
// Unlike the Boolean form, this one declares its output as a plain Object. Java code can pass an
// instance of any class, so whether it can hold the answer has to be checked at run time.
constexpr const char* kStatusExSig = "(" KX_REC("KX_CC_DEVICE_INFO") "Ljava/lang/Object;)I";
constexpr const char* kActionSig = "(" KX_REC("KX_ACTION_CMD_INFO") KX_REC("KX_ACTION_CMD_RESULT_LIST") ")I";
constexpr const char* kGigeSig = KX_REC("KX_GIGE_DEVICE_INFO");
constexpr const char* kListSig = "Ljava/util/ArrayList;";

// What the two emulated SDK functions saw, and what they are to answer. Tests set answer, results
// and status before a call; the overrides write the other fields during it. Both functions share
// one call counter and one record.
struct Sdk {
    int calls = 0;
    std::vector<uint8_t> record;  // the device or action record as the SDK found it
    // Starts at a value that is neither 0 nor 1, so a cleared answer byte can be told from an
    // override that never ran.
    unsigned char answerBefore = 0xEE;
    unsigned char answer = 0;
    bool addressIsNull = false;
    // Copied during the call, because the record's bytes keep only the pointer and not the text
    // behind it.
    std::string address;
    // The override hands out a pointer into this vector, so it must not change until the call has
    // returned.
    std::vector<KX_ACTION_CMD_RESULT> results;
    int status = 0;
};
// The overrides are lambdas without captures, so they reach the test's state through this global.
Sdk g_sdk;

class MulticastActions : public TransportFixture {
  protected:
    void SetUp() override {
        TransportFixture::SetUp();
        // Each test starts from fresh defaults; a status or result list left by an earlier test
        // would otherwise leak in.
        g_sdk = Sdk();
        KxEmu_Override_KX_GIGE_GetMulticastStatus(
            [](const KX_CC_DEVICE_INFO* info, unsigned char* multicast) {
                ++g_sdk.calls;
                g_sdk.record = BytesOf(*info);
                // Read before the next line overwrites it, since the same byte serves as input and
                // output here.
                g_sdk.answerBefore = *multicast;
                *multicast = g_sdk.answer;
                // The answer byte has been written by now even when this is a failure, which lets
                // a test see whether the caller ignores it.
                return g_sdk.status;
            });
        KxEmu_Override_KX_GIGE_IssueActionCommand(
            [](const KX_ACTION_CMD_INFO* command, KX_ACTION_CMD_RESULT_LIST* results) {
                ++g_sdk.calls;
                g_sdk.record = BytesOf(*command);
                g_sdk.addressIsNull = command->pBroadcastAddress == nullptr;
                // Building a std::string from a null pointer is undefined, so a null address is
                // only flagged.
                if (!g_sdk.addressIsNull) g_sdk.address = command->pBroadcastAddress;
                results->nNumResults = static_cast<uint32_t>(g_sdk.results.size());
                results->pResults = g_sdk.results.data();
                return g_sdk.status;
            });
    }

    // A GigE camera's description of transport `type`, with its GigE details unless `details` is false.
    jobject Device(jint type, bool details = true) {
        jobject info = NewObject(KX_DEFINES "KX_CC_DEVICE_INFO");
        SetShort(info, "majorVer", 0x0102);
        SetInt(info, "macAddrHigh", 0x0000A0B1);
        SetInt(info, "macAddrLow", static_cast<jint>(0xC0FFEE01u));
        SetInt(info, "transportLayerType", type);
        SetInt(info, "devTypeInfo", 0x7E);
        jobject gige = Obj(info, "gigEInfo", kGigeSig);
        SetInt(gige, "ipCfgCurrent", 0x5);
        SetText(gige, "currentIp", "10.0.0.1");
        SetText(gige, "serialNumber", "GE-77");
        // The details are filled in first and then dropped, so the header fields are the same in
        // both variants.
        if (!details) SetObj(info, "gigEInfo", kGigeSig, nullptr);
        return info;
    }
    // Calls the constructor instead of Boolean.valueOf, which would return the shared TRUE or
    // FALSE. The call under test writes into the object, so each test needs a box of its own.
    jobject NewBoolean(bool v) {
        jclass cls = FindClass("java/lang/Boolean");
        jobject b = env->NewObject(cls, env->GetMethodID(cls, "<init>", "(Z)V"), v ? JNI_TRUE : JNI_FALSE);
        env->DeleteLocalRef(cls);
        return b;
    }
    jobject SharedBoolean(const char* name) {
        jclass cls = FindClass("java/lang/Boolean");
        jobject b = env->GetStaticObjectField(cls, env->GetStaticFieldID(cls, name, "Ljava/lang/Boolean;"));
        env->DeleteLocalRef(cls);
        return b;
    }
    jobject Holder(bool v) {
        jobject h = NewObject(KX_DEFINES "KX_BOOL_VALUE_HOLDER");
        env->SetBooleanField(h, FieldId(h, "value", "Z"), v ? JNI_TRUE : JNI_FALSE);
        return h;
    }
    jint Status(jobject info, jobject box) {
        return CallStatus("KX_GIGE_GetMulticastStatus", kStatusSig, info, box);
    }
    jint StatusEx(jobject info, jobject holder) {
        return CallStatus("KX_GIGE_GetMulticastStatusEx", kStatusExSig, info, holder);
    }

    // The key, the mask and the special IP use the top bit, and the action time is negative, so
    // sign handling on the way from Java int to the C fields shows up. A null address leaves the
    // Java field null.
    jobject Command(const char* address) {
        jobject c = NewObject(KX_DEFINES "KX_ACTION_CMD_INFO");
        SetInt(c, "nDeviceKey", -1);
        SetInt(c, "nGroupKey", 0x22);
        SetInt(c, "nGroupMask", static_cast<jint>(0x80000003u));
        SetInt(c, "bActionTimeEnable", 1);
        SetInt(c, "nActionTime", -5);
        SetText(c, "pBroadcastAddress", address);
        SetInt(c, "nTimeOut", 300);
        SetInt(c, "bSpecialNetEnable", 1);
        SetInt(c, "nSpecialNetIP", static_cast<jint>(0xC0A80001u));
        return c;
    }
    // A result list holding one stale entry and a count of 7, to see what a call replaces.
    jobject Results() {
        jobject r = NewObject(KX_DEFINES "KX_ACTION_CMD_RESULT_LIST");
        // 7 matches neither the list's size of 1 nor any count the tests make the SDK return, so a
        // count left unwritten is recognisable.
        SetInt(r, "nNumResults", 7);
        ListAdd(Obj(r, "pResults", kListSig), NewObject(KX_DEFINES "KX_ACTION_CMD_RESULT"));
        return r;
    }
    jint Issue(jobject command, jobject results) {
        return CallStatus("KX_GIGE_IssueActionCommand", kActionSig, command, results);
    }
};

TEST_F(MulticastActions, TheSdkGetsTheHeaderAndGigeLayoutForEveryGigeType) {
    for (jint type : {0x1, 0x10, 0x40}) {
        for (bool ex : {false, true}) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << "type " << type << (ex ? " Ex" : ""));
            g_sdk.calls = 0;
            // 0x80 has its lowest bit clear, so a comparison with 1 or a test of that bit alone
            // would wrongly give false.
            g_sdk.answer = 0x80;  // any nonzero byte is true
            jobject out = ex ? Holder(false) : NewBoolean(false);
            ASSERT_EQ(ex ? StatusEx(Device(type), out) : Status(Device(type), out), 0);
            ASSERT_EQ(g_sdk.calls, 1);
            EXPECT_EQ(g_sdk.answerBefore, 0) << "the answer byte is cleared before the call";
            EXPECT_TRUE(Bool(out, "value"));
            const std::vector<uint8_t>& r = g_sdk.record;
            // At() does not check its range, so the size has to be certain before the offsets
            // below are read.
            ASSERT_EQ(r.size(), 636u);
            EXPECT_EQ(At(r, 0, 2), 0x0102u);
            EXPECT_EQ(At(r, 8, 4), 0xC0FFEE01u);
            EXPECT_EQ(At(r, 12, 4), static_cast<uint64_t>(type));
            EXPECT_EQ(At(r, 16, 4), 0x7Eu);
            // The header ends at byte 20 and the GigE layout follows it, so offset 36 is byte 16
            // of that layout.
            EXPECT_EQ(At(r, 36, 4), 0x5u) << "ipCfgCurrent";
            EXPECT_EQ(At(r, 40, 4), 0x0A000001u) << "currentIp";
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r[196])), "GE-77");
            EXPECT_TRUE(ZeroFrom(r, 240)) << "past the GigE layout";
        }
    }
}

TEST_F(MulticastActions, OtherTransportsAndMissingDetailsAreAnsweredByForm) {
    const struct {
        const char* what;
        jint type;
        bool details;
        // Expected status per form. The Boolean form tells an unsupported transport from a bad
        // argument and lets a GigE device without details through; the Ex form answers
        // ERR_PARAMETER in all four rows.
        jint boxed, ex;
    } cases[] = {
        {"USB3", 0x4, true, ERR_SUPPORT, ERR_PARAMETER},
        {"Camera Link", 0x8, true, ERR_SUPPORT, ERR_PARAMETER},
        {"unknown transport", 0x2, true, ERR_SUPPORT, ERR_PARAMETER},
        {"GigE without details", 0x1, false, 0, ERR_PARAMETER},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.what);
        g_sdk.calls = 0;
        EXPECT_EQ(Status(Device(c.type, c.details), NewBoolean(false)), c.boxed);
        EXPECT_EQ(StatusEx(Device(c.type, c.details), Holder(false)), c.ex);
        // Both forms have run since the reset, so 1 means that just the Boolean form reached the
        // SDK.
        EXPECT_EQ(g_sdk.calls, c.boxed == 0 ? 1 : 0);
    }
    // The record is not reset between rows. It comes from the row without details, the only one
    // that gets as far as the SDK.
    EXPECT_EQ(At(g_sdk.record, 12, 4), 0x1u) << "the header still goes";
    EXPECT_TRUE(ZeroFrom(g_sdk.record, 20)) << "and nothing of the GigE layout";
}

TEST_F(MulticastActions, AFailedSdkCallLeavesTheAnswerAlone) {
    g_sdk.status = kFailure;
    // The override stores this 1 despite the failure, so outputs that are still false show that
    // the status decides before the answer is copied.
    g_sdk.answer = 1;
    jobject box = NewBoolean(false);
    jobject holder = Holder(false);
    EXPECT_EQ(Status(Device(1), box), kFailure);
    EXPECT_EQ(StatusEx(Device(1), holder), kFailure);
    EXPECT_FALSE(Bool(box, "value"));
    EXPECT_FALSE(Bool(holder, "value"));
}

TEST_F(MulticastActions, OutputsThatCannotBeWrittenAreRefusedBeforeTheSdk) {
    // A field lookup by name alone would find this one; it is the type that rules it out.
    jobject bag = NewObject("KxFixtures/NoValue");  // its "value" is a long
    const struct {
        const char* what;
        bool ex;
        // The Boolean constants are refused because they are shared by the whole JVM: writing into
        // Boolean.FALSE would change it for all code that uses it. TRUE is also tried as a holder,
        // since Boolean has a boolean "value" field of its own.
        jobject info, out;
    } cases[] = {
        {"null device", false, kNoObject, NewBoolean(false)},
        {"null device, Ex", true, kNoObject, Holder(false)},
        {"null box", false, Device(1), kNoObject},
        {"null holder", true, Device(1), kNoObject},
        {"Boolean.TRUE", false, Device(1), SharedBoolean("TRUE")},
        {"Boolean.FALSE", false, Device(1), SharedBoolean("FALSE")},
        {"Boolean.TRUE as holder", true, Device(1), SharedBoolean("TRUE")},
        {"holder without a boolean value", true, Device(1), bag},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.ex ? StatusEx(c.info, c.out) : Status(c.info, c.out), ERR_PARAMETER);
    }
    EXPECT_EQ(KxEmu_CallCount("KX_GIGE_GetMulticastStatus"), 0u);
    // A refusal must also leave the shared constants as they were, which the status alone would
    // not show.
    EXPECT_TRUE(Bool(SharedBoolean("TRUE"), "value"));
    EXPECT_FALSE(Bool(SharedBoolean("FALSE"), "value"));
}

TEST_F(MulticastActions, TheActionRecordCarriesEveryFieldAndTheAddressText) {
    g_sdk.status = kFailure;
    EXPECT_EQ(Issue(Command("192.168.0.255"), Results()), kFailure);
    ASSERT_EQ(g_sdk.calls, 1);
    const std::vector<uint8_t>& r = g_sdk.record;
    // This record holds a pointer, so its size and offsets depend on the target; hence sizeof and
    // offsetof instead of fixed numbers.
    ASSERT_EQ(r.size(), sizeof(KX_ACTION_CMD_INFO));
    EXPECT_EQ(At(r, offsetof(KX_ACTION_CMD_INFO, nDeviceKey), 4), 0xFFFFFFFFu);
    EXPECT_EQ(At(r, offsetof(KX_ACTION_CMD_INFO, nGroupKey), 4), 0x22u);
    EXPECT_EQ(At(r, offsetof(KX_ACTION_CMD_INFO, nGroupMask), 4), 0x80000003u);
    EXPECT_EQ(At(r, offsetof(KX_ACTION_CMD_INFO, bActionTimeEnable), 4), 1u);
    // Java's 32-bit -5 must be sign-extended to 0xFFFFFFFFFFFFFFFB; zero-extension would give
    // 0x00000000FFFFFFFB, a large positive time.
    EXPECT_EQ(At(r, offsetof(KX_ACTION_CMD_INFO, nActionTime), 8), static_cast<uint64_t>(-5))
        << "the negative int as the same 64-bit number";
    EXPECT_EQ(At(r, offsetof(KX_ACTION_CMD_INFO, nTimeOut), 4), 300u);
    EXPECT_EQ(At(r, offsetof(KX_ACTION_CMD_INFO, bSpecialNetEnable), 4), 1u);
    EXPECT_EQ(At(r, offsetof(KX_ACTION_CMD_INFO, nSpecialNetIP), 4), 0xC0A80001u);
    EXPECT_TRUE(ZeroFrom(r, offsetof(KX_ACTION_CMD_INFO, reserved)));
    EXPECT_EQ(g_sdk.address, "192.168.0.255");
}

TEST_F(MulticastActions, AcknowledgementsReplaceTheListInTheSdksOrder) {
    // Address text at offset 0, status at offset 16.
    KX_ACTION_CMD_RESULT first{}, second{}, broken{};
    // Copies the 8 characters only; the zero byte after them comes from the {} initialiser.
    std::memcpy(&first, "10.0.0.2", 8);
    std::memcpy(&second, "255.255.255.2551", 16);  // fills the field: no zero byte
    Put(&second, 16, 4, 0x8000010Au);
    // 0xC3 opens a two-byte UTF-8 character whose second byte is missing, so the text expected
    // below ends before it, at "10.".
    std::memcpy(&broken, "10.\xC3", 4);  // a character cut in two
    g_sdk.results = {first, second, broken};
    jobject results = Results();
    ASSERT_EQ(Issue(Command("255.255.255.255"), results), 0);
    EXPECT_EQ(Int(results, "nNumResults"), 3);
    jobject list = Obj(results, "pResults", kListSig);
    ASSERT_EQ(ListSize(list), 3) << "the stale entry is gone";
    const struct {
        const char* address;
        jint status;
    } want[] = {{"10.0.0.2", 0}, {"255.255.255.2551", static_cast<jint>(0x8000010Au)}, {"10.", 0}};
    jclass resultClass = FindClass(KX_DEFINES "KX_ACTION_CMD_RESULT");
    for (jint i = 0; i < 3; ++i) {
        jobject entry = ListGet(list, i);
        EXPECT_TRUE(env->IsInstanceOf(entry, resultClass));
        EXPECT_EQ(Text(entry, "strDeviceAddress"), want[i].address) << i;
        EXPECT_EQ(Int(entry, "nStatus"), want[i].status) << i;
    }

    g_sdk.results.clear();
    ASSERT_EQ(Issue(Command("255.255.255.255"), results), 0);
    EXPECT_EQ(Int(results, "nNumResults"), 0);
    // This is the list object fetched after the first call, so a size of 0 means it was emptied in
    // place and not swapped for a new one.
    EXPECT_EQ(ListSize(list), 0) << "no answer empties the list";
}

TEST_F(MulticastActions, AFailedCommandLeavesTheResultsAlone) {
    g_sdk.status = kFailure;
    // The override reports a count of 1 even on failure, so the 7 found below shows that nothing
    // was copied from it.
    g_sdk.results = {KX_ACTION_CMD_RESULT{}};
    jobject results = Results();
    EXPECT_EQ(Issue(Command("255.255.255.255"), results), kFailure);
    EXPECT_EQ(Int(results, "nNumResults"), 7);
    EXPECT_EQ(ListSize(Obj(results, "pResults", kListSig)), 1);
}

TEST_F(MulticastActions, ActionRefusals) {
    EXPECT_EQ(Issue(kNoObject, Results()), ERR_PARAMETER);
    EXPECT_EQ(Issue(Command("255.255.255.255"), kNoObject), ERR_PARAMETER);
    EXPECT_EQ(Issue(Command(nullptr), Results()), ERR_PARAMETER) << "no address to send to";
    EXPECT_EQ(g_sdk.calls, 0);

    // A missing list is found once the command has gone out: the count is written by then.
    g_sdk.results = {KX_ACTION_CMD_RESULT{}, KX_ACTION_CMD_RESULT{}};
    jobject results = Results();
    SetObj(results, "pResults", kListSig, nullptr);
    // Here ERR_PARAMETER does not mean that nothing was sent: the SDK has been called once, unlike
    // in the three refusals above.
    EXPECT_EQ(Issue(Command("255.255.255.255"), results), ERR_PARAMETER);
    EXPECT_EQ(g_sdk.calls, 1);
    EXPECT_EQ(Int(results, "nNumResults"), 2);
}

TEST_F(MulticastActions, AnExceptionOfTheListReachesTheCaller) {
    g_sdk.results = {KX_ACTION_CMD_RESULT{}};
    jobject results = Results();
    SetObj(results, "pResults", kListSig, NewObject("KxFixtures/ThrowingList"));
    EXPECT_EQ(CallInt("KX_GIGE_IssueActionCommand", kActionSig, Command("255.255.255.255"), results), 0);
    // The exception has to be taken before the FindClass below, as JNI forbids most calls while
    // one is pending.
    jthrowable thrown = TakeException();
    ASSERT_NE(thrown, nullptr);
    EXPECT_TRUE(env->IsInstanceOf(thrown, FindClass("java/lang/IllegalStateException")));
}

}  // namespace
