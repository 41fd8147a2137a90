#include "functions/dates.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "exec/runtime.h"

namespace vel {
namespace {

// TODO(dates): replace by the shared day-number conversions.
int32_t DayFrom(int y, int m, int d) {
    if (y == 0 && m == 0 && d == 0) return 0;
    if (y < 100) y += 1900;
    int32_t n = int32_t(std::trunc(y * 365.25 - 395.25)) + int32_t(std::trunc(m * 30.57)) + d;
    if (m > 2) n -= (y % 4 == 0) ? 1 : 2;
    return n;
}

void DateFrom(int32_t n, int& y, int& m, int& d) {
    y = int(std::trunc(n / 365.26)) + 1;
    int r = n + int(std::trunc(395.25 - y * 365.25));
    int a = (y % 4 == 0) ? 1 : 2;
    if (r > 91 - a) r += a;
    m = int(std::trunc(r / 30.57));
    d = r - int(std::trunc(m * 30.57));
    if (m > 12) {
        m = 1;
        ++y;
    }
}

bool Valid(int y, int m, int d) {
    if (y == 0 && m == 0 && d == 0) return true;
    if (m < 1 || m > 12 || d < 1) return false;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2) return d <= (y % 4 == 0 ? 29 : 28);
    return d <= kDays[m - 1];
}

}  // namespace

void FormatDate(const Runtime& rt, int32_t day, char* out) {
    bool century = rt.sets.Get(setopt::Century) != 0;
    if (day == 0) {
        std::strcpy(out, century ? "  /  /    " : "  /  /  ");
        return;
    }
    int y, m, d;
    DateFrom(day, y, m, d);
    if (century)
        std::snprintf(out, 16, "%02u/%02u/%04u", unsigned(m), unsigned(d), unsigned(y));
    else
        std::snprintf(out, 16, "%02u/%02u/%02u", unsigned(m), unsigned(d), unsigned(y % 100));
}

bool TextToDate(const Runtime& rt, const char* text, int32_t* day) {
    (void)rt;
    int m, d, y;
    char tail;
    if (std::sscanf(text, "%d/%d/%d%c", &m, &d, &y, &tail) != 3) return false;
    if (!Valid(y < 100 ? y + 1900 : y, m, d)) return false;
    if (day) *day = DayFrom(y, m, d);
    return true;
}

}  // namespace vel
