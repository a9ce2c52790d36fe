// GigE network configuration and statistics: what each native hands the SDK, byte for byte, and
// what it writes back into the Java records, also after a failure.
#include <cstdint>
#include <string>
#include <vector>

#include "transport/transport_support.h"

namespace {

using namespace kxtest;
using namespace kxtest::transport;

// Builds the JNI descriptor of a record class by joining adjacent string literals, so `name` must
// be a literal too. The two class names further down go without the `L` and `;`, because
// `Constant` adds those itself.
#define KX_REC(name) "L" KX_DEFINES name ";"
constexpr const char* kForceIpSig =
    "(" KX_HANDLE_SIG "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)I";
constexpr const char* kIpConfigSig = "(" KX_HANDLE_SIG KX_REC("KX_GIGE_IP_CONFIG_TYPE") ")I";
constexpr const char* kTransmissionSig = "(" KX_HANDLE_SIG KX_REC("KX_TRANSMISSION_TYPE") ")I";
constexpr const char* kNetTransSig = "(" KX_HANDLE_SIG KX_REC("KX_NETTRANS_INFO") ")I";
constexpr const char* kMatchSig = "(" KX_HANDLE_SIG KX_REC("KX_ALL_MATCH_INFO") ")I";
constexpr const char* kTransTypeClass = KX_DEFINES "KX_GIGE_TRANSMISSION_TYPE";
constexpr const char* kIpConfigClass = KX_DEFINES "KX_GIGE_IP_CONFIG_TYPE";

// What the SDK saw of its last call, and what it answers.
struct Sdk {
    // Counts the override calls since the last reset. It is separate from `KxEmu_CallCount`, which
    // the tests use to show that a refused call never reached the SDK.
    int calls = 0;
    void* handle = nullptr;
    std::vector<uint32_t> args;
    // Copied before `fill` is written over the record, so it shows what the library passed in and
    // not the answer.
    std::vector<uint8_t> record;  // as the SDK found it
    uint32_t matchType = 0, matchSize = 0;
    bool matchRecordGiven = false;
    // Left empty, the record stays as the library passed it. A shorter fill changes only the
    // leading bytes.
    std::vector<uint8_t> fill;  // what the SDK writes into the record
    int status = 0;
};
// The overrides are lambdas without captures and a plain function template, so they can share
// state with the tests only through a global.
Sdk g_sdk;

// Common body of the overrides that take a record. The order matters: the bytes are saved first
// and the answer written second, otherwise the tests for a zero-filled record would see the fill.
// The copy is cut to the size of the record, and the answer is written whatever `status` says,
// which lets a test combine a failure with data.
template <typename R>
int Take(void* h, R* record) {
    ++g_sdk.calls;
    g_sdk.handle = h;
    g_sdk.record = BytesOf(*record);
    if (!g_sdk.fill.empty())
        std::memcpy(record, g_sdk.fill.data(), std::min(g_sdk.fill.size(), sizeof *record));
    return g_sdk.status;
}

class GigeNetwork : public TransportFixture {
  protected:
    void SetUp() override {
        TransportFixture::SetUp();
        // The global outlives a single test, so a status or fill left by the previous one has to
        // be dropped here.
        g_sdk = Sdk();
        KxEmu_Override_KX_GIGE_ForceIpEx([](void* h, unsigned a, unsigned b, unsigned c) {
            ++g_sdk.calls;
            g_sdk.handle = h;
            g_sdk.args = {a, b, c};
            return g_sdk.status;
        });
        KxEmu_Override_KX_GIGE_SetIpConfig([](void* h, unsigned mode) {
            ++g_sdk.calls;
            g_sdk.handle = h;
            g_sdk.args = {mode};
            return g_sdk.status;
        });
        // The SDK's parameter is const while `Take` may write a fill, so it works on a copy and
        // the library's record stays untouched.
        KxEmu_Override_KX_GIGE_SetTransmissionType([](void* h, const KX_TRANSMISSION_TYPE* t) {
            KX_TRANSMISSION_TYPE copy = *t;
            return Take(h, &copy);
        });
        KxEmu_Override_KX_GIGE_GetNetTransInfo(Take<KX_NETTRANS_INFO>);
        // The request is only an envelope: its type, size and pointer are noted here, and `Take`
        // then handles the record it points to. The size picks the C type, so 40 bytes means the
        // network record and anything else is taken as the USB one.
        KxEmu_Override_KX_CC_GetAllMatchInfo([](void* h, KX_ALL_MATCH_INFO* request) {
            g_sdk.matchType = request->type;
            g_sdk.matchSize = request->infoSize;
            g_sdk.matchRecordGiven = request->info != nullptr;
            if (request->infoSize == sizeof(KX_MATCH_INFO_NET_DETECT))
                return Take(h, static_cast<KX_MATCH_INFO_NET_DETECT*>(request->info));
            return Take(h, static_cast<KX_MATCH_INFO_USB_DETECT*>(request->info));
        });
    }
    // A null argument stays a Java null instead of becoming a string, which is how the refusal
    // test leaves out one text at a time.
    jint ForceIp(jobject h, const char* ip, const char* mask, const char* gw) {
        return CallStatus("KX_GIGE_ForceIp", kForceIpSig, h, ip ? Str(ip) : nullptr,
                          mask ? Str(mask) : nullptr, gw ? Str(gw) : nullptr);
    }
    // With a null `type` the enum field is set to null while address and port are still filled in,
    // so a refusal can only come from the missing constant.
    jobject Transmission(const char* type, jlong ip, jshort port) {
        jobject t = NewObject(KX_DEFINES "KX_TRANSMISSION_TYPE");
        SetObj(t, "transmissionType", KX_REC("KX_GIGE_TRANSMISSION_TYPE"),
               type ? Constant(kTransTypeClass, type) : nullptr);
        SetLong(t, "nDestIp", ip);
        SetShort(t, "nDestPort", port);
        return t;
    }
};

TEST_F(GigeNetwork, ForceIpPassesEachTextAsItsAddressNumber) {
    const struct {
        const char* ip;
        const char* mask;
        const char* gw;
        uint32_t want[3];
    } cases[] = {
        {"10.0.0.1", "255.255.255.0", "10.0.0.254", {0x0A000001u, 0xFFFFFF00u, 0x0A0000FEu}},
        {"192.168.1.10", "255.255.0.0", "0.0.0.0", {0xC0A8010Au, 0xFFFF0000u, 0}},
        {"10.1", "255.0.0.0", "10.0.0.1", {0x0A000001u, 0xFF000000u, 0x0A000001u}},  // inet_addr's short form
        {"not an address", "10.0.0.300", "", {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}},
    };
    jobject h = SdkHandle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ip);
        g_sdk.calls = 0;
        // A failure status with no name in the library shows that the result is handed through; a
        // wrapper that returned a fixed success or mapped unknown codes would not match.
        g_sdk.status = kFailure;
        EXPECT_EQ(ForceIp(h, c.ip, c.mask, c.gw), kFailure) << "the SDK's status unchanged";
        ASSERT_EQ(g_sdk.calls, 1);
        EXPECT_EQ(g_sdk.handle, kSdkHandle);
        EXPECT_EQ(g_sdk.args, std::vector<uint32_t>(c.want, c.want + 3));
    }
}

