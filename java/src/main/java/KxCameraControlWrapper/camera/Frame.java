package KxCameraControlWrapper.camera;

import java.awt.image.BufferedImage;
import java.awt.image.DataBufferByte;
import java.awt.image.DataBufferUShort;
import java.lang.reflect.Field;
import java.lang.reflect.Modifier;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.TimeUnit;
import java.util.function.Consumer;
import java.util.function.ToIntBiFunction;

import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_FLIP_IMAGE_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_PIXEL_CONVERT_PARAM_EX;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CC_ROTATE_IMAGE_PARAM;
import KxCameraControlWrapper.KxCameraControlDefines.KX_CHUNK_DATA_CONTENT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KX_GRAB_STRATEGY;
import KxCameraControlWrapper.KxCameraControlDefines.KX_IMG_FLIP_TYPE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_IMG_ROTATION_ANGLE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_SAVE_IMAGE_TO_FILE_PARAM_EX;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * One frame, with its own copy of the pixels and of their description: it may be kept, handed to
 * another thread or stored for as long as needed (a frame of a pooled stream is lent instead, see
 * <a href="#pooled">below</a>).
 *
 * <p>Conversions, transforms and {@link #save saving} run in the SDK, with the settings of the
 * camera the frame came from (its Bayer conversion quality and gamma, for example). Once that
 * camera is closed they still work, with the SDK's default settings. Each gives a new frame and
 * leaves this one as it is. A frame does not keep its camera open: a camera that the program
 * drops while it keeps frames of it is still released (see {@link Camera}).
 *
 * <h2 id="pooled">Pooled frames</h2>
 * A frame of a pooled {@link FrameStream} ({@link Camera#stream(int, Consumer)},
 * {@link Camera#queueFrames(int, KX_GRAB_STRATEGY)}) is one of the stream's fixed number of frames,
 * lent to the consumer: {@link #close()} hands it back, and afterwards the object is the stream's
 * again, to carry a later frame, so do not use it. While a consumer runs, the frame's bytes and
 * record are those the SDK delivered, not copied; a frame still open when the consumer returns is
 * moved into a buffer of its own in the pool, where it stays until it is closed. So
 * {@link #pixels()} and {@link #info()} read inside the consumer are valid until it returns; read
 * them again from a frame that was kept. A frame that {@link FrameStream#next} took is in its own
 * buffer already. Of {@link #pixels()}, the first {@link #length()} bytes are the frame's. The
 * other frames own their bytes, and their {@link #close()} does nothing.
 */
public final class Frame implements AutoCloseable {
    private static final int OWN = 0;
    private static final int LENT = 1;  // in the consumer, on the SDK's array and record
    private static final int KEPT = 2;  // in its pool buffer, until closed
    private static final int FREE = 3;  // closed: the pool's
    private static final int QUEUED = 4;  // in its pool buffer, waiting for a take

    // The camera's handle, not the camera: a kept frame does not keep its camera open.
    private final CameraHandle camera;
    private final Pool pool;
    // Written before `pixels`, which publishes them to a reader that reads `pixels` first.
    private int length;
    private KX_FRAME_OUT_INFO info;
    private volatile byte[] pixels;
    // Changed under the pool's lock, read without it.
    private volatile int state;
    // A pooled frame's own buffer and record, made on its first keep and reused.
    private byte[] buffer;
    private KX_FRAME_OUT_INFO record;

    private Frame(CameraHandle camera, byte[] pixels, KX_FRAME_OUT_INFO info) {
        this.camera = camera;
        this.pool = null;
        this.state = OWN;
        this.length = pixels.length;
        this.info = info;
        this.pixels = pixels;
    }

    private Frame(CameraHandle camera, Pool pool) {
        this.camera = camera;
        this.pool = pool;
        this.state = FREE;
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

    /**
     * The frames of a pooled stream: a fixed number, each lent to the consumer with the SDK's
     * array and record, moved into a buffer of its own only when the consumer keeps it. Nothing
     * is allocated once every frame has been kept once.
     */
    static final class Pool {
        private final Frame[] free;
        private int freeCount;
        // The frames kept for take(), oldest first: a ring as large as the pool.
        private final Frame[] queue;
        private int head;
        private int queued;
        private int waiting;
        private boolean ended;

        Pool(CameraHandle camera, int size) {
            if (size < 1)
                throw new IllegalArgumentException("a pool of " + size + " frames: 1 or more");
            free = new Frame[size];
            queue = new Frame[size];
            for (int i = 0; i < size; i++)
                free[i] = new Frame(camera, this);
            freeCount = size;
        }

        /**
         * Keeps a callback's frame for {@link #take} as the grab strategy says: one by one, a frame
         * that finds every frame of the pool taken is dropped; the latest strategies give it the
         * oldest waiting frame instead (latest-only keeps one frame waiting at most); the upcoming
         * strategy keeps only frames that a take already waits for.
         *
         * @return -1 when the frame was dropped, else how many waiting frames it replaced
         */
        synchronized int offer(byte[] data, KX_FRAME_OUT_INFO info, KX_GRAB_STRATEGY strategy) {
            if (strategy == KX_GRAB_STRATEGY.KX_GrabStrategy_UpcomingImage && waiting == 0)
                return -1;
            int replaced = 0;
            boolean latest = strategy != KX_GRAB_STRATEGY.KX_GrabStrategy_OneByOne;
            int limit = strategy == KX_GRAB_STRATEGY.KX_GrabStrategy_LatestImagesOnly ? 1 : free.length;
            if (latest && queued > 0 && (queued >= limit || freeCount == 0)) {
                Frame oldest = dequeue();
                oldest.state = FREE;
                free[freeCount++] = oldest;
                replaced = 1;
            }
            Frame f = lend(data, info);
            if (f == null)
                return -1;
            f.keep();
            f.state = QUEUED;
            queue[(head + queued++) % queue.length] = f;
            notifyAll();
            return replaced;
        }

        private Frame dequeue() {
            Frame f = queue[head];
            queue[head] = null;
            head = (head + 1) % queue.length;
            queued--;
            return f;
        }

        /** @return the oldest waiting frame, now the caller's; null when none came in time or the pool ended */
        synchronized Frame take(long timeoutNanos) throws InterruptedException {
            long deadline = System.nanoTime() + timeoutNanos;
            waiting++;
            try {
                while (queued == 0 && !ended) {
                    long left = deadline - System.nanoTime();
                    if (left <= 0)
                        return null;
                    TimeUnit.NANOSECONDS.timedWait(this, left);
                }
                if (queued == 0)
                    return null;
                Frame f = dequeue();
                f.state = KEPT;
                return f;
            } finally {
                waiting--;
            }
        }

        /** No frame comes any more: a waiting take returns at once. */
        synchronized void end() {
            ended = true;
            notifyAll();
        }

        synchronized boolean ended() {
            return ended;
        }

        /** @return a free frame lent with the callback's array and record, or null when the consumer holds every one */
        synchronized Frame lend(byte[] data, KX_FRAME_OUT_INFO info) {
            if (freeCount == 0)
                return null;
            Frame f = free[--freeCount];
            free[freeCount] = null;
            f.state = LENT;
            f.length = (int) Math.min(Integer.toUnsignedLong(info.frameLen), data.length);
            f.info = info;
            f.pixels = data;
            return f;
        }

        /** After the consumer returned: a frame it closed is free again, one it kept is copied to its own buffer. */
        synchronized void returned(Frame f) {
            if (f.state == FREE) {
                free[freeCount++] = f;
                return;
            }
            f.keep();
            f.state = KEPT;
        }

        synchronized void close(Frame f) {
            int was = f.state;
            if (was == FREE)
                return;
            f.state = FREE;
            if (was == KEPT)
                free[freeCount++] = f;
        }

        int size() {
            return free.length;
        }

        /** @return the frames free now */
        synchronized int available() {
            return freeCount;
        }
    }

    // Under the pool's lock: the SDK's array and record are reused after the consumer returns.
    private void keep() {
        if (buffer == null || buffer.length < length)
            buffer = new byte[length];
        System.arraycopy(pixels, 0, buffer, 0, length);
        if (record == null)
            record = new KX_FRAME_OUT_INFO();
        copyInto(info, record);
        info = record;
        pixels = buffer;
    }

    /**
     * Hands a frame of a pooled stream back to the stream; a second close does nothing. For a
     * frame that owns its bytes, it does nothing.
     */
    @Override
    public void close() {
        if (pool != null)
            pool.close(this);
    }

    // Every accessor of a pooled frame that was handed back refuses.
    private byte[] bytes() {
        byte[] p = pixels;
        if (pool != null && released())
            throw new IllegalStateException("a pooled frame used after its close()");
        return p;
    }

    private boolean released() {
        return state == FREE;
    }

    private KX_FRAME_OUT_INFO record() {
        bytes();
        return info;
    }

    // A result of the SDK's image functions: the pixels in their format and size, the rest of the
    // description as this frame's.
    private Frame derived(byte[] result, int length, KxGvspPixelType format, int w, int h) {
        KX_FRAME_OUT_INFO d = copyOf(record());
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
        return record().widthUnsigned();
    }

    /** @return the height in pixels */
    public int height() {
        return record().heightUnsigned();
    }

    /** @return the pixel format */
    public KxGvspPixelType pixelFormat() {
        return record().pixelType;
    }

    /** @return the camera's number of the frame, counted from 1 at each start of grabbing */
    public long frameNumber() {
        return Integer.toUnsignedLong(record().frameNum);
    }

    /** @return the camera's timestamp of the frame */
    public long deviceTimestamp() {
        return record().devTimeStamp();
    }

    /**
     * The pixels as the camera sent them, rows top-down without padding. The array is the frame's
     * own, not a copy; change it only if nothing else reads the frame. Of a
     * <a href="#pooled">pooled frame</a>'s array only the first {@link #length()} bytes are the
     * frame's, and only while it is held.
     *
     * @return the frame's bytes
     */
    public byte[] pixels() {
        return bytes();
    }

    /** @return how many bytes of {@link #pixels()} are the frame's: all of them but for a pooled frame */
    public int length() {
        bytes();
        return length;
    }

    /** @return the frame's description, the frame's own record (with its chunks) */
    public KX_FRAME_OUT_INFO info() {
        return record();
    }

    /**
     * The IDs of the chunks the camera appended to the frame (with {@code ChunkModeActive} on), as
     * the {@code ChunkSelector} entries' values name them ({@link Camera#chunkId(String)}). Frames
     * of a {@link FrameStream} have none: the SDK's image callback passes no chunks.
     *
     * @return the IDs, in the frame's order; empty without chunks
     */
    public List<Integer> chunkIds() {
        List<Integer> ids = new ArrayList<>();
        for (KX_CHUNK_DATA_CONTENT c : chunkList())
            ids.add(c.nChunkID);
        return ids;
    }

    /**
     * @param id a chunk's ID, such as {@code camera.chunkId("Timestamp")}
     * @return the chunk's bytes, the frame's own array; null when the frame has no such chunk
     */
    public byte[] chunk(int id) {
        for (KX_CHUNK_DATA_CONTENT c : chunkList())
            if (c.nChunkID == id)
                return c.ChunkData;
        return null;
    }

    /**
     * A chunk of up to 8 bytes read as an unsigned little-endian number, such as the timestamp or
     * the frame counter.
     *
     * @param id the chunk's ID
     * @return its value
     * @throws IllegalArgumentException when the frame has no such chunk, or it is longer than 8 bytes
     */
    public long chunkValue(int id) {
        byte[] data = chunk(id);
        if (data == null)
            throw new IllegalArgumentException("no chunk " + Integer.toUnsignedString(id) + " in " + this
                                               + " (chunks " + chunkIds() + ")");
        if (data.length > 8)
            throw new IllegalArgumentException("chunk " + Integer.toUnsignedString(id) + " has " + data.length
                                               + " bytes, no number of 8 bytes at most");
        long value = 0;
        for (int i = data.length - 1; i >= 0; i--)
            value = value << 8 | (data[i] & 0xFF);
        return value;
    }

    private List<KX_CHUNK_DATA_CONTENT> chunkList() {
        KX_FRAME_OUT_INFO r = record();
        if (r.chuckInfos == null || r.UnparsedChunkNum == 0)
            return Collections.emptyList();
        return r.chuckInfos.subList(0, Math.min(r.chuckInfos.size(), r.UnparsedChunkNum));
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
        byte[] data = bytes();
        switch (pixelFormat()) {
            case PixelType_Gvsp_Mono8:
                return withBytes(BufferedImage.TYPE_BYTE_GRAY, w, h, data, Math.min(length, w * h));
            case PixelType_Gvsp_Mono10:
                return grey16(w, h, 10);
            case PixelType_Gvsp_Mono12:
                return grey16(w, h, 12);
            case PixelType_Gvsp_Mono14:
                return grey16(w, h, 14);
            case PixelType_Gvsp_Mono16:
                return grey16(w, h, 16);
            case PixelType_Gvsp_BGR8:
                return withBytes(BufferedImage.TYPE_3BYTE_BGR, w, h, data, Math.min(length, 3 * w * h));
            case PixelType_Gvsp_RGB8: {
                byte[] bgr = new byte[3 * w * h];
                for (int i = 0; i + 2 < bgr.length && i + 2 < length; i += 3) {
                    bgr[i] = data[i + 2];
                    bgr[i + 1] = data[i + 1];
                    bgr[i + 2] = data[i];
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
        p.srcData = bytes();
        p.srcDataLen = length;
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
        p.enRotationAngle = angle;
        return transform(p, KxCameraControl::KX_CC_RotateImage, "rotate " + this + " by " + degrees);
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
        p.enFlipType = type;
        return transform(p, KxCameraControl::KX_CC_FlipImage, "flip " + this);
    }

    /** The fields of a rotation's and a flip's request alike: their records share the names, not a type. */
    private static final String[] TRANSFORM_FIELDS = {"enPixelType", "nWidth", "nHeight", "pSrcData", "nSrcDataLen",
                                                      "pDstBuf", "nDstBufSize", "nDstBufLen"};

    /**
     * Fills a transform's request (its operation already set) with this frame and a result
     * buffer as large, runs it, and answers the result in the size the SDK reports.
     */
    private <P> Frame transform(P request, ToIntBiFunction<Handle, P> call, String what) {
        byte[] source = bytes();
        Field[] f = new Field[TRANSFORM_FIELDS.length];
        try {
            for (int i = 0; i < f.length; i++)
                f[i] = request.getClass().getField(TRANSFORM_FIELDS[i]);
            byte[] target = new byte[length];
            f[0].set(request, pixelFormat());
            f[1].setInt(request, width());
            f[2].setInt(request, height());
            f[3].set(request, source);
            f[4].setInt(request, length);
            f[5].set(request, target);
            f[6].setInt(request, target.length);
            camera.imageCall(handle -> call.applyAsInt(handle, request), what);
            return derived((byte[]) f[5].get(request), f[7].getInt(request), pixelFormat(), f[1].getInt(request),
                           f[2].getInt(request));
        } catch (NoSuchFieldException | IllegalAccessException e) {
            throw new IllegalStateException("a transform's request has the public fields " + String.join(", ",
                                            TRANSFORM_FIELDS), e);
        }
    }

    /**
     * Saves the frame as an image file through the SDK's encoder: mono formats as 8-bit grey (as
     * 16-bit grey, their bits scaled to the full 16, for Mono10 to Mono16 in TIFF and PNG), the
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
        p.data = bytes();
        p.dataLen = length;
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
        byte[] data = bytes();
        int n = Math.min(target.length, length / 2);
        for (int i = 0; i < n; i++) {
            int word = (data[2 * i] & 0xFF) | (data[2 * i + 1] & 0xFF) << 8;
            target[i] = (short) (word << (16 - bits));
        }
        return image;
    }

    @Override
    public String toString() {
        if (pool != null && released())
            return "a pooled frame, closed";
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

    /**
     * The record's numeric fields and pixel type into another record, as a pooled frame keeps them
     * without allocating; chunks are left out, as the image callback passes none.
     */
    static void copyInto(KX_FRAME_OUT_INFO s, KX_FRAME_OUT_INFO d) {
        d.width = s.width;
        d.height = s.height;
        d.pixelType = s.pixelType;
        d.frameNum = s.frameNum;
        d.devTimeStampHigh = s.devTimeStampHigh;
        d.devTimeStampLow = s.devTimeStampLow;
        d.hostTimeStamp = s.hostTimeStamp;
        d.frameLen = s.frameLen;
        d.secondCount = s.secondCount;
        d.cycleCount = s.cycleCount;
        d.cycleOffset = s.cycleOffset;
        d.gain = s.gain;
        d.exposureTime = s.exposureTime;
        d.averageBrightness = s.averageBrightness;
        d.red = s.red;
        d.green = s.green;
        d.blue = s.blue;
        d.frameCounter = s.frameCounter;
        d.triggerIndex = s.triggerIndex;
        d.input = s.input;
        d.output = s.output;
        d.offsetX = s.offsetX;
        d.offsetY = s.offsetY;
        d.chunkWidth = s.chunkWidth;
        d.chunkHeight = s.chunkHeight;
        d.lostPacket = s.lostPacket;
        d.UnparsedChunkNum = 0;
        d.ExtendWidth = s.ExtendWidth;
        d.ExtendHeight = s.ExtendHeight;
    }

    private static KX_CHUNK_DATA_CONTENT copyOf(KX_CHUNK_DATA_CONTENT source) {
        KX_CHUNK_DATA_CONTENT copy = new KX_CHUNK_DATA_CONTENT();
        copy.nChunkID = source.nChunkID;
        copy.nChunkLen = source.nChunkLen;
        copy.ChunkData = source.ChunkData == null ? null : source.ChunkData.clone();
        return copy;
    }
}
