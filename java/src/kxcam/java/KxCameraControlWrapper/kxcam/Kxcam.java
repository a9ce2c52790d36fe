package KxCameraControlWrapper.kxcam;

import java.awt.image.BufferedImage;
import java.io.BufferedOutputStream;
import java.io.FileDescriptor;
import java.io.FileOutputStream;
import java.io.FilterOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.io.OutputStreamWriter;
import java.io.PrintWriter;
import java.nio.channels.Channels;
import java.nio.channels.FileChannel;
import java.nio.charset.Charset;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.NotDirectoryException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.security.SecureRandom;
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
 * words) or another failure, 2 a usage error. Each failure is one line on the standard error, in
 * words; a failed write of the standard output is one of them, told when the command ends.
 */
// Inherited: every command has --help and --version, which need none of its parameters.
@Command(name = "kxcam", mixinStandardHelpOptions = true, scope = CommandLine.ScopeType.INHERIT, version = "kxcam 1.0.1",
         description = "Lists, inspects, configures and grabs from cameras of the camera SDK.%n"
                       + "DEV is a camera's index in 'kxcam list', its serial number or its address.",
         subcommands = {Kxcam.ListCameras.class, Kxcam.Interfaces.class, Kxcam.Info.class, Kxcam.Features.class, Kxcam.Get.class,
                        Kxcam.Set.class, Kxcam.Grab.class, Kxcam.Stats.class, Kxcam.View.class, Kxcam.SaveFeatures.class,
                        Kxcam.LoadFeatures.class, Kxcam.Xml.class})
public final class Kxcam implements Callable<Integer> {

    static final int FAILED = 1;
    static final int USAGE = 2;

    @CommandLine.Spec
    CommandLine.Model.CommandSpec command;

    // Read by the natives as they load, which is after the command line is read.
    @Option(names = {"-v", "--verbose"}, scope = CommandLine.ScopeType.INHERIT,
            description = "print the diagnostic trace and the SDK's module messages on stderr (as KX_TRACE=1 does)")
    void verbose(boolean on) {
        if (on)
            System.setProperty("kx.trace", "true");
    }

    @Override
    public Integer call() {
        throw new CommandLine.ParameterException(command.commandLine(), "name a command");
    }

    public static void main(String[] args) {
        System.exit(run(args));
    }

    static int run(String... args) {
        CommandLine cli = new CommandLine(new Kxcam());
        CheckedOutput stdout = new CheckedOutput(new FileOutputStream(FileDescriptor.out));
        cli.setOut(new PrintWriter(new OutputStreamWriter(stdout, stdoutCharset()), true));
        cli.setExecutionExceptionHandler((e, command, parsed) -> {
            command.getErr().println("kxcam: " + inWords(e));
            return e instanceof IllegalArgumentException || e instanceof UnsupportedOperationException ? USAGE
                                                                                                          : FAILED;
        });
        int exit = cli.execute(args);
        cli.getOut().flush();
        if (stdout.failure != null) {
            cli.getErr().println("kxcam: write the output: " + reason(stdout.failure));
            if (exit == 0)
                exit = FAILED;
        }
        cli.getErr().flush();
        return exit;
    }

    // As picocli encodes its own standard output.
    private static Charset stdoutCharset() {
        String name = System.getProperty("sun.stdout.encoding");
        try {
            return name != null ? Charset.forName(name) : Charset.defaultCharset();
        } catch (IllegalArgumentException e) {
            return Charset.defaultCharset();
        }
    }

    /** A failure told in words, for the one line kxcam prints about it. */
    static final class Failure extends RuntimeException {
        private static final long serialVersionUID = 1L;

        Failure(String what, IOException cause) {
            super(what + ": " + reason(cause), cause);
        }

        Failure(String message) {
            super(message);
        }
    }

    // The standard output, which remembers why the first write failed (PrintWriter keeps only that
    // one did) and drops what comes after it, so that the command ends as it would and the failure
    // is told once, at its end.
    static final class CheckedOutput extends FilterOutputStream {
        IOException failure;

        CheckedOutput(OutputStream out) {
            super(out);
        }

        @Override
        public void write(byte[] b, int off, int len) {
            if (failure != null)
                return;
            try {
                out.write(b, off, len);
            } catch (IOException e) {
                failure = e;
            }
        }

        @Override
        public void write(int b) {
            write(new byte[] {(byte) b}, 0, 1);
        }

        @Override
        public void flush() {
            if (failure != null)
                return;
            try {
                out.flush();
            } catch (IOException e) {
                failure = e;
            }
        }
    }

    static String inWords(Exception e) {
        if (e instanceof IOException)
            return reason((IOException) e);
        String message = e.getMessage();
        return message != null ? message : e.getClass().getSimpleName();
    }

