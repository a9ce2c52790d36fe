/*
 * Control API of the SDK emulator, for tests and for users' own tests.
 *
 * Every SDK function can be replaced by a typed override (KxEmu_Override_<name>) until the next
 * KxEmu_Reset, made to answer a chosen status for its next calls (KxEmu_InjectStatus), and its
 * calls counted (KxEmu_CallCount). Order at each SDK entry: the call is counted, an injected
 * status is returned, else an override runs, else the emulated camera answers.
 *
 * Threads. Callbacks run on the emulator's own threads: image and event callbacks on the
 * acquisition thread of the grabbing handle, exception callbacks on a thread of their own.
 * KX_CC_StopGrabbing, KX_CC_CloseDevice and KX_CC_DestroyHandle called from an application thread
 * return once no callback of that handle runs any more. Called from inside any callback (of that
 * handle or another) they return at once and take effect when that callback returns: no frame or
 * event of the grab follows it. Registering or unregistering a callback never waits; a call that
 * has begun ends with the callback it was given. A thread that entered the JVM through the
 * registered attach function leaves it through the detach function when it ends. At process
 * exit, running grabs are stopped and their threads are given two seconds to return.
 *
 * An enumeration's records belong to the calling thread: they stay whole and unchanged until that
 * thread enumerates again, whatever other threads do to the devices.
 */
#ifndef KXEMU_CONTROL_H
#define KXEMU_CONTROL_H

#include "kxcc.h"

#define KXEMU_API KXCC_API

/* Back to the state of a freshly loaded emulator: all handles destroyed, default devices, no
 * overrides, injections or counts. From an application thread it returns once every thread of
 * the emulator has ended. The attach functions that the product registered when it was loaded
 * stay registered. */
KXEMU_API void KxEmu_Reset(void);

/* The next `count` calls of `function` return `status` without doing anything else.
 * Answers KXCC_E_NOT_FOUND for a name that is not an SDK function. */
KXEMU_API int KxEmu_InjectStatus(const char* function, int status, unsigned int count);

/* Calls of `function` since the last reset (also those answered by an override or injection). */
KXEMU_API unsigned int KxEmu_CallCount(const char* function);

/* Version that KX_CC_GetSDKVersion reports, four bytes, most significant first. */
KXEMU_API void KxEmu_SetSDKVersion(unsigned int version);

/* What the last KX_CC_RegisterJavaAttachDetach stored (null pointers when none). */
KXEMU_API void KxEmu_GetAttachDetach(KXCC_ATTACH_FN* attach, KXCC_DETACH_FN* detach, JavaVM** vm);

/* A handle for the virtual device at `index` of the device list, as KX_CC_CreateHandle makes
 * one; null when there is no such device. */
KXEMU_API void* KxEmu_CreateHandleForDevice(unsigned int index);

/* Virtual devices, by their index in the device list (the order of an unfiltered enumeration).
 * Records are set whole: read one, change any field (texts may fill their field without a zero
 * byte), write it back. Adding beyond 256 devices is allowed; an enumeration lists the first 256. */
KXEMU_API unsigned int KxEmu_DeviceCount(void);
KXEMU_API int KxEmu_AddDevice(const KX_CC_DEVICE_INFO* info, unsigned int* index);
KXEMU_API int KxEmu_RemoveDevice(unsigned int index);
KXEMU_API void KxEmu_RemoveAllDevices(void);
KXEMU_API int KxEmu_GetDeviceRecord(unsigned int index, KX_CC_DEVICE_INFO* info);
KXEMU_API int KxEmu_SetDeviceRecord(unsigned int index, const KX_CC_DEVICE_INFO* info);
/* A disconnected device is not listed, and calls on its handles answer KXCC_E_NOT_CONNECTED, even
 * after it is connected again: a handle of a lost device stays lost, as a new one must be made.
 * The device's command node DeviceReset does the same from the SDK's side and connects the device
 * again after 300 ms.
 * Disconnecting stops the device's acquisition and raises the exception callback of each open
 * handle with KXCC_EXCEPTION_DEVICE_DISCONNECTED, on a thread of its own without a JNIEnv. */
