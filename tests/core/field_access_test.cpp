// The 64-bit field carrier, the text conversions and CopyValidUtf8.
#include <cstdlib>
#include <cstring>

#include "core/fields.h"
#include "harness/jvm.h"

namespace {

using kxtest::JniTest;

// Gives each test a new FieldBag. Values are set through plain JNI and read through kx, or the
// other way round, so the functions under test are not used to check themselves.
class FieldAccess : public JniTest {
protected:
    void SetUp() override {
        // The base class goes first because the lines after it already need env.
        JniTest::SetUp();
        bag = NewObject("KxFixtures/FieldBag");
        cls = env->GetObjectClass(bag);
    }
    // The signature must match the declared type exactly. On a mismatch GetFieldID returns null
    // and leaves NoSuchFieldError pending.
    jfieldID Id(const char* name, const char* sig) { return env->GetFieldID(cls, name, sig); }
    jobject bag = nullptr;
    jclass cls = nullptr;
};

// Narrow integers are zero-extended into the carrier, so a short of -1 reads as 0xFFFF and not as
// 64 one bits. Floating-point fields give their IEEE bit pattern: 1.0f is 0x3F800000.
TEST_F(FieldAccess, ReadWidensEachSignature) {
    env->SetIntField(bag, Id("i", "I"), -1);
    env->SetShortField(bag, Id("s", "S"), -1);
    env->SetByteField(bag, Id("b", "B"), -1);
    env->SetBooleanField(bag, Id("z", "Z"), JNI_TRUE);
    env->SetCharField(bag, Id("c", "C"), 0xFFFE);
    env->SetLongField(bag, Id("j", "J"), -2);
    env->SetFloatField(bag, Id("f", "F"), 1.0f);
    env->SetDoubleField(bag, Id("d", "D"), 1.0);
    struct Case {
        const char *name, *sig;
        uint64_t expected;
    } cases[] = {
        {"i", "I", 0x00000000FFFFFFFFull}, {"s", "S", 0xFFFF},          {"b", "B", 0xFF},
        {"z", "Z", 1},                     {"c", "C", 0xFFFE},          {"j", "J", 0xFFFFFFFFFFFFFFFEull},
        {"f", "F", 0x3F800000},            {"d", "D", 0x3FF0000000000000ull},
        {"i", "II", 0},  // one-letter signatures match only whole
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kx::GetFieldValue(env, bag, c.name, c.sig), c.expected) << c.name << " " << c.sig;
        // The pending error would otherwise affect the JNI calls of any case added after this one.
        if (env->ExceptionCheck()) env->ExceptionClear();  // "II" names no field
    }
}

TEST_F(FieldAccess, WriteNarrowsToTheFieldWidth) {
    // The low 16 bits, 0xABCD, are kept, which as a short is -21555.
    kx::SetFieldValue(env, bag, "s", "S", 0x12345678ABCDull);
    EXPECT_EQ(env->GetShortField(bag, Id("s", "S")), static_cast<jshort>(0xABCD));
    kx::SetFieldValue(env, bag, "i", "I", 0xFFFFFFFF80000001ull);
    EXPECT_EQ(env->GetIntField(bag, Id("i", "I")), static_cast<jint>(0x80000001));
    // The low byte is 0xFF, so the field reads -1 and the ninth bit is dropped.
    kx::SetFieldValue(env, bag, "b", "B", 0x1FF);
    EXPECT_EQ(env->GetByteField(bag, Id("b", "B")), -1);
    // The low byte of 0x101 is 1, hence JNI_TRUE.
    kx::SetFieldValue(env, bag, "z", "Z", 0x101);
    EXPECT_EQ(env->GetBooleanField(bag, Id("z", "Z")), JNI_TRUE);
    kx::SetFieldValue(env, bag, "c", "C", 0x10041);
    EXPECT_EQ(env->GetCharField(bag, Id("c", "C")), 0x41);
    // The carrier holds raw bits, so the float goes through FloatBits. Converting the number
    // itself to an integer would lose the sign and the fraction.
    kx::SetFieldValue(env, bag, "f", "F", kx::FloatBits(-2.5f));
    EXPECT_EQ(env->GetFloatField(bag, Id("f", "F")), -2.5f);
    kx::SetFieldValue(env, bag, "d", "D", kx::DoubleBits(1e300));
    EXPECT_EQ(env->GetDoubleField(bag, Id("d", "D")), 1e300);
    kx::SetFieldValue(env, bag, "j", "J", 0x8000000000000001ull);
    EXPECT_EQ(env->GetLongField(bag, Id("j", "J")), static_cast<jlong>(0x8000000000000001ull));
    jstring s = Str("x");
    kx::SetObjectFieldValue(env, bag, "str", "Ljava/lang/String;", s);
    EXPECT_TRUE(env->IsSameObject(env->GetObjectField(bag, Id("str", "Ljava/lang/String;")), s));
}

TEST_F(FieldAccess, ObjectReadIsTheReferenceZeroExtended) {
    jstring s = Str("abc");
    env->SetObjectField(bag, Id("str", "Ljava/lang/String;"), s);
    uint64_t carrier = kx::GetFieldValue(env, bag, "str", "Ljava/lang/String;");
    // Matters where pointers have 32 bits: a sign-extended reference would exceed UINTPTR_MAX.
    // With 64-bit pointers it holds for any carrier.
    EXPECT_LE(carrier, static_cast<uint64_t>(UINTPTR_MAX));
    EXPECT_TRUE(env->IsSameObject(reinterpret_cast<jobject>(static_cast<uintptr_t>(carrier)), s));
}

