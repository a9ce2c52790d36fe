/*
 * Camera SDK: the image functions. Save (encode to a buffer or a file), pixel conversion, HB decoding,
 * rotation, flips, contrast, gamma, lens-shading correction, drawing on displayed frames, video
 * recording and point clouds.
 *
 * Each function takes the handle it works for and one parameter record. Pixel formats are the
 * KXCC_PIXEL_* codes; the functions look at their low 32 bits only, so a code may arrive sign- or
 * zero-extended. Output goes only into the caller's buffer, within the capacity the record states;
 * an output that does not fit is answered with KXCC_E_BUFFER_TOO_SMALL and the length it needs
 * where the record has a field for it, and nothing is written.
 */
#ifndef KXCC_IMAGING_H
#define KXCC_IMAGING_H

#include "kxcc_core.h"

/* Statuses of the image functions, beside those of kxcc_core.h (KXCC_E_IO among them). */
#define KXCC_E_BAD_DATA     ((int)0x80000121) /* coded data that does not decode */

/* ---- Save and conversion ---- */

/* Encodes an image into the caller's buffer (KX_CC_SaveImageEx2). */
typedef struct KX_SAVE_IMAGE_PARAM {
    unsigned char* pData; /* source pixels */
    uint32_t nDataLen;
    int64_t enPixelType;
    uint16_t nWidth;
    uint16_t nHeight;
    unsigned char* pImageBuffer; /* output; null asks only for the length */
    uint32_t nImageLen;          /* output: the encoded length, also when it does not fit */
    uint32_t nBufferSize;
    int32_t enImageType; /* KX_SAVE_IAMGE_TYPE */
    uint32_t nJpgQuality; /* 1..100; 0 means 90 */
    uint32_t nMethodValue; /* Bayer conversion: 0 nearest, otherwise bilinear */
    uint8_t reserved[12];
} KX_SAVE_IMAGE_PARAM;

KXCC_CHECK_SIZE(KX_SAVE_IMAGE_PARAM, 56);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, pData, 0);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, nDataLen, 4);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, enPixelType, 8);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, nWidth, 16);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, nHeight, 18);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, pImageBuffer, 20);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, nImageLen, 24);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, nBufferSize, 28);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, enImageType, 32);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, nJpgQuality, 36);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, nMethodValue, 40);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM, reserved, 44);

/* As KX_SAVE_IMAGE_PARAM with 32-bit sizes (KX_CC_SaveImageEx3). */
typedef struct KX_SAVE_IMAGE_PARAM_EX3 {
    unsigned char* pData;
    uint32_t nDataLen;
    int64_t enPixelType;
    uint32_t nWidth;
    uint32_t nHeight;
    unsigned char* pImageBuffer;
    uint32_t nImageLen;
    uint32_t nBufferSize;
    int32_t enImageType;
    uint32_t nJpgQuality;
    uint32_t nMethodValue;
    uint8_t reserved[12];
} KX_SAVE_IMAGE_PARAM_EX3;

KXCC_CHECK_SIZE(KX_SAVE_IMAGE_PARAM_EX3, 60);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, pData, 0);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, nDataLen, 4);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, enPixelType, 8);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, nWidth, 16);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, nHeight, 20);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, pImageBuffer, 24);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, nImageLen, 28);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, nBufferSize, 32);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, enImageType, 36);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, nJpgQuality, 40);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, nMethodValue, 44);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_PARAM_EX3, reserved, 48);

#define KXCC_PATH_MAX 256

/* Encodes an image into a file whose path the record holds (KX_CC_SaveImageToFile). */
typedef struct KX_SAVE_IMAGE_TO_FILE_PARAM {
    int64_t enPixelType;
    unsigned char* pData;
    uint32_t nDataLen;
    uint16_t nWidth;
    uint16_t nHeight;
    int32_t enImageType;
    uint32_t nJpgQuality;
    char pImagePath[KXCC_PATH_MAX]; /* zero-terminated */
    uint32_t nMethodValue;
    uint8_t reserved[32];
} KX_SAVE_IMAGE_TO_FILE_PARAM;

