// A folder of a test's own, for the files it writes, gone with everything in it when the test is.
#pragma once

#include <ftw.h>
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <utility>

namespace kxtest {

// Made by mkdtemp (mode 0700) as `prefix` and six random characters, e.g. "/tmp/kx-imaging-"; where
// that fails, path() is empty, for the caller's ASSERT. Removed whole by Remove() or the destructor:
// a link inside is removed itself, never followed.
class ScratchFolder {
  public:
    ScratchFolder() = default;
    explicit ScratchFolder(const std::string& prefix) {
        std::string pattern = prefix + "XXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() { Remove(); }
    ScratchFolder(ScratchFolder&& other) noexcept : path_(std::exchange(other.path_, std::string())) {}
    ScratchFolder& operator=(ScratchFolder&& other) noexcept {
        if (this != &other) {
            Remove();
            path_ = std::exchange(other.path_, std::string());
        }
        return *this;
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

    // Removes the folder and all below it; whether everything went. The folder is this object's
    // no longer either way, and a second call does nothing.
    bool Remove() {
        if (path_.empty()) return true;
        failures() = 0;
        const int walked = nftw(path_.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
        path_.clear();
        return walked == 0 && failures() == 0;
    }

  private:
    // nftw's callback takes no context of the caller's: the count of what stayed is the thread's.
    static int& failures() {
        static thread_local int count = 0;
        return count;
    }
    // Every entry is removed, even after one that would not go, as rm -rf does.
    static int RemoveOne(const char* path, const struct stat*, int, struct FTW*) {
        if (std::remove(path) != 0) ++failures();
        return 0;
    }

    std::string path_;
};

}  // namespace kxtest
