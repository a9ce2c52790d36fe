/*
 * Camera SDK: pixel formats, the frame-information record and the calls that fetch frames.
 */
#ifndef KXCC_ACQUISITION_H
#define KXCC_ACQUISITION_H

#include "kxcc_core.h"

/*
 * Pixel formats: the GigE Vision / GenICam pixel format naming convention codes. Bits 24-31 say
 * mono or colour, bits 16-23 the bits a pixel occupies, bits 0-15 the format.
 */
#define KXCC_PIXEL_FLAG_MONO           0x01000000
#define KXCC_PIXEL_FLAG_COLOR          0x02000000
#define KXCC_PIXEL_BITS(format)        ((unsigned int)(((format) >> 16) & 0xFF))

#define KXCC_PIXEL_UNDEFINED           0

#define KXCC_PIXEL_MONO8               0x01080001
#define KXCC_PIXEL_MONO8S              0x01080002
#define KXCC_PIXEL_MONO10              0x01100003
#define KXCC_PIXEL_MONO10_PACKED       0x010C0004
#define KXCC_PIXEL_MONO12              0x01100005
#define KXCC_PIXEL_MONO12_PACKED       0x010C0006
#define KXCC_PIXEL_MONO14              0x01100025
#define KXCC_PIXEL_MONO16              0x01100007
#define KXCC_PIXEL_MONO10P             0x010A0046
#define KXCC_PIXEL_MONO12P             0x010C0047

#define KXCC_PIXEL_BAYER_GR8           0x01080008
#define KXCC_PIXEL_BAYER_RG8           0x01080009
#define KXCC_PIXEL_BAYER_GB8           0x0108000A
#define KXCC_PIXEL_BAYER_BG8           0x0108000B
#define KXCC_PIXEL_BAYER_GR10          0x0110000C
#define KXCC_PIXEL_BAYER_RG10          0x0110000D
#define KXCC_PIXEL_BAYER_GB10          0x0110000E
#define KXCC_PIXEL_BAYER_BG10          0x0110000F
#define KXCC_PIXEL_BAYER_GR12          0x01100010
#define KXCC_PIXEL_BAYER_RG12          0x01100011
#define KXCC_PIXEL_BAYER_GB12          0x01100012
#define KXCC_PIXEL_BAYER_BG12          0x01100013
#define KXCC_PIXEL_BAYER_GR10_PACKED   0x010C0026
#define KXCC_PIXEL_BAYER_RG10_PACKED   0x010C0027
#define KXCC_PIXEL_BAYER_GB10_PACKED   0x010C0028
#define KXCC_PIXEL_BAYER_BG10_PACKED   0x010C0029
#define KXCC_PIXEL_BAYER_GR12_PACKED   0x010C002A
#define KXCC_PIXEL_BAYER_RG12_PACKED   0x010C002B
#define KXCC_PIXEL_BAYER_GB12_PACKED   0x010C002C
#define KXCC_PIXEL_BAYER_BG12_PACKED   0x010C002D
#define KXCC_PIXEL_BAYER_GR16          0x0110002E
#define KXCC_PIXEL_BAYER_RG16          0x0110002F
#define KXCC_PIXEL_BAYER_GB16          0x01100030
#define KXCC_PIXEL_BAYER_BG16          0x01100031

#define KXCC_PIXEL_RGB8                0x02180014
#define KXCC_PIXEL_BGR8                0x02180015
#define KXCC_PIXEL_RGBA8               0x02200016
#define KXCC_PIXEL_BGRA8               0x02200017
#define KXCC_PIXEL_RGB10               0x02300018
#define KXCC_PIXEL_BGR10               0x02300019
#define KXCC_PIXEL_RGB12               0x0230001A
#define KXCC_PIXEL_BGR12               0x0230001B
#define KXCC_PIXEL_RGB16               0x02300033
#define KXCC_PIXEL_RGB10V1_PACKED      0x0220001C
#define KXCC_PIXEL_RGB10V2_PACKED      0x0220001D
#define KXCC_PIXEL_RGB12V1_PACKED      0x02240034
#define KXCC_PIXEL_RGB565P             0x02100035
#define KXCC_PIXEL_BGR565P             0x02100036

#define KXCC_PIXEL_YUV411_8_UYYVYY     0x020C001E
#define KXCC_PIXEL_YUV422_8_UYVY       0x0210001F
#define KXCC_PIXEL_YUV422_8            0x02100032 /* YUYV */
#define KXCC_PIXEL_YUV8_UYV            0x02180020

