#include "core/native_library.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/sha256.h"

namespace kxemu {
namespace {

#if UINTPTR_MAX > 0xFFFFFFFFu
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
using Dyn = Elf64_Dyn;
const unsigned char kClass = ELFCLASS64;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
using Dyn = Elf32_Dyn;
const unsigned char kClass = ELFCLASS32;
#endif
#if defined(__x86_64__)
const uint16_t kMachine = EM_X86_64;
#elif defined(__i386__)
const uint16_t kMachine = EM_386;
#elif defined(__aarch64__)
const uint16_t kMachine = EM_AARCH64;
#else
#error "name this machine's ELF e_machine"
#endif

// More than any real library has; the table is read whole, so it is bounded.
const uint64_t kMostProgramHeaders = 1024;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

bool ReadAt(int fd, void* buffer, size_t size, uint64_t offset) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        ssize_t got = pread(fd, p, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        p += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

const char* ClassName(unsigned char c) {
    return c == ELFCLASS32 ? "32-bit" : c == ELFCLASS64 ? "64-bit" : "unknown-class";
}

// Like OpenSSH's StrictModes: what only this user or root can change. A folder that others may
// write is still sound when it is sticky (/tmp): they cannot rename or remove what is not theirs.
std::string Untrusted(const struct stat& st, const std::string& what, bool folder) {
    const uid_t self = geteuid();
    if (st.st_uid != self && st.st_uid != 0)
        return Format("%s belongs to user %u, not to this user (%u) or root", what.c_str(),
                      unsigned(st.st_uid), unsigned(self));
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(folder && (st.st_mode & S_ISVTX) != 0))
        return Format("%s is writable by %s (mode %04o)%s", what.c_str(),
                      (st.st_mode & S_IWOTH) != 0 ? "others" : "its group", unsigned(st.st_mode & 07777),
                      folder ? " without the sticky bit" : "");
    return "";
}

// Opens `path` (absolute, without links) folder by folder from /, each without following a link and
// checked before the next is opened, so that what is checked is what is opened.
int OpenTrusted(const std::string& path, NativeLibrary::Fault* fault, std::string* why) {
    const char* advice =
        "; keep the library where only you or root can change it: in folders of yours or root's that no one "
        "else may write, or sticky ones";
    *fault = NativeLibrary::Fault::kUntrusted;
    int dir = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t start = 1;
    std::string so_far = "/";
    for (;;) {
        struct stat st;
        if (dir < 0 || fstat(dir, &st) != 0) {
            *why = Format("the folder %s cannot be opened (%s)", so_far.c_str(), std::strerror(errno));
            if (dir >= 0) close(dir);
            return -1;
        }
        std::string bad = Untrusted(st, "the folder " + so_far, true);
        if (!bad.empty()) {
            *why = bad + advice;
            close(dir);
            return -1;
        }
        size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash == std::string::npos) {
            int fd = openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            int error = errno;
            close(dir);
            if (fd < 0) {
                if (error == ENOENT) *fault = NativeLibrary::Fault::kMissing;
                *why = error == ELOOP
                           ? Format("%s is a symbolic link", path.c_str())
                           : Format("%s cannot be opened (%s)", path.c_str(), std::strerror(error));
                return -1;
            }
            if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
                *fault = NativeLibrary::Fault::kNotLoadable;
                *why = Format("%s is not a regular file", path.c_str());
                close(fd);
                return -1;
            }
            bad = Untrusted(st, path, false);
            if (!bad.empty()) {
                *why = bad + advice;
                close(fd);
                return -1;
            }
            *fault = NativeLibrary::Fault::kNone;
            return fd;
        }
        int next = openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        close(dir);
        so_far = path.substr(0, slash);
        if (next < 0) {
            if (error == ENOENT) *fault = NativeLibrary::Fault::kMissing;
            *why = Format("the folder %s cannot be opened (%s)", so_far.c_str(), std::strerror(error));
            return -1;
        }
        dir = next;
        start = slash + 1;
    }
}

bool HasContent(int fd, const char* sha256Hex, std::string* got) {
    Sha256 hash;
    std::vector<uint8_t> chunk(1 << 16);
    uint64_t offset = 0;
    for (;;) {
        ssize_t n = pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *got = Format("unreadable (%s)", std::strerror(errno));
            return false;
        }
        if (n == 0) break;
        hash.Update(chunk.data(), static_cast<size_t>(n));
        offset += static_cast<uint64_t>(n);
    }
    *got = Sha256::Hex(hash.Finish());
    return *got == sha256Hex;
}

