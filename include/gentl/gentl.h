/*
 * The C interface of a GenTL producer (a transport-layer module in a ".cti" shared library), as the
 * EMVA GenTL standard defines it: the types, the constants and the functions a consumer calls,
 * each also as a pointer type, for a consumer that loads the producer with dlopen.
 *
 * Modules form a tree: the system (TL) lists interfaces (IF), an interface lists devices (DEV), a
 * device has a port to the remote device and data streams (DS), a stream has buffers. Every call
 * answers a GC_ERROR, GC_ERR_SUCCESS (0) on success. Texts are NUL-terminated; a call that returns
 * one takes the buffer's size in *piSize and answers with the size it needs, terminator included,
 * in it; a null buffer asks for the size only.
 */
#ifndef KX_GENTL_H
#define KX_GENTL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define GC_CALLTYPE
/* Default visibility keeps the symbol in the library's dynamic table even when a producer is built
   with -fvisibility=hidden; without it, a consumer's dlsym by name would find nothing. */
#define GC_API_EXPORT __attribute__((visibility("default")))

/* A fixed 32-bit integer instead of the enum below, so that the return type has the same width in
   producer and consumer, whichever compiler built them, and can also carry codes that the enum
   does not name. */
typedef int32_t GC_ERROR;
/* One byte in both C and C++. A consumer passes the address of such a byte as pbChanged to the
   list-update calls, so a wider type such as int would be only partly written. */
typedef uint8_t bool8_t;

/* These handle types are all the same void*, so the compiler accepts a DS_HANDLE where a
   DEV_HANDLE is wanted. Passing the right kind is up to the caller. In return, a module's handle
   can serve as an EVENTSRC_HANDLE or PORT_HANDLE without a cast. */
typedef void* TL_HANDLE;
typedef void* IF_HANDLE;
typedef void* DEV_HANDLE;
typedef void* DS_HANDLE;
typedef void* PORT_HANDLE;
typedef void* BUFFER_HANDLE;
typedef void* EVENT_HANDLE;
typedef void* EVENTSRC_HANDLE;

/* All 64 bits set, to fit the uint64_t iTimeout and iNumToAcquire parameters. A 32-bit 0xFFFFFFFF
   would be widened to 4294967295, which as a time-out in milliseconds ends after about 49.7 days
   instead of never. */
#define GENTL_INFINITE 0xFFFFFFFFFFFFFFFFULL

/* The numbers are part of the binary interface: a producer and a consumer built apart agree on
   them alone, so a value must not be changed or reused. Failures are negative, so a caller can
   test for anything other than GC_ERR_SUCCESS. */
enum GC_ERROR_LIST {
    GC_ERR_SUCCESS = 0,
    GC_ERR_ERROR = -1001,
    GC_ERR_NOT_INITIALIZED = -1002,
    GC_ERR_NOT_IMPLEMENTED = -1003,
    GC_ERR_RESOURCE_IN_USE = -1004,
    GC_ERR_ACCESS_DENIED = -1005,
    GC_ERR_INVALID_HANDLE = -1006,
    GC_ERR_INVALID_ID = -1007,
    GC_ERR_NO_DATA = -1008,
    GC_ERR_INVALID_PARAMETER = -1009,
    GC_ERR_IO = -1010,
    /* The ordinary answer of a wait such as EventGetData when nothing arrived in time; a grab loop
       usually goes round again on it instead of giving up. */
    GC_ERR_TIMEOUT = -1011,
    /* What a waiting EventGetData answers when EventKill ends the wait. This lets a consumer wake
       its grab thread and join it even if that thread waits with GENTL_INFINITE. */
    GC_ERR_ABORT = -1012,
    GC_ERR_INVALID_BUFFER = -1013,
    GC_ERR_NOT_AVAILABLE = -1014,
    GC_ERR_INVALID_ADDRESS = -1015,
    /* Answered when a buffer was given but is smaller than the value. Asking for the size with a
       null buffer is not an error, so the usual order is two calls: the size first, then the value
       into a buffer of that size. */
    GC_ERR_BUFFER_TOO_SMALL = -1016,
    GC_ERR_INVALID_INDEX = -1017,
    GC_ERR_PARSING_CHUNK_DATA = -1018,
    GC_ERR_INVALID_VALUE = -1019,
    GC_ERR_RESOURCE_EXHAUSTED = -1020,
    GC_ERR_OUT_OF_MEMORY = -1021,
    GC_ERR_BUSY = -1022,
    GC_ERR_AMBIGUOUS = -1023,
    /* Codes from here downwards (-10000, -10001 and so on) are a producer's own. A consumer can't
       map them to a name and has to ask GCGetLastError for the text. */
    GC_ERR_CUSTOM_ID = -10000
};

