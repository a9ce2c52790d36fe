package KxCameraControlWrapper;

import KxCameraControlWrapper.KxCameraControlDefines.KX_FRAME_OUT_INFO;

/**
 * Receives every frame of a grabbing device, registered with
 * {@link KxCameraControl#KX_CC_RegisterImageCallBack(KxCameraControlDefines.Handle, CameraImageCallBack)}.
 * {@link KxCameraControlDefines.ImageCallBack} is the same with the {@code Handle} passed along.
 *
 * <p><b>Thread.</b> The method runs on the SDK's acquisition thread of the handle, never on the
 * thread that registered it, and for one handle never on two threads at once. The device's next
 * frame waits until it returns, so keep it short and hand slow work to a thread of your own.
 *
 * <p><b>Reused objects.</b> {@code data} and {@code info} are handed over again, overwritten, with
 * the next frame: copy what you need before returning. The library keeps one array for the
 * handle's image callback and replaces it by a larger one only when a frame does not fit, never by
 * a smaller one, so {@code data.length} can exceed {@code info.frameLen}: only the first
 * {@code frameLen} bytes are the frame's; those after it are left from an earlier, larger frame.
 *
 * <p><b>Result and exceptions.</b> The int result is ignored. An exception the method throws is
 * printed to standard error and cleared by the library; the next frame is delivered as usual.
 *
 * <p><b>Not from inside.</b> The method must not call {@link KxCameraControl#KX_CC_DestroyHandle}
 * on its own {@code Handle} nor register or unregister any callback on it: the SDK waits for the
 * running callback to end before it destroys the handle, and the library changes the callback's
 * native state without a lock.
 */
@FunctionalInterface
public interface CameraImageCallBack {

    /**
     * Receives one frame.
     *
     * @param data the frame's bytes from index 0; valid only until the method returns
     * @param info the frame's description; valid only until the method returns
     * @return ignored
     */
    int OnImageCallBack(byte[] data, KX_FRAME_OUT_INFO info);
}
