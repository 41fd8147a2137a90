// The string functions and the general functions, evaluated through the
// run-time compiler: expression text -> result type and text, or an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/variables.h"
#include "lang/collate.h"
#include "lang/function_table.h"
#include "lang/set_switches.h"
#include "lang/strings_util.h"
#include "tests/unit/eval_support.h"

namespace vel::test {
namespace {

// A row with a non-zero error is judged by that number alone; its type and text are then ignored,
// so such rows fill them with 0 and "".
struct Case {
    const char* expr;
    char type;         // 'N', 'C', 'L', 'D'; 0 when an error is expected
    std::string text;  // Numeric results without their leading blanks
    int error = 0;
};

// Takes off leading blanks only, so trailing ones still count in a comparison. A text of nothing
// but blanks becomes empty.
std::string Trimmed(const std::string& s) {
    size_t i = s.find_first_not_of(' ');
    return i == std::string::npos ? "" : s.substr(i);
}

// The caller passes the fixture in, so variables and SET switches it prepared hold for every row,
// and whatever one row leaves behind is seen by the next.
void Check(EvalFixture& f, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EvalOutcome r = f.Eval(c.expr);
        if (c.error) {
            EXPECT_EQ(r.error, c.error) << c.expr;
            continue;
        }
        // An unexpected error leaves no value worth comparing. ASSERT returns from Check here, so
        // the rows after this one do not run, while the calling test goes on.
        ASSERT_EQ(r.error, 0) << c.expr;
        EXPECT_EQ(r.type, c.type) << c.expr;
        // Only numbers lose their leading blanks, which come from the width they are formatted to.
        // Texts compare exactly, since blanks are the very result for functions such as SPACE,
        // RTJUST and CENTER.
        EXPECT_EQ(r.type == 'N' ? Trimmed(r.text) : r.text, c.text) << c.expr;
    }
}

// Builds long expected values in C++, apart from the REPLICATE under test. A count of 0 or less
// gives an empty text.
std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int k = 0; k < n; ++k) r += s;
    return r;
}

