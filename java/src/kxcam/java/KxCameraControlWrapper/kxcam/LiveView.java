package KxCameraControlWrapper.kxcam;

import java.awt.AWTError;
import java.awt.BorderLayout;
import java.awt.Dimension;
import java.awt.EventQueue;
import java.awt.Graphics;
import java.awt.GraphicsEnvironment;
import java.awt.Rectangle;
import java.awt.event.KeyAdapter;
import java.awt.event.KeyEvent;
import java.awt.event.MouseAdapter;
import java.awt.event.MouseEvent;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.awt.image.BufferedImage;
import java.lang.reflect.InvocationTargetException;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicLong;
import java.util.concurrent.atomic.AtomicReference;

import javax.swing.JComponent;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.Timer;
import javax.swing.WindowConstants;

import KxCameraControlWrapper.camera.Camera;
import KxCameraControlWrapper.camera.Frame;
import KxCameraControlWrapper.camera.FrameStream;

/**
 * A window that shows a camera's frames as they come: mono frames as grey, the others in colour
 * through the SDK's conversion, with a status line of the frame, the frames per second, the frames
 * the camera dropped and the pixel value under the pointer (the window's title carries the same).
 *
 * <p>The acquisition thread only hands each frame over; the window's thread converts and draws the
 * latest one, so a slow display skips frames ("shown" counts those drawn) and never makes the
 * camera drop any. Closing the window, Escape or q ends the view; the stream stops before the
 * window goes, so no frame arrives for a window that is gone.
 */
final class LiveView {
    private static final int REFRESH_MS = 500;

    /** Why no window can be shown, in words. */
    static final class NoWindow extends RuntimeException {
        private static final long serialVersionUID = 1L;

        NoWindow(String message) {
            super(message);
        }
    }

    private final Camera camera;
    private final String serial;
    private final long timeoutMs;
    private final AtomicReference<Frame> pending = new AtomicReference<>();
    private final AtomicLong arrivedAt = new AtomicLong(System.nanoTime());
    private final CountDownLatch closing = new CountDownLatch(1);
    private volatile FrameStream stream;

    // The window's thread alone uses these.
    private JFrame window;
    private Picture picture;
    private JLabel status;
    private Timer refresh;
    private long shown;
    private long lastCount;
    private long lastTime = System.nanoTime();
    private double fps;

    LiveView(Camera camera, long timeoutMs) {
        this.camera = camera;
        this.serial = camera.serialNumber();
        this.timeoutMs = timeoutMs;
    }

    /**
     * Shows the frames until the window is closed.
     *
     * @return the summary line of what was shown
     * @throws NoWindow when no window can be shown, saying why
     */
    String run() throws InterruptedException {
        if (GraphicsEnvironment.isHeadless())
            throw new NoWindow(System.getenv("DISPLAY") == null
                                        ? "show a window: no display (DISPLAY is not set)"
                                        : "show a window: this Java runtime cannot show windows (it is a headless one): "
                                              + "run kxcam with a full runtime, such as Debian's openjdk-17-jre");
        long start = System.nanoTime();
        onWindowThread(this::open);
        try {
            stream = camera.stream(this::arrived);
            try {
                closing.await();
            } finally {
                stream.close();  // no frame arrives after this, so none for a disposed window
            }
        } finally {
            onWindowThread(this::dispose);
        }
        double seconds = (System.nanoTime() - start) / 1e9;
        return String.format("%s: %d frames in %.1f s (%.1f fps), %d dropped, %d shown", serial, stream.frames(),
                             seconds, stream.frames() / Math.max(seconds, 1e-9), stream.dropped(), shown);
    }

    private static void onWindowThread(Runnable r) throws InterruptedException {
        try {
            EventQueue.invokeAndWait(r);
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause();
            if (cause instanceof Error)
                throw noWindow((Error) cause);
            if (cause instanceof RuntimeException)
                throw (RuntimeException) cause;
            throw new IllegalStateException(cause);
        } catch (AWTError | UnsatisfiedLinkError e) {  // the toolkit's start, on the first call
            throw noWindow(e);
        }
    }

    // The display refused, or the JVM has no toolkit for windows (a headless runtime).
    private static Error noWindow(Error e) {
        if (!(e instanceof AWTError || e instanceof UnsatisfiedLinkError))
            return e;
        String why = e instanceof UnsatisfiedLinkError
                         ? "this JVM cannot show windows (" + e.getMessage() + "): use a full Java runtime, not a headless one"
                         : e.getMessage();
        throw new NoWindow("show a window on the display " + System.getenv("DISPLAY") + ": " + why);
    }

    // On the acquisition thread: the latest frame waits for the window's thread, which is woken once.
    private void arrived(Frame frame) {
        arrivedAt.set(System.nanoTime());
        if (pending.getAndSet(frame) == null)
            EventQueue.invokeLater(this::showPending);
    }

    // A failure on the way disposes what it made, so that the window's thread can end.
    private void open() {
        try {
            build();
        } catch (RuntimeException | Error e) {
            dispose();
            throw e;
        }
    }

    private void build() {
        window = new JFrame("kxcam " + serial);
        window.setDefaultCloseOperation(WindowConstants.DO_NOTHING_ON_CLOSE);
        window.addWindowListener(new WindowAdapter() {
            @Override
            public void windowClosing(WindowEvent e) {
                closing.countDown();
            }
        });
        window.addKeyListener(new KeyAdapter() {
            @Override
            public void keyPressed(KeyEvent e) {
                if (e.getKeyCode() == KeyEvent.VK_ESCAPE || e.getKeyCode() == KeyEvent.VK_Q)
                    closing.countDown();
            }
        });
        picture = new Picture();
        status = new JLabel(" ");
        window.getContentPane().add(picture, BorderLayout.CENTER);
        window.getContentPane().add(status, BorderLayout.SOUTH);
        window.pack();
        window.setVisible(true);
        refresh = new Timer(REFRESH_MS, e -> tell());
        refresh.start();
    }