TEST_F(GigeNetwork, ForceIpRefusesANullHandleOrTextBeforeTheSdk) {
    jobject h = SdkHandle();
    EXPECT_EQ(ForceIp(kNoObject, "10.0.0.1", "255.0.0.0", "10.0.0.2"), ERR_HANDLE);
    EXPECT_EQ(ForceIp(h, nullptr, "255.0.0.0", "10.0.0.2"), ERR_PARAMETER);
    EXPECT_EQ(ForceIp(h, "10.0.0.1", nullptr, "10.0.0.2"), ERR_PARAMETER);
    EXPECT_EQ(ForceIp(h, "10.0.0.1", "255.0.0.0", nullptr), ERR_PARAMETER);
    EXPECT_EQ(KxEmu_CallCount("KX_GIGE_ForceIpEx"), 0u);
}

TEST_F(GigeNetwork, SetIpConfigPassesTheConstantsNumber) {
    jobject h = SdkHandle();
    const struct {
        const char* constant;
        uint32_t value;
    } cases[] = {{"KX_GIGE_IpCfg_Persistent", 1}, {"KX_GIGE_IpCfg_DHCP", 2}, {"KX_GIGE_IpCfg_LLA", 4}};
    for (const auto& c : cases) {
        g_sdk.status = kFailure;
        EXPECT_EQ(CallStatus("KX_GIGE_SetIpConfig", kIpConfigSig, h, Constant(kIpConfigClass, c.constant)),
                  kFailure);
        EXPECT_EQ(g_sdk.handle, kSdkHandle);
        EXPECT_EQ(g_sdk.args, std::vector<uint32_t>{c.value}) << c.constant;
    }
    EXPECT_EQ(CallStatus("KX_GIGE_SetIpConfig", kIpConfigSig, kNoObject,
                         Constant(kIpConfigClass, cases[0].constant)),
              ERR_HANDLE);
    EXPECT_EQ(CallStatus("KX_GIGE_SetIpConfig", kIpConfigSig, h, kNoObject), ERR_PARAMETER);
    // One call for each of the three constants; the two refusals before this line must not have
    // added any.
    EXPECT_EQ(KxEmu_CallCount("KX_GIGE_SetIpConfig"), 3u);
}

