package KxBench;

import java.util.HashMap;
import java.util.Map;

import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * What the peers written without the binding read of the SDK's KX_FRAME_OUT_INFO: every field the
 * binding hands its caller, into the binding's own record class, so that a peer ends with what a
 * caller of the binding has. The offsets are the SDK's, from the bench helper.
 */
final class FrameRecord {
    /** Reads the C record at byte offsets, little-endian as the targets are. */
    interface Source {
        short u16(int offset);

        int u32(int offset);

        long i64(int offset);

        float f32(int offset);
    }

    private static final int[] OFFSETS = Native.frameFieldOffsets();
    private static final int WIDTH = OFFSETS[0];
    private static final int HEIGHT = OFFSETS[1];
    private static final int PIXEL_TYPE = OFFSETS[2];
    private static final int FRAME_NUM = OFFSETS[3];
    private static final int DEV_TIME_STAMP_HIGH = OFFSETS[4];
    private static final int DEV_TIME_STAMP_LOW = OFFSETS[5];
    private static final int HOST_TIME_STAMP = OFFSETS[6];
    static final int FRAME_LEN = OFFSETS[7];
    private static final int SECOND_COUNT = OFFSETS[8];
    private static final int CYCLE_COUNT = OFFSETS[9];
    private static final int CYCLE_OFFSET = OFFSETS[10];
    private static final int GAIN = OFFSETS[11];
    private static final int EXPOSURE_TIME = OFFSETS[12];
    private static final int AVERAGE_BRIGHTNESS = OFFSETS[13];
    private static final int RED = OFFSETS[14];
    private static final int GREEN = OFFSETS[15];
    private static final int BLUE = OFFSETS[16];
    private static final int FRAME_COUNTER = OFFSETS[17];
    private static final int TRIGGER_INDEX = OFFSETS[18];
    private static final int INPUT = OFFSETS[19];
    private static final int OUTPUT = OFFSETS[20];
    private static final int OFFSET_X = OFFSETS[21];
    private static final int OFFSET_Y = OFFSETS[22];
    private static final int CHUNK_WIDTH = OFFSETS[23];
    private static final int CHUNK_HEIGHT = OFFSETS[24];
    private static final int LOST_PACKET = OFFSETS[25];
    private static final int UNPARSED_CHUNK_NUM = OFFSETS[26];
    private static final int EXTEND_WIDTH = OFFSETS[27];
    private static final int EXTEND_HEIGHT = OFFSETS[28];
    /** sizeof(KX_FRAME_OUT_INFO). */
    static final int SIZE = OFFSETS[29];

    private static final Map<Integer, KxGvspPixelType> PIXEL_TYPES = new HashMap<>();

    static {
        for (KxGvspPixelType t : KxGvspPixelType.values())
            PIXEL_TYPES.put(t.value, t);
    }

    /** The last code looked up and its constant: a stream's frames keep one format. */
    private long lastCode = Long.MIN_VALUE;
    private KxGvspPixelType lastType;

    /**
     * Every field of the record the binding writes: the 28 numbers (unsigned 32-bit ones the
     * record keeps as long zero-extended) and the pixel type, left as it was for a code that no
     * constant carries, as the binding leaves it.
     */
    void read(Source s, KX_FRAME_OUT_INFO r) {
        r.width = s.u16(WIDTH);
        r.height = s.u16(HEIGHT);
        KxGvspPixelType t = pixelType(s.i64(PIXEL_TYPE));
        if (t != null)
            r.pixelType = t;
        r.frameNum = s.u32(FRAME_NUM);
        r.devTimeStampHigh = s.u32(DEV_TIME_STAMP_HIGH) & 0xFFFFFFFFL;
        r.devTimeStampLow = s.u32(DEV_TIME_STAMP_LOW) & 0xFFFFFFFFL;
        r.hostTimeStamp = s.i64(HOST_TIME_STAMP);
        r.frameLen = s.u32(FRAME_LEN);
        r.secondCount = s.u32(SECOND_COUNT);
        r.cycleCount = s.u32(CYCLE_COUNT);
        r.cycleOffset = s.u32(CYCLE_OFFSET);
        r.gain = s.f32(GAIN);
        r.exposureTime = s.f32(EXPOSURE_TIME);
        r.averageBrightness = s.u32(AVERAGE_BRIGHTNESS);
        r.red = s.u32(RED);
        r.green = s.u32(GREEN);
        r.blue = s.u32(BLUE);
        r.frameCounter = s.u32(FRAME_COUNTER);
        r.triggerIndex = s.u32(TRIGGER_INDEX);
        r.input = s.u32(INPUT);
        r.output = s.u32(OUTPUT);
        r.offsetX = s.u16(OFFSET_X);
        r.offsetY = s.u16(OFFSET_Y);
        r.chunkWidth = s.u16(CHUNK_WIDTH);
        r.chunkHeight = s.u16(CHUNK_HEIGHT);
        r.lostPacket = s.u32(LOST_PACKET);
        r.UnparsedChunkNum = s.u32(UNPARSED_CHUNK_NUM);
        r.ExtendWidth = s.u32(EXTEND_WIDTH);
        r.ExtendHeight = s.u32(EXTEND_HEIGHT);
    }

    private KxGvspPixelType pixelType(long code) {
        if (code != lastCode) {
            lastType = code == (int) code ? PIXEL_TYPES.get((int) code) : null;
            lastCode = code;
        }
        return lastType;
    }

    /** The record in a Java array, as a JNA peer copies it out of native memory in one call. */
    static final class Bytes implements Source {
        final byte[] bytes = new byte[SIZE];
        private final java.nio.ByteBuffer view = java.nio.ByteBuffer.wrap(bytes).order(java.nio.ByteOrder.LITTLE_ENDIAN);

        @Override
        public short u16(int offset) {
            return view.getShort(offset);
        }

        @Override
        public int u32(int offset) {
            return view.getInt(offset);
        }

        @Override
        public long i64(int offset) {
            return view.getLong(offset);
        }

        @Override
        public float f32(int offset) {
            return view.getFloat(offset);
        }
    }
}
