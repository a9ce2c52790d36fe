package KxCameraControlWrapper.camera;

/**
 * Hears a camera's device events and its loss. The methods run on threads of the SDK, named
 * {@code kx-acquisition-<serial>} for events and {@code kx-exception-<serial>} for the loss; keep
 * them short and hand longer work to a thread of your own. A listener that throws is reported to
 * the thread's uncaught-exception handler, and the camera goes on. A listener may call any method
 * of the camera, or of another: a stop or close there returns at once and takes effect when the
 * listener returns (see {@link Camera}'s threads and callbacks). The camera holds its listeners; the
 * listeners do not keep the camera alive.
 */
public interface CameraListener {

    /**
     * A device event that {@link Camera#enableEvents} asked for.
     *
     * @param camera the camera
     * @param event the event, the listener's to keep
     */
    default void onEvent(Camera camera, CameraEvent event) {
    }

    /**
     * The camera stopped answering: its grabbing has ended and its calls fail from now on.
     * {@link Camera#reconnect} opens it anew once it is listed again. Called from here, it holds
     * up this thread (and the camera's next loss report) until the camera is back or its timeout
     * passed; a thread of your own is often the better place.
     *
     * @param camera the camera
     */
    default void onDisconnected(Camera camera) {
    }

    /**
     * Another exceptional condition the SDK reports.
     *
     * @param camera the camera
     * @param messageType the SDK's message type
     */
    default void onException(Camera camera, int messageType) {
    }
}
