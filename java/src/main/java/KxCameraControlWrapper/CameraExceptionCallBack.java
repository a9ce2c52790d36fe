package KxCameraControlWrapper;

/**
 * Is told of exceptional conditions of a device or interface, such as a lost connection,
 * registered with
 * {@link KxCameraControl#KX_CC_RegisterExceptionCallBack(KxCameraControlDefines.Handle, CameraExceptionCallBack)}.
 * {@link KxCameraControlDefines.ExceptionCallBack} is the same with the {@code Handle} passed along.
 *
 * <p><b>Thread.</b> The method runs on a thread of the SDK that the library attaches to the JVM
 * for the call (and detaches afterwards, unless it was attached already), never on the thread that
 * registered it. It may run while other SDK threads deliver the handle's frames or events.
 *
 * <p><b>Result and exceptions.</b> The int result is ignored. An exception the method throws is
 * printed to standard error and cleared by the library; a later condition is reported as usual.
 *
 * <p><b>Calls from inside.</b> The method may call any method of {@link KxCameraControl}, on its
 * own {@code Handle} too, and register or unregister callbacks. To release a lost device it may
 * call {@link KxCameraControl#KX_CC_DestroyHandle} on its {@code Handle}: the call returns at once
 * and takes effect when the method returns; no frame or event of the handle arrives after that.
 * See the <a href="KxCameraControl.html#callbacks">callback rules</a>.
 */
@FunctionalInterface
public interface CameraExceptionCallBack {

    /**
     * Is told of one condition.
     *
     * @param msgType the SDK's message type, its 32 bits unchanged:
     *        {@link KxCameraControlDefines#KX_EXCEPTION_DEVICE_DISCONNECTED} or
     *        {@link KxCameraControlDefines#KX_EXCEPTION_INTERFACE_DISCONNECTED}, or another number
     *        of the SDK's
     * @return ignored
     */
    int OnExceptionCallBack(int msgType);
}
