// The image callback: registration, the trampoline the SDK calls for every frame, DestroyHandle.
#include "acquisition/frame_info.h"
#include "callbacks/contexts.h"
#include "core/enums.h"
#include "core/fields.h"
#include "core/status.h"
#include "core/trace.h"
#include "kxcc.h"

namespace kx {
namespace {

constexpr const char* kFrameInfoClass = "KxCameraControlWrapper/KxCameraControlDefines$KX_FRAME_OUT_INFO";
constexpr const char* kPixelTypeClass = KX_ENUM_CLASS("KxGvspPixelType");
constexpr const char* kImageSignatures[2] = {
    "([BLKxCameraControlWrapper/KxCameraControlDefines$KX_FRAME_OUT_INFO;)I",
    "([BLKxCameraControlWrapper/KxCameraControlDefines$KX_FRAME_OUT_INFO;"
    "LKxCameraControlWrapper/KxCameraControlDefines$Handle;)I",
};

// Runs on the SDK's acquisition thread for every frame. The thread never returns to Java, so
// every local reference made here is deleted, and an exception Java leaves is cleared.
void ImageCallbackTrampoline(unsigned char* frame, KX_FRAME_OUT_INFO* info, JNIEnv* env, void* user) {
    auto* c = static_cast<ImageCallbackContext*>(user);
    if (env == nullptr || c == nullptr || info == nullptr) return;
    ScopedLocalRef<jclass> callbackClass(env, env->GetObjectClass(c->callbackObject.get()));
    if (!callbackClass) return;
    uint32_t length = info->frameLen;
    if (c->frameBuffer.get() != nullptr &&
        static_cast<uint32_t>(env->GetArrayLength(static_cast<jbyteArray>(c->frameBuffer.get()))) < length)
        c->frameBuffer.Reset(env);
    if (c->frameBuffer.get() == nullptr) {
        ScopedLocalRef<jbyteArray> array(env, length <= INT32_MAX ? env->NewByteArray(static_cast<jsize>(length)) : nullptr);
        if (!array) {
            env->ExceptionClear();  // no memory for this frame: it is skipped
            return;
        }
        c->frameBuffer.Reset(env, array.get());
    }
    auto buffer = static_cast<jbyteArray>(c->frameBuffer.get());
    if (length > 0) env->SetByteArrayRegion(buffer, 0, static_cast<jsize>(length), reinterpret_cast<jbyte*>(frame));
    if (c->frameInfoObject.get() == nullptr) {
        auto cls = static_cast<jclass>(c->frameInfoClass.get());
        jmethodID init = cls != nullptr ? env->GetMethodID(cls, "<init>", "()V") : nullptr;
        ScopedLocalRef<jobject> object(env, init != nullptr ? env->NewObject(cls, init) : nullptr);
        if (!object) {
            ReportCallbackException(env);
            return;
        }
        c->frameInfoObject.Reset(env, object.get());
    }
    CopyFrameInfoToJava(env, info, c->frameInfoObject.get(), false, static_cast<jclass>(c->pixelTypeClass.get()));
    ReportCallbackException(env);
    jmethodID method = env->GetMethodID(callbackClass.get(), "OnImageCallBack", kImageSignatures[c->withHandle]);
    callbackClass.reset();
    if (method == nullptr) {
        ReportCallbackException(env);
        return;
    }
    if (c->withHandle)
        env->CallIntMethod(c->callbackObject.get(), method, buffer, c->frameInfoObject.get(), c->handleObject.get());
    else
        env->CallIntMethod(c->callbackObject.get(), method, buffer, c->frameInfoObject.get());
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
    auto* c = ContextOf<ImageCallbackContext>(env, handle, "imageCallParam");
    bool created = c == nullptr;
    if (created) c = new ImageCallbackContext();
    // A re-registration replaces the references (the Reset deletes the old ones); the frame
    // buffer and the frame-information object stay.
    KeepClass(env, c->frameInfoClass, kFrameInfoClass);
    KeepClass(env, c->pixelTypeClass, kPixelTypeClass);
    c->callbackObject.Reset(env, callback);
    c->handleObject.Reset(env, handle);
    env->GetJavaVM(&c->javaVm);
    if (created) SetContextField(env, handle, "imageCallParam", c);
    c->withHandle = withHandle;
    return KX_CC_RegisterImageCallBackExJava(sdkHandle, ImageCallbackTrampoline, c);
}

}  // namespace
}  // namespace kx

#define KX_REGISTER_IMAGE(callback) \
    KX_1CC_1RegisterImageCallBack__LKxCameraControlWrapper_KxCameraControlDefines_00024Handle_2##callback

KX_NATIVE(jint, KX_REGISTER_IMAGE(LKxCameraControlWrapper_CameraImageCallBack_2))(JNIEnv* env, jclass, jobject h,
                                                                                  jobject callback) {
    return kx::RegisterImageCallBackBase(env, h, callback, 0);
}

KX_NATIVE(jint, KX_REGISTER_IMAGE(LKxCameraControlWrapper_KxCameraControlDefines_00024ImageCallBack_2))(
    JNIEnv* env, jclass, jobject h, jobject callback) {
    return kx::RegisterImageCallBackBase(env, h, callback, 1);
}

// The SDK handle goes first: the SDK returns only when no callback of the handle can run any
// more, so the contexts those callbacks use are freed after it, never under them.
KX_NATIVE(jint, KX_1CC_1DestroyHandle)(JNIEnv* env, jclass, jobject h) {
    if (h == nullptr) return kx::ERR_HANDLE;
    int status = KX_CC_DestroyHandle(kx::GetSdkHandle(env, h));
    kx::FreeImageContext(env, h);
    kx::FreeExceptionContext(env, h);
    kx::FreeEventContext(env, h);
    return status;
}
