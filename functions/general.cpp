// The general functions: IIF and its typed forms, EMPTY, TYPE, and the
// functions that have no behaviour in this runtime.

#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "functions/routines.h"
#include "lang/function_table.h"

namespace vel {
namespace {

// --- IIF ----------------------------------------------------------------------

void FnIifn(Runtime& rt) {
    TwoNumbers ab = PopTwoNumbers(rt);
    PushNumeric(rt, PopLogical(rt) ? ab.a : ab.b);
}

void FnIifl(Runtime& rt) {
    int16_t b = PopLogical(rt), a = PopLogical(rt);
    PushLogical(rt, PopLogical(rt) ? a : b);
}

void FnIifd(Runtime& rt) {
    int32_t a, b;
    PopTwoDates(rt, a, b);
    PushDate(rt, PopLogical(rt) ? a : b);
}

void FnIifc(Runtime& rt) {
    const char *a, *b;
    PopTwoCharacters(rt, a, b);
    PushCharacter(rt, PopLogical(rt) ? a : b);
}

// The typed form follows the type of the last argument.
void FnIif(Runtime& rt) {
    switch (PeekType(rt)) {
        case kInteger:
        case kNumeric: return FnIifn(rt);
        case kLogical: return FnIifl(rt);
        case kDate: return FnIifd(rt);
        case kCharacter: return FnIifc(rt);
        default: RaiseError(rt, 75);
    }
}

// --- EMPTY and TYPE --------------------------------------------------------------

bool BlankText(const char* text) {
    if (!text) return true;
    while (*text == ' ') ++text;
    return *text == 0;
}

void FnEmpty(Runtime& rt) {
    Value v;
    PopValues(rt, 1, &v);
    bool empty;
    switch (v.type) {
        case kInteger:
        case kLogical: empty = v.i == 0; break;
        case kDate: empty = v.date == 0; break;
        case kNumeric: empty = v.num == 0.0; break;
        case kCharacter: empty = BlankText(v.text); break;
        case kPicture: empty = v.object == nullptr; break;
        default: RaiseError(rt, 76);
    }
    PushLogical(rt, empty ? 1 : 0);
}

// The variable a text names (blanks around the name and case do not matter;
// names are upper-cased as the lexer does, accented letters included).
const Descriptor* NamedVariable(Runtime& rt, const char* text) {
    const Descriptor* d = FindByName(rt, text);
    // A reference parameter stands for the variable it refers to.
    for (int hops = 0; d && d->type == kPointer && hops < 64; ++hops)
        d = static_cast<const Descriptor*>(d->data);
    return d;
}

void FnType(Runtime& rt) {
    int type = PeekType(rt);
    const char* text = PopAsText(rt);
    if (type == kCharacter)
        if (const Descriptor* d = NamedVariable(rt, text)) type = d->type;
    int letter = TypeLetter(type);
    char* out = TakeTemp(rt);
    out[0] = char(letter < 0 ? 255 : letter);
    out[1] = 0;
    PushCharacter(rt, out);
}

// --- Functions without behaviour --------------------------------------------------

// Removes all its arguments and gives the empty value of its result type.
template <uint16_t Code>
void NoBehaviour(Runtime& rt) {
    const FunctionDescriptor& fd = GetFunctionDescriptor(Code);
    Value args[6];  // FILEEDIT takes the most
    if (fd.required) PopValues(rt, fd.required, args);
    if (fd.result == ResultType::Character)
        PushCharacter(rt, "");
    else
        PushLogical(rt, 0);
}

constexpr RoutineRow kRows[] = {
    {59, FnIif},           {60, FnIifc},          {61, FnIifd},          {62, FnIifl},
    {63, FnIifn},          {64, FnEmpty},         {65, FnType},          {66, NoBehaviour<66>},
    {67, NoBehaviour<67>}, {68, NoBehaviour<68>}, {69, NoBehaviour<69>}, {70, NoBehaviour<70>},
    {71, NoBehaviour<71>},
};

}  // namespace

std::span<const RoutineRow> GeneralRoutines() {
    return kRows;
}

}  // namespace vel
