/*
 * Camera SDK: the device's file store (GenICam file access) and raw device memory.
 *
 * A transfer runs inside the call, on the calling thread; KX_CC_GetFileAccessProgress, called on
 * another thread meanwhile, tells how far the handle's current or last transfer has come. File
 * names are NUL-terminated and read during the call only.
 */
#ifndef KXCC_FILES_H
#define KXCC_FILES_H

#include "kxcc_core.h"

/* A whole file between the host's file system and the device. */
typedef struct KX_CC_FILE_ACCESS {
    const char* userFileName; /* on the host: written by a read, read by a write */
    const char* devFileName;  /* in the device's file store, e.g. "UserSet1" */
    uint8_t reserved[128];
} KX_CC_FILE_ACCESS;

/* A whole file between a caller's buffer and the device. */
typedef struct KX_CC_FILE_ACCESS_EX {
    unsigned char* userFileData;
    uint32_t pFileBufSize; /* bytes the buffer holds */
    uint32_t pFileBufLen;  /* bytes of data: the caller's for a write; the SDK's for a read, also
                              when the buffer is too small (KXCC_E_BUFFER_TOO_SMALL) */
    const char* devFileName;
    uint8_t reserved[128];
} KX_CC_FILE_ACCESS_EX;

typedef struct KX_CC_FILE_ACCESS_PROGRESS {
    int64_t completed; /* bytes moved so far */
    int64_t total;     /* bytes of the whole transfer */
    uint8_t reserved[32];
} KX_CC_FILE_ACCESS_PROGRESS;

KXCC_CHECK_SIZE(KX_CC_FILE_ACCESS, 136);
KXCC_CHECK_OFFSET(KX_CC_FILE_ACCESS, userFileName, 0);
KXCC_CHECK_OFFSET(KX_CC_FILE_ACCESS, devFileName, 4);
KXCC_CHECK_OFFSET(KX_CC_FILE_ACCESS, reserved, 8);
KXCC_CHECK_SIZE(KX_CC_FILE_ACCESS_EX, 144);
KXCC_CHECK_OFFSET(KX_CC_FILE_ACCESS_EX, userFileData, 0);
KXCC_CHECK_OFFSET(KX_CC_FILE_ACCESS_EX, pFileBufSize, 4);
KXCC_CHECK_OFFSET(KX_CC_FILE_ACCESS_EX, pFileBufLen, 8);
KXCC_CHECK_OFFSET(KX_CC_FILE_ACCESS_EX, devFileName, 12);
KXCC_CHECK_OFFSET(KX_CC_FILE_ACCESS_EX, reserved, 16);
KXCC_CHECK_SIZE(KX_CC_FILE_ACCESS_PROGRESS, 48);
KXCC_CHECK_OFFSET(KX_CC_FILE_ACCESS_PROGRESS, completed, 0);
KXCC_CHECK_OFFSET(KX_CC_FILE_ACCESS_PROGRESS, total, 8);
KXCC_CHECK_OFFSET(KX_CC_FILE_ACCESS_PROGRESS, reserved, 16);

/* Device file to host file, and back. The host file is written whole (KXCC_E_IO when it cannot
 * be); one to be sent must be a regular file, a symlink at its name not followed, and no larger
 * than the device file's room (else KXCC_E_PARAMETER); a missing one is KXCC_E_NOT_FOUND. */
KXCC_API int KX_CC_FileAccessRead(void* handle, const KX_CC_FILE_ACCESS* access);
KXCC_API int KX_CC_FileAccessWrite(void* handle, const KX_CC_FILE_ACCESS* access);
/* Device file into the caller's buffer (its pFileBufLen written), and from it. */
KXCC_API int KX_CC_FileAccessReadEx(void* handle, KX_CC_FILE_ACCESS_EX* access);
KXCC_API int KX_CC_FileAccessWriteEx(void* handle, const KX_CC_FILE_ACCESS_EX* access);
KXCC_API int KX_CC_GetFileAccessProgress(void* handle, KX_CC_FILE_ACCESS_PROGRESS* progress);

/* `length` bytes of the device's register space from `address`, both 64 bits wide. */
KXCC_API int KX_CC_ReadMemory(void* handle, void* buffer, int64_t address, int64_t length);
KXCC_API int KX_CC_WriteMemory(void* handle, const void* buffer, int64_t address, int64_t length);

#endif
