// The boxed getters: one 32-bit SDK result written into the int field "value" of an object the
// caller passes, a java.lang.Integer for the plain members and any such object for the Ex twins.
#include <cstdint>

#include "harness/jvm.h"
#include "kxemu/control.h"

namespace {

using namespace kxtest;

// Get only records this pointer and the tests compare it, so it need not point at anything real.
void* const kSdkHandle = reinterpret_cast<void*>(uintptr_t{0xCAFE0010u});
constexpr jint kOld = 77;  // what an output object holds before the call

// The SDK side of a getter: answers `status`, writing `value` first when `writes`.
struct Sdk {
    // The state is static because an override is a plain function pointer with no context
    // argument. Tests set it through Answer and read back calls and handle after the native has
    // run.
    static inline int calls = 0;
    static inline void* handle = nullptr;
    static inline bool writes = true;
    static inline unsigned int value = 0;
    static inline int status = 0;
    static int Get(void* h, unsigned int* out) {
        ++calls;
        handle = h;
        // With writes false, *out keeps whatever the native put there before the call, so the test
        // can see what the native stores when the SDK fills in nothing.
        if (writes) *out = value;
        return status;
    }
    // Clears the recorded call as well as setting the reply, so a count checked afterwards covers
    // the calls made since this point.
    static void Answer(int s, bool w, unsigned int v) {
        calls = 0;
        handle = nullptr;
        status = s;
        writes = w;
        value = v;
    }
};

// Decides both the JNI signature of the native and the kind of object NewHolder builds for it.
enum class Holder { Integer, AnyObject };
// Says what a failed SDK call does to the holder. Always stores the native's result even then,
// while OnSuccess leaves the old number in place.
enum class Writes { Always, OnSuccess };

// A row ties a Java native to the SDK function beneath it. An Ex row repeats the override and sdk
// of its plain twin, so both reach the same emulated function and share its call counter. The
// twelve plain rows come first and the Ex rows follow in the same order, which puts the first Ex
// row at index 12; SharedBoxesAreRefusedAndUnsharedOnesWritten relies on that index.
const struct Getter {
    const char* name;
    // Installs a replacement for the SDK function. The tests pass Sdk::Get, whose signature this
    // parameter must match.
    void (*override)(int (*)(void*, unsigned int*));
    // The name under which KxEmu_CallCount counts calls. For an Ex row it differs from name,
    // because the twins share one SDK function.
    const char* sdk;
    Holder holder;
    Writes writes;
} kGetters[] = {
    {"KX_GIGE_GetGvspTimeout", KxEmu_Override_KX_GIGE_GetGvspTimeout, "KX_GIGE_GetGvspTimeout", Holder::Integer, Writes::Always},
    {"KX_GIGE_GetResendMaxRetryTimes", KxEmu_Override_KX_GIGE_GetResendMaxRetryTimes, "KX_GIGE_GetResendMaxRetryTimes", Holder::Integer, Writes::Always},
    {"KX_GIGE_GetResendTimeInterval", KxEmu_Override_KX_GIGE_GetResendTimeInterval, "KX_GIGE_GetResendTimeInterval", Holder::Integer, Writes::Always},
    {"KX_CC_GetUpgradeProcess", KxEmu_Override_KX_CC_GetUpgradeProcess, "KX_CC_GetUpgradeProcess", Holder::Integer, Writes::Always},
    {"KX_CC_GetValidImageNum", KxEmu_Override_KX_CC_GetValidImageNum, "KX_CC_GetValidImageNum", Holder::Integer, Writes::Always},
    {"KX_USB_GetSyncTimeOut", KxEmu_Override_KX_USB_GetSyncTimeOut, "KX_USB_GetSyncTimeOut", Holder::Integer, Writes::OnSuccess},
    {"KX_GIGE_GetGvcpTimeout", KxEmu_Override_KX_GIGE_GetGvcpTimeout, "KX_GIGE_GetGvcpTimeout", Holder::Integer, Writes::OnSuccess},
    {"KX_GIGE_GetRetryGvcpTimes", KxEmu_Override_KX_GIGE_GetRetryGvcpTimes, "KX_GIGE_GetRetryGvcpTimes", Holder::Integer, Writes::OnSuccess},
    {"KX_CAML_GetDeviceBaudrate", KxEmu_Override_KX_CAML_GetDeviceBaudrate, "KX_CAML_GetDeviceBaudrate", Holder::Integer, Writes::OnSuccess},
    {"KX_CAML_GetSupportBaudrates", KxEmu_Override_KX_CAML_GetSupportBaudrates, "KX_CAML_GetSupportBaudrates", Holder::Integer, Writes::OnSuccess},
    {"KX_USB_GetTransferSize", KxEmu_Override_KX_USB_GetTransferSize, "KX_USB_GetTransferSize", Holder::Integer, Writes::OnSuccess},
    {"KX_USB_GetTransferWays", KxEmu_Override_KX_USB_GetTransferWays, "KX_USB_GetTransferWays", Holder::Integer, Writes::OnSuccess},
    {"KX_GIGE_GetGvspTimeoutEx", KxEmu_Override_KX_GIGE_GetGvspTimeout, "KX_GIGE_GetGvspTimeout", Holder::AnyObject, Writes::Always},
    {"KX_GIGE_GetResendMaxRetryTimesEx", KxEmu_Override_KX_GIGE_GetResendMaxRetryTimes, "KX_GIGE_GetResendMaxRetryTimes", Holder::AnyObject, Writes::Always},
    {"KX_GIGE_GetResendTimeIntervalEx", KxEmu_Override_KX_GIGE_GetResendTimeInterval, "KX_GIGE_GetResendTimeInterval", Holder::AnyObject, Writes::Always},
    {"KX_CC_GetUpgradeProcessEx", KxEmu_Override_KX_CC_GetUpgradeProcess, "KX_CC_GetUpgradeProcess", Holder::AnyObject, Writes::Always},
    {"KX_CC_GetValidImageNumEx", KxEmu_Override_KX_CC_GetValidImageNum, "KX_CC_GetValidImageNum", Holder::AnyObject, Writes::Always},
    {"KX_USB_GetSyncTimeOutEx", KxEmu_Override_KX_USB_GetSyncTimeOut, "KX_USB_GetSyncTimeOut", Holder::AnyObject, Writes::Always},
    {"KX_GIGE_GetGvcpTimeoutEx", KxEmu_Override_KX_GIGE_GetGvcpTimeout, "KX_GIGE_GetGvcpTimeout", Holder::AnyObject, Writes::Always},
    {"KX_GIGE_GetRetryGvcpTimesEx", KxEmu_Override_KX_GIGE_GetRetryGvcpTimes, "KX_GIGE_GetRetryGvcpTimes", Holder::AnyObject, Writes::Always},
    {"KX_CAML_GetDeviceBaudrateEx", KxEmu_Override_KX_CAML_GetDeviceBaudrate, "KX_CAML_GetDeviceBaudrate", Holder::AnyObject, Writes::Always},
    {"KX_CAML_GetSupportBaudratesEx", KxEmu_Override_KX_CAML_GetSupportBaudrates, "KX_CAML_GetSupportBaudrates", Holder::AnyObject, Writes::Always},
    {"KX_USB_GetTransferSizeEx", KxEmu_Override_KX_USB_GetTransferSize, "KX_USB_GetTransferSize", Holder::AnyObject, Writes::Always},
    {"KX_USB_GetTransferWaysEx", KxEmu_Override_KX_USB_GetTransferWays, "KX_USB_GetTransferWays", Holder::AnyObject, Writes::Always},
};

const char* Signature(Holder h) {
    // The literals are joined at compile time, so KX_HANDLE_SIG has to be a string literal macro.
    // The two results differ in the type of the output parameter.
    return h == Holder::Integer ? "(" KX_HANDLE_SIG "Ljava/lang/Integer;)I" : "(" KX_HANDLE_SIG "Ljava/lang/Object;)I";
}

// Runs the kGetters rows through the Java natives with Sdk::Get standing in for the SDK. A test
// scripts the reply with Sdk::Answer, builds a holder that contains kOld, makes the call, and then
// compares the status, the call counts and the holder's field.
class BoxedGetters : public JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        // Made once per test, outside the frames opened in the loops, because later rows use it
        // again.
        handle = NewHandle(kSdkHandle);
        Sdk::Answer(0, true, 0);
    }

    // A fresh holder with the value kOld; a FieldBag for the Ex members.
    jobject NewHolder(Holder h) {
        if (h == Holder::Integer) return NewInteger(kOld);
        jobject bag = NewObject("KxFixtures/FieldBag");
        jclass cls = env->GetObjectClass(bag);
        env->SetIntField(bag, env->GetFieldID(cls, "value", "I"), kOld);
        // The second int field gets the same old number, so a native that picked the wrong int
        // field would show up as a change in i.
        env->SetIntField(bag, env->GetFieldID(cls, "i", "I"), kOld);
        return bag;
    }

    jint Call(const Getter& g, jobject h, jobject out) { return CallStatus(g.name, Signature(g.holder), h, out); }

    // `out` given to `g` is refused with `expected` before the SDK is reached, and no exception is left.
    void ExpectRefused(const Getter& g, jobject h, jobject out, jint expected) {
        // The counter is compared with its earlier reading and not with 0, because twin rows and
        // earlier calls add to the same count.
        unsigned int before = KxEmu_CallCount(g.sdk);
        Sdk::calls = 0;
        EXPECT_EQ(Call(g, h, out), expected);
        EXPECT_EQ(KxEmu_CallCount(g.sdk), before) << g.sdk << " was called";
        EXPECT_EQ(Sdk::calls, 0);
    }

    // Boolean.TRUE and Boolean.FALSE are shared by the whole JVM, and their field named value is a
    // boolean, not an int.
    jobject StaticBoolean(const char* name) {
        jclass cls = FindClass("java/lang/Boolean");
        return env->GetStaticObjectField(cls, env->GetStaticFieldID(cls, name, "Ljava/lang/Boolean;"));
    }

    jobject handle = nullptr;
};