/* The type of an information value. */
enum INFO_DATATYPE_LIST {
    INFO_DATATYPE_UNKNOWN = 0,
    INFO_DATATYPE_STRING = 1,
    /* Several texts in one buffer, each with its terminator and one more NUL after the last. "ab"
       and "c" take 6 bytes: a, b, NUL, c, NUL, NUL. Reading it as a plain string shows just the
       first entry. */
    INFO_DATATYPE_STRINGLIST = 2,
    INFO_DATATYPE_INT16 = 3,
    INFO_DATATYPE_UINT16 = 4,
    INFO_DATATYPE_INT32 = 5,
    INFO_DATATYPE_UINT32 = 6,
    INFO_DATATYPE_INT64 = 7,
    INFO_DATATYPE_UINT64 = 8,
    INFO_DATATYPE_FLOAT64 = 9,
    INFO_DATATYPE_PTR = 10,
    INFO_DATATYPE_BOOL8 = 11,
    /* The width follows the platform's size_t, 8 bytes in a 64-bit process. Reading such a value
       into a uint32_t gives the call too small a buffer. */
    INFO_DATATYPE_SIZET = 12,
    INFO_DATATYPE_BUFFER = 13,
    INFO_DATATYPE_PTRDIFF = 14
};
/* The parameters use this 32-bit integer, not the enum, because C leaves an enum's size to the
   compiler. The same pairing of a _LIST enum with an int32_t typedef is repeated below. */
typedef int32_t INFO_DATATYPE;

/* Used by both GCGetInfo, which needs no TL handle, and TLGetInfo. The command lists overlap in
   number: 3 is TL_INFO_VERSION here but DEVICE_INFO_TLTYPE for a device. As the command types are
   all int32_t, a constant from the wrong list compiles and asks for something else. */
enum TL_INFO_CMD_LIST {
    TL_INFO_ID = 0,
    TL_INFO_VENDOR = 1,
    TL_INFO_MODEL = 2,
    TL_INFO_VERSION = 3,
    TL_INFO_TLTYPE = 4,
    TL_INFO_NAME = 5,
    TL_INFO_PATHNAME = 6,
    TL_INFO_DISPLAYNAME = 7,
    TL_INFO_CHAR_ENCODING = 8,
    TL_INFO_GENTL_VER_MAJOR = 9,
    TL_INFO_GENTL_VER_MINOR = 10
};
typedef int32_t TL_INFO_CMD;

/* The same commands work before and after opening: TLGetInterfaceInfo takes the interface's ID,
   IFGetInfo the handle of an open one. */
enum INTERFACE_INFO_CMD_LIST {
    INTERFACE_INFO_ID = 0,
    INTERFACE_INFO_DISPLAYNAME = 1,
    INTERFACE_INFO_TLTYPE = 2
};
typedef int32_t INTERFACE_INFO_CMD;

