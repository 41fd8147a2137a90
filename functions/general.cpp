#include "functions/routines.h"

namespace vel {

std::span<const RoutineRow> GeneralRoutines() {
    return {};
}

}  // namespace vel
