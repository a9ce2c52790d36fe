/*
 * Camera SDK: GenICam node values by node name, feature files, the description XML, node metadata.
 *
 * Getters fill a record the caller provides; text in them is NUL-terminated within its field.
 */
#ifndef KXCC_FEATURES_H
#define KXCC_FEATURES_H

#include "kxcc_core.h"

typedef struct KXCC_INTVALUE {
    int64_t curValue;
    int64_t max;
    int64_t min;
    int64_t inc;
    uint8_t reserved[64];
} KXCC_INTVALUE;

KXCC_CHECK_SIZE(KXCC_INTVALUE, 96);
KXCC_CHECK_OFFSET(KXCC_INTVALUE, curValue, 0);
KXCC_CHECK_OFFSET(KXCC_INTVALUE, max, 8);
KXCC_CHECK_OFFSET(KXCC_INTVALUE, min, 16);
KXCC_CHECK_OFFSET(KXCC_INTVALUE, inc, 24);
KXCC_CHECK_OFFSET(KXCC_INTVALUE, reserved, 32);

#define KXCC_ENUM_SUPPORTED_MAX 68

typedef struct KXCC_ENUMVALUE {
    uint32_t curValue;
    uint32_t nSupportedNum; /* never above KXCC_ENUM_SUPPORTED_MAX; further entries are not listed */
    uint32_t supportValue[KXCC_ENUM_SUPPORTED_MAX];
} KXCC_ENUMVALUE;

KXCC_CHECK_SIZE(KXCC_ENUMVALUE, 280);
KXCC_CHECK_OFFSET(KXCC_ENUMVALUE, curValue, 0);
KXCC_CHECK_OFFSET(KXCC_ENUMVALUE, nSupportedNum, 4);
KXCC_CHECK_OFFSET(KXCC_ENUMVALUE, supportValue, 8);

typedef struct KXCC_FLOATVALUE {
    float curValue;
    float max;
    float min;
    uint8_t reserved[16];
} KXCC_FLOATVALUE;

KXCC_CHECK_SIZE(KXCC_FLOATVALUE, 28);
KXCC_CHECK_OFFSET(KXCC_FLOATVALUE, curValue, 0);
KXCC_CHECK_OFFSET(KXCC_FLOATVALUE, max, 4);
KXCC_CHECK_OFFSET(KXCC_FLOATVALUE, min, 8);
KXCC_CHECK_OFFSET(KXCC_FLOATVALUE, reserved, 12);

typedef struct KXCC_STRINGVALUE {
    char curValue[256]; /* at most 255 bytes of text */
    int64_t maxLength;
    uint8_t reserved[8];
} KXCC_STRINGVALUE;

KXCC_CHECK_SIZE(KXCC_STRINGVALUE, 272);
KXCC_CHECK_OFFSET(KXCC_STRINGVALUE, curValue, 0);
KXCC_CHECK_OFFSET(KXCC_STRINGVALUE, maxLength, 256);
KXCC_CHECK_OFFSET(KXCC_STRINGVALUE, reserved, 264);

/* One entry of an enumeration node: the caller sets Value, the SDK fills Symbolic. */
typedef struct KXCC_ENUMENTRY {
    uint32_t Value;
    char Symbolic[64];
    uint8_t reserved[16];
} KXCC_ENUMENTRY;

KXCC_CHECK_SIZE(KXCC_ENUMENTRY, 84);
KXCC_CHECK_OFFSET(KXCC_ENUMENTRY, Value, 0);
KXCC_CHECK_OFFSET(KXCC_ENUMENTRY, Symbolic, 4);
KXCC_CHECK_OFFSET(KXCC_ENUMENTRY, reserved, 68);

/* Node names that restrict KX_CC_FeatureSaveEx, packed from slot 0. */
#define KXCC_NODE_NAME_SIZE 80
#define KXCC_NODE_LIST_MAX  256

typedef struct KXCC_NODE_NAME {
    char Name[KXCC_NODE_NAME_SIZE]; /* NUL-terminated; the SDK never reads past the slot */
} KXCC_NODE_NAME;

KXCC_CHECK_SIZE(KXCC_NODE_NAME, 80);
KXCC_CHECK_OFFSET(KXCC_NODE_NAME, Name, 0);

typedef struct KXCC_NODE_LIST {
    uint32_t nNodeNum; /* slots in use; above KXCC_NODE_LIST_MAX the list is refused */
    KXCC_NODE_NAME nodes[KXCC_NODE_LIST_MAX];
    uint8_t reserved[16];
} KXCC_NODE_LIST;

KXCC_CHECK_SIZE(KXCC_NODE_LIST, 20500);
KXCC_CHECK_OFFSET(KXCC_NODE_LIST, nNodeNum, 0);
KXCC_CHECK_OFFSET(KXCC_NODE_LIST, nodes, 4);
KXCC_CHECK_OFFSET(KXCC_NODE_LIST, reserved, 20484);

/*
 * What KX_CC_FeatureLoadEx could not restore. The entry table is part of the record, so its bound
 * is the record's own: the SDK fills at most KXCC_LOAD_RESULT_MAX entries, in file order, and
 * counts the rest in nFailedNum only.
 */
#define KXCC_LOAD_RESULT_MAX 64

