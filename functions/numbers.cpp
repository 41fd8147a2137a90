#include "functions/routines.h"

namespace vel {

std::span<const RoutineRow> NumberRoutines() {
    return {};
}

}  // namespace vel
