// Date texts: the date modes of SET DATE with the century switch, and the
// reading of date texts. Pure conversions; the current settings are applied
// by the callers.
#include "lang/date_text.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "lang/daynum.h"
#include "resources/string_table.h"

namespace vel {
namespace {

// --- Names -------------------------------------------------------------------------

inline constexpr int kFirstWeekdayText = 110;  // Sonntag
inline constexpr int kFirstMonthText = 117;    // Januar

}  // namespace

std::string_view MonthName(int month) {
    return month >= 1 && month <= 12 ? RuntimeString(kFirstMonthText + month - 1)
                                     : std::string_view{};
}

std::string_view WeekdayName(int weekday) {
    return weekday >= 1 && weekday <= 7 ? RuntimeString(kFirstWeekdayText + weekday - 1)
                                        : std::string_view{};
}

namespace {

// The month's first three bytes with only a-z raised, so "M\xE4rz" gives "M\xE4R".
struct Abbreviation {
    char text[4] = {};
};
Abbreviation MonthAbbreviation(int month) {
    Abbreviation a;
    std::string_view name = MonthName(month);
    for (size_t i = 0; i < 3 && i < name.size(); ++i) {
        char c = name[i];
        a.text[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    return a;
}

inline int TwoDigitYear(int year) {
    int y = year % 100;
    return y < 0 ? y + 100 : y;
}

// --- Reading order of the date modes ------------------------------------------------

enum class Order : uint8_t { MonthFirst, DayFirst, YearFirst };

struct ReadForm {
    char separator;  // also the separator of the blank text
    Order order;
};

// clang-format off
constexpr ReadForm kReadForms[kDateModeCount] = {
    /*  0 */ {'/', Order::MonthFirst},
    /*  1 */ {'/', Order::DayFirst},
    /*  2 */ {'/', Order::YearFirst},
    /*  3 */ {'.', Order::YearFirst},
    /*  4 */ {'-', Order::DayFirst},
    /*  5 */ {'.', Order::DayFirst},
    /*  6 */ {'/', Order::MonthFirst},
    /*  7 */ {'/', Order::MonthFirst},
    /*  8 */ {'/', Order::MonthFirst},
    /*  9 */ {'/', Order::MonthFirst},
    /* 10 */ {'/', Order::MonthFirst},
    /* 11 */ {'/', Order::MonthFirst},
    /* 12 */ {'/', Order::MonthFirst},
    /* 13 */ {'/', Order::MonthFirst},
};
// clang-format on

inline int KnownMode(int mode) {
    return mode >= 0 && mode < kDateModeCount ? mode : 0;
}

// The standard decimal conversion of text[begin, end): leading blanks, an
// optional sign, digits up to the first other character.
int ReadNumber(const char* text, size_t begin, size_t end) {
    size_t i = begin;
    while (i < end && text[i] == ' ') ++i;
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t v = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9' && v < 100000000)
        v = v * 10 + (text[i++] - '0');
    return int(negative ? -v : v);
}

bool ToDayNumber(int year, int month, int day, int32_t* out) {
    if (!IsValidDate(year, month, day)) return false;
    if (out) *out = DayNumber(year, month, day);
    return true;
}

// The separated form: three numbers around two separators.
bool ReadSeparated(const char* text, size_t len, int mode, int32_t* day) {
    if (len < 5 || len > 10) return false;
    if (std::strspn(text, " ./-") == len) {  // a blank date as a GET field shows it
        if (day) *day = 0;
        return true;
    }
    size_t i = std::strspn(text, "0123456789 ");
    char found = i < len ? text[i] : 0;
    ReadForm form = kReadForms[mode];
    if (found == '.' && mode != 5)
        form = {'.', Order::YearFirst};
    else if (found == '-')
        // Month-day-year texts keep their order; any other "-" text is day first.
        form = {'-', mode == 9 ? Order::MonthFirst : Order::DayFirst};
    const char* first = std::strchr(text, form.separator);
    if (!first) return false;
    const char* second = std::strchr(first + 1, form.separator);
    if (!second) return false;
    size_t p1 = size_t(first - text), p2 = size_t(second - text);
    int a = ReadNumber(text, 0, p1), b = ReadNumber(text, p1 + 1, p2),
        c = ReadNumber(text, p2 + 1, len);
    switch (form.order) {
        case Order::MonthFirst: return ToDayNumber(c, a, b, day);
        case Order::DayFirst: return ToDayNumber(c, b, a, day);
        case Order::YearFirst: return ToDayNumber(a, b, c, day);
    }
    return false;
}

// The key form yyyymmdd: at most eight digits or blanks.
bool ReadKey(const char* text, size_t len, int32_t* day) {
    if (len > 8 || std::strspn(text, "0123456789 ") != len) return false;
    auto part = [&](size_t from, size_t to) {
        return from < len ? ReadNumber(text, from, to < len ? to : len) : 0;
    };
    return ToDayNumber(part(0, 4), part(4, 6), part(6, 8), day);
}

// Modes 0 to 5: the three numbers in the mode's reading order around its
// separator, the year in yearWidth digits.
void SeparatedText(ReadForm form, unsigned month, unsigned day, unsigned year, int yearWidth,
                   char* out) {
    unsigned parts[3] = {month, day, year};
    int widths[3] = {2, 2, yearWidth};
    if (form.order == Order::DayFirst) std::swap(parts[0], parts[1]);
    if (form.order == Order::YearFirst) {
        parts[0] = year, parts[1] = month, parts[2] = day;
        widths[0] = yearWidth, widths[2] = 2;
    }
    std::snprintf(out, kDateTextSize, "%0*u%c%0*u%c%0*u", widths[0], parts[0], form.separator,
                  widths[1], parts[1], form.separator, widths[2], parts[2]);
}

}  // namespace

// --- Date texts ------------------------------------------------------------------------

void DateToText(int32_t day, int mode, bool century, char* out) {
    mode = KnownMode(mode);
    constexpr size_t n = kDateTextSize;
    if (day == 0) {
        char s = kReadForms[mode].separator;
        std::snprintf(out, n, century ? "  %c  %c    " : "  %c  %c  ", s, s);
        return;
    }
    CalendarDate c = DateFromDayNumber(day);
    const int full = c.year;
    const int y = century ? full : TwoDigitYear(full);
    const unsigned uy = unsigned(y), um = unsigned(c.month), ud = unsigned(c.day);
    switch (mode) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5: SeparatedText(kReadForms[mode], um, ud, uy, century ? 4 : 2, out); break;
        case 6:  // the year 2000 gives a zero byte: the text then ends at once
            out[0] = Bcd(full);
            out[1] = Bcd(c.month);
            out[2] = Bcd(c.day);
            out[3] = 0;
            break;
        case 7: std::snprintf(out, n, "%02d%02d%02d", y, c.month, c.day); break;
        case 8: std::snprintf(out, n, "%02d%02d%02d", c.month, c.day, y); break;
        case 9: std::snprintf(out, n, "%02d-%02d-%02d", c.month, c.day, y); break;
        case 10:
            std::snprintf(out, n, "%s %d, %d", MonthAbbreviation(c.month).text, c.day, full);
            break;
        case 11: {
            std::string_view name = MonthName(c.month);
            std::snprintf(out, n, "%.*s %d, %d", int(name.size()), name.data(), c.day, full);
            break;
        }
        case 12:
            std::snprintf(out, n, "%02d %s %02d", c.day, MonthAbbreviation(c.month).text, y);
            break;
        case 13:
            std::snprintf(out, n, "%02d %s %d", c.day, MonthAbbreviation(c.month).text, full);
            break;
    }
}

void DateToKey(int32_t day, char* out) {
    if (day == 0) {
        std::strcpy(out, "        ");
        return;
    }
    CalendarDate c = DateFromDayNumber(day);
    if (c.year < 0 || c.year > 9999) {
        std::snprintf(out, kDateTextSize, "%04u%02u%02u", unsigned(c.year), unsigned(c.month),
                      unsigned(c.day));
        return;
    }
    // Every record of a table with a date field comes through here.
    unsigned digits[] = {unsigned(c.year) / 1000,    unsigned(c.year) / 100 % 10,
                         unsigned(c.year) / 10 % 10, unsigned(c.year) % 10,
                         unsigned(c.month) / 10,     unsigned(c.month) % 10,
                         unsigned(c.day) / 10,       unsigned(c.day) % 10};
    for (int i = 0; i < 8; ++i) out[i] = char('0' + digits[i]);
    out[8] = 0;
}

// --- Reading date texts -----------------------------------------------------------------

bool TextToDateInMode(const char* text, int mode, int32_t* day) {
    size_t len = std::strlen(text);
    return ReadSeparated(text, len, KnownMode(mode), day) || ReadKey(text, len, day);
}

}  // namespace vel