// Whether the library's run path names $ORIGIN, its own folder, where it finds libraries it needs.
// Anything malformed answers no: the dynamic loader judges the rest.
bool NamesOrigin(int fd, uint64_t size, const std::vector<Phdr>& headers) {
    const Phdr* dynamic = nullptr;
    for (const Phdr& p : headers)
        if (p.p_type == PT_DYNAMIC) dynamic = &p;
    if (dynamic == nullptr) return false;
    std::vector<Dyn> entries(std::min<uint64_t>(dynamic->p_filesz / sizeof(Dyn), 4096));
    if (entries.empty() || !ReadAt(fd, entries.data(), entries.size() * sizeof(Dyn), dynamic->p_offset))
        return false;
    uint64_t table = 0, tableSize = 0;
    std::vector<uint64_t> paths;
    for (const Dyn& d : entries) {
        if (d.d_tag == DT_NULL) break;
        if (d.d_tag == DT_STRTAB) table = d.d_un.d_ptr;
        if (d.d_tag == DT_STRSZ) tableSize = d.d_un.d_val;
        if (d.d_tag == DT_RPATH || d.d_tag == DT_RUNPATH) paths.push_back(d.d_un.d_val);
    }
    // The string table is named by its address once loaded; the segment that maps it gives its offset.
    uint64_t tableOffset = UINT64_MAX;
    for (const Phdr& p : headers)
        if (p.p_type == PT_LOAD && table >= p.p_vaddr && table - p.p_vaddr < p.p_filesz)
            tableOffset = table - p.p_vaddr + p.p_offset;
    if (tableOffset >= size) return false;
    tableSize = std::min(tableSize, size - tableOffset);
    for (uint64_t at : paths) {
        if (at >= tableSize) continue;
        std::string text(static_cast<size_t>(std::min<uint64_t>(tableSize - at, 4096)), '\0');
        if (!ReadAt(fd, &text[0], text.size(), tableOffset + at)) continue;
        text.resize(strnlen(text.data(), text.size()));
        if (text.find("$ORIGIN") != std::string::npos || text.find("${ORIGIN}") != std::string::npos)
            return true;
    }
    return false;
}

}  // namespace

bool CheckSharedObject(int fd, uint64_t size, std::string* why, bool* namesOrigin) {
    Ehdr h;
    if (size < sizeof h || !ReadAt(fd, &h, sizeof h, 0)) {
        *why =
            Format("it is too short for an ELF header (%llu bytes)", static_cast<unsigned long long>(size));
        return false;
    }
    if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) {
        *why = "it is not an ELF file";
        return false;
    }
    if (h.e_ident[EI_CLASS] != kClass || h.e_machine != kMachine) {
        *why = Format("it is a %s ELF file of machine %u, but this process is %s of machine %u",
                      ClassName(h.e_ident[EI_CLASS]), unsigned(h.e_machine), ClassName(kClass),
                      unsigned(kMachine));
        return false;
    }
    if (h.e_ident[EI_DATA] != ELFDATA2LSB || h.e_ident[EI_VERSION] != EV_CURRENT ||
        h.e_version != EV_CURRENT) {
        *why = "its ELF byte order or version is not this process's";
        return false;
    }
    if (h.e_type != ET_DYN) {
        *why = Format("it is an ELF file of type %u, not a shared object", unsigned(h.e_type));
        return false;
    }
    const uint64_t count = h.e_phnum;
    if (h.e_phentsize != sizeof(Phdr) || count == 0 || count > kMostProgramHeaders || h.e_phoff > size ||
        count * sizeof(Phdr) > size - h.e_phoff) {
        *why = Format("its program headers (%llu of %u bytes at %llu) do not lie inside its %llu bytes",
                      static_cast<unsigned long long>(count), unsigned(h.e_phentsize),
                      static_cast<unsigned long long>(h.e_phoff), static_cast<unsigned long long>(size));
        return false;
    }
    std::vector<Phdr> headers(count);
    if (!ReadAt(fd, headers.data(), count * sizeof(Phdr), h.e_phoff)) {
        *why = "its program headers cannot be read";
        return false;
    }
    bool loads = false, dynamic = false;
    for (const Phdr& p : headers) {
        if (p.p_type == PT_NULL) continue;
        // The dynamic loader maps these bytes: beyond the end of the file they fault (SIGBUS).
        if (p.p_offset > size || p.p_filesz > size - p.p_offset) {
            *why = Format("a segment (%llu bytes at %llu) lies beyond its %llu bytes: the file is truncated",
                          static_cast<unsigned long long>(p.p_filesz),
                          static_cast<unsigned long long>(p.p_offset), static_cast<unsigned long long>(size));
            return false;
        }
        if (p.p_type == PT_LOAD && p.p_filesz > p.p_memsz) {
            *why = "a loaded segment has more bytes in the file than in memory";
            return false;
        }
        loads = loads || p.p_type == PT_LOAD;
        dynamic = dynamic || p.p_type == PT_DYNAMIC;
    }
    if (!loads || !dynamic) {
        *why = "it has no loadable segment or no dynamic section";
        return false;
    }
    if (namesOrigin != nullptr) *namesOrigin = NamesOrigin(fd, size, headers);
    return true;
}

