// ./kx soak: a million frames through the image callbacks of two emulated cameras, with an event
// per frame and a thread of feature calls beside them, in ten rounds that each end with the
// handles destroyed. After every round it measures the resident memory, the Java heap after full
// collections and the library's global references (its own debug counter, looked up in
// libKxCameraControlWrapper.so), and at the end compares the last tenth with the first.
#include <dlfcn.h>
#include <jni.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Growth allowed from the first round to the last. The Java heap is fixed and touched up front,
// so resident memory moves only with native allocations; what remains is the JIT's code cache
// and the allocator's arenas settling, a few hundred KiB once the first round has warmed up. A
// leak of 8 bytes per frame would add 7 MiB over the nine rounds between, so 4 MiB still tells
// it. The heap after full collections varies by a few KiB; 1 MiB is a byte per frame.
constexpr long kResidentTolerance = 4L << 20;
constexpr long kHeapTolerance = 1L << 20;
// The fetch waves: 64 threads at a time each fetch three 12 MiB frames and end, twenty times.
// A buffer that outlived its thread would leave hundreds of MiB behind; what remains after the
// first wave is the JVM's thread bookkeeping.
constexpr int kFetchWaves = 20, kFetchThreads = 64, kFetchesPerThread = 3;
constexpr int kFetchWidth = 4096, kFetchHeight = 3072;
constexpr long kFetchTolerance = 32L << 20;

std::mutex g_outputMutex;
std::string g_line;
unsigned g_jniWarnings = 0;

jint JNICALL JvmPrintf(FILE* stream, const char* format, va_list args) {
    char text[8192];
    int n = std::vsnprintf(text, sizeof text, format, args);
    std::lock_guard<std::mutex> lock(g_outputMutex);
    std::fputs(text, stream == stdout ? stdout : stderr);
    for (g_line += text; g_line.find('\n') != std::string::npos; g_line.erase(0, g_line.find('\n') + 1)) {
        std::string line = g_line.substr(0, g_line.find('\n'));
        if (line.find("WARNING in native method") != std::string::npos ||
            line.find("FATAL ERROR in native method") != std::string::npos ||
            line.find("handler modified") != std::string::npos || line.find("Handler was modified") != std::string::npos)
            ++g_jniWarnings;
    }
    return n;
}

long (*g_liveGlobalRefs)() = nullptr;

jlong JNICALL LiveGlobalRefs(JNIEnv*, jclass) {
    return g_liveGlobalRefs();
}

long ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr || std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
    if (f != nullptr) std::fclose(f);
    return resident * sysconf(_SC_PAGESIZE);
}

double Mib(long bytes) {
    return static_cast<double>(bytes) / (1 << 20);
}

