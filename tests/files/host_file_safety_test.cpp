// The host files the SDK writes and reads for its caller, through its own entry points: every
// writer against what may already be at its path (a symlink, a device, a pipe, a folder), a
// missing folder, a full file system and a name as long as a file system allows; every reader
// against names that are not a regular file of a size it can take. In each case nothing but the
// named file may change.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "harness/camera.h"
#include "harness/scratch.h"
#include "kxcc.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty string, the same as an empty file, so callers that
// care check the listing or the size as well.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A regular file as a listing tells it: its permissions, its size and a hash of its bytes (short
// text beside it, to read in a failure).
std::string FileEntry(unsigned mode, const std::string& bytes) {
    // This is 64-bit FNV-1a: xor the byte, then multiply, with unsigned wrap-around. The mode is
    // printed in decimal, so "older" with mode 0640 reads as "file 416 5 bytes", then the hash and
    // the quoted text.
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return "file " + std::to_string(mode) + " " + std::to_string(bytes.size()) + " bytes " +
           std::to_string(hash) + (bytes.size() <= 32 ? " \"" + bytes + "\"" : "");
}

// What a folder holds, each entry with what it is: a file's bytes, a link's target, a device's
// number. Two listings are equal only when nothing in the folder changed.
std::map<std::string, std::string> Listing(const std::string& dir) {
    std::map<std::string, std::string> out;
    DIR* d = opendir(dir.c_str());
    // A path that is not a folder also ends here with an empty map, so Listing(target) can be
    // called on a pipe, a device or a link to a file without opening it for reading.
    if (d == nullptr) return out;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        struct stat st;
        // lstat describes a symlink itself; stat would report what it points to and a dangling
        // link would drop out of the listing.
        if (lstat(path.c_str(), &st) != 0) continue;
        std::string what;
        if (S_ISREG(st.st_mode)) {
            // Contents are read for regular files alone: opening a pipe that has no writer would
            // block the test here.
            what = FileEntry(st.st_mode & 0777, ReadAll(path));
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            ssize_t n = readlink(path.c_str(), target, sizeof target);
            // readlink adds no terminating zero, so the string is built from the returned length.
            what = "link " + std::string(target, n > 0 ? size_t(n) : 0);
        } else if (S_ISCHR(st.st_mode)) {
            what = "device " + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
        } else {
            // A subfolder is listed by its kind without its contents, so a test that cares about
            // those lists the subfolder separately.
            what = S_ISDIR(st.st_mode) ? "folder" : S_ISFIFO(st.st_mode) ? "pipe" : "other";
        }
        out[name] = what;
    }
    closedir(d);
    return out;
}

// Runs `body` in a child process (a file-size limit or a mount of its own stays there); the
// child's answer comes back through a pipe, empty when every check held.
std::string InChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    pid_t child = fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        close(fds[0]);
        // The returned string is the one result that reaches the parent: a failed EXPECT inside
        // `body` would be counted in the child's copy of the test state and lost.
        std::string answer = body();
        ssize_t ignored = write(fds[1], answer.data(), answer.size());
        (void)ignored;
        // _exit skips exit handlers and the flushing of stdio buffers inherited from the parent,
        // which would otherwise be printed twice.
        _exit(0);
    }
    // While the parent kept its own copy of the write end open, read() would never report the end
    // of the data and the loop below would hang.
    close(fds[1]);
    std::string answer;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) answer.append(buf, size_t(n));
    close(fds[0]);
    // The child is waited for after the pipe is drained, since a child with more to say than the
    // pipe holds would block in write(). A signal or a nonzero exit adds text, so a child that
    // died silently does not pass for one whose checks held.
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) answer += " (the child died)";
    return answer;
}

// A new file's permissions: what the process's umask leaves of 0666.
unsigned NewFileMode() {
    // The umask() call can report the mask only by replacing it, so it is read from /proc instead;
    // 022 stands in where that line is absent. A mask of 022 gives 0666 & ~022 = 0644.
    std::ifstream status("/proc/self/status");
    std::string line;
    unsigned mask = 022;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            mask = static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
    return 0666 & ~mask;
}

