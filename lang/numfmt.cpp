#include "lang/numfmt.h"

#include <cmath>
#include <cstdint>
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

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// snprintf's "%w.df" of a finite x, for the numbers of tables and STR: up to 15
// decimals and x * 10^d below 2^50. Rounds the exact binary value to nearest,
// ties to even, as snprintf does: x * 10^d is y + err exactly (fma), and the
// fraction of y compared with one half decides with err. False: not handled.
bool FixedText(double x, int w, int d, char* text) {
    if (d < 0 || d > 15) return false;
    double scale = kPowersOfTen[d];
    double ax = std::fabs(x), y = ax * scale;
    if (!(y < 1125899906842624.0)) return false;
    double err = std::fma(ax, scale, -y);
    double whole = std::floor(y);
    double above = (y - whole) - 0.5;  // exact where it is near zero
    bool up = above > -err || (above == -err && std::fmod(whole, 2.0) != 0);
    uint64_t r = uint64_t(whole) + (up ? 1 : 0);
    char digits[40];
    int n = 0;
    for (int i = 0; i < d; ++i, r /= 10) digits[n++] = char('0' + r % 10);
    if (d > 0) digits[n++] = '.';
    do {
        digits[n++] = char('0' + r % 10);
        r /= 10;
    } while (r);
    if (std::signbit(x)) digits[n++] = '-';
    int pad = w > n ? w - n : 0;
    std::memset(text, ' ', size_t(pad));
    for (int i = 0; i < n; ++i) text[pad + i] = digits[n - 1 - i];
    text[pad + n] = 0;
    return true;
}

// A decimal of up to 15 digits without exponent in [from, to): the digits and
// the power of ten are exact doubles, so their quotient is strtod's correctly
// rounded value. False for longer ones and exponents.
bool ShortDecimal(const char* from, const char* to, double& value) {
    bool negative = *from == '-';
    if (*from == '+' || *from == '-') ++from;
    uint64_t mantissa = 0;
    int count = 0, decimals = 0;
    bool point = false;
    for (; from < to; ++from) {
        if (*from == '.') {
            point = true;
            continue;
        }
        if (*from < '0' || *from > '9' || ++count > 15) return false;
        mantissa = mantissa * 10 + uint64_t(*from - '0');
        if (point) ++decimals;
    }
    value = double(mantissa) / kPowersOfTen[decimals];
    if (negative) value = -value;
    return true;
}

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
    } else if (FixedText(x, w, d, text)) {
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
    // The usual widths need no allocation: this runs for every number of a report.
    char small[64] = {};
    std::string large;
    char* text = small;
    if (size_t(w) + 8 > sizeof small) {
        large.assign(size_t(w) + 8, '\0');
        text = large.data();
    }
    int fitted = FormatNumber(x, w, d, text, false, decimalsSetting);
    size_t n = std::strlen(text);
    if (n > size_t(w)) n = size_t(w);
    std::memset(out, ' ', size_t(w) - n);
    std::memcpy(out + (size_t(w) - n), text, n);
    return fitted;
}

double TextToNumber(const char* text) {
    return TextToNumber(std::string_view(text));
}

double TextToNumber(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    {
        // The usual numeric field: blanks, a sign, up to 15 digits with a
        // point, and nothing after them, as ShortDecimal reads it.
        const char* q = p;
        while (q < end && *q == ' ') ++q;
        bool negative = q < end && *q == '-';
        if (q < end && (*q == '-' || *q == '+')) ++q;
        uint64_t mantissa = 0;
        int count = 0, decimals = -1;
        for (; q < end; ++q) {
            if (*q == '.' && decimals < 0) {
                decimals = 0;
                continue;
            }
            if (*q < '0' || *q > '9' || count == 15) break;
            mantissa = mantissa * 10 + uint64_t(*q - '0');
            ++count;
            if (decimals >= 0) ++decimals;
        }
        if (q == end && count > 0) {
            double value = double(mantissa) / kPowersOfTen[decimals < 0 ? 0 : decimals];
            return negative ? -value : value;
        }
    }
    auto at = [&](auto test) { return p < end && test(*p); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (at([](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); })) ++p;
    const char* start = p;
    if (at([](char c) { return c == '+' || c == '-'; })) ++p;
    bool digits = false;
    while (at(digit)) ++p, digits = true;
    if (at([](char c) { return c == '.'; })) {
        ++p;
        while (at(digit)) ++p, digits = true;
    }
    if (!digits) return 0;
    if (at([](char c) { return c == 'e' || c == 'E'; })) {
        const char* e = p + 1;
        if (e < end && (*e == '+' || *e == '-')) ++e;
        if (e < end && digit(*e)) {
            while (e < end && digit(*e)) ++e;
            p = e;
        }
    }
    double value;
    if (ShortDecimal(start, p, value)) return value;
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