enum DEVICE_INFO_CMD_LIST {
    DEVICE_INFO_ID = 0,
    DEVICE_INFO_VENDOR = 1,
    DEVICE_INFO_MODEL = 2,
    DEVICE_INFO_TLTYPE = 3,
    DEVICE_INFO_DISPLAYNAME = 4,
    DEVICE_INFO_ACCESS_STATUS = 5,
    DEVICE_INFO_USER_DEFINED_NAME = 6,
    DEVICE_INFO_SERIAL_NUMBER = 7,
    DEVICE_INFO_VERSION = 8,
    /* Ticks per second of the device's timestamps, needed to turn BUFFER_INFO_TIMESTAMP into time:
       at 125000000 one tick is 8 ns, at 1000000000 it is 1 ns. */
    DEVICE_INFO_TIMESTAMP_FREQUENCY = 9
};
typedef int32_t DEVICE_INFO_CMD;

/* The access a consumer asks for in IFOpenDevice. Don't compare it with the status list below,
   which reports the access that is possible or in use: 3 is control here but no access there. */
enum DEVICE_ACCESS_FLAGS_LIST {
    DEVICE_ACCESS_UNKNOWN = 0,
    DEVICE_ACCESS_NONE = 1,
    DEVICE_ACCESS_READONLY = 2,
    DEVICE_ACCESS_CONTROL = 3,
    DEVICE_ACCESS_EXCLUSIVE = 4
};
typedef int32_t DEVICE_ACCESS_FLAGS;

enum DEVICE_ACCESS_STATUS_LIST {
    DEVICE_ACCESS_STATUS_UNKNOWN = 0,
    DEVICE_ACCESS_STATUS_READWRITE = 1,
    DEVICE_ACCESS_STATUS_READONLY = 2,
    DEVICE_ACCESS_STATUS_NOACCESS = 3,
    DEVICE_ACCESS_STATUS_BUSY = 4,
    DEVICE_ACCESS_STATUS_OPEN_READWRITE = 5,
    DEVICE_ACCESS_STATUS_OPEN_READONLY = 6
};
typedef int32_t DEVICE_ACCESS_STATUS;

enum STREAM_INFO_CMD_LIST {
    STREAM_INFO_ID = 0,
    STREAM_INFO_NUM_DELIVERED = 1,
    STREAM_INFO_NUM_UNDERRUN = 2,
    STREAM_INFO_NUM_ANNOUNCED = 3,
    STREAM_INFO_NUM_QUEUED = 4,
    STREAM_INFO_NUM_AWAIT_DELIVERY = 5,
    STREAM_INFO_NUM_STARTED = 6,
    STREAM_INFO_PAYLOAD_SIZE = 7,
    STREAM_INFO_IS_GRABBING = 8,
    /* Tells whether STREAM_INFO_PAYLOAD_SIZE is to be used. When it is false, the consumer takes
       the payload size from the remote device's features before it allocates buffers. */
    STREAM_INFO_DEFINES_PAYLOADSIZE = 9,
    STREAM_INFO_TLTYPE = 10,
    STREAM_INFO_NUM_CHUNKS_MAX = 11,
    STREAM_INFO_BUF_ANNOUNCE_MIN = 12,
    STREAM_INFO_BUF_ALIGNMENT = 13
};
typedef int32_t STREAM_INFO_CMD;

