// The routine rows each function family contributes to the runtime's function
// table. A family lists (code, routine) pairs in its own source file.
#pragma once

#include <span>

#include "exec/builtins.h"

namespace vel {

std::span<const RoutineRow> GeneralRoutines();  // IIF, EMPTY, TYPE, the functions without behaviour
std::span<const RoutineRow> StringRoutines();   // strings and collation
std::span<const RoutineRow> NumberRoutines();   // numeric conversion and numeric functions
std::span<const RoutineRow> DateRoutines();     // dates and times
std::span<const RoutineRow> FileRoutines();     // FILE, FILESIZE, MEMOREAD, MEMOWRIT, DFLTDRV
std::span<const RoutineRow> ArrayRoutines();    // AFILL, ACOPY, ASCAN, ADIR, AGETSTR
std::span<const RoutineRow> EnvironmentRoutines();  // directories, environment, boxes, ESC
std::span<const RoutineRow> StatusRoutines();       // error, procedure, network and printer status
std::span<const RoutineRow> NativeRoutines();       // DLL calls, HWND
std::span<const RoutineRow> BufferRoutines();       // binary buffers, software interrupts
// The call of an external routine of the overlay by its number (op EXTCALL).
BuiltinRoutine ExternalRoutineCall();

}  // namespace vel