    // What went wrong with a file, as the system says it.
    static String reason(IOException e) {
        if (e instanceof NoSuchFileException)
            return "no such file or folder";
        if (e instanceof AccessDeniedException)
            return "permission denied";
        if (e instanceof NotDirectoryException)
            return "not a folder";
        if (e instanceof FileAlreadyExistsException)
            return "it exists and is no folder";
        String reason = e instanceof FileSystemException ? ((FileSystemException) e).getReason() : e.getMessage();
        if (reason == null || reason.isEmpty())
            return e.getClass().getSimpleName();
        return Character.toLowerCase(reason.charAt(0)) + reason.substring(1);
    }

    /**
     * Makes a folder and those above it, or fails saying what is wrong: a system that answers "no
     * such file" for a folder that exists (such as /proc, which takes no new folder) is told so.
     */
    static void makeFolder(Path folder) {
        try {
            Files.createDirectories(folder);
        } catch (NoSuchFileException e) {
            Path existing = folder.toAbsolutePath();
            while (existing != null && !Files.exists(existing))
                existing = existing.getParent();
            if (existing != null && Files.isDirectory(existing))
                throw new Failure("make the folder " + folder + ": " + existing + " takes no new folder (the system says: "
                                  + reason(e) + ")");
            throw new Failure("make the folder " + folder, e);
        } catch (FileAlreadyExistsException e) {
            throw new Failure("make the folder " + folder + ": " + e.getFile() + " is a file, not a folder");
        } catch (IOException e) {
            throw new Failure("make the folder " + folder, e);
        }
    }

    private static final SecureRandom RANDOM = new SecureRandom();

    /** What writes a file's content. */
    interface Content {
        void writeTo(OutputStream out) throws IOException;
    }

    /**
     * Writes a file whole or not at all: into a new file of a short name in the target's folder
     * (whatever the target's own length), then renamed over the target once complete and on disk.
     * A failure leaves the target as it was and removes the new file; a link at the target is
     * replaced, never written through.
     */
    static void writeWhole(Path target, Content content) throws IOException {
        Path folder = target.toAbsolutePath().getParent();
        Path temporary = null;
        FileChannel channel = null;
        while (channel == null) {
            temporary = folder.resolve(String.format(".kxcam-%010x.tmp", RANDOM.nextLong() & 0xFFFFFFFFFFL));
            try {
                channel = FileChannel.open(temporary, StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE);
            } catch (FileAlreadyExistsException taken) {
                // another name
            }
        }
        boolean renamed = false;
        try {
            try (FileChannel written = channel) {
                OutputStream out = new BufferedOutputStream(Channels.newOutputStream(written));
                content.writeTo(out);
                out.flush();
                written.force(true);
            }
            Files.move(temporary, target, StandardCopyOption.ATOMIC_MOVE);
            renamed = true;
        } finally {
            if (!renamed)
                removeQuietly(temporary);
        }
    }

    // Removes the file kxcam made, keeping the failure that is being told.
    private static void removeQuietly(Path made) {
        try {
            Files.deleteIfExists(made);
        } catch (IOException e) {
            // the failure already on its way says more than this one
        }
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
            validate();
            try (Camera camera = Camera.open(device)) {
                prepare(camera);
                return on(camera);
            }
        }

        /** Refuses bad options with a usage error before the camera is opened. */
        void validate() {
        }

        void usage(String message) {
            throw new CommandLine.ParameterException(command.commandLine(), message);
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

    @Command(name = "set", description = {"Sets a feature's value (a command feature runs).",
        "A virtual camera keeps the value only while this kxcam runs: each process has an emulator of its own, so a "
            + "later 'kxcam get' shows the old value. Give settings to the command that needs them instead, as "
            + "'kxcam grab DEV --set FEATURE=VALUE'. A real camera keeps the value until it is reset or powered off."})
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
        void validate() {
            if (timeoutMs < 0)
                usage("--timeout must be 0 or more milliseconds");
        }

        @Override
        void prepare(Camera camera) {
            if (settings != null)
                for (Map.Entry<String, String> s : settings.entrySet())
                    camera.feature(s.getKey()).set(s.getValue());
        }
    }

    /**
     * An image format of grab, named as {@link Frame#save(Path)} names it (png, bmp, jpg or jpeg,
     * tiff or tif), the name given being the files' extension: PNG and BMP written by Java, JPEG and
     * TIFF by the SDK's encoder.
     */
    static final class OutputFormat {
        final KxCameraControlWrapper.camera.ImageFormat format;
        final String extension;