typedef struct KXCC_NODE_LOAD_ERROR {
    char Name[KXCC_NODE_NAME_SIZE]; /* NUL-terminated; a longer name is cut */
    int32_t nStatus;                /* why: a KXCC_E_* status */
} KXCC_NODE_LOAD_ERROR;

KXCC_CHECK_SIZE(KXCC_NODE_LOAD_ERROR, 84);
KXCC_CHECK_OFFSET(KXCC_NODE_LOAD_ERROR, Name, 0);
KXCC_CHECK_OFFSET(KXCC_NODE_LOAD_ERROR, nStatus, 80);

typedef struct KXCC_FEATURE_LOAD_RESULT {
    uint32_t nEntryNum;  /* entries filled, never above KXCC_LOAD_RESULT_MAX */
    uint32_t nFailedNum; /* nodes not restored; above nEntryNum when entries were dropped */
    KXCC_NODE_LOAD_ERROR entries[KXCC_LOAD_RESULT_MAX];
    uint8_t reserved[12];
} KXCC_FEATURE_LOAD_RESULT;

KXCC_CHECK_SIZE(KXCC_FEATURE_LOAD_RESULT, 5396);
KXCC_CHECK_OFFSET(KXCC_FEATURE_LOAD_RESULT, nEntryNum, 0);
KXCC_CHECK_OFFSET(KXCC_FEATURE_LOAD_RESULT, nFailedNum, 4);
KXCC_CHECK_OFFSET(KXCC_FEATURE_LOAD_RESULT, entries, 8);
KXCC_CHECK_OFFSET(KXCC_FEATURE_LOAD_RESULT, reserved, 5384);

/* Node values. */
KXCC_API int KX_CC_SetIntValueEx(void* handle, const char* nodeName, int64_t value);
KXCC_API int KX_CC_GetIntValueEx(void* handle, const char* nodeName, KXCC_INTVALUE* value);
KXCC_API int KX_CC_SetEnumValue(void* handle, const char* nodeName, unsigned int value);
KXCC_API int KX_CC_SetEnumValueByString(void* handle, const char* nodeName, const char* symbolic);
KXCC_API int KX_CC_GetEnumValue(void* handle, const char* nodeName, KXCC_ENUMVALUE* value);
/* entry->Value selects the entry; Symbolic receives its name. */
KXCC_API int KX_CC_GetEnumEntrySymbolic(void* handle, const char* nodeName, KXCC_ENUMENTRY* entry);
KXCC_API int KX_CC_SetFloatValue(void* handle, const char* nodeName, float value);
KXCC_API int KX_CC_GetFloatValue(void* handle, const char* nodeName, KXCC_FLOATVALUE* value);
/* Booleans cross as one byte, 0 or 1. */
KXCC_API int KX_CC_SetBoolValue(void* handle, const char* nodeName, unsigned char value);
KXCC_API int KX_CC_GetBoolValue(void* handle, const char* nodeName, unsigned char* value);
KXCC_API int KX_CC_SetStringValue(void* handle, const char* nodeName, const char* value);
KXCC_API int KX_CC_GetStringValue(void* handle, const char* nodeName, KXCC_STRINGVALUE* value);
KXCC_API int KX_CC_SetCommandValue(void* handle, const char* nodeName);

/*
 * Feature files: text, one "Name = value" per line. Save writes the nodes a controlling handle
 * may write when idle, into a file written whole (KXCC_E_IO when it cannot be). A file to load
 * that is missing is KXCC_E_NOT_FOUND; one that cannot be parsed, is larger than 1 MiB or is not
 * a regular file (a symlink at the name is not followed) KXCC_E_PARAMETER; and either changes
 * nothing. Load restores every node it can; its status is
 * then the reason the first node could not be restored, 0 when all were.
 */
KXCC_API int KX_CC_FeatureSave(void* handle, const char* fileName);
KXCC_API int KX_CC_FeatureLoad(void* handle, const char* fileName);
/* Saves only the listed nodes; an empty list saves none. */
KXCC_API int KX_CC_FeatureSaveEx(void* handle, const char* fileName, const KXCC_NODE_LIST* nodes);
/*
 * Returns 0 once the file was read, also when some nodes could not be restored: result lists
 * them. A file that cannot be read or parsed is a status, with result left empty.
 */
KXCC_API int KX_CC_FeatureLoadEx(void* handle, const char* fileName, KXCC_FEATURE_LOAD_RESULT* result);

/*
 * The device's GenICam description as NUL-terminated text. *length receives the bytes it takes,
 * the NUL included, also when the buffer is smaller: such a buffer is answered with
 * KXCC_E_BUFFER_TOO_SMALL and left untouched, so a call with size 0 measures.
 */
KXCC_API int KX_XML_GetGenICamXML(void* handle, unsigned char* buffer, unsigned int bufferSize,
                                  unsigned int* length);
/* Node metadata: *interfaceType is a KX_XML_InterfaceType, *accessMode a KX_XML_AccessMode. */
KXCC_API int KX_XML_GetNodeInterfaceType(void* handle, const char* nodeName, unsigned int* interfaceType);
KXCC_API int KX_XML_GetNodeAccessMode(void* handle, const char* nodeName, unsigned int* accessMode);

#endif
