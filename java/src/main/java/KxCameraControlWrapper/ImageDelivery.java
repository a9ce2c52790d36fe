package KxCameraControlWrapper;

import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxCameraControlDefines.ImageCallBack;
import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;
import KxCameraControlWrapper.KxCameraControlDefines.KxGvspPixelType;

/**
 * One frame of an image callback, delivered by the native library in a single call from the SDK's
 * thread: the frame record's fields are written here, from the values the SDK reported, and then
 * the registered callback is called with the frame's bytes and the record. Writing the fields in
 * Java costs a fraction of writing them one by one through JNI.
 *
 * <p>Only the library calls this class, and only with a record made by the library itself, of
 * exactly the class {@link KX_FRAME_OUT_INFO}.
 */
final class ImageDelivery {

    private ImageDelivery() {
    }

    static int deliver(CameraImageCallBack callback, byte[] data, KX_FRAME_OUT_INFO info, long[] values,
            KxGvspPixelType pixelType) {
        fill(info, values, pixelType);
        return callback.OnImageCallBack(data, info);
    }

    static int deliverWithHandle(ImageCallBack callback, byte[] data, KX_FRAME_OUT_INFO info, long[] values,
            KxGvspPixelType pixelType, Handle handle) {
        fill(info, values, pixelType);
        return callback.OnImageCallBack(data, info, handle);
    }

    /**
     * The record's numeric fields in the order the native library lists them (its frame-record
     * table without the pixel type and the chunk count), each value holding the C field's bits
     * zero-extended; a float as its bit pattern. A null pixel type leaves the field as it was, as
     * for a format without a constant.
     */
    private static void fill(KX_FRAME_OUT_INFO info, long[] v, KxGvspPixelType pixelType) {
        info.width = (short) v[0];
        info.height = (short) v[1];
        if (pixelType != null)
            info.pixelType = pixelType;
        info.frameNum = (int) v[2];
        info.devTimeStampHigh = v[3];
        info.devTimeStampLow = v[4];
        info.hostTimeStamp = v[5];
        info.frameLen = (int) v[6];
        info.secondCount = (int) v[7];
        info.cycleCount = (int) v[8];
        info.cycleOffset = (int) v[9];
        info.gain = Float.intBitsToFloat((int) v[10]);
        info.exposureTime = Float.intBitsToFloat((int) v[11]);
        info.averageBrightness = (int) v[12];
        info.red = (int) v[13];
        info.green = (int) v[14];
        info.blue = (int) v[15];
        info.frameCounter = (int) v[16];
        info.triggerIndex = (int) v[17];
        info.input = (int) v[18];
        info.output = (int) v[19];
        info.offsetX = (short) v[20];
        info.offsetY = (short) v[21];
        info.chunkWidth = (short) v[22];
        info.chunkHeight = (short) v[23];
        info.lostPacket = (int) v[24];
        info.ExtendWidth = (int) v[25];
        info.ExtendHeight = (int) v[26];
    }
}
