// Bench-only JNI helper (class KxBench.Native): the floors the benchmark compares the binding with,
// and the emulator's own figures with no Java in the way. Never part of the product library.
#include <dlfcn.h>
#include <jni.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "kxcc.h"
#include "kxemu/control.h"

namespace {

using Clock = std::chrono::steady_clock;

int64_t ElapsedNs(Clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since).count();
}

struct Plan {
    int64_t warmupNs;
    int64_t batchNs;
    int batches;
};

// What a timed loop hands back: nanoseconds per operation of each batch, and the calls that failed.
struct Samples {
    std::vector<double> ns;
    double failures = 0;
    int firstStatus = 0;

    void Count(int status) {
        if (status == 0) return;
        if (failures == 0) firstStatus = status;
        ++failures;
    }
};

// The method of the Java harness (Timing.time): grow the batch during warm-up until one run fills
// half a batch, scale it to a whole batch, then time fixed batches.
template <typename Op>
void TimeBatches(const Plan& p, Samples& s, Op&& op) {
    auto run = [&](int64_t n) {
        auto t0 = Clock::now();
        for (int64_t i = 0; i < n; ++i) op();
        return ElapsedNs(t0);
    };
    int64_t n = 1, t;
    auto start = Clock::now();
    for (;;) {
        t = run(n);
        bool full = t >= p.batchNs / 2;
        if (full && ElapsedNs(start) >= p.warmupNs) break;
        if (!full) n *= 2;
    }
    n = std::max<int64_t>(1,
                          static_cast<int64_t>(static_cast<double>(n) * p.batchNs / std::max<int64_t>(t, 1)));
    s.failures = 0;  // warm-up calls do not count
    for (int b = 0; b < p.batches; ++b) s.ns.push_back(static_cast<double>(run(n)) / static_cast<double>(n));
}

// Samples, then the failure count and the first failing status: the layout KxBench.Samples reads.
jdoubleArray ToJava(JNIEnv* env, const Samples& s) {
    std::vector<double> out(s.ns);
    out.push_back(s.failures);
    out.push_back(static_cast<double>(s.firstStatus));
    jdoubleArray array = env->NewDoubleArray(static_cast<jsize>(out.size()));
    if (array != nullptr) env->SetDoubleArrayRegion(array, 0, static_cast<jsize>(out.size()), out.data());
    return array;
}

Plan PlanOf(jlong warmupNs, jlong batchNs, jint batches) {
    return Plan{static_cast<int64_t>(warmupNs), static_cast<int64_t>(batchNs), std::max<jint>(batches, 1)};
}

void* SdkHandle(jlong handle) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}

// Four source buffers used in turn, as the emulator serves frames from four prepared images, so the
// baseline copy meets the same cache traffic as a delivered frame.
std::vector<std::vector<jbyte>> SourceRing(size_t size) {
    std::vector<std::vector<jbyte>> ring(4, std::vector<jbyte>(size));
    for (size_t k = 0; k < ring.size(); ++k)
        for (size_t i = 0; i < size; ++i) ring[k][i] = static_cast<jbyte>(i + 3 * k);
    return ring;
}

// Feature functions are looked up at run time, so the helper loads against an SDK without them too.
template <typename Fn>
Fn SdkFunction(const char* name) {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&KxEmu_Reset), &info) == 0 || info.dli_fname == nullptr)
        return nullptr;
    void* lib = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (lib == nullptr) return nullptr;
    void* symbol = dlsym(lib, name);
    dlclose(lib);  // drops only the reference NOLOAD took; the product keeps the SDK loaded
    return reinterpret_cast<Fn>(symbol);
}

struct FrameCounter {
    std::atomic<uint64_t> frames{0};
    std::atomic<unsigned> sink{0};
};

