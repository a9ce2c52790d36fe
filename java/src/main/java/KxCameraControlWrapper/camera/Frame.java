package KxCameraControlWrapper.camera;

import java.awt.image.BufferedImage;
import java.awt.image.DataBufferByte;
import java.awt.image.DataBufferUShort;
import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;

import KxCameraControlWrapper.KxCameraControlDefines.KX_CHUNK_DATA_CONTENT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * One frame, with its own copy of the pixels and of their description: it may be kept, handed to
 * another thread or stored for as long as needed.
 */
public final class Frame {
    private final byte[] pixels;
    private final KX_FRAME_OUT_INFO info;

    private Frame(byte[] pixels, KX_FRAME_OUT_INFO info) {
        this.pixels = pixels;
        this.info = info;
    }

    /** A frame of the first {@code info.frameLen} bytes of {@code data}; the record becomes the frame's. */
    static Frame owning(byte[] data, KX_FRAME_OUT_INFO info) {
        int length = (int) Math.min(Integer.toUnsignedLong(info.frameLen), data.length);
        return new Frame(Arrays.copyOf(data, length), info);
    }

    /** A frame of a callback's array and record, which the library reuses: both are copied. */
    static Frame copying(byte[] data, KX_FRAME_OUT_INFO info) {
        return owning(data, copyOf(info));
    }

    /** @return the width in pixels */
    public int width() {
        return info.widthUnsigned();
    }

    /** @return the height in pixels */
    public int height() {
        return info.heightUnsigned();
    }

    /** @return the pixel format */
    public KxGvspPixelType pixelFormat() {
        return info.pixelType;
    }

    /** @return the camera's number of the frame, counted from 1 at each start of grabbing */
    public long frameNumber() {
        return Integer.toUnsignedLong(info.frameNum);
    }

    /** @return the camera's timestamp of the frame */
    public long deviceTimestamp() {
        return info.devTimeStamp();
    }

    /**
     * The pixels as the camera sent them, rows top-down without padding. The array is the frame's
     * own, not a copy; change it only if nothing else reads the frame.
     *
     * @return the frame's bytes
     */
    public byte[] pixels() {
        return pixels;
    }

    /** @return the frame's description, the frame's own record (with its chunks) */
    public KX_FRAME_OUT_INFO info() {
        return info;
    }

    /**
     * The frame as an image: Mono8 as 8-bit grey, Mono10, Mono12 and Mono16 as 16-bit grey, RGB8
     * and BGR8 as colour. Bayer formats need the SDK's pixel conversion of a given frame, which
     * this version of the binding does not have yet: grab them with {@link Camera#grabRgb}, which
     * converts in the SDK as it fetches.
     *
     * @return a new image
     * @throws UnsupportedOperationException for other formats
     */
    public BufferedImage toBufferedImage() {
        int w = width();
        int h = height();
        switch (pixelFormat()) {
            case PixelType_Gvsp_Mono8:
                return withBytes(BufferedImage.TYPE_BYTE_GRAY, w, h, pixels, w * h);
            case PixelType_Gvsp_Mono10:
                return grey16(w, h, 10);
            case PixelType_Gvsp_Mono12:
                return grey16(w, h, 12);
            case PixelType_Gvsp_Mono16:
                return grey16(w, h, 16);
            case PixelType_Gvsp_BGR8:
                return withBytes(BufferedImage.TYPE_3BYTE_BGR, w, h, pixels, 3 * w * h);
            case PixelType_Gvsp_RGB8: {
                byte[] bgr = new byte[3 * w * h];
                for (int i = 0; i + 2 < bgr.length && i + 2 < pixels.length; i += 3) {
                    bgr[i] = pixels[i + 2];
                    bgr[i + 1] = pixels[i + 1];
                    bgr[i + 2] = pixels[i];
                }
                return withBytes(BufferedImage.TYPE_3BYTE_BGR, w, h, bgr, bgr.length);
            }
            default:
                throw new UnsupportedOperationException(
                    "no image conversion of " + pixelFormat() + " here"
                    + (pixelFormat().name().contains("Bayer") ? ": use Camera.grabRgb, which converts in the SDK" : ""));
        }
    }

    private static BufferedImage withBytes(int type, int w, int h, byte[] source, int length) {
        BufferedImage image = new BufferedImage(w, h, type);
        byte[] target = ((DataBufferByte) image.getRaster().getDataBuffer()).getData();
        System.arraycopy(source, 0, target, 0, Math.min(length, Math.min(source.length, target.length)));
        return image;
    }

    // Little-endian words of `bits` significant bits, scaled to the full 16 bits.
    private BufferedImage grey16(int w, int h, int bits) {
        BufferedImage image = new BufferedImage(w, h, BufferedImage.TYPE_USHORT_GRAY);
        short[] target = ((DataBufferUShort) image.getRaster().getDataBuffer()).getData();
        int n = Math.min(target.length, pixels.length / 2);
        for (int i = 0; i < n; i++) {
            int word = (pixels[2 * i] & 0xFF) | (pixels[2 * i + 1] & 0xFF) << 8;
            target[i] = (short) (word << (16 - bits));
        }
        return image;
    }

    @Override
    public String toString() {
        return "frame " + frameNumber() + ", " + width() + "x" + height() + " " + pixelFormat();
    }

    // The record's public fields, and its chunks with their data, into a record of the frame's own.
    static KX_FRAME_OUT_INFO copyOf(KX_FRAME_OUT_INFO source) {
        KX_FRAME_OUT_INFO copy = new KX_FRAME_OUT_INFO();
        try {
            for (Field f : KX_FRAME_OUT_INFO.class.getFields())
                if (!Modifier.isStatic(f.getModifiers()) && !Modifier.isFinal(f.getModifiers()))
                    f.set(copy, f.get(source));
        } catch (IllegalAccessException e) {
            throw new IllegalStateException("public fields are accessible", e);
        }
        copy.chuckInfos = new ArrayList<>();
        if (source.chuckInfos != null)
            for (KX_CHUNK_DATA_CONTENT c : source.chuckInfos)
                copy.chuckInfos.add(copyOf(c));
        copy.chuckInfo = source.chuckInfo == null ? null : copyOf(source.chuckInfo);
        return copy;
    }

    private static KX_CHUNK_DATA_CONTENT copyOf(KX_CHUNK_DATA_CONTENT source) {
        KX_CHUNK_DATA_CONTENT copy = new KX_CHUNK_DATA_CONTENT();
        copy.nChunkID = source.nChunkID;
        copy.nChunkLen = source.nChunkLen;
        copy.ChunkData = source.ChunkData == null ? null : source.ChunkData.clone();
        return copy;
    }
}
