package KxCameraControlWrapper;

import static KxCameraControlWrapper.KxCameraControl.ERR_BUFFER;
import static KxCameraControlWrapper.KxCameraControl.ERR_HANDLE;
import static KxCameraControlWrapper.KxCameraControl.ERR_PARAMETER;
import static KxCameraControlWrapper.KxCameraControl.KX_OK;
import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNotSame;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;

import java.awt.image.BufferedImage;
import java.io.ByteArrayInputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.function.IntSupplier;

import javax.imageio.ImageIO;

import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_DEVICE_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CHUNK_DATA_CONTENT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * Fetching frames from the emulator's first GigE camera as a Java program does: raw Mono8 frames
 * (the camera's default), lent buffers, RGB and BGR conversions and bitmaps, checked against the
 * emulator's test pattern.
 */
class FramesTest extends CameraTestBase {

    /** The SDK's status for a call its handle's state does not allow, such as fetching before grabbing. */
    private static final int SDK_CALL_ORDER = 0x80000101;
    /** The SDK's status for a bad argument, such as a buffer address it did not lend. */
    private static final int SDK_PARAMETER = 0x80000103;

    private static final int BMP_HEADER = 54;
    /** Waits are long so that a slow machine never times out; no assertion depends on time. */
    private static final int WAIT_MS = 10_000;
    /** Room for any frame the default cameras make. */
    private static final int ROOM = 16 << 20;


    @Test
    void aHundredFramesInARowCarryRisingNumbersAndThePattern() {
        Handle h = grabbing();
        byte[] data = new byte[ROOM];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        KX_CHUNK_DATA_CONTENT earlier = new KX_CHUNK_DATA_CONTENT();
        info.chuckInfos.add(earlier);
        List<KX_CHUNK_DATA_CONTENT> list = info.chuckInfos;

        int width = -1;
        int height = -1;
        long previous = -1;
        for (int i = 0; i < 100; i++) {
            assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_GetOneFrameTimeout(h, data, info, WAIT_MS)), "frame " + i);
            if (i == 0) {
                width = info.widthUnsigned();
                height = info.heightUnsigned();
                assertTrue(width > 0 && height > 0, info.toString());
            }
            assertEquals(width, info.widthUnsigned(), info.toString());
            assertEquals(height, info.heightUnsigned(), info.toString());
            assertEquals(KxGvspPixelType.PixelType_Gvsp_Mono8, info.pixelType, info.toString());
            assertEquals(width * height, info.frameLen, "Mono8 frame length of " + info);
            long number = Integer.toUnsignedLong(info.frameNum);
            assertTrue(number > previous, "frame number " + number + " after " + previous);
            previous = number;
            assertTrue(info.devTimeStampHigh >= 0 && info.devTimeStampHigh <= 0xFFFFFFFFL, "high " + info.devTimeStampHigh);
            assertTrue(info.devTimeStampLow >= 0 && info.devTimeStampLow <= 0xFFFFFFFFL, "low " + info.devTimeStampLow);
            assertTrue(info.devTimeStamp() != 0, "device timestamp of " + info);
            // No chunks by default, so the list keeps what it held.
            assertEquals(0, info.UnparsedChunkNum, info.toString());
            assertSame(list, info.chuckInfos);
            assertEquals(List.of(earlier), info.chuckInfos);
            assertPattern(data, 0, 1, info, width, height, "frame " + i);
        }
    }

    @Test
    void lentBuffersHoldTheFrameAndGoBackExactlyOnce() {
        Handle h = grabbing();
        KX_FRAME_OUT out = new KX_FRAME_OUT();
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_GetImageBuffer(h, out, WAIT_MS)));
        KX_FRAME_OUT_INFO info = out.kxFrameOutInfo;
        int width = info.widthUnsigned();
        int height = info.heightUnsigned();
        int frameLen = info.frameLen;
        assertEquals(KxGvspPixelType.PixelType_Gvsp_Mono8, info.pixelType, info.toString());
        assertEquals(width * height, frameLen, info.toString());
        assertAddress(out.bufAddr);
        assertNotNull(out.buffer);
        assertEquals(frameLen, out.buffer.length, "a new copy holds exactly the frame");
        assertPattern(out.buffer, 0, 1, info, width, height, "lent " + info);

        // Refused by the library, so the buffer is still lent and can be returned afterwards.
        info.pixelType = null;
        assertEquals(hex(ERR_PARAMETER), hex(KxCameraControl.KX_CC_FreeImageBuffer(h, out)));
        info.pixelType = KxGvspPixelType.PixelType_Gvsp_Mono8;

        byte[] copy = out.buffer;
        byte[] before = copy.clone();
        long address = out.bufAddr;
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_FreeImageBuffer(h, out)));
        assertSame(copy, out.buffer);
        assertArrayEquals(before, out.buffer, "the copy outlives the SDK buffer");
        assertEquals(address, out.bufAddr);
        assertEquals(hex(SDK_PARAMETER), hex(KxCameraControl.KX_CC_FreeImageBuffer(h, out)), "returned twice");

        // The array found in "buffer": {initial length, whether it is kept}.
        Object[][] arrays = {
            {null, false},
            {frameLen * 2, true},
            {frameLen, true},
            {frameLen - 1, false},
        };
        long previous = Integer.toUnsignedLong(info.frameNum);
        for (Object[] row : arrays) {
            String what = "buffer of " + row[0];
            byte[] given = row[0] == null ? null : filled((Integer) row[0], (byte) 0x5A);
            out.buffer = given;
            assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_GetImageBuffer(h, out, WAIT_MS)), what);
            assertAddress(out.bufAddr);
            assertTrue(Integer.toUnsignedLong(info.frameNum) > previous, what + ": " + info);
            previous = Integer.toUnsignedLong(info.frameNum);
            if ((Boolean) row[1]) {
                assertSame(given, out.buffer, what);
                byte[] beyond = Arrays.copyOfRange(out.buffer, frameLen, out.buffer.length);
                assertArrayEquals(filled(beyond.length, (byte) 0x5A), beyond, what + ": elements past the frame");
            } else {
                assertNotSame(given, out.buffer, what);
                assertEquals(frameLen, out.buffer.length, what);
            }
            assertPattern(out.buffer, 0, 1, info, width, height, what);
            assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_FreeImageBuffer(h, out)), what);
        }
    }

    @Test
    void convertedFramesRepeatTheMonoPatternInThreeChannels() {
        Handle h = grabbing();
        KX_FRAME_OUT_INFO mono = nextMono8(h);
        int width = mono.widthUnsigned();
        int height = mono.heightUnsigned();
        int size = 3 * width * height;

        Object[][] conversions = {
            {"RGB", KxGvspPixelType.PixelType_Gvsp_RGB8},
            {"BGR", KxGvspPixelType.PixelType_Gvsp_BGR8},
        };
        for (Object[] row : conversions) {
            boolean rgb = row[0].equals("RGB");
            KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
            byte[] data = new byte[size];
            int st = rgb ? KxCameraControl.KX_CC_GetImageForRGB(h, data, 0, info, WAIT_MS)
                         : KxCameraControl.KX_CC_GetImageForBGR(h, data, 0, info, WAIT_MS);
            assertEquals(hex(KX_OK), hex(st), (String) row[0]);
            assertEquals(row[1], info.pixelType, info.toString());
            assertEquals(size, info.frameLen, info.toString());
            assertEquals(width, info.widthUnsigned(), info.toString());
            assertEquals(height, info.heightUnsigned(), info.toString());
            assertPattern(data, 0, 3, info, width, height, (String) row[0]);

            byte[] short1 = new byte[size - 1];
            st = rgb ? KxCameraControl.KX_CC_GetImageForRGB(h, short1, short1.length, info, WAIT_MS)
                     : KxCameraControl.KX_CC_GetImageForBGR(h, short1, short1.length, info, WAIT_MS);
            assertEquals(hex(ERR_BUFFER), hex(st), row[0] + " into one byte too few");
        }
    }

    @Test
    void aBitmapDecodesToTheFrameInGrey() throws Exception {
        Handle h = grabbing();
        KX_FRAME_OUT_INFO mono = nextMono8(h);
        int width = mono.widthUnsigned();
        int height = mono.heightUnsigned();
        assertEquals(0, width % 4, "javax.imageio reads these unpadded rows only for a width that is a multiple of 4");
        int pixels = 3 * width * height;

        byte[] bmp = new byte[BMP_HEADER + pixels];
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_GetBitmapTimeout(h, bmp, info, WAIT_MS)));
        assertEquals(BMP_HEADER + pixels, info.frameLen, "frameLen is the whole bitmap: " + info);
        assertEquals(width, info.widthUnsigned(), info.toString());
        assertEquals(height, info.heightUnsigned(), info.toString());

        ByteBuffer header = ByteBuffer.wrap(bmp, 0, BMP_HEADER).order(ByteOrder.LITTLE_ENDIAN);
        int[][] fields = {  // {offset, width in bytes, value}
            {2, 4, BMP_HEADER + pixels},  // file size
            {10, 4, BMP_HEADER},          // offset of the pixels
            {14, 4, 40},                  // information header size
            {18, 4, width},
            {22, 4, -height},             // negative: top-down
            {26, 2, 1},                   // planes
            {28, 2, 24},                  // bits per pixel
            {30, 4, 0},                   // uncompressed
            {34, 4, pixels},
        };
        assertEquals("BM", new String(bmp, 0, 2, "US-ASCII"));
        for (int[] f : fields) {
            int value = f[1] == 2 ? header.getShort(f[0]) : header.getInt(f[0]);
            assertEquals(f[2], value, "bitmap header at " + f[0]);
        }

        BufferedImage image = ImageIO.read(new ByteArrayInputStream(bmp));
        assertNotNull(image, "javax.imageio decodes the bitmap");
        assertEquals(width, image.getWidth());
        assertEquals(height, image.getHeight());
        int[] rgb = image.getRGB(0, 0, width, height, null, 0, width);
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int p = rgb[y * width + x];
                int r = (p >> 16) & 0xFF;
                int g = (p >> 8) & 0xFF;
                int b = p & 0xFF;
                int expected = pattern(x, y, info.frameNum);
                if (r != expected || g != expected || b != expected) {
                    fail(String.format("pixel (%d, %d) of %s: R %d G %d B %d, expected grey %d",
                                       x, y, info, r, g, b, expected));
                }
            }
        }
    }

    @Test
    void aBitmapArrayTooSmallIsRefusedAndTheFrameWaitsForTheRetry() {
        Handle h = grabbing();
        KX_FRAME_OUT_INFO mono = nextMono8(h);
        int width = mono.widthUnsigned();
        int height = mono.heightUnsigned();
        int raw = width * height;

        int bitmap = BMP_HEADER + 3 * raw;
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        // {array length, frameLen reported}: shorter than the raw frame, then room for the raw
        // frame but not for the bitmap.
        int[][] sizes = {
            {raw - 1, raw},
            {3 * raw, bitmap},
            {bitmap - 1, bitmap},
        };
        for (int[] row : sizes) {
            String what = "array of " + row[0];
            byte[] small = filled(row[0], (byte) 0x5A);
            assertEquals(hex(ERR_BUFFER), hex(KxCameraControl.KX_CC_GetBitmapTimeout(h, small, info, WAIT_MS)), what);
            assertEquals(row[1], info.frameLen, what + ": " + info);
            assertEquals(width, info.widthUnsigned(), what + ": the size of the bitmap needed");
            assertEquals(height, info.heightUnsigned(), what + ": the size of the bitmap needed");
            assertFalse(containsOtherThan(small, (byte) 0x5A), what + ": written");
        }

        byte[] bmp = new byte[bitmap];
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_GetBitmapTimeout(h, bmp, info, WAIT_MS)));
        // The camera free-runs without dropping frames, so the refused frame is the one after mono.
        assertEquals(Integer.toUnsignedLong(mono.frameNum) + 1, Integer.toUnsignedLong(info.frameNum),
                     "the frame refused for its size is the one delivered next");
        assertPattern(bmp, BMP_HEADER, 3, info, width, height, "bitmap after a refusal");
    }

    @Test
    void fetchesBeforeGrabbingAreRefusedByTheSdk() {
        Handle h = opened();
        byte[] data = filled(4096, (byte) 0x5A);
        KX_FRAME_OUT_INFO info = marked();
        KX_FRAME_OUT out = new KX_FRAME_OUT();
        out.kxFrameOutInfo = marked();
        KX_FRAME_OUT_INFO any = new KX_FRAME_OUT_INFO();

        Object[][] fetches = {
            {"GetOneFrameTimeout", (IntSupplier) () -> KxCameraControl.KX_CC_GetOneFrameTimeout(h, data, info, 50)},
            {"GetImageBuffer", (IntSupplier) () -> KxCameraControl.KX_CC_GetImageBuffer(h, out, 50)},
            {"GetImageForRGB", (IntSupplier) () -> KxCameraControl.KX_CC_GetImageForRGB(h, new byte[16], 16, any, 50)},
            {"GetImageForBGR", (IntSupplier) () -> KxCameraControl.KX_CC_GetImageForBGR(h, new byte[16], 16, any, 50)},
            {"GetBitmapTimeout", (IntSupplier) () -> KxCameraControl.KX_CC_GetBitmapTimeout(h, new byte[16], any, 50)},
        };
        for (Object[] row : fetches) {
            assertEquals(hex(SDK_CALL_ORDER), hex(((IntSupplier) row[1]).getAsInt()), (String) row[0]);
        }
        // These two leave their outputs alone when the SDK fails.
        assertMarked(info);
        assertMarked(out.kxFrameOutInfo);
        assertEquals(0L, out.bufAddr);
        assertNull(out.buffer);
    }

    @Test
    void badArgumentsAreRefusedBeforeTheSdk() {
        Handle h = grabbing();
        byte[] data = filled(ROOM, (byte) 0x5A);
        KX_FRAME_OUT_INFO info = marked();
        KX_FRAME_OUT out = new KX_FRAME_OUT();
        KX_FRAME_OUT noInfo = new KX_FRAME_OUT();
        noInfo.kxFrameOutInfo = null;

        Object[][] calls = {
            {"GetOneFrameTimeout, time-out -1", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetOneFrameTimeout(h, data, info, -1)},
            {"GetImageForRGB, time-out -1", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetImageForRGB(h, data, data.length, info, -1)},
            {"GetImageForBGR, time-out -1", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetImageForBGR(h, data, data.length, info, -1)},
            {"GetBitmapTimeout, time-out -1", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetBitmapTimeout(h, data, info, -1)},
            {"GetOneFrameTimeout, no array", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetOneFrameTimeout(h, null, info, WAIT_MS)},
            {"GetOneFrameTimeout, no record", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetOneFrameTimeout(h, data, null, WAIT_MS)},
            {"GetImageForRGB, no array", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetImageForRGB(h, null, 0, info, WAIT_MS)},
            {"GetImageForBGR, no record", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetImageForBGR(h, data, data.length, null, WAIT_MS)},
            {"GetBitmapTimeout, no array", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetBitmapTimeout(h, null, info, WAIT_MS)},
            {"GetBitmapTimeout, no record", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetBitmapTimeout(h, data, null, WAIT_MS)},
            {"GetImageBuffer, no frame-out", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetImageBuffer(h, null, WAIT_MS)},
            {"GetImageBuffer, no record", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetImageBuffer(h, noInfo, WAIT_MS)},
            {"FreeImageBuffer, no frame-out", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_FreeImageBuffer(h, null)},
            {"FreeImageBuffer, no record", ERR_PARAMETER,
             (IntSupplier) () -> KxCameraControl.KX_CC_FreeImageBuffer(h, noInfo)},
            {"GetOneFrameTimeout, no handle", ERR_HANDLE,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetOneFrameTimeout(null, data, info, WAIT_MS)},
            {"GetImageBuffer, no handle", ERR_HANDLE,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetImageBuffer(null, out, WAIT_MS)},
            {"FreeImageBuffer, no handle", ERR_HANDLE,
             (IntSupplier) () -> KxCameraControl.KX_CC_FreeImageBuffer(null, out)},
            {"GetImageForRGB, no handle", ERR_HANDLE,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetImageForRGB(null, data, data.length, info, WAIT_MS)},
            {"GetImageForBGR, no handle", ERR_HANDLE,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetImageForBGR(null, data, data.length, info, WAIT_MS)},
            {"GetBitmapTimeout, no handle", ERR_HANDLE,
             (IntSupplier) () -> KxCameraControl.KX_CC_GetBitmapTimeout(null, data, info, WAIT_MS)},
            {"DestroyHandle, no handle", ERR_HANDLE,
             (IntSupplier) () -> KxCameraControl.KX_CC_DestroyHandle(null)},
        };
        for (Object[] row : calls) {
            assertEquals(hex((int) row[1]), hex(((IntSupplier) row[2]).getAsInt()), (String) row[0]);
        }
        assertMarked(info);
        assertFalse(containsOtherThan(data, (byte) 0x5A), "the array was written");
        assertEquals(0L, out.bufAddr);
        assertNull(out.buffer);

        // Only the lend takes a negative time-out: the SDK reads it unsigned and waits for a frame.
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_GetImageBuffer(h, out, -1)));
        assertAddress(out.bufAddr);
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_FreeImageBuffer(h, out)));
    }

    /**
     * The emulator's Mono8 test pattern, as its control header gives it: the byte at (x, y) of frame
     * number n is (x + 2y + 3 (n mod 4)) & 0xFF.
     */
    private static int pattern(int x, int y, int frameNum) {
        return (x + 2 * y + 3 * Integer.remainderUnsigned(frameNum, 4)) & 0xFF;
    }

    /**
     * Checks that every pixel of an image of {@code bytesPerPixel} bytes each, rows without padding
     * from {@code offset}, holds the Mono8 pattern of the record's frame number in each byte.
     */
    private static void assertPattern(byte[] data, int offset, int bytesPerPixel, KX_FRAME_OUT_INFO info,
                                      int width, int height, String what) {
        assertTrue(data.length >= offset + (long) width * height * bytesPerPixel, what + ": array too short");
        int i = offset;
        for (int y = 0; y < height; y++) {
            for (int x = 0; x < width; x++) {
                int expected = pattern(x, y, info.frameNum);
                for (int c = 0; c < bytesPerPixel; c++, i++) {
                    if ((data[i] & 0xFF) != expected) {
                        fail(String.format("%s: byte %d of pixel (%d, %d) of %s is %d, expected %d",
                                           what, c, x, y, info, data[i] & 0xFF, expected));
                    }
                }
            }
        }
    }

    /** A lent buffer's address is a number below 2^32 on a 32-bit JVM and never negative. */
    private static void assertAddress(long address) {
        assertTrue(address > 0, "bufAddr " + address);
        if ("32".equals(System.getProperty("sun.arch.data.model"))) {
            assertTrue(address <= 0xFFFFFFFFL, "bufAddr " + Long.toHexString(address));
        }
    }

    private static KX_FRAME_OUT_INFO marked() {
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        info.width = 7;
        info.height = 5;
        info.frameNum = 0x7EADBEEF;
        info.frameLen = 99;
        info.pixelType = KxGvspPixelType.PixelType_Gvsp_RGB8;
        info.devTimeStampLow = 42;
        return info;
    }

    private static void assertMarked(KX_FRAME_OUT_INFO info) {
        assertEquals(7, info.width, info.toString());
        assertEquals(5, info.height, info.toString());
        assertEquals(0x7EADBEEF, info.frameNum, info.toString());
        assertEquals(99, info.frameLen, info.toString());
        assertEquals(KxGvspPixelType.PixelType_Gvsp_RGB8, info.pixelType, info.toString());
        assertEquals(42L, info.devTimeStampLow, info.toString());
    }

    private Handle grabbing() {
        Handle h = opened();
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_StartGrabbing(h)), "start grabbing");
        return h;
    }

    /** The next raw frame, to learn the camera's frame size. */
    private static KX_FRAME_OUT_INFO nextMono8(Handle h) {
        KX_FRAME_OUT_INFO info = new KX_FRAME_OUT_INFO();
        assertEquals(hex(KX_OK), hex(KxCameraControl.KX_CC_GetOneFrameTimeout(h, new byte[ROOM], info, WAIT_MS)));
        assertEquals(KxGvspPixelType.PixelType_Gvsp_Mono8, info.pixelType, info.toString());
        assertTrue(info.widthUnsigned() > 0 && info.heightUnsigned() > 0, info.toString());
        return info;
    }

    private static byte[] filled(int length, byte value) {
        byte[] a = new byte[length];
        Arrays.fill(a, value);
        return a;
    }

    private static boolean containsOtherThan(byte[] a, byte value) {
        for (byte b : a) {
            if (b != value) {
                return true;
            }
        }
        return false;
    }

}