// The plain SDK callback: one byte read, one frame counted. Only the producer thread writes.
void CountFrame(unsigned char* frame, KX_FRAME_OUT_INFO* info, void* user) {
    auto* c = static_cast<FrameCounter*>(user);
    if (info->frameLen > 0) c->sink.store(frame[info->frameLen - 1], std::memory_order_relaxed);
    c->frames.store(c->frames.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

// Kinds of emulatorCalls; KxBench.Native names the same numbers.
enum CallKind {
    kOneFrame = 0,
    kBgr = 1,
    kImageBuffer = 2,
    kSetFloat = 3,
    kGetInt = 4,
    kGetEnum = 5,
    kEnumDevices = 6
};

}  // namespace

extern "C" {

// Floors of a JNI call, shaped like the feature calls they stand beside.
JNIEXPORT jint JNICALL Java_KxBench_Native_emptySetFloat(JNIEnv*, jclass, jobject, jstring, jfloat) {
    return 0;
}
JNIEXPORT jint JNICALL Java_KxBench_Native_emptyGetValue(JNIEnv*, jclass, jobject, jstring, jobject) {
    return 0;
}

JNIEXPORT jint JNICALL Java_KxBench_Native_frameOutInfoSize(JNIEnv*, jclass) {
    return static_cast<jint>(sizeof(KX_FRAME_OUT_INFO));
}
JNIEXPORT jint JNICALL Java_KxBench_Native_frameOutSize(JNIEnv*, jclass) {
    return static_cast<jint>(sizeof(KX_FRAME_OUT));
}

// The least any binding does per frame: SetByteArrayRegion of `size` bytes into one Java array of
// that size, on a native thread attached to the JVM as the SDK's acquisition thread is.
JNIEXPORT jdoubleArray JNICALL Java_KxBench_Native_copyOnAttachedThread(JNIEnv* env, jclass, jint size,
                                                                        jlong warmupNs, jlong batchNs,
                                                                        jint batches) {
    JavaVM* vm = nullptr;
    if (size <= 0 || env->GetJavaVM(&vm) != JNI_OK) return ToJava(env, Samples{});
    Plan plan = PlanOf(warmupNs, batchNs, batches);
    Samples samples;
    std::thread copier([&] {
        JNIEnv* t = nullptr;
        JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("bench-copy"), nullptr};
        if (vm->AttachCurrentThread(reinterpret_cast<void**>(&t), &args) != JNI_OK) return;
        auto ring = SourceRing(static_cast<size_t>(size));
        jbyteArray array = t->NewByteArray(size);
        if (array != nullptr) {
            unsigned k = 0;
            TimeBatches(plan, samples, [&] { t->SetByteArrayRegion(array, 0, size, ring[k++ & 3].data()); });
            t->DeleteLocalRef(array);
        } else {
            t->ExceptionClear();
            samples.Count(KXCC_E_RESOURCE);
        }
        vm->DetachCurrentThread();
    });
    copier.join();
    return ToJava(env, samples);
}

// The emulator's production rate with no Java consumer: a plain C callback registered through the
// SDK counts frames in free run. Answers nanoseconds per frame of each sampling window.
JNIEXPORT jdoubleArray JNICALL Java_KxBench_Native_emulatorCallbackFrames(JNIEnv* env, jclass, jlong handle,
                                                                          jlong warmupNs, jlong batchNs,
                                                                          jint batches) {
    Plan plan = PlanOf(warmupNs, batchNs, batches);
    void* h = SdkHandle(handle);
    Samples samples;
    FrameCounter counter;
    int status = KX_CC_RegisterImageCallBackEx(h, CountFrame, &counter);
    if (status == 0) status = KX_CC_StartGrabbing(h);
    if (status != 0) {
        KX_CC_RegisterImageCallBackEx(h, nullptr, nullptr);
        samples.Count(status);
        return ToJava(env, samples);
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(plan.warmupNs));
    for (int b = 0; b < plan.batches; ++b) {
        uint64_t f0 = counter.frames.load(std::memory_order_relaxed);
        auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::nanoseconds(plan.batchNs));
        uint64_t f1 = counter.frames.load(std::memory_order_relaxed);
        int64_t t = ElapsedNs(t0);
        samples.ns.push_back(f1 > f0 ? static_cast<double>(t) / static_cast<double>(f1 - f0) : 1e18);
    }
    KX_CC_StopGrabbing(h);  // returns once the producer, and so the callback, has stopped
    KX_CC_RegisterImageCallBackEx(h, nullptr, nullptr);
    return ToJava(env, samples);
}