// On Linux ru_maxrss is in KiB and is a high-water mark: it does not fall when memory is freed, so
// the difference of two calls shows growth of the peak between them.
long PeakResidentKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Gives each test a camera handle from CameraTest, a scratch folder, and known contents: 8000
// bytes already stored in the device's UserData, and 4096 pixels that serve as one 64 x 64 Mono8
// image or, by their first 1024 bytes, as a 32 x 32 recording frame.
class HostFiles : public kxtest::CameraTest {
  protected:
    void SetUp() override {
        // The base comes first because the write to UserData below needs its open handle.
        CameraTest::SetUp();
        scratch = kxtest::ScratchFolder("/tmp/kx-hostfiles-");
        ASSERT_FALSE(scratch.path().empty()) << "no scratch folder";
        root = scratch.path();
        for (size_t i = 0; i < deviceData.size(); ++i)
            deviceData[i] = static_cast<uint8_t>(i * 13 + (i >> 7));
        KX_CC_FILE_ACCESS_EX w{};
        w.userFileData = deviceData.data();
        w.pFileBufSize = w.pFileBufLen = static_cast<uint32_t>(deviceData.size());
        w.devFileName = "UserData";
        ASSERT_EQ(KX_CC_FileAccessWriteEx(h, &w), 0);
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
    }
    void TearDown() override {
        EXPECT_TRUE(scratch.Remove());
        CameraTest::TearDown();
    }

    // A fresh folder for one case.
    std::string Folder(const std::string& label) {
        // The counter makes the name, so two cases with the same label still get separate folders;
        // the label appears only in a failure message.
        std::string dir = root + "/" + std::to_string(++folders_);
        EXPECT_EQ(mkdir(dir.c_str(), 0700), 0) << label;
        return dir;
    }

    // `write` returns the SDK's status, 0 for success, which lets the tests run the same cases
    // over calls that take quite different parameters.
    struct Writer {
        const char* name;
        std::function<int(const std::string& path)> write;
    };

    // Runs a whole recording of three frames as if it were one write. The result is the first
    // status that is not 0, whether from the start, a frame or the stop.
    int Record(const std::string& path) {
        KX_CC_RECORD_PARAM p{};
        p.enPixelType = KXCC_PIXEL_MONO8, p.nWidth = 32, p.nHeight = 32, p.fFrameRate = 25;
        p.enRecordFmtType = KXCC_RECORD_AVI, p.strFilePath = path.c_str();
        if (int status = KX_CC_StartRecord(h, &p)) return status;
        int status = 0;
        for (int n = 0; n < 3 && status == 0; ++n) {
            KX_CC_INPUT_FRAME_INFO f{};
            f.pData = pixels.data(), f.nDataLen = 32 * 32;
            status = KX_CC_InputOneFrame(h, &f);
        }
        // Stopped even after a refused frame, so that no recording stays open on the handle when
        // the next case starts one.
        int stopped = KX_CC_StopRecord(h);
        return status != 0 ? status : stopped;
    }

    // Every call by which the SDK writes a host file the caller names.
    std::vector<Writer> Writers() {
        // The lambdas hold `this` and use the fixture's handle and pixels, so the list must not
        // outlive the test.
        return {
            {"SaveImageToFileEx",
             [this](const std::string& path) {
                 KX_SAVE_IMAGE_TO_FILE_PARAM_EX p{};
                 p.nWidth = 64, p.nHeight = 64, p.enPixelType = KXCC_PIXEL_MONO8;
                 p.pData = pixels.data(), p.nDataLen = 64 * 64, p.enImageType = KXCC_IMAGE_BMP;
                 p.pImagePath = path.c_str();
                 return KX_CC_SaveImageToFileEx(h, &p);
             }},
            {"FileAccessRead",
             [this](const std::string& path) {
                 KX_CC_FILE_ACCESS a{path.c_str(), "UserData", {}};
                 return KX_CC_FileAccessRead(h, &a);
             }},
            {"FeatureSave", [this](const std::string& path) { return KX_CC_FeatureSave(h, path.c_str()); }},
            {"StartRecord..StopRecord", [this](const std::string& path) { return Record(path); }},
        };
    }

