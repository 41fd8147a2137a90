// Times, and the date and time functions (their routine rows are in
// dates.cpp). Date texts are lang/date_text.h; in the current settings,
// exec/value.h.
#pragma once

#include <cstdint>

#include "lang/date_text.h"

namespace vel {

struct Runtime;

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
