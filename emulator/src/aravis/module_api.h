/*
 * The interface between the SDK and its Aravis module (libKxAravis.so). The SDK loads the module
 * with dlopen only when asked, looks up KxArv_Module and talks to it through this table alone, so
 * that neither the SDK nor anything that links it needs Aravis. Statuses are the SDK's KXCC_*
 * codes; texts are NUL-terminated within their fields.
 *
 * Threads: every function may be called from any thread. A device's calls are serialised by the
 * module; the lost-connection and frame functions run on threads of Aravis.
 */
#ifndef KXARV_MODULE_API_H
#define KXARV_MODULE_API_H

#include <stddef.h>
#include <stdint.h>

#include "kxcc.h"

#define KXARV_MODULE_VERSION 6
#define KXARV_MODULE_ENTRY "KxArv_Module"
#define KXARV_MODULE_FILE "libKxAravis.so"

/* Which of Aravis's interfaces discovery asks (bits, as KXEMU_ARAVIS_* of kxemu/control.h). */
#define KXARV_LIST_GIGE 0x1u
#define KXARV_LIST_USB3 0x2u
#define KXARV_LIST_FAKE 0x4u /* Aravis's in-process fake camera, listed as a GigE camera at 0.0.0.0 */

#define KXARV_ID_SIZE 256

typedef struct KxArvDevice KxArvDevice;
typedef struct KxArvStream KxArvStream;

typedef struct KxArvFound {
    char id[KXARV_ID_SIZE]; /* what the module opens the device by */
    KX_CC_DEVICE_INFO info; /* the record enumeration lists */
} KxArvFound;

typedef struct KxArvEntry {
    int64_t value;
    char symbolic[64];
} KxArvEntry;

/* A node as read now: its interface type and access mode (KXCC_XML_*), then the values of its type
 * when it is readable. */
typedef struct KxArvNode {
    uint32_t interfaceType;
    uint32_t accessMode;
    int64_t intValue, intMin, intMax, intInc; /* integer; enumeration and boolean in intValue */
    double floatValue, floatMin, floatMax;
    char text[256];      /* string */
    int64_t maxLength;   /* string */
    uint32_t entryCount; /* enumeration: the entries available now, at most KXCC_ENUM_SUPPORTED_MAX */
    KxArvEntry entries[KXCC_ENUM_SUPPORTED_MAX];
} KxArvNode;

enum KxArvWriteKind {
    KXARV_WRITE_INT = 1,
    KXARV_WRITE_FLOAT,
    KXARV_WRITE_BOOL,
    KXARV_WRITE_ENUM_VALUE,
    KXARV_WRITE_ENUM_SYMBOLIC,
    KXARV_WRITE_STRING,
    KXARV_WRITE_EXECUTE
};

typedef struct KxArvWrite {
    int kind; /* a KxArvWriteKind */
    int64_t intValue;
    double floatValue;
    const char* text; /* symbolic entry or string */
} KxArvWrite;

/* A frame that the module lends until it is given back; data stays valid until then. */
typedef struct KxArvFrame {
    const uint8_t* data;
    uint32_t size;
    uint32_t width, height, offsetX, offsetY;
    uint32_t pixelFormat; /* the GenICam pixel format code, as KXCC_PIXEL_* */
    uint64_t frameId;
    uint64_t timestampNs;       /* the device's */
    uint64_t systemTimestampNs; /* the host's, on the real-time clock */
    void* token;                /* the module's, handed back with the frame */
    uint32_t chunkValues;       /* which values below the frame's chunk data carried: KXARV_CHUNK_* */
    double exposureTime, gain;
} KxArvFrame;

#define KXARV_CHUNK_EXPOSURE_TIME 0x1u /* ChunkExposureTime */
#define KXARV_CHUNK_GAIN 0x2u          /* ChunkGain */

/* Counts of a stream since it started: frames delivered, and as Aravis measured them, frames that
 * arrived incomplete (not delivered) and frames that found no buffer; bytes delivered. Then what
 * Aravis measured of the transfer, 0 where its stream does not measure it (the packets are GigE
 * Vision's): bytes received, packets lost for good, packets asked again and packets resent. */
typedef struct KxArvStreamStats {
    uint64_t completed, failures, underruns, bytes;
    uint64_t transferredBytes, missingPackets, resendRequests, resentPackets;
} KxArvStreamStats;

/* A register space that the SDK reaches for the module, such as a GenTL device's remote port:
 * KXCC_* statuses, and a read or write that moves fewer bytes than asked is a failure. */
typedef struct KxArvPort {
    void* user;
    int (*read)(void* user, uint64_t address, void* buffer, size_t size);
    int (*write)(void* user, uint64_t address, const void* buffer, size_t size);
} KxArvPort;

typedef void (*KxArvLostFn)(void* user);
typedef void (*KxArvEachFeature)(const char* category, const char* name, void* user);
typedef void (*KxArvEachSelected)(const char* selector, const char* feature, void* user);

