/*
 * Reads the system clock, turns times into text and back, and implements the built-in date and
 * time functions. Those routines take their arguments from the runtime's stack and push the result
 * there; text results are written to a buffer from TakeTemp first. Dates travel as day numbers,
 * with 0 for the blank date, and are split into year, month, day and week only where a part is
 * needed. The dispatch table receives the routines by code through DateRoutines.
 */
#include "functions/dates.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "functions/routines.h"
#include "lang/daynum.h"
#include "lang/int_cast.h"
#include "resources/string_table.h"

namespace vel {
namespace {

// --- Times ----------------------------------------------------------------------------

// The 12-hour form: 0 shows as 12 AM, 12 as 12 PM, 13 to 23 as 1 to 11 PM.
struct Hour12 {
    int hour;
    const char* suffix;
};
Hour12 TwelveHour(int hour) {
    if (hour >= 12) return {hour > 12 ? hour - 12 : hour, "PM"};
    return {hour == 0 ? 12 : hour, "AM"};
}

}  // namespace

// --- Times ------------------------------------------------------------------------------

ClockTime CurrentTime() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The hundredths come from the same clock reading as the seconds, so the two cannot fall on
    // different sides of a change of second. A count ending in 567 ms gives 56.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    return {tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms.count() % 1000 / 10)};
}

int32_t Today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The tm structure counts years from 1900 and months from 0, DayNumber wants the full year and
    // months from 1.
    return DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

void TimeToText(const ClockTime& t, int mode, char* out) {
    constexpr size_t n = kDateTextSize;
    Hour12 h12 = TwelveHour(t.hour);
    // Set first, so that a mode without a case leaves the empty text.
    out[0] = 0;
    switch (mode) {
        case 0:  // a zero byte ends the text, as in the hour after midnight
            out[0] = Bcd(t.hour);
            out[1] = Bcd(t.minute);
            out[2] = Bcd(t.second);
            out[3] = 0;
            break;
        case 1: std::snprintf(out, n, "%02d%02d%02d", t.hour, t.minute, t.second); break;
        case 2: std::snprintf(out, n, "%02d:%02d:%02d", t.hour, t.minute, t.second); break;
        case 3: std::snprintf(out, n, "%02d%02d%02d%02d", t.hour, t.minute, t.second, 0); break;
        case 4: std::snprintf(out, n, "%02d:%02d:%02d.%02d", t.hour, t.minute, t.second, 0); break;
        case 5: std::snprintf(out, n, "%02d:%02d", t.hour, t.minute); break;
        case 6:
            std::snprintf(out, n, "%02d:%02d:%02d %s", h12.hour, t.minute, t.second, h12.suffix);
            break;
        case 7: std::snprintf(out, n, "%02d:%02d %s", h12.hour, t.minute, h12.suffix); break;
        default: break;
    }
}

// Reads left to right with p as the shared position. "1:30 PM" gives 1 hour, 30 minutes and, as no
// digit follows, 0 seconds; the P then makes it 13 hours, so 48600. Fields are not checked against
// 24 or 60, but with three digits at most the sum stays far inside 32 bits.
int32_t TimeTextToSeconds(const char* text) {
    const char* p = text;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Up to three digits; with a terminator required, a field not followed by
    // the end, a blank or ":" counts as 0 and consumes nothing.
    auto field = [&](bool terminated) {
        // Digits are read through q, and p moves only when the field is accepted. A refused field
        // is therefore offered to the next one: in "1234" hours and minutes both stop before the 4
        // and give 0, then seconds takes 123.
        const char* q = p;
        int v = 0;
        for (int k = 0; k < 3 && isDigit(*q); ++k) v = v * 10 + (*q++ - '0');
        if (terminated && *q != 0 && *q != ' ' && *q != ':') return 0;
        p = q;
        return v;
    };
    auto skip = [&] {
        while (*p == ' ' || *p == ':') ++p;
    };
    int hours = field(true);
    skip();
    int minutes = field(true);
    skip();
    // No terminator is asked for here, so that "10:20:30PM" keeps its 30 seconds although the
    // letter follows directly.
    int seconds = isDigit(*p) ? field(false) : 0;
    skip();
    if (*p == 'P' || *p == 'p') hours += 12;
    return hours * 3600 + minutes * 60 + seconds;
}