KXEMU_API int KxEmu_SetDeviceConnected(unsigned int index, int connected);
/* Disconnects the device as above and connects it again on its own `milliseconds` later, as a
 * camera that is unplugged and plugged in again; a reset or KxEmu_SetDeviceConnected first cancels
 * the return. */
KXEMU_API int KxEmu_DisconnectFor(unsigned int index, unsigned int milliseconds);

/* Frame grabbers: a CoaXPress grabber "FG0-CXP-Port0" and a Camera Link grabber "FG1-CML-Port0"
 * (KX_CC_EnumInterfaces), each with one camera behind it: the devices of the device list whose
 * record names the grabber's InterfaceID, listed by KX_CC_EnumDevicesByInterface once the
 * interface is opened. Disconnecting a grabber disconnects those cameras (as
 * KxEmu_SetDeviceConnected does), leaves it unlisted, leaves its interface handles unusable and
 * raises the exception callback of each open one with KXCC_EXCEPTION_INTERFACE_DISCONNECTED, on
 * a thread of its own. Connecting it again lists it and its cameras again. */
KXEMU_API int KxEmu_SetInterfaceConnected(const char* interfaceID, int connected);

/* What a handle's camera produces, read when grabbing starts. The feature nodes are these same
 * settings: Width, Height, OffsetX, OffsetY, PixelFormat, AcquisitionFrameRate(Enable) (frameRate
 * 0 while the enable is off), TriggerMode, ChunkModeActive, ExposureTime and Gain read and write
 * them, and are read-only while the handle grabs.
 *
 * The node map of every handle: DeviceControl (DeviceVendorName, DeviceModelName,
 * DeviceSerialNumber, DeviceVersion from the device record; DeviceUserID, at most 16 bytes, writes
 * the record's user-defined name; TimestampLatch copies the device clock below into
 * TimestampLatchValue, TimestampReset sets it to 0), ImageFormatControl (Width 16..4096 step 4, Height 8..3072
 * step 2, offsets step 2, each size at most the sensor less its offset; PixelFormat; TestPattern),
 * AcquisitionControl (AcquisitionMode, AcquisitionStart/Stop as KX_CC_StartGrabbing/StopGrabbing,
 * AcquisitionFrameRate 1..10000 Hz, TriggerMode, TriggerSource (Software, Line0, Action1),
 * TriggerSoftware as KxEmu_SoftwareTrigger when the source is Software, ExposureTime 10..1e6 us,
 * ExposureAuto),
 * AnalogControl (Gain 0..24 dB, GainAuto), ChunkDataControl (ChunkModeActive, ChunkSelector by
 * chunk ID, ChunkEnable read-only: chunk mode brings every chunk), EventControl (EventSelector by
 * event ID, EventNotification as KX_CC_EventNotificationOn/Off), TransportLayerControl
 * (PayloadSize; on GigE devices only GevSCPSPacketSize and the action keys ActionDeviceKey,
 * ActionGroupKey and ActionGroupMask, which belong to the device, 0 after a reset). An automatic function set to Continuous
 * makes its value read-only; Once returns to Off at once. A monitoring handle reads only. The
 * frames are the test pattern below whatever AcquisitionMode says; TestPattern chooses between the
 * ramp (every entry but ColourBars) and the colour bars. ImageCompressionMode (Off, HB) is the
 * compression setting. */
typedef struct KXEMU_IMAGE_SETTINGS {
    uint32_t width, height;   /* defaults 640 x 480 */
    int64_t pixelFormat;      /* a KXCC_PIXEL_* code; default Mono8 */
    double frameRate;         /* frames per second; 0 (the default): as fast as the consumer takes them */
    int triggerMode;          /* 1: one frame per KxEmu_SoftwareTrigger */
    int chunkMode;            /* 1: each frame carries a timestamp and a frame-counter chunk */
    float exposureTime;       /* microseconds, reported with each frame */
    float gain;               /* dB, reported with each frame */
    uint32_t offsetX, offsetY;
    uint32_t lostPacket;      /* reported as lost packets of each frame, and counted as lost by the
                                 network statistics */
    int pattern;              /* KXEMU_PATTERN_RAMP (the default) or KXEMU_PATTERN_BARS */
    int compression;          /* KXEMU_COMPRESSION_OFF (the default) or KXEMU_COMPRESSION_HB */
} KXEMU_IMAGE_SETTINGS;

