/*
 * Checks date and time conversion at two levels. The first tests call the C++ routines directly:
 * day numbers become text, text is read back, and day numbers are compared with calendar dates and
 * weekdays. The later ones evaluate expressions through EvalFixture, where the date mode and the
 * century switch sit in the runtime's settings and stay set from one evaluation to the next. Day
 * number 0 stands for the blank date, and 730134 for December 31, 1999.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "functions/dates.h"
#include "lang/daynum.h"
#include "lang/set_switches.h"
#include "tests/unit/eval_support.h"

namespace vel::test {
namespace {

// Hands DateToText a buffer of exactly kDateTextSize bytes and returns a std::string, so that
// callers compare contents rather than pointers and the text outlives the local buffer.
std::string Text(int32_t day, int mode, bool century) {
    char out[kDateTextSize];
    DateToText(day, mode, century, out);
    return out;
}

// December 31, 1999 shows the order of the parts, since 12, 31 and 99 cannot be mistaken for one
// another. March 5, 2005 shows the padding: modes 10 and 11 write a bare 5 where 12 and 13 write
// 05. Its day and short year are both 05, so modes 1 and 2 give the same March text.
TEST(DateTexts, EveryModeWithAndWithoutCentury) {
    const int32_t newYearsEve = DayNumber(1999, 12, 31), march = DayNumber(2005, 3, 5);
    struct Case {
        int mode;
        std::string shortForm, longForm, marchShort;
    };
    // In mode 6 one byte holds two decimal digits, year first, so 99 becomes \x99, and the century
    // switch changes nothing. Modes 10, 11 and 13 carry four year digits under either setting. The
    // month names are German in a single-byte encoding where \xE4 is the a-umlaut; that escape
    // ends before the R or r because neither is a hex digit.
    const Case cases[] = {
        {0, "12/31/99", "12/31/1999", "03/05/05"},
        {1, "31/12/99", "31/12/1999", "05/03/05"},
        {2, "99/12/31", "1999/12/31", "05/03/05"},
        {3, "99.12.31", "1999.12.31", "05.03.05"},
        {4, "31-12-99", "31-12-1999", "05-03-05"},
        {5, "31.12.99", "31.12.1999", "05.03.05"},
        {6, "\x99\x12\x31", "\x99\x12\x31", "\x05\x03\x05"},
        {7, "991231", "19991231", "050305"},
        {8, "123199", "12311999", "030505"},
        {9, "12-31-99", "12-31-1999", "03-05-05"},
        {10, "DEZ 31, 1999", "DEZ 31, 1999", "M\xE4R 5, 2005"},
        {11, "Dezember 31, 1999", "Dezember 31, 1999", "M\xE4rz 5, 2005"},
        {12, "31 DEZ 99", "31 DEZ 1999", "05 M\xE4R 05"},
        {13, "31 DEZ 1999", "31 DEZ 1999", "05 M\xE4R 2005"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(newYearsEve, c.mode, false), c.shortForm) << "mode " << c.mode;
        EXPECT_EQ(Text(newYearsEve, c.mode, true), c.longForm) << "mode " << c.mode;
        EXPECT_EQ(Text(march, c.mode, false), c.marchShort) << "mode " << c.mode;
    }
    EXPECT_EQ(Text(newYearsEve, 42, false), "12/31/99");  // an unknown mode reads as 0
}

// Day 0 is left out because it is the blank date, which has a test of its own. The ends of the
// int32_t range are there to bring out arithmetic that overflows, which could give a text that is
// too long or a weekday outside 1 to 7.
TEST(DateTexts, DayNumbersFarOutsideTheCalendarStayBounded) {
    for (int32_t day : {INT32_MIN, -800000, -1, 1, 5000000, INT32_MAX})
        for (int mode = 0; mode < kDateModeCount; ++mode)
            for (bool century : {false, true}) {
                char out[kDateTextSize + 1];
                // The array is one byte larger than the size DateToText may use. This mark sits in
                // the extra byte, so a write just past kDateTextSize changes it and fails the
                // check below.
                out[kDateTextSize] = 'x';
                DateToText(day, mode, century, out);
                // Strictly less, because the terminating zero has to fit into kDateTextSize as
                // well.
                EXPECT_LT(std::strlen(out), size_t(kDateTextSize)) << day << " mode " << mode;
                EXPECT_EQ(out[kDateTextSize], 'x');
                CalendarDate c = DateFromDayNumber(day);
                int w = DayOfWeek(c.year, c.month, c.day);
                EXPECT_TRUE(w >= 1 && w <= 7) << day;
            }
}

// A blank date keeps its separators and has two blanks for each part; with century the year takes
// four, so the text grows from 8 to 10 characters. Mode 9 shows slashes here although it writes
// real dates with dashes. The key form becomes eight blanks, as wide as "19991231".
TEST(DateTexts, BlankDateAndKeyForm) {
    struct Case {
        int mode;
        const char *shortForm, *longForm;
    };
    for (const Case& c : {Case{0, "  /  /  ", "  /  /    "}, Case{3, "  .  .  ", "  .  .    "},
                          Case{4, "  -  -  ", "  -  -    "}, Case{5, "  .  .  ", "  .  .    "},
                          Case{9, "  /  /  ", "  /  /    "}, Case{11, "  /  /  ", "  /  /    "}}) {
        EXPECT_EQ(Text(0, c.mode, false), c.shortForm) << "mode " << c.mode;
        EXPECT_EQ(Text(0, c.mode, true), c.longForm) << "mode " << c.mode;
    }
    char key[kDateTextSize];
    DateToKey(DayNumber(1999, 12, 31), key);
    EXPECT_STREQ(key, "19991231");
    DateToKey(0, key);
    EXPECT_STREQ(key, "        ");
}

TEST(DateTexts, Reading) {
    // The marker for a refused text is -1 because 0 is a proper result: an empty or blank text
    // succeeds and gives the blank date.
    const int32_t eve = DayNumber(1999, 12, 31), bad = -1;
    struct Case {
        const char* text;
        int mode;
        int32_t day;  // -1: not a date
    };
    // The first row pins the number itself, and later rows compare with DayNumber. The separator
    // and the mode together decide the order of the parts. A two-digit year is taken in the 1900s,
    // so 99 is 1999, and a blank may stand for a leading zero, as in " 1/ 5/99". February 29 is
    // accepted for 1900 and refused for 1901.
    const Case cases[] = {
        {"12/31/1999", 0, 730134},
        {"12/31/99", 0, eve},
        {" 1/ 5/99", 0, DayNumber(1999, 1, 5)},
        {"31/12/99", 1, eve},
        {"99/12/31", 2, eve},
        {"31.12.1999", 5, eve},  // "." keeps day first in mode 5 ...
        {"1999.12.31", 0, eve},  // ... and reads year first elsewhere
        {"99.12.31", 3, eve},
        {"31-12-1999", 0, eve},  // "-" reads day first
        {"12-31-99", 9, eve},    // except in the month-day-year mode
        {"12/31/99", 9, eve},
        {"19991231", 5, eve},  // the key form in any mode
        {"19991231", 0, eve},
        {"02/29/1900", 0, DayNumber(1900, 2, 29)},
        {"02/29/1901", 0, bad},
        {"13/01/99", 0, bad},
        {"12.31.99", 5, bad},      // day 12 of month 31
        {"12/31/99", 5, bad},      // mode 5 reads "." only
        {"12/31", 0, bad},         // one separator
        {"12/31/1999/1", 0, bad},  // longer than 10
        {"  /  /  ", 0, 0},
        {"  .  .    ", 5, 0},
        {"", 0, 0},
        {"        ", 0, 0},
        {"abc", 0, bad},
    };
    for (const Case& c : cases) {
        // No row expects 12345, so a call that reports success without setting the day is caught.
        int32_t day = 12345;
        bool ok = TextToDateInMode(c.text, c.mode, &day);
        EXPECT_EQ(ok, c.day != bad) << "'" << c.text << "' mode " << c.mode;
        if (ok) {
            EXPECT_EQ(day, c.day) << "'" << c.text << "' mode " << c.mode;
        }
    }
    // Every numeric mode reads back what it writes, with and without century.
    for (int mode : {0, 1, 2, 3, 4, 5, 9})
        for (bool century : {false, true})
            for (int32_t day : {eve, DayNumber(1970, 1, 1), DayNumber(1905, 6, 9)}) {
                // The three days lie in the 1900s because the short form loses the century: June
                // 9, 1905 is written with 05 and returns as 1905, but a day in 2005 would return
                // as 1905 too.
                int32_t back = 0;
                std::string text = Text(day, mode, century);
                EXPECT_TRUE(TextToDateInMode(text.c_str(), mode, &back)) << text;
                EXPECT_EQ(back, day) << text << " mode " << mode;
            }
}

// Walks the calendar in order and asks for two things: day numbers rise by exactly one from date
// to date, and DateFromDayNumber gives back the date that DayNumber was given.
TEST(DayNumbers, ExactInversesFromYear100To3027) {
    int32_t previous = DayNumber(100, 1, 1) - 1;  // a year below 100 would read as 19xx
    for (int y = 100; y <= 3027; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) {
                // The loops offer 31 days for each month and this drops those that do not exist. A
                // real date dropped by mistake would leave a gap, which the next check reports.
                if (!IsValidDate(y, m, d)) continue;
                int32_t n = DayNumber(y, m, d);
                ASSERT_EQ(n, previous + 1) << y << "-" << m << "-" << d;
                CalendarDate c = DateFromDayNumber(n);
                ASSERT_TRUE(c.year == y && c.month == m && c.day == d) << y << "-" << m << "-" << d;
                previous = n;
            }
}

TEST(DayNumbers, WeekdayFormulaMatchesTheCalendar) {
    // Between 1901 and 2099 the day numbers run with the real weekdays.
    for (int32_t n = DayNumber(1901, 1, 1); n <= DayNumber(2099, 12, 31); ++n) {
        CalendarDate c = DateFromDayNumber(n);
        // The remainder is negative for days before 1970, so 7 is added before the second
        // remainder. The 4 is Thursday counted from Sunday as 0, and the final 1 makes Sunday 1.
        // For December 31, 1969: -1 + 7 + 4 = 10, remainder 3, plus 1 gives 4, a Wednesday.
        int expected = int(((n - kDayOf1970) % 7 + 7 + 4) % 7) + 1;  // 1970-01-01: Thursday
        ASSERT_EQ(DayOfWeek(c.year, c.month, c.day), expected) << c.year << "-" << c.month;
    }
    EXPECT_EQ(DayOfWeek(1970, 1, 1), 5);
    // A year below 100 is taken in the 1900s, so 70 must give the same weekday as 1970.
    EXPECT_EQ(DayOfWeek(70, 1, 1), 5);
}

TEST(TimeTexts, Modes) {
    struct Case {
        ClockTime t;
        int mode;
        const char* text;
    };
    // The 67 in the fourth field does not reach the text: modes 3 and 4 write 00 there. Mode 0
    // packs two decimal digits into a byte. In modes 6 and 7 hour 0 becomes 12 AM and hour 12
    // stays 12 PM, while 23 becomes 11 PM. Modes outside 0 to 7 give an empty text.
    const Case cases[] = {
        {{13, 4, 5, 67}, 1, "130405"},
        {{13, 4, 5, 67}, 2, "13:04:05"},
        {{13, 4, 5, 67}, 3, "13040500"},
        {{13, 4, 5, 67}, 4, "13:04:05.00"},
        {{13, 4, 5, 67}, 5, "13:04"},
        {{0, 5, 0, 0}, 6, "12:05:00 AM"},
        {{12, 30, 0, 0}, 6, "12:30:00 PM"},
        {{23, 0, 0, 0}, 6, "11:00:00 PM"},
        {{11, 59, 59, 0}, 6, "11:59:59 AM"},
        {{23, 0, 0, 0}, 7, "11:00 PM"},
        {{13, 4, 5, 67}, 0, "\x13\x04\x05"},
        {{13, 4, 5, 67}, 8, ""},
        {{13, 4, 5, 67}, -1, ""},
    };
    for (const Case& c : cases) {
        char out[kDateTextSize];
        TimeToText(c.t, c.mode, out);
        EXPECT_STREQ(out, c.text) << "mode " << c.mode;
    }
}

// Results through the run-time compiler. Numbers are compared without their
// leading blanks; rows run in order in one runtime, each in its mode.
TEST(DateFunctions, Evaluated) {
    EvalFixture f;
    struct Case {
        int mode;
        bool century;
        const char* expr;
        int error;
        char type;
        const char* text;
    };
    // Subtracting the blank date, which is 0, exposes the day number in the first row. WOY counts
    // whole weeks between its dates in either order: 14 days are 2. TODATE drops the fraction, so
    // 730134.9 plus 1 is January 1, 2000. SAMEMONTH ignores the year. Which error a wrong argument
    // type raises depends on the function, so the numbers differ from row to row.
    const Case cases[] = {
        {0, false, "CTOD(\"12/31/1999\") - CTOD(\"\")", 0, 'N', "730134"},
        {5, false, "CTOD(\"31.12.1999\")", 0, 'D', "31.12.99"},
        {5, true, "CTOD(\"31.12.1999\")", 0, 'D', "31.12.1999"},
        {0, false, "DTOC(CTOD(\"02/29/1900\") + 1)", 0, 'C', "03/01/00"},
        {0, false, "CTOD(\"02/29/1901\")", 0, 'D', "  /  /  "},
        {0, false, "DTOS(CTOD(\"1999.12.31\"))", 0, 'C', "19991231"},
        {0, false, "DTOK(CTOD(\"31-12-1999\"))", 0, 'C', "19991231"},
        {0, true, "CTOD(\"19991231\")", 0, 'D', "12/31/1999"},
        {0, false, "DTOS(CTOD(\"\"))", 0, 'C', "        "},
        {0, false, "DTOC(CTOD(\"\"))", 0, 'C', "  /  /  "},
        {4, true, "DTOC(CTOD(\"\"))", 0, 'C', "  -  -    "},
        {0, false, "DOW(CTOD(\"01/01/1970\"))", 0, 'N', "5"},
        {0, false, "CDOW(CTOD(\"01/01/1970\"))", 0, 'C', "Donnerstag"},
        {0, false, "CMONTH(CTOD(\"03/05/2005\"))", 0, 'C', "M\xE4rz"},
        {0, false, "DAY(CTOD(\"03/05/2005\"))", 0, 'N', "5"},
        {0, false, "MONTH(CTOD(\"03/05/2005\"))", 0, 'N', "3"},
        {0, false, "YEAR(CTOD(\"03/05/05\"))", 0, 'N', "1905"},
        {0, false, "YEAR(CTOD(\"\")) + MONTH(CTOD(\"\")) + DAY(CTOD(\"\")) + DOW(CTOD(\"\"))", 0,
         'N', "0"},
        {0, false, "CDOW(CTOD(\"\")) + CMONTH(CTOD(\"\")) + DMY(CTOD(\"\")) + \"|\"", 0, 'C', "|"},
        {0, false, "DMY(CTOD(\"12/31/1999\"))", 0, 'C', "31 Dezember 99"},
        {0, true, "DMY(CTOD(\"12/31/1999\"))", 0, 'C', "31 Dezember 1999"},
        {0, false, "MDY(CTOD(\"03/05/2005\"))", 0, 'C', "M\xE4rz 5, 105"},
        {0, true, "MDY(CTOD(\"03/05/2005\"))", 0, 'C', "M\xE4rz 5, 2005"},
        {0, false, "SAMEMONTH(CTOD(\"01/15/1970\"), CTOD(\"01/15/1971\"))", 0, 'L', ".T."},
        {0, false, "SAMEMONTH(CTOD(\"01/31/1970\"), CTOD(\"02/01/1970\"))", 0, 'L', ".F."},
        // Weeks are sevens of days counted from a base before the year, not Sunday-based.
        {0, false, "SAMEWEEK(CTOD(\"01/02/1970\"), CTOD(\"01/08/1970\"))", 0, 'L', ".T."},
        {0, false, "SAMEWEEK(CTOD(\"01/01/1970\"), CTOD(\"01/02/1970\"))", 0, 'L', ".F."},
        {0, false, "WOY(CTOD(\"01/01/1970\"), CTOD(\"01/15/1970\"))", 0, 'N', "2"},
        {0, false, "WOY(CTOD(\"01/15/1970\"), CTOD(\"01/01/1970\"))", 0, 'N', "2"},
        {0, false, "TIMETOSEC(\"01:30\")", 0, 'N', "5400"},
        {0, false, "TIMETOSEC(\"1:30 PM\")", 0, 'N', "48600"},
        {0, false, "TIMETOSEC(\"12:30 PM\")", 0, 'N', "88200"},
        {0, false, "TIMETOSEC(\"1:02:03\")", 0, 'N', "3723"},
        {0, false, "TIMETOSEC(\"1:30:15 pm\")", 0, 'N', "48615"},
        // Four digits are neither hours nor minutes: the first three become seconds.
        {0, false, "TIMETOSEC(\"1234:10\")", 0, 'N', "123"},
        {0, false, "TSTRING(86399, 0)", 0, 'C', "01/01/70 23:59:59"},
        {5, true, "TSTRING(86400 + 45000, 1)", 0, 'C', "02.01.1970 12:30:00 PM"},
        {0, false, "TSTRING(60, 1)", 0, 'C', "01/01/70 12:01:00 AM"},
        {0, false, "TSTRING(-1, 0)", 0, 'C', "12/31/69 23:59:59"},
        {0, false, "TSTRING(45000, 0.5)", 0, 'C', "01/01/70 12:30:00"},  // the flag is an Integer
        {0, false, "DAYTOSEC(CTOD(\"01/02/1970\"))", 0, 'N', "86400"},
        {0, false, "DAYTOSEC(CTOD(\"01/01/2100\"))", 0, 'N', "4102444800"},
        {0, false, "DAYS(259200)", 0, 'N', "3"},
        {0, true, "TODATE(730134)", 0, 'D', "12/31/1999"},
        {0, true, "TODATE(730134.9) + 1", 0, 'D', "01/01/2000"},
        {0, true, "TODATE(CTOD(\"12/31/1999\"))", 0, 'D', "12/31/1999"},
        {0, false, "TIME(8)", 0, 'C', ""},
        {0, false, "DATE() - DATE()", 0, 'N', "0"},
        {0, false, "YEAR(DATE()) >= 2024", 0, 'L', ".T."},
        {0, false, "SECONDS() < 86400", 0, 'L', ".T."},
        // Argument types.
        {0, false, "DAY(\"x\")", 4, 0, ""},
        {0, false, "DTOC(5)", 4, 0, ""},
        {0, false, "CTOD(5)", 111, 0, ""},
        {0, false, "TIMETOSEC(5)", 111, 0, ""},
        {0, false, "DAYS(\"abc\")", 3, 0, ""},
        {0, false, "TODATE(\"1\")", 99, 0, ""},
        {0, false, "LONGYEAR(1)", 5, 0, ""},
    };
    for (const Case& c : cases) {
        // Both settings are written before each row because the runtime is shared and would
        // otherwise keep those of the row before.
        f.rt.sets.Set(setopt::Date, int16_t(c.mode));
        f.rt.sets.Set(setopt::Century, c.century);
        EvalOutcome r = f.Eval(c.expr);
        std::string text = r.text;
        // Limited to numbers, since blanks belong to the result elsewhere: DTOS of a blank date is
        // eight of them.
        if (r.type == 'N') text.erase(0, text.find_first_not_of(' '));
        EXPECT_EQ(r.error, c.error) << c.expr;
        // A row that expects an error has no type or text to compare.
        if (c.error) continue;
        EXPECT_EQ(r.type, c.type) << c.expr;
        EXPECT_EQ(text, c.text) << c.expr;
    }
}

// LONGYEAR returns the setting as it was before the call, so each result shows what the previous
// call left and the order of the calls matters.
TEST(DateFunctions, LongYearReadsAndSetsTheCenturySwitch) {
    EvalFixture f;
    EXPECT_EQ(f.Eval("LONGYEAR(.T.)").text, ".F.");
    EXPECT_EQ(f.rt.sets.Get(setopt::Century), 1);
    EXPECT_EQ(f.Eval("DTOC(CTOD(\"12/31/1999\"))").text, "12/31/1999");
    EXPECT_EQ(f.Eval("LONGYEAR()").text, ".T.");
    EXPECT_EQ(f.Eval("LONGYEAR(.F.)").text, ".T.");
    EXPECT_EQ(f.Eval("LONGYEAR()").text, ".F.");
}

TEST(DateFunctions, SetDateWords) {
    struct Case {
        const char* word;
        int mode;
    };
    // Words match in either case, and four letters are enough of a longer word: GERM is GERMAN,
    // while GER is too short and gives -1. Two words may share a mode, as BRITISH and FRENCH do.
    for (const Case& c : {Case{"AMERICAN", 0}, Case{"british", 1}, Case{"FRENCH", 1},
                          Case{"ANSI", 3}, Case{"ITALIAN", 4}, Case{"GERMAN", 5}, Case{"GERM", 5},
                          Case{"USA", 9}, Case{"MILI", 12}, Case{"GER", -1}})
        EXPECT_EQ(FindDateModeWord(c.word), c.mode) << c.word;
    // Every mode has a word.
    bool seen[kDateModeCount] = {};
    for (const DateModeWord& w : DateModeWords()) seen[w.mode] = true;
    for (int m = 0; m < kDateModeCount; ++m) EXPECT_TRUE(seen[m]) << "mode " << m;
}

}  // namespace
}  // namespace vel::test
