#include "acquisition/fetch_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "core/jni_helpers.h"
#include "core/status.h"

namespace kx {
namespace {

// A 32-bit process has a few GiB of addresses for everything: there a thread keeps buffers up to
// this size, and larger ones, held only for their fetch, share a span of this many addresses.
constexpr bool kNarrowAddresses = sizeof(void*) < 8;
constexpr size_t kKeptLimit = size_t{16} << 20;
constexpr size_t kSharedSpan = size_t{512} << 20;

// Whole pages for `size` bytes; 0 when that does not fit in a size_t.
size_t PagesFor(size_t size) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - (page - 1)) return 0;
    return (size + page - 1) / page * page;
}

// A private anonymous mapping: nothing is taken until a page is written, and unmapping gives the
// memory back to the system at once, whatever the allocator's thresholds.
uint8_t* Map(size_t length) {
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint8_t*>(p);
}

// The buffer a thread keeps between its fetches, unmapped when the thread ends.
struct KeptBuffer {
    uint8_t* bytes = nullptr;
    size_t length = 0;

    ~KeptBuffer() { Release(); }

    void Release() {
        if (bytes != nullptr) munmap(bytes, length);
        bytes = nullptr;
        length = 0;
    }

    uint8_t* AtLeast(size_t needed) {
        if (needed <= length) return bytes;
        Release();  // the old contents are not needed: each fetch overwrites what it uses
        bytes = Map(needed);
        if (bytes != nullptr) length = needed;
        return bytes;
    }
};

// The addresses held at once by the large buffers of a 32-bit process. A fetch waits until its
// buffer fits beside those held; one alone always proceeds, so no size waits for ever.
class SharedSpan {
  public:
    void Take(size_t length) {
        std::unique_lock<std::mutex> lock(mutex_);
        freed_.wait(lock, [&] { return held_ == 0 || (held_ <= kSharedSpan && length <= kSharedSpan - held_); });
        held_ += length;
    }

    void Give(size_t length) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ -= length;
        }
        freed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable freed_;
    size_t held_ = 0;
};

SharedSpan& Span() {
    static SharedSpan* span = new SharedSpan();  // never destroyed: a fetch may end during exit
    return *span;
}

}  // namespace

FetchBuffer::FetchBuffer(size_t size) {
    thread_local KeptBuffer kept;
    const size_t length = PagesFor(size == 0 ? 1 : size);  // an empty array still gets an address
    if (length == 0) return;
    if (!kNarrowAddresses || length <= kKeptLimit) {
        bytes_ = kept.AtLeast(length);
        return;
    }
    kept.Release();  // a thread that fetches large frames keeps no addresses between fetches
    Span().Take(length);
    bytes_ = Map(length);
    if (bytes_ == nullptr) {
        Span().Give(length);
        return;
    }
    borrowed_ = length;
}

FetchBuffer::~FetchBuffer() {
    if (borrowed_ == 0) return;
    munmap(bytes_, borrowed_);
    Span().Give(borrowed_);
}

void CopyDeliveredBytes(JNIEnv* env, jbyteArray array, jsize length, const uint8_t* buffer,
                        uint64_t delivered) {
    jsize count = delivered < static_cast<uint64_t>(length) ? static_cast<jsize>(delivered) : length;
    if (count > 0) env->SetByteArrayRegion(array, 0, count, reinterpret_cast<const jbyte*>(buffer));
}

jint NoMemoryForFetch(JNIEnv* env) {
    ScopedLocalRef<jclass> error(env, env->FindClass("java/lang/OutOfMemoryError"));
    if (error) env->ThrowNew(error.get(), "no memory for the frame buffer");
    return ERR_UNKNOWN;
}

}  // namespace kx
