// Feature files, the description XML and node metadata: the records and names the SDK receives,
// the lists, Strings and enum constants Java gets back, and how refusals and failures reach Java.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "features/feature_support.h"
#include "kxcc.h"
#include "kxemu/control.h"

namespace {

using namespace kxtest;
using namespace kxtest::features;

// These are JNI method descriptors, and they must match the Java declarations exactly for the
// lookup to succeed. The handle part is a macro that expands to a string literal, so adjacent
// literals join at compile time.
constexpr const char* kFileSig = "(" KX_HANDLE_SIG "Ljava/lang/String;)I";
constexpr const char* kSaveExSig = "(" KX_HANDLE_SIG "Ljava/lang/String;[Ljava/lang/Object;)I";
constexpr const char* kLoadExSig = "(" KX_HANDLE_SIG "Ljava/lang/String;)Ljava/util/ArrayList;";
constexpr const char* kXmlSig = "(" KX_HANDLE_SIG "[BLjava/lang/Integer;)I";
constexpr const char* kXmlExSig = "(" KX_HANDLE_SIG ")Ljava/lang/String;";

void* const kSdkHandle = reinterpret_cast<void*>(uintptr_t{0xCAFE0040u});
// The name holds a space and the two-byte UTF-8 form of U+00E9, so a conversion that loses or
// re-encodes non-ASCII characters changes the bytes the SDK sees. The dot is not a hex digit, so
// it ends the last escape.
constexpr const char* kFile = "/tmp/features \xC3\xA9.txt";

// The SDK's side: what it received, and what it answers.
struct Sdk : SdkCalls {
    // Held by value, so the test can compare the whole list after the native call has returned.
    KXCC_NODE_LIST nodes;
    bool recordWasZero = false;
    unsigned int bufferSize = 0;
    bool lengthWasZero = false;
    // An empty function means the SDK leaves the result record untouched.
    std::function<void(KXCC_FEATURE_LOAD_RESULT*)> loadResult;
    std::function<void(unsigned char*, unsigned int*)> xml;
    unsigned int metadata = 0;
};
// The override lambdas capture nothing, so they exchange data with the running test through this
// global. Reset replaces it as a whole.
Sdk g_sdk;

// Looks at the raw bytes of the whole struct, so unused slots and any padding count too, not just
// the named fields.
template <typename R>
bool IsZero(const R* r) {
    const auto* p = reinterpret_cast<const uint8_t*>(r);
    for (size_t i = 0; i < sizeof *r; ++i)
        if (p[i] != 0) return false;
    return true;
}

// Serves both metadata getters, which share this parameter list. The output is written only on
// success, so in a failure round the caller's number stays as the caller set it.
int Metadata(void* h, const char* name, unsigned int* out) {
    g_sdk.Note(h, name);
    if (g_sdk.status == 0) *out = g_sdk.metadata;
    return g_sdk.status;
}

void InstallOverrides() {
    KxEmu_Override_KX_CC_FeatureSave([](void* h, const char* file) {
        g_sdk.Note(h, file);
        return g_sdk.status;
    });
    KxEmu_Override_KX_CC_FeatureLoad([](void* h, const char* file) {
        g_sdk.Note(h, file);
        return g_sdk.status;
    });
    KxEmu_Override_KX_CC_FeatureSaveEx([](void* h, const char* file, const KXCC_NODE_LIST* nodes) {
        g_sdk.Note(h, file);
        // Copies the list while the SDK call is still running, as the pointer need not stay valid
        // once the override returns.
        g_sdk.nodes = *nodes;
        return g_sdk.status;
    });
    KxEmu_Override_KX_CC_FeatureLoadEx([](void* h, const char* file, KXCC_FEATURE_LOAD_RESULT* result) {
        g_sdk.Note(h, file);
        // Must run before loadResult, which writes into the same record and would hide what the
        // caller passed in.
        g_sdk.recordWasZero = IsZero(result);
        // Runs whatever the status is, so a test can fill in entries and still make the call fail.
        if (g_sdk.loadResult) g_sdk.loadResult(result);
        return g_sdk.status;
    });
    KxEmu_Override_KX_XML_GetGenICamXML(
        [](void* h, unsigned char* buffer, unsigned int size, unsigned int* length) {
            g_sdk.Note(h, "");
            g_sdk.bufferSize = size;
            // Sampled before the xml callback, which may store a length here.
            g_sdk.lengthWasZero = *length == 0;
            if (g_sdk.xml) g_sdk.xml(buffer, length);
            return g_sdk.status;
        });
    KxEmu_Override_KX_XML_GetNodeInterfaceType(Metadata);
    KxEmu_Override_KX_XML_GetNodeAccessMode(Metadata);
}

class FeatureFiles : public FeatureFixture {
  protected:
    // The handle is made once per test. Later Reset calls within the test replace the emulator
    // state and g_sdk but keep using this handle.
    void SetUp() override {
        FeatureFixture::SetUp();
        Reset(0);
        handle = NewHandle(kSdkHandle);
    }
    // A fresh emulator whose overrides answer `status`.
    static void Reset(int status) {
        // The order matters: replacing g_sdk also clears its status and callbacks, so the status
        // is set afterwards. For the same reason a test must assign loadResult, xml or metadata
        // after calling Reset, or the assignment is lost.
        KxEmu_Reset();
        g_sdk = Sdk();
        g_sdk.status = status;
        InstallOverrides();
    }
    void ExpectOneCall(const char* sdk, const char* text) {
        FeatureFixture::ExpectOneCall(g_sdk, sdk, kSdkHandle, text);
    }
    void ExpectNoCall(const char* sdk) { FeatureFixture::ExpectNoCall(g_sdk, sdk); }