TEST_F(GigeNetwork, TransmissionTypeRecordCarriesTypeLowAddressBitsAndPortPattern) {
    g_sdk.status = kFailure;
    // Both numbers are chosen to lose something if converted wrongly. The address has bit 32 set,
    // which must be dropped to leave 0xEF010203, and the port -2 must keep its bit pattern 0xFFFE,
    // which is 65534 unsigned.
    jobject t =
        Transmission("KX_GIGE_TransType_MulticastWithoutRecv", 0x1EF010203LL, static_cast<jshort>(-2));
    EXPECT_EQ(CallStatus("KX_GIGE_SetTransmissionType", kTransmissionSig, SdkHandle(), t), kFailure);
    ASSERT_EQ(g_sdk.calls, 1);
    EXPECT_EQ(g_sdk.handle, kSdkHandle);
    const std::vector<uint8_t>& r = g_sdk.record;
    // `At` does not check bounds, so the size has to be asserted before any offset is read.
    ASSERT_EQ(r.size(), 140u);
    EXPECT_EQ(At(r, 0, 4), 7u) << "getnValue of the constant";
    EXPECT_EQ(At(r, 4, 4), 0xEF010203u) << "the long's low 32 bits";
    EXPECT_EQ(At(r, 8, 2), 0xFFFEu) << "the short's 16 bits";
    EXPECT_TRUE(ZeroFrom(r, 10)) << "reserved bytes stay zero";
}

TEST_F(GigeNetwork, TransmissionTypeRefusesWhatItCannotConvert) {
    jobject h = SdkHandle();
    EXPECT_EQ(CallStatus("KX_GIGE_SetTransmissionType", kTransmissionSig, kNoObject,
                         Transmission("KX_GIGE_TransType_Unicast", 0, 0)),
              ERR_HANDLE);
    EXPECT_EQ(CallStatus("KX_GIGE_SetTransmissionType", kTransmissionSig, h, kNoObject), ERR_PARAMETER);
    EXPECT_EQ(CallStatus("KX_GIGE_SetTransmissionType", kTransmissionSig, h, Transmission(nullptr, 1, 1)),
              ERR_PARAMETER)
        << "no constant";
    EXPECT_EQ(KxEmu_CallCount("KX_GIGE_SetTransmissionType"), 0u);
}

// The SDK's numbers at their offsets, with the top bits set where Java must keep them.
std::vector<uint8_t> NetTransBytes() {
    // The values are placed by offset and not by field name, so a shifted field in the header
    // would show up as a wrong number in Java. The five writes cover all 32 bytes.
    KX_NETTRANS_INFO r{};
    Put(&r, 0, 8, 0x123456789AULL);            // above 2^31
    Put(&r, 8, 4, static_cast<uint32_t>(-3));  // signed
    Put(&r, 12, 4, 0xFFFFFFF0u);               // unsigned, top bit set
    Put(&r, 16, 8, 0x8000000000000001ULL);
    Put(&r, 24, 8, 42);
    return BytesOf(r);
}

