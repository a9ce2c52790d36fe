// Enum bridging: getnValue conversions, EnumConstantByValue and EnumValueByName.
#include <string>

#include "core/enums.h"
#include "core/status.h"
#include "harness/jvm.h"

namespace {

// Written with slashes because it serves both as the FindClass name and as the part between L and
// ; in signatures.
constexpr const char* kLevel = "KxFixtures/Level";

// Runs the kx enum functions against the Java fixture enums. Constant fetches the inputs by name,
// and NameOf turns a constant that was found back into text for comparison.
class Enums : public kxtest::JniTest {
protected:
    jobject Constant(const char* cls, const char* name) {
        jclass c = FindClass(cls);
        // An enum constant is a static field of the enum's own type, so Level gives
        // "LKxFixtures/Level;".
        std::string sig = std::string("L") + cls + ";";
        jobject constant = env->GetStaticObjectField(c, env->GetStaticFieldID(c, name, sig.c_str()));
        // Released here because RepeatedScansLeaveNoLocalReferences counts references around its
        // calls to this helper. The constant itself is the caller's to delete.
        env->DeleteLocalRef(c);
        return constant;
    }
    std::string NameOf(jobject constant) {
        // Uses Enum.name(), which is final, and not toString(), which an enum may override.
        jclass e = FindClass("java/lang/Enum");
        auto name = static_cast<jstring>(
            env->CallObjectMethod(constant, env->GetMethodID(e, "name", "()Ljava/lang/String;")));
        EXPECT_FALSE(env->ExceptionCheck());
        return Utf(name);
    }
};

TEST_F(Enums, ConstantByValueFindsTheFirstMatchAndNegativeValues) {
    jclass level = FindClass(kLevel);
    struct Case {
        uint64_t carrier;
        const char* expected;  // null: no constant carries it
    } cases[] = {
        {1, "LOW"},                      // LOW and AGAIN both carry 1: declaration order wins
        {0x00000000FFFFFFFFull, "MINUS"},  // -1 zero-extended, as GetFieldValue reads it
        {0x7FFFFFFF, "TOP"},
        {0xFFFFFFFFFFFFFFFFull, nullptr},  // both halves must match
        {42, nullptr},
    };
    for (const Case& c : cases) {
        // 42 and the all-ones carrier have no match, so the answer is null. A match comes back as
        // a local reference.
        jobject found = kx::EnumConstantByValue(env, level, kLevel, "value", "I", c.carrier);
        if (c.expected == nullptr) {
            EXPECT_EQ(found, nullptr) << c.carrier;
        } else {
            ASSERT_NE(found, nullptr) << c.carrier;
            EXPECT_EQ(NameOf(found), c.expected);
        }
    }
}

// Runs on SDK threads that never return to Java, so a scan must leave no reference behind.
TEST_F(Enums, RepeatedScansLeaveNoLocalReferences) {
    jclass level = FindClass(kLevel);
    ASSERT_EQ(env->PushLocalFrame(16), 0);
    // Counted inside the new frame and after FindClass, so neither level nor the frame itself
    // shows up as a difference.
    int before = kxtest::LiveLocalReferences();
    for (int i = 0; i < 200; ++i) {
        // No constant carries 42, so this covers a scan without a result, and the next call covers
        // one that finds its constant.
        EXPECT_EQ(kx::EnumConstantByValue(env, level, kLevel, "value", "I", 42), nullptr);
        jobject top = kx::EnumConstantByValue(env, level, kLevel, "value", "I", 0x7FFFFFFF);
        ASSERT_NE(top, nullptr);
        // The constant found is the one reference a scan hands to its caller. It must be deleted
        // here, or the final count would rise by 200.
        env->DeleteLocalRef(top);
        jobject minus = Constant(kLevel, "MINUS");
        EXPECT_EQ(kx::EnumValueByName(env, level, kLevel, "value", "I", minus), 0xFFFFFFFFull);
        env->DeleteLocalRef(minus);
    }
    EXPECT_EQ(kxtest::LiveLocalReferences(), before);
    env->PopLocalFrame(nullptr);
}

TEST_F(Enums, ValueByNameMatchesNamesNotValues) {
    jclass level = FindClass(kLevel);
    // LOW carries 1 as well, so this shows only that AGAIN is found. The unknown name further down
    // is what separates matching by name from matching by value.
    EXPECT_EQ(kx::EnumValueByName(env, level, kLevel, "value", "I", Constant(kLevel, "AGAIN")), 1u);
    EXPECT_EQ(kx::EnumValueByName(env, level, kLevel, "value", "I", Constant(kLevel, "TOP")), 0x7FFFFFFFu);
    // A constant of another enum whose name Level does not have.
    jobject broken = Constant("KxFixtures/Faulty", "BROKEN");
    // 0 stands for "no such name", so the result alone cannot tell this from a constant whose
    // value is 0.
    EXPECT_EQ(kx::EnumValueByName(env, level, kLevel, "value", "I", broken), 0u);
}

TEST_F(Enums, LongClassNameStillGivesABoundedSignature) {
    std::string name(600, 'x');
    jclass level = FindClass(kLevel);
    // The class passed is the real Level and just the name is wrong, so the failure comes from the
    // signature built out of that name.
    EXPECT_EQ(kx::EnumConstantByValue(env, level, name.c_str(), "value", "I", 1), nullptr);
    EXPECT_NE(TakeException(), nullptr);  // values() with that signature does not exist
}

TEST_F(Enums, GetnValueConversionStatuses) {
    int32_t v = 0;
    EXPECT_EQ(kx::EnumToSdk(env, kLevel, Constant(kLevel, "MINUS"), &v), 0);
    EXPECT_EQ(v, -1);
    // A marker that the refused conversions must leave alone, checked once both have run.
    v = 99;
    EXPECT_EQ(kx::EnumToSdk(env, kLevel, nullptr, &v), kx::ERR_PARAMETER);
    EXPECT_EQ(kx::EnumToSdk(env, "KxFixtures/NoSuchEnum", Constant(kLevel, "LOW"), &v), kx::ERR_PARAMETER);
    EXPECT_EQ(TakeException(), nullptr) << "a missing class is answered with a status, not an exception";
    EXPECT_EQ(v, 99);

    // An exception thrown by getnValue stays pending for the Java caller.
    EXPECT_EQ(kx::EnumToSdk(env, "KxFixtures/Faulty", Constant("KxFixtures/Faulty", "BROKEN"), &v), kx::ERR_UNKNOWN);
    // Taken before IsInstanceOf and FindClass, since JNI permits very few calls while an exception
    // is pending.
    jthrowable thrown = TakeException();
    ASSERT_NE(thrown, nullptr);
    EXPECT_TRUE(env->IsInstanceOf(thrown, FindClass("java/lang/IllegalStateException")));

    // No class name is passed in this form, so it has to work from the constant. A null one
    // therefore gives ERR_PARAMETER.
    EXPECT_EQ(kx::EnumToSdkOwnClass(env, Constant(kLevel, "TOP"), &v), 0);
    EXPECT_EQ(v, 0x7FFFFFFF);
    EXPECT_EQ(kx::EnumToSdkOwnClass(env, nullptr, &v), kx::ERR_PARAMETER);
}

TEST_F(Enums, FieldFormReadsTheRecordField) {
    jobject record = NewObject("KxFixtures/EnumHolder");
    int32_t v = 0;
    EXPECT_EQ(kx::EnumFieldToSdk(env, kLevel, record, "level", &v), kx::ERR_PARAMETER);  // null field
    jclass cls = env->GetObjectClass(record);
    // Fills in the field that was null for the first call, so the two results differ through the
    // field's content alone.
    env->SetObjectField(record, env->GetFieldID(cls, "level", "LKxFixtures/Level;"), Constant(kLevel, "MINUS"));
    EXPECT_EQ(kx::EnumFieldToSdk(env, kLevel, record, "level", &v), 0);
    EXPECT_EQ(v, -1);
}

}  // namespace