    // A KXCC_NODE_NAME of that name (null: none), or the fixture class of its own.
    jobject NodeName(const char* name, const char* cls = KX_DEFINES "KXCC_NODE_NAME") {
        // The class needs a constructor taking one String. A null name gives a real element whose
        // name is null, which is a different case from a null slot in the array.
        jclass c = FindClass(cls);
        jobject element = env->NewObject(c, env->GetMethodID(c, "<init>", "(Ljava/lang/String;)V"),
                                         name != nullptr ? Str(name) : nullptr);
        EXPECT_FALSE(env->ExceptionCheck());
        return element;
    }
    jobjectArray Array(const std::vector<jobject>& elements) {
        // The element type is Object so that one array can mix node names, fixture objects and
        // plain Objects. A narrower type would reject the foreign ones with an ArrayStoreException
        // before the code under test ran.
        jobjectArray a =
            env->NewObjectArray(static_cast<jsize>(elements.size()), FindClass("java/lang/Object"), nullptr);
        EXPECT_FALSE(env->ExceptionCheck());
        for (size_t i = 0; i < elements.size(); ++i)
            env->SetObjectArrayElement(a, static_cast<jsize>(i), elements[i]);
        return a;
    }

    // The list's elements; each must be a KX_FEATURE_LOAD_ERROR.
    std::vector<std::pair<std::string, jint>> LoadErrors(jobject list) {
        EXPECT_TRUE(env->IsInstanceOf(list, FindClass("java/util/ArrayList")));
        // Callers compare this vector as a whole, so the order and number of entries matter as
        // well as their contents.
        std::vector<std::pair<std::string, jint>> out;
        ForEachElement(list, FindClass(KX_DEFINES "KX_FEATURE_LOAD_ERROR"), [&](jobject e) {
            out.emplace_back(Text(e, "nodeName"), Int(e, "status"));
        });
        return out;
    }

