package KxCameraControlWrapper.loader;

import java.nio.file.Files;
import java.nio.file.Paths;

import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.emulator.KxEmulator;

/**
 * Run in a JVM of its own by the loader tests: loads the API and tells what it loaded and mapped, and
 * whether the emulator's controls work.
 */
public final class LoaderProbe {
    private LoaderProbe() {
    }

    public static void main(String[] args) throws Exception {
        System.out.println("sdk-version: " + KxCameraControl.KX_CC_GetSDKVersion());
        NativeLoader.Loaded loaded = NativeLoader.load();
        System.out.println("source: " + loaded.source());
        System.out.println("wrapper: " + loaded.wrapper());
        System.out.println("sdk: " + loaded.sdk());
        System.out.println("sdk-in-use: " + loaded.sdkInUse());
        // A copy that another JVM renamed a new one over meanwhile shows as "(deleted)".
        Files.readAllLines(Paths.get("/proc/self/maps")).stream()
            .map(line -> line.replace(" (deleted)", ""))
            .filter(line -> line.endsWith("/" + NativeLoader.SDK))
            .map(line -> line.substring(line.indexOf('/')))
            .distinct()
            .forEach(path -> System.out.println("mapped: " + path));
        try {
            KxEmulator.reset();
            System.out.println("emulator: controls work");
        } catch (IllegalStateException e) {
            System.out.println("emulator: " + e.getMessage());
        }
    }
}
