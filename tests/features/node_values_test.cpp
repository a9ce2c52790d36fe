// Node values: what each setter hands the SDK, and what each getter writes back from the record
// the SDK filled, for boxes and records alike, whatever the SDK answered.
#include <cstdarg>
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

// Both macros glue string literals, so KX_SIG takes only a literal. KX_SIG("J") gives the JNI
// signature of a method taking a Handle, a String and a long and returning int; KX_SIG("") gives
// the one with no third argument.
#define KX_WITH_NAME "(L" KX_DEFINES "Handle;Ljava/lang/String;"
#define KX_SIG(third) KX_WITH_NAME third ")I"

// Just a recognisable value: the fake SDK compares it and never dereferences it.
void* const kSdkHandle = reinterpret_cast<void*>(uintptr_t{0xCAFE0030u});
// A name with a two-byte character: its modified UTF-8 bytes are what the SDK must see.
constexpr const char* kNode = "Node-\xC3\xA9";

// The SDK's side of every node call: what it received, and what it answers.
struct Sdk : SdkCalls {
    // Held as raw bits and not as a number, so that signs and widths can be told apart: an enum of
    // -1 arrives as 0xFFFFFFFF, a 64-bit -2 as 0xFFFFFFFFFFFFFFFE. It stays 0 when no numeric
    // setter ran.
    uint64_t bits = 0;              // the value of a numeric setter
    std::string text;               // the value String of a string setter
    std::vector<uint8_t> received;  // a getter's record as the SDK found it
    // Gets the SDK function's own record pointer untyped, so it must cast to the record type of
    // the getter under test. Empty means that the SDK leaves the record as it came.
    std::function<void(void*)> fill;
};
// The overrides capture nothing, so they all reach their answers and leave their findings through
// this one object. It outlives each test, which is why SetUp and Answer replace it whole.
Sdk g_sdk;

// One body for the six getters: R is the record type, or unsigned char for the boolean, whose
// record is a single byte. The status is returned whether or not anything was filled in.
template <typename R>
int Get(void* h, const char* name, R* record) {
    g_sdk.Note(h, name);
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    // Copied before fill runs. The other way round, the tests would see the fake's own answer and
    // could no longer tell that the record arrived zero-filled.
    g_sdk.received.assign(bytes, bytes + sizeof *record);
    if (g_sdk.fill) g_sdk.fill(record);
    return g_sdk.status;
}

// Routes each SDK function the tests use to g_sdk. A test that calls KxEmu_Reset calls this again
// straight after, before it sets its answer and makes the call.
void InstallOverrides() {
    KxEmu_Override_KX_CC_SetIntValueEx([](void* h, const char* n, int64_t v) {
        g_sdk.Note(h, n);
        g_sdk.bits = static_cast<uint64_t>(v);
        return g_sdk.status;
    });
    KxEmu_Override_KX_CC_SetEnumValue([](void* h, const char* n, unsigned int v) {
        g_sdk.Note(h, n);
        // The unsigned value widens without sign extension, so the upper 32 bits stay 0 even for
        // -1.
        g_sdk.bits = v;
        return g_sdk.status;
    });
    KxEmu_Override_KX_CC_SetEnumValueByString([](void* h, const char* n, const char* s) {
        g_sdk.Note(h, n);
        // Copied as a C string, up to the first zero byte. A Java U+0000 survives because it
        // arrives as the two bytes C0 80.
        g_sdk.text = s;
        return g_sdk.status;
    });
    KxEmu_Override_KX_CC_SetFloatValue([](void* h, const char* n, float v) {
        g_sdk.Note(h, n);
        // The float's bit pattern is kept, since a comparison of floats would take -0.0 for 0.0.
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        g_sdk.bits = bits;
        return g_sdk.status;
    });
    KxEmu_Override_KX_CC_SetBoolValue([](void* h, const char* n, unsigned char v) {
        g_sdk.Note(h, n);
        // The byte is kept as it comes, so a true that reached the SDK as something other than 1
        // would show.
        g_sdk.bits = v;
        return g_sdk.status;
    });
    KxEmu_Override_KX_CC_SetStringValue([](void* h, const char* n, const char* s) {
        g_sdk.Note(h, n);
        g_sdk.text = s;
        return g_sdk.status;
    });
    KxEmu_Override_KX_CC_SetCommandValue([](void* h, const char* n) {
        g_sdk.Note(h, n);
        return g_sdk.status;
    });
    // Naming R picks the instance whose pointer parameter matches the SDK function's record; the
    // size copied into received follows from it.
    KxEmu_Override_KX_CC_GetIntValueEx(Get<KXCC_INTVALUE>);
    KxEmu_Override_KX_CC_GetEnumValue(Get<KXCC_ENUMVALUE>);
    KxEmu_Override_KX_CC_GetFloatValue(Get<KXCC_FLOATVALUE>);
    KxEmu_Override_KX_CC_GetBoolValue(Get<unsigned char>);
    KxEmu_Override_KX_CC_GetStringValue(Get<KXCC_STRINGVALUE>);
    KxEmu_Override_KX_CC_GetEnumEntrySymbolic(Get<KXCC_ENUMENTRY>);
}

// Also true for an empty vector, so it proves something only once a getter has run. The tests call
// ExpectOneCall before it for that reason.
bool AllZero(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes)
        if (b != 0) return false;
    return true;
}

