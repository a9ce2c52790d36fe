import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines;

/** A first look at the library: SDK set-up, its version, and how a failed call reports itself. */
public final class KxDemo {
    private KxDemo() {
    }

    private static String status(int code) {
        return code == 0 ? "0 (success)" : String.format("0x%08X", code);
    }

    public static void main(String[] args) {
        System.out.println("KX_CC_Initialize -> " + status(KxCameraControl.KX_CC_Initialize()));
        System.out.println("SDK version      : " + KxCameraControl.KX_CC_GetSDKVersion());

        // A Handle that names no device: the SDK answers with its bad-handle status.
        KxCameraControlDefines.Handle bogus = new KxCameraControlDefines.Handle();
        bogus.handle = 0x1234;
        System.out.println("KX_CC_OpenDevice on a handle that names no device -> "
                + status(KxCameraControl.KX_CC_OpenDevice(bogus)));
        // No Handle at all: the library refuses before the SDK is called.
        System.out.println("KX_CC_OpenDevice(null) -> " + status(KxCameraControl.KX_CC_OpenDevice(null))
                + " (ERR_HANDLE)");

        System.out.println("KX_CC_Finalize   -> " + status(KxCameraControl.KX_CC_Finalize()));
    }
}
