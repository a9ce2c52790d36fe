/*
 * Starts one JVM inside the test process and gives the JNI tests their fixture: setup and teardown
 * around each test, and helpers that build Java objects, read their fields and call static methods
 * of the API class. The VM is created on first use and stays for the whole process. Its printed
 * output passes through a hook that counts JNI warnings, and each test compares that count before
 * and after itself. A local frame opened in SetUp holds the references a test creates until
 * TearDown pops it. Java exceptions thrown by API calls stay pending until the test takes them.
 */
#include "harness/jvm.h"

#include <jvmti.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace kxtest {
namespace {

JavaVM* g_vm = nullptr;
// Guards g_pendingLine and g_warnings, since the JVM may print from several threads at once.
std::mutex g_outputMutex;
// Text after the last newline seen so far. The JVM may print a line in pieces: "WARNING in "
// followed by "native method\n" is joined here and counted as one warning.
std::string g_pendingLine;
unsigned g_warnings = 0;

// Everything the JVM prints comes through here: it is passed on to stderr and scanned for
// JNI warnings line by line.
jint JNICALL JvmPrintf(FILE* stream, const char* format, va_list args) {
    char text[8192];
    // vsnprintf consumes the list it is given, so it works on a copy and the caller's stays
    // usable.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    std::lock_guard<std::mutex> lock(g_outputMutex);
    // Text meant for stdout stays there; any other stream ends up on stderr.
    std::fputs(text, stream == stdout ? stdout : stderr);
    g_pendingLine += text;
    size_t end;
    while ((end = g_pendingLine.find('\n')) != std::string::npos) {
        std::string line = g_pendingLine.substr(0, end);
        // A line adds one to the count however many of these phrases it contains.
        if (line.find("WARNING in native method") != std::string::npos ||
            line.find("FATAL ERROR in native method") != std::string::npos ||
            line.find("handler modified") != std::string::npos || line.find("Handler was modified") != std::string::npos)
            ++g_warnings;
        g_pendingLine.erase(0, end + 1);
    }
    return n;
}

void CreateVm() {
    static std::string classPath = std::string("-Djava.class.path=") + KX_TEST_CLASSPATH;
    static std::string libraryPath = std::string("-Djava.library.path=") + KX_TEST_LIBDIR;
    JavaVMOption options[] = {
        {const_cast<char*>(classPath.c_str()), nullptr},
        {const_cast<char*>(libraryPath.c_str()), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-Xmx256m"), nullptr},
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&JvmPrintf)},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = sizeof options / sizeof options[0];
    args.options = options;
    // An option the VM does not know makes creation fail instead of being dropped silently, so the
    // tests cannot run without the JNI checks.
    args.ignoreUnrecognized = JNI_FALSE;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&g_vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) {
        std::fprintf(stderr, "cannot create the JVM\n");
        std::abort();
    }
}

}  // namespace

// call_once lets concurrent first callers wait for the same VM. The thread that creates it is
// attached to it by JNI_CreateJavaVM.
JavaVM* Vm() {
    static std::once_flag once;
    std::call_once(once, CreateVm);
    return g_vm;
}

JNIEnv* Env() {
    JNIEnv* env = nullptr;
    // GetEnv does not attach the calling thread: on an unattached one env stays null, which SetUp
    // turns into a test failure.
    Vm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4);
    return env;
}

unsigned JniWarningCount() {
    std::lock_guard<std::mutex> lock(g_outputMutex);
    return g_warnings;
}

jint JNICALL CountJniLocal(jvmtiHeapReferenceKind kind, const jvmtiHeapReferenceInfo*, jlong, jlong, jlong, jlong*,
                           jlong*, jint, void* count) {
    if (kind == JVMTI_HEAP_REFERENCE_JNI_LOCAL) ++*static_cast<int*>(count);
    return 0;  // roots only; what they refer to is not of interest
}

int LiveLocalReferences() {
    // Set up once for the process. A failure is remembered too, so later calls keep answering -1.
    static jvmtiEnv* const jvmti = [] {
        jvmtiEnv* e = nullptr;
        if (Vm()->GetEnv(reinterpret_cast<void**>(&e), JVMTI_VERSION_1_2) != JNI_OK) return e;
        jvmtiCapabilities caps{};
        // FollowReferences needs this capability, although nothing is tagged here.
        caps.can_tag_objects = 1;
        if (e->AddCapabilities(&caps) != JVMTI_ERROR_NONE) return static_cast<jvmtiEnv*>(nullptr);
        return e;
    }();
    if (jvmti == nullptr) {
        ADD_FAILURE() << "no JVMTI environment with can_tag_objects";
        return -1;
    }
    jvmtiHeapCallbacks callbacks{};
    callbacks.heap_reference_callback = CountJniLocal;
    int count = 0;
    // With no initial object the walk starts at the heap roots, where JNI local references are
    // reported. Because the callback returns 0, it goes no deeper.
    EXPECT_EQ(jvmti->FollowReferences(0, nullptr, nullptr, &callbacks, &count), JVMTI_ERROR_NONE);
    return count;
}

