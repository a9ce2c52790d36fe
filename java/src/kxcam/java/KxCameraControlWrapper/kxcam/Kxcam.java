package KxCameraControlWrapper.kxcam;

import java.awt.image.BufferedImage;
import java.io.IOException;
import java.io.PrintWriter;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Duration;
import java.util.List;
import java.util.Map;
import java.util.concurrent.Callable;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

import javax.imageio.ImageIO;

import KxCameraControlWrapper.KxCameraControl;
import KxCameraControlWrapper.KxStatus;
import KxCameraControlWrapper.camera.Camera;
import KxCameraControlWrapper.camera.CameraException;
import KxCameraControlWrapper.camera.CameraInfo;
import KxCameraControlWrapper.camera.Feature;
import KxCameraControlWrapper.camera.Frame;
import KxCameraControlWrapper.camera.FrameGrabber;
import KxCameraControlWrapper.camera.FrameStream;
import picocli.CommandLine;
import picocli.CommandLine.Command;
import picocli.CommandLine.Option;
import picocli.CommandLine.Parameters;

/**
 * kxcam: cameras from the command line. Exit codes: 0 success, 1 a camera status (printed in
 * words) or another failure, 2 a usage error.
 */
@Command(name = "kxcam", mixinStandardHelpOptions = true, version = "kxcam 1.0.1",
         description = "Lists, inspects, configures and grabs from cameras of the camera SDK.%n"
                       + "DEV is a camera's index in 'kxcam list', its serial number or its address.",
         subcommands = {Kxcam.ListCameras.class, Kxcam.Interfaces.class, Kxcam.Info.class, Kxcam.Features.class, Kxcam.Get.class,
                        Kxcam.Set.class, Kxcam.Grab.class, Kxcam.Stats.class, Kxcam.SaveFeatures.class,
                        Kxcam.LoadFeatures.class, Kxcam.Xml.class})
public final class Kxcam implements Callable<Integer> {

    static final int FAILED = 1;
    static final int USAGE = 2;

    @CommandLine.Spec
    CommandLine.Model.CommandSpec command;

    @Override
    public Integer call() {
        throw new CommandLine.ParameterException(command.commandLine(), "name a command");
    }

    public static void main(String[] args) {
        System.exit(run(args));
    }

    static int run(String... args) {
        CommandLine cli = new CommandLine(new Kxcam());
        cli.setExecutionExceptionHandler((e, command, parsed) -> {
            PrintWriter err = command.getErr();
            if (e instanceof CameraException) {
                err.println("kxcam: " + e.getMessage());
                return FAILED;
            }
            if (e instanceof IllegalArgumentException || e instanceof UnsupportedOperationException) {
                err.println("kxcam: " + e.getMessage());
                return USAGE;
            }
            err.println("kxcam: " + e);
            return FAILED;
        });
        int exit = cli.execute(args);
        cli.getOut().flush();
        cli.getErr().flush();
        return exit;
    }

    /** A command on one camera. */
    abstract static class OnCamera implements Callable<Integer> {
        @Parameters(index = "0", paramLabel = "DEV", description = "index, serial number or address")
        String device;

        @CommandLine.Spec
        CommandLine.Model.CommandSpec command;

        PrintWriter out() {
            return command.commandLine().getOut();
        }

        @Override
        public Integer call() throws Exception {
            try (Camera camera = Camera.open(device)) {
                prepare(camera);
                return on(camera);
            }
        }

        void prepare(Camera camera) {
        }

        abstract int on(Camera camera) throws Exception;
    }

    @Command(name = "list", description = "Lists the cameras.")
    static final class ListCameras implements Callable<Integer> {
        @CommandLine.Spec
        CommandLine.Model.CommandSpec command;

        @Override
        public Integer call() {
            List<CameraInfo> cameras = Camera.list();
            PrintWriter out = command.commandLine().getOut();
            String row = "%-3s %-12s %-14s %-12s %-10s %-16s %s";
            out.println(String.format(row, "#", "transport", "serial", "model", "vendor", "address", "name"));
            for (int i = 0; i < cameras.size(); i++) {
                CameraInfo c = cameras.get(i);
                out.println(String.format(row, i, c.transport(), c.serialNumber(), c.modelName(), c.vendorName(),
                                          c.address(), c.userName()).stripTrailing());
            }
            out.println(cameras.size() + " camera(s)");
            return 0;
        }
    }

    @Command(name = "interfaces", description = "Lists the frame grabbers and the cameras behind each.")
    static final class Interfaces implements Callable<Integer> {
        @CommandLine.Spec
        CommandLine.Model.CommandSpec command;

