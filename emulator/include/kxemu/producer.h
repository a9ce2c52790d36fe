/*
 * Answers of libKxEmuProducer.cti that a test chooses, for testing a GenTL consumer against a
 * producer that lies. Not part of the GenTL interface: look KxProd_SetAnswers up with dlsym in the
 * loaded producer. Until a test chooses, and after KxProd_SetAnswers(NULL), the producer answers
 * as its own cameras are.
 */
#ifndef KXEMU_PRODUCER_H
#define KXEMU_PRODUCER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Which answers of KXPROD_ANSWERS replace the producer's own (bits of `chosen`). */
#define KXPROD_PAYLOAD_SIZE    0x01u /* DSGetInfo(STREAM_INFO_PAYLOAD_SIZE) answers payloadSize */
#define KXPROD_BUFFER_GEOMETRY 0x02u /* DSGetBufferInfo WIDTH and HEIGHT of a buffer answer width, height */
#define KXPROD_SIZE_FILLED     0x04u /* DSGetBufferInfo SIZE_FILLED of a buffer answers filled */
#define KXPROD_UNKNOWN_BUFFERS 0x08u /* EventGetData first answers events of buffers never announced */
#define KXPROD_UNTERMINATED    0x10u /* text answers take no terminating zero and fill the room given */
#define KXPROD_PORT_URL        0x20u /* GCGetPortURL of every device answers portUrl */
#define KXPROD_CHUNKS_MAX      0x40u /* DSGetInfo(STREAM_INFO_NUM_CHUNKS_MAX) answers chunksMax */

/* Every unknownEvents of this value: EventGetData answers nothing but unknown buffers, at once. */
#define KXPROD_UNKNOWN_ONLY 0xFFFFFFFFu

typedef struct KXPROD_ANSWERS {
    uint32_t chosen;
    uint32_t unknownEvents; /* events of unknown buffers before each real new-buffer event */
    uint64_t payloadSize;
    uint64_t width, height;
    uint64_t filled;
    uint64_t chunksMax;
    char portUrl[256]; /* the description's URL, such as "File:/dev/zero" */
} KXPROD_ANSWERS;

/* What the producer answered of its chosen answers since the last KxProd_SetAnswers. */
typedef struct KXPROD_COUNTS {
    uint64_t unknownEvents; /* events of unknown buffers handed out */
    uint64_t eventWaits;    /* calls of EventGetData */
} KXPROD_COUNTS;

/* Chooses answers (NULL: the producer's own again) and clears the counts; 0, or -1 for an unknown bit. */
int KxProd_SetAnswers(const KXPROD_ANSWERS* answers);
void KxProd_GetCounts(KXPROD_COUNTS* counts);

#ifdef __cplusplus
}
#endif

#endif /* KXEMU_PRODUCER_H */
