package KxCameraControlWrapper.camera;

import java.awt.image.BufferedImage;
import java.awt.image.DataBufferByte;
import java.awt.image.DataBufferUShort;
import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;

import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_FLIP_IMAGE_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_PIXEL_CONVERT_PARAM_EX;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_ROTATE_IMAGE_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CHUNK_DATA_CONTENT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_IMG_FLIP_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_IMG_ROTATION_ANGLE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IMAGE_TO_FILE_PARAM_EX;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * One frame, with its own copy of the pixels and of their description: it may be kept, handed to
 * another thread or stored for as long as needed.
 *
 * <p>Conversions, transforms and {@link #save saving} run in the SDK, with the settings of the
 * camera the frame came from (its Bayer conversion quality and gamma, for example). Once that
 * camera is closed they still work, with the SDK's default settings. Each gives a new frame and
 * leaves this one as it is. A frame does not keep its camera open: a camera that the program
 * drops while it keeps frames of it is still released (see {@link Camera}).
 */
public final class Frame {
    // The camera's handle, not the camera: a kept frame does not keep its camera open.
    private final CameraHandle camera;
    private final byte[] pixels;
    private final KX_FRAME_OUT_INFO info;

    private Frame(CameraHandle camera, byte[] pixels, KX_FRAME_OUT_INFO info) {
        this.camera = camera;
        this.pixels = pixels;
        this.info = info;
    }

    /** A frame of the first {@code info.frameLen} bytes of {@code data}; the record becomes the frame's. */
    static Frame owning(CameraHandle camera, byte[] data, KX_FRAME_OUT_INFO info) {
        int length = (int) Math.min(Integer.toUnsignedLong(info.frameLen), data.length);
        return new Frame(camera, Arrays.copyOf(data, length), info);
    }

    /** A frame of a callback's array and record, which the library reuses: both are copied. */
    static Frame copying(CameraHandle camera, byte[] data, KX_FRAME_OUT_INFO info) {
        return owning(camera, data, copyOf(info));
    }

    // A result of the SDK's image functions: the pixels in their format and size, the rest of the
    // description as this frame's.
    private Frame derived(byte[] result, int length, KxGvspPixelType format, int w, int h) {
        KX_FRAME_OUT_INFO d = copyOf(info);
        d.pixelType = format;
        d.frameLen = length;
        d.width = (short) w;
        d.height = (short) h;
        d.ExtendWidth = w;
        d.ExtendHeight = h;
        return new Frame(camera, Arrays.copyOf(result, length), d);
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
     * The frame as an image: Mono8 as 8-bit grey, Mono10 to Mono16 as 16-bit grey, RGB8 and BGR8 as
     * colour, as they are. Every other format goes through the SDK's pixel conversion
     * ({@link #convert}): Bayer, YUV and the other colour formats to 8-bit colour, packed and coded
     * mono formats to 8-bit grey.
     *
     * @return a new image
     * @throws CameraException with the SDK's status when it does not convert the format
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
            case PixelType_Gvsp_Mono14:
                return grey16(w, h, 14);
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
            default: {
                boolean grey = pixelFormat().name().contains("Mono");
                Frame c = convert(grey ? KxGvspPixelType.PixelType_Gvsp_Mono8 : KxGvspPixelType.PixelType_Gvsp_BGR8);
                return grey ? withBytes(BufferedImage.TYPE_BYTE_GRAY, w, h, c.pixels, w * h)
                            : withBytes(BufferedImage.TYPE_3BYTE_BGR, w, h, c.pixels, 3 * w * h);
            }
        }
    }

    /**
     * The frame converted by the SDK into another pixel format.
     *
     * @param target Mono8, RGB8, BGR8, RGBA8 or BGRA8
     * @return a new frame of the target format, with this frame's description otherwise
     * @throws CameraException with the SDK's status, such as {@link KxCameraControlWrapper.KxStatus#KXCC_E_NOT_SUPPORTED}
     *         for a conversion it does not have
     */
    public Frame convert(KxGvspPixelType target) {
        int w = width();
        int h = height();
        KX_CC_PIXEL_CONVERT_PARAM_EX p = new KX_CC_PIXEL_CONVERT_PARAM_EX();
        p.width = w;
        p.height = h;
        p.srcPixelType = pixelFormat();
        p.srcData = pixels;
        p.srcDataLen = pixels.length;
        p.dstPixelType = target;
        p.dstBuffer = new byte[(int) Math.min(Integer.MAX_VALUE - 8, 4L * w * h)];  // 4 bytes a pixel at most
        camera.imageCall(handle -> KxCameraControl.KX_CC_ConvertPixelTypeEx(handle, p),
                         "convert " + this + " to " + target);
        return derived(p.dstBuffer, p.dstLen, target, w, h);
    }

    /**
     * The frame rotated clockwise by the SDK.
     *
     * @param degrees 90, 180 or 270 (-90 is 270)
     * @return a new frame, its width and height swapped for a quarter turn
     * @throws IllegalArgumentException for an angle of no quarter turn
     * @throws CameraException with the SDK's status, for example for a format it does not rotate
     */
    public Frame rotate(int degrees) {
        KX_IMG_ROTATION_ANGLE angle;
        switch (Math.floorMod(degrees, 360)) {
            case 90:
                angle = KX_IMG_ROTATION_ANGLE.KX_Rotate_90;
                break;
            case 180:
                angle = KX_IMG_ROTATION_ANGLE.KX_Rotate_180;
                break;
            case 270:
                angle = KX_IMG_ROTATION_ANGLE.KX_Rotate_270;
                break;
            default:
                throw new IllegalArgumentException("a rotation by " + degrees + " degrees: 90, 180 or 270 only");
        }
        KX_CC_ROTATE_IMAGE_PARAM p = new KX_CC_ROTATE_IMAGE_PARAM();
        p.enPixelType = pixelFormat();
        p.nWidth = width();
        p.nHeight = height();
        p.pSrcData = pixels;
        p.nSrcDataLen = pixels.length;
        p.pDstBuf = new byte[pixels.length];
        p.nDstBufSize = pixels.length;
        p.enRotationAngle = angle;
        camera.imageCall(handle -> KxCameraControl.KX_CC_RotateImage(handle, p), "rotate " + this + " by " + degrees);
        return derived(p.pDstBuf, p.nDstBufLen, pixelFormat(), p.nWidth, p.nHeight);
    }

    /** @return a new frame mirrored left to right by the SDK */
    public Frame flipHorizontally() {
        return flip(KX_IMG_FLIP_TYPE.KX_Flip_Horizontal);
    }

    /** @return a new frame mirrored top to bottom by the SDK */
    public Frame flipVertically() {
        return flip(KX_IMG_FLIP_TYPE.KX_Flip_Vertical);
    }

    private Frame flip(KX_IMG_FLIP_TYPE type) {
        KX_CC_FLIP_IMAGE_PARAM p = new KX_CC_FLIP_IMAGE_PARAM();
        p.enPixelType = pixelFormat();
        p.nWidth = width();
        p.nHeight = height();
        p.pSrcData = pixels;
        p.nSrcDataLen = pixels.length;
        p.pDstBuf = new byte[pixels.length];
        p.nDstBufSize = pixels.length;
        p.enFlipType = type;
        camera.imageCall(handle -> KxCameraControl.KX_CC_FlipImage(handle, p), "flip " + this);
        return derived(p.pDstBuf, p.nDstBufLen, pixelFormat(), p.nWidth, p.nHeight);
    }

    /**
     * Saves the frame as an image file through the SDK's encoder: mono formats as 8-bit grey, the
     * others as 24-bit colour (Bayer frames demosaiced). The file appears whole or not at all.
     *
     * @param file the file, replaced if it exists
     * @param format the file format
     * @param quality the JPEG quality from 1 to 100, or 0 for the SDK's default; the other formats
     *        ignore it
     * @throws IllegalArgumentException for a quality outside 0 to 100
     * @throws CameraException with the SDK's status, for example when the file cannot be written
     */
    public void save(Path file, ImageFormat format, int quality) {
        if (quality < 0 || quality > 100)
            throw new IllegalArgumentException("a JPEG quality of " + quality + ": 1 to 100, or 0 for the default");
        KX_SAVE_IMAGE_TO_FILE_PARAM_EX p = new KX_SAVE_IMAGE_TO_FILE_PARAM_EX();
        p.width = width();
        p.height = height();
        p.pixelType = pixelFormat();
        p.data = pixels;
        p.dataLen = pixels.length;
        p.imageType = format.sdkType;
        p.imagePath = file.toString();
        p.jpgQuality = quality;
        camera.imageCall(handle -> KxCameraControl.KX_CC_SaveImageToFileEx(handle, p),
                         "save " + this + " as " + format + " to " + file);
    }

    /**
     * Saves the frame in the format its file name's extension names (bmp, jpg, jpeg, png, tif,
     * tiff), JPEG at the SDK's default quality.
     *
     * @param file the file, replaced if it exists
     * @throws IllegalArgumentException when the extension names no format
     * @throws CameraException with the SDK's status
     */
    public void save(Path file) {
        save(file, ImageFormat.ofFile(file), 0);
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
