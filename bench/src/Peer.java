package KxBench;

/**
 * A peer that needs a newer JVM than the binding's build, compiled apart and loaded by name: the
 * same cases as the binding's, each handing its caller what the binding hands (the frame in a
 * reused byte[], every field of the binding's record, the enumeration's values in its ArrayList).
 * Bench starts and stops the grabs; a peer only registers its callback and makes its calls.
 */
interface Peer {
    /** The baseline name of the peer's rows. */
    String name();

    /** Binds the peer to the SDK handle the binding opened, before any case; calls wait up to {@code timeoutMs}. */
    void open(long sdkHandle, int timeoutMs);

    /** A callback that counts into a sink of its own, not yet registered. */
    CountingSink imageSink();

    /** Registers the sink's callback on the camera, which is not grabbing. */
    void register(CountingSink sink);

    /** Takes the callback off the camera, which stopped grabbing. */
    void unregister();

    /** KX_CC_GetOneFrameTimeout of frames up to {@code bytes} into a reused byte[]. */
    Timing.Batch oneFrame(int bytes, Timing.Tally t);

    /** KX_CC_GetImageForBGR into a reused byte[] of {@code bytes}. */
    Timing.Batch bgr(int bytes, Timing.Tally t);

    /** KX_CC_GetImageBuffer, its frame copied into a reused byte[], and KX_CC_FreeImageBuffer. */
    Timing.Batch imageBuffer(int bytes, Timing.Tally t);

    Timing.Batch setFloat(String node, float value, Timing.Tally t);

    /** KX_CC_GetIntValueEx into the binding's KXCC_INTVALUE record. */
    Timing.Batch getInt(String node, Timing.Tally t);

    /** KX_CC_GetEnumValue into the binding's KXCC_ENUMVALUE record, its list cleared per call as the figure's. */
    Timing.Batch getEnum(String node, Timing.Tally t);
}
