// How numbers become text everywhere in the runtime, and back.
#pragma once

#include <string_view>

namespace vel {

// Writes x in width w with d decimals (d < 0: free format) into out (at least
// w + 2 bytes). Returns 0 when the value did not
// fit and w stars were written, else 1. decimalsSetting is SET DECIMALS.
int FormatNumber(double x, int w, int d, char* out, bool terminate, int decimalsSetting);

// Removes trailing zeros after the point, right-justified in the old length,
// keeping at most width characters (the rightmost). Returns the decimals left.
int TrimDecimals(char* text, int width, int decimalsSetting);

// FormatNumber without terminator, right-justified in exactly w characters
// (field display). Writes w bytes and no terminator. Returns as FormatNumber.
int FormatNumberJustified(double x, char* out, int w, int d, int decimalsSetting);

// The decimal text-to-number conversion of VAL: leading blanks, optional sign,
// digits, optional point and digits, optional exponent; stops at the first
// character that does not fit; 0 when nothing fits.
double TextToNumber(const char* text);
// The same of a text that need not end in a NUL (a field's bytes).
double TextToNumber(std::string_view text);

// x formatted with n decimals and read back: rounding to nearest as the
// decimal formatting does it. A negative n rounds to 10^-n.
double RoundDecimal(double x, int n);

}  // namespace vel