KXCC_CHECK_SIZE(KX_SAVE_IMAGE_TO_FILE_PARAM, 320);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM, enPixelType, 0);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM, pData, 8);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM, nDataLen, 12);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM, nWidth, 16);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM, nHeight, 18);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM, enImageType, 20);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM, nJpgQuality, 24);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM, pImagePath, 28);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM, nMethodValue, 284);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM, reserved, 288);

/* As KX_SAVE_IMAGE_TO_FILE_PARAM with 32-bit sizes and the path by address (KX_CC_SaveImageToFileEx). */
typedef struct KX_SAVE_IMAGE_TO_FILE_PARAM_EX {
    uint32_t nWidth;
    uint32_t nHeight;
    int64_t enPixelType;
    unsigned char* pData;
    uint32_t nDataLen;
    int32_t enImageType;
    const char* pImagePath;
    uint32_t nJpgQuality;
    uint32_t nMethodValue;
    uint8_t reserved[32];
} KX_SAVE_IMAGE_TO_FILE_PARAM_EX;

KXCC_CHECK_SIZE(KX_SAVE_IMAGE_TO_FILE_PARAM_EX, 72);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM_EX, nWidth, 0);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM_EX, nHeight, 4);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM_EX, enPixelType, 8);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM_EX, pData, 16);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM_EX, nDataLen, 20);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM_EX, enImageType, 24);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM_EX, pImagePath, 28);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM_EX, nJpgQuality, 32);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM_EX, nMethodValue, 36);
KXCC_CHECK_OFFSET(KX_SAVE_IMAGE_TO_FILE_PARAM_EX, reserved, 40);

/* Converts pixels from one format to another (KX_CC_ConvertPixelType). */
typedef struct KX_CC_PIXEL_CONVERT_PARAM {
    uint16_t nWidth;
    uint16_t nHeight;
    int64_t enSrcPixelType;
    unsigned char* pSrcData;
    uint32_t nSrcDataLen;
    int64_t enDstPixelType;
    unsigned char* pDstBuffer;
    uint32_t nDstLen; /* output: the converted length, also when it does not fit */
    uint32_t nDstBufferSize;
    uint8_t reserved[16];
} KX_CC_PIXEL_CONVERT_PARAM;

KXCC_CHECK_SIZE(KX_CC_PIXEL_CONVERT_PARAM, 56);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM, nWidth, 0);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM, nHeight, 2);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM, enSrcPixelType, 4);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM, pSrcData, 12);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM, nSrcDataLen, 16);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM, enDstPixelType, 20);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM, pDstBuffer, 28);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM, nDstLen, 32);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM, nDstBufferSize, 36);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM, reserved, 40);

/* As KX_CC_PIXEL_CONVERT_PARAM with 32-bit sizes (KX_CC_ConvertPixelTypeEx). */
typedef struct KX_CC_PIXEL_CONVERT_PARAM_EX {
    uint32_t nWidth;
    uint32_t nHeight;
    int64_t enSrcPixelType;
    unsigned char* pSrcData;
    uint32_t nSrcDataLen;
    int64_t enDstPixelType;
    unsigned char* pDstBuffer;
    uint32_t nDstLen;
    uint32_t nDstBufferSize;
    uint8_t reserved[16];
} KX_CC_PIXEL_CONVERT_PARAM_EX;

KXCC_CHECK_SIZE(KX_CC_PIXEL_CONVERT_PARAM_EX, 60);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM_EX, nWidth, 0);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM_EX, nHeight, 4);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM_EX, enSrcPixelType, 8);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM_EX, pSrcData, 16);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM_EX, nSrcDataLen, 20);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM_EX, enDstPixelType, 24);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM_EX, pDstBuffer, 32);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM_EX, nDstLen, 36);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM_EX, nDstBufferSize, 40);
KXCC_CHECK_OFFSET(KX_CC_PIXEL_CONVERT_PARAM_EX, reserved, 44);

