// The built-in function table: one routine per function code. Each subsystem
// registers the routines of its functions at start-up, as it does with its
// statements; a code left without a routine raises "Funktion NAME nicht
// verfügbar" at the call.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "lang/function_table.h"

namespace vel {

struct Runtime;

struct RoutineRow {
    uint16_t code;
    BuiltinRoutine routine;
};

// A code outside the table is a fault of the registering code (asserted,
// else ignored).
class BuiltinTable {
  public:
    void Register(uint16_t code, BuiltinRoutine routine);
    void Register(std::span<const RoutineRow> rows);
    BuiltinRoutine Get(uint16_t code) const {
        return code < kFunctionCodeCount ? routines_[code] : nullptr;
    }
    // The call of an external routine by number (op EXTCALL), which the
    // native call family provides; null until it registers.
    void RegisterExternalCall(BuiltinRoutine routine) { externalCall_ = routine; }
    BuiltinRoutine ExternalCall() const { return externalCall_; }

  private:
    std::array<BuiltinRoutine, kFunctionCodeCount> routines_{};
    BuiltinRoutine externalCall_ = nullptr;
};

// Runs the routine of a code; error 44 naming the function when it has none.
void CallBuiltin(Runtime& rt, uint16_t code);

}  // namespace vel