enum BUFFER_INFO_CMD_LIST {
    BUFFER_INFO_BASE = 0,
    BUFFER_INFO_SIZE = 1,
    BUFFER_INFO_USER_PTR = 2,
    BUFFER_INFO_TIMESTAMP = 3,
    BUFFER_INFO_NEW_DATA = 4,
    BUFFER_INFO_IS_QUEUED = 5,
    BUFFER_INFO_IS_ACQUIRING = 6,
    /* A delivered buffer can still lack data, for example after lost packets, so a consumer checks
       this before it uses the image; the arrival of the event alone doesn't prove a whole frame. */
    BUFFER_INFO_IS_INCOMPLETE = 7,
    BUFFER_INFO_TLTYPE = 8,
    BUFFER_INFO_SIZE_FILLED = 9,
    BUFFER_INFO_WIDTH = 10,
    BUFFER_INFO_HEIGHT = 11,
    BUFFER_INFO_XOFFSET = 12,
    BUFFER_INFO_YOFFSET = 13,
    BUFFER_INFO_XPADDING = 14,
    BUFFER_INFO_YPADDING = 15,
    BUFFER_INFO_FRAMEID = 16,
    BUFFER_INFO_IMAGEPRESENT = 17,
    BUFFER_INFO_IMAGEOFFSET = 18,
    BUFFER_INFO_PAYLOADTYPE = 19,
    BUFFER_INFO_PIXELFORMAT = 20,
    /* A pixel format's number has meaning only within its namespace, so this is read together with
       BUFFER_INFO_PIXELFORMAT before the format is decoded. */
    BUFFER_INFO_PIXELFORMAT_NAMESPACE = 21,
    BUFFER_INFO_DELIVERED_IMAGEHEIGHT = 22,
    BUFFER_INFO_DELIVERED_CHUNKPAYLOADSIZE = 23,
    BUFFER_INFO_CHUNKLAYOUTID = 24,
    BUFFER_INFO_FILENAME = 25
};
typedef int32_t BUFFER_INFO_CMD;

enum PAYLOADTYPE_INFO_IDS_LIST {
    PAYLOAD_TYPE_UNKNOWN = 0,
    PAYLOAD_TYPE_IMAGE = 1,
    PAYLOAD_TYPE_RAW_DATA = 2,
    PAYLOAD_TYPE_FILE = 3,
    PAYLOAD_TYPE_CHUNK_DATA = 4
};

enum PIXELFORMAT_NAMESPACE_IDS_LIST {
    PIXELFORMAT_NAMESPACE_UNKNOWN = 0,
    PIXELFORMAT_NAMESPACE_GEV = 1,
    PIXELFORMAT_NAMESPACE_IIDC = 2,
    PIXELFORMAT_NAMESPACE_PFNC_16BIT = 3,
    PIXELFORMAT_NAMESPACE_PFNC_32BIT = 4
};

enum ACQ_START_FLAGS_LIST { ACQ_START_FLAGS_DEFAULT = 0 };
typedef int32_t ACQ_START_FLAGS;

/* The default lets the frame in progress finish, while KILL stops at once and may leave the
   current buffer partly filled. */
enum ACQ_STOP_FLAGS_LIST { ACQ_STOP_FLAGS_DEFAULT = 0, ACQ_STOP_FLAGS_KILL = 1 };
typedef int32_t ACQ_STOP_FLAGS;

/* The operations of DSFlushQueue, which move buffers between the input pool, where the producer
   takes them to fill, and the output queue, where they await delivery. Buffers have to be
   discarded from both before they can be revoked. */
enum ACQ_QUEUE_TYPE_LIST {
    ACQ_QUEUE_INPUT_TO_OUTPUT = 0,
    ACQ_QUEUE_OUTPUT_DISCARD = 1,
    ACQ_QUEUE_ALL_TO_INPUT = 2,
    ACQ_QUEUE_UNQUEUED_TO_INPUT = 3,
    ACQ_QUEUE_ALL_DISCARD = 4
};
typedef int32_t ACQ_QUEUE_TYPE;

/* A consumer registers for one of these with GCRegisterEvent and waits on the event handle it
   gets. GCUnregisterEvent takes the source and this type again, not the event handle. */
enum EVENT_TYPE_LIST {
    EVENT_ERROR = 0,
    EVENT_NEW_BUFFER = 1,
    EVENT_FEATURE_INVALIDATE = 2,
    EVENT_FEATURE_CHANGE = 3,
    EVENT_REMOTE_DEVICE = 4,
    EVENT_MODULE = 5
};
typedef int32_t EVENT_TYPE;

enum EVENT_INFO_CMD_LIST {
    EVENT_EVENT_TYPE = 0,
    EVENT_NUM_IN_QUEUE = 1,
    EVENT_NUM_FIRED = 2,
    EVENT_SIZE_MAX = 3,
    EVENT_INFO_DATA_SIZE_MAX = 4
};
typedef int32_t EVENT_INFO_CMD;

