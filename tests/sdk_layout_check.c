/*
 * Compiled, never run: proves the SDK header is valid C as well as C++, and that the records
 * without pointers keep their 32-bit layout on every target (the header checks all records on
 * i386 only).
 */
#include "kxcc.h"

#define SAME_ON_EVERY_TARGET(type, size) KXCC_STATIC_ASSERT(sizeof(type) == (size), #type " size")

SAME_ON_EVERY_TARGET(KX_CC_DEVICE_INFO, 636);
SAME_ON_EVERY_TARGET(KX_CC_FRAME_SPEC_INFO, 60);
SAME_ON_EVERY_TARGET(KXCC_INTVALUE, 96);
SAME_ON_EVERY_TARGET(KXCC_ENUMVALUE, 280);
SAME_ON_EVERY_TARGET(KXCC_FLOATVALUE, 28);
SAME_ON_EVERY_TARGET(KXCC_STRINGVALUE, 272);
SAME_ON_EVERY_TARGET(KXCC_ENUMENTRY, 84);
SAME_ON_EVERY_TARGET(KXCC_NODE_LIST, 20500);
SAME_ON_EVERY_TARGET(KXCC_FEATURE_LOAD_RESULT, 5396);
SAME_ON_EVERY_TARGET(KX_INTERFACE_INFO, 712);
KXCC_STATIC_ASSERT(__builtin_offsetof(KX_CC_DEVICE_INFO, usb3VInfo.bcdUSB) == 556, "bcdUSB offset");
KXCC_STATIC_ASSERT(__builtin_offsetof(KXCC_STRINGVALUE, maxLength) == 256, "maxLength offset");
