/*
 * Fills the table of routines by function code and dispatches calls through it: a filled slot is
 * run, an empty one ends in error 44.
 */
#include "exec/builtins.h"

#include <fmt/format.h>
#include <cassert>

#include "exec/errors.h"
#include "exec/runtime.h"

namespace vel {

void BuiltinTable::Register(uint16_t code, BuiltinRoutine routine) {
    assert(code < kFunctionCodeCount);
    if (code < kFunctionCodeCount) routines_[code] = routine;
}

void BuiltinTable::Register(std::span<const RoutineRow> rows) {
    for (const RoutineRow& row : rows) Register(row.code, row.routine);
}

void CallBuiltin(Runtime& rt, uint16_t code) {
    if (BuiltinRoutine routine = rt.builtins.Get(code)) {
        routine(rt);
        return;
    }
    // A code beyond the table also arrives here, because Get returns null for it.
    std::string_view name = FunctionCodeName(code);
    RaiseMissing(rt, fmt::format("Funktion {} nicht verf\xFC"
                                 "gbar",
                                 name.empty() ? "?" : name));
}

}  // namespace vel
