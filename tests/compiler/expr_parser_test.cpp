#include "lang/expr_parser.h"

#include <gtest/gtest.h>

#include <string>

#include "lang/function_table.h"
#include "lang/opcodes.h"
#include "tests/compiler/op_render.h"

namespace vel {
namespace {

// The op-codes of a run-time block, without its frame.
std::string Ops(std::string_view text) {
    BlockResult r = CompileBlock(text);
    if (r.error) return "error " + std::to_string(r.error);
    return test::RenderOps(std::span(r.block).subspan(2, r.block.size() - 4));
}

TEST(ExprParser, BlockLayout) {
    BlockResult r = CompileBlock("x + 1");
    ASSERT_EQ(r.error, 0);
    // BLOCK, length (itself, the op-codes and 0xFFFE), op-codes, 0xFFFE, spare word.
    const std::vector<uint16_t> expected = {
        op::PushBlock, 7, op::PushVarByName, 'X', op::PushInt, 1, op::Add, kEndStatement, 0};
    EXPECT_EQ(r.block, expected);
}

TEST(ExprParser, PrecedenceAndAssociativity) {
    struct Case {
        std::string_view text, ops;
    };
    const Case cases[] = {
        {"1+2*3", "INT 1 INT 2 INT 3 MUL ADD"},
        {"(1+2)*3", "INT 1 INT 2 ADD INT 3 MUL"},
        {"2^3^2", "INT 2 INT 3 INT 2 POW POW"},
        {"8-4-2", "INT 8 INT 4 SUB INT 2 SUB"},
        {"7\\2 / 1", "INT 7 INT 2 MOD INT 1 DIV"},
        {"-2^2", "INT -2 INT 2 POW"},
        {"-a*b", "PUSHNAME A NEG PUSHNAME B MUL"},
        {".NOT. a = b", "PUSHNAME A PUSHNAME B GEQ NOT"},
        {".NOT. .NOT. l", "PUSHNAME L NOT NOT"},
        {"!a = b .AND. !l", "PUSHNAME A PUSHNAME B GEQ NOT PUSHNAME L NOT AND"},
        {"a .OR. b .AND. c", "PUSHNAME A PUSHNAME B OR PUSHNAME C AND"},
        {"a $ b = c", "PUSHNAME A PUSHNAME B CONTAINS PUSHNAME C NEQ"},
        {"a + b $ c", "PUSHNAME A PUSHNAME B GADD PUSHNAME C CONTAINS"},
    };
    for (const Case& c : cases) EXPECT_EQ(Ops(c.text), c.ops) << c.text;
}

TEST(ExprParser, OperatorsFollowTheKnownTypes) {
    struct Case {
        std::string_view text, ops;
    };
    const Case cases[] = {
        // Comparisons: Character +18, Date +24, Numeric and Logical +30, else generic.
        {"a > b", "PUSHNAME A PUSHNAME B GGT"},
        {"'a' < b", "TEXT a PUSHNAME B CLT"},
        {"a = 'x'", "PUSHNAME A TEXT x CEQ"},
        {"a # 1", "PUSHNAME A INT 1 NNE"},
        {"a != 'x'", "PUSHNAME A TEXT x CNE"},
        // "==" differs from "=" for texts only (or while the types are open).
        {"a == 'x'", "PUSHNAME A TEXT x EXACTEQ"},
        {"a == b", "PUSHNAME A PUSHNAME B EXACTEQ"},
        {"a == 1", "PUSHNAME A INT 1 NEQ"},
        {"d == {01/01/2000}", "PUSHNAME D DATE 730135 DEQ"},
        {"a <> 1.5", "PUSHNAME A DOUBLE 1.5 NNE"},
        {".t. = l", "LOGICAL 1 PUSHNAME L NEQ"},
        {"{01/02/2000} >= d", "DATE 730136 PUSHNAME D DGE"},
        {"LEN(s) <= 3", "PUSHNAME S CALL 5 INT 3 NLE"},
        {"s IN 'a*'", "PUSHNAME S TEXT a* LIKE"},
        // Sums: typed when an operand's type is known.
        {"a + b", "PUSHNAME A PUSHNAME B GADD"},
        {"a - b", "PUSHNAME A PUSHNAME B GSUB"},
        {"'a' + b", "TEXT a PUSHNAME B CONCAT"},
        {"a - 'b'", "PUSHNAME A TEXT b CONCATTRIM"},
        {"a + 1", "PUSHNAME A INT 1 ADD"},
        {"{01/01/2000} + 1", "DATE 730135 INT 1 DATEADD"},
        {"{01/02/2000} - d", "DATE 730136 PUSHNAME D DATESUB"},
        // A date minus a date is a number; a number from an open left side may be a date.
        {"{01/02/2000} - {01/01/2000} > 0", "DATE 730136 DATE 730135 DATESUB INT 0 NGT"},
        {"d + 1 > {01/01/2000}", "PUSHNAME D INT 1 ADD DATE 730135 DGT"},
        {"'a' + 'b' + c", "TEXT a TEXT b CONCAT PUSHNAME C CONCAT"},
    };
    for (const Case& c : cases) EXPECT_EQ(Ops(c.text), c.ops) << c.text;
}

TEST(ExprParser, Operands) {
    struct Case {
        std::string_view text, ops;
    };
    const Case cases[] = {
        {"32767", "INT 32767"},
        {"-32768", "INT -32768"},
        {"40000", "DOUBLE 40000"},
        {"1.", "DOUBLE 1"},
        {"\"it's\"", "TEXT it's"},
        {".y. .and. false", "LOGICAL 1 LOGICAL 0 AND"},
        {"{}", "DATE 0"},
        {"arr(i, 2)", "PUSHNAME I INT 2 MARK SUBS 2 PUSHNAME ARR"},
        // An element as a subscript; a "]" in a text does not close the brackets.
        {"b[a[1], 2]", "INT 1 MARK SUBS 1 PUSHNAME A INT 2 MARK SUBS 2 PUSHNAME B"},
        {"b[AT(']', s)] + 1", "TEXT ] PUSHNAME S CALL 35 MARK SUBS 1 PUSHNAME B INT 1 ADD"},
        {"kunden->name", "PUSHNAME KUNDEN->NAME"},
        {"3->name + b->name", "PUSHNAME C->NAME PUSHNAME B->NAME GADD"},
        {"@25->x", "NAMEREF Y->X"},
        {"26->x", "PUSHNAME 26->X"},
        {"@x", "NAMEREF X"},
        {"&m + 1", "PUSHNAME M MACRO INT 1 ADD"},
        {"@&m", "PUSHNAME M NAMEREFPOP"},
        // Names that macros build, and texts that substitute their &names.
        {"n&x", "TEXT n PUSHNAME X CONCAT MACRO"},
        {"&x.suffix + 1", "PUSHNAME X TEXT suffix CONCATTRIM MACRO INT 1 ADD"},
        {"&x. + 1", "PUSHNAME X MACRO INT 1 ADD"},
        {"a&b.c&d", "TEXT a PUSHNAME B CONCAT TEXT c CONCATTRIM PUSHNAME D CONCAT MACRO"},
        {"&c.AND.l", "PUSHNAME C MACRO PUSHNAME L AND"},
        {"n &x", "error 104"},
        {"'x &y.'", "TEXT x &y. TEXTMACRO"},
        {"'a & b' + [&&]", "TEXT a & b TEXT && CONCAT"},
        {"abcdefghijklmnopqrstuvwxyz", "PUSHNAME ABCDEFGHIJKLMNOPQRSTUVW"},
        // A function word without "(" names a variable.
        {"time + 1", "PUSHNAME TIME INT 1 ADD"},
    };
    for (const Case& c : cases) EXPECT_EQ(Ops(c.text), c.ops) << c.text;
}

TEST(ExprParser, FunctionCalls) {
    struct Case {
        std::string_view text, ops;
    };
    const Case cases[] = {
        {"LEN('abc')", "TEXT abc CALL 5"},
        {"DATE()", "CALL 13"},
        // Optional arguments: their count is pushed before the call.
        {"TIME()", "INT 0 CALL 28"},
        {"TIME(2)", "INT 2 INT 1 CALL 28"},
        {"SUBSTR(s, 2)", "PUSHNAME S INT 2 INT 2 CALL 6"},
        {"SUBS(s, 2, 3)", "PUSHNAME S INT 2 INT 3 INT 3 CALL 6"},
        // ASC runs the routine of RANK.
        {"ASC('A')", "TEXT A CALL 90"},
        {"UPPER(TRIM(s)) + 'x'", "PUSHNAME S CALL 1 CALL 3 TEXT x CONCAT"},
    };
    for (const Case& c : cases) EXPECT_EQ(Ops(c.text), c.ops) << c.text;
    // Any result type: no check against its neighbours.
    const std::string iif = std::to_string(FindFunctionName("IIF")->code());
    EXPECT_EQ(Ops("IIF(l, 1, 'a') + 1"), "PUSHNAME L INT 1 TEXT a CALL " + iif + " INT 1 ADD");
    // IF(c, a, b) is IIF; at run time any other name(...) that is no user
    // function is left to the variable lookup (an element).
    EXPECT_EQ(Ops("IF(l, 1, 2)"), "PUSHNAME L INT 1 INT 2 CALL " + iif);
    EXPECT_EQ(Ops("nofn(1)"), "INT 1 MARK SUBS 1 PUSHNAME NOFN");
}

TEST(ExprParser, ErrorNumbers) {
    struct Case {
        std::string text;
        int error;
        size_t position;
    };
    const Case cases[] = {
        {"1 +", 109, 3},
        {"", 109, 0},
        {"LEN(", 109, 4},
        {"SUBSTR('a')", 109, 10},
        {"(1+2", 113, 4},
        {"1 + 'a'", 113, 4},
        {"'a' * 2", 113, 0},
        {".NOT. 1", 113, 6},
        {"LEN('a') $ 'b'", 113, 0},
        {"-'a'", 113, 1},
        {"{01/01/2000} + {01/01/2000}", 113, 15},
        {"1 = 'a'", 113, 4},
        {"LEN('a', 2)", 106, 7},
        {"arr(1", 106, 5},
        {"b[a[1]", 106, 1},
        {"'abc", 115, 0},
        {"1 + \"x", 115, 4},
        {"~", 156, 0},
        {"1 ~", 156, 2},
        {"{13/45/1999}", 156, 0},
        {"1 + 1" + std::string(400, '0'), 156, 4},
        {")", 104, 0},
        {"1 2", 104, 2},
        {"a = b = c", 104, 6},
        {"@1", 104, 1},
        {"&", 109, 1},
        {"&1", 104, 1},
        {"& 'a", 115, 2},
    };
    for (const Case& c : cases) {
        BlockResult r = CompileBlock(c.text);
        EXPECT_EQ(r.error, c.error) << c.text;
        EXPECT_EQ(r.position, c.position) << c.text;
        EXPECT_TRUE(r.block.empty()) << c.text;
    }
}

TEST(ExprParser, BlockSizeLimit) {
    // 1+1+...: every term takes two words and every "+" one; 252 op-code words fit.
    auto sum = [](int terms) {
        std::string s = "1";
        for (int i = 1; i < terms; ++i) s += "+1";
        return s;
    };
    BlockResult fits = CompileBlock(sum(84));  // 84 * 2 + 83 = 251 words
    EXPECT_EQ(fits.error, 0);
    EXPECT_EQ(fits.block.size(), 251u + 4);
    EXPECT_EQ(CompileBlock(sum(85)).error, 112);  // 254 words
}

}  // namespace
}  // namespace vel