    // The writer's file made in a folder of its own, as a reference for the cases that succeed.
    std::string Reference(const Writer& w) {
        // Later files are compared with this one byte for byte, which relies on a writer producing
        // the same bytes for the same input whatever the path.
        std::string dir = Folder(w.name);
        EXPECT_EQ(w.write(dir + "/reference"), 0) << w.name;
        return ReadAll(dir + "/reference");
    }

    kxtest::ScratchFolder scratch;
    std::string root;
    Bytes deviceData = Bytes(8000);
    Bytes pixels = Bytes(64 * 64);

  private:
    int folders_ = 0;
};

TEST_F(HostFiles, NothingAtTheTargetIsFollowedOrRemovedWhenAWriterIsRefused) {
    const bool asRoot = geteuid() == 0;
    struct Case {
        const char* what;
        // Puts something at `target`; false when this machine cannot.
        std::function<bool(const std::string& dir, const std::string& target)> place;
    } cases[] = {
        {"a symlink to another file",
         [](const std::string& dir, const std::string& target) {
             // The victim lies in the listed folder, so a write that followed the link would
             // change its entry.
             WriteAll(dir + "/victim", "someone else's file");
             return symlink((dir + "/victim").c_str(), target.c_str()) == 0;
         }},
        {"a dangling symlink",
         [](const std::string& dir, const std::string& target) {
             // Following this link would create "not-yet", which would then appear as a new entry
             // in the listing.
             return symlink((dir + "/not-yet").c_str(), target.c_str()) == 0;
         }},
        {"a device that refuses writes",
         [asRoot](const std::string&, const std::string& target) {
             // On Linux, character device 1:7 is /dev/full, where writes fail with ENOSPC. Without
             // root the && stops before mknod and the case is passed over.
             return asRoot && mknod(target.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
         }},
        {"a pipe",
         [](const std::string&, const std::string& target) { return mkfifo(target.c_str(), 0600) == 0; }},
        {"a folder",
         [](const std::string& dir, const std::string& target) {
             // The file ends up as "f" inside the target folder, so the target is not empty and
             // the second listing has something to lose.
             WriteAll(dir + "/inside", "kept");
             return mkdir(target.c_str(), 0700) == 0 &&
                    rename((dir + "/inside").c_str(), (target + "/f").c_str()) == 0;
         }},
    };
    int placed = 0;
    for (const Writer& w : Writers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.what);
            std::string dir = Folder(c.what), target = dir + "/target";
            if (!c.place(dir, target)) continue;  // a device node needs root
            ++placed;
            // Both listings are taken after placing and before writing: one shows the target
            // itself and any temporary file left beside it, the other what a target folder
            // contains.
            auto before = Listing(dir);
            auto inside = Listing(target);
            EXPECT_EQ(w.write(target), KXCC_E_IO);
            EXPECT_EQ(Listing(dir), before) << "the folder as it was";
            EXPECT_EQ(Listing(target), inside);
        }
        SCOPED_TRACE(w.name);
        std::string dir = Folder("missing");
        EXPECT_EQ(w.write(dir + "/missing/target"), KXCC_E_IO) << "a missing folder";
        EXPECT_EQ(w.write(dir + "/"), KXCC_E_IO) << "a path that names a folder";
        EXPECT_TRUE(Listing(dir).empty());
    }
    // Four writers times the four cases that need no root make 16; with the device node it is 20.
    // The bound keeps the loop from passing because nothing could be placed.
    EXPECT_GE(placed, 4 * 4);
}