typedef struct KxArvModule {
    uint32_t version; /* KXARV_MODULE_VERSION */
    const char* (*aravisVersion)(void);
    /* Up to `capacity` devices of the asked interfaces; *count tells how many were found. */
    int (*discover)(unsigned int interfaces, KxArvFound* found, unsigned int capacity, unsigned int* count);
    /* accessMode is a KXCC_ACCESS_*; a monitor does not take control of a GigE camera. */
    int (*open)(const char* id, unsigned int accessMode, KxArvDevice** device);
    void (*close)(KxArvDevice* device);
    /* `lost` runs once, on a thread of Aravis, when the device's control connection is lost. */
    void (*setLostCallback)(KxArvDevice* device, KxArvLostFn lost, void* user);
    int (*readNode)(KxArvDevice* device, const char* name, KxArvNode* node);
    int (*writeNode)(KxArvDevice* device, const char* name, const KxArvWrite* value);
    /* The description as the device serves it, valid while the device is open. */
    const char* (*xml)(KxArvDevice* device, size_t* size);
    /* The value features of the tree under the Root category (not categories, commands or ports),
     * depth first in the categories' order, each once with the category it is listed under. The
     * device's calls wait until it returns, so `each` must not call the module. */
    int (*featureNames)(KxArvDevice* device, KxArvEachFeature each, void* user);
    int (*readMemory)(KxArvDevice* device, uint64_t address, void* buffer, uint32_t size);
    int (*writeMemory)(KxArvDevice* device, uint64_t address, const void* buffer, uint32_t size);
    /* Streaming: `buffers` frame buffers of the current payload size; acquisition starts too. */
    int (*startStream)(KxArvDevice* device, unsigned int buffers, KxArvStream** stream);
    /* The next complete frame within timeoutMs: KXCC_OK, KXCC_E_NO_DATA, KXCC_E_NOT_CONNECTED. */
    int (*nextFrame)(KxArvStream* stream, unsigned int timeoutMs, KxArvFrame* frame);
    void (*returnFrame)(KxArvStream* stream, const KxArvFrame* frame);
    void (*streamStats)(KxArvStream* stream, KxArvStreamStats* stats);
    /* Stops acquisition; frames still lent stay valid, and the stream is freed once the last of
     * them is given back. */
    void (*stopStream)(KxArvStream* stream);
    /* What the open device tells beyond discovery, written over `info`: a GigE camera's versions,
     * IP configuration, manufacturer information and user name from its bootstrap; another
     * device's version, family, manufacturer information and user name nodes. Discovery lists
     * what it cannot ask itself as the last opening told it. */
    int (*describe)(KxArvDevice* device, KX_CC_DEVICE_INFO* info);
    /* A GigE camera's stream packet size: the largest that reaches the host, negotiated with the
     * camera and set on it when `negotiate`, or the one set now. KXCC_E_NOT_SUPPORTED elsewhere. */
    int (*packetSize)(KxArvDevice* device, int negotiate, unsigned int* size);
    /* A GigE camera's IP configuration, one KXCC_IPCFG_*; persistent keeps its current address. */
    int (*setIpConfig)(KxArvDevice* device, unsigned int mode);
    /* Each selector among featureNames' features with each feature it selects (its pSelected
     * links), in the description's order. The same waiting rule as featureNames. */
    int (*selectedFeatures)(KxArvDevice* device, KxArvEachSelected each, void* user);
    /* Whether the GigE camera at `ip` (the record's form) can be opened in `accessMode` beside the
     * application that controls it now, as its control channel privilege tells, read without
     * taking control and waited for about 150 ms: 1 or 0, or -1 when the camera did not answer. */
    int (*leftByOthers)(uint32_t ip, unsigned int accessMode);
    /* The node map of the device behind `port`, read from the description its GenTL URL names:
     * "Local:" in its memory, zipped or not, or "File:" on this host; KXCC_E_NOT_SUPPORTED, with
     * the URL on stderr, for any other. The device's node, description and memory calls work as
     * on any other; it has no stream, no lost-connection signal and no GigE calls. `port` is
     * copied; what its user points to must stay valid until close. */
    int (*openPort)(const KxArvPort* port, const char* url, KxArvDevice** device);
    /* The bytes of a register node (such as FileAccessBuffer): its first `capacity` bytes, and its
     * length in *length (capacity 0 asks the length alone). */
    int (*readRegister)(KxArvDevice* device, const char* name, void* buffer, uint32_t capacity,
                        uint32_t* length);
    /* `size` bytes written at the start of a register node, the rest of it zeros. */
    int (*writeRegister)(KxArvDevice* device, const char* name, const void* buffer, uint32_t size);
} KxArvModule;

typedef const KxArvModule* (*KxArvModuleFn)(void);

#endif