// The SDK call of a case, looped in C on a grabbing (or, for features, open) handle: what the
// emulator itself costs per call.
JNIEXPORT jdoubleArray JNICALL Java_KxBench_Native_emulatorCalls(JNIEnv* env, jclass, jint kind, jlong handle,
                                                                 jint size, jstring node, jlong warmupNs,
                                                                 jlong batchNs, jint batches) {
    Plan plan = PlanOf(warmupNs, batchNs, batches);
    void* h = SdkHandle(handle);
    Samples samples;
    char name[128] = {};
    if (node != nullptr) {
        if (env->GetStringUTFLength(node) >= static_cast<jsize>(sizeof name)) {
            samples.Count(KXCC_E_PARAMETER);
            return ToJava(env, samples);
        }
        env->GetStringUTFRegion(node, 0, env->GetStringLength(node), name);
    }
    std::vector<unsigned char> buffer(size > 0 ? static_cast<size_t>(size) : 0);
    KX_FRAME_OUT_INFO info;
    std::memset(&info, 0, sizeof info);
    volatile unsigned sink = 0;  // keeps the one byte read of each frame
    switch (kind) {
        case kOneFrame:
        case kBgr: {
            auto fetch = kind == kOneFrame ? KX_CC_GetOneFrameTimeout : KX_CC_GetImageForBGR;
            TimeBatches(plan, samples, [&] {
                int st = fetch(h, buffer.data(), static_cast<unsigned>(buffer.size()), &info, 1000);
                samples.Count(st);
                if (st == 0 && info.frameLen > 0) sink = buffer[info.frameLen - 1];
            });
            break;
        }
        case kImageBuffer: {
            KX_FRAME_OUT out;
            std::memset(&out, 0, sizeof out);
            TimeBatches(plan, samples, [&] {
                int st = KX_CC_GetImageBuffer(h, &out, 1000);
                if (st == 0) {
                    if (out.kxFrameOutInfo.frameLen > 0) sink = out.bufAddr[out.kxFrameOutInfo.frameLen - 1];
                    st = KX_CC_FreeImageBuffer(h, &out);
                }
                samples.Count(st);
            });
            break;
        }
        case kSetFloat: {
            auto set = SdkFunction<decltype(&KX_CC_SetFloatValue)>("KX_CC_SetFloatValue");
            if (set == nullptr) break;
            float value = static_cast<float>(size);
            TimeBatches(plan, samples, [&] { samples.Count(set(h, name, value)); });
            break;
        }
        case kGetInt: {
            auto get = SdkFunction<decltype(&KX_CC_GetIntValueEx)>("KX_CC_GetIntValueEx");
            if (get == nullptr) break;
            KXCC_INTVALUE value;
            TimeBatches(plan, samples, [&] { samples.Count(get(h, name, &value)); });
            break;
        }
        case kGetEnum: {
            auto get = SdkFunction<decltype(&KX_CC_GetEnumValue)>("KX_CC_GetEnumValue");
            if (get == nullptr) break;
            KXCC_ENUMVALUE value;
            TimeBatches(plan, samples, [&] { samples.Count(get(h, name, &value)); });
            break;
        }
        case kEnumDevices: {
            KX_CC_DEVICE_INFO_LIST list;
            TimeBatches(plan, samples, [&] {
                samples.Count(KX_CC_EnumDevices(static_cast<unsigned>(size), &list));
                sink = list.nDeviceNum;
            });
            break;
        }
        default:
            break;
    }
    return ToJava(env, samples);
}

