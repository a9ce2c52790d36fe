package KxCameraControlWrapper.loader;

import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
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
import java.util.Map;
import java.util.function.Function;

/**
 * The per-user folder into which the libraries of a jar are extracted, once per content of the
 * jar. Only the user's own folder is used, each file arrives whole under its final name, and its
 * content is checked against the jar's before it is loaded, so no other user can slip a library
 * into this user's JVM, and JVMs extracting at the same time each end with a sound copy.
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

        /** Checks that the file in the folder is still the jar's before it is loaded. */
        Path verified(String name) throws IOException {
            Path file = folder.resolve(name);
            if (!MessageDigest.isEqual(hashes.get(name), sha256(Files.readAllBytes(file))))
                throw new IOException(file + " differs from the copy in the jar");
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
     * folder of this user that no one else may write.
     */
    static void ensurePrivateFolder(Path folder) throws IOException {
        if (!Files.exists(folder, NOFOLLOW)) {
            try {
                Files.createDirectories(folder,
                                        PosixFilePermissions.asFileAttribute(PosixFilePermissions.fromString("rwx------")));
            } catch (FileAlreadyExistsException raced) {
                // made by another JVM meanwhile: checked below like any other
            }
        }
        String advice = "; remove it or name a folder of your own with -D" + NativeLoader.CACHE_PROPERTY;
        if (Files.isSymbolicLink(folder))
            throw new IOException("the cache folder " + folder + " is a symbolic link" + advice);
        if (!Files.isDirectory(folder, NOFOLLOW))
            throw new IOException("the cache folder " + folder + " is not a folder" + advice);
        int owner = (Integer) Files.getAttribute(folder, "unix:uid", NOFOLLOW);
        int self = (Integer) Files.getAttribute(Paths.get("/proc/self"), "unix:uid");
        if (owner != self)
            throw new IOException("the cache folder " + folder + " belongs to user " + owner + ", not to this user ("
                                  + self + ")" + advice);
        int mode = (Integer) Files.getAttribute(folder, "unix:mode", NOFOLLOW);
        if ((mode & 0022) != 0)
            throw new IOException(String.format("the cache folder %s is writable by others (mode %04o)%s", folder,
                                                mode & 07777, advice));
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
