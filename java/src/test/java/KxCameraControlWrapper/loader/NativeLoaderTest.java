package KxCameraControlWrapper.loader;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.io.ByteArrayInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.attribute.PosixFilePermissions;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.function.Function;
import java.util.stream.Collectors;
import java.util.stream.Stream;

import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

import KxCameraControlWrapper.KxCameraControl;

/**
 * The loader's three ways: the libraries on java.library.path, the jar's libraries extracted into
 * a cache of the user's own, and the error that names what is missing. A load happens once per JVM,
 * so the tests that load from the jar run {@link LoaderProbe} in JVMs of their own on the
 * distribution folder's jar (system property {@code kx.dist.dir}).
 */
class NativeLoaderTest {

    @TempDir
    Path temp;

    private static Path distDir() {
        String dir = System.getProperty("kx.dist.dir");
        assertNotNull(dir, "set -Dkx.dist.dir to the distribution folder of this target");
        return Paths.get(dir);
    }

    /** A JVM like this one running the probe on the distribution jar. */
    private static ProcessBuilder probe(String... properties) throws Exception {
        return probe(List.of(properties), List.of());
    }

    private static ProcessBuilder probe(List<String> properties, List<String> arguments) throws Exception {
        Path tests = Paths.get(LoaderProbe.class.getProtectionDomain().getCodeSource().getLocation().toURI());
        List<String> command = new ArrayList<>();
        command.add(Paths.get(System.getProperty("java.home"), "bin", "java").toString());
        command.addAll(properties);
        command.addAll(List.of("-cp", distDir().resolve("KxCameraControlWrapper.jar") + ":" + tests,
                               LoaderProbe.class.getName()));
        command.addAll(arguments);
        return new ProcessBuilder(command).redirectErrorStream(true);
    }