// CHR works modulo 256: 321 - 256 and -191 + 256 are both 65, "A", while 256 becomes byte 0, which
// leaves an empty text. CTOA reads the byte as signed: 228 - 256 = -28. SUBSTR may start one past
// the end (4 in 'abc', giving an empty text), but 5 is error 6. For STUFF with a count of -5 at
// position 4, the tail would begin before the text, so the whole text follows the insertion: "abc"
// + "-" + "abcdef".
TEST(StringFunctions, ResultsLimitsAndErrors) {
    // One fixture serves the whole table, error rows included, so an evaluation that ends in an
    // error must leave the runtime fit for the next row.
    EvalFixture f;
    // Built texts hold at most 2045 characters. SPACE(2046) and REPLICATE('x', 3000) give an empty
    // text, whereas a longer pattern stops at the last whole copy: 1022 * 2 = 2044. EXTRACT counts
    // only fields closed by a delimiter, so the third field of 'a,b,c' is empty and that of
    // 'a,b,c,' is "c". In LIKE a star ends at the first match of what follows, without trying
    // later ones: 'a*b' stops at the first b of 'axbyb' and fails on the rest. A star at the end
    // needs at least one character.
    Check(f, {
                 // Case mapping: code page 1252 letters for UPPER/LOWER, ASCII for the tests.
                 {"UPPER('m\xFCller \xE9t\xE9 \xFF')", 'C', "M\xDCLLER \xC9T\xC9 \x9F"},
                 {"LOWER('\xC4RGER ABC')", 'C', "\xE4rger abc"},
                 {"ISALPHA('x1')", 'L', ".T."},
                 {"ISALPHA('\xE4')", 'L', ".F."},
                 {"ISUPPER('\xC4')", 'L', ".F."},
                 {"ISUPPER('Ab')", 'L', ".T."},
                 {"ISLOWER('b')", 'L', ".T."},
                 {"ISLOWER('')", 'L', ".F."},
                 // Trimming and length.
                 {"TRIM('  a b  ') + '|'", 'C', "  a b|"},
                 {"RTRIM('a  ') + '|'", 'C', "a|"},
                 {"LTRIM('  a  ') + '|'", 'C', "a  |"},
                 {"ALLTRIM('  a b  ') + '|'", 'C', "a b|"},
                 {"LEN('abc')", 'N', "3"},
                 {"LEN('')", 'N', "0"},
                 // Codes.
                 {"CHR(65)", 'C', "A"},
                 {"CHR(321)", 'C', "A"},
                 {"CHR(256)", 'C', ""},
                 {"CHR(-191)", 'C', "A"},
                 {"CHR(2^40 + 65)", 'C', "A"},
                 {"CHR(10^400)", 0, "", 179},
                 {"CHR(-10^400)", 0, "", 179},
                 {"CHR(0 * 10^400)", 0, "", 179},
                 {"ASC('A')", 'N', "65"},
                 {"RANK('A')", 'N', "65"},
                 {"CTOA('\xE4')", 'N', "-28"},
                 {"ASC('')", 'N', "0"},
                 {"LTOC(.T.) + LTOC(.F.)", 'C', "YN"},
                 // Substrings.
                 {"SUBSTR('abc', 4)", 'C', ""},
                 {"SUBSTR('abc', 5)", 0, "", 6},
                 {"SUBSTR('abc', 0)", 0, "", 6},
                 {"SUBSTR('abcdef', 2, 0)", 'C', "bcdef"},
                 {"SUBSTR('abcdef', 2, -1)", 'C', "bcdef"},
                 {"SUBSTR('abcdef', 2, 3)", 'C', "bcd"},
                 {"SUBSTR('abc', 2, 10)", 'C', "bc"},
                 {"SUBS('abc', 2)", 'C', "bc"},
                 {"LEFT('abc', 2)", 'C', "ab"},
                 {"LEFT('abc', 9)", 'C', "abc"},
                 {"LEFT('abc', 0)", 'C', ""},
                 {"LEFT('abc', 2046)", 'C', ""},
                 {"RIGHT('abc', 2)", 'C', "bc"},
                 {"RIGHT('abc', 9)", 'C', "abc"},
                 {"RIGHT('abc', 0)", 'C', ""},
                 {"RIGHT('abc', -1)", 'C', ""},
                 {"STUFF('abcdef', 2, 3, 'XY')", 'C', "aXYef"},
                 {"STUFF('abc', 2, 0, 'XY')", 'C', "aXYbc"},
                 {"STUFF('abc', 9, 1, 'XY')", 'C', "abcXY"},
                 {"STUFF('abc', 0, 1, 'XY')", 'C', ""},
                 {"STUFF('abcdef', 4, -5, '-')", 'C', "abc-abcdef"},
                 {"MIDSTR('XY', 'abcdef', 2)", 'C', "aXYdef"},
                 {"MIDSTR('XYZ', 'abcd', 3)", 'C', "abXY"},
                 {"MIDSTR('XY', 'abc', 0)", 'C', "abc"},
                 // Searching.
                 {"AT('b', 'abcb')", 'N', "2"},
                 {"AT('B', 'abc')", 'N', "0"},
                 {"AT('', 'abc')", 'N', "0"},
                 {"RAT('b', 'abcb')", 'N', "4"},
                 {"RAT('aa', 'aaa')", 'N', "1"},
                 {"RAT('x', 'abc')", 'N', "0"},
                 // Padding, justifying, centring.
                 {"SPACE(3) + '|'", 'C', "   |"},
                 {"SPACE(0)", 'C', ""},
                 {"SPACE(2046)", 'C', ""},
                 {"LPAD('7', '0', 3)", 'C', "007"},
                 {"LPAD('1234', '0', 3)", 'C', "1234"},
                 {"LPAD('7', '', 3)", 'C', ""},
                 {"RTJUST(' ab ', 5)", 'C', "   ab"},
                 {"RTJUST('abcdef', 3)", 'C', "abc"},
                 {"RTJUST('ab', 1)", 'C', ""},
                 {"CENTER('ab', 7) + '|'", 'C', "  ab   |"},
                 {"CENTER('abcdef', 3)", 'C', "abc"},
                 {"CENTER('ab', 0)", 'C', ""},
                 {"CENTER('ab', 1, 2)", 0, "", 104},
                 {"CENTER('ab', 1, 2, 3)", 0, "", 104},
                 // Repeating.
                 {"REPLICATE('ab', 3)", 'C', "ababab"},
                 {"DUPCHAR('x', 3)", 'C', "xxx"},
                 {"REPLICATE('ab', 0)", 'C', ""},
                 {"REPLICATE('x', 0)", 'C', ""},
                 {"REPLICATE('x', 3000)", 'C', ""},
                 {"REPLICATE('', 5)", 'C', ""},
                 {"LEN(REPLICATE('x', 2045))", 'N', "2045"},
                 {"LEN(REPLICATE('ab', 3000))", 'N', "2044"},
                 // Fields and replacing.
                 {"EXTRACT(',', 'a,b,c', 2)", 'C', "b"},
                 {"EXTRACT(',', 'a,b,c', 3)", 'C', ""},
                 {"EXTRACT(',', 'a,b,c,', 3)", 'C', "c"},
                 {"EXTRACT(',', 'a,b,c,', 0)", 'C', ""},
                 {"EXTRACT(',', 'a,b,c,', 9)", 'C', ""},
                 {"STRTRAN('a-b-c', '-')", 'C', "abc"},
                 {"STRTRAN('a-b-c', '-', '+')", 'C', "a+b+c"},
                 {"STRTRAN('aaaa', 'aa', 'b')", 'C', "bb"},
                 {"STRTRAN('a-b-c-d', '-', '+', 2)", 'C', "a-b+c+d"},
                 {"STRTRAN('a-b-c-d', '-', '+', 1, 2)", 'C', "a+b+c-d"},
                 {"STRTRAN('a-b-c-d', '-', '+', 1, 0)", 'C', "a+b-c-d"},
                 {"STRTRAN('abc', '', '+')", 'C', "abc"},
                 {"STRTRAN('abc', 'x', '+')", 'C', "abc"},
                 {"STRTRAN('a', 'a', 'b', 1, 1, 1)", 0, "", 77},
                 // Codes of sound and order.
                 {"SOUNDEX('Tymczak')", 'C', "T527"},
                 {"SOUNDEX('Robert')", 'C', "R163"},
                 {"SOUNDEX('')", 'C', "0000"},
                 {"SOUNDEX('Lee, Bob')", 'C', "L000"},
                 {"SOUNDEX('BF')", 'C', "B100"},
                 {"DESCEND(DESCEND('Abc \xE4'))", 'C', "Abc \xE4"},
                 {"LEN(DESCEND('a' + CHR(255) + 'b'))", 'N', "1"},
                 // Wildcards.
                 {"LIKE('a*c', 'abc')", 'L', ".T."},
                 {"LIKE('a?c', 'abc')", 'L', ".T."},
                 {"LIKE('abc*', 'abc')", 'L', ".F."},
                 {"LIKE('abc*', 'abcd')", 'L', ".T."},
                 {"LIKE('ABC', 'abc')", 'L', ".F."},
                 {"LIKE('*C', 'abc')", 'L', ".T."},
                 {"LIKE('a*b', 'axbyb')", 'L', ".F."},
                 {"LIKE('ab', 'abc')", 'L', ".F."},
                 // Memo lines.
                 {"MLCOUNT('abcdefghij', 5)", 'N', "2"},
                 {"MLCOUNT('abcdefghij' + CHR(13), 5)", 'N', "3"},
                 {"MLCOUNT('ab' + CHR(13) + CHR(10) + 'cd', 5)", 'N', "2"},
                 {"MLCOUNT('', 5)", 'N', "0"},
                 {"MLCOUNT('abc', 0)", 'N', "0"},
                 {"MEMOLINE('ab' + CHR(13) + CHR(10) + 'cd', 5, 2)", 'C', "cd"},
                 {"MEMOLINE('abcdefg', 5, 2)", 'C', "fg"},
                 {"MEMOLINE('ab' + CHR(13) + CHR(13) + 'cd', 5, 2)", 'C', " "},
                 {"MEMOLINE('ab', 5, 3)", 'C', ""},
                 {"HARDCR('a b')", 'C', "a b"},
                 {"MEMOTRAN('a b', 'x', 'y')", 'C', "a b"},
                 // Argument types.
                 {"UPPER(1)", 0, "", 111},
                 {"LEFT('abc', .T.)", 0, "", 3},
             });
}

