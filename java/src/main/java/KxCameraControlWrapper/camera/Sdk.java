package KxCameraControlWrapper.camera;

import KxCameraControlWrapper.KxCameraControl;

/** The SDK is initialised once, on the layer's first use, and stays so for the JVM's life. */
final class Sdk {
    private Sdk() {
    }

    private static final class Initialised {
        static final int STATUS = KxCameraControl.KX_CC_Initialize();
    }

    static void ensureInitialised() {
        CameraException.check(Initialised.STATUS, "initialise the camera SDK");
    }
}
