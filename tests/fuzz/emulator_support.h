// A freshly reset emulator with its first camera opened, and files of the fuzz process's own.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "fuzz_support.h"
#include "kxemu/control.h"

namespace kxfuzz {

inline void* OpenFirstCamera() {
    KxEmu_Reset();
    void* h = KxEmu_CreateHandleForDevice(0);
    KX_FUZZ_REQUIRE(h != nullptr && KX_CC_OpenDevice(h, 1, 0) == KXCC_OK, "the first camera opens");
    return h;
}

// In memory where the machine has it: a file per input on a busy disk would set the pace.
inline std::string ScratchPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = dir != nullptr && *dir != '\0'  ? dir
                         : access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                         : "/tmp";
    return folder + "/kx-fuzz-" + std::to_string(getpid()) + "-" + name;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    KX_FUZZ_REQUIRE(f != nullptr, "cannot write %s", path.c_str());
    KX_FUZZ_REQUIRE(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(), "short write");
    std::fclose(f);
}

inline std::string ReadFile(const std::string& path) {
    std::string out;
    FILE* f = std::fopen(path.c_str(), "rb");
    KX_FUZZ_REQUIRE(f != nullptr, "cannot read %s", path.c_str());
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    std::fclose(f);
    return out;
}

}  // namespace kxfuzz