// The record's memory as it lies, to compare with what a getter received byte by byte, reserved
// fields included.
template <typename R>
std::vector<uint8_t> BytesOf(const R& r) {
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    return std::vector<uint8_t>(p, p + sizeof r);
}

// What follows the Handle and the name in a method's arguments.
enum class Arg { None, Long, Int, Float, Bool, Object };

// One row for each Java overload. The SDK function can differ from the Java name:
// KX_CC_SetIntValue goes to KX_CC_SetIntValueEx, and KX_CC_GetBoolValueEx to KX_CC_GetBoolValue.
// objectClass is set exactly when third is Arg::Object, and the null-argument test relies on that
// to choose what it builds.
const struct Method {
    const char* name;
    const char* signature;
    const char* sdk;
    Arg third;
    const char* objectClass;  // of the third argument when it is an object
} kMethods[] = {
    {"KX_CC_SetIntValue", KX_SIG("J"), "KX_CC_SetIntValueEx", Arg::Long, nullptr},
    {"KX_CC_SetEnumValue", KX_SIG("I"), "KX_CC_SetEnumValue", Arg::Int, nullptr},
    {"KX_CC_SetEnumValueByString", KX_SIG("Ljava/lang/String;"), "KX_CC_SetEnumValueByString", Arg::Object,
     "java/lang/String"},
    {"KX_CC_SetFloatValue", KX_SIG("F"), "KX_CC_SetFloatValue", Arg::Float, nullptr},
    {"KX_CC_SetBoolValue", KX_SIG("Z"), "KX_CC_SetBoolValue", Arg::Bool, nullptr},
    {"KX_CC_SetStringValue", KX_SIG("Ljava/lang/String;"), "KX_CC_SetStringValue", Arg::Object,
     "java/lang/String"},
    {"KX_CC_SetCommandValue", KX_SIG(""), "KX_CC_SetCommandValue", Arg::None, nullptr},
    {"KX_CC_GetIntValue", KX_SIG("Ljava/lang/Integer;"), "KX_CC_GetIntValueEx", Arg::Object,
     "java/lang/Integer"},
    {"KX_CC_GetIntValue", KX_SIG("L" KX_DEFINES "KXCC_INTVALUE;"), "KX_CC_GetIntValueEx", Arg::Object,
     KX_DEFINES "KXCC_INTVALUE"},
    {"KX_CC_GetEnumValue", KX_SIG("Ljava/lang/Integer;"), "KX_CC_GetEnumValue", Arg::Object,
     "java/lang/Integer"},
    {"KX_CC_GetEnumValue", KX_SIG("L" KX_DEFINES "KXCC_ENUMVALUE;"), "KX_CC_GetEnumValue", Arg::Object,
     KX_DEFINES "KXCC_ENUMVALUE"},
    {"KX_CC_GetFloatValue", KX_SIG("Ljava/lang/Float;"), "KX_CC_GetFloatValue", Arg::Object,
     "java/lang/Float"},
    {"KX_CC_GetFloatValue", KX_SIG("L" KX_DEFINES "KXCC_FLOATVALUE;"), "KX_CC_GetFloatValue", Arg::Object,
     KX_DEFINES "KXCC_FLOATVALUE"},
    {"KX_CC_GetBoolValue", KX_SIG("Ljava/lang/Boolean;"), "KX_CC_GetBoolValue", Arg::Object,
     "java/lang/Boolean"},
    {"KX_CC_GetBoolValueEx", KX_SIG("L" KX_DEFINES "KX_BOOL_VALUE_HOLDER;"), "KX_CC_GetBoolValue",
     Arg::Object, KX_DEFINES "KX_BOOL_VALUE_HOLDER"},
    {"KX_CC_GetStringValue", KX_SIG("L" KX_DEFINES "KXCC_STRINGVALUE;"), "KX_CC_GetStringValue", Arg::Object,
     KX_DEFINES "KXCC_STRINGVALUE"},
    {"KX_CC_GetEnumEntrySymbolic", KX_SIG("L" KX_DEFINES "KXCC_ENUMENTRY;"), "KX_CC_GetEnumEntrySymbolic",
     Arg::Object, KX_DEFINES "KXCC_ENUMENTRY"},
};

// Name and signature must both match, because the name alone is ambiguous: KX_CC_GetIntValue has
// one row for Integer and one for KXCC_INTVALUE.
const Method& Find(const char* name, const char* signature) {
    for (const Method& m : kMethods)
        if (std::strcmp(m.name, name) == 0 && std::strcmp(m.signature, signature) == 0) return m;
    // This marks the test as failed but does not stop it, so a reference to some row must still be
    // returned; the first one serves.
    ADD_FAILURE() << "no table row for " << name << signature;
    return kMethods[0];
}

class NodeValues : public FeatureFixture {
  protected:
    void SetUp() override {
        FeatureFixture::SetUp();
        // Clears what the test before left in the global record, before the overrides can use it.
        g_sdk = Sdk();
        InstallOverrides();
        handle = NewHandle(kSdkHandle);
    }

