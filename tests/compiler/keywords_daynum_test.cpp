/*
 * Checks the keyword tables with their abbreviated lookup, and the conversion between calendar
 * dates and day numbers. Both are tested from fixed examples; the date conversion is then run in
 * both directions over every day of its range, so that a wrong month length or leap year shows up
 * at the day where it happens.
 */
#include <gtest/gtest.h>

#include "lang/daynum.h"
#include "lang/keywords.h"

namespace vel {
namespace {

// The strict comparison of neighbours rules out duplicates as well as words out of order.
TEST(Keywords, CommandTableIsCompleteAndSorted) {
    auto table = CommandKeywords();
    ASSERT_EQ(table.size(), size_t(kCommandKeywordCount));
    EXPECT_EQ(table.front().word, "ACCEPT");
    EXPECT_EQ(table.back().word, "ZAP");
    for (size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].word, table[i].word);
    for (size_t i = 1; i < ClauseKeywords().size(); ++i)
        EXPECT_LT(ClauseKeywords()[i - 1].word, ClauseKeywords()[i].word);
}

// Four letters are enough for an abbreviation, so DISP matches and DIS does not, while short words
// such as DO must be complete. An exact word wins over a longer one: ELSE is Else, and ELSEI is
// already ElseIf. Synonyms share a number, as EDIT does with Change, and letters past the end of a
// word, as in DISPLAYS, give no match.
TEST(Keywords, LookupWithAbbreviations) {
    struct Case {
        std::string_view word;
        int number;  // -1: no match
    };
    const Case cases[] = {
        {"DISPLAY", cmd::Display},
        {"DISP", cmd::Display},
        {"DIS", -1},
        {"ELSE", cmd::Else},
        {"ELSEI", cmd::ElseIf},
        {"END", cmd::End},
        {"ENDD", cmd::EndDo},
        {"ENDI", cmd::EndIf},
        {"ENDC", cmd::EndCase},
        {"OTHE", cmd::Otherwise},
        {"RETU", cmd::Return},
        {"CANC", cmd::Cancel},
        {"DO", cmd::Do},
        {"GO", cmd::Go},
        {"GOTO", cmd::Go},
        {"EDIT", cmd::Change},
        {"DROP", cmd::Close},
        {"FLUSH", cmd::Commit},
        {"COMPUTE", cmd::Calculate},
        {"SUSPEND", cmd::Break},
        {"DISPLAYS", -1},
        {"ZZZZ", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        const Keyword* k = FindCommand(c.word);
        EXPECT_EQ(k ? k->number : -1, c.number) << c.word;
    }
    EXPECT_EQ(FindClause("WHIL")->number, clause::While);
    EXPECT_EQ(FindClause("TO")->number, clause::To);
    EXPECT_EQ(FindClause("STRU")->number, clause::Structure);
    EXPECT_EQ(FindClause("T"), nullptr);
    // Numbers that statements receive as their file type.
    EXPECT_EQ(FindClause("DELI")->number, 18);
    EXPECT_EQ(FindClause("SDF")->number, 63);
}

TEST(DayNumbers, FixedPoints) {
    EXPECT_EQ(DayNumber(1970, 1, 1), kDayOf1970);
    EXPECT_EQ(DayNumber(70, 1, 1), kDayOf1970);  // two-digit years are 19xx
    EXPECT_EQ(DayNumber(0, 0, 0), 0);
    // Every fourth year is a leap year, 1900 too.
    EXPECT_TRUE(IsValidDate(1900, 2, 29));
    // In 1900 the 29th lies between the two dates, so they are 2 days apart; in 1901 they are 1
    // apart.
    EXPECT_EQ(DayNumber(1900, 3, 1) - DayNumber(1900, 2, 28), 2);
    EXPECT_EQ(DayNumber(1901, 3, 1) - DayNumber(1901, 2, 28), 1);
    CalendarDate d = DateFromDayNumber(kDayOf1970);
    EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, 19700101);
}

// All zeros is the empty date and valid, but a zero in only the month or the day is not.
TEST(DayNumbers, Validity) {
    struct Case {
        int y, m, d;
        bool valid;
    };
    const Case cases[] = {
        {0, 0, 0, true},      {1999, 12, 31, true}, {1999, 2, 29, false}, {2000, 2, 29, true},
        {1999, 4, 31, false}, {1999, 13, 1, false}, {1999, 1, 0, false},  {1999, 0, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidDate(c.y, c.m, c.d), c.valid) << c.y << "-" << c.m << "-" << c.d;
}

// The formulas are exact inverses for the years 100 to 3027: every day maps
// to a valid date one after the previous day's, and back to its number.
TEST(DayNumbers, RoundTripOverTheWholeRange) {
    const int32_t first = DayNumber(100, 1, 1), last = DayNumber(3027, 12, 31);
    // Starting from the day before the first gives the first pass a predecessor to compare with.
    CalendarDate prev = DateFromDayNumber(first - 1);
    for (int32_t n = first; n <= last; ++n) {
        CalendarDate d = DateFromDayNumber(n);
        // Assertions stop at the first bad day; the loop covers more than a million.
        ASSERT_TRUE(IsValidDate(d.year, d.month, d.day)) << n;
        ASSERT_EQ(DayNumber(d.year, d.month, d.day), n) << n;
        bool nextDay = d.day == prev.day + 1 && d.month == prev.month && d.year == prev.year;
        // The second alternative is the turn of the year: 31 December 1999 is followed by day 1 of
        // month 1 in 2000.
        bool nextMonth =
            d.day == 1 && (d.month == prev.month + 1 || (d.month == 1 && d.year == prev.year + 1));
        ASSERT_TRUE(nextDay || nextMonth) << n;
        prev = d;
    }
}

}  // namespace
}  // namespace vel
