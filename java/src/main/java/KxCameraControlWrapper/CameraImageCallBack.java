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
 * <p><b>Calls from inside.</b> The method may call any method of {@link KxCameraControl}, on its
 * own {@code Handle} too, and register or unregister callbacks.
 * {@link KxCameraControl#KX_CC_StopGrabbing}, {@link KxCameraControl#KX_CC_CloseDevice} and
 * {@link KxCameraControl#KX_CC_DestroyHandle} return at once there and take effect when the method
 * returns: no later frame of the handle arrives, and {@code data} and {@code info} stay valid
 * until the method returns. See the <a href="KxCameraControl.html#callbacks">callback rules</a>.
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