#define KXCC_PIXEL_RGB8_PLANAR         0x02180021
#define KXCC_PIXEL_RGB10_PLANAR        0x02300022
#define KXCC_PIXEL_RGB12_PLANAR        0x02300023
#define KXCC_PIXEL_RGB16_PLANAR        0x02300024

#define KXCC_PIXEL_COORD3D_ABC32F      0x026000C0 /* x, y, z as 32-bit floats */
#define KXCC_PIXEL_COORD3D_C16         0x011000B8 /* depth alone, 16 bits */

/*
 * HB-coded frames: the camera's lossless compression (ImageCompressionMode HB). A coded format is
 * its pixels' format with the custom bit set; KX_CC_HB_Decode gives back the pixels and their format.
 */
#define KXCC_PIXEL_FLAG_CUSTOM         0x80000000u
#define KXCC_PIXEL_HB_MONO8            0x81080001
#define KXCC_PIXEL_HB_MONO10           0x81100003
#define KXCC_PIXEL_HB_MONO12           0x81100005
#define KXCC_PIXEL_HB_MONO16           0x81100007
#define KXCC_PIXEL_HB_BAYER_RG8        0x81080009
#define KXCC_PIXEL_HB_BAYER_GB8        0x8108000A
#define KXCC_PIXEL_HB_RGB8             0x82180014
#define KXCC_PIXEL_HB_BGR8             0x82180015
#define KXCC_PIXEL_HB_YUV422_8         0x82100032

/* One chunk the SDK left unparsed; the payload is SDK memory, valid during the call that lists it. */
typedef struct KX_CHUNK_DATA_CONTENT {
    unsigned char* pChunkData;
    uint32_t nChunkID;
    uint32_t nChunkLen;
    uint8_t reserved[32];
} KX_CHUNK_DATA_CONTENT;

KXCC_CHECK_SIZE(KX_CHUNK_DATA_CONTENT, 44);
KXCC_CHECK_OFFSET(KX_CHUNK_DATA_CONTENT, pChunkData, 0);
KXCC_CHECK_OFFSET(KX_CHUNK_DATA_CONTENT, nChunkID, 4);
KXCC_CHECK_OFFSET(KX_CHUNK_DATA_CONTENT, nChunkLen, 8);
KXCC_CHECK_OFFSET(KX_CHUNK_DATA_CONTENT, reserved, 12);

/* Description of one frame. 64-bit fields sit at 4-byte offsets; the i386 ABI places them so. */
typedef struct KX_FRAME_OUT_INFO {
    uint16_t width;  /* ExtendWidth and ExtendHeight hold sizes beyond 16 bits */
    uint16_t height;
    int64_t pixelType; /* a KXCC_PIXEL_* code */
    uint32_t frameNum;
    uint32_t devTimeStampHigh;
    uint32_t devTimeStampLow;
    uint32_t reserved0;
    int64_t hostTimeStamp;
    uint32_t frameLen; /* valid image bytes delivered with this record */
    uint32_t secondCount;
    uint32_t cycleCount;
    uint32_t cycleOffset;
    float gain;
    float exposureTime;
    uint32_t averageBrightness;
    uint32_t red;
    uint32_t green;
    uint32_t blue;
    uint32_t frameCounter;
    uint32_t triggerIndex;
    uint32_t input;
    uint32_t output;
    uint16_t offsetX;
    uint16_t offsetY;
    uint16_t chunkWidth;
    uint16_t chunkHeight;
    uint32_t lostPacket;
    uint32_t UnparsedChunkNum;
    /* UnparsedChunkNum consecutive records in SDK memory; the slot is 8 bytes on every target. */
    union {
        KX_CHUNK_DATA_CONTENT* chuckInfos;
        uint8_t chuckInfosSlot[8];
    };
    uint32_t ExtendWidth;
    uint32_t ExtendHeight;
    uint8_t reserved[136];
} KX_FRAME_OUT_INFO;

KXCC_CHECK_SIZE(KX_FRAME_OUT_INFO, 260);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, width, 0);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, height, 2);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, pixelType, 4);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, frameNum, 12);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, devTimeStampHigh, 16);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, devTimeStampLow, 20);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, reserved0, 24);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, hostTimeStamp, 28);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, frameLen, 36);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, secondCount, 40);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, cycleCount, 44);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, cycleOffset, 48);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, gain, 52);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, exposureTime, 56);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, averageBrightness, 60);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, red, 64);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, green, 68);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, blue, 72);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, frameCounter, 76);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, triggerIndex, 80);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, input, 84);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, output, 88);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, offsetX, 92);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, offsetY, 94);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, chunkWidth, 96);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, chunkHeight, 98);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, lostPacket, 100);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, UnparsedChunkNum, 104);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, chuckInfos, 108);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, chuckInfosSlot, 108);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, ExtendWidth, 116);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, ExtendHeight, 120);
KXCC_CHECK_OFFSET(KX_FRAME_OUT_INFO, reserved, 124);

