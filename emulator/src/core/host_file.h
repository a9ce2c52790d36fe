// Files on the host that the SDK writes or reads for its caller. A file written appears whole or
// not at all: it is made under a short name of its own in the target's folder and renamed over
// the target once complete. Only a target that is absent or a regular file is replaced; a symlink,
// a device or a folder there is left alone, and nothing is removed but what was made here. A file
// read is taken by its own name (a symlink there is refused) and only when it is a regular file no
// larger than the caller can use.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kxemu {

// A file being written for `path`; renamed over it by Commit, removed when dropped uncommitted.
class NewHostFile {
  public:
    NewHostFile() = default;
    ~NewHostFile();
    NewHostFile(const NewHostFile&) = delete;
    NewHostFile& operator=(const NewHostFile&) = delete;

    // KXCC_OK with the new file open and empty; KXCC_E_PARAMETER for an empty path, KXCC_E_IO when
    // the target may not be replaced or no file can be made beside it.
    int Create(const std::string& path);
    // The whole of `data` at `offset`; false when it does not all fit.
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    bool Truncate(uint64_t size);
    // Flushed to the disk and renamed over the target: KXCC_OK, or KXCC_E_IO with the target as it
    // was and the new file gone. Either way the file is closed.
    int Commit();
    // The new file removed, the target as it was.
    void Discard();
    bool IsOpen() const { return fd_ >= 0; }

  private:
    int folder_ = -1;  // the target's folder, held so that every step happens in the same one
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::string name_, temporary_;  // the target's and the new file's names within the folder
};

// Writes `size` bytes as the file `path`, whole or not at all (the statuses of NewHostFile).
int WriteHostFile(const std::string& path, const void* data, size_t size);

// The regular file `path` open for reading (`fd`, to be closed by the caller) and its size; the
// statuses of ReadHostFile but for the size.
int OpenHostFile(const char* path, int* fd, uint64_t* size);

// The regular file `path`, read whole when it holds at most `limit` bytes. KXCC_E_NOT_FOUND when
// it is not there, KXCC_E_PARAMETER for a symlink, a device, a folder or a file over the limit
// (which is read no further than one byte past it), KXCC_E_IO when it cannot be read.
int ReadHostFile(const char* path, size_t limit, std::vector<uint8_t>* out);

}  // namespace kxemu