// SUBSTR('abc', 2, 10) has only two characters left to give. By default it is clipped to "bc";
// with the switch on it is error 6. A count that fits, such as 2, is not affected.
TEST(StringFunctions, StrictLengthSettingMakesSubstrPastTheEndAnError) {
    EvalFixture f;
    f.rt.sets.Set(setopt::StrictSubstr, 1);
    EXPECT_EQ(f.Eval("SUBSTR('abc', 2, 10)").error, 6);
    EXPECT_EQ(f.Eval("SUBSTR('abc', 2, 2)").text, "bc");
}

// The inputs reach 2046 by concatenation, 1022 * 2 + 2, because REPLICATE itself stops at 2045. In
// the RTJUST row the leading blank is dropped first, which leaves 2044 + 1 = 2045 characters,
// exactly the width asked for.
TEST(StringFunctions, ResultsStopAtTheBound) {
    // The last rows go over the bound while building: 2000 * 2 = 4000, 2000 + 100 = 2100 and a pad
    // width of 3000 are all cut to 2045. LPAD thus shortens its result where SPACE gives an empty
    // text.
    EvalFixture f;
    // 2046-character texts on the way in: built results keep at most 2045,
    // converted copies keep the whole value.
    Check(f, {
                 {"LEN(UPPER(REPLICATE('ab', 1022) + 'ab'))", 'N', "2046"},
                 {"RIGHT(UPPER(REPLICATE('ab', 1022) + 'cd'), 1)", 'C', "D"},
                 {"LEN(MIDSTR('x', REPLICATE('ab', 1022) + 'ab', 1))", 'N', "2046"},
                 {"LEN(RTRIM(REPLICATE('ab', 1022) + 'ab'))", 'N', "2046"},
                 {"LEN(DESCEND(REPLICATE('ab', 1022) + 'ab'))", 'N', "2046"},
                 {"LEN(LPAD(REPLICATE('ab', 1022) + 'ab', '0', 9))", 'N', "2046"},
                 {"RTJUST(' ' + REPLICATE('ab', 1022) + 'c', 2045) = REPLICATE('ab', 1022) + 'c'",
                  'L', ".T."},
                 {"LEN(STRTRAN(REPLICATE('a', 2000), 'a', 'bb'))", 'N', "2045"},
                 {"LEN(STUFF(REPLICATE('a', 2000), 2, 0, REPLICATE('b', 100)))", 'N', "2045"},
                 {"LEN(LPAD('a', ' ', 3000))", 'N', "2045"},
             });
}