TEST(CopyValidUtf8, CopiesWholeSequencesAndStopsAtTheFirstBadOne) {
    struct Case {
        // Some literals are split because a hex escape takes in every hex digit that follows:
        // without the break, the B after \xAD would become part of the escape.
        const char* src;
        uint32_t limit;
        uint32_t expected;
        const char* copied;
        // True when the copy stopped at a sequence it could not take, and a zero was put there.
        // Reaching the end of the source or the limit adds no zero, so the caller has to provide
        // it.
        bool terminated;
    } cases[] = {
        {"abc", 10, 3, "abc", false},
        {"abc", 2, 2, "ab", false},
        {"A\xE4\xB8\xAD" "B", 5, 5, "A\xE4\xB8\xAD" "B", false},
        {"A\xE4\xB8\xAD" "B", 3, 1, "A", true},          // a three-byte sequence cut by the limit
        {"A\xF0\x9F\x98\x80", 10, 1, "A", true},        // four-byte sequences are refused
        {"A\xC3\x28", 10, 1, "A", true},                // lead byte without its continuation
        {"\x80" "abc", 10, 0, "", true},                // continuation where a lead is due
        {"\xC3\xA9", 10, 2, "\xC3\xA9", false},
        {"\xC0\x80", 10, 2, "\xC0\x80", false},         // overlong forms pass as they stand
    };
    for (const Case& c : cases) {
        char dest[16];
        // 0x55 is not in any of the sources, so a byte that still holds it was not written.
        std::memset(dest, 0x55, sizeof dest);
        EXPECT_EQ(kx::CopyValidUtf8(dest, c.src, c.limit), c.expected) << c.src;
        EXPECT_EQ(std::memcmp(dest, c.copied, c.expected), 0) << c.src;
        EXPECT_EQ(dest[c.expected], c.terminated ? '\0' : 0x55) << c.src;
        // The longest result is 5 bytes, so this looks at dest[6] at most and stays within the 16.
        EXPECT_EQ(dest[c.expected + 1], 0x55) << "written past the stop: " << c.src;
    }
}

TEST(CopyValidUtf8, NullDestinationAndEmptyInputsWriteNothing) {
    // A null destination turns the call into a length count with the same rules: 4 of 6 bytes by
    // the limit, then 2 by the end of the source.
    EXPECT_EQ(kx::CopyValidUtf8(nullptr, "abcdef", 4), 4u);
    EXPECT_EQ(kx::CopyValidUtf8(nullptr, "ab", 4), 2u);
    EXPECT_EQ(kx::CopyValidUtf8(nullptr, nullptr, 4), 0u);
    char dest[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(kx::CopyValidUtf8(dest, "", 4), 0u);
    EXPECT_EQ(kx::CopyValidUtf8(dest, "abc", 0), 0u);
    // Neither the empty source nor the zero limit wrote even a terminator.
    EXPECT_EQ(dest[0], 'x');
}

TEST_F(FieldAccess, GbkConversion) {
    char* gbk = kx::JavaStringToGbk(env, Str("\xE4\xB8\xAD\xE6\x96\x87"));  // two CJK characters
    ASSERT_NE(gbk, nullptr);
    EXPECT_EQ(std::memcmp(gbk, "\xD6\xD0\xCE\xC4", 5), 0);  // four GBK bytes and the zero
    std::free(gbk);
    // Starts as true so that the false checked below must have been written by the call. An empty
    // string gives null just as a failure could, and this flag tells them apart.
    bool failed = true;
    EXPECT_EQ(kx::JavaStringToGbk(env, Str(""), &failed), nullptr);
    EXPECT_FALSE(failed);
}

TEST_F(FieldAccess, CopyStringFieldStaysInsideItsField) {
    char field[8];
    std::memset(field, 0, sizeof field);
    kx::CopyStringField(env, bag, "str", field, sizeof field);  // null String: nothing copied
    // Compares the full 8 bytes, zeros included, where a C string comparison would stop at the
    // first.
    EXPECT_EQ(std::string(field, sizeof field), std::string(8, '\0'));

    env->SetObjectField(bag, Id("str", "Ljava/lang/String;"), Str("abcd"));
    kx::CopyStringField(env, bag, "str", field, sizeof field);
    EXPECT_STREQ(field, "abcd");

    // 6 ASCII bytes then a two-byte character: it does not fit in 7 bytes and is left out whole.
    char guarded[10];
    std::memset(guarded, 0, sizeof guarded);
    // Two bytes past the 8 given as the field size, there to reveal a write beyond its end.
    guarded[8] = guarded[9] = 0x55;
    env->SetObjectField(bag, Id("str", "Ljava/lang/String;"), Str("abcdef\xC3\xA9xyz"));
    // One of the 8 bytes is kept for the zero, which leaves 7. Six letters and the two-byte
    // character need 8, so the copy ends after "abcdef".
    kx::CopyStringField(env, bag, "str", guarded, 8);
    EXPECT_STREQ(guarded, "abcdef");
    EXPECT_EQ(guarded[8], 0x55);

    kx::CopyStringField(env, nullptr, "str", field, sizeof field);  // traced, no JNI call
}

}  // namespace