// The handle is checked ahead of the output: with both null the answer is ERR_HANDLE, and
// ERR_PARAMETER appears once the handle is good.
TEST_F(BoxedGetters, NullHandleAndNullOutputAreRefusedBeforeTheSdk) {
    for (const Getter& g : kGetters) {
        LocalFrame frame(env);
        SCOPED_TRACE(g.name);
        // Installed even though no call is expected, so that one slipping through would raise
        // Sdk::calls.
        g.override(Sdk::Get);
        jobject out = NewHolder(g.holder);
        ExpectRefused(g, kNoObject, out, ERR_HANDLE);
        EXPECT_EQ(Int(out, "value"), kOld);
        ExpectRefused(g, kNoObject, kNoObject, ERR_HANDLE);
        ExpectRefused(g, handle, kNoObject, ERR_PARAMETER);
    }
}

TEST_F(BoxedGetters, ValueIsWrittenAsTheRowSaysAndTheStatusPassesThrough) {
    // 0xDEADBEEF is above the largest jint, so the first answer also shows that the 32 bits are
    // stored unchanged, as -559038737. The two failures differ in whether the SDK wrote a value
    // before it returned its status.
    const struct {
        const char* what;
        int status;
        bool sdkWrites;
        unsigned int sdkValue;
    } answers[] = {
        {"success", 0, true, 0xDEADBEEFu},
        {"failure, nothing written", static_cast<int>(0x80001234u), false, 0},
        {"failure after writing", 1, true, 0x55u},
    };
    for (const Getter& g : kGetters) {
        SCOPED_TRACE(g.name);
        g.override(Sdk::Get);
        for (const auto& a : answers) {
            LocalFrame frame(env);
            SCOPED_TRACE(a.what);
            Sdk::Answer(a.status, a.sdkWrites, a.sdkValue);
            // A new holder for each answer puts 77 back in the field, so a value stored by the
            // previous answer cannot be taken for this one's.
            jobject out = NewHolder(g.holder);
            unsigned int before = KxEmu_CallCount(g.sdk);
            EXPECT_EQ(Call(g, handle, out), a.status);
            EXPECT_EQ(KxEmu_CallCount(g.sdk), before + 1);
            EXPECT_EQ(Sdk::handle, kSdkHandle);
            // A failed call stores what the SDK left in a local that starts at 0.
            jint expected = a.status == 0 || g.writes == Writes::Always
                                ? static_cast<jint>(a.sdkWrites ? a.sdkValue : 0)
                                : kOld;
            // For "failure after writing" an Always row ends with 0x55, which is 85, and an
            // OnSuccess row still holds 77. For "failure, nothing written" the same rows end with
            // 0 and 77.
            EXPECT_EQ(Int(out, "value"), expected);
            if (g.holder == Holder::AnyObject) {
                EXPECT_EQ(Int(out, "i"), kOld) << "only value is written";
            }
        }
        LocalFrame frame(env);
        // 9 differs from both kOld and 0, so finding it in the holder proves that the SDK's value
        // arrived.
        Sdk::Answer(0, true, 9);
        jobject out = NewHolder(g.holder);
        EXPECT_EQ(Call(g, NewHandle(nullptr), out), 0);
        EXPECT_EQ(Sdk::calls, 1) << "a Handle holding 0 is handed on, not refused";
        // Answer sets handle to null too, so it is the count checked above that tells a call with
        // a null handle from no call.
        EXPECT_EQ(Sdk::handle, nullptr);
        EXPECT_EQ(Int(out, "value"), 9);
    }
}

