package KxCameraControlWrapper.loader;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.nio.file.attribute.PosixFilePermissions;
import java.security.MessageDigest;
import java.security.NoSuchAlgorithmException;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.Map;
import java.util.Set;
import java.util.function.Function;

/**
 * The per-user folder into which the libraries of a jar are extracted, once per content of the
 * jar. Only the user's own folder is used, in folders that only the user or root can change; each
 * file arrives whole under its final name, and its content is checked against the jar's before it
 * is loaded, so no other user can slip a library into this user's JVM, and JVMs extracting at the
 * same time each end with a sound copy. The SDK checks its Aravis module the same way when it
 * loads it, against the hash of the module built with it, which is the jar's.
 */
final class NativeCache {
    private static final LinkOption NOFOLLOW = LinkOption.NOFOLLOW_LINKS;

    /** The folder of one jar's libraries and the content hash of each, as the jar holds them. */
    static final class Extracted {
        final Path folder;
        final Map<String, byte[]> hashes;

        Extracted(Path folder, Map<String, byte[]> hashes) {
            this.folder = folder;
            this.hashes = hashes;
        }

        /**
         * Checks that the file in the folder is still the jar's, and that no one else can change the
         * folders it is in, before it is loaded.
         */
        Path verified(String name) throws IOException {
            checkPrivateFolder(folder);
            Path file = folder.resolve(name);
            if (!MessageDigest.isEqual(hashes.get(name), sha256(Files.readAllBytes(file))))
                throw new IOException(file + " differs from the copy in the jar; delete the folder " + folder
                                      + ", and the next JVM extracts it again");
            return file;
        }
    }

    private NativeCache() {
    }

    /** The default base folder: $XDG_CACHE_HOME or ~/.cache, then kx-camera-control. */
    static Path defaultBase() {
        String xdg = System.getenv("XDG_CACHE_HOME");
        Path cache = xdg != null && xdg.startsWith("/") ? Paths.get(xdg)
                                                        : Paths.get(System.getProperty("user.home"), ".cache");
        return cache.resolve("kx-camera-control");
    }

    /**
     * The base folder when the default one cannot be had: kx-camera-control-UID in java.io.tmpdir,
     * one per user, since the temporary folder is shared.
     */
    static Path temporaryBase() {
        String uid;
        try {
            uid = Integer.toString(self());
        } catch (IOException | RuntimeException e) {
            uid = System.getProperty("user.name", "user");
        }
        return Paths.get(System.getProperty("java.io.tmpdir", "/tmp")).toAbsolutePath().resolve("kx-camera-control-" + uid);
    }

    /**
     * Extracts the libraries of one platform from the jar into base/platform-hash/.
     *
     * @param resources opens a resource of the jar by name, or answers null when there is none
     * @param prefix the resources' folder, such as "natives/linux-x86_64/"
     * @param names the libraries; the first {@code required} of them must be in the jar
     * @return the folder, or null when a required library is not in the jar
     * @throws IOException when the cache folder is not the user's own or cannot be written
     */
    static Extracted extract(Function<String, InputStream> resources, String prefix, String[] names, int required,
                             Path base, String platform) throws IOException {
        Map<String, byte[]> contents = new LinkedHashMap<>();
        for (int i = 0; i < names.length; i++) {
            try (InputStream in = resources.apply(prefix + names[i])) {
                if (in == null) {
                    if (i < required)
                        return null;
                    continue;
                }
                contents.put(names[i], in.readAllBytes());
            }
        }
        Map<String, byte[]> hashes = new LinkedHashMap<>();
        MessageDigest key = digest();
        for (Map.Entry<String, byte[]> e : contents.entrySet()) {
            hashes.put(e.getKey(), sha256(e.getValue()));
            key.update((e.getKey() + ":" + hex(hashes.get(e.getKey())) + "\n").getBytes(StandardCharsets.UTF_8));
        }
        ensurePrivateFolder(base);
        Path folder = base.resolve(platform + "-" + hex(key.digest()).substring(0, 16));
        ensurePrivateFolder(folder);
        for (Map.Entry<String, byte[]> e : contents.entrySet())
            place(folder, e.getKey(), e.getValue(), hashes.get(e.getKey()));
        return new Extracted(folder, hashes);
    }