void JniTest::SetUp() {
    env = Env();
    ASSERT_NE(env, nullptr);
    KxEmu_Reset();
    ASSERT_EQ(env->PushLocalFrame(64), 0);
    // Read last, so that warnings printed during the setup are not charged to the test.
    warningsBefore_ = JniWarningCount();
}

void JniTest::TearDown() {
    // Taken first: a pending exception would otherwise carry over into the next test on this
    // thread.
    if (jthrowable pending = TakeException()) {
        ADD_FAILURE() << "test left a Java exception pending";
        (void)pending;
    }
    env->PopLocalFrame(nullptr);
    EXPECT_EQ(JniWarningCount(), warningsBefore_) << "the JVM printed JNI warnings during this test";
    KxEmu_Reset();
}

jclass JniTest::FindClass(const char* name) {
    jclass cls = env->FindClass(name);
    if (cls == nullptr) {
        env->ExceptionDescribe();
        ADD_FAILURE() << "class not found: " << name;
    }
    return cls;
}

jobject JniTest::NewObject(const char* name) {
    jclass cls = FindClass(name);
    if (cls == nullptr) return nullptr;
    jmethodID init = env->GetMethodID(cls, "<init>", "()V");
    jobject obj = env->NewObject(cls, init);
    EXPECT_FALSE(env->ExceptionCheck());
    return obj;
}

jobject JniTest::NewHandle(void* sdkHandle) {
    jobject h = NewObject(kHandleClass);
    jclass cls = env->GetObjectClass(h);
    // Going through uintptr_t keeps a 32-bit address from being sign-extended: 0x80000000 is
    // stored as 2147483648, not as a negative number.
    env->SetLongField(h, env->GetFieldID(cls, "handle", "J"),
                      static_cast<jlong>(reinterpret_cast<uintptr_t>(sdkHandle)));
    return h;
}

// The constructor makes a distinct object each time, so two boxes of 5 are equal but not
// identical.
jobject JniTest::NewInteger(jint v) {
    jclass cls = FindClass("java/lang/Integer");
    jobject box = env->NewObject(cls, env->GetMethodID(cls, "<init>", "(I)V"), v);
    EXPECT_FALSE(env->ExceptionCheck());
    return box;
}

// valueOf shares its boxes for -128 to 127: two calls with 5 give the same object.
jobject JniTest::CachedInteger(jint v) {
    jclass cls = FindClass("java/lang/Integer");
    jobject box = env->CallStaticObjectMethod(cls, env->GetStaticMethodID(cls, "valueOf", "(I)Ljava/lang/Integer;"), v);
    EXPECT_FALSE(env->ExceptionCheck());
    return box;
}

jfieldID JniTest::FieldId(jobject obj, const char* name, const char* sig) {
    jclass cls = env->GetObjectClass(obj);
    jfieldID id = env->GetFieldID(cls, name, sig);
    // Released at once, so that reading a field leaves no class reference for LiveLocalReferences
    // to count.
    env->DeleteLocalRef(cls);
    if (id == nullptr) {
        env->ExceptionClear();
        ADD_FAILURE() << "no field " << name << " " << sig;
    }
    return id;
}

jint JniTest::Int(jobject obj, const char* name) {
    return env->GetIntField(obj, FieldId(obj, name, "I"));
}
jshort JniTest::Short(jobject obj, const char* name) {
    return env->GetShortField(obj, FieldId(obj, name, "S"));
}
jlong JniTest::Long(jobject obj, const char* name) {
    return env->GetLongField(obj, FieldId(obj, name, "J"));
}

// The result is a new local reference, which the caller may delete or leave to the test's frame.
jobject JniTest::Obj(jobject obj, const char* name, const char* sig) {
    return env->GetObjectField(obj, FieldId(obj, name, sig));
}

// A null field reads as "<null>", by way of Utf.
std::string JniTest::Text(jobject obj, const char* name) {
    auto s = static_cast<jstring>(Obj(obj, name, "Ljava/lang/String;"));
    std::string text = Utf(s);
    env->DeleteLocalRef(s);
    return text;
}

