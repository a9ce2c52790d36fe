// Native code the SDK loads, GenTL producers and its Aravis module: a file that is not a whole
// shared object of this process, or that lies where someone else could change it, is refused before
// any of its code runs; one that is loaded is loaded through the descriptor that was checked.
#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "harness/scratch.h"
#include "kxcc.h"
#include "kxemu/control.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so a caller that needs real
// content has to check the size itself.
std::vector<char> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::vector<char>& bytes, mode_t mode = 0755) {
    // The stream is a temporary that flushes and closes at the end of this statement, so the
    // content is complete before the mode is set and before a loader opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    // The umask filters the mode a file is created with, so the exact bits are set afterwards.
    // Under a umask of 022 the group and world write bits would otherwise be lost, and the cases
    // that rely on them would test a harmless file.
    chmod(path.c_str(), mode);
}

// Whether the process maps the file at `path` (the kernel names a mapping by the file's path).
bool Mapped(const std::string& path) {
    // The path is the last column of a line, hence the comparison with the line's end. The kernel
    // appends " (deleted)" once the file is gone, so this has to be asked while the file still
    // exists.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}

bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Gives each test a folder of its own and the path of a mark in it. The tests read the mark's
// existence as proof that code of a loaded library ran, which a status alone cannot tell them.
class NativeCodeLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        KxEmu_Reset();
        scratch_ = kxtest::ScratchFolder(testing::TempDir() + "kx_loading_");
        ASSERT_FALSE(scratch_.path().empty()) << "no scratch folder";
        folder_ = scratch_.path();  // mode 0700: this user's own
        mark_ = folder_ + "/foreign-code-ran";
        setenv("KX_FOREIGN_MARK", mark_.c_str(), 1);
    }
    void TearDown() override {
        KxEmu_Reset();
        unsetenv("KX_FOREIGN_MARK");
        scratch_.Remove();
    }

    std::string Folder(const std::string& name, mode_t mode) {
        std::string path = folder_ + "/" + name;
        // Created closed and then given its exact mode, because mkdir applies the umask. The
        // parent has to exist already: "open/own" works only after "open" was made.
        mkdir(path.c_str(), 0700);
        chmod(path.c_str(), mode);
        return path;
    }
    std::string File(const std::string& in, const std::string& name, const std::vector<char>& bytes,
                     mode_t mode = 0755) {
        std::string path = in + "/" + name;
        Write(path, bytes, mode);
        return path;
    }
    static int EnumInterfaces(const std::string& path) {
        KX_GENTL_IF_INFO_LIST list{};
        return KX_CC_EnumInterfacesByGenTL(&list, path.c_str());
    }

    kxtest::ScratchFolder scratch_;
    std::string folder_, mark_;
};