/* Decodes one HB-coded frame (KX_CC_HB_Decode). */
typedef struct KX_CC_HB_DECODE_PARAM {
    unsigned char* pSrcBuf;
    uint32_t nSrcLen;
    uint32_t nWidth;  /* output */
    uint32_t nHeight; /* output */
    unsigned char* pDstBuf;
    uint32_t nDstBufSize;
    uint32_t nDstBufLen;    /* output: the decoded length, also when it does not fit */
    int64_t enDstPixelType; /* output: the format of the decoded pixels */
    KX_CC_FRAME_SPEC_INFO stFrameSpecInfo; /* output: the values the frame was taken with */
    uint8_t reserved[96];
} KX_CC_HB_DECODE_PARAM;

KXCC_CHECK_SIZE(KX_CC_HB_DECODE_PARAM, 192);
KXCC_CHECK_OFFSET(KX_CC_HB_DECODE_PARAM, pSrcBuf, 0);
KXCC_CHECK_OFFSET(KX_CC_HB_DECODE_PARAM, nSrcLen, 4);
KXCC_CHECK_OFFSET(KX_CC_HB_DECODE_PARAM, nWidth, 8);
KXCC_CHECK_OFFSET(KX_CC_HB_DECODE_PARAM, nHeight, 12);
KXCC_CHECK_OFFSET(KX_CC_HB_DECODE_PARAM, pDstBuf, 16);
KXCC_CHECK_OFFSET(KX_CC_HB_DECODE_PARAM, nDstBufSize, 20);
KXCC_CHECK_OFFSET(KX_CC_HB_DECODE_PARAM, nDstBufLen, 24);
KXCC_CHECK_OFFSET(KX_CC_HB_DECODE_PARAM, enDstPixelType, 28);
KXCC_CHECK_OFFSET(KX_CC_HB_DECODE_PARAM, stFrameSpecInfo, 36);
KXCC_CHECK_OFFSET(KX_CC_HB_DECODE_PARAM, reserved, 96);

/* ---- Transforms and corrections ---- */

/* Rotation (KX_CC_RotateImage) and mirroring (KX_CC_FlipImage). */
typedef struct KX_CC_ROTATE_IMAGE_PARAM {
    int64_t enPixelType;
    uint32_t nWidth;  /* in; out: the width of the result */
    uint32_t nHeight; /* in; out: the height of the result */
    unsigned char* pSrcData;
    uint32_t nSrcDataLen;
    unsigned char* pDstBuf;
    uint32_t nDstBufLen; /* out: the length of the result */
    uint32_t nDstBufSize;
    union {
        int32_t enRotationAngle; /* KX_IMG_ROTATION_ANGLE */
        int32_t enFlipType;      /* KX_IMG_FLIP_TYPE */
    };
    uint8_t reserved[32];
} KX_CC_ROTATE_IMAGE_PARAM;
typedef KX_CC_ROTATE_IMAGE_PARAM KX_CC_FLIP_IMAGE_PARAM;

KXCC_CHECK_SIZE(KX_CC_ROTATE_IMAGE_PARAM, 72);
KXCC_CHECK_OFFSET(KX_CC_ROTATE_IMAGE_PARAM, enPixelType, 0);
KXCC_CHECK_OFFSET(KX_CC_ROTATE_IMAGE_PARAM, nWidth, 8);
KXCC_CHECK_OFFSET(KX_CC_ROTATE_IMAGE_PARAM, nHeight, 12);
KXCC_CHECK_OFFSET(KX_CC_ROTATE_IMAGE_PARAM, pSrcData, 16);
KXCC_CHECK_OFFSET(KX_CC_ROTATE_IMAGE_PARAM, nSrcDataLen, 20);
KXCC_CHECK_OFFSET(KX_CC_ROTATE_IMAGE_PARAM, pDstBuf, 24);
KXCC_CHECK_OFFSET(KX_CC_ROTATE_IMAGE_PARAM, nDstBufLen, 28);
KXCC_CHECK_OFFSET(KX_CC_ROTATE_IMAGE_PARAM, nDstBufSize, 32);
KXCC_CHECK_OFFSET(KX_CC_ROTATE_IMAGE_PARAM, enRotationAngle, 36);
KXCC_CHECK_OFFSET(KX_CC_ROTATE_IMAGE_PARAM, enFlipType, 36);
KXCC_CHECK_OFFSET(KX_CC_ROTATE_IMAGE_PARAM, reserved, 40);

