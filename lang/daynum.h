// Day numbers: the calendar arithmetic behind every Date value.
//
// Day 1 is 1 January of year 1 and every fourth year is a leap year (no
// century exception, so 1900 has a 29 February); 1 January 1970 is day
// 719178. The conversions are the system's own truncating formulas, not the
// C library's calendar; they are exact inverses for the years 100 to 3027.
// Day number 0 is the blank date.
#pragma once

#include <cstdint>

namespace vel {

inline constexpr int32_t kDayOf1970 = 719178;

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
    int week = 0;  // week index of the day within its year (SAMEWEEK compares it)
};

// Whether year, month and day form a date; all three 0 (the blank date) is valid.
bool IsValidDate(int year, int month, int day);

// The day number of a valid date; a year below 100 counts as 19xx; 0, 0, 0 gives 0.
int32_t DayNumber(int year, int month, int day);

// The calendar date of a day number (day number 0 gives year 1, month 0, day 30).
CalendarDate DateFromDayNumber(int32_t n);

// 1 (Sunday) to 7 (Saturday) by the system's own weekday formula, which works
// on the calendar date rather than the day number; a year below 100 counts as 19xx.
int DayOfWeek(int year, int month, int day);

}  // namespace vel