    // Calls `m`; a numeric third argument is `number`, an object one `object`.
    jint Call(const Method& m, jobject h, jstring name, jobject object, double number = 5) {
        // The arguments after the signature must agree with it in number and type, so each case
        // passes the JNI type that its signature letter names. The object is ignored unless the
        // row takes one, as is the number when it does.
        switch (m.third) {
            case Arg::None:
                return CallStatus(m.name, m.signature, h, name);
            case Arg::Long:
                // A double holds integers exactly only up to 2 to the 53rd, so wider values need a
                // call that bypasses this function, as SetIntValuePassesAllSixtyFourBits makes.
                return CallStatus(m.name, m.signature, h, name, static_cast<jlong>(number));
            case Arg::Int:
                return CallStatus(m.name, m.signature, h, name, static_cast<jint>(number));
            case Arg::Float:
                return CallStatus(m.name, m.signature, h, name, number);  // a float travels as a double
            case Arg::Bool:
                // A boolean travels as an int in a variable argument list; any nonzero number
                // becomes 1.
                return CallStatus(m.name, m.signature, h, name, static_cast<jint>(number != 0));
            case Arg::Object:
                return CallStatus(m.name, m.signature, h, name, object);
        }
        // Each Arg value returns above, so this line only gives the function a result on its last
        // path.
        return 0;
    }
    // For rows whose third argument is an object: handle and name are the valid ones that
    // ExpectOneCall looks for, and the default number goes unused.
    jint Call(const char* method, const char* signature, jobject object) {
        return Call(Find(method, signature), handle, Str(kNode), object);
    }

    // Runs the constructor itself, so the box is a new object and not one shared through valueOf.
    // C's variable arguments widen a float to double and a boolean to int, and NewObjectV reads
    // them back that way for F and Z; hence a caller passes 9.5 and not a jfloat.
    jobject NewBox(const char* cls, const char* ctorSignature, ...) {
        jclass c = FindClass(cls);
        va_list args;
        va_start(args, ctorSignature);
        jobject box = env->NewObjectV(c, env->GetMethodID(c, "<init>", ctorSignature), args);
        va_end(args);
        EXPECT_FALSE(env->ExceptionCheck());
        return box;
    }
    // The boxes start at 99, 9.5 and true, so that a zero written later can be told from no write
    // at all. They must not be shared ones, which the getters refuse. Records come straight from
    // their constructor, and a test sets the fields it wants to see change.
    jobject NewArgument(const char* cls) {
        if (std::strcmp(cls, "java/lang/String") == 0) return Str("Mono8");
        if (std::strcmp(cls, "java/lang/Integer") == 0) return NewInteger(99);
        if (std::strcmp(cls, "java/lang/Float") == 0) return NewBox(cls, "(F)V", 9.5);
        if (std::strcmp(cls, "java/lang/Boolean") == 0) return NewBox(cls, "(Z)V", JNI_TRUE);
        return NewObject(cls);
    }

    jfloat FloatField(jobject obj, const char* name) {
        return env->GetFloatField(obj, FieldId(obj, name, "F"));
    }
    bool BoolField(jobject obj, const char* name) {
        return env->GetBooleanField(obj, FieldId(obj, name, "Z")) != 0;
    }
    void SetLong(jobject obj, const char* name, jlong v) { env->SetLongField(obj, FieldId(obj, name, "J"), v); }
    void SetInt(jobject obj, const char* name, jint v) { env->SetIntField(obj, FieldId(obj, name, "I"), v); }
    void SetFloat(jobject obj, const char* name, jfloat v) {
        env->SetFloatField(obj, FieldId(obj, name, "F"), v);
    }
    void SetBool(jobject obj, const char* name, bool v) {
        env->SetBooleanField(obj, FieldId(obj, name, "Z"), v);
    }
    void SetString(jobject obj, const char* name, const char* v) {
        // A null v stores a Java null, which is not the same as an empty String.
        env->SetObjectField(obj, FieldId(obj, name, "Ljava/lang/String;"), v ? Str(v) : nullptr);
    }

    // The list's elements, each an Integer.
    std::vector<jint> Integers(jobject list) {
        jclass integer = FindClass("java/lang/Integer");
        jmethodID intValue = env->GetMethodID(integer, "intValue", "()I");
        std::vector<jint> out;
        // ForEachElement also checks that each element is an Integer and drops its local
        // reference, so a full list of supported values does not pile them up.
        ForEachElement(list, integer, [&](jobject element) {
            out.push_back(env->CallIntMethod(element, intValue));
            EXPECT_FALSE(env->ExceptionCheck());
        });
        return out;
    }

    // The SDK answers `status` after `fill` (none: it writes nothing).
    static void Answer(int status, std::function<void(void*)> fill = nullptr) {
        // Replaces the whole record, so calls, received, bits and text start afresh too. It does
        // not touch the emulator's own count: a test that repeats a call and then uses
        // ExpectOneCall must call KxEmu_Reset as well, while one that only calls Answer can check
        // just g_sdk.
        g_sdk = Sdk();
        g_sdk.status = status;
        g_sdk.fill = std::move(fill);
    }
    // This name hides the base class's version, so the qualified call is needed to reach it. It
    // ties each check to kSdkHandle and kNode.
    void ExpectOneCall(const char* sdk) { FeatureFixture::ExpectOneCall(g_sdk, sdk, kSdkHandle, kNode); }
};

// ---- Refusals ----