JNIEnv* CreateVm() {
    static std::string classPath = std::string("-Djava.class.path=") + KX_SOAK_CLASSPATH;
    static std::string libraryPath = std::string("-Djava.library.path=") + KX_SOAK_LIBDIR;
    JavaVMOption options[] = {
        {const_cast<char*>(classPath.c_str()), nullptr},
        {const_cast<char*>(libraryPath.c_str()), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-Xms128m"), nullptr},
        {const_cast<char*>("-Xmx128m"), nullptr},
        {const_cast<char*>("-XX:+AlwaysPreTouch"), nullptr},
        {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&JvmPrintf)},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = sizeof options / sizeof options[0];
    args.options = options;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
    return env;
}

bool Failed(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    std::fprintf(stderr, "soak: %s threw\n", what);
    return true;
}

// The library loads with the API class; its counter is then looked up in it, not in this program.
bool FindCounter(JNIEnv* env, jclass soak) {
    jclass api = env->FindClass("KxCameraControlWrapper/KxCameraControl");
    if (api == nullptr ||
        env->GetStaticMethodID(api, "KX_CC_GetSDKVersion", "()Ljava/lang/String;") == nullptr)
        return !Failed(env, "loading the library") && false;
    void* library = dlopen(KX_SOAK_WRAPPER, RTLD_NOW | RTLD_NOLOAD);
    if (library == nullptr) {
        std::fprintf(stderr, "soak: %s is not loaded: %s\n", KX_SOAK_WRAPPER, dlerror());
        return false;
    }
    g_liveGlobalRefs = reinterpret_cast<long (*)()>(dlsym(library, "KxWrapperLiveGlobalRefs"));
    if (g_liveGlobalRefs == nullptr) {
        std::fprintf(stderr, "soak: no KxWrapperLiveGlobalRefs in %s\n", KX_SOAK_WRAPPER);
        return false;
    }
    JNINativeMethod method{const_cast<char*>("liveGlobalRefs"), const_cast<char*>("()J"),
                           reinterpret_cast<void*>(&LiveGlobalRefs)};
    return env->RegisterNatives(soak, &method, 1) == 0;
}

struct Sample {
    long resident, heap, refs;
    jlong counts[7];  // frames, events, feature calls and failures, irregular, exceptions, references held
    double seconds;
};

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int rounds = 10;
    const jint perCamera = static_cast<jint>(frames / rounds / 2);
    JNIEnv* env = CreateVm();
    if (env == nullptr) {
        std::fprintf(stderr, "soak: cannot create the JVM\n");
        return 1;
    }
    jclass soak = env->FindClass("KxSoak");
    if (soak == nullptr || !FindCounter(env, soak)) return Failed(env, "setting up"), 1;
    jmethodID round = env->GetStaticMethodID(soak, "round", "(III)[J");
    jmethodID heap = env->GetStaticMethodID(soak, "heapAfterGc", "()J");
    jmethodID init = env->GetStaticMethodID(env->FindClass("KxCameraControlWrapper/KxCameraControl"),
                                            "KX_CC_Initialize", "()I");
    if (round == nullptr || heap == nullptr || init == nullptr) return Failed(env, "looking up"), 1;
    env->CallStaticIntMethod(env->FindClass("KxCameraControlWrapper/KxCameraControl"), init);
    if (Failed(env, "KX_CC_Initialize")) return 1;

    const long refsAtStart = g_liveGlobalRefs();
    std::printf(
        "soak: %d rounds of 2 cameras x %d frames of 64 x 48 Mono8, an event per frame, feature calls "
        "beside\n",
        rounds, perCamera);
    std::printf("%5s %9s %9s %9s %8s %9s %11s %8s %6s %6s\n", "round", "frames", "events", "features",
                "seconds", "frames/s", "resident", "heap", "held", "after");
    std::vector<Sample> samples;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        auto counts = static_cast<jlongArray>(env->CallStaticObjectMethod(soak, round, perCamera, 64, 48));
        if (Failed(env, "a round")) return 1;
        Sample s{};
        s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        env->GetLongArrayRegion(counts, 0, 7, s.counts);
        env->DeleteLocalRef(counts);
        s.heap = env->CallStaticLongMethod(soak, heap);
        if (Failed(env, "heapAfterGc")) return 1;
        s.resident = ResidentBytes();
        s.refs = g_liveGlobalRefs();
        samples.push_back(s);
        std::printf("%5d %9lld %9lld %9lld %8.1f %9.0f %7.1f MiB %4.1f MiB %6lld %6ld\n", r + 1,
                    static_cast<long long>(s.counts[0]), static_cast<long long>(s.counts[1]),
                    static_cast<long long>(s.counts[2]), s.seconds, s.counts[0] / s.seconds, Mib(s.resident),
                    Mib(s.heap), static_cast<long long>(s.counts[6]), s.refs);
        std::fflush(stdout);
    }

    jmethodID waves = env->GetStaticMethodID(soak, "fetchWaves", "(IIIII)[J");
    if (waves == nullptr) return Failed(env, "looking up fetchWaves"), 1;
    auto fetched = static_cast<jlongArray>(env->CallStaticObjectMethod(
        soak, waves, kFetchWaves, kFetchThreads, kFetchesPerThread, kFetchWidth, kFetchHeight));
    if (Failed(env, "the fetch waves")) return 1;
    jlong fetch[3];
    env->GetLongArrayRegion(fetched, 0, 3, fetch);
    env->DeleteLocalRef(fetched);
    std::printf("fetch waves: %d x %d threads x %d frames of %d x %d Mono8; resident %.1f MiB after the first, "
                "%.1f MiB after the last\n",
                kFetchWaves, kFetchThreads, kFetchesPerThread, kFetchWidth, kFetchHeight, Mib(fetch[0]), Mib(fetch[1]));

    const Sample &first = samples.front(), &last = samples.back();
    int passed = 0, failed = 0;
    auto check = [&](bool ok, const std::string& what) {
        (ok ? passed : failed)++;
        std::printf("%s  %s\n", ok ? "ok    " : "FAILED", what.c_str());
    };
    long long delivered = 0, events = 0, featureFailures = 0, irregular = 0, exceptions = 0;
    for (const Sample& s : samples) {
        delivered += s.counts[0];
        events += s.counts[1];
        featureFailures += s.counts[3];
        irregular += s.counts[4];
        exceptions += s.counts[5];
    }
    check(delivered >= frames / rounds / 2 * 2 * rounds, std::to_string(delivered) + " frames delivered");
    check(events > 0 && irregular == 0 && exceptions == 0,
          std::to_string(events) + " events; " + std::to_string(irregular) +
              " frames or events out of order, " + std::to_string(exceptions) + " exception callbacks");
    check(featureFailures == 0, std::to_string(featureFailures) + " feature calls failed");
    check(last.resident - first.resident <= kResidentTolerance,
          "resident memory from the first tenth to the last: " +
              std::to_string(Mib(last.resident - first.resident)) + " MiB (at most " +
              std::to_string(Mib(kResidentTolerance)) + ")");
    check(last.heap - first.heap <= kHeapTolerance, "Java heap after GC from the first tenth to the last: " +
                                                        std::to_string((last.heap - first.heap) / 1024) +
                                                        " KiB (at most " +
                                                        std::to_string(kHeapTolerance / 1024) + ")");
    check(last.refs == refsAtStart, "global references of the library: " + std::to_string(refsAtStart) +
                                        " at the start, " + std::to_string(last.refs) + " at the end");
    check(fetch[2] == 0, std::to_string(fetch[2]) + " fetches of the fetch waves failed");
    check(fetch[1] - fetch[0] <= kFetchTolerance,
          "resident memory from the first fetch wave to the last: " + std::to_string(Mib(fetch[1] - fetch[0])) +
              " MiB (at most " + std::to_string(Mib(kFetchTolerance)) + ")");
    check(g_jniWarnings == 0, std::to_string(g_jniWarnings) + " JNI warnings");
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