/* HB compression codes every frame losslessly (see KX_CC_HB_Decode): the frame's format is then the
 * HB code of the format (KXCC_PIXEL_HB_*) and frameLen the coded length. The node
 * ImageCompressionMode (Off, HB) is this setting. */
#define KXEMU_COMPRESSION_OFF 0
#define KXEMU_COMPRESSION_HB  1

/* The device clock: nanoseconds on one clock that every virtual device shares, 0 when the emulator
 * loads or is reset. It stamps every frame (devTimeStampHigh and Low, the timestamp chunk) and
 * schedules action commands. */

/* Device events: with KX_CC_EventNotificationOn, each frame raises FrameStart (0x9002),
 * ExposureStart (0x9000), ExposureEnd (0x9001) and FrameEnd (0x9003), in that order, on the
 * handle's acquisition thread. blockIdLow is the frame number, the timestamp the frame's device
 * timestamp, and the 8 data bytes the frame number (32 bits) and the exposure time (float). */

/* Chunk IDs of chunk mode: an 8-byte device timestamp and a 4-byte frame counter, little-endian. */
#define KXEMU_CHUNK_TIMESTAMP     0x0A000001u
#define KXEMU_CHUNK_FRAME_COUNTER 0x0A000002u

/*
 * The test patterns. KXEMU_PATTERN_RAMP, the default: for frame number n (the first frame after KX_CC_StartGrabbing is 1) and
 * pixel (x, y), let v = x + 2*y + 3*(n % 4). Then, per format:
 *   Mono8, Bayer*8          one byte v & 0xFF
 *   Mono10, Mono12, Mono16  one little-endian 16-bit word v & (2^bits - 1)
 *   RGB8 / BGR8             R = v & 0xFF, G = (v + 85) & 0xFF, B = (v + 170) & 0xFF, in the format's order
 *   YUV422_8 (YUYV)         Y = v & 0xFF for each pixel; U and V are 128
 *
 * KXEMU_PATTERN_BARS, for pictures people look at: eight vertical colour bars, left to right white,
 * yellow, cyan, green, magenta, red, blue and black (each 255 or 0 per component), in the format's
 * layout (a Bayer site takes its own colour's component, mono and YUV formats the bars' luma
 * (77 R + 150 G + 29 B + 128) / 256 with neutral chroma); and the frame number in decimal, white
 * digits on a black box in the top-left corner, so that successive frames differ. The node
 * TestPattern's entry ColourBars chooses it too.
 */
#define KXEMU_PATTERN_RAMP 0
#define KXEMU_PATTERN_BARS 1

KXEMU_API int KxEmu_GetImageSettings(void* handle, KXEMU_IMAGE_SETTINGS* settings);
/* Refused with KXCC_E_CALL_ORDER while grabbing, KXCC_E_PARAMETER for a size of 0 or an
 * unsupported format. */
KXEMU_API int KxEmu_SetImageSettings(void* handle, const KXEMU_IMAGE_SETTINGS* settings);
/* One frame, when trigger mode is on and the handle is grabbing. */
KXEMU_API int KxEmu_SoftwareTrigger(void* handle);