    /**
     * Makes the folder with mode 0700 when it is missing, then refuses it unless it is a real
     * folder of this user that no one else may write, in folders that only this user or root can
     * change.
     */
    static void ensurePrivateFolder(Path folder) throws IOException {
        if (!Files.exists(folder, NOFOLLOW)) {
            try {
                Files.createDirectories(folder,
                                        PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
            } catch (FileAlreadyExistsException raced) {
                // made by another JVM meanwhile: checked below like any other
            } catch (IOException e) {
                throw new IOException("cannot make the cache folder " + folder + ": " + reason(e) + "; name a folder"
                                      + " you can write with -D" + NativeLoader.CACHE_PROPERTY + "=FOLDER", e);
            }
        }
        checkPrivateFolder(folder);
    }

    private static String reason(IOException e) {
        String on = e instanceof FileSystemException && ((FileSystemException) e).getFile() != null
            ? " on " + ((FileSystemException) e).getFile() : "";
        if (e instanceof AccessDeniedException)
            return "permission denied" + on;
        if (e instanceof FileSystemException && ((FileSystemException) e).getReason() != null)
            return ((FileSystemException) e).getReason() + on;
        return e.toString();
    }

    private static int self() throws IOException {
        return (Integer) Files.getAttribute(Paths.get("/proc/self"), "unix:uid");
    }

    private static void checkPrivateFolder(Path folder) throws IOException {
        String advice = "; remove it or name a folder of your own with -D" + NativeLoader.CACHE_PROPERTY;
        if (Files.isSymbolicLink(folder))
            throw new IOException("the cache folder " + folder + " is a symbolic link" + advice);
        if (!Files.isDirectory(folder, NOFOLLOW))
            throw new IOException("the cache folder " + folder + " is not a folder" + advice);
        int owner = (Integer) Files.getAttribute(folder, "unix:uid", NOFOLLOW);
        int self = self();
        if (owner != self)
            throw new IOException("the cache folder " + folder + " belongs to user " + owner + ", not to this user ("
                                  + self + ")" + advice);
        int mode = (Integer) Files.getAttribute(folder, "unix:mode", NOFOLLOW);
        if ((mode & 0022) != 0)
            throw new IOException(String.format("the cache folder %s is writable by others (mode %04o)%s", folder,
                                                mode & 07777, advice));
        checkFoldersAbove(folder);
    }

    /**
     * Refuses a cache folder in a folder that someone else could change: every folder above it, up
     * to /, as written and with its links resolved, must belong to this user or root and be writable
     * by no one else unless it is sticky (as /tmp, where others cannot rename what is not theirs).
     * Otherwise another user could rename the cache folder away and put libraries of their own in
     * its place.
     */
    static void checkFoldersAbove(Path folder) throws IOException {
        int self = self();
        Set<Path> above = new LinkedHashSet<>();
        for (Path p = folder.toAbsolutePath().getParent(); p != null; p = p.getParent())
            above.add(p);
        for (Path p = folder.toRealPath().getParent(); p != null; p = p.getParent())
            above.add(p);
        for (Path p : above) {
            int owner = (Integer) Files.getAttribute(p, "unix:uid");
            int mode = (Integer) Files.getAttribute(p, "unix:mode");
            String what = "the folder " + p + " above the cache folder " + folder;
            String advice = ", so another user could put libraries of their own in the cache; ";
            if (owner != self && owner != 0)
                throw new IOException(what + " belongs to user " + owner + ", not to this user (" + self + ") or root"
                                      + advice + "name a cache folder of your own with -D"
                                      + NativeLoader.CACHE_PROPERTY);
            if ((mode & 0022) != 0 && (mode & 01000) == 0)
                throw new IOException(String.format("%s is writable by %s (mode %04o) without the sticky bit%s"
                                                        + "make it writable by its owner only (chmod go-w %s) or name"
                                                        + " a cache folder of your own with -D%s",
                                                    what, (mode & 0002) != 0 ? "others" : "its group", mode & 07777,
                                                    advice, p, NativeLoader.CACHE_PROPERTY));
        }
    }

    // A copy that is already whole is kept; otherwise the file is written under a temporary name and
    // renamed into place, so no JVM ever sees a part of it.
    private static void place(Path folder, String name, byte[] content, byte[] hash) throws IOException {
        Path target = folder.resolve(name);
        if (Files.isRegularFile(target, NOFOLLOW) && MessageDigest.isEqual(hash, sha256(Files.readAllBytes(target))))
            return;
        Path temp = Files.createTempFile(folder, "." + name + ".", ".tmp");
        try {
            Files.write(temp, content, StandardOpenOption.WRITE, StandardOpenOption.TRUNCATE_EXISTING,
                        StandardOpenOption.SYNC);
            Files.setPosixFilePermissions(temp, PosixFilePermissions.fromString("rwx------"));
            Files.move(temp, target, StandardCopyOption.ATOMIC_MOVE);
        } finally {
            Files.deleteIfExists(temp);
        }
    }

    static byte[] sha256(byte[] content) {
        return digest().digest(content);
    }

    private static MessageDigest digest() {
        try {
            return MessageDigest.getInstance("SHA-256");
        } catch (NoSuchAlgorithmException e) {
            throw new IllegalStateException("every JVM has SHA-256", e);
        }
    }

    static String hex(byte[] bytes) {
        StringBuilder s = new StringBuilder();
        for (byte b : bytes)
            s.append(String.format("%02x", b));
        return s.toString();
    }
}