/* Contrast (KX_CC_ImageContrast): factor 100 leaves the image as it is, 200 doubles each distance
 * from mid-grey, 0 makes it flat grey. */
typedef struct KX_CC_CONTRAST_PARAM {
    uint32_t nWidth;
    uint32_t nHeight;
    unsigned char* pSrcBuf;
    uint32_t nSrcBufLen;
    int64_t enPixelType;
    unsigned char* pDstBuf;
    uint32_t nDstBufSize;
    uint32_t nDstBufLen; /* out: the length of the result */
    uint32_t nContrastFactor;
    uint8_t reserved[32];
} KX_CC_CONTRAST_PARAM;

KXCC_CHECK_SIZE(KX_CC_CONTRAST_PARAM, 72);
KXCC_CHECK_OFFSET(KX_CC_CONTRAST_PARAM, nWidth, 0);
KXCC_CHECK_OFFSET(KX_CC_CONTRAST_PARAM, nHeight, 4);
KXCC_CHECK_OFFSET(KX_CC_CONTRAST_PARAM, pSrcBuf, 8);
KXCC_CHECK_OFFSET(KX_CC_CONTRAST_PARAM, nSrcBufLen, 12);
KXCC_CHECK_OFFSET(KX_CC_CONTRAST_PARAM, enPixelType, 16);
KXCC_CHECK_OFFSET(KX_CC_CONTRAST_PARAM, pDstBuf, 24);
KXCC_CHECK_OFFSET(KX_CC_CONTRAST_PARAM, nDstBufSize, 28);
KXCC_CHECK_OFFSET(KX_CC_CONTRAST_PARAM, nDstBufLen, 32);
KXCC_CHECK_OFFSET(KX_CC_CONTRAST_PARAM, nContrastFactor, 36);
KXCC_CHECK_OFFSET(KX_CC_CONTRAST_PARAM, reserved, 40);

/* Gamma of the handle's Bayer conversions (KX_CC_SetBayerGammaParam). A user curve is 256 bytes:
 * the output for each 8-bit input. */
typedef struct KX_CC_BAYER_GAMMA_PARAM {
    int32_t enGammaType; /* KX_CC_GAMMA_TYPE */
    float fGammaValue;   /* 0.1 .. 4.0, for KXCC_GAMMA_VALUE */
    unsigned char* pGammaCurveBuf;
    uint32_t nGammaCurveBufLen;
    uint8_t reserved[32];
} KX_CC_BAYER_GAMMA_PARAM;

KXCC_CHECK_SIZE(KX_CC_BAYER_GAMMA_PARAM, 48);
KXCC_CHECK_OFFSET(KX_CC_BAYER_GAMMA_PARAM, enGammaType, 0);
KXCC_CHECK_OFFSET(KX_CC_BAYER_GAMMA_PARAM, fGammaValue, 4);
KXCC_CHECK_OFFSET(KX_CC_BAYER_GAMMA_PARAM, pGammaCurveBuf, 8);
KXCC_CHECK_OFFSET(KX_CC_BAYER_GAMMA_PARAM, nGammaCurveBufLen, 12);
KXCC_CHECK_OFFSET(KX_CC_BAYER_GAMMA_PARAM, reserved, 16);

/* Lens-shading calibration (KX_CC_LSCCalib): from an image of a flat, evenly lit target, the gain
 * of each of secNumW x secNumH sections that brings it to targetGray (0: the image's brightest
 * section). */