TEST_F(NodeValues, NullArgumentsAreRefusedBeforeTheSdkAndNothingIsWritten) {
    for (const Method& m : kMethods) {
        // Each row makes several Java objects; the frame releases them at the end of the pass.
        LocalFrame frame(env);
        SCOPED_TRACE(testing::Message() << m.name << m.signature);
        g_sdk = Sdk();
        // Stays null for rows with a primitive or no third argument, where Call ignores it.
        jobject third = m.objectClass != nullptr ? NewArgument(m.objectClass) : nullptr;
        EXPECT_EQ(Call(m, nullptr, Str(kNode), third), ERR_HANDLE);
        EXPECT_EQ(Call(m, nullptr, nullptr, nullptr), ERR_HANDLE) << "the Handle is tested first";
        // With a good Handle, the missing name is what gets refused, and with another status than
        // a missing Handle.
        EXPECT_EQ(Call(m, handle, nullptr, third), ERR_PARAMETER);
        // Only an object argument can be null; a primitive one has no such case.
        if (m.third == Arg::Object) {
            EXPECT_EQ(Call(m, handle, Str(kNode), nullptr), ERR_PARAMETER);
        }
        EXPECT_EQ(g_sdk.calls, 0);
        // The emulator's count is not reset between rows, so it also shows that no earlier row got
        // through to the same function.
        EXPECT_EQ(KxEmu_CallCount(m.sdk), 0u);
        // Only the Integer rows are looked at: their box began at 99, and none of the refused
        // calls may have changed it.
        if (m.objectClass != nullptr && std::strcmp(m.objectClass, "java/lang/Integer") == 0) {
            EXPECT_EQ(Int(third, "value"), 99) << "a refused call writes nothing";
        }
    }
}

TEST_F(NodeValues, SharedBoxesAreRefusedBeforeTheSdk) {
    // Integer.valueOf hands out the same object for small numbers, and Boolean.TRUE and FALSE are
    // single objects. Writing into one would change that value for everything in the JVM that uses
    // it, so the getters must refuse them.
    jclass boolean = FindClass("java/lang/Boolean");
    const struct {
        const char* signature;
        const char* method;
        jobject box;
    } cases[] = {
        {KX_SIG("Ljava/lang/Integer;"), "KX_CC_GetIntValue", CachedInteger(5)},
        {KX_SIG("Ljava/lang/Integer;"), "KX_CC_GetEnumValue", CachedInteger(5)},
        {KX_SIG("Ljava/lang/Boolean;"), "KX_CC_GetBoolValue",
         env->GetStaticObjectField(boolean, env->GetStaticFieldID(boolean, "TRUE", "Ljava/lang/Boolean;"))},
        {KX_SIG("Ljava/lang/Boolean;"), "KX_CC_GetBoolValue",
         env->GetStaticObjectField(boolean, env->GetStaticFieldID(boolean, "FALSE", "Ljava/lang/Boolean;"))},
    };
    // Two lookups must give one object; otherwise the cases would hold ordinary boxes and prove
    // nothing about shared ones.
    ASSERT_TRUE(env->IsSameObject(CachedInteger(5), CachedInteger(5))) << "5 is not in the Integer cache";
    // If KX_CC_GetIntValue let the cached 5 through, it would come to hold 1, which the last check
    // of this test would see.
    Answer(0, [](void* r) { static_cast<KXCC_INTVALUE*>(r)->curValue = 1; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(Call(c.method, c.signature, c.box), ERR_PARAMETER);
        // Nothing resets g_sdk inside the loop, so the zero covers the cases before this one too.
        EXPECT_EQ(g_sdk.calls, 0);
    }
    EXPECT_EQ(Int(CachedInteger(5), "value"), 5);
}

// ---- Setters ----

TEST_F(NodeValues, SettersHandTheSdkTheHandleNameAndValueAndReturnItsStatus) {
    // Each row gives a number or a String, and what must arrive. 12.5 is 1.5625 times 2 to the
    // 3rd, which as a 32-bit float is 0x41480000; -0.0 has only the sign bit set, 0x80000000.
    // String literals are split after a hex escape because the escape would otherwise swallow a
    // following letter that is also a hex digit, such as the b after \x80.
    const struct {
        const char* method;
        const char* signature;
        double number;       // a numeric value
        const char* string;  // a String value
        uint64_t bits;       // what a numeric SDK argument must hold
        const char* text;    // what a String SDK argument must hold
    } cases[] = {
        {"KX_CC_SetIntValue", KX_SIG("J"), -2, nullptr, 0xFFFFFFFFFFFFFFFEull, nullptr},
        {"KX_CC_SetEnumValue", KX_SIG("I"), 0x01080001, nullptr, 0x01080001u, nullptr},
        {"KX_CC_SetEnumValue", KX_SIG("I"), -1, nullptr, 0xFFFFFFFFu, nullptr},
        {"KX_CC_SetEnumValueByString", KX_SIG("Ljava/lang/String;"), 0, "Mono8", 0, "Mono8"},
        {"KX_CC_SetFloatValue", KX_SIG("F"), 12.5, nullptr, 0x41480000u, nullptr},
        {"KX_CC_SetFloatValue", KX_SIG("F"), -0.0, nullptr, 0x80000000u, nullptr},
        {"KX_CC_SetBoolValue", KX_SIG("Z"), 1, nullptr, 1, nullptr},
        {"KX_CC_SetBoolValue", KX_SIG("Z"), 0, nullptr, 0, nullptr},
        // Modified UTF-8 goes as it is: U+0000 as C0 80, a CJK character as three bytes.
        {"KX_CC_SetStringValue", KX_SIG("Ljava/lang/String;"), 0,
         "a\xC0\x80"
         "b \xE4\xB8\xAD",
         0,
         "a\xC0\x80"
         "b \xE4\xB8\xAD"},
        {"KX_CC_SetCommandValue", KX_SIG(""), 0, nullptr, 0, nullptr},
    };
    for (const auto& c : cases) {
        // Both answers must come back unchanged. kFailure has its top bit set, so it is negative
        // as a Java int.
        for (int status : {0, kFailure}) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << c.method << " " << (c.string ? c.string : "") << c.number
                                            << " status " << status);
            // Sets the emulator's call count back to zero, so that ExpectOneCall counts this pass
            // alone. The overrides and the answer are put in place after it.
            KxEmu_Reset();
            InstallOverrides();
            Answer(status);
            const Method& m = Find(c.method, c.signature);
            EXPECT_EQ(Call(m, handle, Str(kNode), c.string ? Str(c.string) : nullptr, c.number), status);
            ExpectOneCall(m.sdk);
            // Both fields are checked for each row: a numeric setter must leave text empty, a
            // String setter must leave bits at 0, and the command must leave both.
            EXPECT_EQ(g_sdk.bits, c.bits);
            EXPECT_EQ(g_sdk.text, c.text ? c.text : "");
        }
    }
}

