// velc forms of the memory-variable statements (PUBLIC, PRIVATE, RELEASE,
// DECLARE, INC, DEC, SAVE TO, RESTORE FROM, DISPLAY / LIST MEMORY).
#pragma once

#include <cstdint>

#include "compiler/compiler.h"

namespace vel {

// The compile routine of one of these commands, or null.
CompileRoutine FindMemoryCompileRoutine(uint16_t command);

}  // namespace vel