typedef struct KX_CC_LSC_CALIB_PARAM {
    uint32_t nWidth;
    uint32_t nHeight;
    int64_t enPixelType;
    unsigned char* pSrcBuf;
    uint32_t nSrcBufLen;
    unsigned char* pCalibBuf;
    uint32_t nCalibBufSize;
    uint32_t nCalibBufLen; /* out: the calibration's length, also when it does not fit */
    uint32_t nSecNumW;     /* 1 .. 64; 0 means 16 */
    uint32_t nSecNumH;     /* 1 .. 64; 0 means 16 */
    uint32_t nPadCoef;     /* sections' sampled share in percent: 100 the whole section; 0 means 100 */
    uint32_t nCalibMethod; /* 0: per channel as the format has them; 1: one gain for all channels */
    uint32_t nTargetGray;
    uint8_t reserved[32];
} KX_CC_LSC_CALIB_PARAM;

KXCC_CHECK_SIZE(KX_CC_LSC_CALIB_PARAM, 88);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, nWidth, 0);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, nHeight, 4);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, enPixelType, 8);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, pSrcBuf, 16);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, nSrcBufLen, 20);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, pCalibBuf, 24);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, nCalibBufSize, 28);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, nCalibBufLen, 32);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, nSecNumW, 36);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, nSecNumH, 40);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, nPadCoef, 44);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, nCalibMethod, 48);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, nTargetGray, 52);
KXCC_CHECK_OFFSET(KX_CC_LSC_CALIB_PARAM, reserved, 56);

/* Lens-shading correction (KX_CC_LSCCorrect) with a calibration of the same size and format. */
typedef struct KX_CC_LSC_CORRECT_PARAM {
    uint32_t nWidth;
    uint32_t nHeight;
    int64_t enPixelType;
    unsigned char* pSrcBuf;
    uint32_t nSrcBufLen;
    unsigned char* pDstBuf;
    uint32_t nDstBufSize;
    uint32_t nDstBufLen; /* out: the length of the result */
    unsigned char* pCalibBuf;
    uint32_t nCalibBufLen;
    uint8_t reserved[32];
} KX_CC_LSC_CORRECT_PARAM;

KXCC_CHECK_SIZE(KX_CC_LSC_CORRECT_PARAM, 76);
KXCC_CHECK_OFFSET(KX_CC_LSC_CORRECT_PARAM, nWidth, 0);
KXCC_CHECK_OFFSET(KX_CC_LSC_CORRECT_PARAM, nHeight, 4);
KXCC_CHECK_OFFSET(KX_CC_LSC_CORRECT_PARAM, enPixelType, 8);
KXCC_CHECK_OFFSET(KX_CC_LSC_CORRECT_PARAM, pSrcBuf, 16);
KXCC_CHECK_OFFSET(KX_CC_LSC_CORRECT_PARAM, nSrcBufLen, 20);
KXCC_CHECK_OFFSET(KX_CC_LSC_CORRECT_PARAM, pDstBuf, 24);
KXCC_CHECK_OFFSET(KX_CC_LSC_CORRECT_PARAM, nDstBufSize, 28);
KXCC_CHECK_OFFSET(KX_CC_LSC_CORRECT_PARAM, nDstBufLen, 32);
KXCC_CHECK_OFFSET(KX_CC_LSC_CORRECT_PARAM, pCalibBuf, 36);
KXCC_CHECK_OFFSET(KX_CC_LSC_CORRECT_PARAM, nCalibBufLen, 40);
KXCC_CHECK_OFFSET(KX_CC_LSC_CORRECT_PARAM, reserved, 44);

/* ---- Drawing on displayed frames ---- */

/* Colour components and alpha from 0 to 1. */
typedef struct KXCC_COLORF {
    float fR;
    float fG;
    float fB;
    float fAlpha;
    uint8_t reserved[16];
} KXCC_COLORF;

KXCC_CHECK_SIZE(KXCC_COLORF, 32);
KXCC_CHECK_OFFSET(KXCC_COLORF, fR, 0);
KXCC_CHECK_OFFSET(KXCC_COLORF, fG, 4);
KXCC_CHECK_OFFSET(KXCC_COLORF, fB, 8);
KXCC_CHECK_OFFSET(KXCC_COLORF, fAlpha, 12);
KXCC_CHECK_OFFSET(KXCC_COLORF, reserved, 16);

