#include "core/paths.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "core/status.h"

namespace kx {
namespace {

// Walks the String's UTF-16 units a chunk at a time (nothing of the JVM's is pinned), handing
// each character's UTF-8 bytes to `sink`; false at a NUL or an unpaired surrogate.
template <typename Sink>
bool EncodeUtf8(JNIEnv* env, jstring s, jsize length, Sink&& sink) {
    constexpr jsize kChunk = 128;
    jchar units[kChunk];
    uint32_t high = 0;  // a high surrogate waiting for its low half
    for (jsize start = 0; start < length; start += kChunk) {
        jsize n = length - start < kChunk ? length - start : kChunk;
        env->GetStringRegion(s, start, n, units);
        for (jsize i = 0; i < n; ++i) {
            uint32_t u = units[i];
            bool low = u >= 0xDC00 && u <= 0xDFFF;
            if (high != 0) {
                if (!low) return false;
                uint32_t c = 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00);
                const char b[] = {static_cast<char>(0xF0 | c >> 18), static_cast<char>(0x80 | (c >> 12 & 0x3F)),
                                  static_cast<char>(0x80 | (c >> 6 & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
                sink(b, 4);
                high = 0;
            } else if (u >= 0xD800 && u <= 0xDBFF) {
                high = u;
            } else if (u == 0 || low) {
                return false;
            } else if (u < 0x80) {
                const char b[] = {static_cast<char>(u)};
                sink(b, 1);
            } else if (u < 0x800) {
                const char b[] = {static_cast<char>(0xC0 | u >> 6), static_cast<char>(0x80 | (u & 0x3F))};
                sink(b, 2);
            } else {
                const char b[] = {static_cast<char>(0xE0 | u >> 12), static_cast<char>(0x80 | (u >> 6 & 0x3F)),
                                  static_cast<char>(0x80 | (u & 0x3F))};
                sink(b, 3);
            }
        }
    }
    return high == 0;
}

}  // namespace

ScopedPath::ScopedPath(JNIEnv* env, jstring s) {
    inline_[0] = '\0';
    if (s == nullptr) {
        status_ = ERR_PARAMETER;
        return;
    }
    jsize length = env->GetStringLength(s);
    // The exact size first, so that a long String costs its bytes and no more.
    uint64_t bytes = 0;
    if (!EncodeUtf8(env, s, length, [&](const char*, size_t n) { bytes += n; })) {
        status_ = ERR_PARAMETER;
        return;
    }
    if (bytes >= sizeof inline_) {
        if (bytes >= SIZE_MAX) {
            status_ = ERR_RESOURCE;
            return;
        }
        heap_.reset(new (std::nothrow) char[static_cast<size_t>(bytes) + 1]);
        if (!heap_) {
            status_ = ERR_RESOURCE;
            return;
        }
        bytes_ = heap_.get();
    }
    EncodeUtf8(env, s, length, [&](const char* b, size_t n) {
        for (size_t i = 0; i < n; ++i) bytes_[size_++] = b[i];
    });
    bytes_[size_] = '\0';
}

ScopedPath::ScopedPath(ScopedPath&& o) noexcept : heap_(std::move(o.heap_)), size_(o.size_), status_(o.status_) {
    if (heap_) {
        bytes_ = heap_.get();
    } else {
        std::memcpy(inline_, o.inline_, size_ + 1);
    }
    o.bytes_ = o.inline_;
    o.size_ = 0;
    o.inline_[0] = '\0';
}

}  // namespace kx
