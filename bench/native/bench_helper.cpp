// Bench-only JNI helper (class KxBench.Native): the baselines the benchmark compares the binding
// with, and the emulator's own figures with no Java in the way. Never part of the product library.
//
// Timed loops live in native objects that Java opens once, runs batch by batch (each run answers
// its elapsed nanoseconds) and closes, so that every baseline is sampled in the same batches as
// the case it stands beside.
#include <jni.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <vector>

#include "kxcc.h"
#include "kxemu/control.h"

namespace {

using Clock = std::chrono::steady_clock;

void* SdkHandle(jlong handle) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}

template <typename T>
T* FromJava(jlong p) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(p));
}

template <typename T>
jlong ToJava(T* p) {
    return static_cast<jlong>(reinterpret_cast<uintptr_t>(p));
}

// The calls of a loop that failed: how many, and the first status.
struct Failures {
    jint count = 0;
    jint first = 0;

    void Count(int status) {
        if (status == 0) return;
        if (count++ == 0) first = status;
    }
    // Into the caller's int[2], then cleared for the next batch.
    void Store(JNIEnv* env, jintArray out) {
        jint values[2] = {count, first};
        if (out != nullptr && env->GetArrayLength(out) >= 2) env->SetIntArrayRegion(out, 0, 2, values);
        *this = Failures{};
    }
};

// One SDK call of a case, looped in C on a grabbing (or, for features, open) handle: what the
// emulator itself costs per call. Kinds as KxBench.Native names them.
enum CallKind {
    kOneFrame = 0,
    kBgr = 1,
    kImageBuffer = 2,
    kSetFloat = 3,
    kGetInt = 4,
    kGetEnum = 5,
    kEnumDevices = 6,
    kSaveJpeg = 7,
    kConvertBayer = 8
};

// The frame the image functions work on, in C and in Java alike: a ramp, x + 2y.
void FillRamp(std::vector<unsigned char>& frame, uint32_t width, uint32_t height) {
    frame.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            frame[size_t(y) * width + x] = static_cast<unsigned char>(x + 2 * y);
}

struct SdkLoop {
    int kind;
    void* handle;
    unsigned size;  // buffer bytes of a fetch, the value SetFloatValue writes, the enumeration's mask
    char node[128] = {};
    std::vector<unsigned char> buffer;
    KX_FRAME_OUT_INFO info{};
    KX_FRAME_OUT out{};
    KXCC_INTVALUE intValue{};
    KXCC_ENUMVALUE enumValue{};
    KX_CC_DEVICE_INFO_LIST list{};
    std::vector<unsigned char> frame;  // the image functions' source
    KX_SAVE_IMAGE_PARAM save{};
    KX_CC_PIXEL_CONVERT_PARAM convert{};
    Failures failures;
    volatile unsigned sink = 0;  // one byte of each frame, so that nothing is optimised away

    int Once() {
        switch (kind) {
            case kOneFrame:
            case kBgr: {
                auto fetch = kind == kOneFrame ? KX_CC_GetOneFrameTimeout : KX_CC_GetImageForBGR;
                int st = fetch(handle, buffer.data(), static_cast<unsigned>(buffer.size()), &info, 1000);
                if (st == 0 && info.frameLen > 0) sink = buffer[info.frameLen - 1];
                return st;
            }
            case kImageBuffer: {
                int st = KX_CC_GetImageBuffer(handle, &out, 1000);
                if (st != 0) return st;
                if (out.kxFrameOutInfo.frameLen > 0) sink = out.bufAddr[out.kxFrameOutInfo.frameLen - 1];
                return KX_CC_FreeImageBuffer(handle, &out);
            }
            case kSetFloat:
                return KX_CC_SetFloatValue(handle, node, static_cast<float>(size));
            case kGetInt:
                return KX_CC_GetIntValueEx(handle, node, &intValue);
            case kGetEnum:
                return KX_CC_GetEnumValue(handle, node, &enumValue);
            case kEnumDevices: {
                int st = KX_CC_EnumDevices(size, &list);
                sink = list.nDeviceNum;
                return st;
            }
            case kSaveJpeg: {
                int st = KX_CC_SaveImageEx2(handle, &save);
                if (st == 0 && save.nImageLen > 0) sink = buffer[save.nImageLen - 1];
                return st;
            }
            case kConvertBayer: {
                int st = KX_CC_ConvertPixelType(handle, &convert);
                if (st == 0 && convert.nDstLen > 0) sink = buffer[convert.nDstLen - 1];
                return st;
            }
            default:
                return KXCC_E_PARAMETER;
        }
    }