// The utilities that no string function reaches on its own.
TEST(TextUtilities, PadRightAndSearchWithoutCase) {
    // PadRight works in place, so the buffer needs room for the width plus the terminating NUL,
    // here 6 of 16 bytes.
    char buf[16] = "ab";
    PadRight(buf, 5);
    EXPECT_STREQ(buf, "ab   ");
    // A width below the present length must leave the text alone; padding never shortens it.
    PadRight(buf, 3);
    EXPECT_STREQ(buf, "ab   ");
    // The literal is split after \xDF because a hex escape takes in every hex digit that follows,
    // and the "e" would become part of it.
    const char* hay =
        "Stra\xDF"
        "e M\xDCller";
    // M stands at offset 7, so the match covers offsets 7 to 9 and needs a limit of at least 10.
    // The lower-case \xFC has to find the capital \xDC.
    EXPECT_EQ(FindTextNoCase(hay, "m\xFCl", 20), hay + 7);
    EXPECT_EQ(FindTextNoCase(hay, "m\xFCl", 9), nullptr);  // past the first 9 bytes
    // An empty search text counts as not found, unlike strstr, which would return the start.
    EXPECT_EQ(FindTextNoCase(hay, "", 20), nullptr);
}

// The words start out of order and include pairs that differ only in case, in an accent or in ss
// against sharp s, so the result depends on the secondary weights as well as on the letters.
TEST(Collation, SortsAccentsSharpSAndTheExpandedE) {
    // CP1252: DF = sharp s, EB = e diaeresis (sorts as "eE"), F1 = n tilde, E7 = c cedilla.
    std::vector<std::string> words = {
        "Stra\xDF"
        "e",
        "No\xEBl",
        "garcon",
        "Strase",
        "Ni\xF1o",
        "Noel",
        "gar\xE7on",
        "Nino",
        "Garcon",
        "Strasse"};
    // std::sort needs a strict order, so equal keys must give false; hence < 0 and not <= 0.
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        // The longer length plus 1 brings the terminating NUL into the comparison, so a text and
        // its own beginning do not compare as equal.
        int count = int(std::max(a.size(), b.size())) + 1;
        return CollateCompare(a.c_str(), b.c_str(), count, true) < 0;
    });
    // No\xEBl comes before Noel because it sorts as "NoeEl", and E precedes l in the fourth place.
    // Stra\xDFe has the letters of Strasse and follows it by its secondary weight; Strase precedes
    // both, as e comes before s.
    const std::vector<std::string> expected = {"Garcon",
                                               "garcon",
                                               "gar\xE7on",
                                               "Nino",
                                               "Ni\xF1o",
                                               "No\xEBl",
                                               "Noel",
                                               "Strase",
                                               "Strasse",
                                               "Stra\xDF"
                                               "e"};
    EXPECT_EQ(words, expected);
}

