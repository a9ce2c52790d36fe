package KxCameraControlWrapper;

/**
 * Thrown by the methods of {@link KxCameraControl} whose result is an object (a list, a record, a
 * new {@link KxCameraControlDefines.Handle}) when they fail; methods that return a status never
 * throw it.
 *
 * <p>{@link #errCode} holds the SDK's status, or one of the library's own codes such as
 * {@link KxCameraControl#ERR_HANDLE}; {@link #errMsg} names the call that failed.
 *
 * <p>The library creates the exception with the no-argument constructor and then sets both fields
 * directly, so their names and types must stay as they are.
 */
public class CameraControlException extends Exception {

    private static final long serialVersionUID = 1L;

    /** The SDK's status or the library's code for the failure. */
    public int errCode;

    /** What failed, as the library or the SDK words it; may be null. */
    public String errMsg;

    /** Makes an exception with code 0 and no message; the library fills both fields afterwards. */
    public CameraControlException() {
    }

    /**
     * Makes an exception with a code and a message.
     *
     * @param errCode the status or library code
     * @param errMsg what failed
     */
    public CameraControlException(int errCode, String errMsg) {
        this.errCode = errCode;
        this.errMsg = errMsg;
    }

    /**
     * Returns {@link #errMsg}, read when asked because the library sets it after construction.
     *
     * @return the message, or null
     */
    @Override
    public String getMessage() {
        return errMsg;
    }

    /**
     * Returns the class name, the message and the code in hex, as in
     * {@code KxCameraControlWrapper.CameraControlException: handle Failed! (0x80000000)}.
     *
     * @return the description
     */
    @Override
    public String toString() {
        return getClass().getName() + ": " + errMsg + String.format(" (0x%08X)", errCode);
    }
}