// Beyond the table, whose numbers travel as doubles.
TEST_F(NodeValues, SetIntValuePassesAllSixtyFourBits) {
    // The first value spans 57 significant bits and would be rounded in a double; INT64_MAX would
    // round up to 2 to the 63rd, which no jlong holds. They are therefore passed straight to
    // CallStatus.
    const jlong values[] = {0x123456789ABCDEF0ll, INT64_MIN, INT64_MAX};
    for (jlong v : values) {
        SCOPED_TRACE(v);
        Answer(0);
        EXPECT_EQ(CallStatus("KX_CC_SetIntValue", KX_SIG("J"), handle, Str(kNode), v), 0);
        // Only g_sdk is checked here, because the loop does not reset the emulator's count.
        EXPECT_EQ(g_sdk.bits, static_cast<uint64_t>(v));
        EXPECT_EQ(g_sdk.name, kNode);
    }
}

// ---- Boxed getters and the boolean holder ----

TEST_F(NodeValues, BoxesReceiveTheCurrentValueWhateverTheSdkAnswers) {
    using Fill = std::function<void(void*)>;
    // type picks the reader for the box's field, and expected is a double because that holds any
    // jint, float or boolean exactly. The first row keeps the low half of 0x180000002, which is
    // 0x80000002, or -2147483646 as a Java int.
    const struct {
        const char* label;
        const char* method;
        const char* signature;
        const char* sdk;
        char type;  // of the box's "value"
        Fill fill;
        double expected;  // what "value" then holds
    } cases[] = {
        {"Integer takes the low 32 bits", "KX_CC_GetIntValue", KX_SIG("Ljava/lang/Integer;"),
         "KX_CC_GetIntValueEx", 'I',
         [](void* r) { static_cast<KXCC_INTVALUE*>(r)->curValue = 0x0000000180000002ll; },
         static_cast<double>(static_cast<jint>(0x80000002u))},
        {"enumeration current value", "KX_CC_GetEnumValue", KX_SIG("Ljava/lang/Integer;"),
         "KX_CC_GetEnumValue", 'I',
         [](void* r) {
             // Unsigned in the record but a signed int in Java: 0xFFFFFFFE reads as -2. The box
             // takes only this value.
             static_cast<KXCC_ENUMVALUE*>(r)->curValue = 0xFFFFFFFEu;
             static_cast<KXCC_ENUMVALUE*>(r)->nSupportedNum = 1;
         },
         -2},
        {"Float", "KX_CC_GetFloatValue", KX_SIG("Ljava/lang/Float;"), "KX_CC_GetFloatValue", 'F',
         [](void* r) { static_cast<KXCC_FLOATVALUE*>(r)->curValue = -3.25f; }, -3.25},
        {"Boolean", "KX_CC_GetBoolValue", KX_SIG("Ljava/lang/Boolean;"), "KX_CC_GetBoolValue", 'Z',
         [](void* r) { *static_cast<unsigned char*>(r) = 1; }, 1},
        {"Boolean from a byte other than 1", "KX_CC_GetBoolValue", KX_SIG("Ljava/lang/Boolean;"),
         "KX_CC_GetBoolValue", 'Z', [](void* r) { *static_cast<unsigned char*>(r) = 2; }, 1},
        {"holder", "KX_CC_GetBoolValueEx", KX_SIG("L" KX_DEFINES "KX_BOOL_VALUE_HOLDER;"),
         "KX_CC_GetBoolValue", 'Z', [](void* r) { *static_cast<unsigned char*>(r) = 1; }, 1},
    };
    for (const auto& c : cases) {
        // Each box starts nonzero (99, 9.5, true), so a failure is seen to write the zeroed record.
        for (bool fails : {false, true}) {
            LocalFrame frame(env);
            SCOPED_TRACE(testing::Message() << c.label << (fails ? ", SDK fails without writing" : ""));
            KxEmu_Reset();
            InstallOverrides();
            // An empty Fill leaves the record as the library zeroed it, so after a failure the box
            // must hold 0 or false instead of its starting value.
            Answer(fails ? kFailure : 0, fails ? Fill() : c.fill);
            const Method& m = Find(c.method, c.signature);
            jobject box = NewArgument(m.objectClass);
            // A Boolean from NewArgument is already true; the holder comes from its plain
            // constructor and has to be set.
            if (c.type == 'Z' && !env->IsInstanceOf(box, FindClass("java/lang/Boolean")))
                SetBool(box, "value", true);
            EXPECT_EQ(Call(m, handle, Str(kNode), box), fails ? kFailure : 0);
            ExpectOneCall(m.sdk);
            EXPECT_TRUE(AllZero(g_sdk.received)) << "the record must reach the SDK zero-filled";
            // On failure the row's own expectation does not apply: the zeroed record is what gets
            // written.
            double expected = fails ? 0 : c.expected;
            switch (c.type) {
                case 'I':
                    EXPECT_EQ(Int(box, "value"), static_cast<jint>(expected));
                    break;
                case 'F':
                    EXPECT_EQ(FloatField(box, "value"), static_cast<jfloat>(expected));
                    break;
                default:
                    EXPECT_EQ(BoolField(box, "value"), expected != 0);
            }
        }
    }
}

