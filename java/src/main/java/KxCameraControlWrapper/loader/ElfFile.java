package KxCameraControlWrapper.loader;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * What the loader needs to know of a shared library without loading it: its word size and
 * machine, to say why a JVM refused it, and its SONAME, by which the dynamic linker matches it
 * against the wrapper's dependency.
 */
final class ElfFile {
    static final int MACHINE_I386 = 3;
    static final int MACHINE_X86_64 = 62;
    static final int MACHINE_AARCH64 = 183;

    private static final int PT_LOAD = 1;
    private static final int PT_DYNAMIC = 2;
    private static final long DT_NULL = 0;
    private static final long DT_STRTAB = 5;
    private static final long DT_SONAME = 14;

    final int bits;
    final int machine;
    private final ByteBuffer data;

    private ElfFile(ByteBuffer data, int bits, int machine) {
        this.data = data;
        this.bits = bits;
        this.machine = machine;
    }

    /**
     * @param file any file
     * @return the file as an ELF object, or null when it is none (or cannot be read)
     */
    static ElfFile read(Path file) {
        byte[] bytes;
        try {
            bytes = Files.readAllBytes(file);
        } catch (IOException e) {
            return null;
        }
        if (bytes.length < 52 || bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' || bytes[3] != 'F'
            || bytes[5] != 1)
            return null;
        int bits = bytes[4] == 1 ? 32 : bytes[4] == 2 ? 64 : 0;
        if (bits == 0 || (bits == 64 && bytes.length < 64))
            return null;
        ByteBuffer data = ByteBuffer.wrap(bytes).order(ByteOrder.LITTLE_ENDIAN);
        return new ElfFile(data, bits, Short.toUnsignedInt(data.getShort(18)));
    }

    /** @return the machine in words, such as "64-bit x86_64" */
    String describe() {
        return describe(bits, machine);
    }

    static String describe(int bits, int machine) {
        if (machine < 0)
            return bits + "-bit";
        String name = machine == MACHINE_I386 ? "i386" : machine == MACHINE_X86_64 ? "x86_64"
            : machine == MACHINE_AARCH64 ? "aarch64" : "machine " + machine;
        return bits + "-bit " + name;
    }

    /** @return the SONAME of the library, or null when it has none or the file is not whole */
    String soname() {
        try {
            return findSoname();
        } catch (IndexOutOfBoundsException | IllegalArgumentException e) {
            return null;
        }
    }

    private long word(int offset) {
        return bits == 64 ? data.getLong(offset) : Integer.toUnsignedLong(data.getInt(offset));
    }

    private String findSoname() {
        long phoff = word(bits == 64 ? 32 : 28);
        int phentsize = Short.toUnsignedInt(data.getShort(bits == 64 ? 54 : 42));
        int phnum = Short.toUnsignedInt(data.getShort(bits == 64 ? 56 : 44));
        long dynOffset = -1;
        long dynSize = 0;
        for (int i = 0; i < phnum; i++) {
            int ph = Math.toIntExact(phoff + (long) i * phentsize);
            if (data.getInt(ph) == PT_DYNAMIC) {
                dynOffset = bits == 64 ? data.getLong(ph + 8) : Integer.toUnsignedLong(data.getInt(ph + 4));
                dynSize = bits == 64 ? data.getLong(ph + 32) : Integer.toUnsignedLong(data.getInt(ph + 16));
            }
        }
        if (dynOffset < 0)
            return null;
        int entry = bits == 64 ? 16 : 8;
        long strtab = -1;
        long soname = -1;
        for (long at = dynOffset; at + entry <= dynOffset + dynSize; at += entry) {
            long tag = bits == 64 ? data.getLong((int) at) : data.getInt((int) at);
            long value = word((int) at + entry / 2);
            if (tag == DT_NULL)
                break;
            if (tag == DT_STRTAB)
                strtab = value;
            else if (tag == DT_SONAME)
                soname = value;
        }
        if (strtab < 0 || soname < 0)
            return null;
        long start = fileOffset(strtab, phoff, phentsize, phnum) + soname;
        StringBuilder name = new StringBuilder();
        for (int at = Math.toIntExact(start); data.get(at) != 0; at++)
            name.append((char) (data.get(at) & 0xFF));
        return name.toString();
    }

    // The string table is named by its address once loaded; the segment that maps it gives its offset.
    private long fileOffset(long address, long phoff, int phentsize, int phnum) {
        for (int i = 0; i < phnum; i++) {
            int ph = Math.toIntExact(phoff + (long) i * phentsize);
            if (data.getInt(ph) != PT_LOAD)
                continue;
            long offset = bits == 64 ? data.getLong(ph + 8) : Integer.toUnsignedLong(data.getInt(ph + 4));
            long vaddr = bits == 64 ? data.getLong(ph + 16) : Integer.toUnsignedLong(data.getInt(ph + 8));
            long filesz = bits == 64 ? data.getLong(ph + 32) : Integer.toUnsignedLong(data.getInt(ph + 16));
            if (address >= vaddr && address < vaddr + filesz)
                return address - vaddr + offset;
        }
        throw new IllegalArgumentException("string table outside the loaded segments");
    }
}