    // A Mono8 ramp saved as a JPEG of quality 90, or a BayerRG8 ramp converted to RGB8, into a
    // buffer as large as the binding's case offers: the same request the Java case makes.
    void PrepareImaging(uint32_t width, uint32_t height) {
        FillRamp(frame, width, height);
        buffer.assign(frame.size() * 3 + 65536, 0);
        const auto w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height);
        save.pData = frame.data(), save.nDataLen = static_cast<uint32_t>(frame.size());
        save.enPixelType = KXCC_PIXEL_MONO8, save.nWidth = w, save.nHeight = h;
        save.pImageBuffer = buffer.data(), save.nBufferSize = static_cast<uint32_t>(buffer.size());
        save.enImageType = KXCC_IMAGE_JPEG, save.nJpgQuality = 90, save.nMethodValue = 1;
        convert.nWidth = w, convert.nHeight = h;
        convert.enSrcPixelType = KXCC_PIXEL_BAYER_RG8, convert.pSrcData = frame.data();
        convert.nSrcDataLen = static_cast<uint32_t>(frame.size()), convert.enDstPixelType = KXCC_PIXEL_RGB8;
        convert.pDstBuffer = buffer.data(), convert.nDstBufferSize = static_cast<uint32_t>(buffer.size());
    }
};

// The emulator's production rate with no Java consumer: a plain C callback that reads one byte of
// each frame and counts it. Only the producer thread writes.
struct Counter {
    volatile uint64_t frames = 0;
    volatile unsigned sink = 0;
};

void CountFrame(unsigned char* frame, KX_FRAME_OUT_INFO* info, void* user) {
    auto* c = static_cast<Counter*>(user);
    if (info->frameLen > 0) c->sink = frame[info->frameLen - 1];
    __atomic_store_n(&c->frames, c->frames + 1, __ATOMIC_RELEASE);
}

}  // namespace