// Letters decide before case does: "a" sorts before "B", though "A" sorts before "a". A count of 2
// is needed to compare \xFC with both letters of "UE".
TEST(Collation, ExpandedLettersAndExactComparison) {
    // Byte 252 compares like "UE" without its own secondary weight.
    EXPECT_EQ(CollateCompare("\xFC", "UE", 2, true), 0);
    // \xFC stands for capital "UE", and capitals come before small letters, so it is less than
    // "ue" and not equal to it.
    EXPECT_LT(CollateCompare("\xFC", "ue", 2, true), 0);
    EXPECT_LT(CollateCompare("a", "B", 1, true), 0);
    EXPECT_LT(CollateCompare("A", "a", 1, true), 0);
    EvalFixture f;
    // With Exact on, length counts as well as collation: \xFC is one character and 'UE' two, so
    // they are unequal and the shorter one is less.
    f.rt.sets.Set(setopt::Exact, 1);
    // Different lengths are never equal and order one way only.
    Check(f, {
                 {"'Smith' > 'Sm'", 'L', ".T."},
                 {"'Smith' < 'Sm'", 'L', ".F."},
                 {"'Sm' < 'Smith'", 'L', ".T."},
                 {"'\xFC' = 'UE'", 'L', ".F."},
                 {"'\xFC' < 'UE'", 'L', ".T."},
                 {"'abc' = 'abc'", 'L', ".T."},
             });
    // Without Exact the same pair is equal again, which shows that the switch, and not the
    // collation, made the difference.
    f.rt.sets.Set(setopt::Exact, 0);
    EXPECT_EQ(f.Eval("'\xFC' = 'UE'").text, ".T.");
}

// Source and token variables as GETTOKEN and BACKTOKEN take them.
class TokenTest : public ::testing::Test {
  protected:
    // Creates the variable on first use and overwrites it afterwards, so a name is not created
    // twice. For a token variable the length of the text matters too: it sets how many characters
    // a later token may have.
    void SetText(const char* name, const char* text) {
        Descriptor* d = FindByName(f.rt, name);
        if (!d) d = CreateVariable(f.rt, nullptr, -1, name);
        Value v{kCharacter, {}};
        v.text = text;
        f.rt.vars.Store(f.rt, d, v);
    }
    // The variable must exist, since the pointer from FindByName is used unchecked; call SetText
    // for the name first.
    std::string Text(const char* name) { return FindByName(f.rt, name)->Text(); }
    EvalFixture f;
};

