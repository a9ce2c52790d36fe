package KxCameraControlWrapper.camera;

import java.util.function.ToIntFunction;

import KxCameraControlWrapper.CameraControlException;
import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines.Handle;
import KxCameraControlWrapper.KxStatus;

/**
 * The SDK handle of an open {@link Camera}, kept apart from the camera so that nothing here
 * reaches it: the camera's Cleaner runs {@link #run()} once the camera is unreachable, and frames
 * use the handle for their image functions without keeping the camera (and its device) alive.
 */
final class CameraHandle implements Runnable {
    // Held by the image functions while they use the handle, and by the release of the handle.
    private final Object imaging = new Object();
    private volatile Handle handle;
    private volatile CameraInfo info;

    CameraHandle(CameraInfo info, Handle handle) {
        this.info = info;
        this.handle = handle;
    }

    /** @return the current handle, null once released (or while the camera reconnects) */
    Handle get() {
        return handle;
    }

    CameraInfo info() {
        return info;
    }

    /** The handle the camera was opened anew with, and its listing. */
    void set(CameraInfo info, Handle handle) {
        synchronized (imaging) {
            this.info = info;
            this.handle = handle;
        }
    }

    /** @return the handle, no longer this one's (null when there was none): the caller releases it */
    Handle detach() {
        synchronized (imaging) {
            Handle h = handle;
            handle = null;
            return h;
        }
    }

    /**
     * Stop, close, destroy; a lost camera refuses the first two, which is no reason to keep it.
     * From an application thread each waits for the handle's running callback; from inside a
     * callback each returns at once and takes effect when that callback returns.
     */
    static int release(Handle h) {
        if (h == null)
            return KxStatus.KX_OK;
        KxCameraControl.KX_CC_StopGrabbing(h);
        KxCameraControl.KX_CC_CloseDevice(h);
        return KxCameraControl.KX_CC_DestroyHandle(h);
    }

    /** The Cleaner's action for a camera that became unreachable open: nothing else uses it then. */
    @Override
    public void run() {
        release(detach());
    }

    /**
     * Runs an image function of the SDK on the camera's handle, whose conversion settings apply;
     * once the camera is closed (or while it reconnects), on a handle made for the call from its
     * listing, with the SDK's default settings. Never waits for the camera's other calls.
     */
    void imageCall(ToIntFunction<Handle> call, String what) {
        synchronized (imaging) {
            Handle h = handle;
            if (h != null) {
                CameraException.check(call.applyAsInt(h), what);
                return;
            }
        }
        Handle own;
        try {
            own = KxCameraControl.KX_CC_CreateHandle(info.record());
        } catch (CameraControlException e) {
            throw new CameraException(e, what);
        }
        int status;
        try {
            status = call.applyAsInt(own);
        } finally {
            KxCameraControl.KX_CC_DestroyHandle(own);
        }
        CameraException.check(status, what);
    }
}
