/*
 * Checks the tokens that Lexer makes of short source texts: their class, value, text and position.
 * Single tokens go through First(), which builds a fresh lexer per text, so no case depends on
 * another. The alias and sequence tests keep one lexer and call Next() repeatedly, because the
 * reading position carries over from call to call. The table bits passed to Next() decide which
 * abbreviated words count as commands, clauses or functions; the expected function codes are
 * looked up by name through Code().
 */
#include "lang/lexer.h"

#include <gtest/gtest.h>

#include <vector>

#include "lang/daynum.h"
#include "lang/function_table.h"
#include "lang/keywords.h"

namespace vel {
namespace {

using enum TokenClass;

// Reads one token and drops the lexer, so text behind that token goes unchecked. With the default
// tables, words such as AND, IN, TRUE and NOTE are still recognised; they need no further bit.
Token First(std::string_view text, unsigned tables = kFunctionWords) {
    Lexer lex(text);
    return lex.Next(tables);
}

// The lookup result is dereferenced at once, so name must be one that the function table holds.
uint16_t Code(std::string_view name) {
    return FindFunctionName(name)->code();
}

TEST(Lexer, TokenClassesAndValues) {
    struct Case {
        // A view, so that a case can hold a NUL: with its explicit length of 2, "\0x" reaches the
        // lexer whole, while a plain literal would end at the NUL and only repeat the empty case.
        std::string_view text;
        TokenClass cls;
        int value;
    };
    // A string's value is the length between its delimiters: [a"b'] gives 4, as the other kinds of
    // quote count as content. Different spellings of one operator share a code, such as % with \,
    // ** with ^, and <> and != with #.
    const Case cases[] = {
        {"\"abc\"", String, 3},
        {"'ab'", String, 2},
        {"[a\"b']", String, 4},
        {"''", String, 0},
        {"12", Number, 0},
        {".T.", Logical, 1},
        {".y.", Logical, 1},
        {".F.", Logical, 0},
        {".n.", Logical, 0},
        {"TRUE", Logical, 1},
        {"false", Logical, 0},
        {"+", Operator, tok::Plus},
        {"-", Operator, tok::Minus},
        {"*", Operator, tok::Star},
        {"/", Operator, tok::Slash},
        {"(", Operator, tok::LParen},
        {")", Operator, tok::RParen},
        {"\\", Operator, tok::Backslash},
        {"%", Operator, tok::Backslash},
        {"^", Operator, tok::Caret},
        {"**", Operator, tok::Caret},
        {"$", Operator, tok::Dollar},
        {",", Operator, tok::Comma},
        {">", Relation, tok::Gt},
        {"<", Relation, tok::Lt},
        {"=", Relation, tok::Eq},
        {"#", Relation, tok::Ne},
        {"<>", Relation, tok::Ne},
        {"!=", Relation, tok::Ne},
        {"==", Relation, tok::ExactEq},
        {">=", Relation, tok::Ge},
        {"<=", Relation, tok::Le},
        {"IN", Relation, tok::In},
        {".AND.", LogicalOp, tok::And},
        {".or.", LogicalOp, tok::Or},
        {".Not.", LogicalOp, tok::Not},
        {"and", LogicalOp, tok::And},
        {"!", ShortCommand, 71},
        {":", ShortCommand, 117},
        {"?", ShortCommand, 42},
        {"??", ShortCommand, 56},
        {"@", ShortCommand, 35},
        {"NOTE", ShortCommand, 49},
        {"&x", Macro, 0},
        {"substr", Function, Code("SUBSTR")},
        {"SUBS", Function, Code("SUBSTR")},
        {"x1_y", Identifier, 0},
        // End of input in all its forms.
        {"", End, 255},
        {"   ", End, 255},
        {"\n", End, 255},
        {"\r", End, 255},
        {"|", End, 255},
        {"&& comment", End, 255},
        {std::string_view("\0x", 2), End, 255},
        {"\x1A", EndOfFile, 253},
        // Errors: unterminated strings are 115, everything else 156.
        {"\"abc", Error, 115},
        {"[abc", Error, 115},
        {"'a\nb'", Error, 115},
        {"~", Error, 156},
        {".X.", Error, 156},
        {"{1/2}", Error, 156},
        {"{02/30/1999}", Error, 156},
        {"{12/31/1999", Error, 156},
    };
    for (const Case& c : cases) {
        Token t = First(c.text);
        EXPECT_EQ(t.cls, c.cls) << "'" << c.text << "'";
        EXPECT_EQ(t.value, c.value) << "'" << c.text << "'";
    }
}

TEST(Lexer, WordsAreUpperCasedAndKeptWhole) {
    Token t = First("kundennummer_lang");
    EXPECT_EQ(t.cls, Identifier);
    EXPECT_EQ(t.text, "KUNDENNUMMER_LANG");
    // Each hex escape ends at the n or N after it; a letter from a to f there would become part of
    // the escape.
    EXPECT_EQ(First("\xE4nderung").text, "\xC4NDERUNG");  // code page 1252 letters
    // A function word keeps its text as written, so it can still name a variable.
    EXPECT_EQ(First("seco").text, "SECO");
}

TEST(Lexer, KeywordTablesAreChosenByTheCaller) {
    // Without the command bit, the abbreviation of OTHERWISE is an ordinary name.
    EXPECT_EQ(First("othe").cls, Identifier);
    Token cmd = First("othe", kCommandWords);
    EXPECT_EQ(cmd.cls, Command);
    EXPECT_EQ(cmd.value, cmd::Otherwise);
    // DISP abbreviates a function name as well as a command: the tables decide.
    EXPECT_EQ(First("disp").cls, Function);
    EXPECT_EQ(First("disp", kCommandWords | kFunctionWords).value, cmd::Display);
    Token clause = First("whil", kClauseWords);
    EXPECT_EQ(clause.cls, Clause);
    EXPECT_EQ(clause.value, clause::While);
    // Commands are looked up before function names.
    EXPECT_EQ(First("NOTE", kCommandWords | kFunctionWords).cls, Command);
}

TEST(Lexer, Numbers) {
    struct Case {
        std::string_view text;
        double value;
        // False once the text has a decimal point, even if the value is whole: "7." gives 7 but is
        // no integer.
        bool integer;
        // Compared with t.end, which equals the token's length because each text starts at offset
        // 0. In "12.AND." it is 2: the dot belongs to the operator, not to the number.
        size_t length;
    };
    const Case cases[] = {
        {"42", 42, true, 2}, {"3.25", 3.25, false, 4}, {".5", 0.5, false, 2},
        {"7.", 7, false, 2}, {"007", 7, true, 3},      {"12.AND.", 12, true, 2},
    };
    for (const Case& c : cases) {
        Token t = First(c.text);
        ASSERT_EQ(t.cls, Number) << c.text;
        // Exact comparison works because 3.25 and 0.5 have exact binary forms.
        EXPECT_EQ(t.number, c.value) << c.text;
        EXPECT_EQ(t.integer, c.integer) << c.text;
        EXPECT_EQ(t.end, c.length) << c.text;
    }
}

TEST(Lexer, DateLiterals) {
    const int32_t newYear = DayNumber(1999, 12, 31);
    struct Case {
        std::string_view text;
        int32_t day;
    };
    // The separator and the place of the year settle the order: slashes mean month first, the
    // dashed form has the day first, and a leading four-digit year is followed by month and day.
    // Blanks may pad the parts, and a literal with no digits is the empty date, day 0.
    const Case cases[] = {
        {"{12/31/1999}", newYear},
        {"{12/31/99}", newYear},
        {"{1999.12.31}", newYear},
        {"{31-12-1999}", newYear},
        {"{19991231}", newYear},
        {"{ 1/ 1/1970}", kDayOf1970},
        {"{}", 0},
        {"{  /  /  }", 0},
    };
    for (const Case& c : cases) {
        Token t = First(c.text);
        ASSERT_EQ(t.cls, Date) << c.text;
        EXPECT_EQ(t.day, c.day) << c.text;
    }
}

TEST(Lexer, AliasPrefixes) {
    Lexer lex("kunden->name + b->x + 12->y");
    Token a = lex.Next();
    EXPECT_EQ(a.cls, AliasPrefix);
    EXPECT_EQ(a.text, "KUNDEN");
    // The arrow was consumed with the prefix, so the field name follows directly.
    EXPECT_EQ(lex.Next().text, "NAME");
    lex.Next();
    EXPECT_EQ(lex.Next().text, "B");
    EXPECT_EQ(lex.Next().text, "X");
    lex.Next();
    // Digits directly before an arrow name an alias; they are not the number 12 followed by a
    // minus and a greater-than sign.
    Token n = lex.Next();
    EXPECT_EQ(n.cls, AliasPrefix);
    EXPECT_EQ(n.text, "12");
}

TEST(Lexer, SequenceAndPositions) {
    Lexer lex("x>=1.5 .and. \"s\" && rest");
    std::vector<TokenClass> classes;
    std::vector<size_t> starts;
    for (Token t = lex.Next(); !t.IsEnd(); t = lex.Next()) {
        classes.push_back(t.cls);
        starts.push_back(t.start);
    }
    EXPECT_EQ(classes, (std::vector{Identifier, Relation, Number, LogicalOp, String}));
    // Offsets count from 0 and blanks belong to no token: 1.5 fills 3 to 5, the blank is 6, so
    // .and. starts at 7. The string starts at its opening quote, 13.
    EXPECT_EQ(starts, (std::vector<size_t>{0, 1, 3, 7, 13}));
    EXPECT_TRUE(lex.Next().IsEnd());  // the end stays the end
}

}  // namespace
}  // namespace vel
