package KxBench;

import static java.lang.foreign.ValueLayout.ADDRESS;
import static java.lang.foreign.ValueLayout.JAVA_BYTE;
import static java.lang.foreign.ValueLayout.JAVA_FLOAT;
import static java.lang.foreign.ValueLayout.JAVA_FLOAT_UNALIGNED;
import static java.lang.foreign.ValueLayout.JAVA_INT;
import static java.lang.foreign.ValueLayout.JAVA_INT_UNALIGNED;
import static java.lang.foreign.ValueLayout.JAVA_LONG;
import static java.lang.foreign.ValueLayout.JAVA_LONG_UNALIGNED;
import static java.lang.foreign.ValueLayout.JAVA_SHORT_UNALIGNED;

import java.lang.foreign.Arena;
import java.lang.foreign.FunctionDescriptor;
import java.lang.foreign.Linker;
import java.lang.foreign.MemorySegment;
import java.lang.foreign.SymbolLookup;
import java.lang.invoke.MethodHandle;
import java.lang.invoke.MethodHandles;
import java.lang.invoke.MethodType;
import java.nio.file.Path;

import KxCameraControlWrapper.KxCameraControlDefines.KXCC_ENUMVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KXCC_INTVALUE;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;

/**
 * What a Java user on a current JDK writes instead of a JNI binding: the SDK called through Java's
 * foreign function and memory API (JDK 22 or later). Downcall handles in constants, as the JIT
 * wants them, bound to the library the binding loaded ({@code kx.bench.lib}); the image callback
 * an upcall stub; the records read from native segments into the binding's own record classes.
 * Compiled apart from the rest of the harness, by a JDK that has the API.
 */