TEST_F(GigeNetwork, NetTransInfoReachesJavaWholeWhateverTheSdkAnswers) {
    // The record must be copied back to Java on failure as well as on success, so the same values
    // are expected for both statuses.
    for (int status : {0, kFailure}) {
        LocalFrame frame(env);
        g_sdk.calls = 0;
        g_sdk.status = status;
        g_sdk.fill = NetTransBytes();
        jobject info = NewObject(KX_DEFINES "KX_NETTRANS_INFO");
        EXPECT_EQ(CallStatus("KX_GIGE_GetNetTransInfo", kNetTransSig, SdkHandle(), info), status);
        ASSERT_EQ(g_sdk.calls, 1);
        EXPECT_TRUE(ZeroFrom(g_sdk.record, 0)) << "zero-filled before the call";
        EXPECT_EQ(Long(info, "receiveDataSize"), 0x123456789ALL);
        EXPECT_EQ(Int(info, "throwFrameCount"), -3);
        // Java has no unsigned int, so the same 32 bits read as -16 there.
        EXPECT_EQ(Int(info, "netRecvFrameCount"), static_cast<jint>(0xFFFFFFF0u));
        EXPECT_EQ(Long(info, "requestResendPacketCount"), static_cast<jlong>(0x8000000000000001ULL));
        EXPECT_EQ(Long(info, "resendPacketCount"), 42);
    }
    EXPECT_EQ(CallStatus("KX_GIGE_GetNetTransInfo", kNetTransSig, kNoObject,
                         NewObject(KX_DEFINES "KX_NETTRANS_INFO")),
              ERR_HANDLE);
    EXPECT_EQ(CallStatus("KX_GIGE_GetNetTransInfo", kNetTransSig, SdkHandle(), kNoObject), ERR_PARAMETER);
    // One call for each status in the loop, none for the null handle or the null record.
    EXPECT_EQ(KxEmu_CallCount("KX_GIGE_GetNetTransInfo"), 2u);
}

struct Want {
    const char* name;
    // Selects the getter: 'J' reads a long, anything else an int. Ints are widened with their sign
    // before the comparison, so 0xFFFFFFFF is expected as -1.
    char sig;
    jlong value;
};

TEST_F(GigeNetwork, MatchInfoOfEachTypeFillsItsRecord) {
    KX_MATCH_INFO_NET_DETECT net{};
    // 2^32 would become 0 if the value passed through 32 bits anywhere.
    Put(&net, 0, 8, 0x100000000ULL);
    Put(&net, 8, 8, 7);
    Put(&net, 16, 4, 0x80000000u);
    Put(&net, 20, 4, 9);
    Put(&net, 24, 8, 11);
    Put(&net, 32, 8, 13);
    KX_MATCH_INFO_USB_DETECT usb{};
    Put(&usb, 0, 8, 0x200000000ULL);
    Put(&usb, 8, 4, 5);
    Put(&usb, 12, 4, 0xFFFFFFFFu);
    const struct {
        jint type;
        uint32_t size;
        std::vector<uint8_t> fill;
        const char* field;
        const char* sig;
        std::vector<Want> want;
    } cases[] = {
        {1,
         40,
         BytesOf(net),
         "matchInfoNetDetect",
         KX_REC("KX_MATCH_INFO_NET_DETECT"),
         {{"receiveDataSize", 'J', 0x100000000LL},
          {"lostPacketCount", 'J', 7},
          {"lostFrameCount", 'I', INT32_MIN},
          {"netRecvFrameCount", 'I', 9},
          {"requestResendPacketCount", 'J', 11},
          {"resendPacketCount", 'J', 13}}},
        {2,
         24,
         BytesOf(usb),
         "matchInfoUsbDetect",
         KX_REC("KX_MATCH_INFO_USB_DETECT"),
         {{"receiveDataSize", 'J', 0x200000000LL},
          {"receivedFrameCount", 'I', 5},
          {"errorFrameCount", 'I', -1}}},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.field);
        // Resets everything, including `matchRecordGiven` and the saved record, so the second case
        // cannot pass on what the first one left behind.
        g_sdk = Sdk();
        g_sdk.fill = c.fill;
        g_sdk.status = kFailure;
        jobject holder = NewObject(KX_DEFINES "KX_ALL_MATCH_INFO");
        SetInt(holder, "type", c.type);
        EXPECT_EQ(CallStatus("KX_CC_GetAllMatchInfo", kMatchSig, SdkHandle(), holder), kFailure);
        ASSERT_EQ(g_sdk.calls, 1);
        EXPECT_EQ(g_sdk.handle, kSdkHandle);
        EXPECT_EQ(g_sdk.matchType, static_cast<uint32_t>(c.type));
        EXPECT_EQ(g_sdk.matchSize, c.size);
        EXPECT_TRUE(g_sdk.matchRecordGiven);
        EXPECT_TRUE(ZeroFrom(g_sdk.record, 0)) << "zero-filled before the call";
        // The test never puts a record into the holder. The library fills the one already there,
        // and `MatchInfoRefusals` shows that a null in its place is answered with an error.
        jobject record = Obj(holder, c.field, c.sig);
        for (const Want& w : c.want)
            EXPECT_EQ(w.sig == 'J' ? Long(record, w.name) : Int(record, w.name), w.value) << w.name;
    }
}

