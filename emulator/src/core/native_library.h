// Native code the SDK loads (its Aravis module, GenTL producers): the file is opened once, without
// following links, through folders that only this user or root can change; it is checked on that
// descriptor (a regular ELF shared object of this process's class and machine, whole as its program
// headers describe it, and of the content expected when one is), and dlopen loads that descriptor
// (/proc/self/fd/N), so no one can put another file under the name between the check and the load.
// A library whose run path names $ORIGIN is loaded by the path checked (see Load).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kxemu {

class NativeLibrary {
  public:
    enum class Fault {
        kNone,
        kMissing,       // no file at the path, or a path that names none
        kUntrusted,     // a folder or the file that someone else could change, or a link
        kNotLoadable,   // not a whole ELF shared object of this process
        kOtherContent,  // not the content expected
        kLoadFailed,    // refused by the dynamic loader (a missing dependency, say)
    };

    // Loads the file at `path` (made absolute, its links resolved); with `sha256Hex` (64 lower-case
    // hexadecimal digits) only a file of that content. Null with the fault and `why`, a sentence
    // that says what was wrong and what to do, when it is not loaded.
    static std::unique_ptr<NativeLibrary> Load(const std::string& path, const char* sha256Hex, Fault* fault,
                                               std::string* why);
    // Unloads it, unless it is kept.
    ~NativeLibrary();
    NativeLibrary(const NativeLibrary&) = delete;
    NativeLibrary& operator=(const NativeLibrary&) = delete;

    void* Symbol(const char* name) const;
    // The file's path, links resolved, as it was checked.
    const std::string& path() const { return path_; }
    // Leaves the library loaded for the rest of the process.
    void Keep() { kept_ = true; }

  private:
    NativeLibrary() = default;

    std::string path_;
    void* handle_ = nullptr;
    int fd_ = -1;  // open while the library is mapped: its number is the library's name
    bool byPath_ = false;
    bool kept_ = false;
};

// Whether the open file `fd` of `size` bytes is an ELF shared object of this process's class and
// machine whose program headers, and the bytes each of them names, lie inside the file; `why` says
// what is not. With `namesOrigin`, also whether its run path names $ORIGIN. Reads only the headers,
// the dynamic section and the run path.
bool CheckSharedObject(int fd, uint64_t size, std::string* why, bool* namesOrigin = nullptr);

}  // namespace kxemu