// An image function on one frame of the emulator's ramp, looped in C: what the emulator costs per
// call. Kind 0 saves a Mono8 frame as a JPEG, kind 1 converts a BayerRG8 frame to RGB8.
JNIEXPORT jdoubleArray JNICALL Java_KxBench_Native_emulatorImaging(JNIEnv* env, jclass, jint kind, jlong handle,
                                                                   jint width, jint height, jlong warmupNs,
                                                                   jlong batchNs, jint batches) {
    Plan plan = PlanOf(warmupNs, batchNs, batches);
    void* h = SdkHandle(handle);
    Samples samples;
    const uint32_t w = static_cast<uint32_t>(width), hgt = static_cast<uint32_t>(height);
    std::vector<unsigned char> frame(size_t(w) * hgt), out(frame.size() * 3 + 65536);
    for (uint32_t y = 0; y < hgt; ++y)
        for (uint32_t x = 0; x < w; ++x) frame[size_t(y) * w + x] = static_cast<unsigned char>(x + 2 * y);
    if (kind == 0) {
        KX_SAVE_IMAGE_PARAM p{};
        p.pData = frame.data(), p.nDataLen = static_cast<uint32_t>(frame.size()), p.enPixelType = KXCC_PIXEL_MONO8;
        p.nWidth = static_cast<uint16_t>(w), p.nHeight = static_cast<uint16_t>(hgt);
        p.pImageBuffer = out.data(), p.nBufferSize = static_cast<uint32_t>(out.size());
        p.enImageType = KXCC_IMAGE_JPEG, p.nJpgQuality = 90, p.nMethodValue = 1;
        TimeBatches(plan, samples, [&] { samples.Count(KX_CC_SaveImageEx2(h, &p)); });
    } else {
        KX_CC_PIXEL_CONVERT_PARAM p{};
        p.nWidth = static_cast<uint16_t>(w), p.nHeight = static_cast<uint16_t>(hgt);
        p.enSrcPixelType = KXCC_PIXEL_BAYER_RG8, p.pSrcData = frame.data();
        p.nSrcDataLen = static_cast<uint32_t>(frame.size()), p.enDstPixelType = KXCC_PIXEL_RGB8;
        p.pDstBuffer = out.data(), p.nDstBufferSize = static_cast<uint32_t>(out.size());
        TimeBatches(plan, samples, [&] { samples.Count(KX_CC_ConvertPixelType(h, &p)); });
    }
    return ToJava(env, samples);
}

// Image settings of a handle that is not grabbing; frameRate 0 is free run without a limit.
JNIEXPORT jint JNICALL Java_KxBench_Native_setImage(JNIEnv*, jclass, jlong handle, jint width, jint height,
                                                    jlong pixelFormat, jdouble frameRate) {
    KXEMU_IMAGE_SETTINGS s;
    int status = KxEmu_GetImageSettings(SdkHandle(handle), &s);
    if (status != 0) return status;
    s.width = static_cast<uint32_t>(width);
    s.height = static_cast<uint32_t>(height);
    s.pixelFormat = pixelFormat;
    s.frameRate = frameRate;
    s.triggerMode = 0;
    s.chunkMode = 0;
    return KxEmu_SetImageSettings(SdkHandle(handle), &s);
}

// Adds copies of the first GigE device, each with its own serial number, until `total` devices
// exist. Answers the device count before, so that removeDevicesFrom can restore it, or a status.
JNIEXPORT jint JNICALL Java_KxBench_Native_addDevices(JNIEnv*, jclass, jint total) {
    unsigned before = KxEmu_DeviceCount();
    KX_CC_DEVICE_INFO model;
    bool found = false;
    for (unsigned i = 0; i < before && !found; ++i)
        found = KxEmu_GetDeviceRecord(i, &model) == 0 && model.transportLayerType == KXCC_TLAYER_GIGE;
    if (!found) return KXCC_E_NOT_FOUND;
    for (unsigned i = before; i < static_cast<unsigned>(total); ++i) {
        KX_CC_DEVICE_INFO copy = model;
        char serial[sizeof copy.gigEInfo.serialNumber + 1];
        std::snprintf(serial, sizeof serial, "BENCH%06u", i);
        std::memcpy(copy.gigEInfo.serialNumber, serial, sizeof copy.gigEInfo.serialNumber);
        copy.macAddrLow = model.macAddrLow + i;
        unsigned index;
        if (int status = KxEmu_AddDevice(&copy, &index)) return status;
    }
    return static_cast<jint>(before);
}

JNIEXPORT void JNICALL Java_KxBench_Native_removeDevicesFrom(JNIEnv*, jclass, jint first) {
    for (unsigned n = KxEmu_DeviceCount(); n > static_cast<unsigned>(first); --n) KxEmu_RemoveDevice(n - 1);
}

}  // extern "C"