enum EVENT_DATA_INFO_CMD_LIST { EVENT_DATA_ID = 0, EVENT_DATA_VALUE = 1, EVENT_DATA_NUMID = 2 };
typedef int32_t EVENT_DATA_INFO_CMD;

enum PORT_INFO_CMD_LIST {
    PORT_INFO_ID = 0,
    PORT_INFO_VENDOR = 1,
    PORT_INFO_MODEL = 2,
    PORT_INFO_TLTYPE = 3,
    PORT_INFO_MODULE = 4,
    PORT_INFO_LITTLE_ENDIAN = 5,
    PORT_INFO_BIG_ENDIAN = 6,
    PORT_INFO_ACCESS_READ = 7,
    PORT_INFO_ACCESS_WRITE = 8,
    PORT_INFO_ACCESS_NA = 9,
    PORT_INFO_ACCESS_NI = 10,
    PORT_INFO_VERSION = 11,
    PORT_INFO_PORTNAME = 12
};
typedef int32_t PORT_INFO_CMD;

/* The descriptions a port names (GCGetPortURLInfo). */
enum URL_INFO_CMD_LIST {
    URL_INFO_URL = 0,                   /* STRING */
    URL_INFO_SCHEMA_VER_MAJOR = 1,      /* INT32 */
    URL_INFO_SCHEMA_VER_MINOR = 2,      /* INT32 */
    URL_INFO_FILE_VER_MAJOR = 3,        /* INT32 */
    URL_INFO_FILE_VER_MINOR = 4,        /* INT32 */
    URL_INFO_FILE_VER_SUBMINOR = 5,     /* INT32 */
    URL_INFO_FILE_SHA1_HASH = 6,        /* BUFFER of 20 bytes */
    URL_INFO_FILE_REGISTER_ADDRESS = 7, /* UINT64 */
    URL_INFO_FILE_SIZE = 8,             /* UINT64 */
    URL_INFO_SCHEME = 9,                /* INT32, one of URL_SCHEME_IDS_LIST */
    URL_INFO_FILENAME = 10              /* STRING */
};
typedef int32_t URL_INFO_CMD;

enum URL_SCHEME_IDS_LIST { URL_SCHEME_LOCAL = 0, URL_SCHEME_HTTP = 1, URL_SCHEME_FILE = 2 };

/* The parts of a multi-part buffer (DSGetBufferPartInfo). */
enum BUFFER_PART_INFO_CMD_LIST {
    BUFFER_PART_INFO_BASE = 0,
    BUFFER_PART_INFO_DATA_SIZE = 1,
    BUFFER_PART_INFO_DATA_TYPE = 2,
    BUFFER_PART_INFO_DATA_FORMAT = 3,
    BUFFER_PART_INFO_DATA_FORMAT_NAMESPACE = 4,
    BUFFER_PART_INFO_WIDTH = 5,
    BUFFER_PART_INFO_HEIGHT = 6,
    BUFFER_PART_INFO_XOFFSET = 7,
    BUFFER_PART_INFO_YOFFSET = 8,
    BUFFER_PART_INFO_XPADDING = 9,
    BUFFER_PART_INFO_SOURCE_ID = 10,
    BUFFER_PART_INFO_DELIVERED_IMAGEHEIGHT = 11
};
typedef int32_t BUFFER_PART_INFO_CMD;

/* One access of GCReadPortStacked and GCWritePortStacked. */
typedef struct S_PORT_REGISTER_STACK_ENTRY {
    uint64_t Address;
    void* pBuffer;
    size_t Size;
} PORT_REGISTER_STACK_ENTRY;

/* One chunk of a buffer (DSGetBufferChunkData). */
typedef struct S_SINGLE_CHUNK_DATA {
    uint64_t ChunkID;
    ptrdiff_t ChunkOffset;
    size_t ChunkLength;
} SINGLE_CHUNK_DATA;