/* A point in pixels of the image; (0, 0) is the centre of the top-left pixel. */
typedef struct KXCC_POINTF {
    float fX;
    float fY;
    uint8_t reserved[16];
} KXCC_POINTF;

KXCC_CHECK_SIZE(KXCC_POINTF, 24);
KXCC_CHECK_OFFSET(KXCC_POINTF, fX, 0);
KXCC_CHECK_OFFSET(KXCC_POINTF, fY, 4);
KXCC_CHECK_OFFSET(KXCC_POINTF, reserved, 8);

/* The outline of an axis-aligned rectangle, by its edges. */
typedef struct KXCC_RECT_INFO {
    float fTop;
    float fBottom;
    float fLeft;
    float fRight;
    KXCC_COLORF stColor;
    uint32_t nLineWidth; /* pixels; 0 draws one pixel wide */
    uint8_t reserved[16];
} KXCC_RECT_INFO;

KXCC_CHECK_SIZE(KXCC_RECT_INFO, 68);
KXCC_CHECK_OFFSET(KXCC_RECT_INFO, fTop, 0);
KXCC_CHECK_OFFSET(KXCC_RECT_INFO, fBottom, 4);
KXCC_CHECK_OFFSET(KXCC_RECT_INFO, fLeft, 8);
KXCC_CHECK_OFFSET(KXCC_RECT_INFO, fRight, 12);
KXCC_CHECK_OFFSET(KXCC_RECT_INFO, stColor, 16);
KXCC_CHECK_OFFSET(KXCC_RECT_INFO, nLineWidth, 48);
KXCC_CHECK_OFFSET(KXCC_RECT_INFO, reserved, 52);

/* The outline of an ellipse: fR1 the horizontal, fR2 the vertical radius. */
typedef struct KXCC_CIRCLE_INFO {
    KXCC_POINTF stCenterPoint;
    float fR1;
    float fR2;
    KXCC_COLORF stColor;
    uint32_t nLineWidth;
    uint8_t reserved[16];
} KXCC_CIRCLE_INFO;

KXCC_CHECK_SIZE(KXCC_CIRCLE_INFO, 84);
KXCC_CHECK_OFFSET(KXCC_CIRCLE_INFO, stCenterPoint, 0);
KXCC_CHECK_OFFSET(KXCC_CIRCLE_INFO, fR1, 24);
KXCC_CHECK_OFFSET(KXCC_CIRCLE_INFO, fR2, 28);
KXCC_CHECK_OFFSET(KXCC_CIRCLE_INFO, stColor, 32);
KXCC_CHECK_OFFSET(KXCC_CIRCLE_INFO, nLineWidth, 64);
KXCC_CHECK_OFFSET(KXCC_CIRCLE_INFO, reserved, 68);

/* A line segment between two points. */
typedef struct KXCC_LINES_INFO {
    KXCC_POINTF stStartPoint;
    KXCC_POINTF stEndPoint;
    KXCC_COLORF stColor;
    uint32_t nLineWidth;
    uint8_t reserved[16];
} KXCC_LINES_INFO;

KXCC_CHECK_SIZE(KXCC_LINES_INFO, 100);
KXCC_CHECK_OFFSET(KXCC_LINES_INFO, stStartPoint, 0);
KXCC_CHECK_OFFSET(KXCC_LINES_INFO, stEndPoint, 24);
KXCC_CHECK_OFFSET(KXCC_LINES_INFO, stColor, 48);
KXCC_CHECK_OFFSET(KXCC_LINES_INFO, nLineWidth, 80);
KXCC_CHECK_OFFSET(KXCC_LINES_INFO, reserved, 84);

/* At most this many shapes wait for the next displayed frame; more are refused with KXCC_E_RESOURCE. */
#define KXCC_OVERLAY_MAX_SHAPES 4096

/* ---- Recording and point clouds ---- */

