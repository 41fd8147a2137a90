/*
 * Converts dates to day numbers and back with truncating formulas built on 365.25 days a year and
 * 30.57 a month. From March on, both directions shift by the same 1 or 2 days for the short
 * February, which keeps them inverse. DayOfWeek works from the date alone and adds a century term.
 */
#include "lang/daynum.h"

#include <cmath>
#include <limits>

#include "lang/int_cast.h"

namespace vel {
namespace {

// The formulas truncate toward zero, as the system's own arithmetic does.
// Intermediate values are kept in 64 bits so that no year overflows them.
inline int64_t Trunc(double v) {
    return SaturateTo<int64_t>(v);
}

// Takes two-digit years as they are: 1900 is divisible by 4, so 96 and 1996 give the same answer.
inline bool LeapYear(int64_t year) {
    return year % 4 == 0;
}

inline int32_t Clamp32(int64_t v) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    return int32_t(v < lo ? lo : v > hi ? hi : v);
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
    int64_t y = year < 100 ? int64_t(year) + 1900 : year;
    int64_t n = Trunc(double(y) * 365.25 - 395.25) + Trunc(month * 30.57) + day;
    if (month > 2) n -= LeapYear(y) ? 1 : 2;
    return Clamp32(n);
}

CalendarDate DateFromDayNumber(int32_t n) {
    CalendarDate d;
    // The estimate can be a year low: 719178 gives y = 1969 and a shifted r of 398, so m is 13 and
    // day 1, which the wrap below turns into January 1970.
    int64_t y = Trunc(n / 365.26) + 1;
    int64_t r = n + Trunc(395.25 - double(y) * 365.25);
    int a = LeapYear(y) ? 1 : 2;
    if (r > 91 - a) r += a;
    d.week = int(r / 7 + 1);
    int64_t m = Trunc(double(r) / 30.57);
    d.day = int(r - Trunc(double(m) * 30.57));
    if (m > 12) {
        m = 1;
        ++y;
    }
    d.year = int(y);
    d.month = int(m);
    return d;
}

int DayOfWeek(int year, int month, int day) {
    int64_t y = year < 100 ? int64_t(year) + 1900 : year;
    int64_t c = y / 100;
    int64_t v = Trunc((month - 1) * 30.57 + day + 0.5);
    if (month > 2) v -= LeapYear(y) ? 1 : 2;
    int64_t w = Trunc(double(y - 1) / 4 * 1461);
    // For 1 January 1970 k is 15 and r is (719177 + 1 - 15) % 7 = 4, so the result is 5, Thursday.
    int64_t k = Trunc(double(c + 1) * 0.75);
    int64_t r = (w + v - k) % 7;
    return int(r < 0 ? r + 7 : r) + 1;  // years before 1 stay within Sunday..Saturday
}

}  // namespace vel
