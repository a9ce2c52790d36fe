// Load-time behaviour of the product library: JNI_OnLoad, the attach pair, the identity strings,
// the trace and the exception.
#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "core/status.h"
#include "core/trace.h"
#include "harness/jvm.h"

namespace {

using OnLoadFn = jint (*)(JavaVM*, void*);

// The product as the JVM loaded it (loading KxCameraControl runs System.loadLibrary).
void* ProductLibrary(JNIEnv* env) {
    env->FindClass(kxtest::kApiClass);
    jclass api = env->FindClass(kxtest::kApiClass);
    // Calling a static method makes the JVM initialize the class, and that is what loads the
    // library before dlopen looks for it.
    env->CallStaticObjectMethod(api, env->GetStaticMethodID(api, "KX_CC_GetSDKVersion", "()Ljava/lang/String;"));
    if (env->ExceptionCheck()) return nullptr;
    // RTLD_NOLOAD finds a library that is already in the process and returns null otherwise, so
    // the tests work on the JVM's own copy and cannot load a second one.
    return dlopen(KX_WRAPPER_PATH, RTLD_NOW | RTLD_NOLOAD);
}

// Stands in for the SDK's registration function. The members are static because the override is a
// plain function pointer; SetUp clears just the call count, so the other values last from one test
// to the next.
struct Registration {
    static inline int calls = 0;
    static inline KXCC_ATTACH_FN attach = nullptr;
    static inline KXCC_DETACH_FN detach = nullptr;
    static inline JavaVM* vm = nullptr;
    static inline int answer = 0;
    static int Record(KXCC_ATTACH_FN a, KXCC_DETACH_FN d, JavaVM* v) {
        ++calls;
        attach = a;
        detach = d;
        vm = v;
        return answer;
    }
};

class Library : public kxtest::JniTest {
protected:
    void SetUp() override {
        JniTest::SetUp();
        void* lib = ProductLibrary(env);
        ASSERT_NE(lib, nullptr);
        onLoad = reinterpret_cast<OnLoadFn>(dlsym(lib, "JNI_OnLoad"));
        ASSERT_NE(onLoad, nullptr);
        Registration::calls = 0;
        // Installed after the library is loaded, so the registration made while loading is not
        // counted. From here on, registrations come from the tests' direct calls to onLoad.
        KxEmu_Override_KX_CC_RegisterJavaAttachDetach(&Registration::Record);
    }
    OnLoadFn onLoad = nullptr;
};

TEST_F(Library, OnLoadAnswersJni14AndRegistersTheAttachPair) {
    // 0x10004 is JNI_VERSION_1_4. It is returned even for a null vm, where there is nothing to
    // register the pair with.
    EXPECT_EQ(onLoad(nullptr, nullptr), 0x10004);
    EXPECT_EQ(Registration::calls, 0) << "a null vm registers nothing";

    Registration::answer = KXCC_E_PARAMETER;  // a refused registration does not refuse the load
    EXPECT_EQ(onLoad(kxtest::Vm(), nullptr), 0x10004);
    EXPECT_EQ(Registration::calls, 1);
    EXPECT_EQ(Registration::vm, kxtest::Vm());
    ASSERT_NE(Registration::attach, nullptr);
    ASSERT_NE(Registration::detach, nullptr);
}

TEST_F(Library, AttachPairEntersAndLeavesTheJvm) {
    onLoad(kxtest::Vm(), nullptr);
    KXCC_ATTACH_FN attach = Registration::attach;
    KXCC_DETACH_FN detach = Registration::detach;
    // An attached thread gets its own env back.
    EXPECT_EQ(attach(kxtest::Vm()), env);
    EXPECT_EQ(attach(nullptr), nullptr);
    EXPECT_EQ(detach(nullptr), 0);

    // Filled in by the thread and read after join, which makes the access free of races. A JNIEnv
    // belongs to one thread, so this pointer must differ from the fixture's env.
    JNIEnv* threadEnv = nullptr;
    bool usable = false, detachedAfter = false;
    int secondDetach = -1;
    std::thread sdkThread([&] {
        threadEnv = attach(kxtest::Vm());
        usable = threadEnv != nullptr && threadEnv->FindClass("java/lang/String") != nullptr;
        EXPECT_EQ(detach(kxtest::Vm()), 0);
        JNIEnv* probe = nullptr;
        // GetEnv reports the thread's state without attaching it, so it can tell whether detach
        // took effect.
        detachedAfter = kxtest::Vm()->GetEnv(reinterpret_cast<void**>(&probe), JNI_VERSION_1_4) == JNI_EDETACHED;
        secondDetach = detach(kxtest::Vm());  // not attached any more: still 0
    });
    sdkThread.join();
    EXPECT_NE(threadEnv, nullptr);
    EXPECT_NE(threadEnv, env);
    EXPECT_TRUE(usable);
    EXPECT_TRUE(detachedAfter);
    EXPECT_EQ(secondDetach, 0);
}

TEST(LibraryFile, CarriesItsIdentityStrings) {
    std::ifstream in(KX_WRAPPER_PATH, std::ios::binary);
    // The extra parentheses around the first argument keep the line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The search includes the terminating zero, so a longer text that merely starts with one of
    // these, such as a version with another digit, does not match.
    for (const char* text : {"[LIB_INFO]FileName: libKxCameraControlWrapper.so", "[LIB_INFO]Version:1.0.1.0",
                             "[LIB_INFO]Description:BaseLine Build20241016"})
        EXPECT_NE(bytes.find(std::string(text) + '\0'), std::string::npos) << text;
}

TEST(Trace, LongTextsStayInTheirBuffersAndNothingIsPrinted) {
    // Far longer than a usual line buffer, and the second Long call doubles it to 40000
    // characters.
    std::string huge(20000, 'x');
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    kx::TraceSink(kx::Trace::Short, "%s %d", huge.c_str(), 1);
    kx::TraceSink(kx::Trace::Long, "%s%s", huge.c_str(), huge.c_str());
    kx::TraceSink(kx::Trace::Long, "Register Java AttachDetach  failed.");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(Library, ThrownExceptionCarriesCodeAndMessage) {
    kx::ThrowCameraControlException(env, kx::ERR_PARAMETER, "EnumDevices Failed!");
    // The exception is taken before any other JNI call, since most of them may not be made while
    // one is pending.
    jthrowable t = TakeException();
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(env->IsInstanceOf(t, FindClass("KxCameraControlWrapper/CameraControlException")));
    EXPECT_EQ(Int(t, "errCode"), static_cast<jint>(0x80000004));
    jclass cls = env->GetObjectClass(t);
    EXPECT_EQ(Utf(static_cast<jstring>(env->GetObjectField(t, env->GetFieldID(cls, "errMsg", "Ljava/lang/String;")))),
              "EnumDevices Failed!");
    // The text must be available through the standard getMessage as well as in the errMsg field,
    // so that ordinary Java logging shows it.
    jstring message = static_cast<jstring>(
        env->CallObjectMethod(t, env->GetMethodID(cls, "getMessage", "()Ljava/lang/String;")));
    ASSERT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(Utf(message), "EnumDevices Failed!");
}

}  // namespace
