// The functions of the screens: TRANSFORM() and the state of GET and READ.
#include <string>

#include "data/table.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "lang/int_cast.h"
#include "screens/get_read.h"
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

// The optional argument's count, as the call pushed it.
int ArgCount(Runtime& rt, int max) {
    int n = PopInteger(rt);
    if (n > max) RaiseError(rt, 77);
    return n;
}

// GETNO([n]): the current GET; GETNO(0) edits it again, GETNO(n) moves to
// GET n of the list (254, the end of the READ, when n lies outside it).
void FnGetNo(Runtime& rt) {
    GetList& g = GetsOf(rt);
    if (ArgCount(rt, 1) == 1) {
        int n = PopInteger(rt);
        if (n == 0)
            g.pendingMove = 0;
        else if (n < 1 || n > int(g.entries.size()))
            g.pendingMove = 254;
        else
            g.pendingMove = n - g.currentGet;
    }
    PushInteger(rt, int16_t(g.currentGet));
}

// READEXIT([l]) and READINS([l]): the old switch, set when l is given.
void FnReadExit(Runtime& rt) {
    GetList& g = GetsOf(rt);
    bool was = g.readExit;
    if (ArgCount(rt, 1) == 1) g.readExit = PopLogical(rt) != 0;
    PushLogical(rt, was);
}

void FnReadIns(Runtime& rt) {
    GetList& g = GetsOf(rt);
    bool was = g.screen && g.screen->InsertMode();
    if (ArgCount(rt, 1) == 1) {
        bool on = PopLogical(rt) != 0;
        if (g.screen) g.screen->SetInsertMode(on);
    }
    PushLogical(rt, was);
}

// The last key as READKEY() reports it; 256 more after a change.
int ReadKeyCode(int key, bool updated) {
    int code = key;
    if (key < 32 || key > 128) {
        switch (key) {
            case 1: code = 2; break;
            case 3:
            case 536: code = 7; break;
            case 4:
            case 12: code = 1; break;
            case 5:
            case 11: code = 4; break;
            case 6: code = 3; break;
            case 8:
            case 19: code = 0; break;
            case 10:
            case 24: code = 5; break;
            case 13: code = 15; break;
            case 17:
            case 27: code = 12; break;
            case 18:
            case 530: code = 6; break;
            case 23: code = 14; break;
            case 539: code = 33; break;
            case 541: code = 34; break;
            case 545: code = 270; break;
            case 547: code = 35; break;
            default: break;
        }
    }
    return updated && code != 12 ? code + 256 : code;
}

void FnReadKey(Runtime& rt) {
    GetList& g = GetsOf(rt);
    PushInteger(rt, int16_t(ReadKeyCode(g.screen ? g.screen->LastKey() : 0, g.updated)));
}

// READVAR(): the current GET's variable name, empty outside a READ.
void FnReadVar(Runtime& rt) {
    GetList& g = GetsOf(rt);
    std::string name;
    if (g.currentGet > 0 && g.currentGet <= int(g.entries.size()))
        name = g.entries[size_t(g.currentGet - 1)].name;
    PushTextCopy(rt, name);
}

// UPDATED([n]): the READ's updated flag, or whether work area n (1..26,
// else the current one) holds a record changed or still to be appended.
void FnUpdated(Runtime& rt) {
    GetList& g = GetsOf(rt);
    if (ArgCount(rt, 1) == 0) {
        PushLogical(rt, g.updated);
        return;
    }
    int n = SaturateTo<int>(PopNumberAsDouble(rt));
    int area = n >= 1 && n <= 26 ? n - 1 : rt.reg.currentArea;
    data::WorkArea* a = data::AreasOf(rt).Find(area);
    const data::Table* t = a ? a->table.get() : nullptr;
    PushLogical(rt, t && (t->Changed() || t->AppendPending()));
}

constexpr RoutineRow kRoutines[] = {
    {260, FnTransform}, {261, FnGetNo},   {262, FnReadExit}, {263, FnReadIns},
    {264, FnReadKey},   {265, FnReadVar}, {266, FnUpdated},
};

}  // namespace

std::span<const RoutineRow> ScreenRoutines() {
    return kRoutines;
}

}  // namespace vel::screens
