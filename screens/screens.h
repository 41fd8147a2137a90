// What the interactive screens register in the runtime's tables, and the
// picture settings as the runtime holds them.
#pragma once

#include <span>

#include "exec/builtins.h"
#include "screens/picture.h"

namespace vel {
struct Runtime;
}

namespace vel::screens {

// SET DECIMALS, SET CENTURY and whether the date mode is the American one.
PictureSettings SettingsOf(const Runtime& rt);

// A value text of a type under a picture, as @ ... SAY ... PICTURE shows it.
std::string FormatForSay(const Runtime& rt, std::string_view value, std::string_view picture,
                         int type);

// TRANSFORM() and the functions of GET and READ.
std::span<const RoutineRow> ScreenRoutines();

}  // namespace vel::screens