    private void dispose() {
        if (refresh != null)
            refresh.stop();
        if (window != null)
            window.dispose();
    }

    private void showPending() {
        Frame frame = pending.getAndSet(null);
        if (frame == null || !window.isDisplayable())
            return;
        picture.show(frame, frame.toBufferedImage(), usableSize());
        shown++;
        if (shown == 1) {
            window.pack();
            tell();
        }
    }

    private Dimension usableSize() {
        Rectangle r = window.getGraphicsConfiguration().getBounds();
        return new Dimension(r.width, r.height - 2 * status.getPreferredSize().height);
    }

    // The status line and the title, refreshed twice a second and when the pointer moves.
    private void tell() {
        long now = System.nanoTime();
        FrameStream s = stream;
        if (s != null && now - lastTime >= REFRESH_MS * 1_000_000L / 2) {
            long count = s.frames();
            fps = (count - lastCount) * 1e9 / (now - lastTime);
            lastCount = count;
            lastTime = now;
        }
        StringBuilder text = new StringBuilder();
        Frame f = picture.frame;
        if (f == null)
            text.append("waiting for the first frame");
        else
            text.append(String.format("frame %d, %dx%d %s", f.frameNumber(), f.width(), f.height(),
                                      f.pixelFormat().name().replace("PixelType_Gvsp_", "")));
        text.append(String.format(", %.1f fps, %d dropped", fps, s == null ? 0 : s.dropped()));
        long quiet = (now - arrivedAt.get()) / 1_000_000L;
        if (quiet > timeoutMs)
            text.append(String.format(", no frame for %.1f s", quiet / 1000.0));
        String under = picture.underPointer();
        if (under != null)
            text.append(", ").append(under);
        status.setText(text.toString());
        window.setTitle("kxcam " + serial + ": " + text);
    }

    /** The latest frame, drawn at its size or smaller to fit the screen. */
    private final class Picture extends JComponent {
        private static final long serialVersionUID = 1L;
        transient Frame frame;
        private transient BufferedImage image;
        private double scale = 1;
        private int pointerX = -1;
        private int pointerY = -1;

        Picture() {
            setPreferredSize(new Dimension(320, 240));
            MouseAdapter pointer = new MouseAdapter() {
                @Override
                public void mouseMoved(MouseEvent e) {
                    pointerAt(e.getX(), e.getY());
                }

                @Override
                public void mouseEntered(MouseEvent e) {
                    pointerAt(e.getX(), e.getY());
                }

                @Override
                public void mouseExited(MouseEvent e) {
                    pointerAt(-1, -1);
                }
            };
            addMouseListener(pointer);
            addMouseMotionListener(pointer);
        }

        void show(Frame f, BufferedImage img, Dimension room) {
            boolean resized = image == null || image.getWidth() != img.getWidth() || image.getHeight() != img.getHeight();
            frame = f;
            image = img;
            if (resized) {
                scale = Math.min(1.0, Math.min(room.width / (double) img.getWidth(), room.height / (double) img.getHeight()));
                setPreferredSize(new Dimension((int) Math.ceil(img.getWidth() * scale), (int) Math.ceil(img.getHeight() * scale)));
                revalidate();
            }
            repaint();
        }

        private void pointerAt(int x, int y) {
            pointerX = x;
            pointerY = y;
            tell();
        }

        @Override
        protected void paintComponent(Graphics g) {
            g.setColor(getBackground());
            g.fillRect(0, 0, getWidth(), getHeight());
            if (image != null)
                g.drawImage(image, 0, 0, (int) Math.ceil(image.getWidth() * scale), (int) Math.ceil(image.getHeight() * scale), null);
        }

        /** @return "(x, y) = value" of the pixel under the pointer, or null off the frame */
        String underPointer() {
            if (frame == null || pointerX < 0 || pointerY < 0)
                return null;
            int x = (int) (pointerX / scale);
            int y = (int) (pointerY / scale);
            if (x >= frame.width() || y >= frame.height())
                return null;
            return "(" + x + ", " + y + ") = " + valueAt(frame, image, x, y);
        }
    }

    /**
     * A pixel as the camera sent it: mono formats as their value (10 to 16 bits as the word), the
     * others as red, green and blue of the converted picture.
     */
    static String valueAt(Frame frame, BufferedImage image, int x, int y) {
        byte[] p = frame.pixels();
        long i = (long) y * frame.width() + x;
        switch (frame.pixelFormat()) {
            case PixelType_Gvsp_Mono8:
                return i < p.length ? String.valueOf(p[(int) i] & 0xFF) : "?";
            case PixelType_Gvsp_Mono10:
            case PixelType_Gvsp_Mono12:
            case PixelType_Gvsp_Mono14:
            case PixelType_Gvsp_Mono16:
                return 2 * i + 1 < p.length ? String.valueOf((p[(int) (2 * i)] & 0xFF) | (p[(int) (2 * i + 1)] & 0xFF) << 8) : "?";
            default:
                int rgb = image.getRGB(x, y);
                return "RGB " + (rgb >> 16 & 0xFF) + " " + (rgb >> 8 & 0xFF) + " " + (rgb & 0xFF);
        }
    }
}