/* A recording of the frames KX_CC_InputOneFrame feeds (KX_CC_StartRecord). */
typedef struct KX_CC_RECORD_PARAM {
    int64_t enPixelType; /* of the frames to come */
    uint16_t nWidth;
    uint16_t nHeight;
    float fFrameRate;    /* frames per second the file plays at; 0.1 .. 1000 */
    uint32_t nBitRate;   /* kbit/s the stream may take; chooses the JPEG quality; 0 means quality 90 */
    int32_t enRecordFmtType; /* KX_RECORD_FORMAT_TYPE */
    const char* strFilePath; /* read during the call only */
    uint8_t reserved[32];
} KX_CC_RECORD_PARAM;

KXCC_CHECK_SIZE(KX_CC_RECORD_PARAM, 60);
KXCC_CHECK_OFFSET(KX_CC_RECORD_PARAM, enPixelType, 0);
KXCC_CHECK_OFFSET(KX_CC_RECORD_PARAM, nWidth, 8);
KXCC_CHECK_OFFSET(KX_CC_RECORD_PARAM, nHeight, 10);
KXCC_CHECK_OFFSET(KX_CC_RECORD_PARAM, fFrameRate, 12);
KXCC_CHECK_OFFSET(KX_CC_RECORD_PARAM, nBitRate, 16);
KXCC_CHECK_OFFSET(KX_CC_RECORD_PARAM, enRecordFmtType, 20);
KXCC_CHECK_OFFSET(KX_CC_RECORD_PARAM, strFilePath, 24);
KXCC_CHECK_OFFSET(KX_CC_RECORD_PARAM, reserved, 28);

/* One frame for the running recording (KX_CC_InputOneFrame). */
typedef struct KX_CC_INPUT_FRAME_INFO {
    unsigned char* pData;
    uint32_t nDataLen;
    uint8_t reserved[32];
} KX_CC_INPUT_FRAME_INFO;

KXCC_CHECK_SIZE(KX_CC_INPUT_FRAME_INFO, 40);
KXCC_CHECK_OFFSET(KX_CC_INPUT_FRAME_INFO, pData, 0);
KXCC_CHECK_OFFSET(KX_CC_INPUT_FRAME_INFO, nDataLen, 4);
KXCC_CHECK_OFFSET(KX_CC_INPUT_FRAME_INFO, reserved, 8);

/* Point data organised in lines, as a point-cloud file image (KX_CC_SavePointCloudData). Each
 * output marks its own end: a binary PLY by its header's vertex count, CSV and OBJ text by a
 * terminating zero byte. */
typedef struct KX_CC_SAVE_POINT_CLOUD_PARAM {
    uint32_t nLinePntNum;
    uint32_t nLineNum;
    int64_t enSrcPixelType; /* Coord3D_ABC32f (x, y, z) or Coord3D_C16, Mono8, Mono16 (z at column, line) */
    unsigned char* pSrcData;
    uint32_t nSrcDataLen;
    unsigned char* pDstBuf;
    uint32_t nDstLen; /* out: the output's length, also when it does not fit */
    uint32_t nDstBufSize;
    int32_t enPointCloudFileType; /* KX_SAVE_POINT_CLOUD_FILE_TYPE */
    uint8_t reserved[32];
} KX_CC_SAVE_POINT_CLOUD_PARAM;

KXCC_CHECK_SIZE(KX_CC_SAVE_POINT_CLOUD_PARAM, 72);
KXCC_CHECK_OFFSET(KX_CC_SAVE_POINT_CLOUD_PARAM, nLinePntNum, 0);
KXCC_CHECK_OFFSET(KX_CC_SAVE_POINT_CLOUD_PARAM, nLineNum, 4);
KXCC_CHECK_OFFSET(KX_CC_SAVE_POINT_CLOUD_PARAM, enSrcPixelType, 8);
KXCC_CHECK_OFFSET(KX_CC_SAVE_POINT_CLOUD_PARAM, pSrcData, 16);
KXCC_CHECK_OFFSET(KX_CC_SAVE_POINT_CLOUD_PARAM, nSrcDataLen, 20);
KXCC_CHECK_OFFSET(KX_CC_SAVE_POINT_CLOUD_PARAM, pDstBuf, 24);
KXCC_CHECK_OFFSET(KX_CC_SAVE_POINT_CLOUD_PARAM, nDstLen, 28);
KXCC_CHECK_OFFSET(KX_CC_SAVE_POINT_CLOUD_PARAM, nDstBufSize, 32);
KXCC_CHECK_OFFSET(KX_CC_SAVE_POINT_CLOUD_PARAM, enPointCloudFileType, 36);
KXCC_CHECK_OFFSET(KX_CC_SAVE_POINT_CLOUD_PARAM, reserved, 40);

