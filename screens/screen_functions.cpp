// The functions of the screens: TRANSFORM().
#include <string>

#include "exec/runtime.h"
#include "exec/value.h"
#include "screens/screens.h"

namespace vel::screens {

PictureSettings SettingsOf(const Runtime& rt) {
    PictureSettings s;
    s.decimals = rt.decimals;
    s.century = rt.sets.Get(setopt::Century) != 0;
    s.american = rt.sets.Get(setopt::Date) == 0;
    return s;
}

std::string FormatForSay(const Runtime& rt, std::string_view value, std::string_view picture,
                         int type) {
    return FormatWithPicture(value, picture, type, SettingsOf(rt));
}

namespace {

// TRANSFORM(value, picture): the value's text under the picture.
void FnTransform(Runtime& rt) {
    std::string picture = PopCharacter(rt);
    int type = PeekType(rt);
    std::string value = PopAsText(rt);
    PushTextCopy(rt, FormatWithPicture(value, picture, type, SettingsOf(rt)));
}

constexpr RoutineRow kRoutines[] = {
    {260, FnTransform},
};

}  // namespace

std::span<const RoutineRow> ScreenRoutines() {
    return kRoutines;
}

}  // namespace vel::screens