    // Turns a null constant into the text "<null>", so the expectation tables can hold missing
    // constants and real ones in the same column.
    std::string ConstantName(jobject constant) {
        return constant == nullptr ? "<null>" : CallStringMethod(constant, "name");
    }
};

// ---- Whole-file save and load ----

TEST_F(FeatureFiles, SaveAndLoadHandTheFileNameToTheSdk) {
    for (const char* method : {"KX_CC_FeatureSave", "KX_CC_FeatureLoad"}) {
        for (int status : {0, kFailure}) {
            SCOPED_TRACE(testing::Message() << method << " status " << status);
            // Each combination starts from a fresh record, so the single call expected below is
            // the one made in this round.
            Reset(status);
            EXPECT_EQ(CallStatus(method, kFileSig, handle, Str(kFile)), status);
            ExpectOneCall(method, kFile);
        }
        // One reset covers the three refusals that follow, and the check after them shows that
        // none reached the SDK. With both arguments null the answer is ERR_HANDLE, so the handle
        // is judged before the file name.
        Reset(0);
        EXPECT_EQ(CallStatus(method, kFileSig, nullptr, Str(kFile)), ERR_HANDLE);
        EXPECT_EQ(CallStatus(method, kFileSig, nullptr, nullptr), ERR_HANDLE);
        EXPECT_EQ(CallStatus(method, kFileSig, handle, nullptr), ERR_PARAMETER);
        ExpectNoCall(method);
    }
}

// ---- Save restricted to a node list ----

TEST_F(FeatureFiles, SaveExPacksTheNamedElementsFromSlotZero) {
    std::vector<std::string> first256;
    for (int i = 0; i < KXCC_NODE_LIST_MAX; ++i) first256.push_back("N" + std::to_string(i));
    const std::string e = "\xC3\xA9";  // two bytes of modified UTF-8
    const struct {
        const char* label;
        // A function rather than a ready array: the Java objects are built inside the loop, anew
        // for each status and within that round's LocalFrame.
        std::function<jobjectArray()> nodes;
        std::vector<std::string> expected;
    } cases[] = {
        {"null array", [] { return nullptr; }, {}},
        {"empty array", [&] { return Array({}); }, {}},
        {"nulls and empty names skipped, any class with Name serves",
         [&] {
             // Seven elements go in and three come out, in slots 0, 1 and 2. The leading null
             // shows that names are packed together instead of keeping their array index.
             return Array({nullptr, NodeName("Width"), NodeName(nullptr), NodeName(""),
                           NodeName("Gain", "KxFixtures/FeatureNodeName"), nullptr, NodeName("Height")});
         },
         {"Width", "Gain", "Height"}},
        {"300 names: the first 256",
         [&] {
             std::vector<jobject> v;
             // N256 to N299 are dropped silently: the call still returns the SDK's own status.
             for (int i = 0; i < 300; ++i) v.push_back(NodeName(("N" + std::to_string(i)).c_str()));
             return Array(v);
         },
         first256},
        {"names cut to their slot at a character boundary",
         [&] {
             // A slot has 80 bytes, so 79 remain for text before the terminator. 100 letters are
             // cut to 79. 78 letters plus the two-byte character would need 80, so the character
             // is dropped whole and 78 bytes remain. 77 plus 2 is exactly 79 and fits uncut.
             return Array({NodeName(std::string(100, 'a').c_str()),
                           NodeName((std::string(78, 'b') + e).c_str()),
                           NodeName((std::string(77, 'c') + e).c_str())});
         },
         {std::string(79, 'a'), std::string(78, 'b'), std::string(77, 'c') + e}},
    };
    for (const auto& c : cases) {
        for (int status : {0, kFailure}) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << c.label << ", status " << status);
            Reset(status);
            // Poisons the record after Reset has cleared it. The null and empty array cases expect
            // an all-zero list, which an untouched g_sdk.nodes could otherwise match even if
            // nothing had been copied into it.
            std::memset(&g_sdk.nodes, 0xEE, sizeof g_sdk.nodes);
            EXPECT_EQ(CallStatus("KX_CC_FeatureSaveEx", kSaveExSig, handle, Str(kFile), c.nodes()), status);
            ExpectOneCall("KX_CC_FeatureSaveEx", kFile);
            KXCC_NODE_LIST want;
            // Zeroes every byte, padding included, because the comparison below covers the full
            // struct. It therefore also requires unused slots and the tail behind each name to be
            // zero.
            std::memset(&want, 0, sizeof want);
            want.nNodeNum = static_cast<uint32_t>(c.expected.size());
            for (size_t i = 0; i < c.expected.size(); ++i)
                std::memcpy(want.nodes[i].Name, c.expected[i].data(), c.expected[i].size());
            // Compared separately so that a wrong count is reported as two numbers, not just as
            // differing bytes.
            EXPECT_EQ(g_sdk.nodes.nNodeNum, want.nNodeNum);
            EXPECT_EQ(std::memcmp(&g_sdk.nodes, &want, sizeof want), 0) << "the node list differs";
        }
    }
}

