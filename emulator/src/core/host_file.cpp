#include "core/host_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

#include "kxcc.h"

namespace kxemu {
namespace {

// Eleven bytes: any name the file system takes as a target leaves room for the new file's.
constexpr char kPrefix[] = ".kx";
constexpr int kRandomChars = 8;
constexpr int kAttempts = 64;

std::string NewName() {
    static std::atomic<uint64_t> counter{0};
    uint8_t random[kRandomChars];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        uint64_t seed = counter.fetch_add(1) * 0x9E3779B97F4A7C15ull ^
                        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                        (static_cast<uint64_t>(getpid()) << 32);
        for (uint8_t& r : random) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            r = static_cast<uint8_t>(seed >> 56);
        }
    }
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = kPrefix;
    for (uint8_t r : random) name += kAlphabet[r % (sizeof kAlphabet - 1)];
    return name;
}

// Whether the target may be replaced: absent, or a regular file (whose permissions the new file
// takes over: `mode`, when there is one).
bool Replaceable(int folder, const std::string& name, bool* exists = nullptr, mode_t* mode = nullptr) {
    struct stat st;
    if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return false;
    // In a folder with the sticky bit only the file's or the folder's owner may replace it; the
    // rename would fail at the end, after a whole recording, so the write is refused at once.
    struct stat f;
    const uid_t me = geteuid();
    if (me != 0 && st.st_uid != me && fstat(folder, &f) == 0 && (f.st_mode & S_ISVTX) && f.st_uid != me)
        return false;
    if (exists != nullptr) *exists = true;
    if (mode != nullptr) *mode = st.st_mode & 0777;
    return true;
}

void CloseIfOpen(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

}  // namespace

NewHostFile::~NewHostFile() {
    Discard();
}

int NewHostFile::Create(const std::string& path) {
    Discard();
    if (path.empty()) return KXCC_E_PARAMETER;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..") return KXCC_E_IO;  // names a folder
    folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    mode_t mode = 0;
    bool existed = false;
    if (folder_ >= 0) {
        if (!Replaceable(folder_, name_, &existed, &mode)) {
            Discard();
            return KXCC_E_IO;
        }
        for (int i = 0; i < kAttempts && fd_ < 0; ++i) {
            temporary_ = NewName();
            fd_ =
                openat(folder_, temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST) break;
        }
    }
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0) {
        if (fd_ >= 0) unlinkat(folder_, temporary_.c_str(), 0);  // just made, not yet known to anyone
        CloseIfOpen(&fd_);
        CloseIfOpen(&folder_);
        temporary_.clear();
        return KXCC_E_IO;
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    if (existed) fchmod(fd_, mode);  // a replaced file keeps who may read it
    return KXCC_OK;
}

bool NewHostFile::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (fd_ < 0 || offset > static_cast<uint64_t>(INT64_MAX) - size) return false;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(fd_, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool NewHostFile::Truncate(uint64_t size) {
    return fd_ >= 0 && size <= static_cast<uint64_t>(INT64_MAX) &&
           ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

int NewHostFile::Commit() {
    if (fd_ < 0) return KXCC_E_IO;
    bool ok = fsync(fd_) == 0;  // on the disk before its name is, so that a crash leaves no empty file
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    // Checked again: a symlink or a device put there meanwhile is not removed by the rename.
    ok = ok && Replaceable(folder_, name_) &&
         renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) == 0;
    if (ok) {
        temporary_.clear();
        CloseIfOpen(&folder_);
        return KXCC_OK;
    }
    Discard();
    return KXCC_E_IO;
}

void NewHostFile::Discard() {
    CloseIfOpen(&fd_);
    if (folder_ >= 0 && !temporary_.empty()) {
        // Removed only while the name is still the file made here.
        struct stat st;
        if (fstatat(folder_, temporary_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev_ &&
            st.st_ino == ino_)
            unlinkat(folder_, temporary_.c_str(), 0);
    }
    temporary_.clear();
    CloseIfOpen(&folder_);
}

int WriteHostFile(const std::string& path, const void* data, size_t size) {
    NewHostFile f;
    if (int status = f.Create(path)) return status;
    if (!f.WriteAt(0, data, size)) return KXCC_E_IO;  // removed as `f` goes
    return f.Commit();
}

int OpenHostFile(const char* path, int* fd, uint64_t* size) {
    *fd = -1;
    if (path == nullptr || path[0] == '\0') return KXCC_E_PARAMETER;
    // Looked at before it is opened, so that no device is ever opened (opening one may act).
    struct stat named;
    if (lstat(path, &named) != 0) return errno == ENOENT || errno == ENOTDIR ? KXCC_E_NOT_FOUND : KXCC_E_IO;
    if (!S_ISREG(named.st_mode)) return KXCC_E_PARAMETER;
    int opened = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (opened < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return KXCC_E_NOT_FOUND;
        return errno == ELOOP || errno == ENXIO ? KXCC_E_PARAMETER : KXCC_E_IO;
    }
    struct stat st;
    int status = KXCC_OK;
    if (fstat(opened, &st) != 0)
        status = KXCC_E_IO;
    else if (!S_ISREG(st.st_mode) || st.st_dev != named.st_dev || st.st_ino != named.st_ino)
        status = KXCC_E_PARAMETER;  // swapped for something else since it was looked at
    if (status != KXCC_OK) {
        close(opened);
        return status;
    }
    *fd = opened;
    *size = static_cast<uint64_t>(st.st_size);
    return KXCC_OK;
}

int ReadHostFile(const char* path, size_t limit, std::vector<uint8_t>* out) {
    int fd = -1;
    uint64_t size = 0;
    out->clear();
    int status = OpenHostFile(path, &fd, &size);
    if (status != KXCC_OK) return status;
    if (size > limit) status = KXCC_E_PARAMETER;
    if (status == KXCC_OK) out->reserve(static_cast<size_t>(size));
    // The size told is only a hint: a file that grows is read one byte past the limit at most.
    uint8_t chunk[16384];
    while (status == KXCC_OK) {
        const size_t left = limit - out->size();  // never past the limit here
        ssize_t n = read(fd, chunk, left < sizeof chunk ? left + 1 : sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) status = KXCC_E_IO;
        if (n <= 0) break;
        out->insert(out->end(), chunk, chunk + n);
        if (out->size() > limit) status = KXCC_E_PARAMETER;
    }
    close(fd);
    if (status != KXCC_OK) out->clear();
    return status;
}

}  // namespace kxemu
