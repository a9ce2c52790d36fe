import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.time.Duration;
import java.util.List;

import KxCameraControlWrapper.camera.Camera;
import KxCameraControlWrapper.camera.CameraInfo;
import KxCameraControlWrapper.camera.Frame;
import KxCameraControlWrapper.loader.NativeLoader;

/**
 * What ./kx dist runs on a bare system with the release jar alone on its class path: lists the
 * cameras, grabs a frame and saves it as JPEG, PNG and TIFF into the folder given.
 */
public final class ReleaseProof {
    private ReleaseProof() {
    }

    public static void main(String[] args) throws Exception {
        Path out = Files.createDirectories(Paths.get(args[0]));
        System.out.println("java " + System.getProperty("java.version") + " (" + System.getProperty("os.arch") + ", "
                           + System.getProperty("sun.arch.data.model") + "-bit)");
        List<CameraInfo> cameras = Camera.list();
        System.out.println(cameras.size() + " cameras:");
        for (CameraInfo c : cameras)
            System.out.println("  " + c);
        System.out.println("natives: " + NativeLoader.load());
        try (Camera camera = Camera.open(cameras.get(0).serialNumber())) {
            Frame frame = camera.grab(Duration.ofSeconds(2));
            System.out.println("grabbed " + frame);
            for (String name : List.of("frame.jpg", "frame.png", "frame.tif")) {
                Path file = out.resolve(name);
                frame.save(file);
                System.out.println("saved " + file + " (" + Files.size(file) + " bytes)");
            }
        }
    }
}
