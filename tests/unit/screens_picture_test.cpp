// The picture language: values x pictures -> text, typed characters x
// positions -> accepted or not, the cursor's steps and the end of editing.
#include <gtest/gtest.h>

#include "screens/picture.h"

namespace vel::screens {
namespace {

// Checks the picture functions against tables of inputs and exact results. The first tests turn
// value texts into display texts, through whole pictures or through a bare template. The later
// ones cover what editing needs: whether a typed character suits a position, where the cursor
// steps next, and how the edited text is checked, reformatted and stripped afterwards. Spaces in
// the wanted strings count, since they show alignment and width.
constexpr int kLogical = 6, kDate = 7, kNumeric = 8, kCharacter = 9;

struct DisplayCase {
    const char* value;  // the value's text as the stack gives it
    const char* picture;
    int type;
    const char* shown;
};

TEST(FormatWithPicture, ValuesUnderPictures) {
    // Without @R a literal uses up the value character at its place. For 1234567890 under "(999)
    // 999-9999" the bracket takes 1, the next bracket and the blank take 5 and 6, and the hyphen
    // takes 0, leaving "(234) 789-". In number templates a comma before the first digit turns into
    // the fill, so 12.50 under "$$$,$$9.99" starts with five dollar signs. On overflow the point
    // becomes a star too, but commas stay.
    const DisplayCase cases[] = {
        // Plain numeric templates: fill, commas before the first digit, zero.
        {"1234.50", "999,999.99", kNumeric, "  1,234.50"},
        {"12.50", "999,999.99", kNumeric, "     12.50"},
        {"12.50", "$$$,$$9.99", kNumeric, "$$$$$12.50"},
        {"12.50", "***,**9.99", kNumeric, "*****12.50"},
        {"0", "999.99", kNumeric, "   .00"},
        {"-5", "999.99", kNumeric, " -5.00"},
        {"-123.5", "9,999.99", kNumeric, " -123.50"},
        {"-123.5", "@C 9,999.99", kNumeric, " -123.50"},
        // The minus needs a position of its own.
        {"-1234.5", "9,999.99", kNumeric, "*,******"},
        {"3.14159", "99.9", kNumeric, " 3.1"},
        {"1234", "999-99", kNumeric, " 12-34"},
        // A number whose digits do not fit shows stars, commas kept.
        {"1234567.5", "999,999.99", kNumeric, "***,******"},
        {"12345678901", "999,999.99", kNumeric, "***,******"},
        {"1000", "999", kNumeric, "***"},
        // Picture functions with numbers.
        {"0", "@Z 999", kNumeric, "   "},
        {"0", "@Z 999.99", kNumeric, "      "},
        {"5", "@Z 999.99", kNumeric, "  5.00"},
        {"-5", "@X 999.99", kNumeric, "  5.00 DB"},
        {"5", "@X 999.99", kNumeric, "  5.00"},
        {"5", "@C 999.99", kNumeric, "  5.00 CR"},
        {"-5", "@C 999.99", kNumeric, " -5.00"},
        {"300", "@C 9,999", kNumeric, "  300 CR"},
        {"-5", "@( 999.99", kNumeric, "(  5.00)"},
        {"-5", "@< 999.99", kNumeric, "<  5.00>"},
        {"5", "@( 999.99", kNumeric, "  5.00"},
        {"42", "@B 9999", kNumeric, "42  "},
        {"1234.5", "@N 9,999.99", kNumeric, "1,234.50"},
        {"    7", "@N", kNumeric, " 7.00"},
        // Character values.
        {"1234567890", "@R (999) 999-9999", kCharacter, "(123) 456-7890"},
        {"1234567890", "(999) 999-9999", kCharacter, "(234) 789-"},
        {"Hello World", "@S5", kCharacter, "Hello"},
        {"Hello", "@S", kCharacter, "Hello"},
        {"abc", "@!", kCharacter, "ABC"},
        {"abc", "@! XX", kCharacter, "AB"},
        {"abc", "!!!", kCharacter, "ABC"},
        {"ab1", "@A", kCharacter, "ab1"},
        {"abc", "XXXXX", kCharacter, "abc"},
        {"abc", "@Q", kCharacter, "abc"},
        // Logicals show their letter under L and Y.
        {".T.", "L", kLogical, "T"},
        {".F.", "Y", kLogical, "F"},
        {".T.", "@L", kLogical, "T"},
        // Dates: the template of the other date format, the text unchanged.
        {"12/25/26", "@E", kDate, "12-25-26"},
        {"12/25/26", "@D", kDate, "12/25/26"},
    };
    // Left at its defaults, which give "@N" two decimals: the five-character text with a 7 is
    // shown as " 7.00", still five wide.
    PictureSettings settings;
    for (const DisplayCase& c : cases)
        EXPECT_EQ(FormatWithPicture(c.value, c.picture, c.type, settings), c.shown)
            << c.value << " under " << c.picture;
}

TEST(FormatWithPicture, DefaultTemplatesFollowTheValueAndTheSettings) {
    PictureSettings settings;
    settings.decimals = 0;
    EXPECT_EQ(FormatWithPicture("   7", "@N", kNumeric, settings), "   7");
    settings.century = true;
    EXPECT_EQ(FormatWithPicture("12/25/2026", "@E", kDate, settings), "12-25-2026");
    // The first number is the whole width with the point included: 3 digits + 1 point + 2 decimals
    // = 6.
    EXPECT_EQ(DefaultNumberTemplate(6, 2), "999.99");
    EXPECT_EQ(DefaultNumberTemplate(3, 0), "999");
    // Three decimals and a point do not fit into a width of 3, so the template falls back to whole
    // digits.
    EXPECT_EQ(DefaultNumberTemplate(3, 3), "999");
    EXPECT_EQ(DateTemplate(false, true), "99-99-9999");
}

TEST(MergeTemplate, BudgetAndLiteralsStored) {
    PictureSettings settings;
    // The budget ends the walk; the output ends after the last position written.
    EXPECT_EQ(MergeTemplate("abcdef", "XXXXXX", 3, true, kCharacter, false, settings), "abc");
    // The four unused X positions add no trailing blanks, although the budget of 10 would allow
    // them.
    EXPECT_EQ(MergeTemplate("ab", "XXXXXX", 10, true, kCharacter, false, settings), "ab");
    // Literals not stored: the value fills the data positions only.
    EXPECT_EQ(MergeTemplate("12", "9-9", 10, false, kCharacter, false, settings), "1-2");
    // With literals stored, the hyphen stands for the value's second character, so the 2 is used
    // up there and nothing is left for the last 9.
    EXPECT_EQ(MergeTemplate("12", "9-9", 10, true, kCharacter, false, settings), "1-");
    // A signed number text keeps one sign.
    EXPECT_EQ(MergeTemplate("  -5.00", "9999.99", 24, true, kNumeric, false, settings), "  -5.00");
}

struct TypedCase {
    const char* tmpl;
    int position;
    char typed;
    bool accepted;
    // The character after the call, checked for refused keys as well: x under L is refused but
    // still comes back as X.
    char stored;
};

TEST(AcceptsAtPosition, TypedCharactersByPosition) {
    // A literal position takes its own character and refuses others, as both "(99)" rows show.
    // Positions -1 and 3 lie outside "999" and are refused.
    const TypedCase cases[] = {
        {"999", 0, 'a', false, 'a'},  {"999", 0, '-', true, '-'},   {"999", 1, '7', true, '7'},
        {"999", 2, '.', true, '.'},   {"###", 0, '+', true, '+'},   {"AAA", 0, '5', false, '5'},
        {"AAA", 1, 'q', true, 'q'},   {"LLL", 0, 'y', true, 'Y'},   {"L", 0, 'x', false, 'X'},
        {"Y", 0, 'f', true, 'F'},     {"!!", 0, 'b', true, 'B'},    {"XX", 1, '%', true, '%'},
        {"$99", 0, 'q', true, 'q'},   {"*99", 0, '?', true, '?'},   {"99.9", 2, '.', true, '.'},
        {"99.9", 2, '5', false, '5'}, {"(99)", 0, '(', true, '('},  {"(99)", 0, '1', false, '1'},
        {"999", 3, '1', false, '1'},  {"999", -1, '1', false, '1'},
    };
    for (const TypedCase& c : cases) {
        // AcceptsAtPosition changes its argument in place, so it gets a copy and the table entry
        // stays as it was.
        char ch = c.typed;
        EXPECT_EQ(AcceptsAtPosition(c.tmpl, c.position, ch), c.accepted)
            << c.typed << " at " << c.position << " of " << c.tmpl;
        EXPECT_EQ(ch, c.stored) << c.typed << " at " << c.position << " of " << c.tmpl;
    }
}

TEST(StepDataPosition, SkipsLiteralsAndFindsTheFirstPositionFromTheLeftEdge) {
    struct Case {
        const char* tmpl;
        // With no data position further left, the step gives the first one, so 1 stays 1 behind a
        // leading bracket. The decimal point counts as a position: in "999.99" a step from 2 stops
        // at 3.
        int from, direction, to;
    } cases[] = {
        {"(999) 999-9999", 3, 1, 6},
        {"(999) 999-9999", 6, -1, 3},
        {"(999) 999-9999", 1, -1, 1},
        {"(999) 999-9999", 13, 1, 14},
        {"999.99", 2, 1, 3},
        {"99/99/99", 1, 1, 3},
        {"-99", 1, -1, 1},
    };
    for (const Case& c : cases) {
        // The last valid index, 13 for the phone template. Stepping right from there gives 14, one
        // past the end.
        int last = int(std::string_view(c.tmpl).size()) - 1;
        EXPECT_EQ(StepDataPosition(c.tmpl, c.from, c.direction, last), c.to)
            << c.tmpl << " from " << c.from;
    }
}

TEST(EndOfEditing, NumberTextsLiteralsAndCleaning) {
    PictureSettings settings;
    EXPECT_TRUE(IsNumberText("  12.5"));
    EXPECT_TRUE(IsNumberText("  -3  "));
    // Blanks may surround a number but not split it.
    EXPECT_FALSE(IsNumberText("  1 2"));
    EXPECT_FALSE(IsNumberText("1.2.3"));
    EXPECT_FALSE(IsNumberText("   "));
    EXPECT_FALSE(IsNumberText("12a"));
    EXPECT_EQ(ReformatNumber("12.5  ", "999.99", false, settings), " 12.50");
    // The true argument puts the number at the left; the width of six is kept by a blank at the
    // end.
    EXPECT_EQ(ReformatNumber("  12.5", "999.99", true, settings), "12.50 ");
    EXPECT_EQ(StripLiterals("(123) 456-7890", "(999) 999-9999"), "1234567890");
    // The removed comma is made up for by a blank in front, so the text keeps its eight
    // characters.
    EXPECT_EQ(CleanNumberText("1,234.50"), " 1234.50");
}

}  // namespace
}  // namespace vel::screens
