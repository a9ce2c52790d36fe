// GenTL producers as the emulator consumes them: a producer file loaded with dlopen, its functions
// found by name, its system opened, and the interfaces opened on it so far.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "gentl/gentl.h"
#include "kxcc.h"

namespace kxemu {

class NativeLibrary;

// A KXCC_* status for a GenTL one.
int StatusOf(GC_ERROR error);

// `f()`, with memory or a thread that cannot be had answered as KXCC_E_RESOURCE: no C++
// exception leaves the SDK's GenTL calls.
template <typename F>
int AnswerResource(F&& f) noexcept {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return KXCC_E_RESOURCE;
    } catch (const std::length_error&) {
        return KXCC_E_RESOURCE;
    } catch (const std::system_error&) {
        return KXCC_E_RESOURCE;
    }
}

class Producer {
  public:
    struct Functions {
#define KXEMU_GENTL_POINTER(name, params) P##name name = nullptr;
        GENTL_FUNCTIONS(KXEMU_GENTL_POINTER)
#undef KXEMU_GENTL_POINTER
    };

    // Loads the producer at `path`, initialises it and opens its system; null, with the status,
    // when the file is missing (KXCC_E_NOT_FOUND), may not be loaded or is not a producer that
    // offers every function the emulator calls (KXCC_E_NOT_SUPPORTED, said on stderr when the
    // file is refused; core/native_library.h), or fails.
    static std::shared_ptr<Producer> Load(const std::string& path, int* status);
    // Closes its interfaces and system, de-initialises it and unloads the file.
    ~Producer();
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;

    const Functions& gc() const {
        return gc_;
    }
    TL_HANDLE system() const {
        return tl_;
    }
    const std::string& path() const {
        return path_;
    }

    // The interface `id`, opened at its first use and kept open while the producer is loaded.
    int Interface(const std::string& id, IF_HANDLE* out);

    // A text answer of a GenTL query `ask(buffer, &size)`, read at the size it asks for.
    template <typename Ask>
    static int Text(Ask&& ask, std::string* out);

  private:
    Producer() = default;

    std::string path_;
    std::unique_ptr<NativeLibrary> library_;  // let go last, after the producer is closed
    Functions gc_;
    bool initialised_ = false;
    TL_HANDLE tl_ = nullptr;
    std::mutex mutex_;  // guards interfaces_
    std::map<std::string, IF_HANDLE> interfaces_;
};

template <typename Ask>
int Producer::Text(Ask&& ask, std::string* out) {
    size_t size = 0;
    GC_ERROR error = ask(nullptr, &size);
    if (error != GC_ERR_SUCCESS) return StatusOf(error);
    if (size == 0 || size > 0x100000) return StatusOf(GC_ERR_INVALID_VALUE);
    std::string text(size, '\0');
    if ((error = ask(&text[0], &size)) != GC_ERR_SUCCESS) return StatusOf(error);
    text.resize(strnlen(text.data(), text.size()));
    *out = std::move(text);
    return 0;
}

// The producers loaded so far, by their index (the records' ctiIndex), which they keep until
// unloaded.
namespace producers {
int Load(const std::string& path, std::shared_ptr<Producer>* producer, uint32_t* index);
std::shared_ptr<Producer> At(uint32_t index);
int Unload(const std::string& path);
}  // namespace producers

}  // namespace kxemu
