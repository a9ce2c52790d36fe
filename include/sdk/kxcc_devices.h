/*
 * Camera SDK: the device-information record, device enumeration and device handles.
 *
 * KX_CC_DEVICE_INFO is the one description of a camera, for every transport: a common header and,
 * from byte 32, a transport-specific part whose layout transportLayerType selects. Text fields are
 * byte strings that end at their first NUL or at the end of the field. IPv4 addresses are 32-bit
 * numbers with the first dotted number in the most significant byte.
 */
#ifndef KXCC_DEVICES_H
#define KXCC_DEVICES_H

#include "kxcc_core.h"

/* Transport-layer types: single bits, so they combine into the masks enumeration takes. */
#define KXCC_TLAYER_GIGE       0x00000001u
#define KXCC_TLAYER_USB3       0x00000004u
#define KXCC_TLAYER_CAML       0x00000008u
#define KXCC_TLAYER_GIGE_B     0x00000010u /* further GigE-described transport */
#define KXCC_TLAYER_USB3_B     0x00000020u /* further USB3-described transport */
#define KXCC_TLAYER_GIGE_C     0x00000040u /* further GigE-described transport */
/* Cameras reached through a frame-grabber interface (KX_CC_EnumDevicesByInterface). */
#define KXCC_TLAYER_FG_CML     0x00000080u
#define KXCC_TLAYER_FG_CXP     0x00000100u
#define KXCC_TLAYER_FG_XOF     0x00000200u

/* Which layout of the transport-specific part a transportLayerType uses. */
#define KXCC_TLAYER_GIGE_LAYOUT (KXCC_TLAYER_GIGE | KXCC_TLAYER_GIGE_B | KXCC_TLAYER_GIGE_C)
#define KXCC_TLAYER_USB3_LAYOUT (KXCC_TLAYER_USB3 | KXCC_TLAYER_USB3_B)
#define KXCC_TLAYER_FG_LAYOUT   (KXCC_TLAYER_FG_CML | KXCC_TLAYER_FG_CXP | KXCC_TLAYER_FG_XOF)
#define KXCC_TLAYER_ALL \
    (KXCC_TLAYER_GIGE_LAYOUT | KXCC_TLAYER_USB3_LAYOUT | KXCC_TLAYER_CAML | KXCC_TLAYER_FG_LAYOUT)

/* Sort methods of KX_CC_EnumDevicesEx2. */
#define KXCC_SORT_AS_FOUND               0u
#define KXCC_SORT_BY_SERIAL_NUMBER       1u
#define KXCC_SORT_BY_ADDRESS             2u /* GigE: current IP; USB3: device address */
#define KXCC_SORT_BY_USER_DEFINED_NAME   3u

/* The part of the record from byte 32 on; each layout is padded to it. */
#define KXCC_DEVICE_SPECIFIC_SIZE 604

typedef struct KX_GIGE_DEVICE_INFO {
    uint32_t ipCfgOption;
    uint32_t ipCfgCurrent;
    uint32_t currentIp;
    uint32_t currentSubNetMask;
    uint32_t defultGateWay;
    char manufacturerName[32];
    char modelName[32];
    char deviceVersion[32];
    char manufacturerSpecificInfo[48];
    char serialNumber[16];
    char userDefinedName[16];
    uint32_t netExport;
    uint32_t Reserved0;
    uint32_t Reserved1;
    uint8_t reserved[396];
} KX_GIGE_DEVICE_INFO;

typedef struct KX_USB3_DEVICE_INFO {
    uint8_t crtlInEndPoint;
    uint8_t crtlOutEndPoint;
    uint8_t streamEndPoint;
    uint8_t eventEndPoint;
    uint16_t idVendor;
    uint16_t idProduct;
    uint32_t deviceNumber;
    char deviceGUID[64];
    char vendorName[64];
    char modelName[64];
    char familyName[64];
    char deviceVersion[64];
    char manufacturerName[64];
    char serialNumber[64];
    char userDefinedName[64];
    uint32_t bcdUSB;
    uint32_t nDeviceAddress;
    uint32_t nReserved0;
    uint32_t nReserved1;
    uint8_t reserved[64];
} KX_USB3_DEVICE_INFO;

