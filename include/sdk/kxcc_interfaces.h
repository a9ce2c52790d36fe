/*
 * Camera SDK: frame-grabber interfaces, and cameras reached through GenTL producers.
 *
 * An interface handle is made from a listed interface (or its ID), opened, asked for the cameras
 * behind it (KX_CC_EnumDevicesByInterface), closed and destroyed. It takes an exception callback
 * as a device handle does (KX_CC_RegisterExceptionCallBack).
 */
#ifndef KXCC_INTERFACES_H
#define KXCC_INTERFACES_H

#include "kxcc_core.h"

typedef struct KX_INTERFACE_INFO {
    uint32_t TLayerType; /* one KXCC_TLAYER_FG_* bit */
    uint32_t PCIEInfo;   /* PCI Express generation in the high 16 bits, lane count in the low 16 */
    char InterfaceID[64];
    char displayName[64];
    char serialNumber[64];
    char modelName[64];
    char manufacturer[64];
    char deviceVersion[64];
    char userDefinedName[64];
    uint8_t reserved[256];
} KX_INTERFACE_INFO;

KXCC_CHECK_SIZE(KX_INTERFACE_INFO, 712);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO, TLayerType, 0);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO, PCIEInfo, 4);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO, InterfaceID, 8);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO, displayName, 72);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO, serialNumber, 136);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO, modelName, 200);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO, manufacturer, 264);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO, deviceVersion, 328);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO, userDefinedName, 392);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO, reserved, 456);

#define KXCC_MAX_INTERFACE_NUM 64

/* Filled by KX_CC_EnumInterfaces. The records pointed to belong to the SDK and stay unchanged
 * until the calling thread enumerates again. */
typedef struct KX_INTERFACE_INFO_LIST {
    uint32_t nInterfaceNum; /* never above KXCC_MAX_INTERFACE_NUM */
    KX_INTERFACE_INFO* pInterfaceInfos[KXCC_MAX_INTERFACE_NUM];
} KX_INTERFACE_INFO_LIST;

KXCC_CHECK_SIZE(KX_INTERFACE_INFO_LIST, 260);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO_LIST, nInterfaceNum, 0);
KXCC_CHECK_OFFSET(KX_INTERFACE_INFO_LIST, pInterfaceInfos, 4);

/* transportMask: any combination of KXCC_TLAYER_FG_* bits. Finding none is success with count 0. */
KXCC_API int KX_CC_EnumInterfaces(unsigned int transportMask, KX_INTERFACE_INFO_LIST* list);
/* The interface whose InterfaceID the record names. *handle is written on success only. */
KXCC_API int KX_CC_CreateInterface(void** handle, const KX_INTERFACE_INFO* info);
KXCC_API int KX_CC_CreateInterfaceByID(void** handle, const char* interfaceID);
/* Closes the interface where needed and returns only when no callback of it runs or can start
 * any more (from inside a callback it returns at once); the handle is invalid afterwards. */
KXCC_API int KX_CC_DestroyInterface(void* handle);

/*
 * GenTL producers: KX_CC_EnumInterfacesByGenTL loads the producer file (a ".cti" shared library)
 * once and lists its interfaces; ctiIndex names the loaded producer in the later calls, until
 * KX_CC_UnloadGenTLLibrary. A device listed by KX_CC_EnumDevicesByGenTL gets a handle as any
 * other camera: it is opened on its interface by KX_CC_OpenDevice, its features are the nodes of
 * the producer's own description, and it grabs through the producer's data stream. The emulator
 * loads a producer file only when it is a whole ELF shared object of this process's class and
 * machine (KXCC_E_NOT_SUPPORTED otherwise, and nothing of it is loaded) that lies where only this
 * user or root can change it; a missing file is KXCC_E_NOT_FOUND.
 */
typedef struct KX_GENTL_IF_INFO {
    char interfaceID[64];
    char TLType[64];
    char displayName[64];
    uint32_t ctiIndex;
    uint8_t reserved[32];
} KX_GENTL_IF_INFO;

