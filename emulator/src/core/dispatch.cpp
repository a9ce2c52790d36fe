// The exported SDK entry points, generated from sdk_functions.def. Each one counts the call,
// answers an injected status or runs a test's override, and otherwise hands over to the
// emulated camera in kxemu::impl, or, for a handle of a backend's device, to the function that the
// backend registered for it (core/backends.h). No exception leaves one: the functions answer
// their own failures, and what escapes them anyway becomes a status here.
#include "core/dispatch.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>

#include "core/backends.h"
#include "kxemu/control.h"

namespace kxemu {
namespace {

// The control state of one SDK function. Apart from the name, the members are atomic because tests
// may change them while other threads are inside the entry points.
struct Entry {
    const char* name;
    std::atomic<void*> override{nullptr};
    std::atomic<unsigned int> calls{0};
    std::atomic<unsigned int> injectedCount{0};
    std::atomic<int> injectedStatus{0};
};

// This table and FunctionId below expand the same list, so kId_name is the index of that
// function's entry. Both must keep using the same file.
Entry g_entries[] = {
#define KXEMU_FN(ret, name, params, args) {#name},
#include "kxemu/sdk_functions.def"
#undef KXEMU_FN
};

enum FunctionId : size_t {
#define KXEMU_FN(ret, name, params, args) kId_##name,
#include "kxemu/sdk_functions.def"
#undef KXEMU_FN
};

// The handle argument of a function: its first, when that is a handle.
template <typename... Args>
void* HandleOf(Args... args) {
    // The test for an empty pack comes first because std::get<0> would not compile on an empty
    // tuple. Only a first argument of exactly void* counts as a handle; a void** or a const char*
    // gives null.
    if constexpr (sizeof...(Args) > 0) {
        auto first = std::get<0>(std::tuple<Args...>(args...));
        if constexpr (std::is_same_v<decltype(first), void*>) return first;
    }
    return nullptr;
}

// Takes one injected status, if any is left; safe against concurrent callers.
bool TakeInjected(Entry& e, int* status) {
    // A failed exchange reloads `left`, so the loop tests the current count again. With one status
    // left and two callers, one changes 1 to 0 and takes it, while the other sees 0 and goes on to
    // the normal path.
    unsigned int left = e.injectedCount.load();
    while (left > 0) {
        if (e.injectedCount.compare_exchange_weak(left, left - 1)) {
            *status = e.injectedStatus.load();
            return true;
        }
    }
    return false;
}

Entry* FindEntry(const char* name) {
    if (name == nullptr) return nullptr;
    for (Entry& e : g_entries)
        if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}

}  // namespace

// The injected status may keep its old value, since it is read only after a count above 0 has been
// taken.
void ResetDispatch() {
    for (Entry& e : g_entries) {
        e.override = nullptr;
        e.calls = 0;
        e.injectedCount = 0;
    }
}

int InjectStatus(const char* name, int status, unsigned int count) {
    Entry* e = FindEntry(name);
    if (e == nullptr) return KXCC_E_NOT_FOUND;
    // The status is stored before the count, so a caller that sees the new count also finds its
    // status. A second injection replaces the remaining count rather than adding to it.
    e->injectedStatus = status;
    e->injectedCount = count;
    return KXCC_OK;
}

// An unknown name and a function that was not called both give 0.
unsigned int CallCount(const char* name) {
    Entry* e = FindEntry(name);
    return e == nullptr ? 0 : e->calls.load();
}

// What an entry point answers when an exception reached it, which its C caller cannot take: the
// resource status for memory, the unknown status for anything else; a function that answers
// no status answers its zero.
template <typename Ret>
Ret Escaped() noexcept {
    int status = KXCC_E_UNKNOWN;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        status = KXCC_E_RESOURCE;
    } catch (const std::length_error&) {
        status = KXCC_E_RESOURCE;
    } catch (...) {
    }
    if constexpr (std::is_same_v<Ret, int>)
        return status;
    else
        return Ret{};
}

}  // namespace kxemu

#define KXEMU_FN(ret, name, params, args)                                                                    \
    static_assert(std::is_same_v<decltype(&::name), ret(*) params>, #name ": list and SDK header disagree"); \
    extern "C" ret name params {                                                                             \
        kxemu::Entry& e = kxemu::g_entries[kxemu::kId_##name];                                               \
        e.calls.fetch_add(1);                                                                                \
        int injected;                                                                                        \
        if (kxemu::TakeInjected(e, &injected)) return static_cast<ret>(injected);                            \
        try {                                                                                                \
            if (void* o = e.override.load()) return reinterpret_cast<KxEmu_##name##_Fn>(o) args;             \
            if (auto backend = kxemu::BackendCall(&kxemu::Backend::Calls::name, kxemu::HandleOf args))       \
                return backend args;                                                                         \
            return kxemu::impl::name args;                                                                   \
        } catch (...) {                                                                                      \
            return kxemu::Escaped<ret>();                                                                    \
        }                                                                                                    \
    }                                                                                                        \
    extern "C" void KxEmu_Override_##name(KxEmu_##name##_Fn fn) {                                            \
        kxemu::g_entries[kxemu::kId_##name].override = reinterpret_cast<void*>(fn);                          \
    }
#include "kxemu/sdk_functions.def"
#undef KXEMU_FN