/* What EventGetData delivers for EVENT_NEW_BUFFER. */
typedef struct S_EVENT_NEW_BUFFER {
    /* The consumer passes this handle to DSGetBufferInfo, and to DSQueueBuffer once it is done
       with the data. A buffer not queued again is lost to the acquisition, which runs dry when
       none is left. */
    BUFFER_HANDLE BufferHandle;
    /* The pPrivate value given when the buffer was announced, handed back unchanged, so a consumer
       can reach its own record of the buffer without a lookup. */
    void* pUserPointer;
} EVENT_NEW_BUFFER_DATA;

/* Transport-layer type names (TL_INFO_TLTYPE and the like). */
#define TLTypeMixedName "Mixed"
#define TLTypeCustomName "Custom"
#define TLTypeGEVName "GEV"
#define TLTypeCLName "CL"
#define TLTypeIIDCName "IIDC"
#define TLTypeUVCName "UVC"
#define TLTypeCXPName "CXP"
#define TLTypeCLHSName "CLHS"
#define TLTypeU3VName "U3V"
#define TLTypeETHERNETName "Ethernet"
#define TLTypePCIName "PCI"

/*
 * Every function of version 1.0 of the interface, once:
 *   GENTL_FN(name, (parameters))
 * A consumer that includes this list with its own GENTL_FN gets, say, a table of pointers.
 */
