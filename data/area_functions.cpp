// The table functions: record number and count, file boundaries, FOUND,
// deletion, fields, file and index names, the areas in use, the explicit
// locks and the fields copied into arrays.
#include <algorithm>
#include <string>

#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "lang/daynum.h"
#include "lang/function_table.h"
#include "lang/set_switches.h"

namespace vel::data {
namespace {

// The argument count of a function with optional arguments, then whether one was given.
bool Given(Runtime& rt) {
    // The count lies on top of the stack, above the arguments it counts, so it has to be popped
    // before any of them.
    return PopInteger(rt) > 0;
}

// Area numbers 1 to 25 name the area below; any other, or none, the statement area.
int AreaOneTo25(Runtime& rt) {
    if (!Given(rt)) return rt.reg.statementArea;
    double n = PopNumberAsDouble(rt);
    // Fractions are cut after the range test: 3.7 gives index 2, while 25.5 is out of range and
    // falls back to the statement area.
    return n >= 1 && n <= 25 ? int(n) - 1 : rt.reg.statementArea;
}

// The area pop (1 to 10), the current area without an argument.
int AreaPopped(Runtime& rt) {
    // The fallback here is the current area, not the statement area that AreaOneTo25 falls back
    // to.
    return Given(rt) ? PopAreaNumber(rt) : rt.reg.currentArea;
}

// n - 1, the first area when that is no area (USED, SEEK).
int AreaLessOne(double n) {
    // 3 gives index 2; 0 and 30 both give index 0.
    return n - 1 >= 0 && n - 1 <= 26 ? int(n) - 1 : 0;
}

// For functions that need a table. Open may raise an error, so callers that must answer for an
// empty area go through MaybeTable instead.
Table& TableOf(Runtime& rt, int area) {
    return *AreasOf(rt).Open(rt, area).table;
}

// Null when the area is not in use; each caller turns that into its own neutral answer.
Table* MaybeTable(Runtime& rt, int area) {
    WorkArea* a = AreasOf(rt).Find(area);
    return a ? a->table.get() : nullptr;
}

uint32_t Count(Runtime& rt, Table& t) {
    // Other stations can append to a shared table, so its count is read again before it is used.
    if (t.File().Shared())
        if (int e = t.RereadCount()) RaiseError(rt, e);
    // A new record not yet written counts too: 10 records and a pending one give 11.
    return t.RecordCount() + (t.AppendPending() ? 1 : 0);
}

void FnRecno(Runtime& rt) {
    PushNumeric(rt, TableOf(rt, AreaOneTo25(rt)).Current());
}

void FnLastRec(Runtime& rt) {
    Table& t = TableOf(rt, AreaPopped(rt));
    PushNumeric(rt, Count(rt, t));
}

void FnRecLen(Runtime& rt) {
    PushInteger(rt, int16_t(TableOf(rt, AreaPopped(rt)).Layout().recordLength));
}

// An area without a table is at both its beginning and its end, so a loop that runs until EOF
// stops at once.
void FnBof(Runtime& rt) {
    Table* t = MaybeTable(rt, AreaPopped(rt));
    PushLogical(rt, !t || t->Bof());
}

void FnEof(Runtime& rt) {
    Table* t = MaybeTable(rt, AreaPopped(rt));
    PushLogical(rt, !t || t->Eof());
}

// Reports the flag that the last search in the area left behind, such as SEEK, LOCATE or CONTINUE.
void FnFound(Runtime& rt) {
    PushLogical(rt, AreasOf(rt).Open(rt, rt.reg.statementArea).found);
}

void FnDeleted(Runtime& rt) {
    PushLogical(rt, TableOf(rt, rt.reg.statementArea).Deleted());
}

// SEEK(value [, area]): the value as text, searched as the statement does.
void FnSeek(Runtime& rt) {
    int area = rt.reg.statementArea;
    // The value is always there, so only a count above 1 means an area, which was pushed last and
    // comes off first.
    if (PopInteger(rt) > 1) area = AreaLessOne(PopNumberAsDouble(rt));
    std::string text(PopAsText(rt));
    if (text.size() > 129) text.resize(129);
    WorkAreas& areas = AreasOf(rt);
    WorkArea* a = areas.Find(area);
    // Checked only after the arguments are popped, so the stack is left balanced.
    if (!a) return PushLogical(rt, 0);
    // The value only points into the local text, which has to live until Seek returns.
    Value v{kCharacter, {}};
    v.text = text.c_str();
    areas.Seek(rt, *a, v, rt.sets.Get(setopt::SoftSeek) != 0);
    PushLogical(rt, a->found);
}

// Returns the number, from 1, of the area in force before the call. With index 0 in force, an
// argument of 3 returns 1 and selects index 2.
void FnSelected(Runtime& rt) {
    int before = rt.reg.statementArea;
    WorkAreas& areas = AreasOf(rt);
    if (Given(rt)) {
        double n = PopNumberAsDouble(rt);
        PushInteger(rt, int16_t(before + 1));
        // A number outside 1 to 26 selects the statement area.
        areas.Select(rt, n >= 1 && n <= 26 ? int(n) - 1 : before);
        return;
    }
    PushInteger(rt, int16_t(before + 1));
}

void FnUsed(Runtime& rt) {
    int area = rt.reg.statementArea;
    if (Given(rt)) area = AreaLessOne(PopNumberAsDouble(rt));
    PushLogical(rt, MaybeTable(rt, area) != nullptr);
}

void FnLastUpdate(Runtime& rt) {
    Table* t = MaybeTable(rt, rt.reg.statementArea);
    if (!t) return PushDate(rt, 0);
    const TableLayout& l = t->Layout();
    int year = LastUpdateYear(l.year);
    // A header date that is no valid date gives the empty date, as does an area without a table.
    PushDate(rt, IsValidDate(year, l.month, l.day) ? DayNumber(year, l.month, l.day) : 0);
}

void FnFieldCount(Runtime& rt) {
    Table* t = MaybeTable(rt, rt.reg.statementArea);
    PushInteger(rt, t ? int16_t(t->Fields().size()) : int16_t(0));
}

void FnFieldName(Runtime& rt) {
    double n = PopNumberAsDouble(rt);
    Table* t = MaybeTable(rt, rt.reg.statementArea);
    // Written as a negated range so that a NaN fails it too; the upper bound keeps the index below
    // within the field list.
    if (!t || !(n >= 1 && n <= double(t->Fields().size()))) return PushCharacter(rt, "");
    PushTextCopy(rt, t->Fields()[size_t(n) - 1].Name());
}

void FnDbf(Runtime& rt) {
    Table* t = MaybeTable(rt, rt.reg.currentArea);
    PushTextCopy(rt, t ? t->FileName() : std::string());
}

// NDX(n): the n-th index of the list; INDEXKEY(n): the index of order
// number n, 0 the controlling one.
void FnNdx(Runtime& rt) {
    double n = PopNumberAsDouble(rt);
    WorkArea* a = AreasOf(rt).Find(rt.reg.statementArea);
    // Here n is a position in the list, not an order number. With order numbers 2, 1 in the list,
    // NDX(1) names the file of order 2, while INDEXKEY(1) gives the key of the second entry.
    if (!a || !(n >= 1 && n <= double(a->indexes.size()))) return PushCharacter(rt, "");
    PushTextCopy(rt, a->indexes[size_t(n) - 1]->fileName);
}

void FnIndexKey(Runtime& rt) {
    double n = PopNumberAsDouble(rt);
    WorkArea* a = AreasOf(rt).Find(rt.reg.statementArea);
    if (!a || a->indexes.empty()) return PushCharacter(rt, "");
    if (n == 0) return PushTextCopy(rt, a->indexes.front()->ndx->Expression());
    // Compared as a double, so 1.5 matches no index and gives the empty text.
    for (const auto& x : a->indexes)
        if (x->ordinal == n) return PushTextCopy(rt, x->ndx->Expression());
    PushCharacter(rt, "");
}

void FnIndexOrder(Runtime& rt) {
    WorkArea* a = AreasOf(rt).Find(rt.reg.statementArea);
    PushInteger(rt, int16_t(a && !a->indexes.empty() ? a->indexes.front()->ordinal : 0));
}

void FnIndexExt(Runtime& rt) {
    PushCharacter(rt, "NDX");
}

void StoreText(Runtime& rt, Descriptor& d, const std::string& text) {
    Value v{kCharacter, {}};
    v.text = text.c_str();
    rt.vars.Store(rt, &d, v);
}

void StoreNumber(Runtime& rt, Descriptor& d, double n) {
    Value v{kNumeric, {}};
    v.num = n;
    rt.vars.Store(rt, &d, v);
}

// AFIELDS(names [, types [, widths [, decimals]]]): one field per element,
// as far as the names array reaches.
void FnArrayFields(Runtime& rt) {
    int given = PopInteger(rt);
    if (given < 1 || given > 4) RaiseError(rt, 77);
    Descriptor* arrays[4] = {};
    // The last argument is on top, so the array slots fill from the back; those of arguments not
    // given stay null.
    for (int k = given - 1; k >= 0; --k) {
        arrays[k] = PopArray(rt);
    }
    Table& t = TableOf(rt, rt.reg.statementArea);
    // The names array sets the limit: 12 fields and 10 elements fill 10 and return 10. Each
    // further array is also checked against its own size, so a shorter one just stops early.
    size_t n = std::min(t.Fields().size(), ElementCount(*arrays[0]));
    for (size_t i = 0; i < n; ++i) {
        const Descriptor& f = t.Fields()[i];
        std::string name(f.Name());
        // Names are padded with blanks to one fixed length.
        name.resize(kNameLength, ' ');
        StoreText(rt, Element(*arrays[0], i), name);
        if (arrays[1] && i < ElementCount(*arrays[1]))
            StoreText(rt, Element(*arrays[1], i), std::string(1, char(TypeLetter(f.type))));
        if (arrays[2] && i < ElementCount(*arrays[2]))
            StoreNumber(rt, Element(*arrays[2], i), f.length);
        if (arrays[3] && i < ElementCount(*arrays[3]))
            StoreNumber(rt, Element(*arrays[3], i), f.decimals);
    }
    PushInteger(rt, int16_t(n));
}

// AGETFIELDS(array [, area]): the current record's values, field by field;
// memo and picture fields leave their element as it was.
void FnArrayGetFields(Runtime& rt) {
    int area = rt.reg.statementArea;
    if (PopInteger(rt) > 1) {
        double n = PopNumberAsDouble(rt);
        // The area counts from 0 here and is used without subtracting 1: 2 means index 2.
        if (!(n >= 0 && n <= 25)) RaiseError(rt, 104);
        area = int(n);
    }
    Descriptor* array = PopArray(rt);
    Table& t = TableOf(rt, area);
    size_t n = std::min(t.Fields().size(), ElementCount(*array));
    for (size_t i = 0; i < n; ++i) {
        // Not const, because LoadField puts the decoded value into the descriptor itself.
        Descriptor& f = t.Fields()[i];
        Value v{f.type, {}};
        // Declared outside the switch so that the text v points to is still alive at the Store
        // below.
        std::string text;
        switch (f.type) {
            case kCharacter:
                // The whole field width is taken, trailing blanks included.
                text.assign(reinterpret_cast<const char*>(t.FieldBytes(f)), f.length);
                v.text = text.c_str();
                break;
            case kInteger:
            case kLogical:
            case kDate:
            case kNumeric:
                t.LoadField(rt, &f);
                if (f.type == kNumeric)
                    v.num = f.value.num;
                else if (f.type == kDate)
                    v.date = f.value.date;
                else
                    v.i = f.value.i;
                break;
            // Goes on to the next field, past the Store; a break would overwrite the element with
            // an empty value. The returned count includes such fields.
            default: continue;
        }
        rt.vars.Store(rt, &Element(*array, i), v);
    }
    PushInteger(rt, int16_t(n));
}

// Pairs each function number with its handler; 39 and 124 share FnDbf.
constexpr RoutineRow kRows[] = {
    {39, FnDbf},         {77, FnRecordLock}, {78, FnFileLock},     {80, FnRelock},
    {81, FnNetError},    {105, FnLastRec},   {106, FnRecLen},      {107, FnRecno},
    {108, FnBof},        {109, FnEof},       {110, FnFound},       {111, FnDeleted},
    {112, FnSeek},       {113, FnSelected},  {114, FnUsed},        {115, FnLastUpdate},
    {116, FnFieldCount}, {117, FnFieldName}, {118, FnArrayFields}, {119, FnArrayGetFields},
    {120, FnNdx},        {121, FnIndexKey},  {122, FnIndexOrder},  {123, FnIndexExt},
    {124, FnDbf},
};

}  // namespace

// The span refers to a constant table of static lifetime, so callers may keep it.
std::span<const RoutineRow> AreaRoutines() {
    return kRows;
}

}  // namespace vel::data
