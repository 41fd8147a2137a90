/*
 * Numbers become text through snprintf, either with fixed decimals or in a free format. The free
 * format prints eight decimals, lets TrimDecimals blank the needless ones, and turns to exponent
 * notation when the remaining text is wider than the field.
 */
#include "functions/numfmt.h"

#include <cstdio>
#include <cstring>

namespace vel {

int TrimDecimals(char* text, int width, int decimalsSetting) {
    int len = int(std::strlen(text));
    char* point = std::strchr(text, '.');
    if (!point) return 0;
    int end = len;
    while (end > 0 && (text[end - 1] == '0' || text[end - 1] == ' ')) text[--end] = ' ';
    // The point goes only after the zero loop has stopped at it, so zeros before it survive:
    // "100.00000000" becomes "100", not "1".
    if (end > 0 && text[end - 1] == '.') text[--end] = ' ';
    int decimals = end > point - text ? end - int(point - text) - 1 : 0;
    // A result one decimal short of the setting gets one zero back: with a setting of 2, 1.5
    // becomes "1.50", while 3 stays "3".
    if (decimals > 0 && decimals == decimalsSetting - 1 && end < len) {
        text[end++] = '0';
        ++decimals;
    }
    // Right-justify the used part in the old length.
    int used = end;
    if (used < len) {
        std::memmove(text + (len - used), text, size_t(used));
        std::memset(text, ' ', size_t(len - used));
    }
    // The extra byte moves the terminator along.
    if (len > width) std::memmove(text, text + (len - width), size_t(width) + 1);
    return decimals;
}

int FormatNumber(double x, int w, int d, char* out, bool terminate, int decimalsSetting) {
    char text[128];
    if (w + d >= 40) {
        std::strcpy(out, "Zu lang");
        return 1;
    }
    if (d >= 0) {
        char format[32];
        std::snprintf(format, sizeof format, "%%%d.%df", w, d);
        std::snprintf(text, sizeof text, format, x);
    } else {
        std::snprintf(text, sizeof text, "%19.8f", x);
        TrimDecimals(text, 24, decimalsSetting);
        char* p = text;
        while (*p == ' ') ++p;
        // Trailing blanks left by the trimming are not part of the number.
        int n = int(std::strlen(p));
        while (n > 0 && p[n - 1] == ' ') --n;
        p[n] = 0;
        if (n > w) {
            char format[32];
            // Seven characters go to sign, leading digit, point and a four-character exponent: w =
            // 10 gives three decimals, so 12345678901 becomes "1.235e+10" after one blank.
            std::snprintf(format, sizeof format, "%%%d.%de", w, w - 7 > 0 ? w - 7 : 0);
            std::snprintf(text, sizeof text, format, x);
        } else {
            char tmp[128];
            std::snprintf(tmp, sizeof tmp, "%*s", w, p);
            std::strcpy(text, tmp);
        }
    }
    int len = int(std::strlen(text));
    if (len > w + (d > 0 ? d : 0) + 1) {
        std::memset(out, '*', size_t(w));
        out[w] = 0;
        return 0;
    }
    if (terminate) {
        int n = len < w + 1 ? len : w + 1;
        std::memcpy(out, text, size_t(n));
        out[n] = 0;
    } else {
        std::memcpy(out, text, size_t(len < w ? len : w));
    }
    return 1;
}

}  // namespace vel