public final class FfmPeer implements Peer {
    private static final Linker LINKER = Linker.nativeLinker();
    private static final SymbolLookup SDK = SymbolLookup.libraryLookup(
            Path.of(System.getProperty("kx.bench.lib"), "libKxCameraControl.so"), Arena.global());
    /** A fetch into a buffer: handle, buffer, its size, record, time-out. */
    private static final FunctionDescriptor FETCH =
            FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, JAVA_INT, ADDRESS, JAVA_INT);
    private static final MethodHandle GET_ONE_FRAME = downcall("KX_CC_GetOneFrameTimeout", FETCH);
    private static final MethodHandle GET_BGR = downcall("KX_CC_GetImageForBGR", FETCH);
    private static final MethodHandle GET_IMAGE_BUFFER =
            downcall("KX_CC_GetImageBuffer", FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, JAVA_INT));
    private static final MethodHandle FREE_IMAGE_BUFFER =
            downcall("KX_CC_FreeImageBuffer", FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS));
    private static final MethodHandle REGISTER =
            downcall("KX_CC_RegisterImageCallBackEx", FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, ADDRESS));
    private static final MethodHandle SET_FLOAT =
            downcall("KX_CC_SetFloatValue", FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, JAVA_FLOAT));
    private static final MethodHandle GET_INT =
            downcall("KX_CC_GetIntValueEx", FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, ADDRESS));
    private static final MethodHandle GET_ENUM =
            downcall("KX_CC_GetEnumValue", FunctionDescriptor.of(JAVA_INT, ADDRESS, ADDRESS, ADDRESS));
    /** The image callback: frame, record, user pointer. */
    private static final FunctionDescriptor IMAGE_CALLBACK = FunctionDescriptor.ofVoid(ADDRESS, ADDRESS, ADDRESS);
    private static final MethodHandle ON_FRAME;

    private static final int[] LAYOUT = Native.layout();
    private static final long FRAME_OUT_SIZE = LAYOUT[1];
    private static final long FRAME_OUT_INFO_AT = LAYOUT[3];
    private static final long INT_VALUE_SIZE = 96;  // KXCC_INTVALUE: four int64, then reserved bytes
    private static final long ENUM_VALUE_SIZE = 280;  // KXCC_ENUMVALUE: value, count, 68 values
    private static final int ENUM_VALUES_MAX = 68;

    static {
        try {
            ON_FRAME = MethodHandles.lookup().findVirtual(FfmSink.class, "onFrame",
                    MethodType.methodType(void.class, MemorySegment.class, MemorySegment.class, MemorySegment.class));
        } catch (ReflectiveOperationException e) {
            throw new ExceptionInInitializerError(e);
        }
    }

    private static MethodHandle downcall(String name, FunctionDescriptor d) {
        return LINKER.downcallHandle(SDK.find(name).orElseThrow(() -> new UnsatisfiedLinkError(name)), d);
    }

    /** A record in native memory, read where it lies. */
    static final class Segment implements FrameRecord.Source {
        MemorySegment at;

        Segment(MemorySegment at) {
            this.at = at;
        }

        @Override
        public short u16(int offset) {
            return at.get(JAVA_SHORT_UNALIGNED, offset);
        }

        @Override
        public int u32(int offset) {
            return at.get(JAVA_INT_UNALIGNED, offset);
        }

        @Override
        public long i64(int offset) {
            return at.get(JAVA_LONG_UNALIGNED, offset);
        }

        @Override
        public float f32(int offset) {
            return at.get(JAVA_FLOAT_UNALIGNED, offset);
        }
    }

    /** The upcall's target: the record read into a reused KX_FRAME_OUT_INFO, the frame copied into a reused byte[]. */
    static final class FfmSink extends CountingSink {
        private final FrameRecord reader = new FrameRecord();
        private final Segment source = new Segment(MemorySegment.NULL);
        private final KX_FRAME_OUT_INFO record = new KX_FRAME_OUT_INFO();
        private byte[] copy = new byte[0];
        final MemorySegment stub;

        FfmSink() {
            stub = LINKER.upcallStub(ON_FRAME.bindTo(this), IMAGE_CALLBACK, Arena.global());
        }

        void onFrame(MemorySegment frame, MemorySegment info, MemorySegment user) {
            source.at = info.reinterpret(FrameRecord.SIZE);
            reader.read(source, record);
            int length = record.frameLen;
            if (copy.length < length)
                copy = new byte[length];
            MemorySegment.copy(frame.reinterpret(length), JAVA_BYTE, 0, copy, 0, length);
            took(copy[length - 1]);
        }
    }

    private MemorySegment handle = MemorySegment.NULL;
    private int timeoutMs;

    public FfmPeer() {
    }

    @Override
    public String name() {
        return "ffm";
    }

    @Override
    public void open(long sdkHandle, int timeoutMs) {
        this.handle = MemorySegment.ofAddress(sdkHandle);
        this.timeoutMs = timeoutMs;
    }

    @Override
    public CountingSink imageSink() {
        return new FfmSink();
    }

    @Override
    public void register(CountingSink sink) {
        int st;
        try {
            st = (int) REGISTER.invokeExact(handle, ((FfmSink) sink).stub, MemorySegment.NULL);
        } catch (Throwable e) {
            throw new IllegalStateException(e);
        }
        if (st != 0)
            throw new IllegalStateException(String.format("KX_CC_RegisterImageCallBackEx failed: 0x%08X", st));
    }

    @Override
    public void unregister() {
        try {
            int st = (int) REGISTER.invokeExact(handle, MemorySegment.NULL, MemorySegment.NULL);
            if (st != 0)
                throw new IllegalStateException(String.format("KX_CC_RegisterImageCallBackEx failed: 0x%08X", st));
        } catch (RuntimeException e) {
            throw e;
        } catch (Throwable e) {
            throw new IllegalStateException(e);
        }
    }

    @Override
    public Timing.Batch oneFrame(int bytes, Timing.Tally t) {
        return fetch(false, bytes, t);
    }

    @Override
    public Timing.Batch bgr(int bytes, Timing.Tally t) {
        return fetch(true, bytes, t);
    }

    /** A fetch into a native buffer of {@code bytes}, then the record read and the frame copied into a byte[]. */
    private Timing.Batch fetch(boolean bgr, int bytes, Timing.Tally t) {
        Arena arena = Arena.ofAuto();
        MemorySegment buffer = arena.allocate(bytes, 8);
        MemorySegment info = arena.allocate(FrameRecord.SIZE, 8);
        Segment source = new Segment(info);
        FrameRecord reader = new FrameRecord();
        KX_FRAME_OUT_INFO record = new KX_FRAME_OUT_INFO();
        byte[] data = new byte[bytes];
        MemorySegment h = handle;
        int timeout = timeoutMs;
        return n -> {
            for (long i = 0; i < n; i++) {
                // Each handle a constant at its call, as the JIT wants it.
                int st = bgr ? (int) GET_BGR.invokeExact(h, buffer, bytes, info, timeout)
                             : (int) GET_ONE_FRAME.invokeExact(h, buffer, bytes, info, timeout);
                t.status(st);
                if (st == 0) {
                    reader.read(source, record);
                    MemorySegment.copy(buffer, JAVA_BYTE, 0, data, 0, record.frameLen);
                    t.sink += data[record.frameLen - 1];
                }
            }
        };
    }

    @Override
    public Timing.Batch imageBuffer(int bytes, Timing.Tally t) {
        MemorySegment out = Arena.ofAuto().allocate(FRAME_OUT_SIZE, 8);
        Segment source = new Segment(out.asSlice(FRAME_OUT_INFO_AT, FrameRecord.SIZE));
        FrameRecord reader = new FrameRecord();
        KX_FRAME_OUT frame = new KX_FRAME_OUT();
        frame.buffer = new byte[bytes];
        MemorySegment h = handle;
        int timeout = timeoutMs;
        return n -> {
            for (long i = 0; i < n; i++) {
                int st = (int) GET_IMAGE_BUFFER.invokeExact(h, out, timeout);
                if (st == 0) {
                    reader.read(source, frame.kxFrameOutInfo);
                    MemorySegment lent = out.get(ADDRESS, 0);
                    int length = frame.kxFrameOutInfo.frameLen;
                    frame.bufAddr = lent.address();
                    MemorySegment.copy(lent.reinterpret(length), JAVA_BYTE, 0, frame.buffer, 0, length);
                    t.sink += frame.buffer[length - 1];
                    st = (int) FREE_IMAGE_BUFFER.invokeExact(h, out);
                }
                t.status(st);
            }
        };
    }

    @Override
    public Timing.Batch setFloat(String node, float value, Timing.Tally t) {
        MemorySegment name = Arena.ofAuto().allocateFrom(node);
        MemorySegment h = handle;
        return n -> {
            for (long i = 0; i < n; i++)
                t.status((int) SET_FLOAT.invokeExact(h, name, value));
        };
    }

    @Override
    public Timing.Batch getInt(String node, Timing.Tally t) {
        Arena arena = Arena.ofAuto();
        MemorySegment name = arena.allocateFrom(node);
        MemorySegment value = arena.allocate(INT_VALUE_SIZE, 8);
        KXCC_INTVALUE record = new KXCC_INTVALUE();
        MemorySegment h = handle;
        return n -> {
            for (long i = 0; i < n; i++) {
                int st = (int) GET_INT.invokeExact(h, name, value);
                t.status(st);
                if (st == 0) {
                    record.curValue = value.get(JAVA_LONG, 0);
                    record.max = value.get(JAVA_LONG, 8);
                    record.min = value.get(JAVA_LONG, 16);
                    record.inc = value.get(JAVA_LONG, 24);
                }
                t.sink += (int) record.curValue;
            }
        };
    }

    @Override
    public Timing.Batch getEnum(String node, Timing.Tally t) {
        Arena arena = Arena.ofAuto();
        MemorySegment name = arena.allocateFrom(node);
        MemorySegment value = arena.allocate(ENUM_VALUE_SIZE, 8);
        KXCC_ENUMVALUE record = new KXCC_ENUMVALUE();
        MemorySegment h = handle;
        return n -> {
            for (long i = 0; i < n; i++) {
                record.supportValue.clear();  // as the figure's loop clears it
                int st = (int) GET_ENUM.invokeExact(h, name, value);
                t.status(st);
                if (st == 0) {
                    int count = Math.min(value.get(JAVA_INT, 4), ENUM_VALUES_MAX);
                    record.curValue = value.get(JAVA_INT, 0);
                    record.nSupportedNum = count;
                    for (int k = 0; k < count; k++)
                        record.supportValue.add(value.getAtIndex(JAVA_INT, 2 + k));
                }
                t.sink += record.supportValue.size();
            }
        };
    }
}