#define GENTL_FUNCTIONS(GENTL_FN)                                                                            \
    GENTL_FN(GCGetInfo, (TL_INFO_CMD iInfoCmd, INFO_DATATYPE * piType, void* pBuffer, size_t* piSize))       \
    GENTL_FN(GCGetLastError, (GC_ERROR * piErrorCode, char* sErrText, size_t* piSize))                       \
    GENTL_FN(GCInitLib, (void))                                                                              \
    GENTL_FN(GCCloseLib, (void))                                                                             \
    GENTL_FN(GCReadPort, (PORT_HANDLE hPort, uint64_t iAddress, void* pBuffer, size_t* piSize))              \
    GENTL_FN(GCWritePort, (PORT_HANDLE hPort, uint64_t iAddress, const void* pBuffer, size_t* piSize))       \
    GENTL_FN(GCGetPortURL, (PORT_HANDLE hPort, char* sURL, size_t* piSize))                                  \
    GENTL_FN(GCGetPortInfo, (PORT_HANDLE hPort, PORT_INFO_CMD iInfoCmd, INFO_DATATYPE * piType,              \
                             void* pBuffer, size_t* piSize))                                                 \
    GENTL_FN(GCRegisterEvent, (EVENTSRC_HANDLE hEventSrc, EVENT_TYPE iEventID, EVENT_HANDLE * phEvent))      \
    GENTL_FN(GCUnregisterEvent, (EVENTSRC_HANDLE hEventSrc, EVENT_TYPE iEventID))                            \
    GENTL_FN(EventGetData, (EVENT_HANDLE hEvent, void* pBuffer, size_t* piSize, uint64_t iTimeout))          \
    GENTL_FN(EventGetDataInfo,                                                                               \
             (EVENT_HANDLE hEvent, const void* pInBuffer, size_t iInSize, EVENT_DATA_INFO_CMD iInfoCmd,      \
              INFO_DATATYPE* piType, void* pOutBuffer, size_t* piOutSize))                                   \
    GENTL_FN(EventGetInfo, (EVENT_HANDLE hEvent, EVENT_INFO_CMD iInfoCmd, INFO_DATATYPE * piType,            \
                            void* pBuffer, size_t* piSize))                                                  \
    GENTL_FN(EventFlush, (EVENT_HANDLE hEvent))                                                              \
    GENTL_FN(EventKill, (EVENT_HANDLE hEvent))                                                               \
    GENTL_FN(TLOpen, (TL_HANDLE * phTL))                                                                     \
    GENTL_FN(TLClose, (TL_HANDLE hTL))                                                                       \
    GENTL_FN(TLGetInfo,                                                                                      \
             (TL_HANDLE hTL, TL_INFO_CMD iInfoCmd, INFO_DATATYPE * piType, void* pBuffer, size_t* piSize))   \
    GENTL_FN(TLGetNumInterfaces, (TL_HANDLE hTL, uint32_t * piNumIfaces))                                    \
    GENTL_FN(TLGetInterfaceID, (TL_HANDLE hTL, uint32_t iIndex, char* sID, size_t* piSize))                  \
    GENTL_FN(TLGetInterfaceInfo, (TL_HANDLE hTL, const char* sIfaceID, INTERFACE_INFO_CMD iInfoCmd,          \
                                  INFO_DATATYPE* piType, void* pBuffer, size_t* piSize))                     \
    GENTL_FN(TLOpenInterface, (TL_HANDLE hTL, const char* sIfaceID, IF_HANDLE* phIface))                     \
    GENTL_FN(TLUpdateInterfaceList, (TL_HANDLE hTL, bool8_t * pbChanged, uint64_t iTimeout))                 \
    GENTL_FN(IFClose, (IF_HANDLE hIface))                                                                    \
    GENTL_FN(IFGetInfo, (IF_HANDLE hIface, INTERFACE_INFO_CMD iInfoCmd, INFO_DATATYPE * piType,              \
                         void* pBuffer, size_t* piSize))                                                     \
    GENTL_FN(IFGetNumDevices, (IF_HANDLE hIface, uint32_t * piNumDevices))                                   \
    GENTL_FN(IFGetDeviceID, (IF_HANDLE hIface, uint32_t iIndex, char* sIDeviceID, size_t* piSize))           \
    GENTL_FN(IFUpdateDeviceList, (IF_HANDLE hIface, bool8_t * pbChanged, uint64_t iTimeout))                 \
    GENTL_FN(IFGetDeviceInfo, (IF_HANDLE hIface, const char* sDeviceID, DEVICE_INFO_CMD iInfoCmd,            \
                               INFO_DATATYPE* piType, void* pBuffer, size_t* piSize))                        \
    GENTL_FN(IFOpenDevice,                                                                                   \
             (IF_HANDLE hIface, const char* sDeviceID, DEVICE_ACCESS_FLAGS iOpenFlag, DEV_HANDLE* phDevice)) \
    GENTL_FN(DevGetPort, (DEV_HANDLE hDevice, PORT_HANDLE * phRemoteDevice))                                 \
    GENTL_FN(DevGetNumDataStreams, (DEV_HANDLE hDevice, uint32_t * piNumDataStreams))                        \
    GENTL_FN(DevGetDataStreamID, (DEV_HANDLE hDevice, uint32_t iIndex, char* sDataStreamID, size_t* piSize)) \
    GENTL_FN(DevOpenDataStream, (DEV_HANDLE hDevice, const char* sDataStreamID, DS_HANDLE* phDataStream))    \
    GENTL_FN(DevGetInfo, (DEV_HANDLE hDevice, DEVICE_INFO_CMD iInfoCmd, INFO_DATATYPE * piType,              \
                          void* pBuffer, size_t* piSize))                                                    \
    GENTL_FN(DevClose, (DEV_HANDLE hDevice))                                                                 \
    GENTL_FN(DSAnnounceBuffer,                                                                               \
             (DS_HANDLE hDataStream, void* pBuffer, size_t iSize, void* pPrivate, BUFFER_HANDLE* phBuffer))  \
    GENTL_FN(DSAllocAndAnnounceBuffer,                                                                       \
             (DS_HANDLE hDataStream, size_t iSize, void* pPrivate, BUFFER_HANDLE* phBuffer))                 \
    GENTL_FN(DSFlushQueue, (DS_HANDLE hDataStream, ACQ_QUEUE_TYPE iOperation))                               \
    GENTL_FN(DSStartAcquisition,                                                                             \
             (DS_HANDLE hDataStream, ACQ_START_FLAGS iStartFlags, uint64_t iNumToAcquire))                   \
    GENTL_FN(DSStopAcquisition, (DS_HANDLE hDataStream, ACQ_STOP_FLAGS iStopFlags))                          \
    GENTL_FN(DSGetInfo, (DS_HANDLE hDataStream, STREAM_INFO_CMD iInfoCmd, INFO_DATATYPE * piType,            \
                         void* pBuffer, size_t* piSize))                                                     \
    GENTL_FN(DSGetBufferID, (DS_HANDLE hDataStream, uint32_t iIndex, BUFFER_HANDLE * phBuffer))              \
    GENTL_FN(DSClose, (DS_HANDLE hDataStream))                                                               \
    GENTL_FN(DSRevokeBuffer,                                                                                 \
             (DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, void** pBuffer, void** pPrivate))                \
    GENTL_FN(DSQueueBuffer, (DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer))                                  \
    GENTL_FN(DSGetBufferInfo, (DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, BUFFER_INFO_CMD iInfoCmd,       \
                               INFO_DATATYPE * piType, void* pBuffer, size_t* piSize))

