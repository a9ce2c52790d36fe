package KxBench;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;

/**
 * The bench-only JNI helper, libKxBench.so: the baselines the binding is compared with, and the
 * emulator's own figures with no Java in the way.
 */
final class Native {
    static final int ONE_FRAME = 0;
    static final int BGR = 1;
    static final int IMAGE_BUFFER = 2;
    static final int SET_FLOAT = 3;
    static final int GET_INT = 4;
    static final int GET_ENUM = 5;
    static final int ENUM_DEVICES = 6;
    static final int SAVE_JPEG = 7;
    static final int CONVERT_BAYER = 8;

    static {
        System.loadLibrary("KxBench");
    }

    private Native() {
    }

    /** Does nothing: the floor of a call shaped like KX_CC_SetFloatValue. */
    static native int emptySetFloat(Handle handle, String node, float value);

    /** Does nothing: the floor of a call shaped like the node getters. */
    static native int emptyGetValue(Handle handle, String node, Object value);

    /**
     * sizeof(KX_FRAME_OUT_INFO), sizeof(KX_FRAME_OUT), offsetof frameLen in the former and of
     * kxFrameOutInfo in the latter, on this target.
     */
    static native int[] layout();

    /** The offsets of KX_FRAME_OUT_INFO's fields in the order {@link FrameRecord} names them, then its size. */
    static native int[] frameFieldOffsets();

    /**
     * A loop of one SDK call of {@code kind} in C. {@code size} is the buffer size of the frame
     * calls, the value KX_CC_SetFloatValue writes, or the transport mask of KX_CC_EnumDevices.
     * Answers the loop, or 0 for a node name too long.
     */
    static native long sdkLoopOpen(int kind, long sdkHandle, int size, String node);

    /** Runs the loop's call n times: nanoseconds elapsed; failure count and first status into {@code failures}. */
    static native long sdkLoopRun(long loop, long n, int[] failures);

    static native void sdkLoopClose(long loop);

    /** A plain C image callback that counts frames; 0 when it could not be registered. */
    static native long counterRegister(long sdkHandle);

    static native long counterFrames(long counter);

    /** On a handle that stopped grabbing. */
    static native void counterUnregister(long sdkHandle, long counter);

    /** CPU time of every thread of the process, in nanoseconds. */
    static native long processCpuNs();

    /** The emulator's inline fetches: read when grabbing starts. */
    static native void setInlineFetch(boolean on);

    /**
     * A loop of the image function {@code kind} ({@link #SAVE_JPEG}: a Mono8 frame as a JPEG of
     * quality 90; {@link #CONVERT_BAYER}: BayerRG8 to RGB8) on a width x height ramp, pixel x + 2y,
     * into a buffer of three times the frame and 64 KiB; run and closed as the loops above. 0 for an
     * unknown kind or size.
     */
    static native long imagingLoopOpen(int kind, long sdkHandle, int width, int height);

    /** The emulator's image settings of a handle that is not grabbing; frameRate 0 runs free. */
    static native int setImage(long sdkHandle, int width, int height, long pixelFormat, double frameRate);

    /** Adds devices up to {@code total}; the count before, or a negative status. */
    static native int addDevices(int total);

    /** Removes the devices from index {@code first} on. */
    static native void removeDevicesFrom(int first);

    /** Which of Aravis's cameras enumeration lists (KxEmu_SetAravisListing). */
    static native void aravisListing(int flags);

    /**
     * How many times the SDK copied each frame of a handle's last grab, from its stream statistics:
     * the bytes copied over the frames delivered times {@code frameBytes}; NaN before any frame.
     */
    static native double copiesPerFrame(long sdkHandle, long frameBytes);
}