TEST_F(HostFiles, AWriterReplacesARegularFileWholeAndTakesAsLongANameAsTheFileSystem) {
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        const std::string reference = Reference(w);
        // Being over 200 bytes also means that each writer's output exceeds the 100-byte file-size
        // limit used in the full file system test.
        ASSERT_GT(reference.size(), 200u);
        // 255 bytes is the longest name common Linux file systems take, so a temporary file named
        // as the target plus a suffix would already fail here.
        std::string dir = Folder("long name"), name(255, 'n');
        ASSERT_EQ(w.write(dir + "/" + name), 0) << "a name of 255 bytes";
        EXPECT_EQ(Listing(dir),
                  (std::map<std::string, std::string>{{name, FileEntry(NewFileMode(), reference)}}))
            << "the file and nothing beside it";
        EXPECT_EQ(w.write(dir + "/" + name + "n"), KXCC_E_IO) << "one byte more than a name may have";

        dir = Folder("older file");
        WriteAll(dir + "/target", "an older file");
        // 0640 differs from what the usual umask of 022 gives a new file, 0644, so permissions
        // that were kept can be told from fresh ones.
        ASSERT_EQ(chmod((dir + "/target").c_str(), 0640), 0);
        // A hard link shares the old file's data. Had the writer truncated and rewritten the
        // target in place, "other-name" would show the new bytes too; its old text proves that a
        // new file took over the name.
        ASSERT_EQ(link((dir + "/target").c_str(), (dir + "/other-name").c_str()), 0);
        ASSERT_EQ(w.write(dir + "/target"), 0);
        EXPECT_EQ(Listing(dir),
                  (std::map<std::string, std::string>{{"target", FileEntry(0640, reference)},
                                                      {"other-name", FileEntry(0640, "an older file")}}))
            << "replaced, its permissions kept; another name of the old file keeps the old file";
    }
}

TEST_F(HostFiles, AFullFileSystemLeavesTheTargetAsItWas) {
    // A file-size limit stands for a full disk anywhere: writes past it fail with EFBIG.
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        std::string dir = Folder("file-size limit");
        WriteAll(dir + "/target", "older");
        auto before = Listing(dir);
        std::string answer = InChild([&] {
            // By default SIGXFSZ kills the process at the first write past the limit. Ignored, it
            // lets write() fail with EFBIG, which the SDK can report. The limit applies to the
            // whole process, hence the child.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{100, 100};
            setrlimit(RLIMIT_FSIZE, &limit);
            int status = w.write(dir + "/target");
            return status == KXCC_E_IO ? std::string() : "status " + std::to_string(status);
        });
        EXPECT_EQ(answer, "");
        // The parent can check the folder itself, since the child's file changes are on the shared
        // disk; a partial temporary file left behind would show as an extra entry.
        EXPECT_EQ(Listing(dir), before);
    }
}

TEST_F(HostFiles, AnotherUsersFileInAStickyFolderIsRefusedBeforeAnythingIsWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
    // The other user must be able to pass through the scratch folder to reach the sticky one
    // inside it.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    std::string dir = Folder("sticky");
    // Mode 01777 is that of /tmp: anyone may create files, but the sticky bit keeps a user from
    // renaming over or deleting a file owned by someone else.
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    const std::string target = dir + "/target";
    WriteAll(target, "root's file");
    const auto before = Listing(dir);
    std::string answer = InChild([&] {
        // The group goes first: once setuid has given up root, setgid to another group would be
        // refused.
        if (setgid(65534) != 0 || setuid(65534) != 0) return std::string("cannot become nobody");
        std::string out;
        KX_CC_RECORD_PARAM p{};
        p.enPixelType = KXCC_PIXEL_MONO8, p.nWidth = 32, p.nHeight = 32, p.fFrameRate = 25;
        p.enRecordFmtType = KXCC_RECORD_AVI, p.strFilePath = target.c_str();
        // StartRecord is tried on its own because Record() cannot tell a refusal at the start from
        // one at the stop, and here it must come at the start, before any frame is taken.
        if (int status = KX_CC_StartRecord(h, &p); status != KXCC_E_IO)
            out += "StartRecord answered " + std::to_string(status) + "; ";
        for (const Writer& w : Writers())
            if (int status = w.write(target); status != KXCC_E_IO)
                out += std::string(w.name) + " answered " + std::to_string(status) + "; ";
        return out;
    });
    EXPECT_EQ(answer, "");
    EXPECT_EQ(Listing(dir), before);
}