KXCC_CHECK_SIZE(KX_GENTL_IF_INFO, 228);
KXCC_CHECK_OFFSET(KX_GENTL_IF_INFO, interfaceID, 0);
KXCC_CHECK_OFFSET(KX_GENTL_IF_INFO, TLType, 64);
KXCC_CHECK_OFFSET(KX_GENTL_IF_INFO, displayName, 128);
KXCC_CHECK_OFFSET(KX_GENTL_IF_INFO, ctiIndex, 192);
KXCC_CHECK_OFFSET(KX_GENTL_IF_INFO, reserved, 196);

typedef struct KX_GENTL_DEV_INFO {
    char interfaceID[64];
    char deviceID[64];
    char vendorName[64];
    char modelName[64];
    char TLType[64];
    char displayName[64];
    char userDefinedName[64];
    char serialNumber[64];
    char deviceVersion[64];
    uint32_t ctiIndex;
    uint8_t reserved[32];
} KX_GENTL_DEV_INFO;

KXCC_CHECK_SIZE(KX_GENTL_DEV_INFO, 612);
KXCC_CHECK_OFFSET(KX_GENTL_DEV_INFO, interfaceID, 0);
KXCC_CHECK_OFFSET(KX_GENTL_DEV_INFO, deviceID, 64);
KXCC_CHECK_OFFSET(KX_GENTL_DEV_INFO, vendorName, 128);
KXCC_CHECK_OFFSET(KX_GENTL_DEV_INFO, modelName, 192);
KXCC_CHECK_OFFSET(KX_GENTL_DEV_INFO, TLType, 256);
KXCC_CHECK_OFFSET(KX_GENTL_DEV_INFO, displayName, 320);
KXCC_CHECK_OFFSET(KX_GENTL_DEV_INFO, userDefinedName, 384);
KXCC_CHECK_OFFSET(KX_GENTL_DEV_INFO, serialNumber, 448);
KXCC_CHECK_OFFSET(KX_GENTL_DEV_INFO, deviceVersion, 512);
KXCC_CHECK_OFFSET(KX_GENTL_DEV_INFO, ctiIndex, 576);
KXCC_CHECK_OFFSET(KX_GENTL_DEV_INFO, reserved, 580);

#define KXCC_MAX_GENTL_IF_NUM 256
#define KXCC_MAX_GENTL_DEV_NUM 256

/* Filled by the SDK with records of its own, unchanged until the calling thread lists again. */
typedef struct KX_GENTL_IF_INFO_LIST {
    uint32_t nInterfaceNum; /* never above KXCC_MAX_GENTL_IF_NUM */
    KX_GENTL_IF_INFO* pIFInfo[KXCC_MAX_GENTL_IF_NUM];
} KX_GENTL_IF_INFO_LIST;

typedef struct KX_GENTL_DEV_INFO_LIST {
    uint32_t nDeviceNum; /* never above KXCC_MAX_GENTL_DEV_NUM */
    KX_GENTL_DEV_INFO* pDeviceInfo[KXCC_MAX_GENTL_DEV_NUM];
} KX_GENTL_DEV_INFO_LIST;

KXCC_CHECK_SIZE(KX_GENTL_IF_INFO_LIST, 1028);
KXCC_CHECK_SIZE(KX_GENTL_DEV_INFO_LIST, 1028);

KXCC_API int KX_CC_EnumInterfacesByGenTL(KX_GENTL_IF_INFO_LIST* list, const char* ctiPath);
/* The devices of the interface the record names by interfaceID and ctiIndex. */
KXCC_API int KX_CC_EnumDevicesByGenTL(const KX_GENTL_IF_INFO* ifInfo, KX_GENTL_DEV_INFO_LIST* list);
/* A handle of the device the record names by deviceID, interfaceID and ctiIndex; *handle is
 * written on success only. */
KXCC_API int KX_CC_CreateHandleByGenTL(void** handle, const KX_GENTL_DEV_INFO* devInfo);

#endif