std::vector<uint8_t> JniTest::Bytes(jobject array) {
    auto a = static_cast<jbyteArray>(array);
    std::vector<uint8_t> out(static_cast<size_t>(env->GetArrayLength(a)));
    if (!out.empty())
        env->GetByteArrayRegion(a, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(out.data()));
    return out;
}

jint JniTest::ListSize(jobject list) {
    jclass cls = FindClass("java/util/ArrayList");
    EXPECT_TRUE(env->IsInstanceOf(list, cls));
    jint n = env->CallIntMethod(list, env->GetMethodID(cls, "size", "()I"));
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(cls);
    return n;
}

// An index outside the list fails the test and leaves the Java exception pending.
jobject JniTest::ListGet(jobject list, jint i) {
    jclass cls = FindClass("java/util/ArrayList");
    jobject element = env->CallObjectMethod(list, env->GetMethodID(cls, "get", "(I)Ljava/lang/Object;"), i);
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(cls);
    return element;
}

void JniTest::ListAdd(jobject list, jobject element) {
    jclass cls = FindClass("java/util/ArrayList");
    env->CallBooleanMethod(list, env->GetMethodID(cls, "add", "(Ljava/lang/Object;)Z"), element);
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(cls);
}

std::string JniTest::CallStringMethod(jobject obj, const char* method) {
    jclass cls = env->GetObjectClass(obj);
    auto s = static_cast<jstring>(env->CallObjectMethod(obj, env->GetMethodID(cls, method, "()Ljava/lang/String;")));
    EXPECT_FALSE(env->ExceptionCheck());
    env->DeleteLocalRef(cls);
    std::string text = Utf(s);
    env->DeleteLocalRef(s);
    return text;
}

jstring JniTest::Str(const char* utf) { return env->NewStringUTF(utf); }

// The bytes are modified UTF-8: U+0000 arrives as C0 80, so the copy does not stop at an embedded
// zero character.
std::string JniTest::Utf(jstring s) {
    if (s == nullptr) return "<null>";
    const char* c = env->GetStringUTFChars(s, nullptr);
    std::string out(c);
    env->ReleaseStringUTFChars(s, c);
    return out;
}

// Clears the exception because most JNI functions must not be called while one is pending. The
// returned local reference remains usable for inspection.
jthrowable JniTest::TakeException() {
    jthrowable t = env->ExceptionOccurred();
    if (t != nullptr) env->ExceptionClear();
    return t;
}

// Expects an exception already cleared by TakeException, as the checks below make JNI calls
// themselves. The message must match exactly.
void JniTest::ExpectThrown(jthrowable thrown, jint code, const char* message) {
    ASSERT_NE(thrown, nullptr) << "no exception";
    ASSERT_TRUE(env->IsInstanceOf(thrown, FindClass(kExceptionClass)));
    EXPECT_EQ(Int(thrown, "errCode"), code);
    EXPECT_EQ(Text(thrown, "errMsg"), message);
}

jmethodID JniTest::ApiMethod(jclass api, const char* method, const char* signature) {
    jmethodID id = env->GetStaticMethodID(api, method, signature);
    if (id == nullptr) {
        env->ExceptionDescribe();
        ADD_FAILURE() << "no method " << method << signature;
    }
    return id;
}

// Arguments are read as the signature describes them, so a J parameter needs a jlong: a plain 0
// would be passed as an int. After a throw the result means nothing, and the exception has to be
// taken before the next call.
jint JniTest::CallInt(const char* method, const char* signature, ...) {
    jclass api = FindClass(kApiClass);
    jmethodID id = ApiMethod(api, method, signature);
    if (id == nullptr) return 0;
    va_list args;
    va_start(args, signature);
    jint r = env->CallStaticIntMethodV(api, id, args);
    va_end(args);
    env->ExceptionCheck();  // marks the call checked for -Xcheck:jni; a thrown exception stays pending
    return r;
}

// Like CallInt, but null stands for a missing method as well as for a null result; the missing
// method also fails the test.
jobject JniTest::CallObject(const char* method, const char* signature, ...) {
    jclass api = FindClass(kApiClass);
    jmethodID id = ApiMethod(api, method, signature);
    if (id == nullptr) return nullptr;
    va_list args;
    va_start(args, signature);
    jobject r = env->CallStaticObjectMethodV(api, id, args);
    va_end(args);
    env->ExceptionCheck();
    return r;
}

}  // namespace kxtest