// The delimiters are at 3 and 6 of 9 characters. Each result is the position where the walk
// stopped, and it serves as the next start: forward 1, 3, 6 and then 10, one past the end;
// backward 6, 3 and then 0. As a start, 0 means the end of the text for BACKTOKEN, so a loop must
// stop on a result of 0 or it begins again. With .T. the blank before "ef" is dropped.
TEST_F(TokenTest, ForwardAndBackwardWalks) {
    SetText("SRC", "ab,cd, ef");
    // Ten blanks give the token variable room, so none of the tokens below is cut.
    SetText("TOK", "          ");
    struct Step {
        const char* expr;
        std::string result, token;
    } steps[] = {
        {"GETTOKEN(@SRC, ',', @TOK, 1, .F.)", "3", "ab"},
        {"GETTOKEN(@SRC, ',', @TOK, 3, .F.)", "6", "cd"},
        {"GETTOKEN(@SRC, ',', @TOK, 6, .F.)", "10", " ef"},
        {"GETTOKEN(@SRC, ',', @TOK, 7, .T.)", "10", "ef"},
        {"BACKTOKEN(@SRC, ',', @TOK, 0, .F.)", "6", " ef"},
        {"BACKTOKEN(@SRC, ',', @TOK, 6, .F.)", "3", "cd"},
        {"BACKTOKEN(@SRC, ',', @TOK, 3, .F.)", "0", "ab"},
    };
    // Each step overwrites TOK, so the token is checked before the next expression runs.
    for (const Step& s : steps) {
        EvalOutcome r = f.Eval(s.expr);
        ASSERT_EQ(r.error, 0) << s.expr;
        EXPECT_EQ(Trimmed(r.text), s.result) << s.expr;
        EXPECT_EQ(Text("TOK"), s.token) << s.expr;
    }
}

TEST_F(TokenTest, EdgesAndErrors) {
    SetText("SRC", ",abc");
    // Two characters of room cut the token further down: from position 2 the walk takes "ab" and
    // stops at 4, before the c. That room outlasts the empty token stored in between.
    SetText("TOK", "xx");
    // A delimiter at the start: empty token, 2 forward and 0 backward.
    EXPECT_EQ(Trimmed(f.Eval("GETTOKEN(@SRC, ',', @TOK, 1, .F.)").text), "2");
    EXPECT_EQ(Text("TOK"), "");
    EXPECT_EQ(Trimmed(f.Eval("BACKTOKEN(@SRC, ',', @TOK, 1, .F.)").text), "0");
    // The token keeps to its declared length.
    EXPECT_EQ(Trimmed(f.Eval("GETTOKEN(@SRC, ',', @TOK, 2, .F.)").text), "4");
    EXPECT_EQ(Text("TOK"), "ab");
    // Long tokens read backwards come out in reading order too.
    std::string longText = Repeat("x", 250) + "yz";
    SetText("SRC", longText.c_str());
    // 300 blanks leave room for all 252 characters. The differing end "yz" would show a token
    // stored in reverse.
    SetText("TOK", Repeat(" ", 300).c_str());
    EXPECT_EQ(Trimmed(f.Eval("BACKTOKEN(@SRC, ',', @TOK, 0, .F.)").text), "0");
    EXPECT_EQ(Text("TOK"), longText);
    // For this text of 3 characters, 4 is what a forward walk returns at the end, yet as a start
    // it is error 6; a loop has to test for it. Passing SRC by value, or a numeric variable for
    // the token, gives 111.
    SetText("SRC", "abc");
    struct Bad {
        const char* expr;
        int error;
    } bad[] = {
        {"GETTOKEN(@SRC, ',', @TOK, 0, .F.)", 6},   {"GETTOKEN(@SRC, ',', @TOK, 4, .F.)", 6},
        {"BACKTOKEN(@SRC, ',', @TOK, -1, .F.)", 6}, {"GETTOKEN(SRC, ',', @TOK, 1, .F.)", 111},
        {"GETTOKEN(@SRC, ',', @NUM, 1, .F.)", 111},
    };
    // NUM has to exist before the loop evaluates the rows, and it is numeric so that the fault
    // lies in the token's type and not in a missing variable.
    Value n{kNumeric, {}};
    n.num = 1;
    f.rt.vars.Store(f.rt, CreateVariable(f.rt, nullptr, -1, "NUM"), n);
    for (const Bad& b : bad) EXPECT_EQ(f.Eval(b.expr).error, b.error) << b.expr;
}

