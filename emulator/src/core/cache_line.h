// What one camera's threads write at every frame sits on cache lines of its own: the parts of
// the cameras are made one after another on one thread, and side by side in memory the cameras'
// producers would take turns at lines they only seem to share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace kxemu {

constexpr std::size_t kCacheLine = 64;

// Storage of whole cache lines for a container that a producer writes at every frame.
template <typename T>
struct CacheLineAllocator {
    using value_type = T;

    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator(const CacheLineAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n > (SIZE_MAX - kCacheLine) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(::operator new(Lines(n), std::align_val_t(kCacheLine)));
    }
    // The unsized form: clang declares sized deallocation only when asked to.
    void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(kCacheLine)); }

    template <typename U>
    bool operator==(const CacheLineAllocator<U>&) const {
        return true;
    }
    template <typename U>
    bool operator!=(const CacheLineAllocator<U>&) const {
        return false;
    }

  private:
    static std::size_t Lines(std::size_t n) { return (n * sizeof(T) + kCacheLine - 1) / kCacheLine * kCacheLine; }
};

}  // namespace kxemu