/* ---- Functions ---- */

KXCC_API int KX_CC_SaveImageEx2(void* handle, KX_SAVE_IMAGE_PARAM* param);
KXCC_API int KX_CC_SaveImageEx3(void* handle, KX_SAVE_IMAGE_PARAM_EX3* param);
/* The file appears whole or not at all: a failed write leaves no file of that name behind. */
KXCC_API int KX_CC_SaveImageToFile(void* handle, KX_SAVE_IMAGE_TO_FILE_PARAM* param);
KXCC_API int KX_CC_SaveImageToFileEx(void* handle, KX_SAVE_IMAGE_TO_FILE_PARAM_EX* param);
KXCC_API int KX_CC_ConvertPixelType(void* handle, KX_CC_PIXEL_CONVERT_PARAM* param);
KXCC_API int KX_CC_ConvertPixelTypeEx(void* handle, KX_CC_PIXEL_CONVERT_PARAM_EX* param);
/* KXCC_E_BAD_DATA for data that is not a whole HB frame; the output is then left untouched. */
KXCC_API int KX_CC_HB_Decode(void* handle, KX_CC_HB_DECODE_PARAM* param);

KXCC_API int KX_CC_RotateImage(void* handle, KX_CC_ROTATE_IMAGE_PARAM* param);
KXCC_API int KX_CC_FlipImage(void* handle, KX_CC_FLIP_IMAGE_PARAM* param);
KXCC_API int KX_CC_ImageContrast(void* handle, KX_CC_CONTRAST_PARAM* param);
/* Gamma (0.1 .. 4.0) that the handle's conversions of pixelType apply; 1.0 turns it off. */
KXCC_API int KX_CC_SetGammaValue(void* handle, int64_t pixelType, float gamma);
KXCC_API int KX_CC_SetBayerGammaParam(void* handle, KX_CC_BAYER_GAMMA_PARAM* param);
KXCC_API int KX_CC_LSCCalib(void* handle, KX_CC_LSC_CALIB_PARAM* param);
KXCC_API int KX_CC_LSCCorrect(void* handle, KX_CC_LSC_CORRECT_PARAM* param);

/* Shapes wait in the handle's overlay until the next frame the handle converts for display
 * (KX_CC_GetImageForRGB, KX_CC_GetImageForBGR), which they are drawn into; the overlay is then
 * empty again. Raw frames never carry them. */
KXCC_API int KX_CC_DrawRect(void* handle, KXCC_RECT_INFO* rect);
KXCC_API int KX_CC_DrawCircle(void* handle, KXCC_CIRCLE_INFO* circle);
KXCC_API int KX_CC_DrawLines(void* handle, KXCC_LINES_INFO* line);

/* An AVI of Motion-JPEG frames on an open handle, written beside its path under a name of its own
 * and renamed to the path by KX_CC_StopRecord (or when the handle is destroyed, or the process
 * exits). A frame that cannot be written (the disk full) is answered with KXCC_E_IO and
 * leaves the file as it was before it; frames after the stop are refused with KXCC_E_CALL_ORDER. */
KXCC_API int KX_CC_StartRecord(void* handle, KX_CC_RECORD_PARAM* param);
KXCC_API int KX_CC_InputOneFrame(void* handle, KX_CC_INPUT_FRAME_INFO* frame);
KXCC_API int KX_CC_SavePointCloudData(void* handle, KX_CC_SAVE_POINT_CLOUD_PARAM* param);

#endif
