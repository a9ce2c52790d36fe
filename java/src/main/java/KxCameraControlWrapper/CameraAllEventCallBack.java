package KxCameraControlWrapper;

import KxCameraControlWrapper.KxCameraControlDefines.KX_EVENT_OUT_INFO;

/**
 * Receives every device event of a handle, whatever its name, registered with
 * {@link KxCameraControl#KX_CC_RegisterAllEventCallBack(KxCameraControlDefines.Handle, CameraAllEventCallBack)};
 * the device sends an event once {@link KxCameraControl#KX_CC_EventNotificationOn} has switched it
 * on. {@link KxCameraControlDefines.AllEventCallBack} is the same with the {@code Handle} passed
 * along.
 *
 * <p>The event registrations of one {@code Handle}, named and all-event alike, share one record:
 * the later of them decides which object receives every later event (see
 * {@link KxCameraControl#KX_CC_RegisterAllEventCallBack}).
 *
 * <p><b>Thread.</b> The method runs on a thread of the SDK (for the emulated cameras the handle's
 * acquisition thread), never on the thread that registered it, and for one handle never on two
 * threads at once. Keep it short: the device's frames and events wait for it.
 *
 * <p><b>Reused object.</b> {@code info}, and the array in its {@code eventData}, are handed over
 * again, overwritten, with the next event of the {@code Handle}: copy what you need before
 * returning.
 *
 * <p><b>Result and exceptions.</b> The int result is ignored. An exception the method throws is
 * printed to standard error and cleared by the library; the next event is delivered as usual.
 *
 * <p><b>Calls from inside.</b> The method may call any method of {@link KxCameraControl}, on its
 * own {@code Handle} too, and register or unregister callbacks.
 * {@link KxCameraControl#KX_CC_StopGrabbing}, {@link KxCameraControl#KX_CC_CloseDevice} and
 * {@link KxCameraControl#KX_CC_DestroyHandle} return at once there and take effect when the method
 * returns: no later event of the handle arrives, and {@code info} stays valid until the method
 * returns. See the <a href="KxCameraControl.html#callbacks">callback rules</a>.
 */
@FunctionalInterface
public interface CameraAllEventCallBack {

    /**
     * Receives one event.
     *
     * @param info the event; {@link KX_EVENT_OUT_INFO#eventName} tells which; valid only until the
     *        method returns
     * @return ignored
     */
    int OnAllEventCallBack(KX_EVENT_OUT_INFO info);
}
