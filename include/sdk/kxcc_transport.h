/*
 * Camera SDK: transport-layer control. GigE network configuration and receive statistics, the
 * match information of GigE and USB3 devices, multicast status, action commands, and the serial
 * ports searched for Camera Link devices.
 *
 * IPv4 addresses are 32-bit numbers with the first dotted number in the most significant byte.
 */
#ifndef KXCC_TRANSPORT_H
#define KXCC_TRANSPORT_H

#include "kxcc_core.h"
#include "kxcc_devices.h"

/* ---- GigE network configuration and statistics ---- */

/* mode: one KX_GIGE_IP_CONFIG_TYPE (kxcc_enums.h) that the device's ipCfgOption offers. */
KXCC_API int KX_GIGE_SetIpConfig(void* handle, unsigned int mode);

/* Where a GigE camera streams to. nDestIp and nDestPort count only for the types that name them. */
typedef struct KX_TRANSMISSION_TYPE {
    uint32_t transmissionType; /* KX_GIGE_TRANSMISSION_TYPE (kxcc_enums.h) */
    uint32_t nDestIp;
    uint16_t nDestPort;
    uint8_t reserved[130];
} KX_TRANSMISSION_TYPE;

KXCC_CHECK_SIZE(KX_TRANSMISSION_TYPE, 140);
KXCC_CHECK_OFFSET(KX_TRANSMISSION_TYPE, transmissionType, 0);
KXCC_CHECK_OFFSET(KX_TRANSMISSION_TYPE, nDestIp, 4);
KXCC_CHECK_OFFSET(KX_TRANSMISSION_TYPE, nDestPort, 8);
KXCC_CHECK_OFFSET(KX_TRANSMISSION_TYPE, reserved, 10);

KXCC_API int KX_GIGE_SetTransmissionType(void* handle, const KX_TRANSMISSION_TYPE* type);

/* What the host received of a GigE device's stream since its handle was made. */
typedef struct KX_NETTRANS_INFO {
    int64_t receiveDataSize;
    int32_t throwFrameCount; /* not delivered: discarded by the grab strategy, or lost on the way
                                (incomplete, no buffer free, or missing from the camera's frame ids) */
    uint32_t netRecvFrameCount;
    int64_t requestResendPacketCount;
    int64_t resendPacketCount;
} KX_NETTRANS_INFO;

KXCC_CHECK_SIZE(KX_NETTRANS_INFO, 32);
KXCC_CHECK_OFFSET(KX_NETTRANS_INFO, receiveDataSize, 0);
KXCC_CHECK_OFFSET(KX_NETTRANS_INFO, throwFrameCount, 8);
KXCC_CHECK_OFFSET(KX_NETTRANS_INFO, netRecvFrameCount, 12);
KXCC_CHECK_OFFSET(KX_NETTRANS_INFO, requestResendPacketCount, 16);
KXCC_CHECK_OFFSET(KX_NETTRANS_INFO, resendPacketCount, 24);

KXCC_API int KX_GIGE_GetNetTransInfo(void* handle, KX_NETTRANS_INFO* info);

/* Match information: the same statistics by transport, asked for by type. */
#define KXCC_MATCH_TYPE_NET_DETECT 1u /* GigE devices: KX_MATCH_INFO_NET_DETECT */
#define KXCC_MATCH_TYPE_USB_DETECT 2u /* USB3 devices: KX_MATCH_INFO_USB_DETECT */

typedef struct KX_MATCH_INFO_NET_DETECT {
    int64_t receiveDataSize;
    int64_t lostPacketCount;
    uint32_t lostFrameCount;
    uint32_t netRecvFrameCount;
    int64_t requestResendPacketCount;
    int64_t resendPacketCount;
} KX_MATCH_INFO_NET_DETECT;

KXCC_CHECK_SIZE(KX_MATCH_INFO_NET_DETECT, 40);
KXCC_CHECK_OFFSET(KX_MATCH_INFO_NET_DETECT, receiveDataSize, 0);
KXCC_CHECK_OFFSET(KX_MATCH_INFO_NET_DETECT, lostPacketCount, 8);
KXCC_CHECK_OFFSET(KX_MATCH_INFO_NET_DETECT, lostFrameCount, 16);
KXCC_CHECK_OFFSET(KX_MATCH_INFO_NET_DETECT, netRecvFrameCount, 20);
KXCC_CHECK_OFFSET(KX_MATCH_INFO_NET_DETECT, requestResendPacketCount, 24);
KXCC_CHECK_OFFSET(KX_MATCH_INFO_NET_DETECT, resendPacketCount, 32);

typedef struct KX_MATCH_INFO_USB_DETECT {
    int64_t receiveDataSize;
    uint32_t receivedFrameCount;
    uint32_t errorFrameCount;
    uint8_t reserved[8];
} KX_MATCH_INFO_USB_DETECT;

KXCC_CHECK_SIZE(KX_MATCH_INFO_USB_DETECT, 24);
KXCC_CHECK_OFFSET(KX_MATCH_INFO_USB_DETECT, receiveDataSize, 0);
KXCC_CHECK_OFFSET(KX_MATCH_INFO_USB_DETECT, receivedFrameCount, 8);
KXCC_CHECK_OFFSET(KX_MATCH_INFO_USB_DETECT, errorFrameCount, 12);
KXCC_CHECK_OFFSET(KX_MATCH_INFO_USB_DETECT, reserved, 16);

/* The request: a KXCC_MATCH_TYPE_*, the record of that type and its size in bytes. */
typedef struct KX_ALL_MATCH_INFO {
    uint32_t type;
    void* info;
    uint32_t infoSize;
} KX_ALL_MATCH_INFO;