// ---- Record getters ----

TEST_F(NodeValues, IntegerRecordCarriesAllSixtyFourBitsOfEachField) {
    const char* sig = KX_SIG("L" KX_DEFINES "KXCC_INTVALUE;");
    KXCC_INTVALUE answer{};
    // Values that would not survive a cut to 32 bits where it matters: INT64_MAX would become -1,
    // INT64_MIN 0, and the increment of 2 to the 32nd 0 as well.
    answer.curValue = INT64_MAX;
    answer.max = -1;
    answer.min = INT64_MIN;
    answer.inc = 0x100000000ll;
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "SDK fails without writing" : "SDK answers");
        KxEmu_Reset();
        InstallOverrides();
        // The captures by reference hold because the getter calls this lambda inside the loop pass
        // that made it.
        Answer(fails ? kFailure : 0, [&](void* r) {
            if (!fails) *static_cast<KXCC_INTVALUE*>(r) = answer;
        });
        jobject record = NewObject(KX_DEFINES "KXCC_INTVALUE");
        // 77 is none of the expected results, so a field that the library skipped would show, on
        // failure as well as on success.
        for (const char* f : {"curValue", "max", "min", "inc"}) SetLong(record, f, 77);
        EXPECT_EQ(Call("KX_CC_GetIntValue", sig, record), fails ? kFailure : 0);
        ExpectOneCall("KX_CC_GetIntValueEx");
        // Comparing with a vector of the record's size checks the length as well as the zeros.
        EXPECT_EQ(g_sdk.received, std::vector<uint8_t>(sizeof(KXCC_INTVALUE), 0));
        EXPECT_EQ(Long(record, "curValue"), fails ? 0 : INT64_MAX);
        EXPECT_EQ(Long(record, "max"), fails ? 0 : -1);
        EXPECT_EQ(Long(record, "min"), fails ? 0 : INT64_MIN);
        EXPECT_EQ(Long(record, "inc"), fails ? 0 : 0x100000000ll);
    }
}

TEST_F(NodeValues, FloatRecordReceivesValueAndLimits) {
    const char* sig = KX_SIG("L" KX_DEFINES "KXCC_FLOATVALUE;");
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "SDK fails without writing" : "SDK answers");
        KxEmu_Reset();
        InstallOverrides();
        Answer(fails ? kFailure : 0, [fails](void* r) {
            if (fails) return;
            auto* v = static_cast<KXCC_FLOATVALUE*>(r);
            // All three values are exact in a 32-bit float, so the checks below can compare for
            // equality.
            v->curValue = 10000.5f;
            v->max = 1e6f;
            v->min = -15.25f;
        });
        jobject record = NewObject(KX_DEFINES "KXCC_FLOATVALUE");
        // A nonzero start, so that the zeros expected after a failure must have been written.
        for (const char* f : {"curValue", "max", "min"}) SetFloat(record, f, 7.5f);
        EXPECT_EQ(Call("KX_CC_GetFloatValue", sig, record), fails ? kFailure : 0);
        ExpectOneCall("KX_CC_GetFloatValue");
        EXPECT_TRUE(AllZero(g_sdk.received));
        EXPECT_EQ(FloatField(record, "curValue"), fails ? 0.0f : 10000.5f);
        EXPECT_EQ(FloatField(record, "max"), fails ? 0.0f : 1e6f);
        EXPECT_EQ(FloatField(record, "min"), fails ? 0.0f : -15.25f);
    }
}