TEST_F(BoxedGetters, SharedBoxesAreRefusedAndUnsharedOnesWritten) {
    const Getter& plain = kGetters[0];
    const Getter& ex = kGetters[12];
    // Stops the test if rows were added or moved so that index 12 no longer names the Ex twin of
    // row 0.
    ASSERT_STREQ(ex.name, "KX_GIGE_GetGvspTimeoutEx");
    plain.override(Sdk::Get);
    Sdk::Answer(0, true, 0xDEADBEEFu);

    jobject cached = CachedInteger(5);
    // Two requests for 5 must give the same object, or the refusals below would not be about a
    // shared box.
    ASSERT_TRUE(env->IsSameObject(cached, CachedInteger(5))) << "5 is not in the Integer cache";
    for (const Getter* g : {&plain, &ex}) {
        SCOPED_TRACE(g->name);
        ExpectRefused(*g, handle, cached, ERR_PARAMETER);
        EXPECT_EQ(Int(CachedInteger(5), "value"), 5) << "the shared 5 was changed";
    }
    // Tried with the Ex member alone, since the plain signature takes a java.lang.Integer.
    for (const char* constant : {"TRUE", "FALSE"}) {
        SCOPED_TRACE(constant);
        ExpectRefused(ex, handle, StaticBoolean(constant), ERR_PARAMETER);
    }

    for (const Getter* g : {&plain, &ex}) {
        SCOPED_TRACE(g->name);
        // Holds the same number as the cached box, so accepting it shows that the refusal depends
        // on which object is passed and not on its value.
        jobject unshared = NewInteger(5);
        EXPECT_EQ(Call(*g, handle, unshared), 0);
        EXPECT_EQ(Int(unshared, "value"), static_cast<jint>(0xDEADBEEFu));
        // The cached 5 is read once more, because a write that landed in the shared box would
        // change that number for all Java code using the cache.
        EXPECT_EQ(Int(CachedInteger(5), "value"), 5);
    }
}

TEST_F(BoxedGetters, ExHolderWithoutAnIntValueIsRefusedBeforeTheSdk) {
    // java.lang.Object has no fields at all. Plain rows are skipped below because a
    // java.lang.Integer has its int value field.
    const char* const holders[] = {"KxFixtures/NoValue", "java/lang/Object"};
    for (const Getter& g : kGetters) {
        if (g.holder != Holder::AnyObject) continue;
        SCOPED_TRACE(g.name);
        g.override(Sdk::Get);
        for (const char* cls : holders) {
            LocalFrame frame(env);
            SCOPED_TRACE(cls);
            ExpectRefused(g, handle, NewObject(cls), ERR_PARAMETER);
        }
    }
}

}  // namespace
