package KxBench;

import com.sun.jna.Callback;
import com.sun.jna.Library;
import com.sun.jna.NativeLibrary;
import com.sun.jna.Pointer;
import com.sun.jna.Structure;

/**
 * What a Java user writes with JNA when there is no JNI binding, twice: first as one writes it at
 * first ({@link Sdk}: a library interface, records as Structures that JNA reads whole after every
 * call), then at its fastest ({@link Raw}: direct mapping, records as reused native memory read by
 * offset, only the fields needed).
 */
public final class JnaPeer {
    private JnaPeer() {
    }

    /** The frame-information record. JNA lays it out by the platform's C rules, as the SDK header is. */
    @Structure.FieldOrder({"width", "height", "pixelType", "frameNum", "devTimeStampHigh", "devTimeStampLow",
            "reserved0", "hostTimeStamp", "frameLen", "secondCount", "cycleCount", "cycleOffset", "gain",
            "exposureTime", "averageBrightness", "red", "green", "blue", "frameCounter", "triggerIndex", "input",
            "output", "offsetX", "offsetY", "chunkWidth", "chunkHeight", "lostPacket", "UnparsedChunkNum",
            "chuckInfos", "ExtendWidth", "ExtendHeight", "reserved"})
    public static class FrameOutInfo extends Structure {
        public short width;
        public short height;
        public long pixelType;
        public int frameNum;
        public int devTimeStampHigh;
        public int devTimeStampLow;
        public int reserved0;
        public long hostTimeStamp;
        public int frameLen;
        public int secondCount;
        public int cycleCount;
        public int cycleOffset;
        public float gain;
        public float exposureTime;
        public int averageBrightness;
        public int red;
        public int green;
        public int blue;
        public int frameCounter;
        public int triggerIndex;
        public int input;
        public int output;
        public short offsetX;
        public short offsetY;
        public short chunkWidth;
        public short chunkHeight;
        public int lostPacket;
        public int UnparsedChunkNum;
        /** The chunk-list pointer, in its slot of 8 bytes on every target. */
        public long chuckInfos;
        public int ExtendWidth;
        public int ExtendHeight;
        public byte[] reserved = new byte[136];

        public FrameOutInfo() {
        }

        public FrameOutInfo(Pointer p) {
            super(p);
            read();
        }
    }

    @Structure.FieldOrder({"bufAddr", "kxFrameOutInfo", "reserved"})
    public static class FrameOut extends Structure {
        public Pointer bufAddr;
        public FrameOutInfo kxFrameOutInfo;
        public byte[] reserved = new byte[64];
    }

    @Structure.FieldOrder({"curValue", "max", "min", "inc", "reserved"})
    public static class IntValue extends Structure {
        public long curValue;
        public long max;
        public long min;
        public long inc;
        public byte[] reserved = new byte[64];
    }

    @Structure.FieldOrder({"curValue", "nSupportedNum", "supportValue"})
    public static class EnumValue extends Structure {
        public int curValue;
        public int nSupportedNum;
        public int[] supportValue = new int[68];
    }

    public interface ImageCallback extends Callback {
        void invoke(Pointer frame, FrameOutInfo info, Pointer user);
    }

    /** The image callback with the record left in native memory. */
    public interface RawImageCallback extends Callback {
        void invoke(Pointer frame, Pointer info, Pointer user);
    }

    /** The SDK functions the cases call, through a library interface. */
    public interface Sdk extends Library {
        int KX_CC_GetOneFrameTimeout(Pointer handle, Pointer buffer, int bufferSize, FrameOutInfo info, int timeoutMs);

        int KX_CC_GetImageForBGR(Pointer handle, Pointer buffer, int bufferSize, FrameOutInfo info, int timeoutMs);

        int KX_CC_GetImageBuffer(Pointer handle, FrameOut frame, int timeoutMs);

        int KX_CC_FreeImageBuffer(Pointer handle, FrameOut frame);

        int KX_CC_RegisterImageCallBackEx(Pointer handle, ImageCallback callback, Pointer user);

        int KX_CC_SetFloatValue(Pointer handle, String nodeName, float value);

        int KX_CC_GetIntValueEx(Pointer handle, String nodeName, IntValue value);

        int KX_CC_GetEnumValue(Pointer handle, String nodeName, EnumValue value);
    }

    /** The same functions, directly mapped: node names and records as pointers the caller keeps. */
    public static final class Raw {
        private Raw() {
        }

        public static native int KX_CC_GetOneFrameTimeout(Pointer handle, Pointer buffer, int bufferSize, Pointer info,
                                                          int timeoutMs);

        public static native int KX_CC_GetImageForBGR(Pointer handle, Pointer buffer, int bufferSize, Pointer info,
                                                      int timeoutMs);

        public static native int KX_CC_GetImageBuffer(Pointer handle, Pointer frame, int timeoutMs);

        public static native int KX_CC_FreeImageBuffer(Pointer handle, Pointer frame);

        public static native int KX_CC_RegisterImageCallBackEx(Pointer handle, RawImageCallback callback, Pointer user);

        public static native int KX_CC_SetFloatValue(Pointer handle, Pointer nodeName, float value);

        public static native int KX_CC_GetIntValueEx(Pointer handle, Pointer nodeName, Pointer value);

        public static native int KX_CC_GetEnumValue(Pointer handle, Pointer nodeName, Pointer value);
    }

    /**
     * The SDK the binding loaded, by its path, so that JNA calls the very library (and handles)
     * the binding uses; {@link Raw} is bound to it too. Throws a LinkageError when JNA has no
     * native part for this JVM.
     */
    static Sdk load(String libraryDir) {
        String path = libraryDir + "/libKxCameraControl.so";
        com.sun.jna.Native.register(Raw.class, NativeLibrary.getInstance(path));
        return com.sun.jna.Native.load(path, Sdk.class);
    }
}
