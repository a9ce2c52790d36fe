// CheckSharedObject for any file, its run path read too: it never reads outside the file or crashes,
// a refusal says why, and a file it accepts is an ELF shared object of this process whose program
// headers and every segment they name lie inside the file, so the dynamic loader maps nothing
// beyond its end.
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/native_library.h"
#include "fuzz_support.h"

namespace {

#if UINTPTR_MAX > 0xFFFFFFFFu
using Ehdr = Elf64_Ehdr;
using Phdr = Elf64_Phdr;
#else
using Ehdr = Elf32_Ehdr;
using Phdr = Elf32_Phdr;
#endif

template <typename T>
T At(const uint8_t* data, uint64_t offset) {
    T v;
    std::memcpy(&v, data + offset, sizeof v);
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("cti", MFD_CLOEXEC);
    KX_FUZZ_REQUIRE(fd >= 0, "memfd_create");
    KX_FUZZ_REQUIRE(ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == ssize_t(size), "writing the input");
    std::string why;
    bool namesOrigin = false;
    const bool accepted = kxemu::CheckSharedObject(fd, size, &why, &namesOrigin);
    if (!accepted) {
        KX_FUZZ_REQUIRE(!why.empty(), "a refusal says why");
        return 0;
    }
    KX_FUZZ_REQUIRE(size >= sizeof(Ehdr), "%zu bytes accepted", size);
    const Ehdr h = At<Ehdr>(data, 0);
    KX_FUZZ_REQUIRE(std::memcmp(h.e_ident, ELFMAG, SELFMAG) == 0 && h.e_type == ET_DYN,
                    "an ELF shared object");
    KX_FUZZ_REQUIRE(h.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32),
                    "this process's class");
    KX_FUZZ_REQUIRE(h.e_phentsize == sizeof(Phdr) && h.e_phnum > 0, "program headers of this class");
    const unsigned __int128 end = (unsigned __int128)h.e_phoff + (unsigned __int128)h.e_phnum * sizeof(Phdr);
    KX_FUZZ_REQUIRE(end <= size, "program headers end at %llu of %zu", (unsigned long long)end, size);
    for (uint64_t i = 0; i < h.e_phnum; ++i) {
        const Phdr p = At<Phdr>(data, h.e_phoff + i * sizeof(Phdr));
        if (p.p_type == PT_NULL) continue;
        const unsigned __int128 last = (unsigned __int128)p.p_offset + p.p_filesz;
        KX_FUZZ_REQUIRE(last <= size, "segment %llu ends at %llu of %zu", (unsigned long long)i,
                        (unsigned long long)last, size);
    }
    return 0;
}