// A console that records what CENTER asks it to draw.
class CenterConsole : public NoConsole {
  public:
    // Writes one call as text@row,left-right/font, so a single string comparison covers all the
    // arguments. The text is copied because a string_view need not outlive the call.
    void DrawCentered(std::string_view text, int row, int left, int right, int font) override {
        drawn.push_back(std::string(text) + "@" + std::to_string(row) + "," + std::to_string(left) +
                        "-" + std::to_string(right) + "/" + std::to_string(font));
    }
    std::vector<std::string> drawn;
};

// With five arguments CENTER draws and returns an empty text: row 2, columns 10 to 30, font 3. Two
// arguments centre within a width, and the table above expects error 104 for three or four.
TEST(StringFunctions, CenterWithFiveArgumentsDrawsOnTheConsole) {
    EvalFixture f;
    CenterConsole console;
    f.rt.console = &console;
    EvalOutcome r = f.Eval("CENTER('Titel', 2, 10, 30, 3)");
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(console.drawn, std::vector<std::string>{"Titel@2,10-30/3"});
    // The runtime holds a plain pointer, and console is destroyed before f, so the fixture gets
    // its own console back before the test ends.
    f.rt.console = &f.rt.noConsole;
}

// TYPE looks a text up as a variable name: 'zahl' gives N from the variable, while 'abc' names
// none and gives C for the text itself. IIF checks both branches, so IIF(.T., 'a', 1) is error 3
// although the chosen one is a text.
TEST(GeneralFunctions, IifEmptyTypeAndTheFunctionsWithoutBehaviour) {
    EvalFixture f;
    Value n{kNumeric, {}};
    n.num = 5;
    f.rt.vars.Store(f.rt, CreateVariable(f.rt, nullptr, -1, "ZAHL"), n);
    // Created but not given a value, which TYPE reports as \xFF.
    CreateVariable(f.rt, nullptr, -1, "NEU");
    Value flag{kLogical, {}};
    // The final E is written as \x45 because a plain E after \xDF would be read as another digit
    // of that escape.
    f.rt.vars.Store(f.rt, CreateVariable(f.rt, nullptr, -1, "GR\xD6\xDF\x45"), flag);
    Check(f, {
                 {"IIF(.F., 1, 2)", 'N', "2"},
                 {"IIF(.T., 1.5, 2)", 'N', "1.50"},
                 {"IIF(.T., 'ja', 'nein')", 'C', "ja"},
                 {"IIF(.F., .F., .T.)", 'L', ".T."},
                 {"IIF(.F., {}, {2026.03.01})", 'D', "03/01/26"},
                 {"EMPTY(IIFD(.T., {}, {2026.03.01}))", 'L', ".T."},
                 {"IIFN(.T., 1, 2)", 'N', "1"},
                 {"IIFC(.F., 'a', 'b')", 'C', "b"},
                 {"IIFL(.T., .F., .T.)", 'L', ".F."},
                 {"IIF(.T., 'a', 1)", 0, "", 3},
                 {"IIF(1, 'a', 'b')", 0, "", 5},
                 {"EMPTY('   ')", 'L', ".T."},
                 {"EMPTY(' x')", 'L', ".F."},
                 {"EMPTY('')", 'L', ".T."},
                 {"EMPTY(0.0)", 'L', ".T."},
                 {"EMPTY(0)", 'L', ".T."},
                 {"EMPTY(0.1)", 'L', ".F."},
                 {"EMPTY(.F.)", 'L', ".T."},
                 {"EMPTY({})", 'L', ".T."},
                 {"EMPTY({2026.03.01})", 'L', ".F."},
                 {"TYPE('abc')", 'C', "C"},
                 {"TYPE('zahl')", 'C', "N"},
                 {"TYPE(' ZAHL ')", 'C', "N"},
                 {"TYPE('NEU')", 'C', "\xFF"},
                 // Names are upper-cased with the code page's accented letters.
                 {"TYPE('gr\xF6\xDF\x65')", 'C', "L"},
                 {"TYPE('M->zahl')", 'C', "N"},
                 {"TYPE(1)", 'C', "N"},
                 {"TYPE(.T.)", 'C', "L"},
                 {"TYPE({})", 'C', "D"},
                 {"FRONTWINDOW()", 'C', ""},
                 {"GETSELTEXT()", 'C', ""},
                 {"ISSELTEXT()", 'L', ".F."},
                 {"STORETEXT('x')", 'L', ".F."},
                 {"IEXPAND('a', 1)", 'L', ".F."},
                 {"FILEEDIT('a', 1, 2, 3, 4, .T.)", 'L', ".F."},
             });
}

}  // namespace
}  // namespace vel::test