TEST_F(GigeNetwork, MatchInfoRefusals) {
    jobject h = SdkHandle();
    jobject holder = NewObject(KX_DEFINES "KX_ALL_MATCH_INFO");
    // The values just outside the two supported types, 1 and 2, and a negative one.
    for (jint type : {0, 3, -1}) {
        SetInt(holder, "type", type);
        EXPECT_EQ(CallStatus("KX_CC_GetAllMatchInfo", kMatchSig, h, holder), ERR_PARAMETER) << type;
    }
    // The holder still has type -1 from the loop, so this also shows that the handle is checked
    // before the type.
    EXPECT_EQ(CallStatus("KX_CC_GetAllMatchInfo", kMatchSig, kNoObject, holder), ERR_HANDLE);
    EXPECT_EQ(CallStatus("KX_CC_GetAllMatchInfo", kMatchSig, h, kNoObject), ERR_PARAMETER);
    EXPECT_EQ(KxEmu_CallCount("KX_CC_GetAllMatchInfo"), 0u);

    // A missing record is found only after the SDK answered, and hides its success.
    SetInt(holder, "type", 2);
    SetObj(holder, "matchInfoUsbDetect", KX_REC("KX_MATCH_INFO_USB_DETECT"), nullptr);
    // The SDK reports success here, so the error can only come from the library itself.
    g_sdk.status = 0;
    EXPECT_EQ(CallStatus("KX_CC_GetAllMatchInfo", kMatchSig, h, holder), ERR_PARAMETER);
    EXPECT_EQ(KxEmu_CallCount("KX_CC_GetAllMatchInfo"), 1u);
}

// An object that lacks the record's fields (here one of another class, as a caller that bypasses
// Java's types can pass) is answered ERR_PARAMETER with the lookup's error cleared, whether it is
// found before the SDK call (which is then not made) or after it.
TEST_F(GigeNetwork, RecordsWithoutTheirFieldsAreAnsweredAsParameters) {
    jobject h = SdkHandle();
    jobject results = NewObject(KX_DEFINES "KX_ACTION_CMD_RESULT_LIST");
    const struct {
        const char* method;
        const char* sig;
        bool withHandle;
        // 0 where a field must be read to build the request, 1 where the record is only written
        // after the answer.
        unsigned sdkCalls;
    } cases[] = {
        {"KX_GIGE_SetTransmissionType", kTransmissionSig, true, 0},  // its enum field, read first
        {"KX_GIGE_GetNetTransInfo", kNetTransSig, true, 1},
        {"KX_CC_GetAllMatchInfo", kMatchSig, true, 0},
        {"KX_GIGE_IssueActionCommand", "(" KX_REC("KX_ACTION_CMD_INFO") KX_REC("KX_ACTION_CMD_RESULT_LIST") ")I",
         false, 0},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        unsigned before = KxEmu_CallCount(c.method);
        jobject bag = NewObject("KxFixtures/FieldBag");
        // The bag always takes the place of the record under test: the second argument after a
        // handle, or the first for the action command, which has no handle and gets a proper
        // result list beside it.
        EXPECT_EQ(c.withHandle ? CallStatus(c.method, c.sig, h, bag) : CallStatus(c.method, c.sig, bag, results),
                  ERR_PARAMETER)
            << c.method;
        EXPECT_EQ(KxEmu_CallCount(c.method) - before, c.sdkCalls) << c.method;
    }
}

}  // namespace
