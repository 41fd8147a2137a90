#include "functions/dates.h"

#include <cstdio>
#include <cstring>

#include "exec/runtime.h"
#include "functions/daynum.h"

namespace vel {

// Date mode 0 (month/day/year) with the century switch; the other modes come
// with the date functions.
void FormatDate(const Runtime& rt, int32_t day, char* out) {
    bool century = rt.sets.Get(setopt::Century) != 0;
    if (day == 0) {
        std::strcpy(out, century ? "  /  /    " : "  /  /  ");
        return;
    }
    CalendarDate d = DateFromDayNumber(day);
    if (century)
        std::snprintf(out, 16, "%02u/%02u/%04u", unsigned(d.month), unsigned(d.day),
                      unsigned(d.year));
    else
        std::snprintf(out, 16, "%02u/%02u/%02u", unsigned(d.month), unsigned(d.day),
                      unsigned(d.year % 100));
}

bool TextToDate(const Runtime& rt, const char* text, int32_t* day) {
    (void)rt;
    int m, d, y;
    char tail;
    if (std::sscanf(text, "%d/%d/%d%c", &m, &d, &y, &tail) != 3) return false;
    if (!IsValidDate(y < 100 ? y + 1900 : y, m, d)) return false;
    if (day) *day = DayNumber(y, m, d);
    return true;
}

}  // namespace vel

#include "functions/routines.h"

namespace vel {

std::span<const RoutineRow> DateRoutines() {
    return {};
}

}  // namespace vel