/*
 * The functions versions 1.1 to 1.5 of the standard added, in the same form. A producer of
 * version 1.5 exports them all; one of an older version may lack any of them.
 */
#define GENTL_LATER_FUNCTIONS(GENTL_FN)                                                                  \
    GENTL_FN(GCGetNumPortURLs, (PORT_HANDLE hPort, uint32_t * piNumURLs))                                \
    GENTL_FN(GCGetPortURLInfo, (PORT_HANDLE hPort, uint32_t iURLIndex, URL_INFO_CMD iInfoCmd,            \
                                INFO_DATATYPE * piType, void* pBuffer, size_t* piSize))                  \
    GENTL_FN(GCReadPortStacked,                                                                          \
             (PORT_HANDLE hPort, PORT_REGISTER_STACK_ENTRY * pEntries, size_t * piNumEntries))           \
    GENTL_FN(GCWritePortStacked,                                                                         \
             (PORT_HANDLE hPort, PORT_REGISTER_STACK_ENTRY * pEntries, size_t * piNumEntries))           \
    GENTL_FN(DSGetBufferChunkData, (DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer,                        \
                                    SINGLE_CHUNK_DATA * pChunkData, size_t * piNumChunks))               \
    GENTL_FN(IFGetParentTL, (IF_HANDLE hIface, TL_HANDLE * phSystem))                                    \
    GENTL_FN(DevGetParentIF, (DEV_HANDLE hDevice, IF_HANDLE * phIface))                                  \
    GENTL_FN(DSGetParentDev, (DS_HANDLE hDataStream, DEV_HANDLE * phDevice))                             \
    GENTL_FN(DSGetNumBufferParts, (DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, uint32_t * piNumParts)) \
    GENTL_FN(DSGetBufferPartInfo,                                                                        \
             (DS_HANDLE hDataStream, BUFFER_HANDLE hBuffer, uint32_t iPartIndex,                         \
              BUFFER_PART_INFO_CMD iInfoCmd, INFO_DATATYPE * piType, void* pBuffer, size_t* piSize))

/* The pointer types, PGCInitLib and so on, and the declarations of a producer's exports. */
#define GENTL_POINTER_TYPE(name, params) typedef GC_ERROR(GC_CALLTYPE* P##name) params;
#define GENTL_DECLARATION(name, params) GC_API_EXPORT GC_ERROR GC_CALLTYPE name params;
GENTL_FUNCTIONS(GENTL_POINTER_TYPE)
GENTL_FUNCTIONS(GENTL_DECLARATION)
GENTL_LATER_FUNCTIONS(GENTL_POINTER_TYPE)
GENTL_LATER_FUNCTIONS(GENTL_DECLARATION)
#undef GENTL_POINTER_TYPE
#undef GENTL_DECLARATION

#ifdef __cplusplus
}
#endif

#endif
