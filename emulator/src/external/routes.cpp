// The Aravis backend's registration with core: the SDK functions that its handles answer in their
// own way (routes.def), at the library's load.
#include "core/backends.h"
#include "external/backend.h"

namespace kxemu::external {
namespace {

// What a function that the backend has no call for answers its handles.
template <typename Fn>
struct NotSupported;
template <typename Ret, typename... Args>
struct NotSupported<Ret (*)(Args...)> {
    static Ret Answer(Args...) { return static_cast<Ret>(KXCC_E_NOT_SUPPORTED); }
};

}  // namespace

Backend Routes() {
    Backend b;
#define KXEMU_ROUTE(name) b.calls.name = &backend::name;
#define KXEMU_UNSUPPORTED(name) b.calls.name = &NotSupported<decltype(b.calls.name)>::Answer;
#include "external/routes.def"
#undef KXEMU_ROUTE
#undef KXEMU_UNSUPPORTED
    return b;
}

namespace {

Backend Aravis() {
    Backend b = Routes();
    b.owns = IsBackendHandle;
    b.reset = ResetListing;
    return b;
}

const Backend kAravis = Aravis();
[[maybe_unused]] const bool kRegistered = RegisterBackend(kAravis);

}  // namespace
}  // namespace kxemu::external
