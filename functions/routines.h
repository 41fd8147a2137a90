// The routine rows each function family contributes to the dispatch table.
// A family lists (code, routine) pairs in its own source file; dispatch.cpp
// merges them into the table indexed by code.
#pragma once

#include <cstdint>
#include <span>

#include "functions/function_table.h"

namespace vel {

struct RoutineRow {
    uint16_t code;
    BuiltinRoutine routine;
};

std::span<const RoutineRow> GeneralRoutines();  // IIF, EMPTY, TYPE, the functions without behaviour
std::span<const RoutineRow> StringRoutines();   // strings and collation
std::span<const RoutineRow> NumberRoutines();   // numeric conversion and numeric functions
std::span<const RoutineRow> DateRoutines();     // dates and times

}  // namespace vel
