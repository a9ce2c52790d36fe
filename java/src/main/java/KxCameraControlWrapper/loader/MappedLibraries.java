package KxCameraControlWrapper.loader;

import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/** The libraries the process has mapped, as the kernel lists them. */
final class MappedLibraries {
    private MappedLibraries() {
    }

    /**
     * @param fileName a library's file name
     * @param besides a library of that name to pass over
     * @return another mapped library of that file name, or null
     */
    static Path otherThan(String fileName, Path besides) {
        try {
            for (String line : Files.readAllLines(Paths.get("/proc/self/maps"))) {
                int slash = line.indexOf('/');
                if (slash < 0)
                    continue;
                Path mapped = Paths.get(line.substring(slash));
                if (mapped.getFileName().toString().equals(fileName) && !sameFile(mapped, besides))
                    return mapped;
            }
        } catch (IOException e) {
            return null;
        }
        return null;
    }

    private static boolean sameFile(Path a, Path b) {
        try {
            return Files.isSameFile(a, b);
        } catch (IOException e) {
            return false;
        }
    }
}
