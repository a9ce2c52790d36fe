import java.io.File;
import java.io.IOException;
import java.time.Duration;

import javax.imageio.ImageIO;

import KxCameraControlWrapper.camera.Camera;
import KxCameraControlWrapper.camera.Frame;

/** Captures N frames, one per software trigger, into PNG files: CaptureTriggered [DEV [N [DIR]]]. */
public final class CaptureTriggered {
    private CaptureTriggered() {
    }

    public static void main(String[] args) throws IOException {
        String device = args.length > 0 ? args[0] : "0";
        int count = args.length > 1 ? Integer.parseInt(args[1]) : 5;
        File folder = new File(args.length > 2 ? args[2] : ".");
        folder.mkdirs();
        // Set on every open, so that a reconnected camera is triggered as this one.
        try (Camera camera = Camera.open(device, c -> {
            c.setTriggerMode(true);
            c.setTriggerSource("Software");
        })) {
            camera.startGrabbing();  // a software trigger works only while grabbing
            for (int i = 1; i <= count; i++) {
                camera.triggerSoftware();
                Frame frame = camera.grab(Duration.ofSeconds(2));
                File file = new File(folder, String.format("triggered-%02d.png", i));
                ImageIO.write(frame.toBufferedImage(), "png", file);
                System.out.println(frame + " -> " + file);
            }
        }
    }
}