TEST_F(FeatureFiles, SaveExRefusesWithoutReachingTheSdk) {
    // The array itself is valid, so the refusals below come from the handle or the file name.
    jobjectArray named = Array({NodeName("Width")});
    EXPECT_EQ(CallStatus("KX_CC_FeatureSaveEx", kSaveExSig, nullptr, Str(kFile), named), ERR_HANDLE);
    EXPECT_EQ(CallStatus("KX_CC_FeatureSaveEx", kSaveExSig, nullptr, nullptr, named), ERR_HANDLE);
    EXPECT_EQ(CallStatus("KX_CC_FeatureSaveEx", kSaveExSig, handle, nullptr, named), ERR_PARAMETER);
    // The first element is usable, yet the whole call is refused instead of saving just that one.
    // An element whose name is null or empty is merely skipped.
    jobjectArray withoutName = Array({NodeName("Width"), NewObject("java/lang/Object")});
    EXPECT_EQ(CallStatus("KX_CC_FeatureSaveEx", kSaveExSig, handle, Str(kFile), withoutName), ERR_PARAMETER)
        << "an element without a String Name is a bad argument";
    ExpectNoCall("KX_CC_FeatureSaveEx");
}

// ---- Load with its result ----

TEST_F(FeatureFiles, LoadExListsTheNodesTheSdkCouldNotRestore) {
    using Entries = std::vector<std::pair<std::string, jint>>;
    // Copies the name without a terminator and relies on the record being zero-filled, so that
    // shorter names end where they should. The name may take up at most the full slot.
    auto entry = [](KXCC_FEATURE_LOAD_RESULT* r, uint32_t i, const std::string& name, int32_t status) {
        std::memcpy(r->entries[i].Name, name.data(), name.size());
        r->entries[i].nStatus = status;
    };
    Entries first64;
    // Each slot gets its own pair, such as E0 with 0 and E3 with -3, so a shifted or mixed-up
    // entry shows in the comparison.
    for (int i = 0; i < KXCC_LOAD_RESULT_MAX; ++i) first64.emplace_back("E" + std::to_string(i), -i);
    const struct {
        const char* label;
        std::function<void(KXCC_FEATURE_LOAD_RESULT*)> fill;
        Entries expected;
    } cases[] = {
        {"all restored: an empty list", nullptr, {}},
        {"two nodes",
         [&](KXCC_FEATURE_LOAD_RESULT* r) {
             r->nEntryNum = r->nFailedNum = 2;
             entry(r, 0, "Width", KXCC_E_ACCESS_MODE);
             entry(r, 1, "ExposureTime", KXCC_E_PARAMETER);
         },
         {{"Width", KXCC_E_ACCESS_MODE}, {"ExposureTime", KXCC_E_PARAMETER}}},
        {"a count beyond the table stops at its end",
         [&](KXCC_FEATURE_LOAD_RESULT* r) {
             // Both counts exceed the table, and they differ from each other. All table slots are
             // filled, and the Java list must end with the last of them rather than read on to 500
             // or 600.
             r->nEntryNum = 500;
             r->nFailedNum = 600;
             for (uint32_t i = 0; i < KXCC_LOAD_RESULT_MAX; ++i)
                 entry(r, i, "E" + std::to_string(i), -static_cast<int32_t>(i));
         },
         first64},
        {"names of 80 bytes without a terminator, and invalid UTF-8",
         [&](KXCC_FEATURE_LOAD_RESULT* r) {
             r->nEntryNum = r->nFailedNum = 2;
             // Fills the slot to its last byte, so the reader must stop at the slot size. Looking
             // for a terminator would run on into the bytes that follow.
             entry(r, 0, std::string(KXCC_NODE_NAME_SIZE, 'n'), 1);
             // The byte 0xFF never occurs in valid UTF-8, and the expected name ends just before
             // it, as "Gain". The literal is split because the A of "Auto" is a hex digit and
             // would otherwise be read as part of the escape.
             entry(r, 1,
                   "Gain\xFF"
                   "Auto",
                   2);
         },
         {{std::string(KXCC_NODE_NAME_SIZE, 'n'), 1}, {"Gain", 2}}},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        Reset(0);
        // Assigned after Reset, which would clear it. The first case passes an empty function, so
        // the override skips it and the record stays as the caller prepared it.
        g_sdk.loadResult = c.fill;
        jobject list = CallObject("KX_CC_FeatureLoadEx", kLoadExSig, handle, Str(kFile));
        // Takes any pending exception before the list is examined, since most JNI calls must not
        // be made while one is pending.
        ASSERT_EQ(TakeException(), nullptr);
        ExpectOneCall("KX_CC_FeatureLoadEx", kFile);
        EXPECT_TRUE(g_sdk.recordWasZero) << "the result record must reach the SDK zero-filled";
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(LoadErrors(list), c.expected);
    }
}

