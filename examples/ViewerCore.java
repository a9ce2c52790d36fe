import java.awt.image.BufferedImage;
import java.util.concurrent.ArrayBlockingQueue;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicLong;

import KxCameraControlWrapper.camera.Camera;
import KxCameraControlWrapper.camera.Frame;
import KxCameraControlWrapper.camera.FrameStream;

/**
 * The core of a viewer: the SDK's thread only queues each frame, a worker turns them into images.
 * The queue is bounded: when the worker falls behind, the oldest frame gives way to the newest.
 * ViewerCore [DEV [SECONDS]].
 */
public final class ViewerCore {
    private ViewerCore() {
    }

    public static void main(String[] args) throws InterruptedException {
        String device = args.length > 0 ? args[0] : "0";
        long seconds = args.length > 1 ? Long.parseLong(args[1]) : 2;
        BlockingQueue<Frame> queue = new ArrayBlockingQueue<>(4);
        AtomicLong skipped = new AtomicLong();
        AtomicLong shown = new AtomicLong();
        Thread worker = new Thread(() -> {
            try {
                while (true) {
                    BufferedImage image = queue.take().toBufferedImage();
                    show(image);
                    shown.incrementAndGet();
                }
            } catch (InterruptedException e) {
                // the viewer closes
            }
        }, "viewer");
        worker.start();
        try (Camera camera = Camera.open(device);
             FrameStream frames = camera.stream(frame -> {
                 while (!queue.offer(frame)) {
                     if (queue.poll() != null)
                         skipped.incrementAndGet();
                 }
             })) {
            TimeUnit.SECONDS.sleep(seconds);
            System.out.printf("%s: %d shown, %d skipped by the viewer; stream: %s%n", camera.serialNumber(),
                              shown.get(), skipped.get(), frames);
        }
        worker.interrupt();
        worker.join();
    }

    // A real viewer paints the image; this one only looks at it.
    private static void show(BufferedImage image) {
        image.getRGB(image.getWidth() / 2, image.getHeight() / 2);
    }
}