        @Override
        public Integer call() {
            List<FrameGrabber> grabbers = Camera.interfaces();
            PrintWriter out = command.commandLine().getOut();
            String row = "%-3s %-12s %-16s %-12s %-10s %s";
            out.println(String.format(row, "#", "transport", "interface", "model", "vendor", "serial"));
            for (int i = 0; i < grabbers.size(); i++) {
                FrameGrabber g = grabbers.get(i);
                out.println(String.format(row, i, g.transport(), g.id(), g.modelName(), g.vendorName(),
                                          g.serialNumber()).stripTrailing());
                for (CameraInfo c : g.cameras())
                    out.println(String.format("    camera %s %s at %s", c.serialNumber(), c.modelName(), c.address()));
            }
            out.println(grabbers.size() + " frame grabber(s)");
            return 0;
        }
    }

    @Command(name = "info", description = "Tells what a camera is.")
    static final class Info extends OnCamera {
        @Override
        int on(Camera camera) {
            CameraInfo c = camera.info();
            PrintWriter out = out();
            out.println("serial number : " + c.serialNumber());
            out.println("model         : " + c.modelName());
            out.println("vendor        : " + c.vendorName());
            out.println("transport     : " + c.transport());
            out.println("address       : " + c.address());
            out.println("name          : " + c.userName());
            for (String name : new String[] {"DeviceVersion", "Width", "Height", "PixelFormat"})
                out.printf("%-14s: %s%n", name, valueOf(camera.feature(name)));
            out.println("SDK version   : " + KxCameraControl.KX_CC_GetSDKVersion());
            return 0;
        }
    }

    // A feature's value as text, or why there is none.
    static String valueOf(Feature f) {
        switch (f.type()) {
            case CATEGORY:
            case COMMAND:
            case REGISTER:
            case OTHER:
                return "";
            default:
                if (!f.isReadable())
                    return "(" + f.access() + ")";
                try {
                    return String.valueOf(f.get());
                } catch (CameraException e) {
                    return "(" + e.statusText() + ")";
                }
        }
    }

    @Command(name = "features", description = "Shows the feature tree with types, access and values.")
    static final class Features extends OnCamera {
        @Override
        int on(Camera camera) {
            PrintWriter out = out();
            for (Feature f : camera.features()) {
                String name = "  ".repeat(f.depth()) + f.name();
                if (f.type() == Feature.Type.CATEGORY)
                    out.println(name);
                else
                    out.println(String.format("%-36s %-11s %-3s %s", name, f.type(), f.access(), valueOf(f)).stripTrailing());
            }
            return 0;
        }
    }

    @Command(name = "get", description = "Prints a feature's value.")
    static final class Get extends OnCamera {
        @Parameters(index = "1", paramLabel = "FEATURE")
        String feature;

        @Override
        int on(Camera camera) {
            out().println(camera.feature(feature).get());
            return 0;
        }
    }

    @Command(name = "set", description = "Sets a feature's value (a command feature runs).")
    static final class Set extends OnCamera {
        @Parameters(index = "1", paramLabel = "FEATURE")
        String feature;

        @Parameters(index = "2", paramLabel = "VALUE")
        String value;

        @Override
        int on(Camera camera) {
            Feature f = camera.feature(feature);
            f.set(value);
            out().println(feature + " = " + (f.type() == Feature.Type.COMMAND ? "done" : valueOf(f)));
            return 0;
        }
    }

    /** A command that grabs, after setting the features --set names, in their order. */
    abstract static class Grabbing extends OnCamera {
        @Option(names = "--set", paramLabel = "FEATURE=VALUE", description = "set a feature first (repeatable)")
        Map<String, String> settings;

        @Option(names = "--timeout", defaultValue = "5000", paramLabel = "MS", description = "per frame (default: ${DEFAULT-VALUE})")
        long timeoutMs;

        @Override
        void prepare(Camera camera) {
            if (settings != null)
                for (Map.Entry<String, String> s : settings.entrySet())
                    camera.feature(s.getKey()).set(s.getValue());
        }
    }

    /** The image formats of grab: PNG and BMP written by Java, JPEG and TIFF by the SDK's encoder. */
    enum ImageFormat {
        png, bmp, jpg, tiff
    }

    @Command(name = "grab", description = "Grabs frames into image files DIR/SERIAL-NNNN.FORMAT.")
    static final class Grab extends Grabbing {
        @Option(names = "--count", defaultValue = "1", description = "frames to grab (default: ${DEFAULT-VALUE})")
        int count;

        @Option(names = "--out", defaultValue = ".", paramLabel = "DIR", description = "folder (default: ${DEFAULT-VALUE})")
        Path folder;

        @Option(names = "--format", defaultValue = "png", description = "${COMPLETION-CANDIDATES} (default: ${DEFAULT-VALUE})")
        ImageFormat format;

        @Option(names = "--quality", defaultValue = "90", paramLabel = "Q", description = "JPEG quality, 1 to 100 (default: ${DEFAULT-VALUE})")
        int quality;

