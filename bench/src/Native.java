package KxBench;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;

/**
 * The bench-only JNI helper, libKxBench.so: the floors the binding is compared with, and the
 * emulator's own figures with no Java in the way. Timed natives answer the nanoseconds per
 * operation of each timed batch followed by the failure count and the first failing status, the
 * layout {@link Samples#fromNative} reads.
 */
final class Native {
    static final int ONE_FRAME = 0;
    static final int BGR = 1;
    static final int IMAGE_BUFFER = 2;
    static final int SET_FLOAT = 3;
    static final int GET_INT = 4;
    static final int GET_ENUM = 5;
    static final int ENUM_DEVICES = 6;
    static final int SAVE_JPEG = 0;
    static final int CONVERT_BAYER = 1;

    static {
        System.loadLibrary("KxBench");
    }

    private Native() {
    }

    /** Does nothing: the floor of a call shaped like KX_CC_SetFloatValue. */
    static native int emptySetFloat(Handle handle, String node, float value);

    /** Does nothing: the floor of a call shaped like the node getters. */
    static native int emptyGetValue(Handle handle, String node, Object value);

    /** sizeof(KX_FRAME_OUT_INFO) on this target, to check the JNA peer's layout. */
    static native int frameOutInfoSize();

    /** sizeof(KX_FRAME_OUT) on this target. */
    static native int frameOutSize();

    /** SetByteArrayRegion of {@code size} bytes into one array, on an attached native thread. */
    static native double[] copyOnAttachedThread(int size, long warmupNs, long batchNs, int batches);

    /** Free run into a plain C callback that counts frames: nanoseconds per frame of each window. */
    static native double[] emulatorCallbackFrames(long sdkHandle, long warmupNs, long batchNs, int batches);

    /**
     * One SDK call of {@code kind} looped in C. {@code size} is the buffer size of the frame calls,
     * the value KX_CC_SetFloatValue writes, or the transport mask of KX_CC_EnumDevices.
     */
    static native double[] emulatorCalls(int kind, long sdkHandle, int size, String node, long warmupNs,
                                         long batchNs, int batches);

    /**
     * One image function of {@code kind} ({@link #SAVE_JPEG}, {@link #CONVERT_BAYER}) on a frame of the
     * emulator's ramp, looped in C.
     */
    static native double[] emulatorImaging(int kind, long sdkHandle, int width, int height, long warmupNs,
                                           long batchNs, int batches);

    /** The emulator's image settings of a handle that is not grabbing; frameRate 0 runs free. */
    static native int setImage(long sdkHandle, int width, int height, long pixelFormat, double frameRate);

    /** Adds devices up to {@code total}; the count before, or a negative status. */
    static native int addDevices(int total);

    /** Removes the devices from index {@code first} on. */
    static native void removeDevicesFrom(int first);
}