    private static Map<String, List<String>> finish(Process p) throws Exception {
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), out);
        return out.lines().filter(l -> l.contains(": "))
            .collect(Collectors.groupingBy(l -> l.substring(0, l.indexOf(": ")),
                                           Collectors.mapping(l -> l.substring(l.indexOf(": ") + 2), Collectors.toList())));
    }

    @Test
    void loadsFromTheLibraryPathWithTheSdkBesideTheWrapper() {
        KxCameraControl.KX_CC_GetSDKVersion();
        NativeLoader.Loaded loaded = NativeLoader.load();
        assertEquals("java.library.path", loaded.source());
        Path folder = loaded.wrapper().getParent();
        assertTrue(List.of(System.getProperty("java.library.path").split(":")).stream()
                       .anyMatch(d -> Paths.get(d).toAbsolutePath().equals(folder)), folder.toString());
        assertEquals(folder.resolve(NativeLoader.SDK), loaded.sdk());
        assertEquals(loaded.sdk(), loaded.sdkInUse());
    }

    @Test
    void extractsFromTheJarIntoAnEmptyCacheOnceForTwoJvmsAtOnce() throws Exception {
        Path cache = temp.resolve("cache");
        Path empty = Files.createDirectory(temp.resolve("no-libraries"));
        String[] settings = {"-Dkx.cache.dir=" + cache, "-Djava.library.path=" + empty};
        Process first = probe(settings).start();
        Process second = probe(settings).start();
        for (Map<String, List<String>> out : List.of(finish(first), finish(second))) {
            assertEquals(List.of("jar"), out.get("source"));
            Path folder = Paths.get(out.get("wrapper").get(0)).getParent();
            assertEquals(cache, folder.getParent());
            assertEquals(List.of(folder.resolve(NativeLoader.SDK).toString()), out.get("mapped"));
            assertEquals(List.of("controls work"), out.get("emulator"));
        }
        List<Path> folders;
        try (Stream<Path> s = Files.list(cache)) {
            folders = s.collect(Collectors.toList());
        }
        assertEquals(1, folders.size(), folders.toString());
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(cache)));
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(folders.get(0))));
        List<String> files;
        try (Stream<Path> s = Files.list(folders.get(0))) {
            files = s.map(f -> f.getFileName().toString()).sorted().collect(Collectors.toList());
        }
        assertTrue(files.stream().noneMatch(f -> f.startsWith(".")), "temporary files left: " + files);
        List<String> libraries =
                List.of(NativeLoader.WRAPPER, NativeLoader.SDK, NativeLoader.EMULATOR_CONTROL, NativeLoader.ARAVIS_MODULE);
        assertEquals(libraries.stream().sorted().collect(Collectors.toList()), files);
        for (String lib : libraries)
            assertArrayEquals(Files.readAllBytes(distDir().resolve(lib)), Files.readAllBytes(folders.get(0).resolve(lib)),
                              lib);
    }

    @Test
    void sdkPropertyLoadsTheSdkOfAFolderBeforeTheWrapper() throws Exception {
        Path vendor = Files.createDirectory(temp.resolve("vendor"));
        Files.copy(distDir().resolve(NativeLoader.SDK), vendor.resolve(NativeLoader.SDK));
        Map<String, List<String>> out = finish(probe("-Dkx.sdk=" + vendor, "-Djava.library.path=" + distDir(),
                                                      "-Dkx.cache.dir=" + temp.resolve("cache")).start());
        assertEquals(List.of("java.library.path"), out.get("source"));
        assertEquals(List.of(vendor.resolve(NativeLoader.SDK).toString()), out.get("sdk-in-use"));
        // The wrapper's dependency is met by the chosen copy, not by the SDK beside the wrapper.
        assertEquals(List.of(vendor.resolve(NativeLoader.SDK).toString()), out.get("mapped"));
        // A folder of the vendor's has no control library of the emulator beside its SDK.
        assertEquals(List.of("the loaded camera SDK " + vendor.resolve(NativeLoader.SDK) + " is not the emulator (no "
                             + NativeLoader.EMULATOR_CONTROL + " beside the SDK " + vendor.resolve(NativeLoader.SDK)
                             + ")"),
                     out.get("emulator"));
    }

    @Test
    void sdkPropertyNamingAFolderWithoutTheSdkIsRefused() {
        NativeLoader.Places places = new NativeLoader.Places(List.of(), name -> null, List.of(temp), temp.toString());
        UnsatisfiedLinkError e = assertThrows(UnsatisfiedLinkError.class, () -> NativeLoader.load(places));
        assertTrue(e.getMessage().contains("kx.sdk=" + temp + " names a folder without libKxCameraControl.so"),
                   e.getMessage());
    }

    /** The first bytes of a library for the other word size and machine than this JVM's. */
    private static byte[] foreignLibraryHeader() {
        boolean jvm64 = NativeLoader.jvmBits() == 64;
        byte[] header = new byte[256];
        header[0] = 0x7F;
        header[1] = 'E';
        header[2] = 'L';
        header[3] = 'F';
        header[4] = (byte) (jvm64 ? 1 : 2);
        header[5] = 1;
        header[6] = 1;
        header[16] = 3;  // shared object
        header[18] = (byte) (jvm64 ? ElfFile.MACHINE_I386 : ElfFile.MACHINE_X86_64);
        return header;
    }

    @Test
    void aLibraryOfTheOtherArchitectureIsNamedInWordsWithEveryPlaceTried() throws IOException {
        Path foreign = Files.createDirectory(temp.resolve("foreign"));
        Files.write(foreign.resolve(NativeLoader.WRAPPER), foreignLibraryHeader());
        Files.write(foreign.resolve(NativeLoader.SDK), foreignLibraryHeader());
        Path missing = temp.resolve("missing");
        NativeLoader.Places places = new NativeLoader.Places(List.of(missing, foreign), name -> null, List.of(temp), null);
        String message = assertThrows(UnsatisfiedLinkError.class, () -> NativeLoader.load(places)).getMessage();
        boolean jvm64 = NativeLoader.jvmBits() == 64;
        String expected = NativeLoader.SDK + " at " + foreign.resolve(NativeLoader.SDK) + ": it is a "
            + (jvm64 ? "32-bit i386" : "64-bit x86_64") + " library, but this " + (jvm64 ? "64" : "32") + "-bit JVM";
        List<String> lines = message.lines().collect(Collectors.toList());
        assertTrue(lines.get(0).startsWith("cannot load " + NativeLoader.WRAPPER), message);
        assertEquals(missing.resolve(NativeLoader.WRAPPER) + " (java.library.path): not there", lines.get(1).trim());
        assertTrue(lines.get(2).contains(expected), message);
        assertTrue(lines.get(2).endsWith("needs a " + (jvm64 ? "64-bit x86_64" : "32-bit i386") + " one"), message);
        assertEquals("natives/" + NativeLoader.platform() + "/ in the jar: not there", lines.get(3).trim());
        assertTrue(lines.get(lines.size() - 1).startsWith("Use the jar of this platform"), message);
    }

    /**
     * A library of this JVM's kind whose dependency the system lacks, or has as a broken file: the
     * message names the dependency and says to install it, and nothing of another platform.
     */
    @Test
    void aMissingOrBrokenDependencyIsNamedWithTheAdviceToInstallIt() throws IOException {
        // A library that needs libKxOriginDependency.so, which it finds beside itself.
        Path fixture = Paths.get(System.getProperty("java.library.path").split(":")[0], "libKxOriginFixture.so");
        assertTrue(Files.isRegularFile(fixture), fixture.toString());
        String[][] cases = {
            {"missing", null, "it needs libKxOriginDependency.so, which this system lacks (cannot open shared object file"},
            {"empty", "", "it needs libKxOriginDependency.so, and the dynamic loader cannot load "},
        };
        for (String[] c : cases) {
            Path folder = Files.createDirectory(temp.resolve(c[0]));
            Files.copy(fixture, folder.resolve(NativeLoader.SDK));
            Files.copy(fixture, folder.resolve(NativeLoader.WRAPPER));
            if (c[1] != null)
                Files.writeString(folder.resolve("libKxOriginDependency.so"), c[1]);
            NativeLoader.Places places = new NativeLoader.Places(List.of(folder), name -> null, List.of(temp), null);
            String message = assertThrows(UnsatisfiedLinkError.class, () -> NativeLoader.load(places)).getMessage();
            List<String> lines = message.lines().collect(Collectors.toList());
            assertTrue(lines.get(1).contains(NativeLoader.SDK + " at " + folder.resolve(NativeLoader.SDK) + ": " + c[2]),
                       c[0] + ": " + message);
            assertTrue(lines.contains("Install libKxOriginDependency.so"
                                      + (c[1] == null ? ":" : " again (a sound copy for this platform):")
                                      + " the natives need it from the system."),
                       c[0] + ": " + message);
            assertTrue(!message.contains("jar of this platform"), c[0] + ": " + message);
        }
    }

    @Test
    void whatTheDynamicLoaderSaysOfALibraryIsPutInWords() {
        Path lib = Paths.get("/x/libKxCameraControl.so");
        String[][] cases = {
            {lib + ": /lib/x86_64-linux-gnu/libc.so.6: version `GLIBC_2.35' not found (required by " + lib + ")",
             "it needs GLIBC_2.35 of libc.so.6, and this system's /lib/x86_64-linux-gnu/libc.so.6 is older",
             "Update the system's libc.so.6 to one that provides GLIBC_2.35, or use natives built for an older system."},
            {lib + ": libtiff.so.6: cannot open shared object file: No such file or directory",
             "it needs libtiff.so.6, which this system lacks (cannot open shared object file: No such file or directory)",
             "Install libtiff.so.6: the natives need it from the system."},
            {lib + ": undefined symbol: kx_missing", "undefined symbol: kx_missing", null},
            {lib + ": cannot open shared object file: Permission denied", "cannot open shared object file: Permission denied",
             null},
        };
        for (String[] c : cases) {
            UnsatisfiedLinkError e = NativeLoader.explain("w: ", lib, c[0]);
            assertEquals("w: " + c[1], e.getMessage(), c[0]);
            assertEquals(c[2], e instanceof NativeLoader.Refused ? ((NativeLoader.Refused) e).advice : null, c[0]);
        }
    }

    @Test
    void theSonameOfEachLibraryIsRead() {
        Path folder = NativeLoader.load().wrapper().getParent();
        assertEquals(NativeLoader.WRAPPER, ElfFile.read(folder.resolve(NativeLoader.WRAPPER)).soname());
        assertEquals(NativeLoader.SDK, ElfFile.read(folder.resolve(NativeLoader.SDK)).soname());
        assertEquals(null, ElfFile.read(folder.resolve("no-such-library.so")));
    }

    private static Function<String, InputStream> jarOf(Map<String, String> files) {
        return name -> files.containsKey(name)
            ? new ByteArrayInputStream(files.get(name).getBytes(StandardCharsets.UTF_8))
            : null;
    }

    private static final String[] LIBS = {"liba.so", "libb.so"};

    @Test
    void aCachedCopyThatDiffersFromTheJarIsReplacedAndCheckedBeforeLoading() throws IOException {
        Function<String, InputStream> jar = jarOf(Map.of("n/liba.so", "first", "n/libb.so", "second"));
        NativeCache.Extracted once = NativeCache.extract(jar, "n/", LIBS, 2, temp.resolve("c"), "p");
        Files.writeString(once.folder.resolve("liba.so"), "altered");
        assertThrows(IOException.class, () -> once.verified("liba.so"));
        NativeCache.Extracted again = NativeCache.extract(jar, "n/", LIBS, 2, temp.resolve("c"), "p");
        assertEquals(once.folder, again.folder);
        assertEquals("first", Files.readString(again.verified("liba.so")));
        assertEquals("second", Files.readString(again.verified("libb.so")));
        // Another content, another folder: two versions of the jar never share files.
        NativeCache.Extracted other = NativeCache.extract(jarOf(Map.of("n/liba.so", "new", "n/libb.so", "second")),
                                                          "n/", LIBS, 2, temp.resolve("c"), "p");
        assertTrue(!other.folder.equals(once.folder));
        assertEquals(null, NativeCache.extract(jarOf(Map.of("n/liba.so", "x")), "n/", LIBS, 2, temp.resolve("c"), "p"));
    }

    @Test
    void aCacheFolderWritableByOthersIsRefused() throws IOException {
        Path base = Files.createDirectory(temp.resolve("shared"));
        Files.setPosixFilePermissions(base, PosixFilePermissions.fromString("rwxrwxrwx"));
        IOException e = assertThrows(IOException.class, () -> NativeCache.extract(
            jarOf(Map.of("n/liba.so", "a", "n/libb.so", "b")), "n/", LIBS, 2, base, "p"));
        assertEquals("the cache folder " + base + " is writable by others (mode 0777); remove it or name a folder of"
                         + " your own with -Dkx.cache.dir",
                     e.getMessage());
    }

    @Test
    void aCacheBelowAFolderOthersCanWriteIsRefusedSayingWhatToDo() throws IOException {
        Path open = Files.createDirectory(temp.resolve("open"));
        Files.setPosixFilePermissions(open, PosixFilePermissions.fromString("rwxrwxrwx"));
        Function<String, InputStream> jar = jarOf(Map.of("n/liba.so", "a", "n/libb.so", "b"));
        Path cache = open.resolve("cache");
        IOException e = assertThrows(IOException.class, () -> NativeCache.extract(jar, "n/", LIBS, 2, cache, "p"));
        assertEquals("the folder " + open + " above the cache folder " + cache + " is writable by others (mode 0777)"
                         + " without the sticky bit, so another user could put libraries of their own in the cache;"
                         + " make it writable by its owner only (chmod go-w " + open + ") or name a cache folder of"
                         + " your own with -Dkx.cache.dir",
                     e.getMessage());
        Files.setPosixFilePermissions(open, PosixFilePermissions.fromString("rwxrwxr-x"));
        e = assertThrows(IOException.class, () -> NativeCache.extract(jar, "n/", LIBS, 2, cache, "p"));
        assertTrue(e.getMessage().contains(" is writable by its group (mode 0775) without the sticky bit"), e.getMessage());

        // Sticky, as /tmp: others cannot rename what is not theirs.
        Files.setAttribute(open, "unix:mode", 01777);
        NativeCache.Extracted extracted = NativeCache.extract(jar, "n/", LIBS, 2, cache, "p");
        assertEquals("a", Files.readString(extracted.verified("liba.so")));
        // Checked again when a library is loaded.
        Files.setAttribute(open, "unix:mode", 0777);
        e = assertThrows(IOException.class, () -> extracted.verified("liba.so"));
        assertTrue(e.getMessage().startsWith("the folder " + open + " above the cache folder"), e.getMessage());
    }

    /** A probe run as the user nobody, whose home "/" it cannot write, with java.io.tmpdir TMP. */
    private Process probeAsNobody(Path tmp) throws Exception {
        List<String> command = new ArrayList<>(List.of("/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                                       "--clear-groups"));
        command.addAll(probe("-Duser.home=/", "-Djava.library.path=/nonexistent", "-Djava.io.tmpdir=" + tmp).command());
        ProcessBuilder nobody = new ProcessBuilder(command).redirectErrorStream(true);
        nobody.environment().remove("XDG_CACHE_HOME");
        return nobody.start();
    }

    @Test
    void withoutAWritableHomeTheLibrariesGoToAFolderOfTheUsersOwnInTheTemporaryFolderElseEachRefusalIsTold()
            throws Exception {
        assumeTrue((Integer) Files.getAttribute(Paths.get("/proc/self"), "unix:uid") == 0
                       && Files.isExecutable(Paths.get("/usr/bin/setpriv")) && !Files.exists(Paths.get("/.cache")),
                   "needs root, setpriv and no /.cache");
        // The test's folder is root's and private: a temporary folder of the system's kind, sticky
        // and open to all, in a folder that nobody may enter.
        Files.setPosixFilePermissions(temp, PosixFilePermissions.fromString("rwxr-xr-x"));
        Path tmp = Files.createDirectory(temp.resolve("tmp"));
        Files.setAttribute(tmp, "unix:mode", 01777);
        Map<String, List<String>> out = finish(probeAsNobody(tmp));
        assertEquals(List.of("jar"), out.get("source"));
        Path folder = Paths.get(out.get("wrapper").get(0)).getParent();
        assertEquals(tmp.resolve("kx-camera-control-65534"), folder.getParent());
        assertEquals(65534, (Integer) Files.getAttribute(folder.getParent(), "unix:uid"));
        assertEquals("rwx------", PosixFilePermissions.toString(Files.getPosixFilePermissions(folder.getParent())));

        // Another user's folder under that name is refused, and the message tells both places.
        Files.move(folder.getParent(), tmp.resolve("away"));
        Files.createDirectory(tmp.resolve("kx-camera-control-65534"));
        Process p = probeAsNobody(tmp);
        String message = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertTrue(p.waitFor() != 0, message);
        assertTrue(message.contains("natives/" + NativeLoader.platform() + "/ in the jar: no folder of this user's own"
                                    + " to extract them into:\n    cannot make the cache folder /.cache/kx-camera-control:"
                                    + " permission denied on /.cache; name a folder you can write with"
                                    + " -Dkx.cache.dir=FOLDER\n    the cache folder " + tmp.resolve("kx-camera-control-65534")
                                    + " belongs to user 0, not to this user (65534)"),
                   message);
    }

    /** The output of a probe that loads from the jar, then does ACTION to the cache and asks for the Aravis module. */
    private String moduleAfter(String action, Path mark) throws Exception {
        Path foreign = Paths.get(System.getProperty("java.library.path").split(":")[0], "libKxForeignFixture.so");
        assertTrue(Files.isRegularFile(foreign), foreign.toString());
        Path cache = Files.createDirectories(temp.resolve(action).resolve("cache"));
        Files.setPosixFilePermissions(cache, PosixFilePermissions.fromString("rwx------"));
        ProcessBuilder b = probe(List.of("-Dkx.cache.dir=" + cache, "-Djava.library.path=" + temp.resolve("none")),
                                 List.of("aravis", action, foreign.toString()));
        b.environment().put("KX_ARAVIS", "fake");
        b.environment().put("KX_TRACE", "1");  // the module's loading is told only then
        b.environment().remove("KX_ARAVIS_MODULE");
        b.environment().put("KX_FOREIGN_MARK", mark.toString());
        Process p = b.start();
        String out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        assertEquals(0, p.waitFor(), out);
        assertTrue(out.contains("devices: "), out);
        return out;
    }

    @Test
    void theSdkLoadsItsModuleFromTheCacheOnlyAsTheJarHoldsItAndWhereOnlyTheUserCanChangeIt() throws Exception {
        Path mark = temp.resolve("foreign-code-ran");
        String out = moduleAfter("as-extracted", mark);
        assertTrue(out.contains("KxCameraControl: Aravis backend loaded"), out);

        String[][] cases = {
            {"tampered", " is not the file expected (its SHA-256 is "},
            {"swapped", " is not the file expected (its SHA-256 is "},
            {"opened-parent", " is writable by others (mode 0777) without the sticky bit; keep the library where"},
        };
        for (String[] c : cases) {
            out = moduleAfter(c[0], mark);
            assertTrue(out.contains("KxCameraControl: the Aravis backend is not available: "), c[0] + ": " + out);
            assertTrue(out.contains(c[1]), c[0] + ": " + out);
            assertTrue(!out.contains("Aravis backend loaded"), c[0] + ": " + out);
            assertTrue(!Files.exists(mark), c[0] + ": the foreign library's code ran");
        }
        assertTrue(out.contains("the folder " + temp.resolve("opened-parent").resolve("cache")), out);
    }

    @Test
    void aCacheFolderOfAnotherUserOrALinkIsRefused() throws IOException {
        Path link = Files.createSymbolicLink(temp.resolve("link"), Files.createDirectory(temp.resolve("target")));
        IOException e = assertThrows(IOException.class, () -> NativeCache.ensurePrivateFolder(link));
        assertTrue(e.getMessage().contains(link + " is a symbolic link"), e.getMessage());

        // Only root can give a folder away.
        assumeTrue((Integer) Files.getAttribute(Paths.get("/proc/self"), "unix:uid") == 0);
        Path theirs = Files.createDirectory(temp.resolve("theirs"));
        Files.setAttribute(theirs, "unix:uid", 65534);
        e = assertThrows(IOException.class, () -> NativeCache.ensurePrivateFolder(theirs));
        assertTrue(e.getMessage().contains(theirs + " belongs to user 65534, not to this user (0)"), e.getMessage());
    }
}