/* The per-frame values the decoder reports, in the order of secondCount..height above. */
typedef struct KX_CC_FRAME_SPEC_INFO {
    uint32_t nSecondCount;
    uint32_t nCycleCount;
    uint32_t nCycleOffset;
    float fGain;
    float fExposureTime;
    uint32_t nAverageBrightness;
    uint32_t nRed;
    uint32_t nGreen;
    uint32_t nBlue;
    uint32_t nFrameCounter;
    uint32_t nTriggerIndex;
    uint32_t nInput;
    uint32_t nOutput;
    uint16_t nOffsetX;
    uint16_t nOffsetY;
    uint16_t nFrameWidth;
    uint16_t nFrameHeight;
} KX_CC_FRAME_SPEC_INFO;

KXCC_CHECK_SIZE(KX_CC_FRAME_SPEC_INFO, 60);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nSecondCount, 0);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nCycleCount, 4);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nCycleOffset, 8);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, fGain, 12);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, fExposureTime, 16);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nAverageBrightness, 20);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nRed, 24);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nGreen, 28);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nBlue, 32);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nFrameCounter, 36);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nTriggerIndex, 40);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nInput, 44);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nOutput, 48);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nOffsetX, 52);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nOffsetY, 54);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nFrameWidth, 56);
KXCC_CHECK_OFFSET(KX_CC_FRAME_SPEC_INFO, nFrameHeight, 58);

/* A frame buffer lent by KX_CC_GetImageBuffer. */
typedef struct KX_FRAME_OUT {
    unsigned char* bufAddr; /* kxFrameOutInfo.frameLen valid bytes */
    KX_FRAME_OUT_INFO kxFrameOutInfo;
    uint8_t reserved[64];
} KX_FRAME_OUT;

KXCC_CHECK_SIZE(KX_FRAME_OUT, 328);
KXCC_CHECK_OFFSET(KX_FRAME_OUT, bufAddr, 0);
KXCC_CHECK_OFFSET(KX_FRAME_OUT, kxFrameOutInfo, 4);
KXCC_CHECK_OFFSET(KX_FRAME_OUT, reserved, 264);

/*
 * Next frame into the caller's buffer, waiting up to timeoutMs (KXCC_E_NO_DATA when none came).
 * Never writes more than bufferSize bytes. A frame that does not fit is answered with
 * KXCC_E_BUFFER_TOO_SMALL after width, height, pixelType and frameLen of info describe it; the
 * frame stays queued, so a call with a large enough buffer and time-out 0 delivers that very frame.
 * Chunk payloads listed in info stay valid until the next fetch on the handle.
 */
KXCC_API int KX_CC_GetOneFrameTimeout(void* handle, unsigned char* buffer, unsigned int bufferSize,
                                      KX_FRAME_OUT_INFO* info, unsigned int timeoutMs);
/*
 * As KX_CC_GetOneFrameTimeout, the frame converted to 3 bytes per pixel; info describes the bytes
 * delivered: frameLen is the converted length, pixelType KXCC_PIXEL_RGB8 or KXCC_PIXEL_BGR8.
 */
KXCC_API int KX_CC_GetImageForRGB(void* handle, unsigned char* buffer, unsigned int bufferSize,
                                  KX_FRAME_OUT_INFO* info, unsigned int timeoutMs);
KXCC_API int KX_CC_GetImageForBGR(void* handle, unsigned char* buffer, unsigned int bufferSize,
                                  KX_FRAME_OUT_INFO* info, unsigned int timeoutMs);
/* Lends the next frame's buffer: bufAddr stays valid until KX_CC_FreeImageBuffer takes it back or
 * the handle is destroyed. */
KXCC_API int KX_CC_GetImageBuffer(void* handle, KX_FRAME_OUT* frame, unsigned int timeoutMs);
/* Only bufAddr identifies the buffer; one this handle did not lend, or has taken back already, is
 * refused with KXCC_E_PARAMETER. */
KXCC_API int KX_CC_FreeImageBuffer(void* handle, const KX_FRAME_OUT* frame);

#endif
