// The emulated camera behind each SDK entry point, and the dispatcher's control hooks.
#pragma once

#include <new>
#include <stdexcept>

#include "kxcc.h"

namespace kxemu {

namespace impl {
#define KXEMU_FN(ret, name, params, args) ret name params;
#include "kxemu/sdk_functions.def"
#undef KXEMU_FN
}  // namespace impl

// f(), or KXCC_E_RESOURCE when the memory for its work cannot be had: what each entry point whose
// work its input sizes answers, so that no exception reaches the caller's C code.
template <typename F>
int OrOutOfMemory(F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return KXCC_E_RESOURCE;
    } catch (const std::length_error&) {  // more than the address space holds
        return KXCC_E_RESOURCE;
    }
}

void ResetDispatch();
int InjectStatus(const char* name, int status, unsigned int count);
unsigned int CallCount(const char* name);

}  // namespace kxemu