TEST_F(NodeValues, EnumerationValuesAreAppendedToTheCallersList) {
    const char* sig = KX_SIG("L" KX_DEFINES "KXCC_ENUMVALUE;");
    std::vector<jint> all68;
    // The 1, 2, 3 and so on that the fill below writes wherever a case gives no value of its own;
    // it is what a full record must yield.
    for (jint i = 1; i <= KXCC_ENUM_SUPPORTED_MAX; ++i) all68.push_back(i);
    // The count of 1000 shows the limit: no more than KXCC_ENUM_SUPPORTED_MAX values are appended,
    // and Java's nSupportedNum holds that number, not 1000. 0xFFFFFFFF becomes -1 in an Integer.
    const struct {
        const char* label;
        uint32_t count;
        std::vector<uint32_t> values;  // from offset 8
        jint nSupportedNum;            // what Java then holds
        std::vector<jint> appended;    // after the 7 the list already held
    } cases[] = {
        {"three values, unsigned",
         3,
         {0x01080001u, 0x01100003u, 0xFFFFFFFFu},
         3,
         {0x01080001, 0x01100003, -1}},
        {"none: the list is untouched", 0, {0xDEADu}, 0, {}},
        {"a count beyond the record stops at its end", 1000, {}, KXCC_ENUM_SUPPORTED_MAX, all68},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        KxEmu_Reset();
        InstallOverrides();
        Answer(0, [&](void* r) {
            auto* v = static_cast<KXCC_ENUMVALUE*>(r);
            v->curValue = 0x01080001u;
            v->nSupportedNum = c.count;
            // The whole array is filled, whatever the count says. With three values the fourth
            // slot holds 4, so reading beyond the count would add a visible extra element; with a
            // count of 0, the 0xDEAD must not appear.
            for (uint32_t i = 0; i < KXCC_ENUM_SUPPORTED_MAX; ++i)
                v->supportValue[i] = i < c.values.size() ? c.values[i] : i + 1;
        });
        jobject record = NewObject(KX_DEFINES "KXCC_ENUMVALUE");
        // Fetched before the call, so that the last check can prove the library kept this very
        // list and did not put a new one in its place.
        jobject list = Obj(record, "supportValue", "Ljava/util/ArrayList;");
        ASSERT_NE(list, nullptr) << "the constructor makes the list";
        // An element already there shows whether the getter appends or clears: with three values
        // the result is 7 followed by those three.
        ListAdd(list, NewInteger(7));
        EXPECT_EQ(Call("KX_CC_GetEnumValue", sig, record), 0);
        ExpectOneCall("KX_CC_GetEnumValue");
        EXPECT_TRUE(AllZero(g_sdk.received));
        EXPECT_EQ(Int(record, "curValue"), 0x01080001);
        EXPECT_EQ(Int(record, "nSupportedNum"), c.nSupportedNum);
        std::vector<jint> expected{7};
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        EXPECT_EQ(Integers(list), expected);
        EXPECT_TRUE(env->IsSameObject(Obj(record, "supportValue", "Ljava/util/ArrayList;"), list));
    }
}

TEST_F(NodeValues, EnumerationRecordRepeatedFailedAndWithoutList) {
    const char* sig = KX_SIG("L" KX_DEFINES "KXCC_ENUMVALUE;");
    // Two supported values, used for the repeated call and again for the record without a list.
    auto two = [](void* r) {
        auto* v = static_cast<KXCC_ENUMVALUE*>(r);
        v->curValue = 5;
        v->nSupportedNum = 2;
        v->supportValue[0] = 5;
        v->supportValue[1] = 6;
    };
    jobject record = NewObject(KX_DEFINES "KXCC_ENUMVALUE");
    jobject list = Obj(record, "supportValue", "Ljava/util/ArrayList;");
    Answer(0, two);
    ASSERT_EQ(Call("KX_CC_GetEnumValue", sig, record), 0);
    ASSERT_EQ(Call("KX_CC_GetEnumValue", sig, record), 0);
    // The list doubles to four elements while nSupportedNum still says 2: the count describes the
    // last answer, not the list's length.
    EXPECT_EQ(Integers(list), (std::vector<jint>{5, 6, 5, 6})) << "a second call appends again";
    EXPECT_EQ(Int(record, "nSupportedNum"), 2);

    // A failed call overwrites the plain fields with zeros, but with a count of 0 it appends
    // nothing and leaves the four elements in place.
    Answer(kFailure);
    EXPECT_EQ(Call("KX_CC_GetEnumValue", sig, record), kFailure);
    EXPECT_EQ(Int(record, "curValue"), 0);
    EXPECT_EQ(Int(record, "nSupportedNum"), 0);
    EXPECT_EQ(Integers(list).size(), 4u);

    Answer(0, two);
    // 77 differs from the 0 left by the failed call and from the 5 the fill would give, so finding
    // it afterwards means that the refused call wrote nothing.
    SetInt(record, "curValue", 77);
    env->SetObjectField(record, FieldId(record, "supportValue", "Ljava/util/ArrayList;"), nullptr);
    EXPECT_EQ(Call("KX_CC_GetEnumValue", sig, record), ERR_PARAMETER);
    EXPECT_EQ(g_sdk.calls, 0) << "without a list the SDK is not asked";
    EXPECT_EQ(Int(record, "curValue"), 77);
}

