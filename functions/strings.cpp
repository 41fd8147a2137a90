#include "functions/routines.h"

namespace vel {

std::span<const RoutineRow> StringRoutines() {
    return {};
}

}  // namespace vel