namespace vel::test {
namespace {

// Memo values do not come from expression texts: the arguments are pushed here.
TEST(GeneralFunctions, MemoArgumentsAreRefused) {
    EvalFixture f;
    // Calls a built-in by its code with the arguments pushed in order, and returns the error
    // number it leaves, 0 for none.
    auto errorOf = [&](std::initializer_list<Value> args, uint16_t code) {
        // A call broken off by an error may leave values on the stack and a number in lastError;
        // both are cleared so that each call is judged alone.
        f.rt.stack.Reset();
        f.rt.err.lastError = 0;
        for (const Value& v : args) PushValue(f.rt, v);
        // Errors leave the built-in as exceptions. They are swallowed because the number to
        // compare is kept in lastError.
        try {
            CallBuiltin(f.rt, code);
        } catch (const Recovery&) {
        } catch (const RuntimeEnd&) {
        }
        return f.rt.err.lastError;
    };
    Value cond{kLogical, {}}, text{kCharacter, {}}, memo{kMemo, {}};
    // The condition is true, so IIF would choose the text; the refusal comes from the memo in the
    // branch not taken.
    cond.i = 1;
    text.text = "a";
    memo.text = "notiz";
    EXPECT_EQ(errorOf({cond, text, memo}, 59), 75);  // IIF
    EXPECT_EQ(errorOf({memo}, 64), 76);              // EMPTY
    // The same call with two texts succeeds, so the memo alone caused the error above.
    EXPECT_EQ(errorOf({cond, text, text}, 59), 0);
}

// A memo without contents arrives as a null text: no lines, an empty text.
TEST(StringFunctions, MemoWithoutContentsIsAnEmptyText) {
    EvalFixture f;
    Value empty{kMemo, {}}, width{kInteger, {}}, line{kInteger, {}};
    // A null pointer, not "": the functions must test for it before they read any character.
    empty.text = nullptr;
    width.i = 10;
    // The 1 serves twice: as the line number for MEMOLINE and as the argument count for MEMOTRAN,
    // saying that only the memo was given.
    line.i = 1;
    struct Call {
        uint16_t code;
        std::vector<Value> args;
        std::string result;
    };
    // MLCOUNT, MEMOLINE, HARDCR, MEMOTRAN with its argument count.
    const Call calls[] = {{58, {empty, width}, "0"},
                          {56, {empty, width, line}, ""},
                          {55, {empty}, ""},
                          {57, {empty, line}, ""}};
    for (const Call& c : calls) {
        f.rt.stack.Reset();
        for (const Value& v : c.args) PushValue(f.rt, v);
        // Fatal on an exception, since there would then be no result to pop.
        ASSERT_NO_THROW(CallBuiltin(f.rt, c.code)) << c.code;
        EXPECT_EQ(Trimmed(PopAsText(f.rt)), c.result) << c.code;
    }
}

}  // namespace
}  // namespace vel::test