// A mount of its own in a mount namespace of its own, so that no one else sees it: needs root.
std::string MountSmallTmpfs(const std::string& dir) {
    // An answer that begins with "skip: " means the machine does not allow the mount, and an empty
    // one means it is in place. The call changes the namespace of the calling process, so it
    // belongs inside InChild.
    if (unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace: ") + std::strerror(errno);
    // A new namespace starts with copies of the mounts, which may still be shared with the
    // original. Making them private, recursively from the root, has to come before the mount or
    // the tmpfs could appear outside.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("skip: mounts not private: ") + std::strerror(errno);
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0)
        return std::string("skip: no tmpfs: ") + std::strerror(errno);
    return "";
}

TEST_F(HostFiles, AFullTmpfsLeavesTheTargetAsItWas) {
    const std::string probeDir = Folder("probe");
    // Tried once in a child of its own, because the decision to skip must be made in the test
    // process while the mount must not be.
    std::string probe = InChild([&] { return MountSmallTmpfs(probeDir); });
    if (probe.rfind("skip: ", 0) == 0) GTEST_SKIP() << probe.substr(6);
    ASSERT_EQ(probe, "");
    for (const Writer& w : Writers()) {
        SCOPED_TRACE(w.name);
        std::string dir = Folder("tmpfs");
        // The tmpfs exists only in the child's namespace, so filling, writing and both listings
        // happen there; the parent would see just the empty folder underneath.
        std::string answer = InChild([&] {
            if (std::string why = MountSmallTmpfs(dir); !why.empty()) return why;
            WriteAll(dir + "/target", "older");
            // The rest of the 16 KiB taken, as a full disk has it.
            int fd = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
            char block[512] = {1};
            // Writes until the file system takes no more, after the target was made, so the older
            // file exists and the replacement finds no room.
            while (write(fd, block, sizeof block) > 0) {
            }
            close(fd);
            auto before = Listing(dir);
            int status = w.write(dir + "/target");
            std::string out = status == KXCC_E_IO ? "" : "status " + std::to_string(status) + "; ";
            if (Listing(dir) != before) out += "the folder changed";
            return out;
        });
        EXPECT_EQ(answer, "");
    }
}