void TimeStampToText(const Runtime& rt, int32_t seconds, bool ampm, char* out) {
    // Floor division: a time before 1970 still shows 00:00:00 to 23:59:59.
    int64_t s = seconds, days = s / 86400, rest = s % 86400;
    // Division truncates toward zero, so -1 gives day 0 and rest -1; the correction makes that day
    // -1 and rest 86399, shown as 23:59:59 of the day before.
    if (rest < 0) rest += 86400, --days;
    char date[kDateTextSize];
    FormatDate(rt, int32_t(kDayOf1970 + days), date);
    int hour = int(rest / 3600), minute = int(rest / 60 % 60), second = int(rest % 60);
    constexpr size_t n = kTimeStampTextSize;
    if (ampm) {
        Hour12 h12 = TwelveHour(hour);
        std::snprintf(out, n, "%s %02d:%02d:%02d %s", date, h12.hour, minute, second, h12.suffix);
    } else {
        std::snprintf(out, n, "%s %02d:%02d:%02d", date, hour, minute, second);
    }
}

// --- The date and time functions ---------------------------------------------------------

namespace {

// Whole numbers are Integer values while they fit 16 bits.
void PushWhole(Runtime& rt, int64_t v) {
    if (v >= -32768 && v <= 32767)
        PushInteger(rt, int16_t(v));
    else
        PushNumeric(rt, double(v));
}

// Blank dates have no calendar parts: their numbers are 0, their names empty.
CalendarDate PopCalendarDate(Runtime& rt) {
    int32_t day = PopDate(rt);
    return day == 0 ? CalendarDate{} : DateFromDayNumber(day);
}

void PushText(Runtime& rt, std::string_view text) {
    char* out = TakeTemp(rt);
    // Longer text is cut at kMaxText bytes. The copy also adds the zero byte, which a string_view
    // need not have.
    size_t n = text.size() < size_t(kMaxText) ? text.size() : size_t(kMaxText);
    if (n) std::memcpy(out, text.data(), n);  // an empty view may have no data
    out[n] = 0;
    PushCharacter(rt, out);
}

void FnDate(Runtime& rt) {
    PushDate(rt, Today());
}

void FnTime(Runtime& rt) {
    // The argument count lies on top of the stack and has to be popped before the optional mode.
    // Without a mode the form is that of mode 2, such as 14:05:09.
    int count = PopInteger(rt);
    int mode = count > 0 ? PopInteger(rt) : 2;
    char* out = TakeTemp(rt);
    TimeToText(CurrentTime(), mode, out);
    PushCharacter(rt, out);
}

// An invalid text gives the blank date rather than day number -1.
void FnCtod(Runtime& rt) {
    int32_t day = 0;
    if (!TextToDate(rt, PopCharacter(rt), &day)) day = 0;
    PushDate(rt, day);
}

void FnDtoc(Runtime& rt) {
    int32_t day = PopDate(rt);
    char* out = TakeTemp(rt);
    FormatDate(rt, day, out);
    PushCharacter(rt, out);
}

void FnDtos(Runtime& rt) {
    int32_t day = PopDate(rt);
    char* out = TakeTemp(rt);
    DateToKey(day, out);
    PushCharacter(rt, out);
}

void FnDay(Runtime& rt) {
    PushWhole(rt, PopCalendarDate(rt).day);
}

void FnMonth(Runtime& rt) {
    PushWhole(rt, PopCalendarDate(rt).month);
}

void FnYear(Runtime& rt) {
    PushWhole(rt, PopCalendarDate(rt).year);
}

// Month 0 marks the blank date; its weekday 0 is what FnDow pushes and what FnCdow looks up as a
// name.
int WeekdayOf(const CalendarDate& c) {
    return c.month == 0 ? 0 : DayOfWeek(c.year, c.month, c.day);
}

void FnDow(Runtime& rt) {
    PushWhole(rt, WeekdayOf(PopCalendarDate(rt)));
}

void FnCdow(Runtime& rt) {
    PushText(rt, WeekdayName(WeekdayOf(PopCalendarDate(rt))));
}

void FnCmonth(Runtime& rt) {
    PushText(rt, MonthName(PopCalendarDate(rt).month));
}

// DMY and MDY count the years from 1900 without the century switch (2005 is 105).
int ShownYear(const Runtime& rt, int year) {
    return rt.sets.Get(setopt::Century) ? year : year - 1900;
}

void FnDmy(Runtime& rt) {
    CalendarDate c = PopCalendarDate(rt);
    char* out = TakeTemp(rt);
    std::string_view name = MonthName(c.month);
    // A blank date has month 0 and so no name, which makes the whole result empty instead of
    // showing zeros. The name is printed with its length because a string_view need not end in a
    // zero byte.
    if (name.empty())
        out[0] = 0;
    else
        std::snprintf(out, kRingBufferSize, "%d %.*s %d", c.day, int(name.size()), name.data(),
                      ShownYear(rt, c.year));
    PushCharacter(rt, out);
}

void FnMdy(Runtime& rt) {
    CalendarDate c = PopCalendarDate(rt);
    char* out = TakeTemp(rt);
    std::string_view name = MonthName(c.month);
    if (name.empty())
        out[0] = 0;
    else
        std::snprintf(out, kRingBufferSize, "%.*s %d, %d", int(name.size()), name.data(), c.day,
                      ShownYear(rt, c.year));
    PushCharacter(rt, out);
}

void FnSameMonth(Runtime& rt) {
    int32_t a, b;
    PopTwoDates(rt, a, b);
    // The month number alone is compared: a day in March 2004 and one in March 2005 match. A blank
    // date works out as month 0, so it matches another blank date but no date in months 1 to 12.
    PushLogical(rt, DateFromDayNumber(a).month == DateFromDayNumber(b).month);
}

void FnSameWeek(Runtime& rt) {
    int32_t a, b;
    PopTwoDates(rt, a, b);
    // Compares the week field alone; the year takes no part.
    PushLogical(rt, DateFromDayNumber(a).week == DateFromDayNumber(b).week);
}

void FnWoy(Runtime& rt) {
    int32_t a, b;
    PopTwoDates(rt, a, b);
    // Widened to 64 bits before subtracting, since two 32-bit day numbers can lie further apart
    // than 32 bits hold. The order of the dates does not matter, and part weeks are dropped: 20
    // days apart gives 2.
    int64_t d = int64_t(a) - b;
    PushWhole(rt, (d < 0 ? -d : d) / 7);
}

void FnLongYear(Runtime& rt) {
    int count = PopInteger(rt);
    // Read before the switch is changed, so the caller gets the old setting and can restore it
    // later.
    int16_t before = rt.sets.Get(setopt::Century) != 0;
    if (count > 0) rt.sets.Set(setopt::Century, PopLogical(rt) != 0);
    PushLogical(rt, before);
}

void FnSeconds(Runtime& rt) {
    ClockTime t = CurrentTime();
    // Seconds since local midnight; dividing by 100.0 keeps the fraction, so 01:00:02 and 50
    // hundredths gives 3602.5.
    PushNumeric(rt, t.hour * 3600 + t.minute * 60 + t.second + t.hundredths / 100.0);
}

void FnDays(Runtime& rt) {
    // The fraction of a day is kept: 129600 seconds give 1.5.
    PushNumeric(rt, PopNumberAsDouble(rt) / 86400);
}

// In double: 32 bits would overflow 24855 days away from 1970.
void FnDayToSec(Runtime& rt) {
    PushNumeric(rt, (double(PopDate(rt)) - kDayOf1970) * 86400);
}

void FnTimeToSec(Runtime& rt) {
    PushNumeric(rt, TimeTextToSeconds(PopCharacter(rt)));
}

void FnTString(Runtime& rt) {
    bool ampm = PopInteger(rt) != 0;
    int32_t seconds = SaturateTo<int32_t>(PopNumberAsDouble(rt));
    char* out = TakeTemp(rt);
    TimeStampToText(rt, seconds, ampm, out);
    PushCharacter(rt, out);
}

// A number is taken as the day number itself, the count DayNumber produces, and a Date value
// passes through unchanged. Any other type is error 99.
void FnToDate(Runtime& rt) {
    Value v;
    PopValues(rt, 1, &v);
    switch (v.type) {
        case kInteger: PushDate(rt, v.i); break;
        case kNumeric: PushDate(rt, SaturateTo<int32_t>(v.num)); break;
        case kDate: PushDate(rt, v.date); break;
        default: RaiseError(rt, 99);
    }
}

// clang-format off
constexpr RoutineRow kRows[] = {
    {10, FnDtos},       // DTOK, DTOS
    {11, FnDtoc},
    {12, FnCtod},
    {13, FnDate},
    {14, FnDay},
    {15, FnMonth},
    {16, FnYear},
    {17, FnDow},
    {18, FnCdow},
    {19, FnCmonth},
    {20, FnDmy},
    {21, FnMdy},
    {22, FnDays},
    {23, FnWoy},
    {24, FnSameMonth},
    {25, FnSameWeek},
    {26, FnLongYear},
    {27, FnToDate},
    {28, FnTime},
    {29, FnSeconds},
    {30, FnTimeToSec},
    {31, FnDayToSec},
    {32, FnTString},
};
// clang-format on

}  // namespace

// The span stays valid because kRows is a constant with static lifetime. BuildDispatch enters this
// family last, so a code also used by another family would end up with the routine listed here.
std::span<const RoutineRow> DateRoutines() {
    return kRows;
}

}  // namespace vel
