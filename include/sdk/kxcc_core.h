/*
 * Camera SDK: status codes, basic types, library set-up and the plain per-handle calls.
 *
 * Every function returns a signed 32-bit status, 0 on success. String arguments are read
 * during the call only: the SDK copies what it keeps, so callers may release them on return.
 */
#ifndef KXCC_CORE_H
#define KXCC_CORE_H

#include <jni.h>
#include <stdint.h>

#ifdef __cplusplus
#define KXCC_EXTERN_C extern "C"
#define KXCC_STATIC_ASSERT static_assert
#else
#define KXCC_EXTERN_C
#define KXCC_STATIC_ASSERT _Static_assert
#endif

#define KXCC_API KXCC_EXTERN_C __attribute__((visibility("default")))

/* Offsets and sizes of records hold exactly on the 32-bit target; check them there. */
#if defined(__i386__)
#define KXCC_CHECK_SIZE(type, size) KXCC_STATIC_ASSERT(sizeof(type) == (size), #type " size")
#define KXCC_CHECK_OFFSET(type, field, off) \
    KXCC_STATIC_ASSERT(__builtin_offsetof(type, field) == (off), #type "." #field " offset")
#else
#define KXCC_CHECK_SIZE(type, size) KXCC_STATIC_ASSERT(1, "")
#define KXCC_CHECK_OFFSET(type, field, off) KXCC_STATIC_ASSERT(1, "")
#endif

/* SDK status codes. Buffer-too-small is fixed so callers can probe sizes with it. */
#define KXCC_OK                    0
#define KXCC_E_INVALID_HANDLE      ((int)0x80000100) /* unknown or destroyed handle */
#define KXCC_E_CALL_ORDER          ((int)0x80000101) /* call not valid in the handle's state */
#define KXCC_E_NO_DATA             ((int)0x80000102) /* nothing arrived within the time-out */
#define KXCC_E_PARAMETER           ((int)0x80000103) /* bad or out-of-range argument */
#define KXCC_E_NOT_SUPPORTED       ((int)0x80000104) /* not available on this device or transport */
#define KXCC_E_ACCESS_DENIED       ((int)0x80000105) /* device held by another handle */
#define KXCC_E_NOT_FOUND           ((int)0x80000106) /* no such device, node or entry */
#define KXCC_E_RESOURCE            ((int)0x80000107) /* out of memory or threads */
#define KXCC_E_NOT_CONNECTED       ((int)0x80000108) /* device gone */
#define KXCC_E_ACCESS_MODE         ((int)0x80000109) /* node not readable or writable now */
#define KXCC_E_BUFFER_TOO_SMALL    ((int)0x8000000A)
#define KXCC_E_UNKNOWN             ((int)0x800001FF) /* a failure inside the SDK that no other status names */
/* A host file could not be written (nothing is left of it; what was at its path is untouched) or
 * read: a full disk, a missing folder, a folder or another file that is not a regular one at the
 * path. Host files are written whole: under a new name beside the path, renamed to it when done. */
#define KXCC_E_IO                  ((int)0x80000120)

/* Access modes of KX_CC_OpenDevice. */
#define KXCC_ACCESS_EXCLUSIVE      1
#define KXCC_ACCESS_CONTROL        3
#define KXCC_ACCESS_MONITOR        7

/* The Java-side glue that lets SDK threads enter the JVM. */
typedef JNIEnv* (*KXCC_ATTACH_FN)(JavaVM* vm);
typedef int (*KXCC_DETACH_FN)(JavaVM* vm);

/* Library set-up. */
KXCC_API int KX_CC_RegisterJavaAttachDetach(KXCC_ATTACH_FN attach, KXCC_DETACH_FN detach, JavaVM* vm);
KXCC_API int KX_CC_Initialize(void);
KXCC_API int KX_CC_Finalize(void);
/* Version as four bytes, most significant first: 0x03020110 is 3.2.1.16. */
KXCC_API unsigned int KX_CC_GetSDKVersion(void);
/* Number of transport layers found (not a status). */
KXCC_API int KX_CC_EnumerateTls(void);
KXCC_API int KX_GIGE_SetEnumDevTimeout(unsigned int milliseconds);
KXCC_API int KX_GIGE_SetDiscoveryMode(unsigned int mode);
/* A null path restores the default log directory. */
KXCC_API int KX_CC_SetSDKLogPath(const char* path);
KXCC_API int KX_CC_UnloadGenTLLibrary(const char* producerPath);

/* Plain per-handle calls. */
KXCC_API int KX_CC_OpenDevice(void* handle, unsigned int accessMode, unsigned short switchoverKey);
KXCC_API int KX_CC_CloseDevice(void* handle);
KXCC_API int KX_CC_StartGrabbing(void* handle);
KXCC_API int KX_CC_StopGrabbing(void* handle);
KXCC_API int KX_CC_SetImageNodeNum(void* handle, unsigned int count);
/* Optimal GigE packet size in bytes, or a negative status. */
KXCC_API int KX_CC_GetOptimalPacketSize(void* handle);
KXCC_API int KX_GIGE_SetResend(void* handle, unsigned int enable, unsigned int maxResendPercent,
                               unsigned int resendTimeoutMs);
KXCC_API int KX_CC_EventNotificationOn(void* handle, const char* eventName);
KXCC_API int KX_CC_EventNotificationOff(void* handle, const char* eventName);
KXCC_API int KX_GIGE_SetGvspTimeout(void* handle, unsigned int milliseconds);
KXCC_API int KX_GIGE_SetResendMaxRetryTimes(void* handle, unsigned int times);
KXCC_API int KX_GIGE_SetResendTimeInterval(void* handle, unsigned int milliseconds);
KXCC_API int KX_CC_OpenDeviceForUpgrade(void* handle, unsigned int accessMode, unsigned short switchoverKey);
KXCC_API int KX_CC_LocalUpgrade(void* handle, const char* firmwarePath);
/* 1 when the device answers, 0 when not (not a status). */
KXCC_API int KX_CC_IsDeviceConnected(void* handle);
KXCC_API int KX_CC_ClearImageBuffer(void* handle);
KXCC_API int KX_USB_SetSyncTimeOut(void* handle, unsigned int milliseconds);
KXCC_API int KX_GIGE_SetGvcpTimeout(void* handle, unsigned int milliseconds);
KXCC_API int KX_GIGE_SetRetryGvcpTimes(void* handle, unsigned int times);
/* How Bayer pixels are interpolated in the handle's conversions: 0 nearest, 1 (the default) and 2 bilinear. */
KXCC_API int KX_CC_SetBayerCvtQuality(void* handle, unsigned int quality);
KXCC_API int KX_CC_StopRecord(void* handle);
KXCC_API int KX_CC_InvalidateNodes(void* handle);
KXCC_API int KX_GIGE_ForceIpEx(void* handle, unsigned int ip, unsigned int subnetMask, unsigned int gateway);
/* baudrate: one KXCC_BAUDRATE_* bit of those KX_CAML_GetSupportBaudrates reports. */
KXCC_API int KX_CAML_SetDeviceBaudrate(void* handle, unsigned int baudrate);
KXCC_API int KX_CAML_SetGenCPTimeOut(void* handle, unsigned int milliseconds);
KXCC_API int KX_USB_SetTransferSize(void* handle, unsigned int bytes);
KXCC_API int KX_USB_SetTransferWays(void* handle, unsigned int ways);
KXCC_API int KX_USB_SetEventNodeNum(void* handle, unsigned int count);
KXCC_API int KX_CC_OpenParamsGUI(void* handle);
KXCC_API int KX_CC_SetBayerFilterEnable(void* handle, int enable);
KXCC_API int KX_CC_SetBayerGammaValue(void* handle, float gamma);
KXCC_API int KX_CC_SetOutputQueueSize(void* handle, unsigned int size);
KXCC_API int KX_GIGE_SetNetTransMode(void* handle, unsigned int mode);
KXCC_API int KX_CC_OpenInterface(void* interfaceHandle, const char* config);
KXCC_API int KX_CC_CloseInterface(void* interfaceHandle);
/* strategy: one of KX_GRAB_STRATEGY (kxcc_enums.h). */
KXCC_API int KX_CC_SetGrabStrategy(void* handle, int strategy);

/* Plain per-handle getters: the value lands in *value. */
KXCC_API int KX_GIGE_GetGvspTimeout(void* handle, unsigned int* value);
KXCC_API int KX_GIGE_GetResendMaxRetryTimes(void* handle, unsigned int* value);
KXCC_API int KX_GIGE_GetResendTimeInterval(void* handle, unsigned int* value);
KXCC_API int KX_CC_GetUpgradeProcess(void* handle, unsigned int* percent);
KXCC_API int KX_CC_GetValidImageNum(void* handle, unsigned int* count);
KXCC_API int KX_USB_GetSyncTimeOut(void* handle, unsigned int* value);
KXCC_API int KX_GIGE_GetGvcpTimeout(void* handle, unsigned int* value);
KXCC_API int KX_GIGE_GetRetryGvcpTimes(void* handle, unsigned int* value);
KXCC_API int KX_CAML_GetDeviceBaudrate(void* handle, unsigned int* value);
/* Bit set of the KXCC_BAUDRATE_* rates the device supports; the current rate is one such bit. */
KXCC_API int KX_CAML_GetSupportBaudrates(void* handle, unsigned int* value);
KXCC_API int KX_USB_GetTransferSize(void* handle, unsigned int* value);
KXCC_API int KX_USB_GetTransferWays(void* handle, unsigned int* value);

/* Camera Link baud rates, as bits of KX_CAML_GetSupportBaudrates. */
#define KXCC_BAUDRATE_9600    0x00000001
#define KXCC_BAUDRATE_19200   0x00000002
#define KXCC_BAUDRATE_38400   0x00000004
#define KXCC_BAUDRATE_57600   0x00000008
#define KXCC_BAUDRATE_115200  0x00000010
#define KXCC_BAUDRATE_230400  0x00000020
#define KXCC_BAUDRATE_460800  0x00000040
#define KXCC_BAUDRATE_921600  0x00000080

#endif