TEST_F(HostFiles, ARecordingTakesItsNameWhenStoppedAndNotBefore) {
    std::string dir = Folder("recording"), path = dir + "/clip.avi";
    WriteAll(path, "an older clip");
    KX_CC_RECORD_PARAM p{};
    p.enPixelType = KXCC_PIXEL_MONO8, p.nWidth = 32, p.nHeight = 32, p.fFrameRate = 25;
    p.enRecordFmtType = KXCC_RECORD_AVI, p.strFilePath = path.c_str();
    ASSERT_EQ(KX_CC_StartRecord(h, &p), 0);
    KX_CC_INPUT_FRAME_INFO f{};
    f.pData = pixels.data(), f.nDataLen = 32 * 32;
    ASSERT_EQ(KX_CC_InputOneFrame(h, &f), 0);
    auto running = Listing(dir);
    // The size is checked before the lookup below, because operator[] on a map would add an entry
    // for a missing name.
    EXPECT_EQ(running.size(), 2u) << "the clip being written beside the older one";
    EXPECT_EQ(running[std::string("clip.avi")], FileEntry(NewFileMode(), "an older clip"));
    ASSERT_EQ(KX_CC_StopRecord(h), 0);
    auto stopped = Listing(dir);
    // Back to one entry: the file that was being written has taken the name of the older clip and
    // left no second file.
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(ReadAll(path).compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(stopped[std::string("clip.avi")], FileEntry(NewFileMode(), ReadAll(path)))
        << "the permissions kept";

    // A handle destroyed while recording finishes its recording as a stop would.
    path = dir + "/destroyed.avi";
    // Assigning to `path` may have moved its characters, so the pointer is taken again.
    p.strFilePath = path.c_str();
    ASSERT_EQ(KX_CC_StartRecord(h, &p), 0);
    ASSERT_EQ(KX_CC_InputOneFrame(h, &f), 0);
    ASSERT_EQ(KX_CC_DestroyHandle(h), 0);
    // clip.avi and destroyed.avi, with no working file left over.
    EXPECT_EQ(Listing(dir).size(), 2u);
    EXPECT_EQ(ReadAll(path).compare(0, 4, "RIFF"), 0);
}

TEST_F(HostFiles, ARecordingStillOpenWhenTheProcessExitsIsFinishedUnderItsName) {
    std::string dir = Folder("exit"), path = dir + "/clip.avi";
    std::fflush(nullptr);  // the child's exit flushes what it inherited
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KX_CC_RECORD_PARAM p{};
        p.enPixelType = KXCC_PIXEL_MONO8, p.nWidth = 32, p.nHeight = 32, p.fFrameRate = 25;
        p.enRecordFmtType = KXCC_RECORD_AVI, p.strFilePath = path.c_str();
        // Exit codes 10 and 11 tell the parent which call failed, and _exit keeps a failed child
        // from running exit handlers.
        if (KX_CC_StartRecord(h, &p) != 0) _exit(10);
        for (int n = 0; n < 3; ++n) {
            KX_CC_INPUT_FRAME_INFO f{};
            f.pData = pixels.data(), f.nDataLen = 32 * 32;
            if (KX_CC_InputOneFrame(h, &f) != 0) _exit(11);
        }
        // InChild does not fit here, as it ends with _exit; std::exit runs the exit handlers and
        // static destructors, the last point at which an open recording can be finished.
        std::exit(0);  // as a program that never stops its recording
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    auto listing = Listing(dir);
    ASSERT_EQ(listing.size(), 1u) << "only the clip, under its name";
    std::string avi = ReadAll(path);
    // Makes sure that the fixed offsets read below lie within the file.
    ASSERT_GT(avi.size(), 256u);
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, avi.data() + at, 4);
        return v;
    };
    EXPECT_EQ(avi.compare(0, 4, "RIFF"), 0);
    // A RIFF size leaves out the first 8 bytes, the tag and the size field itself, so a file of N
    // bytes stores N - 8.
    EXPECT_EQ(u32(4) + 8u, avi.size()) << "the RIFF size covers the file";
    // Offset 48 is 12 bytes of RIFF header, 12 of the hdrl list header, 8 of the avih chunk header
    // and 16 into that chunk, where the AVI format keeps the total frame count.
    EXPECT_EQ(u32(48), 3u) << "three frames in the header";
    // An index entry takes 16 bytes, so three take 48, and 8 more for the chunk's tag and size put
    // "idx1" 56 bytes before the end.
    EXPECT_EQ(avi.compare(avi.size() - 8 - 48, 4, "idx1"), 0) << "and three in the index at its end";
}

