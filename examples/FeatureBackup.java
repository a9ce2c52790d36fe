import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

import KxCameraControlWrapper.camera.Camera;
import KxCameraControlWrapper.camera.Feature;

/**
 * Saves a camera's features, changes some, and restores them from the file, naming any feature the
 * camera would not take back. FeatureBackup [DEV [FILE]].
 */
public final class FeatureBackup {
    private FeatureBackup() {
    }

    public static void main(String[] args) throws IOException {
        String device = args.length > 0 ? args[0] : "0";
        Path file = args.length > 1 ? Paths.get(args[1]) : Files.createTempFile("features-", ".txt");
        try (Camera camera = Camera.open(device)) {
            Feature exposure = camera.feature("ExposureTime");
            Feature width = camera.feature("Width");
            camera.saveFeatures(file);
            System.out.println("saved to " + file + ": exposure " + exposure.getDouble() + " us, width " + width.getLong());

            exposure.setDouble(exposure.getDouble() * 2);
            width.setLong(width.getLong() / 2 / width.increment() * width.increment());
            System.out.println("changed: exposure " + exposure.getDouble() + " us, width " + width.getLong());

            for (Feature.NotRestored f : camera.loadFeatures(file))
                System.out.println("not restored: " + f);
            System.out.println("restored: exposure " + exposure.getDouble() + " us, width " + width.getLong());
        }
    }
}
