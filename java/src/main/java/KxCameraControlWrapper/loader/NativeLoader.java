package KxCameraControlWrapper.loader;

import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Function;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Loads the native libraries of the Java API; {@code KxCameraControl} calls it when it loads.
 *
 * <p>Where from, in this order:
 * <ol>
 * <li>a folder of {@code java.library.path} that holds {@code libKxCameraControlWrapper.so} and,
 * beside it, {@code libKxCameraControl.so};</li>
 * <li>the jar: the libraries of this platform ({@code natives/linux-x86_64/} or
 * {@code natives/linux-x86/}) are extracted once into a folder of the user's own,
 * {@code ~/.cache/kx-camera-control/} ({@code $XDG_CACHE_HOME} when set), or, when that cannot be
 * had (a home that is not writable, say), {@code kx-camera-control-UID/} in {@code java.io.tmpdir};
 * or only into the folder the system property {@value #CACHE_PROPERTY} names. The libraries go
 * under a name made of the content's hash. That folder must be the user's own, and every folder
 * above it, up to {@code /}, the user's or root's and writable by no one else unless it is sticky
 * (as {@code /tmp}), like OpenSSH's StrictModes;
 * otherwise another user could put libraries of their own in the cache. The folders and each
 * library's hash are checked again just before it loads, and the SDK checks its Aravis module
 * the same way when it loads it;</li>
 * <li>else an {@link UnsatisfiedLinkError} names the library, every place tried and why each failed,
 * such as a 32-bit library offered to a 64-bit JVM, or a library the natives need that the system
 * lacks, and what to do.</li>
 * </ol>
 *
 * <p>A library whose header shows another word size or machine than the JVM's is never handed to
 * the JVM.
 *
 * <p>The system property {@value #SDK_PROPERTY} chooses the camera SDK: {@code emulator} for the
 * emulator in the jar, or a folder that holds the vendor's {@code libKxCameraControl.so}. Unset,
 * the SDK beside the wrapper is used (for the jar, its emulator). The SDK is loaded by its
 * absolute path before the wrapper, whose dependency the dynamic linker then meets with it,
 * matching it by its SONAME: when the chosen library names itself otherwise, a warning on the
 * standard error says which library the wrapper uses instead.
 */
public final class NativeLoader {
    /** The Java API's native library. */
    public static final String WRAPPER = "libKxCameraControlWrapper.so";
    /** The camera SDK, or its emulator, under the name the wrapper depends on. */
    public static final String SDK = "libKxCameraControl.so";
    /** The emulator's control library for Java, beside the emulator. */
    public static final String EMULATOR_CONTROL = "libKxEmulatorJni.so";
    /** The system property that chooses the SDK: {@code emulator} or a folder. */
    public static final String SDK_PROPERTY = "kx.sdk";
    /** The system property that names the base folder of the extracted libraries. */
    public static final String CACHE_PROPERTY = "kx.cache.dir";

    /** The SDK's Aravis module, which the SDK loads from its own folder when asked to. */
    public static final String ARAVIS_MODULE = "libKxAravis.so";

    private static final String[] JAR_LIBRARIES = {WRAPPER, SDK, EMULATOR_CONTROL, ARAVIS_MODULE};

    /** What the loader loaded, and from where. */
    public static final class Loaded {
        private final String source;
        private final Path wrapper;
        private final Path sdk;
        private final Path sdkInUse;
        private final NativeCache.Extracted extracted;

        Loaded(String source, Path wrapper, Path sdk, Path sdkInUse, NativeCache.Extracted extracted) {
            this.source = source;
            this.wrapper = wrapper;
            this.sdk = sdk;
            this.sdkInUse = sdkInUse;
            this.extracted = extracted;
        }

        /** @return "java.library.path", or "jar" when the libraries came from the jar */
        public String source() {
            return source;
        }

        /** @return the wrapper library that was loaded */
        public Path wrapper() {
            return wrapper;
        }

        /** @return the SDK library that was chosen and loaded first */
        public Path sdk() {
            return sdk;
        }

        /** @return the SDK library the wrapper links, which differs from {@link #sdk()} only with a SONAME of its own */
        public Path sdkInUse() {
            return sdkInUse;
        }

        @Override
        public String toString() {
            return "wrapper " + wrapper + " (from " + source + "), SDK " + sdkInUse;
        }
    }

    /** Where the loader looks; the JVM's own settings, or a test's. */
    static final class Places {
        final List<Path> libraryPath;
        final Function<String, InputStream> resources;
        final List<Path> cacheBases;
        final String sdkChoice;

        /** The libraries of the jar go into the first of {@code cacheBases} that is fit for them. */
        Places(List<Path> libraryPath, Function<String, InputStream> resources, List<Path> cacheBases,
               String sdkChoice) {
            this.libraryPath = libraryPath;
            this.resources = resources;
            this.cacheBases = cacheBases;
            this.sdkChoice = sdkChoice == null || sdkChoice.isEmpty() ? null : sdkChoice;
        }

        static Places ofJvm() {
            List<Path> path = new ArrayList<>();
            for (String dir : System.getProperty("java.library.path", "").split(File.pathSeparator))
                if (!dir.isEmpty())
                    path.add(Paths.get(dir).toAbsolutePath());
            String base = System.getProperty(CACHE_PROPERTY);
            List<Path> bases = base != null ? List.of(Paths.get(base).toAbsolutePath())
                                            : List.of(NativeCache.defaultBase(), NativeCache.temporaryBase());
            return new Places(path, NativeLoader.class.getClassLoader()::getResourceAsStream, bases,
                              System.getProperty(SDK_PROPERTY));
        }
    }

    private static Loaded loaded;

    private NativeLoader() {
    }

    /**
     * Loads the SDK and the wrapper once per JVM.
     *
     * @return what was loaded
     * @throws UnsatisfiedLinkError naming every place tried and why each failed
     */
    public static synchronized Loaded load() {
        if (loaded == null)
            loaded = load(Places.ofJvm());
        return loaded;
    }

    /**
     * Loads a library that stands beside the SDK in use, such as {@link #EMULATOR_CONTROL}.
     *
     * @param name the library's file name
     * @return its path
     * @throws UnsatisfiedLinkError when there is none beside the SDK or it does not load
     */
    public static synchronized Path loadBesideSdk(String name) {
        Loaded l = load();
        Path file = l.sdkInUse.resolveSibling(name);
        if (!Files.isRegularFile(file))
            throw new UnsatisfiedLinkError("no " + name + " beside the SDK " + l.sdkInUse);
        try {
            if (l.extracted != null && l.extracted.folder.equals(file.getParent()))
                l.extracted.verified(name);
        } catch (IOException e) {
            throw new UnsatisfiedLinkError(e.getMessage());
        }
        System.load(file.toString());
        return file;
    }

    /** The platform's folder in the jar: linux-x86_64 or linux-x86. */
    static String platform() {
        return "linux-" + (jvmBits() == 64 ? "x86_64" : "x86");
    }

    static int jvmBits() {
        String model = System.getProperty("sun.arch.data.model", "");
        if (model.equals("32") || model.equals("64"))
            return Integer.parseInt(model);
        return System.getProperty("os.arch", "").contains("64") ? 64 : 32;
    }

    private static String jvmWords() {
        return "this " + jvmBits() + "-bit JVM (" + platform() + ", os.arch " + System.getProperty("os.arch") + ")";
    }

    static Loaded load(Places places) {
        List<String> tried = new ArrayList<>();
        List<String> advice = new ArrayList<>();
        boolean jarLacksNatives = false;
        Path chosenSdk = null;
        if (places.sdkChoice != null && !places.sdkChoice.equals("emulator")) {
            chosenSdk = Paths.get(places.sdkChoice).toAbsolutePath().resolve(SDK);
            if (!Files.isRegularFile(chosenSdk))
                throw new UnsatisfiedLinkError(SDK_PROPERTY + "=" + places.sdkChoice + " names a folder without " + SDK
                                               + " (" + chosenSdk + ")");
        }
        boolean emulatorChosen = "emulator".equals(places.sdkChoice);
        NativeCache.Extracted extracted = null;
        String extractFailure = null;
        for (Path dir : places.libraryPath) {
            Path wrapper = dir.resolve(WRAPPER);
            String where = wrapper + " (java.library.path)";
            if (!Files.isRegularFile(wrapper)) {
                tried.add(where + ": not there");
                continue;
            }
            Path sdk = chosenSdk != null ? chosenSdk : dir.resolve(SDK);
            try {
                if (emulatorChosen) {
                    extracted = extracted != null ? extracted : extract(places);
                    if (extracted == null)
                        throw new IOException(SDK_PROPERTY + "=emulator, but the jar holds no emulator");
                    sdk = extracted.verified(SDK);
                } else if (!Files.isRegularFile(sdk)) {
                    tried.add(where + ": no " + SDK + " beside it");
                    continue;
                }
                return loadPair(sdk, wrapper, "java.library.path", extracted);
            } catch (IOException | UnsatisfiedLinkError e) {
                tried.add(where + ": " + e.getMessage());
                addOnce(advice, e);
            }
        }
        String inJar = "natives/" + platform() + "/ in the jar";
        try {
            extracted = extracted != null ? extracted : extract(places);
            if (extracted == null) {
                String others = otherPlatformsIn(places);
                tried.add(inJar + ": not there" + others);
                addOnce(advice, others.isEmpty() ? null : WRONG_PLATFORM_ADVICE);
                jarLacksNatives = others.isEmpty();
            } else {
                Path sdk = chosenSdk != null ? chosenSdk : extracted.verified(SDK);
                return loadPair(sdk, extracted.verified(WRAPPER), "jar", extracted);
            }
        } catch (IOException | UnsatisfiedLinkError e) {
            extractFailure = e.getMessage();
            tried.add(inJar + ": " + extractFailure);
            addOnce(advice, e);
        }
        StringBuilder message = new StringBuilder("cannot load " + WRAPPER + " into " + jvmWords() + ". Tried:");
        for (String t : tried)
            message.append("\n  ").append(t);
        if (advice.isEmpty() && jarLacksNatives)
            advice.add("Take the jar that holds the natives of " + platform() + " (the Maven artifact of classifier "
                       + platform() + "), or put the folder that holds " + WRAPPER + " and " + SDK
                       + " on java.library.path.");
        for (String a : advice)
            message.append("\n").append(a);
        throw new UnsatisfiedLinkError(message.toString());
    }

    private static final String WRONG_PLATFORM_ADVICE =
        "Use the jar of this platform (linux-x86_64 for a 64-bit JVM, linux-x86 for a 32-bit one), or put the"
        + " folder that holds " + WRAPPER + " and " + SDK + " of this platform on java.library.path.";

    private static void addOnce(List<String> advice, String a) {
        if (a != null && !advice.contains(a))
            advice.add(a);
    }

    private static void addOnce(List<String> advice, Throwable failure) {
        if (failure instanceof Refused)
            addOnce(advice, ((Refused) failure).advice);
    }

    /** A library that cannot load for a reason that tells the user what to do. */
    static final class Refused extends UnsatisfiedLinkError {
        private static final long serialVersionUID = 1L;
        final String advice;

        Refused(String message, String advice) {
            super(message);
            this.advice = advice;
        }
    }

    private static String otherPlatformsIn(Places places) {
        List<String> found = new ArrayList<>();
        for (String platform : new String[] {"linux-x86_64", "linux-x86"}) {
            try (InputStream in = places.resources.apply("natives/" + platform + "/" + WRAPPER)) {
                if (in != null)
                    found.add(platform);
            } catch (IOException e) {
                // unreadable counts as absent
            }
        }
        return found.isEmpty() ? "" : " (this jar holds the natives of " + String.join(", ", found) + ")";
    }

    // Into the first base folder that is fit; when none is, the message says why each was refused.
    private static NativeCache.Extracted extract(Places places) throws IOException {
        List<String> refused = new ArrayList<>();
        for (Path base : places.cacheBases) {
            try {
                return NativeCache.extract(places.resources, "natives/" + platform() + "/", JAR_LIBRARIES, 2, base,
                                           platform());
            } catch (IOException e) {
                if (places.cacheBases.size() == 1)
                    throw e;
                refused.add(e.getMessage());
            }
        }
        throw new IOException("no folder of this user's own to extract them into:\n    " + String.join("\n    ", refused));
    }

    // The SDK first, by its absolute path, so that it meets the wrapper's dependency.
    private static Loaded loadPair(Path sdk, Path wrapper, String source, NativeCache.Extracted extracted) {
        loadOne(sdk);
        loadOne(wrapper);
        ElfFile elf = ElfFile.read(sdk);
        String soname = elf != null ? elf.soname() : null;
        Path inUse = sdk;
        if (soname != null && !soname.equals(SDK)) {
            inUse = MappedLibraries.otherThan(SDK, sdk);
            System.err.println("KxCameraControlWrapper: " + sdk + " names itself " + soname + " (its SONAME), not " + SDK
                               + ", so the wrapper, which needs " + SDK + ", uses "
                               + (inUse != null ? inUse : "no library of that name") + " instead");
            if (inUse == null)
                inUse = sdk;
        }
        return new Loaded(source, wrapper, sdk, inUse, extracted);
    }

    // A library of another word size or machine is refused before the JVM sees it: the JVM would
    // fail with a terse message of the dynamic loader, and HotSpot warns falsely about its stack first.
    private static void loadOne(Path library) {
        String what = library.getFileName() + " at " + library + ": ";
        if (Files.isReadable(library)) {
            ElfFile elf = ElfFile.read(library);
            if (elf == null)
                throw new Refused(what + "not a shared library (no ELF header)", WRONG_PLATFORM_ADVICE);
            int wanted = jvmMachine();
            if (elf.bits != jvmBits() || (wanted >= 0 && elf.machine != wanted))
                throw new Refused(what + "it is a " + elf.describe() + " library, but " + jvmWords() + " needs a "
                                      + ElfFile.describe(jvmBits(), wanted) + " one",
                                  WRONG_PLATFORM_ADVICE);
        }
        try {
            System.load(library.toString());
        } catch (UnsatisfiedLinkError e) {
            throw explain(what, library, e.getMessage());
        }
    }

    /** The ELF machine of this JVM, or -1 for one this loader does not know. */
    static int jvmMachine() {
        switch (System.getProperty("os.arch", "")) {
            case "amd64":
            case "x86_64":
                return ElfFile.MACHINE_X86_64;
            case "x86":
            case "i386":
            case "i486":
            case "i586":
            case "i686":
                return ElfFile.MACHINE_I386;
            case "aarch64":
                return ElfFile.MACHINE_AARCH64;
            default:
                return -1;
        }
    }

    // What the dynamic loader says of a library of the JVM's kind (after the library's own path, as
    // "libdep.so.1: cannot open shared object file: ..." or "/lib/.../libc.so.6: version `GLIBC_2.34'
    // not found (required by ...)"), in words, with what to do.
    static UnsatisfiedLinkError explain(String what, Path library, String error) {
        String rest = error != null && error.startsWith(library + ": ") ? error.substring(library.toString().length() + 2)
                                                                        : String.valueOf(error);
        Matcher m = DEPENDENCY.matcher(rest);
        if (!m.matches())
            return new UnsatisfiedLinkError(what + rest);
        String path = m.group(1);
        String name = path.substring(path.lastIndexOf('/') + 1);
        String detail = m.group(2);
        if (name.equals(library.getFileName().toString()))
            return new UnsatisfiedLinkError(what + rest);
        Matcher version = VERSION.matcher(detail);
        if (version.matches())
            return new Refused(what + "it needs " + version.group(1) + " of " + name + ", and this system's " + path
                                   + " is older",
                               "Update the system's " + name + " to one that provides " + version.group(1)
                                   + ", or use natives built for an older system.");
        if (detail.startsWith("cannot open shared object file"))
            return new Refused(what + "it needs " + name + ", which this system lacks (" + detail + ")",
                               "Install " + name + ": the natives need it from the system.");
        return new Refused(what + "it needs " + name + ", and the dynamic loader cannot load " + path + " (" + detail
                               + ")",
                           "Install " + name + " again (a sound copy for this platform): the natives need it from"
                               + " the system.");
    }

    private static final Pattern DEPENDENCY = Pattern.compile("([^\\s:]*lib[^/\\s:]*\\.so[^/\\s:]*): (.*)", Pattern.DOTALL);
    private static final Pattern VERSION = Pattern.compile("version `([^']+)' not found.*", Pattern.DOTALL);
}