TEST_F(NodeValues, StringValueIsCutBeforeInvalidUtf8AndNeverReadPastItsField) {
    const char* sig = KX_SIG("L" KX_DEFINES "KXCC_STRINGVALUE;");
    // The text ends before the first byte that modified UTF-8 does not allow, and nothing after
    // that is kept. In the third row C3 needs a continuation byte from 80 to BF, and 28 is not
    // one, so "ab" remains. The four-byte row is proper UTF-8, but modified UTF-8 has no four-byte
    // form, so only "A" is left. A maximum length of 0x100000040 keeps its low half, 0x40.
    const struct {
        const char* label;
        std::string bytes;  // written from offset 0; 256 bytes leave no terminator
        int64_t maxLength;
        std::string expected;
        jint expectedMaxLength;
    } cases[] = {
        {"plain", "Cam-01", 16, "Cam-01", 16},
        {"three-byte UTF-8 kept", "A\xE4\xB8\xAD", 64, "A\xE4\xB8\xAD", 64},
        {"invalid sequence cut",
         "ab\xC3\x28"
         "cd",
         64, "ab", 64},
        {"four-byte sequence cut",
         "A\xF0\x9F\x98\x80"
         "B",
         64, "A", 64},
        {"continuation byte first", "\x80xyz", 64, "", 64},
        {"255 bytes whole", std::string(255, 'x'), 255, std::string(255, 'x'), 255},
        {"256 bytes without a terminator", std::string(256, 'y'), 256, std::string(256, 'y'), 256},
        {"maximum length: its low 32 bits", "v", 0x100000040ll, "v", 0x40},
        {"maximum length -1", "v", -1, "v", -1},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        KxEmu_Reset();
        InstallOverrides();
        Answer(0, [&](void* r) {
            auto* v = static_cast<KXCC_STRINGVALUE*>(r);
            // No terminator is copied. Shorter texts end because the record came zero-filled; 256
            // bytes fill the field completely, and the reader has to stop by its size.
            std::memcpy(v->curValue, c.bytes.data(), c.bytes.size());
            v->maxLength = c.maxLength;
            std::memset(v->reserved, 'z', sizeof v->reserved);  // must not join a text of 256 bytes
        });
        jobject record = NewObject(KX_DEFINES "KXCC_STRINGVALUE");
        EXPECT_EQ(Call("KX_CC_GetStringValue", sig, record), 0);
        ExpectOneCall("KX_CC_GetStringValue");
        EXPECT_TRUE(AllZero(g_sdk.received));
        EXPECT_EQ(Text(record, "curValue"), c.expected);
        EXPECT_EQ(Int(record, "maxLength"), c.expectedMaxLength);
    }

    // The emulator is not reset for this part, so it checks the status and the fields but not the
    // call count.
    Answer(kFailure);
    jobject record = NewObject(KX_DEFINES "KXCC_STRINGVALUE");
    SetString(record, "curValue", "old");
    SetInt(record, "maxLength", 5);
    EXPECT_EQ(Call("KX_CC_GetStringValue", sig, record), kFailure);
    // The old text is replaced by an empty String and not left standing.
    EXPECT_EQ(Text(record, "curValue"), "") << "a failed call writes the zeroed record";
    EXPECT_EQ(Int(record, "maxLength"), 0);
}

TEST_F(NodeValues, EnumEntrySendsTheHoldersValueAndWritesBackNameAndValue) {
    const char* sig = KX_SIG("L" KX_DEFINES "KXCC_ENUMENTRY;");
    // The holder always goes in with 0x01080001. The first row has the SDK change it, to show that
    // the value is written back and not only read. In the third, E4 opens a three-byte sequence
    // that has just one of its two continuation bytes, so the name is cut before it.
    const struct {
        const char* label;
        int status;
        std::string symbolic;  // written at offset 4; 64 bytes leave no terminator
        uint32_t valueAfter;   // what the SDK leaves at offset 0
        std::string expected;
    } cases[] = {
        {"name and a changed value", 0, "Mono8", 0x02100014u, "Mono8"},
        {"64 bytes without a terminator", 0, std::string(64, 'S'), 0x01080001u, std::string(64, 'S')},
        {"invalid UTF-8 cut", 0, "Bayer\xE4\xB8", 0x01080001u, "Bayer"},
        {"failure without writing", kFailure, "", 0x01080001u, ""},
    };
    for (const auto& c : cases) {
        LocalFrame frame(env);
        SCOPED_TRACE(c.label);
        KxEmu_Reset();
        InstallOverrides();
        Answer(c.status, [&](void* r) {
            // The record then still holds the value that was sent, which is why the failure row
            // expects 0x01080001 and not 0, along with an empty name.
            if (c.status != 0) return;
            auto* e = static_cast<KXCC_ENUMENTRY*>(r);
            e->Value = c.valueAfter;
            std::memcpy(e->Symbolic, c.symbolic.data(), c.symbolic.size());
            // A name that fills all 64 bytes must not pick up any of these z's.
            std::memset(e->reserved, 'z', sizeof e->reserved);
        });
        jobject entry = NewObject(KX_DEFINES "KXCC_ENUMENTRY");
        SetInt(entry, "Value", 0x01080001);
        // Serves twice: the old name must not be sent to the SDK, and it must be gone after the
        // call, even a failed one.
        SetString(entry, "Symbolic", "old");
        EXPECT_EQ(Call("KX_CC_GetEnumEntrySymbolic", sig, entry), c.status);
        ExpectOneCall("KX_CC_GetEnumEntrySymbolic");
        // The expected input: zeros everywhere except Value, so a copied Symbolic or a stray
        // reserved byte would make the comparison fail.
        KXCC_ENUMENTRY sent{};
        sent.Value = 0x01080001u;
        EXPECT_EQ(g_sdk.received, BytesOf(sent)) << "only Value is set before the call";
        EXPECT_EQ(Text(entry, "Symbolic"), c.expected);
        EXPECT_EQ(Int(entry, "Value"), static_cast<jint>(c.valueAfter));
    }
}

}  // namespace
