/*
 * Checks calendar dates and converts them to day numbers and back by formula, with 0 standing for
 * the blank date.
 */
#include "functions/daynum.h"

#include <cmath>

namespace vel {
namespace {

// The formulas truncate toward zero, as the system's own arithmetic does.
inline int32_t Trunc(double v) {
    return int32_t(std::trunc(v));
}

inline bool LeapYear(int year) {
    // This rule has to agree with the 365.25 days a year in the formulas below.
    return year % 4 == 0;
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
    if (year == 0 && month == 0 && day == 0) return true;
    if (month < 1 || month > 12 || day < 1) return false;
    static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2) return day <= (LeapYear(year) ? 29 : 28);
    return day <= kMonthDays[month - 1];
}

int32_t DayNumber(int year, int month, int day) {
    if (year == 0 && month == 0 && day == 0) return 0;
    if (year < 100) year += 1900;
    int32_t n = Trunc(year * 365.25 - 395.25) + Trunc(month * 30.57) + day;
    // The month term counts 30 days from February to March (61 to 91), so later dates lose the 1
    // or 2 days February lacks.
    if (month > 2) n -= LeapYear(year) ? 1 : 2;
    return n;
}

CalendarDate DateFromDayNumber(int32_t n) {
    CalendarDate d;
    d.year = Trunc(n / 365.26) + 1;
    int32_t r = n + Trunc(395.25 - d.year * 365.25);
    int a = LeapYear(d.year) ? 1 : 2;
    if (r > 91 - a) r += a;
    d.week = r / 7 + 1;
    d.month = Trunc(r / 30.57);
    d.day = r - Trunc(d.month * 30.57);
    // Early January can come out as month 13 of the year before.
    if (d.month > 12) {
        d.month = 1;
        ++d.year;
    }
    return d;
}

}  // namespace vel