std::unique_ptr<NativeLibrary> NativeLibrary::Load(const std::string& path, const char* sha256Hex,
                                                   Fault* fault, std::string* why) {
    char resolved[PATH_MAX];
    if (path.empty() || realpath(path.c_str(), resolved) == nullptr) {
        *fault = Fault::kMissing;
        *why =
            Format("%s cannot be found (%s)", path.c_str(), path.empty() ? "no path" : std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<NativeLibrary> library(new NativeLibrary());
    library->path_ = resolved;
    const std::string& file = library->path_;
    int fd = OpenTrusted(file, fault, why);
    if (fd < 0) return nullptr;
    library->fd_ = fd;
    struct stat st;
    std::string wrong;
    bool namesOrigin = false;
    if (fstat(fd, &st) != 0 ||
        !CheckSharedObject(fd, static_cast<uint64_t>(st.st_size), &wrong, &namesOrigin)) {
        *fault = Fault::kNotLoadable;
        *why = file + " is not a shared library of this process: " + wrong;
        return nullptr;
    }
    std::string content;
    if (sha256Hex != nullptr && !HasContent(fd, sha256Hex, &content)) {
        *fault = Fault::kOtherContent;
        *why = Format("%s is not the file expected (its SHA-256 is %s, not %s)", file.c_str(),
                      content.c_str(), sha256Hex);
        return nullptr;
    }
    // The descriptor's own name: the kernel resolves it to the file checked, whatever the path names now.
    // Through it, though, $ORIGIN would be /proc/self/fd: a library that finds what it needs beside
    // itself (a producer of a vendor, say) is loaded by the path just checked, which only this user
    // or root can change, unless its content is expected.
    library->byPath_ = namesOrigin && sha256Hex == nullptr;
    const std::string name = library->byPath_ ? file : "/proc/self/fd/" + std::to_string(fd);
    struct stat named;
    if (stat(name.c_str(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino) {
        *fault = Fault::kLoadFailed;
        *why = Format("%s cannot be loaded through its descriptor: %s is not there (is /proc mounted?)",
                      file.c_str(), name.c_str());
        return nullptr;
    }
    library->handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library->handle_ == nullptr) {
        const char* error = dlerror();
        *fault = Fault::kLoadFailed;
        *why = Format("%s does not load: %s", file.c_str(), error != nullptr ? error : "no reason given");
        return nullptr;
    }
    *fault = Fault::kNone;
    return library;
}

NativeLibrary::~NativeLibrary() {
    if (kept_) return;
    if (handle_ != nullptr) {
        dlclose(handle_);
        if (byPath_) {
            close(fd_);
            return;
        }
        // The dynamic loader knows the library by its descriptor's name: while it stays mapped (a
        // library it may not unload), the number stays taken, or the next library opened under it
        // would be taken for this one.
        const std::string name = "/proc/self/fd/" + std::to_string(fd_);
        if (void* still = dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(still);
            return;
        }
    }
    if (fd_ >= 0) close(fd_);
}

void* NativeLibrary::Symbol(const char* name) const {
    return dlsym(handle_, name);
}

}  // namespace kxemu
