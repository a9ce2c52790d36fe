package KxCameraControlWrapper.loader;

import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.attribute.PosixFilePermissions;

import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxCameraControlDefines;
import KxCameraControlWrapper.emulator.KxEmulator;

/**
 * Run in a JVM of its own by the loader tests: loads the API and tells what it loaded and mapped, and
 * whether the emulator's controls work. With the arguments {@code aravis ACTION FOREIGN} it then does
 * to the cache what another user might (ACTION: {@code as-extracted}, {@code tampered}: the module
 * overwritten by the library FOREIGN, {@code swapped}: the folder renamed away and a folder with
 * FOREIGN as the module put in its place, {@code opened-parent}: the folder above it made writable
 * by everyone), and enumerates, which loads the Aravis module when KX_ARAVIS is set.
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
        if (args.length == 3 && args[0].equals("aravis"))
            actOnTheModule(loaded.sdk().getParent(), args[1], Paths.get(args[2]));
    }

    private static void actOnTheModule(Path folder, String action, Path foreign) throws Exception {
        Path module = folder.resolve(NativeLoader.ARAVIS_MODULE);
        switch (action) {
            case "as-extracted":
                break;
            case "tampered":
                Files.copy(foreign, module, StandardCopyOption.REPLACE_EXISTING);
                break;
            case "swapped":
                Files.move(folder, folder.resolveSibling(folder.getFileName() + ".away"));
                Files.createDirectory(folder, PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
                Files.copy(foreign, module);
                break;
            case "opened-parent":
                Files.setPosixFilePermissions(folder.getParent(), PosixFilePermissions.fromString("rwxrwxrwx"));
                break;
            default:
                throw new IllegalArgumentException(action);
        }
        System.out.println("devices: " + KxCameraControl.KX_CC_EnumDevices(KxCameraControlDefines.KX_TLAYER_ALL).size());
    }
}
