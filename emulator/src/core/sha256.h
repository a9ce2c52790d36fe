// SHA-256 of a file's content, to know a library is the one the SDK was built with before it loads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kxemu {

class Sha256 {
  public:
    Sha256();
    void Update(const void* data, size_t size);
    std::array<uint8_t, 32> Finish();

    // The digest as 64 lower-case hexadecimal digits.
    static std::string Hex(const std::array<uint8_t, 32>& digest);

  private:
    void Block(const uint8_t* block);

    uint32_t state_[8];
    uint8_t pending_[64];
    size_t pendingSize_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace kxemu
