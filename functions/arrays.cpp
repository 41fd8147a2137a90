// The array functions: AFILL, ACOPY, ASCAN, ADIR and AGETSTR. Rows and
// starts count from 1; a range outside the array is error 131 and changes
// nothing, a value of a type that no element holds is 76.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "functions/routines.h"
#include "platform/fs.h"

namespace vel {
namespace {

inline constexpr int kErrRange = 131;
inline constexpr int kMostNames = 255;  // ADIR's count

bool TwoDimensions(const Descriptor& array) {
    return array.decimals > 0;
}

// The value an element is filled with or compared to, its text held apart
// from the variable store, which a store into an element may move.
struct ElementValue {
    Value v;
    std::string text;
};

ElementValue PopElementValue(Runtime& rt) {
    ElementValue e{rt.stack.Pop(), {}};
    switch (e.v.type) {
        case kInteger:
        case kLogical:
        case kDate:
        case kNumeric: break;
        case kCharacter: e.text = e.v.text ? e.v.text : ""; break;
        default: RaiseError(rt, 76);
    }
    return e;
}

void Store(Runtime& rt, Descriptor& element, const ElementValue& e) {
    Value v = e.v;
    if (v.type == kCharacter) v.text = e.text.c_str();
    rt.vars.Store(rt, &element, v);
}

// start and count of the optional arguments (count = the rows from start
// when not given), as the argument count says.
struct Range {
    double start = 1, count = 0;
    bool countGiven = false;
};

Range PopRange(Runtime& rt, int given, int before) {
    Range r;
    if (given > before + 1) {
        r.count = PopNumberAsDouble(rt);
        r.countGiven = true;
    }
    if (given > before) r.start = PopNumberAsDouble(rt);
    return r;
}

// Whether first .. first + count - 1 (from 1) lies in rows; count 0 is empty.
bool Inside(double first, double count, size_t rows) {
    return first >= 1 && count >= 0 && first - 1 + count <= double(rows);
}

// AFILL(array, value [, start [, count]]): an Integer is stored as Numeric.
void FnFill(Runtime& rt) {
    int given = PopInteger(rt);
    Range r = PopRange(rt, given, 2);
    ElementValue e = PopElementValue(rt);
    Descriptor& array = *PopArray(rt);
    if (e.v.type == kInteger) {
        e.v.num = e.v.i;
        e.v.type = kNumeric;
    }
    size_t rows = array.length;
    double count = r.countGiven ? r.count : double(rows) - r.start + 1;
    if (TwoDimensions(array) || !Inside(r.start, count, rows)) RaiseError(rt, kErrRange);
    for (size_t i = size_t(r.start) - 1, n = 0; n < size_t(count); ++i, ++n)
        Store(rt, Element(array, i), e);
    PushInteger(rt, int16_t(count));
}

// An element's value as a copy of it takes it: type, width, decimals.
void CopyElement(Runtime& rt, const Descriptor& from, Descriptor& to) {
    ElementValue e{{from.type, {}}, {}};
    switch (from.type) {
        case kInteger:
        case kLogical: e.v.i = from.value.i; break;
        case kDate: e.v.date = from.value.date; break;
        case kNumeric: e.v.num = from.value.num; break;
        case kCharacter: e.text.assign(from.Text() ? from.Text() : "", from.length); break;
        case kExpression: e.v.block = from.value.block; break;
        default: return;  // nothing an element can be given
    }
    Store(rt, to, e);
    if (from.type != kCharacter && from.type != kExpression) {
        to.length = from.length;
        to.decimals = from.decimals;
    }
}

// ACOPY(source, target [, start [, count [, targetStart]]]).
void FnCopy(Runtime& rt) {
    int given = PopInteger(rt);
    double targetStart = given > 4 ? PopNumberAsDouble(rt) : 1;
    Range r = PopRange(rt, given, 2);
    Descriptor& target = *PopArray(rt);
    Descriptor& source = *PopArray(rt);
    if (&source == &target) RaiseError(rt, 94);
    double count = r.countGiven ? r.count : double(source.length) - r.start + 1;
    if (TwoDimensions(source) || TwoDimensions(target) || !Inside(r.start, count, source.length) ||
        !Inside(targetStart, count, target.length))
        RaiseError(rt, kErrRange);
    size_t from = size_t(r.start) - 1, to = size_t(targetStart) - 1;
    for (size_t n = 0; n < size_t(count); ++n)
        CopyElement(rt, Element(source, from + n), Element(target, to + n));
    PushInteger(rt, int16_t(count));
}

// Whether an element holds the value: the same type and value; numbers of
// both kinds compare as numbers (a Numeric against an Integer element by
// its integer part).
bool Matches(Runtime& rt, const Descriptor& d, const ElementValue& e) {
    switch (e.v.type) {
        case kInteger:
            return (d.type == kInteger && d.value.i == e.v.i) ||
                   (d.type == kNumeric && d.value.num == e.v.i);
        case kNumeric:
            return (d.type == kNumeric && d.value.num == e.v.num) ||
                   (d.type == kInteger && FitsInt<int16_t>(e.v.num) &&
                    int16_t(e.v.num) == d.value.i);
        case kLogical: return d.type == kLogical && (d.value.i != 0) == (e.v.i != 0);
        case kDate: return d.type == kDate && d.value.date == e.v.date;
        case kCharacter:
            return d.type == kCharacter && d.data &&
                   CompareTexts(d.Text(), e.text.c_str(), rt.sets.Exact()) == 0;
        default: return false;
    }
}

// ASCAN(array, value [, start [, count]]): the element's place from 1, or 0.
// A two-dimensional array is scanned element by element, row by row.
void FnScan(Runtime& rt) {
    int given = PopInteger(rt);
    Range r = PopRange(rt, given, 2);
    ElementValue e = PopElementValue(rt);
    Descriptor& array = *PopArray(rt);
    size_t rows = ElementCount(array);
    double count = std::max(r.countGiven ? r.count : double(rows) - r.start + 1, 0.0);
    if (!Inside(r.start, count, rows)) RaiseError(rt, kErrRange);
    int16_t found = 0;
    for (size_t i = size_t(r.start) - 1, n = 0; n < size_t(count); ++i, ++n)
        if (Matches(rt, Element(array, i), e)) {
            found = int16_t(i + 1);
            break;
        }
    PushInteger(rt, found);
}

// ADIR(skeleton [, array]): the names of the matching files, into the
// array's elements as far as they go; one more when a file is left over.
void FnDirectory(Runtime& rt) {
    int given = PopInteger(rt);
    Descriptor* array = given > 1 ? PopArray(rt) : nullptr;
    std::string skeleton(WithoutBlanks(PopCharacter(rt)));
    std::vector<std::string> names = platform::FindFiles(skeleton);
    size_t stored = 0;
    if (array) {
        stored = std::min(names.size(), ElementCount(*array));
        for (size_t i = 0; i < stored; ++i) {
            ElementValue e{{kCharacter, {}}, names[i]};
            Store(rt, Element(*array, i), e);
        }
        if (names.size() > stored) ++stored;
    } else {
        stored = names.size();
    }
    PushInteger(rt, int16_t(std::min(stored, size_t(kMostNames))));
}

// AGETSTR(array): the Character elements from the first, up to the first
// of another type, joined by ";".
void FnJoin(Runtime& rt) {
    Descriptor& array = *PopArray(rt);
    std::string out;
    for (size_t i = 0; i < ElementCount(array); ++i) {
        const Descriptor& d = Element(array, i);
        if (d.type != kCharacter) break;
        if (i > 0) out += ';';
        out.append(d.data ? d.Text() : "", d.data ? strnlen(d.Text(), d.length) : 0);
        if (out.size() > size_t(kMaxText)) break;
    }
    if (out.size() > size_t(kMaxText)) {
        out.resize(kMaxText - 1);
        out += ';';
    }
    PushTextCopy(rt, out);
}

constexpr RoutineRow kRows[] = {
    {174, FnDirectory}, {187, FnCopy}, {188, FnFill}, {189, FnScan}, {191, FnJoin},
};

}  // namespace

std::span<const RoutineRow> ArrayRoutines() {
    return kRows;
}

}  // namespace vel