        @Override
        int on(Camera camera) throws IOException {
            if (count < 1)
                throw new CommandLine.ParameterException(command.commandLine(), "--count must be 1 or more");
            if (quality < 1 || quality > 100)
                throw new CommandLine.ParameterException(command.commandLine(), "--quality must be 1 to 100");
            Files.createDirectories(folder);
            Progress progress = new Progress(out(), count, System.console() != null);
            for (int i = 1; i <= count; i++) {
                Frame frame = camera.grab(Duration.ofMillis(timeoutMs));
                Path file = folder.resolve(String.format("%s-%04d.%s", camera.serialNumber(), i, format));
                write(frame, file);
                progress.step(i, file);
            }
            progress.done();
            return 0;
        }

        private void write(Frame frame, Path file) throws IOException {
            switch (format) {
                case jpg:
                    frame.save(file, KxCameraControlWrapper.camera.ImageFormat.JPEG, quality);
                    return;
                case tiff:
                    frame.save(file, KxCameraControlWrapper.camera.ImageFormat.TIFF, 0);
                    return;
                default:
                    if (!ImageIO.write(writable(frame.toBufferedImage(), format), format.name(), file.toFile()))
                        throw new IOException("no " + format + " writer for " + frame.pixelFormat());
            }
        }

        // BMP takes 8-bit pixels only.
        private static BufferedImage writable(BufferedImage image, ImageFormat format) {
            if (format == ImageFormat.png || image.getType() != BufferedImage.TYPE_USHORT_GRAY)
                return image;
            BufferedImage grey = new BufferedImage(image.getWidth(), image.getHeight(), BufferedImage.TYPE_BYTE_GRAY);
            grey.getGraphics().drawImage(image, 0, 0, null);
            return grey;
        }
    }

    @Command(name = "stats", description = "Streams frames, then shows the stream's and the transport's statistics.")
    static final class Stats extends Grabbing {
        @Option(names = "--count", defaultValue = "10", description = "frames to stream (default: ${DEFAULT-VALUE})")
        int count;

        @Override
        int on(Camera camera) throws InterruptedException {
            if (count < 1)
                throw new CommandLine.ParameterException(command.commandLine(), "--count must be 1 or more");
            CountDownLatch arrived = new CountDownLatch(count);
            FrameStream stream = camera.stream(frame -> arrived.countDown());
            boolean all;
            try {
                all = arrived.await(timeoutMs * count, TimeUnit.MILLISECONDS);
            } finally {
                stream.close();
            }
            // Read once the stream stopped, so that its counts and the transport's cover the same frames.
            if (!all)
                throw new CameraException(KxStatus.KXCC_E_NO_DATA, "stream " + count + " frames from "
                                          + camera.serialNumber() + " (" + stream + ")");
            PrintWriter out = out();
            out.printf("%-24s: %s%n", "stream", stream);
            out.printf("%-24s: %s%n", "transport", camera.info().transport());
            out.print(camera.transportStatistics());
            return 0;
        }
    }

    /** A bar redrawn in place on a terminal; a line per file otherwise. */
    static final class Progress {
        private static final int WIDTH = 30;
        private final PrintWriter out;
        private final int total;
        private final boolean terminal;

        Progress(PrintWriter out, int total, boolean terminal) {
            this.out = out;
            this.total = total;
            this.terminal = terminal;
        }

        void step(int done, Path file) {
            if (terminal) {
                int filled = done * WIDTH / total;
                out.printf("\r[%s%s] %d/%d %s", "#".repeat(filled), ".".repeat(WIDTH - filled), done, total,
                           file.getFileName());
            } else {
                out.println("saved " + file);
            }
            out.flush();
        }

        void done() {
            if (terminal)
                out.println();
            out.println(total + " frame(s) saved");
        }
    }

    @Command(name = "save-features", description = "Saves the camera's features to a file.")
    static final class SaveFeatures extends OnCamera {
        @Parameters(index = "1", paramLabel = "FILE")
        Path file;

        @Override
        int on(Camera camera) {
            camera.saveFeatures(file);
            out().println("saved " + file);
            return 0;
        }
    }

    @Command(name = "load-features", description = "Restores the camera's features from a file.")
    static final class LoadFeatures extends OnCamera {
        @Parameters(index = "1", paramLabel = "FILE")
        Path file;

        @Override
        int on(Camera camera) {
            List<Feature.NotRestored> failed = camera.loadFeatures(file);
            for (Feature.NotRestored f : failed)
                command.commandLine().getErr().println("not restored: " + f);
            out().println(failed.isEmpty() ? "restored every feature of " + file
                                           : failed.size() + " feature(s) not restored from " + file);
            return failed.isEmpty() ? 0 : FAILED;
        }
    }

    @Command(name = "xml", description = "Prints the camera's GenICam description.")
    static final class Xml extends OnCamera {
        @Override
        int on(Camera camera) {
            out().print(camera.xml());
            return 0;
        }
    }
}