KXCC_CHECK_SIZE(KX_ALL_MATCH_INFO, 12);
KXCC_CHECK_OFFSET(KX_ALL_MATCH_INFO, type, 0);
KXCC_CHECK_OFFSET(KX_ALL_MATCH_INFO, info, 4);
KXCC_CHECK_OFFSET(KX_ALL_MATCH_INFO, infoSize, 8);

KXCC_API int KX_CC_GetAllMatchInfo(void* handle, KX_ALL_MATCH_INFO* request);

/* ---- Multicast status and action commands (no handle needed) ---- */

/* *multicast becomes 1 while the GigE camera the record describes streams to a multicast group,
 * else 0. The camera is found by its MAC address, or by its current IP when the MAC is 0. */
KXCC_API int KX_GIGE_GetMulticastStatus(const KX_CC_DEVICE_INFO* info, unsigned char* multicast);

/*
 * An action command, broadcast to pBroadcastAddress (255.255.255.255, a subnet's broadcast address
 * or one camera's address). A camera acts when its device key and group key equal the command's
 * and its group mask shares a bit with nGroupMask. With bActionTimeEnable, it acts when its clock
 * reads nActionTime (nanoseconds), at once when that time has passed. With bSpecialNetEnable only
 * the cameras on the subnet of nSpecialNetIP are reached.
 */
typedef struct KX_ACTION_CMD_INFO {
    uint32_t nDeviceKey;
    uint32_t nGroupKey;
    uint32_t nGroupMask;
    uint32_t bActionTimeEnable;
    int64_t nActionTime;
    const char* pBroadcastAddress; /* dotted text, read during the call only */
    uint32_t nTimeOut;             /* milliseconds to wait for the acknowledgements */
    uint32_t bSpecialNetEnable;
    uint32_t nSpecialNetIP;
    uint8_t reserved[56];
} KX_ACTION_CMD_INFO;

KXCC_CHECK_SIZE(KX_ACTION_CMD_INFO, 96);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_INFO, nDeviceKey, 0);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_INFO, nGroupKey, 4);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_INFO, nGroupMask, 8);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_INFO, bActionTimeEnable, 12);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_INFO, nActionTime, 16);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_INFO, pBroadcastAddress, 24);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_INFO, nTimeOut, 28);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_INFO, bSpecialNetEnable, 32);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_INFO, nSpecialNetIP, 36);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_INFO, reserved, 40);

/* Statuses a camera acknowledges an action command with. */
#define KXCC_ACTION_ACK_OK   0
#define KXCC_ACTION_ACK_LATE ((int)0x8000010A) /* its time had passed: the camera acted at once */

typedef struct KX_ACTION_CMD_RESULT {
    char strDeviceAddress[16]; /* dotted text of the answering camera */
    int32_t nStatus;
    uint8_t reserved[16];
} KX_ACTION_CMD_RESULT;

KXCC_CHECK_SIZE(KX_ACTION_CMD_RESULT, 36);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_RESULT, strDeviceAddress, 0);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_RESULT, nStatus, 16);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_RESULT, reserved, 20);

/* The acknowledgements. The entries belong to the SDK and stay valid until the calling thread
 * issues its next action command. */
typedef struct KX_ACTION_CMD_RESULT_LIST {
    uint32_t nNumResults;
    KX_ACTION_CMD_RESULT* pResults;
} KX_ACTION_CMD_RESULT_LIST;

KXCC_CHECK_SIZE(KX_ACTION_CMD_RESULT_LIST, 8);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_RESULT_LIST, nNumResults, 0);
KXCC_CHECK_OFFSET(KX_ACTION_CMD_RESULT_LIST, pResults, 4);

KXCC_API int KX_GIGE_IssueActionCommand(const KX_ACTION_CMD_INFO* command, KX_ACTION_CMD_RESULT_LIST* results);

/* ---- Camera Link serial ports ---- */

#define KXCC_SERIAL_PORT_SIZE 80
#define KXCC_SERIAL_PORT_MAX  64

typedef struct KX_CAML_SERIAL_PORT {
    char serialPort[KXCC_SERIAL_PORT_SIZE]; /* NUL-terminated within the slot */
} KX_CAML_SERIAL_PORT;

typedef struct KX_CAML_SERIAL_PORT_LIST {
    uint32_t nSerialPortNum; /* never above KXCC_SERIAL_PORT_MAX */
    KX_CAML_SERIAL_PORT serialPorts[KXCC_SERIAL_PORT_MAX];
    uint8_t reserved[16];
} KX_CAML_SERIAL_PORT_LIST;

KXCC_CHECK_SIZE(KX_CAML_SERIAL_PORT, 80);
KXCC_CHECK_SIZE(KX_CAML_SERIAL_PORT_LIST, 5140);
KXCC_CHECK_OFFSET(KX_CAML_SERIAL_PORT_LIST, nSerialPortNum, 0);
KXCC_CHECK_OFFSET(KX_CAML_SERIAL_PORT_LIST, serialPorts, 4);
KXCC_CHECK_OFFSET(KX_CAML_SERIAL_PORT_LIST, reserved, 5124);

/* The ports that enumeration searches for Camera Link devices; none (nSerialPortNum 0) restores
 * the default, every port the host has. */
KXCC_API int KX_CAML_SetEnumSerialPorts(const KX_CAML_SERIAL_PORT_LIST* ports);
/* The serial ports the host has. */
KXCC_API int KX_CAML_GetSerialPortList(KX_CAML_SERIAL_PORT_LIST* ports);

#endif
