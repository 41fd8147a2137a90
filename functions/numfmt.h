// How numbers become text everywhere in the runtime.
#pragma once

namespace vel {

// Writes x in width w with d decimals (d < 0: free format) into out (at least
// w + 2 bytes, or 8 for "Zu lang"). Returns 0 when the value did not fit and
// stars were written, else 1. decimalsSetting is SET DECIMALS.
int FormatNumber(double x, int w, int d, char* out, bool terminate, int decimalsSetting);

// Removes trailing zeros after the point, right-justified in the old length,
// keeping at most width characters (the rightmost). Returns the decimals left.
int TrimDecimals(char* text, int width, int decimalsSetting);

}  // namespace vel