typedef struct KX_CamL_DEV_INFO {
    char portID[64];
    char modelName[64];
    char familyName[64];
    char deviceVersion[64];
    char manufacturerName[64];
    char serialNumber[64];
    uint8_t reserved[220];
} KX_CamL_DEV_INFO;

/* One layout serves the three frame-grabber transports. */
typedef struct KX_FG_DEVICE_INFO {
    char interfaceID[64];
    char vendorName[64];
    char modelName[64];
    char manufacturerInfo[64];
    char deviceVersion[64];
    char serialNumber[64];
    char userDefinedName[64];
    char DeviceID[64];
    uint8_t reserved[92];
} KX_FG_DEVICE_INFO;
typedef KX_FG_DEVICE_INFO KX_CML_DEVICE_INFO;
typedef KX_FG_DEVICE_INFO KX_CXP_DEVICE_INFO;
typedef KX_FG_DEVICE_INFO KX_XOF_DEVICE_INFO;

typedef struct KX_CC_DEVICE_INFO {
    uint16_t majorVer;
    uint16_t minorVer;
    uint32_t macAddrHigh;
    uint32_t macAddrLow;
    uint32_t transportLayerType;
    uint32_t devTypeInfo;
    uint8_t reserved[12];
    union {
        KX_GIGE_DEVICE_INFO gigEInfo;
        KX_USB3_DEVICE_INFO usb3VInfo;
        KX_CamL_DEV_INFO camLinfo;
        KX_CML_DEVICE_INFO cmlInfo;
        KX_CXP_DEVICE_INFO cxpInfo;
        KX_XOF_DEVICE_INFO xofInfo;
        uint8_t specificBytes[KXCC_DEVICE_SPECIFIC_SIZE];
    };
} KX_CC_DEVICE_INFO;

KXCC_CHECK_SIZE(KX_GIGE_DEVICE_INFO, KXCC_DEVICE_SPECIFIC_SIZE);
KXCC_CHECK_SIZE(KX_USB3_DEVICE_INFO, KXCC_DEVICE_SPECIFIC_SIZE);
KXCC_CHECK_SIZE(KX_CamL_DEV_INFO, KXCC_DEVICE_SPECIFIC_SIZE);
KXCC_CHECK_SIZE(KX_FG_DEVICE_INFO, KXCC_DEVICE_SPECIFIC_SIZE);
KXCC_CHECK_SIZE(KX_CC_DEVICE_INFO, 636);

KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, majorVer, 0);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, minorVer, 2);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, macAddrHigh, 4);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, macAddrLow, 8);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, transportLayerType, 12);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, devTypeInfo, 16);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, reserved, 20);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, specificBytes, 32);

/* Transport parts, at their offsets from the start of the whole record. */
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.ipCfgOption, 32);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.ipCfgCurrent, 36);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.currentIp, 40);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.currentSubNetMask, 44);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.defultGateWay, 48);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.manufacturerName, 52);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.modelName, 84);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.deviceVersion, 116);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.manufacturerSpecificInfo, 148);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.serialNumber, 196);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.userDefinedName, 212);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.netExport, 228);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.Reserved0, 232);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.Reserved1, 236);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, gigEInfo.reserved, 240);

KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.crtlInEndPoint, 32);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.crtlOutEndPoint, 33);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.streamEndPoint, 34);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.eventEndPoint, 35);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.idVendor, 36);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.idProduct, 38);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.deviceNumber, 40);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.deviceGUID, 44);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.vendorName, 108);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.modelName, 172);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.familyName, 236);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.deviceVersion, 300);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.manufacturerName, 364);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.serialNumber, 428);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.userDefinedName, 492);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.bcdUSB, 556);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.nDeviceAddress, 560);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.nReserved0, 564);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.nReserved1, 568);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, usb3VInfo.reserved, 572);

KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, camLinfo.portID, 32);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, camLinfo.modelName, 96);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, camLinfo.familyName, 160);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, camLinfo.deviceVersion, 224);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, camLinfo.manufacturerName, 288);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, camLinfo.serialNumber, 352);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, camLinfo.reserved, 416);

KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, cmlInfo.interfaceID, 32);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, cmlInfo.vendorName, 96);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, cmlInfo.modelName, 160);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, cmlInfo.manufacturerInfo, 224);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, cmlInfo.deviceVersion, 288);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, cmlInfo.serialNumber, 352);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, cmlInfo.userDefinedName, 416);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, cmlInfo.DeviceID, 480);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, cmlInfo.reserved, 544);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, cxpInfo.interfaceID, 32);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO, xofInfo.interfaceID, 32);

/* Filled by enumeration. The records pointed to belong to the SDK. */
#define KXCC_MAX_DEVICE_NUM 256

typedef struct KX_CC_DEVICE_INFO_LIST {
    uint32_t nDeviceNum; /* never above KXCC_MAX_DEVICE_NUM; further devices are not listed */
    KX_CC_DEVICE_INFO* pDeviceInfo[KXCC_MAX_DEVICE_NUM];
} KX_CC_DEVICE_INFO_LIST;

KXCC_CHECK_SIZE(KX_CC_DEVICE_INFO_LIST, 1028);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO_LIST, nDeviceNum, 0);
KXCC_CHECK_OFFSET(KX_CC_DEVICE_INFO_LIST, pDeviceInfo, 4);

/*
 * Enumeration. transportMask is any combination of KXCC_TLAYER_* bits. Finding no device is
 * success with nDeviceNum 0. The listed records stay valid and unchanged until KX_CC_Finalize, so
 * an enumeration on another thread never pulls a list from under its reader.
 */
KXCC_API int KX_CC_EnumDevices(unsigned int transportMask, KX_CC_DEVICE_INFO_LIST* list);
/* Only devices whose manufacturer name equals manufacturerName; an empty name lists all. */
KXCC_API int KX_CC_EnumDevicesEx(unsigned int transportMask, KX_CC_DEVICE_INFO_LIST* list,
                                 const char* manufacturerName);
/* As KX_CC_EnumDevicesEx, in the order of a KXCC_SORT_* method. */
KXCC_API int KX_CC_EnumDevicesEx2(unsigned int transportMask, KX_CC_DEVICE_INFO_LIST* list,
                                  const char* manufacturerName, unsigned int sortMethod);
/* The cameras behind an opened frame-grabber interface. */
KXCC_API int KX_CC_EnumDevicesByInterface(void* interfaceHandle, KX_CC_DEVICE_INFO_LIST* list);
KXCC_API int KX_CC_GetDeviceInfo(void* handle, KX_CC_DEVICE_INFO* info);

/* Handles. *handle is written on success only. */
KXCC_API int KX_CC_CreateHandle(void** handle, const KX_CC_DEVICE_INFO* info);
/* As KX_CC_CreateHandle, without the SDK's per-handle log. */
KXCC_API int KX_CC_CreateHandleWithoutLog(void** handle, const KX_CC_DEVICE_INFO* info);
/*
 * Stops grabbing and closes the device where needed, and returns only when no callback of the
 * handle runs or can start any more; the handle is invalid afterwards.
 */
KXCC_API int KX_CC_DestroyHandle(void* handle);
/* 1 when the device can be opened in accessMode (KXCC_ACCESS_*), 0 when not (not a status). */
KXCC_API int KX_CC_IsDeviceAccessible(const KX_CC_DEVICE_INFO* info, unsigned int accessMode);

#endif
