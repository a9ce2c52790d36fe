package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.KX_OK;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.awt.image.Raster;
import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;

import javax.imageio.ImageIO;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_FLIP_IMAGE_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_HB_DECODE_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_INPUT_FRAME_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_PIXEL_CONVERT_PARAM_EX;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_RECORD_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_ROTATE_IMAGE_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_SAVE_POINT_CLOUD_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_IMG_FLIP_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_IMG_ROTATION_ANGLE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IAMGE_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IMAGE_PARAM_EX3;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_POINT_CLOUD_FILE_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/** What a user does with the image functions, checked with decoders and references of Java's own. */
class ImagingTest extends CameraTestBase {

    /** One frame of a grabbing camera, its record filled. */
    private static byte[] grab(Handle camera, KX_FRAME_OUT_INFO info) {
        ok(KxCameraControl.KX_CC_StartGrabbing(camera), "start");
        byte[] frame = new byte[640 * 480 * 3];
        ok(KxCameraControl.KX_CC_GetOneFrameTimeout(camera, frame, info, 2000), "frame");
        ok(KxCameraControl.KX_CC_StopGrabbing(camera), "stop");
        return Arrays.copyOf(frame, info.frameLen);
    }

    /** The emulator's ramp for frame n at (x, y). */
    private static int ramp(int x, int y, int n) {
        return (x + 2 * y + 3 * (n % 4)) & 0xFF;
    }

    private static byte[] save(Handle camera, byte[] frame, KX_FRAME_OUT_INFO info, KX_SAVE_IAMGE_TYPE type) {
        KX_SAVE_IMAGE_PARAM_EX3 p = new KX_SAVE_IMAGE_PARAM_EX3();
        p.data = frame;
        p.dataLen = frame.length;
        p.pixelType = info.pixelType;
        p.width = info.widthUnsigned();
        p.height = info.heightUnsigned();
        p.imageType = type;
        p.jpgQuality = 95;
        p.imageBuffer = new byte[1];
        assertEquals(hex(KxCameraControl.ERR_BUFFER), hex(KxCameraControl.KX_CC_SaveImageEx3(camera, p)), "a short array");
        p.imageBuffer = new byte[p.imageLen];
        ok(KxCameraControl.KX_CC_SaveImageEx3(camera, p), "save " + type);
        return p.imageBuffer;
    }

