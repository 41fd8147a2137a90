// The dispatch table of the built-in functions: one routine per code, filled
// from the rows of the function families. An empty row reaches MissingFunction.
#include <array>

#include "exec/interp.h"
#include "exec/runtime.h"
#include "functions/function_table.h"
#include "functions/routines.h"

namespace vel {
namespace {

using DispatchTable = std::array<BuiltinRoutine, kFunctionCodeCount>;

DispatchTable BuildDispatch() {
    DispatchTable table{};
    for (auto family : {GeneralRoutines(), StringRoutines(), NumberRoutines(), DateRoutines()})
        for (const RoutineRow& row : family)
            if (row.code < kFunctionCodeCount) table[row.code] = row.routine;
    return table;
}

const DispatchTable& Dispatch() {
    static const DispatchTable table = BuildDispatch();
    return table;
}

}  // namespace

// Reports like an internal fault of an operation; pushes no result.
void MissingFunction(Runtime& rt) {
    InternalFault(rt);
}

void CallBuiltin(Runtime& rt, uint16_t code) {
    BuiltinRoutine routine = code < kFunctionCodeCount ? Dispatch()[code] : nullptr;
    if (routine)
        routine(rt);
    else
        MissingFunction(rt);
}

}  // namespace vel
