package KxCameraControlWrapper.camera;

import KxCameraControlWrapper.CameraControlException;
import KxCameraControlWrapper.KxStatus;

/**
 * A camera call failed: the status the library or the SDK answered, in words through
 * {@link KxStatus}. Every method of this package reports a failed status with it.
 */
public class CameraException extends RuntimeException {

    private static final long serialVersionUID = 1L;

    private final int status;

    /**
     * @param status the status, such as {@link KxStatus#KXCC_E_NOT_CONNECTED}
     * @param what the call that failed, such as "open GE0001"
     */
    public CameraException(int status, String what) {
        super(what + ": " + KxStatus.describe(status));
        this.status = status;
    }

    /**
     * @param status the status
     * @param what the call that failed
     * @param why what the caller found out about the failure, such as the values a feature takes
     */
    public CameraException(int status, String what, String why) {
        super(what + ": " + why + " (" + KxStatus.describe(status) + ")");
        this.status = status;
    }

    CameraException(CameraControlException cause, String what, String why) {
        super(what + ": " + why + " (" + KxStatus.describe(cause.errCode) + ")", cause);
        this.status = cause.errCode;
    }

    CameraException(CameraControlException cause, String what) {
        super(what + ": " + KxStatus.describe(cause.errCode), cause);
        this.status = cause.errCode;
    }

    /** @return the status code */
    public int status() {
        return status;
    }

    /** @return the status in words, as {@link KxStatus#describe(int)} gives it */
    public String statusText() {
        return KxStatus.describe(status);
    }

    /** @return whether the status says the camera is gone, so that only a reconnect helps */
    public boolean isDisconnected() {
        return status == KxStatus.KXCC_E_NOT_CONNECTED;
    }

    /** Throws for a status other than success. */
    static void check(int status, String what) {
        if (status != KxStatus.KX_OK)
            throw new CameraException(status, what);
    }
}