        OutputFormat(String name) {
            try {
                format = KxCameraControlWrapper.camera.ImageFormat.of(name);
            } catch (IllegalArgumentException e) {
                throw new CommandLine.TypeConversionException(e.getMessage());
            }
            extension = name.toLowerCase(java.util.Locale.ROOT);
        }

        @Override
        public String toString() {
            return extension;
        }
    }

    static final class FormatName implements CommandLine.ITypeConverter<OutputFormat> {
        @Override
        public OutputFormat convert(String name) {
            return new OutputFormat(name);
        }
    }

    @Command(name = "grab", description = "Grabs frames into image files DIR/SERIAL-NNNN.FORMAT.")
    static final class Grab extends Grabbing {
        @Option(names = "--count", defaultValue = "1", description = "frames to grab (default: ${DEFAULT-VALUE})")
        int count;

        @Option(names = "--out", defaultValue = ".", paramLabel = "DIR", description = "folder (default: ${DEFAULT-VALUE})")
        Path folder;

        @Option(names = "--format", defaultValue = "png", converter = FormatName.class, paramLabel = "FORMAT",
                description = "png, bmp, jpg or jpeg, tiff or tif (default: ${DEFAULT-VALUE})")
        OutputFormat format;

        @Option(names = "--quality", defaultValue = "90", paramLabel = "Q", description = "JPEG quality, 1 to 100 (default: ${DEFAULT-VALUE})")
        int quality;

        @Override
        void validate() {
            super.validate();
            if (count < 1)
                usage("--count must be 1 or more");
            if (quality < 1 || quality > 100)
                usage("--quality must be 1 to 100");
        }

        @Override
        int on(Camera camera) {
            makeFolder(folder);
            ImageIO.setUseCache(false);  // no cache file elsewhere: the image is written where it is named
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

        private void write(Frame frame, Path file) {
            switch (format.format) {
                case JPEG:
                    frame.save(file, format.format, quality);
                    return;
                case TIFF:
                    frame.save(file, format.format, 0);
                    return;
                default:
                    String writer = format.format.extension();
                    BufferedImage image = writable(frame.toBufferedImage(), format.format);
                    try {
                        writeWhole(file, out -> {
                            if (!ImageIO.write(image, writer, out))
                                throw new Failure("no " + writer + " writer for " + frame.pixelFormat());
                        });
                    } catch (IOException e) {
                        throw new Failure("write " + file, e);
                    }
            }
        }

        // BMP takes 8-bit pixels only.
        private static BufferedImage writable(BufferedImage image, KxCameraControlWrapper.camera.ImageFormat format) {
            if (format == KxCameraControlWrapper.camera.ImageFormat.PNG || image.getType() != BufferedImage.TYPE_USHORT_GRAY)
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
        void validate() {
            super.validate();
            if (count < 1)
                usage("--count must be 1 or more");
        }

        @Override
        int on(Camera camera) throws InterruptedException {
            CountDownLatch arrived = new CountDownLatch(count);
            FrameStream stream = camera.stream(frame -> arrived.countDown());
            // A time-out per frame of any size: the product saturates rather than going negative.
            long total = timeoutMs > Long.MAX_VALUE / count ? Long.MAX_VALUE : timeoutMs * count;
            boolean all;
            try {
                all = arrived.await(total, TimeUnit.MILLISECONDS);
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
            try {
                out.print(camera.transportStatistics());
            } catch (CameraException e) {
                if (e.status() != KxStatus.KXCC_E_NOT_SUPPORTED)
                    throw e;
                // Only GigE and USB3 cameras count their transport: the stream's counts are all there is.
                out.printf("%-24s: none (the SDK counts them for GigE and USB3 cameras only)%n", "transport statistics");
            }
            return 0;
        }
    }

    @Command(name = "view", description = {"Shows the camera's frames in a window as they come.", "Mono frames in grey, "
        + "the others in colour through the SDK's conversion, with the frame, the frames per second, the frames "
        + "dropped and the pixel value under the pointer.",
        "Closing the window, Escape or q ends it; it then prints what it showed."})
    static final class View extends Grabbing {
        @Override
        int on(Camera camera) throws InterruptedException {
            out().println(new LiveView(camera, timeoutMs).run());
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
            // The SDK's status for these would not say what is wrong with the name.
            if (Files.isDirectory(file))
                throw new Failure("save the features of " + camera.serialNumber() + " to " + file + ": it is a folder");
            Path folder = file.toAbsolutePath().getParent();
            if (!Files.isDirectory(folder))
                throw new Failure("save the features of " + camera.serialNumber() + " to " + file + ": no folder "
                                  + folder);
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
            if (!Files.isRegularFile(file))
                throw new Failure("load the features of " + camera.serialNumber() + " from " + file + ": "
                                  + (Files.isDirectory(file) ? "it is a folder" : "no such file"));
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