TEST_F(FeatureFiles, LoadExThrowsForNullArgumentsAndSdkFailures) {
    jobject list = CallObject("KX_CC_FeatureLoadEx", kLoadExSig, nullptr, Str(kFile));
    EXPECT_EQ(list, nullptr);
    ExpectThrown(TakeException(), ERR_HANDLE, "FeatureLoadEx Failed!");
    list = CallObject("KX_CC_FeatureLoadEx", kLoadExSig, nullptr, nullptr);
    ExpectThrown(TakeException(), ERR_HANDLE, "FeatureLoadEx Failed!");
    list = CallObject("KX_CC_FeatureLoadEx", kLoadExSig, handle, nullptr);
    EXPECT_EQ(list, nullptr);
    ExpectThrown(TakeException(), ERR_PARAMETER, "FeatureLoadEx Failed!");
    ExpectNoCall("KX_CC_FeatureLoadEx");

    // The value 1 shows that a positive status throws as well: success is zero alone.
    for (int status : {KXCC_E_NOT_FOUND, kFailure, 1}) {
        SCOPED_TRACE(status);
        Reset(status);
        // The record claims one entry although the call fails. Java must still get the exception
        // and no list.
        g_sdk.loadResult = [](KXCC_FEATURE_LOAD_RESULT* r) { r->nEntryNum = 1; };
        list = CallObject("KX_CC_FeatureLoadEx", kLoadExSig, handle, Str(kFile));
        EXPECT_EQ(list, nullptr);
        ExpectThrown(TakeException(), status, "FeatureLoadEx Failed!");
        ExpectOneCall("KX_CC_FeatureLoadEx", kFile);
    }
}

// ---- The description XML ----

