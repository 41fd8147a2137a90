// The dispatch table of the built-in functions: one routine per code. The
// function families fill their rows as they arrive; an empty row reaches
// MissingFunction.
#include <array>

#include "exec/interp.h"
#include "exec/runtime.h"
#include "functions/function_table.h"

namespace vel {
namespace {

constexpr std::array<BuiltinRoutine, kFunctionCodeCount> BuildDispatch() {
    std::array<BuiltinRoutine, kFunctionCodeCount> table{};
    return table;
}

constexpr std::array<BuiltinRoutine, kFunctionCodeCount> kDispatch = BuildDispatch();

}  // namespace

// Reports like an internal fault of an operation; pushes no result.
void MissingFunction(Runtime& rt) {
    InternalFault(rt);
}

void CallBuiltin(Runtime& rt, uint16_t code) {
    BuiltinRoutine routine = code < kFunctionCodeCount ? kDispatch[code] : nullptr;
    if (routine)
        routine(rt);
    else
        MissingFunction(rt);
}

}  // namespace vel
