// The image callback: registration and the trampoline the SDK calls for every frame.
#include "acquisition/frame_info.h"
#include "callbacks/contexts.h"
#include "core/enums.h"
#include "core/fields.h"
#include "core/ids.h"
#include "core/java_names.h"
#include "core/status.h"
#include "core/trace.h"
#include "kxcc.h"
#include "natives.h"

namespace kx {
namespace {

const CallbackMethods kImageMethods = {{"OnImageCallBack", nullptr}, java::kImageCallbackSigs};
constexpr jsize kValuesRoom = 64 / sizeof(jlong);

// The context's reused byte array, grown to hold `length` bytes; null when the JVM has no memory.
jbyteArray FrameBufferFor(JNIEnv* env, ImageCallbackContext& c, uint32_t length) {
    if (c.frameBuffer.get() != nullptr && c.frameBufferLength < length) {
        c.frameBuffer = GlobalRef();
        c.frameBufferLength = 0;
    }
    if (c.frameBuffer.get() == nullptr) {
        ScopedLocalRef<jbyteArray> array(
            env, length <= INT32_MAX ? env->NewByteArray(static_cast<jsize>(length)) : nullptr);
        if (!array) {
            env->ExceptionClear();  // no memory for this frame: it is skipped
            return nullptr;
        }
        c.frameBuffer = GlobalRef(env, array.get());
        c.frameBufferLength = length;
    }
    return static_cast<jbyteArray>(c.frameBuffer.get());
}

// The cache's own reference to a class when it holds it (filled at load, kept as long as the
// library), so that the record's fields and the enum's constants are found without asking the JVM
// which class an object has; else the context's.
jclass Preferred(jclass known, const GlobalRef& kept) {
    return known != nullptr ? known : static_cast<jclass>(kept.get());
}

// The library's record writer in Java and its two entries, by withHandle; null when this copy of
// the Java API has none, and then the record is written field by field.
struct DeliveryEntry {
    jclass cls = nullptr;
    jmethodID methods[2] = {};
};

const DeliveryEntry& ImageDeliveryEntry(JNIEnv* env) {
    static const DeliveryEntry entry = [env] {
        DeliveryEntry e;
        e.cls = ids::KnownClass(java::kImageDelivery);
        for (int i = 0; e.cls != nullptr && i < 2; ++i) {
            e.methods[i] = ids::StaticMethodId(env, e.cls, java::kImageDeliveryNames[i], java::kImageDeliverySigs[i]);
            if (e.methods[i] == nullptr) {
                env->ExceptionClear();
                e.cls = nullptr;
            }
        }
        return e;
    }();
    return entry;
}

// One call into Java that writes the record's fields and calls the callback: true when it was
// made. It is made only where its result is the field-by-field one's: a record of exactly the
// known class (the library made it from that class), a pixel type answered from the enum's
// constant table, and the callback's method found when it was registered.
bool DeliverInOneCall(JNIEnv* env, ImageCallbackContext& c, const Registration& r, jbyteArray buffer,
                      jobject record, jclass recordClass, jclass knownRecord, jclass pixelType,
                      const KX_FRAME_OUT_INFO& info) {
    if (knownRecord == nullptr || recordClass != knownRecord || !r.Found("OnImageCallBack")) return false;
    const DeliveryEntry& entry = ImageDeliveryEntry(env);
    if (entry.cls == nullptr) return false;
    bool answered = false;
    jobject constant = TabledEnumConstant(env, pixelType, java::kPixelType, "value", "I",
                                          static_cast<uint32_t>(info.pixelType), &answered);
    if (!answered) return false;
    if (constant == nullptr && env->ExceptionCheck()) env->ExceptionClear();  // kept, as without a constant
    if (c.frameValues.get() == nullptr) {
        // A cache line of room after the values, which are written at every frame: the collector
        // moves the cameras' arrays next to one another.
        ScopedLocalRef<jlongArray> values(env, env->NewLongArray(kFrameInfoCarriers + kValuesRoom));
        if (!values) {
            env->ExceptionClear();
            return false;
        }
        c.frameValues = GlobalRef(env, values.get());
    }
    auto values = static_cast<jlongArray>(c.frameValues.get());
    jlong carriers[kFrameInfoCarriers];
    FrameInfoCarriers(&info, carriers);
    env->SetLongArrayRegion(values, 0, kFrameInfoCarriers, carriers);
    if (r.withHandle)
        env->CallStaticIntMethod(entry.cls, entry.methods[1], r.callbackObject.get(), buffer, record, values,
                                 constant, r.handleObject.get());
    else
        env->CallStaticIntMethod(entry.cls, entry.methods[0], r.callbackObject.get(), buffer, record, values,
                                 constant);
    ReportCallbackException(env);
    return true;
}

// Runs on the SDK's acquisition thread for every frame. The thread never returns to Java, so
// every local reference made here is deleted, and an exception Java leaves is cleared. The
// delivery holds the context and its registration until it returns.
void ImageCallbackTrampoline(unsigned char* frame, KX_FRAME_OUT_INFO* info, JNIEnv* env, void* user) {
    if (env == nullptr || info == nullptr) return;
    Delivery<ImageCallbackContext> d = BeginDelivery<ImageCallbackContext>(user);
    if (!d) return;
    ImageCallbackContext& c = *d.context;
    const Registration& r = *d.registration;
    uint32_t length = info->frameLen;
    jbyteArray buffer = FrameBufferFor(env, c, length);
    if (buffer == nullptr) return;
    if (length > 0)
        env->SetByteArrayRegion(buffer, 0, static_cast<jsize>(length), reinterpret_cast<jbyte*>(frame));
    static const jclass knownRecord = ids::KnownClass(java::kFrameOutInfo);
    static const jclass knownPixelType = ids::KnownClass(java::kPixelType);
    jclass recordClass = Preferred(knownRecord, c.frameInfoClass);
    jclass pixelType = Preferred(knownPixelType, c.pixelTypeClass);
    jobject record = ReusedRecord(env, c.frameInfoObject, recordClass);
    if (record == nullptr) return;
    if (DeliverInOneCall(env, c, r, buffer, record, recordClass, knownRecord, pixelType, *info)) return;
    CopyFrameInfoToJava(env, info, record, false, pixelType, recordClass);  // leaves nothing pending
    jmethodID method = r.Method(env, "OnImageCallBack");
    if (method == nullptr) {
        ReportCallbackException(env);
        return;
    }
    if (r.withHandle)
        env->CallIntMethod(r.callbackObject.get(), method, buffer, record, r.handleObject.get());
    else
        env->CallIntMethod(r.callbackObject.get(), method, buffer, record);
    ReportCallbackException(env);
}

jint RegisterImageCallBackBase(JNIEnv* env, jobject handle, jobject callback, int withHandle) {
    if (handle == nullptr) {
        TraceSink(Trace::Long, "RegisterImageCallBackBase handle is null\n");
        return ERR_HANDLE;
    }
    void* sdkHandle = GetSdkHandle(env, handle);
    if (callback == nullptr) {
        TraceSink(Trace::Long, "RegisterImageCallBackBase callBack is null\n");
        return KX_CC_RegisterImageCallBackEx(sdkHandle, nullptr, nullptr);
    }
    // A re-registration replaces the registration; the frame buffer and the record stay.
    return RegisterCallback<ImageCallbackContext>(
        env, handle, kImageContextField, callback, withHandle, kImageMethods, [&](ImageCallbackContext* c) {
            return KX_CC_RegisterImageCallBackExJava(sdkHandle, ImageCallbackTrampoline, c);
        });
}

}  // namespace
}  // namespace kx

jint kx::natives::RegisterImageCallBack(JNIEnv* env, jclass, jobject h, jobject callback) {
    return kx::RegisterImageCallBackBase(env, h, callback, 0);
}

jint kx::natives::RegisterImageCallBackWithHandle(JNIEnv* env, jclass, jobject h, jobject callback) {
    return kx::RegisterImageCallBackBase(env, h, callback, 1);
}
