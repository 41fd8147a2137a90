#include "lang/numfmt.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vel {
namespace {

// Room for any double in fixed-point form with up to 40 decimals.
constexpr int kTextRoom = 400;

// The free format's fixed-point text before the exponent decision.
constexpr int kFreeWidth = 24;

// A double's binary fraction ends within 1074 decimal places.
constexpr int kExactDecimals = 1100;

}  // namespace

int TrimDecimals(char* text, int width, int decimalsSetting) {
    int len = int(std::strlen(text));
    char* point = std::strchr(text, '.');
    if (!point) return 0;
    int end = len;
    while (end > 0 && (text[end - 1] == '0' || text[end - 1] == ' ')) text[--end] = ' ';
    if (end > 0 && text[end - 1] == '.') text[--end] = ' ';
    int decimals = end > point - text ? end - int(point - text) - 1 : 0;
    // With SET DECIMALS 1 no decimals are left, and the point is gone: adding
    // a "0" there would multiply the number by ten.
    if (decimals > 0 && decimals == decimalsSetting - 1 && end < len) {
        text[end++] = '0';
        ++decimals;
    }
    if (end < len) {
        std::memmove(text + (len - end), text, size_t(end));
        std::memset(text, ' ', size_t(len - end));
    }
    if (width >= 0 && len > width) std::memmove(text, text + (len - width), size_t(width) + 1);
    return decimals;
}

int FormatNumber(double x, int w, int d, char* out, bool terminate, int decimalsSetting) {
    const bool tooLong = w + d >= 40;
    if (w < 0) w = 0;
    // An overflowed result fits no width: stars rather than "inf" or "nan".
    if (!tooLong && !std::isfinite(x)) {
        std::memset(out, '*', size_t(w));
        out[w] = 0;
        return 0;
    }
    char text[kTextRoom];
    char format[32];
    // "Zu lang" is copied like any other text: cut to the width (one more
    // character when terminated), never written past it.
    if (tooLong) {
        std::strcpy(text, "Zu lang");
    } else if (d >= 0) {
        std::snprintf(format, sizeof format, "%%%d.%df", w, d);
        std::snprintf(text, sizeof text, format, x);
    } else {
        std::snprintf(text, sizeof text, "%19.8f", x);
        // Trimmed in its own length: cutting to 24 characters first would drop
        // the leading digits of a large number instead of choosing the exponent.
        TrimDecimals(text, -1, decimalsSetting);
        const char* p = text;
        while (*p == ' ') ++p;
        int n = int(std::strlen(p));
        if (n > w || n > kFreeWidth) {
            std::snprintf(format, sizeof format, "%%%d.%de", w, w > 7 ? w - 7 : 0);
            std::snprintf(text, sizeof text, format, x);
        } else {
            std::string digits(p);
            std::snprintf(text, sizeof text, "%*s", w, digits.c_str());
        }
    }
    int len = int(std::strlen(text));
    if (len > w + d + 1) {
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

int FormatNumberJustified(double x, char* out, int w, int d, int decimalsSetting) {
    if (w <= 0) return 1;
    std::string text(size_t(w) + 8, '\0');
    int fitted = FormatNumber(x, w, d, text.data(), false, decimalsSetting);
    size_t n = std::strlen(text.c_str());
    if (n > size_t(w)) n = size_t(w);
    std::memset(out, ' ', size_t(w) - n);
    std::memcpy(out + (size_t(w) - n), text.data(), n);
    return fitted;
}

double TextToNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (*p >= '0' && *p <= '9') ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') ++p, digits = true;
    }
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9') ++e;
            p = e;
        }
    }
    // Only the part that fits the form reaches strtod, which would also read
    // "inf", "nan" and hexadecimal numbers.
    std::string part(start, p);
    return std::strtod(part.c_str(), nullptr);
}

double RoundDecimal(double x, int n) {
    if (!std::isfinite(x)) return x;  // its text would read back as 0
    if (n < 0) {
        double scale = std::pow(10.0, -n);
        return std::isfinite(scale) ? RoundDecimal(x / scale, 0) * scale : 0.0;
    }
    // Past the last binary digit of any double the text reads back exactly.
    if (n > kExactDecimals) return x;
    int size = std::snprintf(nullptr, 0, "%.*f", n, x);
    std::string text(size_t(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", n, x);
    return TextToNumber(text.c_str());
}

}  // namespace vel
