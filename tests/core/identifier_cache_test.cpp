// Identifiers found once give the results of a lookup at every use: an object of exactly a known
// class is served from the cache, and one of a subclass that hides a field by the lookup by name,
// before and after the cache holds the known class's identifiers; every class looked up at load
// is one the Java API has.
#include <cstring>
#include <iterator>

#include "core/fields.h"
#include "harness/jvm.h"
#include "java_classes.h"
#include "kxemu/control.h"

namespace {

using namespace kxtest;

constexpr const char* kFrameInfo = KX_DEFINES "KX_FRAME_OUT_INFO";
constexpr const char* kHiding = "KxFixtures/HidingFrameInfo";
constexpr const char* kFetch = "(" KX_HANDLE_SIG "[BL" KX_DEFINES "KX_FRAME_OUT_INFO;I)I";

class IdentifierCache : public JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        kxemu::Override<KxEmu_Override_KX_CC_GetOneFrameTimeout>(
            [](void*, unsigned char*, unsigned int, KX_FRAME_OUT_INFO* info, unsigned int) {
                std::memset(info, 0, sizeof *info);
                info->frameLen = 1234;
                info->width = 77;
                info->frameNum = 9;
                return 0;
            });
    }
    jint Fetch(jobject info) {
        return CallStatus("KX_CC_GetOneFrameTimeout", kFetch, NewHandle(reinterpret_cast<void*>(0x40)),
                          env->NewByteArray(16), info, 0);
    }
    // A field as the named class declares it, whatever the object's own class hides.
    jint DeclaredInt(jobject obj, const char* cls, const char* name) {
        return env->GetIntField(obj, env->GetFieldID(FindClass(cls), name, "I"));
    }
    jshort DeclaredShort(jobject obj, const char* cls, const char* name) {
        return env->GetShortField(obj, env->GetFieldID(FindClass(cls), name, "S"));
    }
};

TEST_F(IdentifierCache, EveryClassLookedUpAtLoadExists) {
    ASSERT_GT(std::size(kx::ids::kJavaApiClasses), 1u);
    for (const char* name : kx::ids::kJavaApiClasses) {
        jclass cls = env->FindClass(name);
        EXPECT_NE(cls, nullptr) << name << " is not a class of the Java API";
        if (cls == nullptr) {
            env->ExceptionClear();
            continue;
        }
        env->DeleteLocalRef(cls);
    }
}

// Every record table names a class of the Java API and rows that class has, with their types: a
// table that did not would have its objects served by name, more slowly, and a wrong class name
// would show in no test of behaviour.
TEST_F(IdentifierCache, EveryRecordTableFindsItsFieldsOnItsClass) {
    for (const char* name : kx::FieldTable::Mismatched(env))
        ADD_FAILURE() << "a table of " << name << " does not match its class";
    EXPECT_EQ(TakeException(), nullptr);
}

TEST_F(IdentifierCache, ASubclassThatHidesAFieldIsServedByTheLookupByName) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "cache filled by the record class first" : "cache already filled");
        jobject plain = NewObject(kFrameInfo);
        ASSERT_EQ(Fetch(plain), 0);
        EXPECT_EQ(DeclaredInt(plain, kFrameInfo, "frameLen"), 1234);
        EXPECT_EQ(DeclaredShort(plain, kFrameInfo, "width"), 77);

        jobject hiding = NewObject(kHiding);
        ASSERT_EQ(Fetch(hiding), 0);
        // The lookup by name on the subclass finds its own fields; the hidden ones stay as made.
        EXPECT_EQ(DeclaredInt(hiding, kHiding, "frameLen"), 1234);
        EXPECT_EQ(DeclaredShort(hiding, kHiding, "width"), 77);
        EXPECT_EQ(DeclaredInt(hiding, kFrameInfo, "frameLen"), 0);
        EXPECT_EQ(DeclaredShort(hiding, kFrameInfo, "width"), 0);
        // A field the subclass does not hide is the inherited one either way.
        EXPECT_EQ(DeclaredInt(hiding, kFrameInfo, "frameNum"), 9);
    }
}

}  // namespace