/* Device files and memory. Every camera keeps, from its first use until it is removed or the
 * emulator reset, a file store: "UserSet1" to "UserSet3" (4 KiB each), "UserData" (64 KiB),
 * "DeviceFirmware" (1 MiB, written only) and "DeviceLog" (read only), each empty but the log. A
 * transfer needs an open handle (writes: not a monitoring one) and moves the whole file in 4 KiB
 * chunks, so that KX_CC_GetFileAccessProgress on another thread sees it advance; a handle runs one
 * transfer at a time (KXCC_E_CALL_ORDER for another). A read into a buffer too small answers
 * KXCC_E_BUFFER_TOO_SMALL with the file's size in pFileBufLen.
 *
 * The register space of an open camera spans addresses 0 to 0xFFFF. Below 0x1000 its registers are
 * feature nodes, little-endian: texts DeviceVendorName 0x00, DeviceModelName 0x20,
 * DeviceSerialNumber 0x40, DeviceVersion 0x60 (32 bytes each), DeviceUserID 0x80 (16); 32-bit
 * Width 0x100, Height 0x104, OffsetX 0x108, OffsetY 0x10C, PixelFormat 0x110, PayloadSize 0x114,
 * TriggerMode 0x118 (enumeration values); floats AcquisitionFrameRate 0x11C, ExposureTime 0x120,
 * Gain 0x124. Other bytes there read 0. A write there must cover whole registers of writable nodes
 * only (else KXCC_E_ACCESS_MODE) and sets them as the node setters do. From 0x1000 on is free memory
 * of the camera's own. Ranges outside the space answer KXCC_E_PARAMETER. */

typedef struct KXEMU_STREAM_STATS {
    uint64_t produced;  /* frames made since grabbing started */
    uint64_t dropped;   /* frames the grab strategy discarded because the pool was full */
    /* Frame bytes the SDK copied as they are: a frame into a buffer of its own when the camera's
     * buffer cannot be lent on, a raw fetch into the caller's buffer, a lent buffer that needs an
     * address of its own. A conversion (KX_CC_GetImageForRGB/BGR) writes and does not count. */
    uint64_t copiedBytes;
    /* Of a camera through Aravis (0 for the virtual cameras, which deliver every frame they make):
     * frames that arrived incomplete and were not delivered, as Aravis measured them, and frames the
     * camera sent that reached no buffer: while the host had none to receive them in, or lost whole,
     * as the gaps in the camera's frame ids show where Aravis counted fewer. */
    uint64_t incomplete;
    uint64_t underruns;
    /* Of a camera through a GenTL producer: events of its stream that came to no frame and were
     * dropped (a buffer the grab never announced, an empty buffer, one of no width or height, or
     * one stating a frame larger than itself). */
    uint64_t rejected;
} KXEMU_STREAM_STATS;
KXEMU_API int KxEmu_GetStreamStats(void* handle, KXEMU_STREAM_STATS* stats);

/* Inline fetches, for measuring a consumer without the producer thread's hand-off; off by default
 * and after KxEmu_Reset. Read when grabbing starts: a grab in free run without a frame rate (and
 * not in trigger mode) then has no producer thread, and each KX_CC_GetOneFrameTimeout,
 * KX_CC_GetImageForRGB/BGR and KX_CC_GetImageBuffer that finds the queue empty makes the next
 * frame on the calling thread. Such a grab delivers no image callback and raises no device events. */
KXEMU_API void KxEmu_SetInlineFetch(int on);

/* The display overlay: the shapes that KX_CC_DrawRect, KX_CC_DrawCircle and KX_CC_DrawLines left
 * waiting for the handle's next frame converted for display, oldest first. */
