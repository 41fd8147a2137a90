// Date texts in the current date mode and century setting.
#pragma once

#include <cstdint>

namespace vel {

struct Runtime;

// The text of a day number in the current mode (the blank text for 0).
void FormatDate(const Runtime& rt, int32_t day, char* out);
// Parses a date text in the current mode; false when it is not a date.
bool TextToDate(const Runtime& rt, const char* text, int32_t* day);

}  // namespace vel
