// Dates and times as text: the date modes of SET DATE (0..13) with the
// century switch, the parsing of date texts, the time modes of TIME (0..7),
// and the date and time functions (their routine rows are in dates.cpp).
//
// Date modes (the year shows modulo 100 unless the century switch is on):
//   0 mm/dd/yy   1 dd/mm/yy   2 yy/mm/dd   3 yy.mm.dd   4 dd-mm-yy   5 dd.mm.yy
//   6 packed BCD bytes yy mm dd (the year always modulo 100)
//   7 yymmdd     8 mmddyy     9 mm-dd-yy
//   10 "MON d, yyyy"   11 "Monthname d, yyyy"   12 "dd MON yy"   13 "dd MON yyyy"
// A month abbreviation is the name's first three bytes in ASCII upper case.
#pragma once

#include <cstdint>

namespace vel {

struct Runtime;

inline constexpr int kDateModeCount = 14;
// Room for any date, key or time text, the NUL included; a time stamp takes two.
inline constexpr int kDateTextSize = 40;
inline constexpr int kTimeStampTextSize = 2 * kDateTextSize;

// --- Date texts ------------------------------------------------------------

// The text of a day number in a mode (an unknown mode counts as 0); the blank
// text for day 0. out holds kDateTextSize bytes.
void DateToText(int32_t day, int mode, bool century, char* out);
// The same in the current mode and century setting.
void FormatDate(const Runtime& rt, int32_t day, char* out);
// "yyyymmdd", eight blanks for the blank date.
void DateToKey(int32_t day, char* out);

// Parses a date text read in a mode: the separated form (5 to 10 characters),
// then the key form yyyymmdd. Blanks and separators alone give 0.
bool TextToDateInMode(const char* text, int mode, int32_t* day);
// The same in the current mode; false when it is not a date.
bool TextToDate(const Runtime& rt, const char* text, int32_t* day);
// 0 with the day number, or 74 (day set to 0) when the text is not a date.
int TextToDateChecked(const Runtime& rt, const char* text, int32_t* day);

// --- Times -----------------------------------------------------------------

struct ClockTime {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

// The local time and date of the system clock.
ClockTime CurrentTime();
int32_t Today();

// The text of a time in a time mode 0..7 (hundredths always shown as 00); the
// empty text for other modes. out holds kDateTextSize bytes.
void TimeToText(const ClockTime& t, int mode, char* out);
// Seconds of a time text "h[:mm[:ss]] [PM]" (TIMETOSEC).
int32_t TimeTextToSeconds(const char* text);
// A time stamp in seconds since 1970 as "<date> hh:mm:ss" with an optional
// 12-hour form (TSTRING). out holds kTimeStampTextSize bytes.
void TimeStampToText(const Runtime& rt, int32_t seconds, bool ampm, char* out);

}  // namespace vel