template <typename T>
void Put(std::vector<char>& bytes, size_t offset, T value) {
    // Copied bytewise, so the offset needs no alignment. Nothing checks the range: offset plus the
    // size of T must lie within the vector.
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

#if UINTPTR_MAX > 0xFFFFFFFFu
using Ehdr = Elf64_Ehdr;
#else
using Ehdr = Elf32_Ehdr;
#endif

TEST_F(NativeCodeLoading, AProducerFileThatIsNotAWholeSharedObjectOfThisProcessLoadsNothing) {
    const std::vector<char> producer = Read(KX_PRODUCER_PATH);
    // The floor makes the cut to 4096 bytes a real truncation and keeps the header edits below
    // inside the buffer.
    ASSERT_GT(producer.size(), 8192u);
    using Edit = std::function<void(std::vector<char>&)>;
    // Each case spoils one thing in a fresh copy of a producer that works, so a refusal can be put
    // down to that one edit.
    const struct {
        const char* label;
        Edit edit;
    } cases[] = {
        // Handed to the dynamic loader, this one crashed the process with SIGBUS.
        {"its first 4096 bytes", [](std::vector<char>& b) { b.resize(4096); }},
        {"an empty file", [](std::vector<char>& b) { b.clear(); }},
        {"text",
         [](std::vector<char>& b) {
             b.assign({'n', 'o', 't', ' ', 'E', 'L', 'F', '\n'});
         }},
        {"the other class",
         [](std::vector<char>& b) { b[EI_CLASS] = b[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64; }},
        {"another machine",
         [](std::vector<char>& b) { Put<uint16_t>(b, offsetof(Ehdr, e_machine), EM_AARCH64); }},
        {"an executable", [](std::vector<char>& b) { Put<uint16_t>(b, offsetof(Ehdr, e_type), ET_EXEC); }},
        {"program headers past the end",
         [](std::vector<char>& b) {
             // The table starts inside the file but cannot end there. In a file of 20000 bytes it
             // would start at 19992, and a single 64-bit entry of 56 bytes would end at 20048.
             Put<decltype(Ehdr::e_phoff)>(b, offsetof(Ehdr, e_phoff), b.size() - 8);
         }},
        {"program headers at an offset that wraps",
         [](std::vector<char>& b) {
             // Here the sum of offset and size overflows. With 64-bit fields the offset is 2^64 -
             // 8, and adding one 56-byte entry gives 48, which a check on the sum alone would take
             // for a place inside the file.
             Put<decltype(Ehdr::e_phoff)>(b, offsetof(Ehdr, e_phoff), ~decltype(Ehdr::e_phoff)(0) - 7);
         }},
        {"no program headers", [](std::vector<char>& b) { Put<uint16_t>(b, offsetof(Ehdr, e_phnum), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<char> bytes = producer;
        c.edit(bytes);
        const std::string path = File(folder_, "bad.cti", bytes);
        EXPECT_EQ(EnumInterfaces(path), KXCC_E_NOT_SUPPORTED);
        // Asked before the file is removed, since the mapping's name would change with the removal
        // and a leftover mapping would go unnoticed.
        EXPECT_FALSE(Mapped(path)) << "nothing of it is loaded";
        std::remove(path.c_str());
    }
    SCOPED_TRACE("a folder");
    EXPECT_EQ(EnumInterfaces(Folder("a.cti", 0700)), KXCC_E_NOT_SUPPORTED);
    EXPECT_EQ(EnumInterfaces(folder_ + "/none.cti"), KXCC_E_NOT_FOUND);

    SCOPED_TRACE("the whole file, in the same place");
    // The control case: the unedited bytes load from the same folder with the same mode, so the
    // refusals above were not caused by the place.
    const std::string whole = File(folder_, "whole.cti", producer);
    EXPECT_EQ(EnumInterfaces(whole), KXCC_OK);
    EXPECT_TRUE(Mapped(whole));
    EXPECT_EQ(KX_CC_UnloadGenTLLibrary(whole.c_str()), KXCC_OK);
}

TEST_F(NativeCodeLoading, NativeCodeWhereSomeoneElseCouldChangeItNeverRuns) {
    const std::vector<char> foreign = Read(KX_FOREIGN_PATH);
    ASSERT_FALSE(foreign.empty());
    const struct {
        const char* label;
        mode_t folder, file;
    } refused[] = {
        {"a folder writable by everyone", 0777, 0755},
        {"a folder writable by its group", 0775, 0755},
        {"a file writable by everyone", 0700, 0777},
        {"a file writable by its group", 0700, 0775},
    };
    // Numbers the folders, so that every case starts in a new one and no mode carries over from
    // the case before.
    int n = 0;
    for (const auto& c : refused) {
        SCOPED_TRACE(c.label);
        const std::string in = Folder("f" + std::to_string(n++), c.folder);
        const std::string library = File(in, "libKxAravis.so", foreign, c.file);
        // The two entry points report the same refusal with different codes, so both are pinned
        // here.
        EXPECT_EQ(KxEmu_LoadAravis(library.c_str()), KXCC_E_NOT_FOUND);
        EXPECT_EQ(EnumInterfaces(library), KXCC_E_NOT_SUPPORTED);
        EXPECT_FALSE(Exists(mark_)) << "its code ran";
        EXPECT_FALSE(Mapped(library));
    }
    {
        SCOPED_TRACE("a folder below one writable by everyone");
        const std::string open = Folder("open", 0777);
        // The file and its own folder are in order; only the parent is open. Whoever can write
        // there could rename "own" and put another folder in its place, so the folders above count
        // too.
        const std::string library = File(Folder("open/own", 0700), "libKxAravis.so", foreign);
        EXPECT_EQ(KxEmu_LoadAravis(library.c_str()), KXCC_E_NOT_FOUND);
        EXPECT_FALSE(Exists(mark_)) << "its code ran";
    }
    // Giving a file away takes root, so for other users this part is left out.
    if (geteuid() == 0) {
        SCOPED_TRACE("a file of another user");
        const std::string library = File(Folder("theirs", 0700), "libKxAravis.so", foreign);
        ASSERT_EQ(chown(library.c_str(), 65534, 65534), 0);
        EXPECT_EQ(KxEmu_LoadAravis(library.c_str()), KXCC_E_NOT_FOUND);
        EXPECT_FALSE(Exists(mark_)) << "its code ran";
    }
    // The same library where only this user can change it: it loads (and is no module).
    const std::string sticky = Folder("sticky", 01777);
    // The link may be made before its target exists. This load has to stay last: it creates the
    // mark, and the checks above need the mark to be absent.
    const std::string link = folder_ + "/link.so";
    ASSERT_EQ(symlink((sticky + "/libKxAravis.so").c_str(), link.c_str()), 0);
    File(sticky, "libKxAravis.so", foreign);
    // The status is the same as for a refused file, so only the mark shows that this time the
    // library was really loaded.
    EXPECT_EQ(KxEmu_LoadAravis(link.c_str()), KXCC_E_NOT_FOUND) << "not an Aravis module";
    EXPECT_TRUE(Exists(mark_)) << "a sticky folder is sound, and a link is followed to it";
}

TEST_F(NativeCodeLoading, ALibraryThatStaysMappedLeavesItsNameToNoOtherLibrary) {
    // Loaded through /proc/self/fd/N, a library is known to the dynamic loader by that name: a
    // number given up while the library stays mapped would hand the next file loaded under it the
    // old library. The foreign library stays mapped once loaded.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Each round uses new names, so a mapping found under one of them belongs to this round.
        const std::string other = File(folder_, "o" + std::to_string(round) + ".so", Read(KX_FOREIGN_PATH));
        EXPECT_EQ(EnumInterfaces(other), KXCC_E_NOT_SUPPORTED) << "not a producer";
        // Makes sure the round has its premise: the call failed, yet the library is still mapped
        // when the producer is loaded next.
        EXPECT_TRUE(Mapped(other));
        const std::string producer =
            File(folder_, "p" + std::to_string(round) + ".cti", Read(KX_PRODUCER_PATH));
        // If the loader took the producer for the library already mapped, this would answer
        // KXCC_E_NOT_SUPPORTED, as the call before it did.
        EXPECT_EQ(EnumInterfaces(producer), KXCC_OK) << "the producer named, not the library before it";
        EXPECT_EQ(KX_CC_UnloadGenTLLibrary(producer.c_str()), KXCC_OK);
    }
}

TEST_F(NativeCodeLoading, ALibraryFindsWhatItNeedsBesideItself) {
    // Through /proc/self/fd/N its $ORIGIN would be /proc/self/fd, and what it needs would not load.
    File(folder_, "libKxOriginDependency.so", Read(KX_ORIGIN_DEPENDENCY_PATH));
    // Loaded only after the dependency has been written beside it, under the file name it is
    // looked up by.
    const std::string library = File(folder_, "origin.cti", Read(KX_ORIGIN_PATH));
    EXPECT_EQ(EnumInterfaces(library), KXCC_E_NOT_SUPPORTED) << "not a producer";
    // The status above would be the same if loading had failed, so the mark is what proves that
    // the dependency was found.
    EXPECT_TRUE(Exists(mark_)) << "it did not load with the library beside it";
}

}  // namespace
