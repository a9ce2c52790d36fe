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

#endif