TEST_F(HostFiles, AReaderTakesOnlyARegularFileItCanHoldAndReadsNoFurther) {
    struct Reader {
        const char* name;
        // The largest file in bytes that the reader accepts; the "full" and "over" files are made
        // from it.
        size_t limit;
        std::string good;  // what the reader takes
        std::function<int(const std::string& path)> read;
        std::function<std::string()> state;  // what a read would change
    };
    auto deviceFile = [this] {
        Bytes buffer(8192);
        KX_CC_FILE_ACCESS_EX r{};
        r.userFileData = buffer.data(), r.pFileBufSize = 8192, r.devFileName = "UserSet1";
        EXPECT_EQ(KX_CC_FileAccessReadEx(h, &r), 0);
        return std::string(buffer.begin(), buffer.begin() + r.pFileBufLen);
    };
    auto width = [this] {
        KXCC_INTVALUE v{};
        EXPECT_EQ(KX_CC_GetIntValueEx(h, "Width", &v), 0);
        return std::to_string(v.curValue);
    };
    std::vector<Reader> readers = {
        {"FileAccessWrite", 4096, "Width = 320\n",
         [this](const std::string& path) {
             KX_CC_FILE_ACCESS a{path.c_str(), "UserSet1", {}};
             return KX_CC_FileAccessWrite(h, &a);
         },
         deviceFile},
        {"FeatureLoad", 1 << 20, "Width = 320\n",
         [this](const std::string& path) { return KX_CC_FeatureLoad(h, path.c_str()); }, width},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        std::string dir = Folder(r.name);
        WriteAll(dir + "/good", r.good);
        ASSERT_EQ(symlink((dir + "/good").c_str(), (dir + "/link").c_str()), 0);
        // Nothing writes to this pipe, so a reader that opened it in the ordinary blocking way
        // would hang the test.
        ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
        ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0700), 0);
        // One byte over the limit, 4097 for FileAccessWrite, while "full" below is 4095 characters
        // and a newline, exactly 4096. The pair pins down the limit from both sides.
        std::string over(r.limit + 1, '#');
        over.back() = '\n';
        WriteAll(dir + "/over", over);
        WriteAll(dir + "/full", std::string(r.limit - 1, '#') + "\n");
        // ftruncate gives the file a size of 1 GiB without using that much disk, so a reader that
        // trusted the size or read on would show in the peak memory.
        int sparse = open((dir + "/sparse").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_EQ(ftruncate(sparse, off_t(1) << 30), 0);
        close(sparse);
        const struct {
            std::string path;
            int status;
        } cases[] = {
            {dir + "/link", KXCC_E_PARAMETER},    {"/dev/zero", KXCC_E_PARAMETER},
            {dir + "/pipe", KXCC_E_PARAMETER},    {dir + "/folder", KXCC_E_PARAMETER},
            {dir + "/over", KXCC_E_PARAMETER},    {dir + "/sparse", KXCC_E_PARAMETER},
            {dir + "/missing", KXCC_E_NOT_FOUND}, {dir + "/good/x", KXCC_E_NOT_FOUND},
        };
        const std::string before = r.state();
        // Taken after the setup, so its memory is not counted. The bound of 64 * 1024 KiB is 64
        // MiB, far below the 1 GiB of the sparse file.
        const long peak = PeakResidentKiB();
        for (const auto& c : cases) {
            EXPECT_EQ(r.read(c.path), c.status) << c.path;
            EXPECT_EQ(r.state(), before) << c.path << " changed nothing";
        }
        EXPECT_LT(PeakResidentKiB() - peak, 64 * 1024) << "nothing read past the limit";
        EXPECT_EQ(r.read(dir + "/full"), 0) << "a file at the limit";
        EXPECT_EQ(r.read(dir + "/good"), 0);
        // For FeatureLoad this relies on a starting width other than 320, the value in the good
        // file.
        EXPECT_NE(r.state(), before) << "the file itself is taken";
    }
}

TEST_F(HostFiles, AFirmwareFileIsTakenOnlyWhenItIsARegularFile) {
    // The device is closed first because the fixture has it open for ordinary use, and the upgrade
    // needs the handle opened through OpenDeviceForUpgrade.
    ASSERT_EQ(KX_CC_CloseDevice(h), 0);
    ASSERT_EQ(KX_CC_OpenDeviceForUpgrade(h, KXCC_ACCESS_EXCLUSIVE, 0), 0);
    std::string dir = Folder("firmware");
    WriteAll(dir + "/firmware.bin", "an image");
    ASSERT_EQ(symlink((dir + "/firmware.bin").c_str(), (dir + "/link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
    const struct {
        std::string path;
        int status;
    } cases[] = {
        {dir + "/link", KXCC_E_PARAMETER}, {"/dev/zero", KXCC_E_PARAMETER}, {dir + "/pipe", KXCC_E_PARAMETER},
        {dir, KXCC_E_PARAMETER},           {dir + "/no", KXCC_E_NOT_FOUND},
    };
    unsigned percent = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(KX_CC_LocalUpgrade(h, c.path.c_str()), c.status) << c.path;
        // Progress is read after each refusal, so a bad path that had begun an upgrade would be
        // caught at that path.
        ASSERT_EQ(KX_CC_GetUpgradeProcess(h, &percent), 0);
        EXPECT_EQ(percent, 0u) << c.path << " flashed nothing";
    }
    // The same handle must take the good file after five refusals, and the 100 percent read next
    // shows that the upgrade was complete when the call returned.
    EXPECT_EQ(KX_CC_LocalUpgrade(h, (dir + "/firmware.bin").c_str()), 0);
    ASSERT_EQ(KX_CC_GetUpgradeProcess(h, &percent), 0);
    EXPECT_EQ(percent, 100u);
}

}  // namespace