TEST_F(FeatureFiles, GenICamXmlFillsTheCallersArrayAndAlwaysTheLength) {
    const std::string xml = "<RegisterDescription/>";
    const struct {
        const char* label;
        jsize arrayLength;
        int status;
        bool writes;          // the SDK writes the text
        // In the first case this is 23: 22 characters of text plus the terminator. In the last
        // case nothing is reported, and Java must then see 0 rather than its old value.
        unsigned int length;  // what the SDK reports, 0: nothing
    } cases[] = {
        {"the text fits", 64, 0, true, static_cast<unsigned int>(xml.size() + 1)},
        {"too small: measured, untouched", 4, KXCC_E_BUFFER_TOO_SMALL, false, 5000},
        {"an empty array measures", 0, KXCC_E_BUFFER_TOO_SMALL, false, 23},
        {"failure without writing", 64, kFailure, false, 0},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        Reset(c.status);
        // Captures the current case by reference, which holds because the SDK call happens within
        // the same round and Reset discards the callback at the start of the next.
        g_sdk.xml = [&](unsigned char* buffer, unsigned int* length) {
            if (c.writes) std::memcpy(buffer, xml.c_str(), xml.size() + 1);
            if (c.length != 0) *length = c.length;
        };
        jbyteArray array = env->NewByteArray(c.arrayLength);
        // A known filler makes any write visible: in the cases where the SDK writes nothing, the
        // array must come back exactly as it went in.
        std::vector<jbyte> before(static_cast<size_t>(c.arrayLength), 'q');
        env->SetByteArrayRegion(array, 0, c.arrayLength, before.data());
        // Starts at 99, a value no case reports, so a length that was never stored is noticed even
        // when the expected result is 0. It has to be an unshared Integer, because shared ones are
        // refused.
        jobject length = NewInteger(99);
        EXPECT_EQ(CallStatus("KX_XML_GetGenICamXML", kXmlSig, handle, array, length), c.status);
        ExpectOneCall("KX_XML_GetGenICamXML", nullptr);
        // The SDK is told the Java array's own length, including 0 for the empty array that only
        // measures.
        EXPECT_EQ(g_sdk.bufferSize, static_cast<unsigned int>(c.arrayLength));
        EXPECT_TRUE(g_sdk.lengthWasZero);
        EXPECT_EQ(Int(length, "value"), static_cast<jint>(c.length));
        std::vector<jbyte> after(static_cast<size_t>(c.arrayLength));
        env->GetByteArrayRegion(array, 0, c.arrayLength, after.data());
        if (c.writes) {
            // Reads up to the first terminator, so the bytes after the text are not compared.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(after.data())), xml);
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

TEST_F(FeatureFiles, GenICamXmlRefusesWithoutReachingTheSdk) {
    jbyteArray array = env->NewByteArray(16);
    EXPECT_EQ(CallStatus("KX_XML_GetGenICamXML", kXmlSig, nullptr, array, NewInteger(1)), ERR_HANDLE);
    EXPECT_EQ(CallStatus("KX_XML_GetGenICamXML", kXmlSig, nullptr, nullptr, nullptr), ERR_HANDLE);
    EXPECT_EQ(CallStatus("KX_XML_GetGenICamXML", kXmlSig, handle, nullptr, NewInteger(1)), ERR_PARAMETER);
    EXPECT_EQ(CallStatus("KX_XML_GetGenICamXML", kXmlSig, handle, array, nullptr), ERR_PARAMETER);
    // Makes sure that CachedInteger really hands out one shared object. Otherwise the refusal
    // below would say nothing about shared Integers.
    ASSERT_TRUE(env->IsSameObject(CachedInteger(5), CachedInteger(5)));
    EXPECT_EQ(CallStatus("KX_XML_GetGenICamXML", kXmlSig, handle, array, CachedInteger(5)), ERR_PARAMETER)
        << "a shared Integer is refused";
    // Writing a length into a shared Integer would change the number for everyone else holding it,
    // so its value must still be 5.
    EXPECT_EQ(Int(CachedInteger(5), "value"), 5);
    ExpectNoCall("KX_XML_GetGenICamXML");
}

TEST_F(FeatureFiles, GenICamXmlExReturnsTheTextAndThrowsOnFailure) {
    const struct {
        const char* label;
        std::string written;  // from offset 0; filling all 0x300000 bytes leaves no terminator
        std::string expected;
    } cases[] = {
        {"a description", "<RegisterDescription ModelName=\"KX\"/>",
         "<RegisterDescription ModelName=\"KX\"/>"},
        {"the whole buffer without a terminator", std::string(0x300000, 'a'), std::string(0x300000, 'a')},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        Reset(0);
        g_sdk.xml = [&](unsigned char* buffer, unsigned int* length) {
            // For the second case the text fills all 3,145,728 bytes and the reported length is
            // one more than the buffer holds. The String must still end at the buffer's end.
            std::memcpy(buffer, c.written.data(), c.written.size());
            *length = static_cast<unsigned int>(c.written.size() + 1);
        };
        auto text = static_cast<jstring>(CallObject("KX_XML_GetGenICamXMLEx", kXmlExSig, handle));
        ASSERT_EQ(TakeException(), nullptr);
        // The Ex method has no SDK function of its own here: it goes through the same call as the
        // array version, with a buffer it supplies itself.
        ExpectOneCall("KX_XML_GetGenICamXML", nullptr);
        EXPECT_EQ(g_sdk.bufferSize, 0x300000u);
        EXPECT_TRUE(g_sdk.lengthWasZero);
        // Compares inside EXPECT_TRUE, so a mismatch prints only the short message instead of two
        // strings of three million characters.
        EXPECT_TRUE(Utf(text) == c.expected) << "the String differs from what the SDK wrote";
    }

    // A buffer that is too small is an ordinary failure here: it throws with the SDK's status,
    // whereas the array version returns it along with the needed length.
    for (int status : {KXCC_E_BUFFER_TOO_SMALL, kFailure}) {
        LocalFrame frame(env);
        SCOPED_TRACE(status);
        Reset(status);
        EXPECT_EQ(CallObject("KX_XML_GetGenICamXMLEx", kXmlExSig, handle), nullptr);
        ExpectThrown(TakeException(), status, "GetGenICamXML Failed!");
    }

    Reset(0);
    EXPECT_EQ(CallObject("KX_XML_GetGenICamXMLEx", kXmlExSig, nullptr), nullptr);
    // A null handle has its own message, unlike an SDK failure, which reports "GetGenICamXML
    // Failed!".
    ExpectThrown(TakeException(), ERR_HANDLE, "handle Failed!");
    ExpectNoCall("KX_XML_GetGenICamXML");
}

// ---- Node metadata ----

TEST_F(FeatureFiles, NodeMetadataComesBackAsTheEnumConstantOfTheSdksNumber) {
    const struct {
        const char* method;
        const char* signature;
        const char* message;
        // Each list mixes numbers that have a constant with numbers that have none. The last one
        // in each has its top bit set and so turns negative as a Java int, which must also end in
        // null rather than in a wrong constant.
        std::vector<std::pair<unsigned int, const char*>> answers;  // number and constant
    } methods[] = {
        {"KX_XML_GetNodeInterfaceType",
         "(" KX_HANDLE_SIG "Ljava/lang/String;)L" KX_DEFINES "KX_XML_InterfaceType;",
         "GetNodeInterfaceType fail",
         {{KXCC_XML_IINTEGER, "KX_XML_IInteger"},
          {KXCC_XML_IVALUE, "KX_XML_IValue"},
          {KXCC_XML_IPORT, "KX_XML_IPort"},
          {12, "<null>"},
          {0xFFFFFFFFu, "<null>"}}},
        {"KX_XML_GetNodeAccessMode",
         "(" KX_HANDLE_SIG "Ljava/lang/String;)L" KX_DEFINES "KX_XML_AccessMode;",
         "GetNodeAccessMode fail",
         {{KXCC_XML_ACCESS_RW, "KX_XML_AccessMode_RW"},
          {KXCC_XML_ACCESS_NI, "KX_XML_AccessMode_NI"},
          {KXCC_XML_ACCESS_CYCLE_DETECT, "KX_XML_AccessMode_CycleDetect"},
          {7, "<null>"},
          {0x80000000u, "<null>"}}},
    };
    for (const auto& m : methods) {
        SCOPED_TRACE(m.method);
        for (const auto& a : m.answers) {
            LocalFrame frame(env);
            SCOPED_TRACE(a.first);
            Reset(0);
            // Set after Reset, which puts the number back to 0.
            g_sdk.metadata = a.first;
            jobject constant = CallObject(m.method, m.signature, handle, Str("Width"));
            ASSERT_EQ(TakeException(), nullptr) << "a number without a constant is null, not an exception";
            ExpectOneCall(m.method, "Width");
            EXPECT_EQ(ConstantName(constant), a.second);
        }

        // The override writes no number when the status is not zero, so the exception has to come
        // from the status alone.
        Reset(KXCC_E_NOT_FOUND);
        EXPECT_EQ(CallObject(m.method, m.signature, handle, Str("NoSuchNode")), nullptr);
        ExpectThrown(TakeException(), KXCC_E_NOT_FOUND, m.message);
        ExpectOneCall(m.method, "NoSuchNode");

        // Covers the three refusals below with one final check. As with the file calls, a null
        // handle wins over a null name, but here each refusal arrives as an exception carrying the
        // method's own message.
        Reset(0);
        EXPECT_EQ(CallObject(m.method, m.signature, nullptr, Str("Width")), nullptr);
        ExpectThrown(TakeException(), ERR_HANDLE, m.message);
        EXPECT_EQ(CallObject(m.method, m.signature, nullptr, nullptr), nullptr);
        ExpectThrown(TakeException(), ERR_HANDLE, m.message);
        EXPECT_EQ(CallObject(m.method, m.signature, handle, nullptr), nullptr);
        ExpectThrown(TakeException(), ERR_PARAMETER, m.message);
        ExpectNoCall(m.method);
    }
}

}  // namespace
