// Date texts: the date modes of SET DATE (0..13) with the century switch,
// and the parsing of date texts.
//
// Date modes (the year shows modulo 100 unless the century switch is on):
//   0 mm/dd/yy   1 dd/mm/yy   2 yy/mm/dd   3 yy.mm.dd   4 dd-mm-yy   5 dd.mm.yy
//   6 packed BCD bytes yy mm dd (the year always modulo 100)
//   7 yymmdd     8 mmddyy     9 mm-dd-yy
//   10 "MON d, yyyy"   11 "Monthname d, yyyy"   12 "dd MON yy"   13 "dd MON yyyy"
// A month abbreviation is the name's first three bytes in ASCII upper case.
#pragma once

#include <cstdint>
#include <string_view>

namespace vel {

inline constexpr int kDateModeCount = 14;
// Room for any date, key or time text, the NUL included; a time stamp takes two.
inline constexpr int kDateTextSize = 40;
inline constexpr int kTimeStampTextSize = 2 * kDateTextSize;

// --- Date texts ------------------------------------------------------------

// The text of a day number in a mode (an unknown mode counts as 0); the blank
// text for day 0. out holds kDateTextSize bytes.
void DateToText(int32_t day, int mode, bool century, char* out);
// "yyyymmdd", eight blanks for the blank date.
void DateToKey(int32_t day, char* out);

// Parses a date text read in a mode: the separated form (5 to 10 characters),
// then the key form yyyymmdd. Blanks and separators alone give 0.
bool TextToDateInMode(const char* text, int mode, int32_t* day);

// The month's and the weekday's names (1..12, 1 = Sunday..7) from the
// string table; empty outside the range.
std::string_view MonthName(int month);
std::string_view WeekdayName(int weekday);

// Two decimal digits as one packed BCD byte (tens in the high nibble).
inline char Bcd(int v) {
    v %= 100;
    if (v < 0) v += 100;
    return char(((v / 10) << 4) | (v % 10));
}

}  // namespace vel
