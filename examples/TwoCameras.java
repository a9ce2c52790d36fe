import java.time.Duration;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;

import KxCameraControlWrapper.camera.Camera;
import KxCameraControlWrapper.camera.CameraException;
import KxCameraControlWrapper.camera.CameraListener;
import KxCameraControlWrapper.emulator.KxEmulator;

/**
 * Two cameras streaming at once, each brought back when it is lost: a listener hears the loss on the
 * SDK's thread and hands the camera to a thread of the program, which reconnects it. With the
 * emulator, the second camera is unplugged for half a second to show it. TwoCameras [DEV DEV].
 */
public final class TwoCameras {
    private TwoCameras() {
    }

    public static void main(String[] args) throws InterruptedException {
        String[] devices = args.length >= 2 ? args : new String[] {"0", "1"};
        BlockingQueue<Camera> lost = new LinkedBlockingQueue<>();
        CameraListener listener = new CameraListener() {
            @Override
            public void onDisconnected(Camera camera) {
                System.out.println(camera.serialNumber() + " lost");
                lost.offer(camera);
            }
        };
        List<Camera> cameras = new ArrayList<>();
        List<AtomicLong> counts = new ArrayList<>();
        try {
            for (String device : devices) {
                Camera camera = Camera.open(device);
                cameras.add(camera);
                camera.addListener(listener);
                AtomicLong count = new AtomicLong();
                counts.add(count);
                camera.stream(frame -> count.incrementAndGet());
            }
            if (KxEmulator.isLoaded())
                KxEmulator.unplugFor(KxEmulator.indexOf(cameras.get(1).serialNumber()), Duration.ofMillis(500));
            long end = System.nanoTime() + TimeUnit.SECONDS.toNanos(2);
            for (long left; (left = end - System.nanoTime()) > 0;) {
                Camera camera = lost.poll(left, TimeUnit.NANOSECONDS);
                if (camera == null)
                    continue;
                try {
                    camera.reconnect(Duration.ofSeconds(10));
                    System.out.println(camera.serialNumber() + " back");
                } catch (CameraException e) {
                    System.out.println(camera.serialNumber() + " stays away: " + e.getMessage());
                }
            }
            for (int i = 0; i < cameras.size(); i++)
                System.out.println(cameras.get(i).serialNumber() + ": " + counts.get(i).get() + " frames");
        } finally {
            for (Camera camera : cameras)
                camera.close();
        }
    }
}