#define KXEMU_SHAPE_RECT   1
#define KXEMU_SHAPE_CIRCLE 2
#define KXEMU_SHAPE_LINE   3
typedef struct KXEMU_SHAPE {
    int kind;
    float a, b, c, d; /* rectangle: top, bottom, left, right; circle: x, y, r1, r2; line: x0, y0, x1, y1 */
    float red, green, blue, alpha;
    uint32_t lineWidth;
} KXEMU_SHAPE;
/* Copies at most `capacity` of the waiting shapes; *count says how many wait. */
KXEMU_API int KxEmu_GetOverlay(void* handle, KXEMU_SHAPE* shapes, unsigned int capacity, unsigned int* count);
/*
 * GigE network settings. KX_GIGE_ForceIpEx, on a handle that is not open, sets the camera's
 * current address, mask and gateway, as the next enumeration lists them; an address of 0 or
 * 255.255.255.255, a mask that is not contiguous or a gateway outside the subnet is refused with
 * KXCC_E_PARAMETER. KX_GIGE_SetIpConfig, on an open handle that is not grabbing, takes one
 * KX_GIGE_IP_CONFIG_TYPE that the record's ipCfgOption offers (KXCC_E_NOT_SUPPORTED otherwise; the
 * default cameras offer all three) and sets ipCfgCurrent to it and KXCC_IPCFG_LLA. Link-local
 * moves the camera to 169.254.(1 + b1 % 254).b0 with mask 255.255.0.0 and no gateway, b0 and b1
 * being the lowest two bytes of the MAC address; persistent and DHCP keep the address it has.
 * KX_GIGE_SetTransmissionType, on an open handle that is not grabbing, keeps type, address and
 * port per handle: the multicast types need an address in 224.0.0.0/4, unicast without receiving
 * a unicast address. A refused setting changes nothing. KX_GIGE_GetMulticastStatus finds the
 * camera by MAC address (by current IP when the MAC is 0) and answers 1 while a handle that has it
 * open chose a multicast type.
 *
 * Action commands reach the connected GigE cameras that the broadcast address names
 * (255.255.255.255, a subnet's broadcast address or a camera's address) and, with the special net,
 * those on its subnet. A camera whose ActionDeviceKey and ActionGroupKey equal the command's and
 * whose ActionGroupMask shares a bit with its group mask acknowledges it at once, whatever the
 * time-out: KXCC_ACTION_ACK_OK, or KXCC_ACTION_ACK_LATE for an action time the device clock has
 * passed. It then acts: every handle of it that grabs in trigger mode with TriggerSource Action1
 * grabs one frame, at once or when the device clock reads the action time. A group mask of 0, an
 * address that is not dotted text and a special net address of 0 or 255.255.255.255 are refused
 * with KXCC_E_PARAMETER. The acknowledgements stay valid until the thread's next command.
 *
 * Serial ports. KX_CAML_GetSerialPortList lists the host's ttyS0 and ttyS1 and then the port of
 * each Camera Link camera (its portID; ttyKX0 for the default one). Enumeration lists a Camera
 * Link camera only when its port is among those KX_CAML_SetEnumSerialPorts set; an empty list
 * (the default, and after a reset) searches every port. A name may be any text: a port without a
 * camera finds nothing. More than 64 names, or an empty or unterminated one, is refused with
 * KXCC_E_PARAMETER and changes nothing.
 *
 * Statistics. KX_GIGE_GetNetTransInfo and KX_CC_GetAllMatchInfo count over every grab of the
 * handle: the frames made (received), their bytes, those the grab strategy discarded (thrown
 * away, lost frames) and lostPacket packets of each frame made. When resending was enabled at the
 * start of a grab, each lost packet is requested once; the virtual camera resends none. On USB3,
 * a frame with lost packets counts as an error frame.
 */

