// The emulated camera behind each SDK entry point, and the dispatcher's control hooks.
#pragma once

#include "kxcc.h"

namespace kxemu {

namespace impl {
#define KXEMU_FN(ret, name, params, args) ret name params;
#include "kxemu/sdk_functions.def"
#undef KXEMU_FN
}  // namespace impl

// The answers of a backend device's handle to the functions external/routes.def routes.
namespace backend {
#define KXEMU_FN(ret, name, params, args) ret name params;
#include "kxemu/sdk_functions.def"
#undef KXEMU_FN
}  // namespace backend

void ResetDispatch();
int InjectStatus(const char* name, int status, unsigned int count);
unsigned int CallCount(const char* name);

}  // namespace kxemu