extern "C" {

// Floors of a JNI call, shaped like the feature calls they stand beside.
JNIEXPORT jint JNICALL Java_KxBench_Native_emptySetFloat(JNIEnv*, jclass, jobject, jstring, jfloat) {
    return 0;
}
JNIEXPORT jint JNICALL Java_KxBench_Native_emptyGetValue(JNIEnv*, jclass, jobject, jstring, jobject) {
    return 0;
}

// The C layouts the JNA peers read by offset: sizeof(KX_FRAME_OUT_INFO), sizeof(KX_FRAME_OUT),
// the offset of frameLen in the former and of kxFrameOutInfo in the latter.
JNIEXPORT jintArray JNICALL Java_KxBench_Native_layout(JNIEnv* env, jclass) {
    jint values[] = {static_cast<jint>(sizeof(KX_FRAME_OUT_INFO)), static_cast<jint>(sizeof(KX_FRAME_OUT)),
                     static_cast<jint>(offsetof(KX_FRAME_OUT_INFO, frameLen)),
                     static_cast<jint>(offsetof(KX_FRAME_OUT, kxFrameOutInfo))};
    jintArray out = env->NewIntArray(static_cast<jsize>(std::size(values)));
    if (out != nullptr) env->SetIntArrayRegion(out, 0, static_cast<jsize>(std::size(values)), values);
    return out;
}

// The offsets of KX_FRAME_OUT_INFO's fields that the peers without the binding read, in the order
// KxBench.FrameRecord takes them, then the record's size.
JNIEXPORT jintArray JNICALL Java_KxBench_Native_frameFieldOffsets(JNIEnv* env, jclass) {
#define KX_AT(m) static_cast<jint>(offsetof(KX_FRAME_OUT_INFO, m))
    const jint values[] = {
        KX_AT(width), KX_AT(height), KX_AT(pixelType), KX_AT(frameNum), KX_AT(devTimeStampHigh),
        KX_AT(devTimeStampLow), KX_AT(hostTimeStamp), KX_AT(frameLen), KX_AT(secondCount), KX_AT(cycleCount),
        KX_AT(cycleOffset), KX_AT(gain), KX_AT(exposureTime), KX_AT(averageBrightness), KX_AT(red),
        KX_AT(green), KX_AT(blue), KX_AT(frameCounter), KX_AT(triggerIndex), KX_AT(input), KX_AT(output),
        KX_AT(offsetX), KX_AT(offsetY), KX_AT(chunkWidth), KX_AT(chunkHeight), KX_AT(lostPacket),
        KX_AT(UnparsedChunkNum), KX_AT(ExtendWidth), KX_AT(ExtendHeight),
        static_cast<jint>(sizeof(KX_FRAME_OUT_INFO))};
#undef KX_AT
    jintArray out = env->NewIntArray(static_cast<jsize>(std::size(values)));
    if (out != nullptr) env->SetIntArrayRegion(out, 0, static_cast<jsize>(std::size(values)), values);
    return out;
}

JNIEXPORT jlong JNICALL Java_KxBench_Native_sdkLoopOpen(JNIEnv* env, jclass, jint kind, jlong handle,
                                                        jint size, jstring node) {
    auto loop = std::make_unique<SdkLoop>();
    loop->kind = kind;
    loop->handle = SdkHandle(handle);
    loop->size = static_cast<unsigned>(size);
    if (node != nullptr) {
        if (env->GetStringUTFLength(node) >= static_cast<jsize>(sizeof loop->node)) return 0;
        env->GetStringUTFRegion(node, 0, env->GetStringLength(node), loop->node);
    }
    if (kind == kOneFrame || kind == kBgr) loop->buffer.assign(static_cast<size_t>(size), 0);
    return ToJava(loop.release());
}

// A loop of an image function (kSaveJpeg, kConvertBayer) on a width x height ramp.
JNIEXPORT jlong JNICALL Java_KxBench_Native_imagingLoopOpen(JNIEnv*, jclass, jint kind, jlong handle,
                                                            jint width, jint height) {
    if ((kind != kSaveJpeg && kind != kConvertBayer) || width <= 0 || height <= 0) return 0;
    auto loop = std::make_unique<SdkLoop>();
    loop->kind = kind;
    loop->handle = SdkHandle(handle);
    loop->PrepareImaging(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    return ToJava(loop.release());
}

// Runs the loop's call n times; answers the elapsed nanoseconds, the failures into `failures`.
JNIEXPORT jlong JNICALL Java_KxBench_Native_sdkLoopRun(JNIEnv* env, jclass, jlong loop, jlong n,
                                                       jintArray failures) {
    SdkLoop* l = FromJava<SdkLoop>(loop);
    auto t0 = Clock::now();
    for (jlong i = 0; i < n; ++i) l->failures.Count(l->Once());
    jlong ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
    l->failures.Store(env, failures);
    return ns;
}

JNIEXPORT void JNICALL Java_KxBench_Native_sdkLoopClose(JNIEnv*, jclass, jlong loop) {
    delete FromJava<SdkLoop>(loop);
}

JNIEXPORT jlong JNICALL Java_KxBench_Native_counterRegister(JNIEnv*, jclass, jlong handle) {
    auto* c = new Counter;
    if (KX_CC_RegisterImageCallBackEx(SdkHandle(handle), CountFrame, c) != 0) {
        delete c;
        return 0;
    }
    return ToJava(c);
}

JNIEXPORT jlong JNICALL Java_KxBench_Native_counterFrames(JNIEnv*, jclass, jlong counter) {
    return static_cast<jlong>(__atomic_load_n(&FromJava<Counter>(counter)->frames, __ATOMIC_ACQUIRE));
}

// On a handle that stopped grabbing, so that the producer no longer calls the counter.
JNIEXPORT void JNICALL Java_KxBench_Native_counterUnregister(JNIEnv*, jclass, jlong handle, jlong counter) {
    KX_CC_RegisterImageCallBackEx(SdkHandle(handle), nullptr, nullptr);
    delete FromJava<Counter>(counter);
}

// CPU time of every thread of the process, in nanoseconds.
JNIEXPORT jlong JNICALL Java_KxBench_Native_processCpuNs(JNIEnv*, jclass) {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<jlong>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

JNIEXPORT void JNICALL Java_KxBench_Native_setInlineFetch(JNIEnv*, jclass, jboolean on) {
    KxEmu_SetInlineFetch(on ? 1 : 0);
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

JNIEXPORT void JNICALL Java_KxBench_Native_aravisListing(JNIEnv*, jclass, jint flags) {
    KxEmu_SetAravisListing(static_cast<unsigned int>(flags));
}

JNIEXPORT jdouble JNICALL Java_KxBench_Native_copiesPerFrame(JNIEnv*, jclass, jlong handle,
                                                             jlong frameBytes) {
    KXEMU_STREAM_STATS s{};
    if (KxEmu_GetStreamStats(SdkHandle(handle), &s) != 0 || s.produced <= s.dropped || frameBytes <= 0)
        return std::nan("");
    return static_cast<double>(s.copiedBytes) / static_cast<double>(frameBytes) /
           static_cast<double>(s.produced - s.dropped);
}

}  // extern "C"