/*
 * Real cameras through Aravis. The SDK serves GigE Vision and USB3 Vision cameras through its
 * Aravis module, libKxAravis.so beside it, which it loads with dlopen only when asked: by
 * KxEmu_LoadAravis, or at its first use when the environment variable KX_ARAVIS is set (its
 * module path from KX_ARAVIS_MODULE, when that is set). Without the module, or where
 * libaravis-0.8 is not installed, loading answers KXCC_E_NOT_FOUND and says why on stderr; the
 * SDK itself neither links nor needs Aravis. The module beside the SDK loads only when its content
 * is that of the module built with this SDK (its SHA-256); any module, named or not, only from a
 * file and folders that this user or root alone can change, and through the descriptor that was
 * checked, so that no one can put another file in its place meanwhile.
 *
 * Whether enumeration lists Aravis's devices is a switch of its own, since the transport mask
 * cannot tell a virtual GigE camera from a real one: KxEmu_SetAravisListing, or KX_ARAVIS as a
 * comma-separated list of gige, usb3, fake, all (gige and usb3) and only. Listed, they follow the
 * virtual devices (or replace them, with KXEMU_ARAVIS_ONLY), filtered by the transport mask as
 * any other; Aravis's fake camera is a GigE camera at 0.0.0.0. A reset returns the switch to what
 * KX_ARAVIS says and forgets the devices found; the module stays loaded.
 *
 * Their handles follow the same state machine and statuses as the virtual cameras'. Node values
 * go through Aravis's GenICam node map by node name (a camera of the older naming answers
 * ExposureTime, Gain, AcquisitionFrameRate and DeviceSerialNumber under ExposureTimeAbs, GainRaw,
 * AcquisitionFrameRateAbs and DeviceID), the description XML is the camera's own, and a lost
 * control connection drops the device as KxEmu_SetDeviceConnected does. Grabbing feeds the
 * camera's stream buffers to the handle's acquisition engine (callbacks, fetches, lent buffers,
 * strategies, drop counts, KxEmu_GetStreamStats); a frame that arrives incomplete is not
 * delivered and is counted. Their transfer statistics (KX_GIGE_GetNetTransInfo,
 * KX_CC_GetAllMatchInfo) are what Aravis measured: frames received, complete or not; bytes
 * received; lost frames, those the grab strategy discarded and those that arrived incomplete or
 * found no buffer; the error frames of a USB3 camera, those that arrived incomplete; packets lost
 * for good, asked again and resent. A frame's exposureTime and gain are those its chunk data
 * carries (ChunkExposureTime, ChunkGain), else the camera's ExposureTime and Gain as they read
 * when the grab started or after the last successful node or memory write through the SDK. KX_GIGE_ForceIpEx, KX_GIGE_SetIpConfig, KX_GIGE_SetTransmissionType,
 * KX_CC_OpenDeviceForUpgrade, KX_CC_LocalUpgrade, the event notifications, the feature files and
 * the device file access answer KXCC_E_NOT_SUPPORTED on such a handle; KX_CC_ReadMemory and
 * KX_CC_WriteMemory reach the camera's own register space.
 */
#define KXEMU_ARAVIS_GIGE 0x1u
#define KXEMU_ARAVIS_USB3 0x2u
#define KXEMU_ARAVIS_FAKE 0x4u   /* Aravis's in-process fake camera */
#define KXEMU_ARAVIS_ONLY 0x100u /* list no virtual device beside Aravis's */
/* Loads the module at `modulePath` (null: libKxAravis.so beside the SDK); KXCC_OK once loaded. */
KXEMU_API int KxEmu_LoadAravis(const char* modulePath);
/* Which of Aravis's devices enumeration lists (KXEMU_ARAVIS_* bits; 0 none). */
KXEMU_API void KxEmu_SetAravisListing(unsigned int flags);

/*
 * The SDK tells its failures on stderr always; what went right (such as "Aravis backend loaded")
 * only while tracing: KxEmu_SetTrace(1), or the environment variable KX_TRACE set to anything but
 * 0 (read at the first message). The Java binding's -Dkx.trace=true calls KxEmu_SetTrace(1).
 */
KXEMU_API void KxEmu_SetTrace(int on);

/* Typed overrides, one per SDK function; a null function removes the override. */
#define KXEMU_FN(ret, name, params, args) \
    typedef ret(*KxEmu_##name##_Fn) params;  \
    KXEMU_API void KxEmu_Override_##name(KxEmu_##name##_Fn fn);
#include "sdk_functions.def"
#undef KXEMU_FN

#ifdef __cplusplus
#include <functional>
#include <utility>

namespace kxemu {

template <auto Setter, typename = decltype(Setter)>
struct OverrideSlot;

template <auto Setter, typename R, typename... A>
struct OverrideSlot<Setter, void (*)(R (*)(A...))> {
    static inline std::function<R(A...)> fn;
    static R Thunk(A... a) { return fn(a...); }
};

/* Installs any callable (a capturing lambda, say) as the override behind `Setter`:
 *   kxemu::Override<KxEmu_Override_KX_CC_OpenDevice>([&](void* h, unsigned m, unsigned short k) {...});
 * It stays until KxEmu_Reset. */
template <auto Setter, typename F>
void Override(F&& f) {
    using Slot = OverrideSlot<Setter>;
    Slot::fn = std::forward<F>(f);
    Setter(&Slot::Thunk);
}

}  // namespace kxemu
#endif

#endif
