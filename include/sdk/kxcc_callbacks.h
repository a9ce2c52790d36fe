/*
 * Camera SDK: image, event and exception callbacks.
 *
 * Callbacks run on threads of the SDK. The SDK never runs the image callback of one handle on two
 * threads at once, nor its event callbacks: named-event and all-event callbacks of a handle come
 * one after the other from one thread at a time, so a receiver may reuse one buffer per handle
 * without a lock. The exception callback may run beside them.
 *
 * Frame bytes, the frame-information record, the event record and its data are SDK memory,
 * readable only until the callback returns.
 *
 * The Java variants receive the JNIEnv of the calling thread, which the SDK attached through the
 * function given to KX_CC_RegisterJavaAttachDetach. The plain variants register callbacks without
 * one; passing them a null function and a null user pointer removes the handle's callback of that
 * kind, whichever variant registered it. A handle holds one callback per kind (per event name for
 * named events): registering replaces the previous one.
 */
#ifndef KXCC_CALLBACKS_H
#define KXCC_CALLBACKS_H

#include "kxcc_core.h"
#include "kxcc_acquisition.h"

/* What a device or interface event delivers. */
typedef struct KX_EVENT_OUT_INFO {
    char eventName[128]; /* NUL-terminated within the field */
    uint16_t eventID;
    uint16_t streamChannel;
    uint32_t blockIdHigh;
    uint32_t blockIdLow;
    uint32_t timestampHigh;
    uint32_t timestampLow;
    unsigned char* eventData;
    uint32_t eventDataSize;
} KX_EVENT_OUT_INFO;

KXCC_CHECK_SIZE(KX_EVENT_OUT_INFO, 156);
KXCC_CHECK_OFFSET(KX_EVENT_OUT_INFO, eventName, 0);
KXCC_CHECK_OFFSET(KX_EVENT_OUT_INFO, eventID, 128);
KXCC_CHECK_OFFSET(KX_EVENT_OUT_INFO, streamChannel, 130);
KXCC_CHECK_OFFSET(KX_EVENT_OUT_INFO, blockIdHigh, 132);
KXCC_CHECK_OFFSET(KX_EVENT_OUT_INFO, blockIdLow, 136);
KXCC_CHECK_OFFSET(KX_EVENT_OUT_INFO, timestampHigh, 140);
KXCC_CHECK_OFFSET(KX_EVENT_OUT_INFO, timestampLow, 144);
KXCC_CHECK_OFFSET(KX_EVENT_OUT_INFO, eventData, 148);
KXCC_CHECK_OFFSET(KX_EVENT_OUT_INFO, eventDataSize, 152);

/* Message types of the exception callback. */
#define KXCC_EXCEPTION_DEVICE_DISCONNECTED     0x00000001u
#define KXCC_EXCEPTION_INTERFACE_DISCONNECTED  0x00000002u

/* frame holds info->frameLen bytes. */
typedef void (*KXCC_IMAGE_CALLBACK_JAVA)(unsigned char* frame, KX_FRAME_OUT_INFO* info, JNIEnv* env,
                                         void* user);
typedef void (*KXCC_IMAGE_CALLBACK)(unsigned char* frame, KX_FRAME_OUT_INFO* info, void* user);
typedef void (*KXCC_EVENT_CALLBACK_JAVA)(KX_EVENT_OUT_INFO* event, JNIEnv* env, void* user);
typedef void (*KXCC_EVENT_CALLBACK)(KX_EVENT_OUT_INFO* event, void* user);
/* No JNIEnv: a receiver that calls into Java attaches the thread itself. */
typedef void (*KXCC_EXCEPTION_CALLBACK)(unsigned int msgType, void* user);

KXCC_API int KX_CC_RegisterImageCallBackExJava(void* handle, KXCC_IMAGE_CALLBACK_JAVA callback,
                                               void* user);
KXCC_API int KX_CC_RegisterImageCallBackEx(void* handle, KXCC_IMAGE_CALLBACK callback, void* user);
/* eventName: the event node, e.g. "ExposureEnd". */
KXCC_API int KX_CC_RegisterEventCallBackExJava(void* handle, const char* eventName,
                                               KXCC_EVENT_CALLBACK_JAVA callback, void* user);
KXCC_API int KX_CC_RegisterEventCallBackEx(void* handle, const char* eventName,
                                           KXCC_EVENT_CALLBACK callback, void* user);
/* Every event of the handle, in addition to the callback registered for its name. */
KXCC_API int KX_CC_RegisterAllEventCallBackJava(void* handle, KXCC_EVENT_CALLBACK_JAVA callback,
                                                void* user);
KXCC_API int KX_CC_RegisterAllEventCallBack(void* handle, KXCC_EVENT_CALLBACK callback, void* user);
/* handle: a device or an interface handle. A null callback removes it. */
KXCC_API int KX_CC_RegisterExceptionCallBack(void* handle, KXCC_EXCEPTION_CALLBACK callback, void* user);

#endif