    @Test
    void framesSavedAsPngAndJpegDecodeBackWithImageIo() throws IOException {
        Handle camera = opened();
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        byte[] frame = grab(camera, info);
        assertEquals(KxGvspPixelType.PixelType_Gvsp_Mono8, info.pixelType);
        int w = info.widthUnsigned(), h = info.heightUnsigned();
        BufferedImage png = ImageIO.read(new ByteArrayInputStream(save(camera, frame, info, KX_SAVE_IAMGE_TYPE.KX_Image_Png)));
        BufferedImage jpeg = ImageIO.read(new ByteArrayInputStream(save(camera, frame, info, KX_SAVE_IAMGE_TYPE.KX_Image_Jpeg)));
        assertNotNull(png, "PNG");
        assertNotNull(jpeg, "JPEG");
        assertEquals(w, png.getWidth());
        assertEquals(h, jpeg.getHeight());
        Raster pngPixels = png.getRaster(), jpegPixels = jpeg.getRaster();
        long error = 0;
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                int v = frame[y * w + x] & 0xFF;
                assertEquals(v, pngPixels.getSample(x, y, 0), "PNG at " + x + "," + y);
                error += Math.abs(jpegPixels.getSample(x, y, 0) - v);
            }
        }
        // The ramp wraps from 255 to 0, where JPEG rings; elsewhere it stays close.
        assertTrue(error / (double) (w * h) < 4.0, "mean JPEG error " + error / (double) (w * h));
    }

    /** Bilinear demosaic of an RG tiling: each missing colour the mean of its neighbours of that colour. */
    private static byte[] bilinear(byte[] raw, int w, int h) {
        byte[] rgb = new byte[w * h * 3];
        for (int y = 0; y < h; y++) {
            for (int x = 0; x < w; x++) {
                int own = site(x, y);
                for (int c = 0; c < 3; c++) {
                    int sum = 0, n = 0;
                    for (int dy = -1; dy <= 1; dy++) {
                        for (int dx = -1; dx <= 1; dx++) {
                            int nx = x + dx, ny = y + dy;
                            if (nx < 0 || ny < 0 || nx >= w || ny >= h || site(nx, ny) != c
                                    || (c == own && (dx != 0 || dy != 0))) {
                                continue;
                            }
                            sum += raw[ny * w + nx] & 0xFF;
                            n++;
                        }
                    }
                    rgb[(y * w + x) * 3 + c] = (byte) ((sum + n / 2) / n);
                }
            }
        }
        return rgb;
    }

    private static int site(int x, int y) {
        return (y & 1) == 0 ? ((x & 1) == 0 ? 0 : 1) : ((x & 1) == 0 ? 1 : 2);
    }

    @Test
    void bayerFramesConvertToRgbAsABilinearDemosaic() {
        Handle camera = opened();
        ok(KxCameraControl.KX_CC_SetEnumValueByString(camera, "PixelFormat", "BayerRG8"), "Bayer");
        ok(KxCameraControl.KX_CC_SetEnumValueByString(camera, "TestPattern", "ColourBars"), "bars");
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        byte[] raw = grab(camera, info);
        int w = info.widthUnsigned(), h = info.heightUnsigned();
        KX_CC_PIXEL_CONVERT_PARAM_EX p = new KX_CC_PIXEL_CONVERT_PARAM_EX();
        p.width = w;
        p.height = h;
        p.srcPixelType = KxGvspPixelType.PixelType_Gvsp_BayerRG8;
        p.srcData = raw;
        p.srcDataLen = raw.length;
        p.dstPixelType = KxGvspPixelType.PixelType_Gvsp_RGB8;
        p.dstBuffer = new byte[w * h * 3];
        ok(KxCameraControl.KX_CC_ConvertPixelTypeEx(camera, p), "convert");
        assertEquals(w * h * 3, p.dstLen);
        assertArrayEquals(bilinear(raw, w, h), p.dstBuffer);
        // The bars' colours come out as they are: yellow, the second bar, in the middle line.
        int at = (h / 2 * w + w * 3 / 16) * 3;
        assertArrayEquals(new byte[] {(byte) 255, (byte) 255, 0}, Arrays.copyOfRange(p.dstBuffer, at, at + 3));
    }

    @Test
    void rotationsAndFlipsMovePixels() {
        Handle camera = opened();
        byte[] image = {1, 2, 3, 4, 5, 6};  // 3 x 2 Mono8: 1 2 3 over 4 5 6
        KX_CC_ROTATE_IMAGE_PARAM r = new KX_CC_ROTATE_IMAGE_PARAM();
        r.enPixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        r.nWidth = 3;
        r.nHeight = 2;
        r.pSrcData = image;
        r.nSrcDataLen = 6;
        r.pDstBuf = new byte[6];
        r.nDstBufSize = 6;
        r.enRotationAngle = KX_IMG_ROTATION_ANGLE.KX_Rotate_90;
        ok(KxCameraControl.KX_CC_RotateImage(camera, r), "rotate");
        assertEquals(2, r.nWidth);
        assertEquals(3, r.nHeight);
        assertEquals(6, r.nDstBufLen);
        assertArrayEquals(new byte[] {4, 1, 5, 2, 6, 3}, r.pDstBuf);
        KX_CC_FLIP_IMAGE_PARAM f = new KX_CC_FLIP_IMAGE_PARAM();
        f.enPixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        f.nWidth = 3;
        f.nHeight = 2;
        f.pSrcData = image;
        f.nSrcDataLen = 6;
        f.pDstBuf = new byte[6];
        f.nDstBufSize = 6;
        f.enFlipType = KX_IMG_FLIP_TYPE.KX_Flip_Horizontal;
        ok(KxCameraControl.KX_CC_FlipImage(camera, f), "flip");
        assertArrayEquals(new byte[] {3, 2, 1, 6, 5, 4}, f.pDstBuf);
        f.nDstBufSize = 7;  // more than its array
        assertEquals(hex(KxCameraControl.ERR_PARAMETER), hex(KxCameraControl.KX_CC_FlipImage(camera, f)));
    }

    private static int u32(byte[] b, int at) {
        return ByteBuffer.wrap(b, at, 4).order(ByteOrder.LITTLE_ENDIAN).getInt();
    }

    private static String fourcc(byte[] b, int at) {
        return new String(b, at, 4, StandardCharsets.US_ASCII);
    }

    @Test
    void thirtyFramesRecordAsAnAviWithItsIndex(@TempDir Path dir) throws IOException {
        Handle camera = opened();
        Path file = dir.resolve("clip.avi");
        KX_CC_RECORD_PARAM r = new KX_CC_RECORD_PARAM();
        r.enPixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;
        r.nWidth = 640;
        r.nHeight = 480;
        r.fFrameRate = 30;
        r.strFilePath = file.toString();
        ok(KxCameraControl.KX_CC_StartRecord(camera, r), "start recording");
        ok(KxCameraControl.KX_CC_StartGrabbing(camera), "start");
        byte[] frame = new byte[640 * 480];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        KX_CC_INPUT_FRAME_INFO input = new KX_CC_INPUT_FRAME_INFO();
        input.pData = frame;
        input.nDataLen = frame.length;
        for (int i = 0; i < 30; i++) {
            ok(KxCameraControl.KX_CC_GetOneFrameTimeout(camera, frame, info, 2000), "frame " + i);
            ok(KxCameraControl.KX_CC_InputOneFrame(camera, input), "record " + i);
        }
        ok(KxCameraControl.KX_CC_StopRecord(camera), "stop recording");
        assertTrue(KxCameraControl.KX_CC_InputOneFrame(camera, input) != KX_OK, "a frame after the stop");

        byte[] avi = Files.readAllBytes(file);
        assertEquals("RIFF", fourcc(avi, 0));
        assertEquals("AVI ", fourcc(avi, 8));
        assertEquals(avi.length - 8, u32(avi, 4));
        assertEquals(30, u32(avi, 48), "frames in the main header");
        assertEquals(640, u32(avi, 64));
        assertEquals("MJPG", fourcc(avi, 112));
        int at = 12, movi = -1, entries = -1;
        while (at + 8 <= avi.length) {
            int size = u32(avi, at + 4);
            if (fourcc(avi, at).equals("LIST") && fourcc(avi, at + 8).equals("movi")) {
                movi = at + 8;
            }
            if (fourcc(avi, at).equals("idx1")) {
                entries = size / 16;
                for (int e = 0; e < entries; e++) {
                    int chunk = movi + u32(avi, at + 8 + 16 * e + 8);
                    assertEquals("00dc", fourcc(avi, chunk), "index entry " + e);
                    assertEquals(u32(avi, at + 8 + 16 * e + 12), u32(avi, chunk + 4));
                    if (e == 29) {
                        byte[] jpeg = Arrays.copyOfRange(avi, chunk + 8, chunk + 8 + u32(avi, chunk + 4));
                        BufferedImage last = ImageIO.read(new ByteArrayInputStream(jpeg));
                        assertNotNull(last, "the last frame decodes");
                        assertEquals(480, last.getHeight());
                    }
                }
            }
            at += 8 + size + (size & 1);
        }
        assertEquals(30, entries, "index entries");
    }

    @Test
    void pointCloudsSaveAsPly() {
        Handle camera = opened();
        float[] xyz = {0, 0, 1, 1, 0, 2, 0, 1, 3, 1, 1, 4.5f};
        ByteBuffer points = ByteBuffer.allocate(48).order(ByteOrder.LITTLE_ENDIAN);
        for (float v : xyz) {
            points.putFloat(v);
        }
        KX_CC_SAVE_POINT_CLOUD_PARAM p = new KX_CC_SAVE_POINT_CLOUD_PARAM();
        p.LinePntNum = 2;
        p.LineNum = 2;
        p.pixelType = KxGvspPixelType.PixelType_Gvsp_Coord3D_ABC32f;
        p.data = points.array();
        p.SrcDataLen = 48;
        p.pDstBuf = new byte[1024];
        p.DstBufLen = 1024;
        p.PointCloudFileType = KX_SAVE_POINT_CLOUD_FILE_TYPE.KX_PointCloudFile_PLY;
        ok(KxCameraControl.KX_CC_SavePointCloudData(camera, p), "save");
        String text = new String(p.pDstBuf, StandardCharsets.US_ASCII);
        int end = text.indexOf("end_header\n") + "end_header\n".length();
        String header = text.substring(0, end);
        assertTrue(header.startsWith("ply\nformat binary_little_endian 1.0\n"), header);
        assertTrue(header.contains("element vertex 4\n"), header);
        ByteBuffer body = ByteBuffer.wrap(p.pDstBuf, end, 48).order(ByteOrder.LITTLE_ENDIAN);
        for (float v : xyz) {
            assertEquals(v, body.getFloat());
        }
        p.PointCloudFileType = KX_SAVE_POINT_CLOUD_FILE_TYPE.KX_PointCloudFile_CSV;
        ok(KxCameraControl.KX_CC_SavePointCloudData(camera, p), "save CSV");
        String csv = new String(p.pDstBuf, 0, indexOfZero(p.pDstBuf), StandardCharsets.US_ASCII);
        assertEquals("x,y,z\n0,0,1\n1,0,2\n0,1,3\n1,1,4.5\n", csv);
    }

    private static int indexOfZero(byte[] b) {
        for (int i = 0; i < b.length; i++) {
            if (b[i] == 0) {
                return i;
            }
        }
        return b.length;
    }

    @Test
    void hbFramesDecodeLosslessly() {
        Handle camera = opened();
        ok(KxCameraControl.KX_CC_SetEnumValueByString(camera, "ImageCompressionMode", "HB"), "HB on");
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        byte[] coded = grab(camera, info);
        assertEquals(KxGvspPixelType.PixelType_Gvsp_HB_Mono8, info.pixelType);
        assertTrue(coded.length < 640 * 480 / 4, "coded " + coded.length + " bytes");
        KX_CC_HB_DECODE_PARAM p = new KX_CC_HB_DECODE_PARAM();
        p.pSrcBuf = coded;
        p.nSrcLen = coded.length;
        p.pDstBuf = new byte[640 * 480];
        p.nDstBufSize = p.pDstBuf.length;
        ok(KxCameraControl.KX_CC_HB_Decode(camera, p), "decode");
        assertEquals(640, p.nWidth);
        assertEquals(480, p.nHeight);
        assertEquals(640 * 480, p.nDstBufLen);
        assertEquals(KxGvspPixelType.PixelType_Gvsp_Mono8, p.enDstPixelType);
        assertEquals(info.frameCounter, p.stFrameSpecInfo.nFrameCounter);
        assertEquals(info.exposureTime, p.stFrameSpecInfo.fExposureTime);
        for (int y = 0; y < 480; y++) {
            for (int x = 0; x < 640; x++) {
                if ((p.pDstBuf[y * 640 + x] & 0xFF) != ramp(x, y, info.frameNum)) {
                    assertEquals(ramp(x, y, info.frameNum), p.pDstBuf[y * 640 + x] & 0xFF, "at " + x + "," + y);
                }
            }
        }
    }
}
