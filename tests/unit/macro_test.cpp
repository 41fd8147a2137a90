// Expression texts compiled and run by the runtime: results and error
// numbers, and the macro operator with its limits.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exec/macro.h"
#include "lang/expr_parser.h"
#include "tests/unit/eval_support.h"

namespace vel::test {
namespace {

class MacroFixture : public EvalFixture {
  public:
    // Assigns an expression's value to a memory variable, through a block
    // that references the variable by name as the runtime's own code does.
    void Let(const std::string& name, std::string_view expression) {
        std::vector<uint16_t> ops;
        InlineEmitter out(ops);
        out.Reference(VarName{{}, name});
        Lexer lex(expression);
        ASSERT_NO_THROW(CompileExpression(lex, ops)) << expression;
        out.Op(op::SetMod1, 1);
        out.Op(op::Assign);
        std::vector<uint16_t> block = {op::PushBlock, uint16_t(ops.size() + 2)};
        block.insert(block.end(), ops.begin(), ops.end());
        block.insert(block.end(), {kEndStatement, 0});
        EvaluateBlock(rt, block.data(), false);
    }
};

TEST(RunTimeCompiler, ResultsAndErrors) {
    MacroFixture f;
    f.Let("N", "5");
    f.Let("NAME", "'n'");
    f.Let("CALC", "'n * 3 + 1'");
    f.Let("INNER", "'n + 1'");
    f.Let("OUTER", "'&' + 'inner * 10'");  // a literal would substitute INNER
    f.Let("SELF", "'&self'");
    f.Let("CMD", "'USE kunden'");
    f.Let("HALF", "'n +'");
    f.Let("OPEN", "\"'abc\"");
    f.Let("NUM", "7");
    struct Case {
        std::string_view text;
        int error;
        char type;
        std::string_view result;
    };
    const Case cases[] = {
        {"1+2*3", 0, 'N', "7"},
        {"(1+2)*3", 0, 'N', "9"},
        {"2^3^2", 0, 'N', "512"},
        {".NOT. 1 = 2", 0, 'L', ".T."},
        {"'ab' + 'cd' $ 'xabcdx'", 0, 'L', ".T."},
        {"{01/02/2000} - {12/31/1999}", 0, 'N', "2"},
        {"&name", 0, 'N', "5"},
        {"&name * 2 = 10", 0, 'L', ".T."},
        {"&calc", 0, 'N', "16"},
        {"&outer", 0, 'N', "60"},
        // A text substitutes the &names of Character variables, at run time too.
        {"'<&name.> &num &calc'", 0, 'C', "<n> &num n * 3 + 1"},
        {"&name.um + 1", 0, 'N', "8"},  // the variable NUM

        {"'a' + &name", 111, 0, ""},  // a macro's type is known only when it runs
        {"'abc", 115, 0, ""},
        {"(1+2", 113, 0, ""},
        {"1 +", 109, 0, ""},
        {"1 ~ 2", 156, 0, ""},
        {"1 2", 104, 0, ""},
        // Macro errors are raised where the macro runs.
        {"&half", 109, 0, ""},
        {"&open", 115, 0, ""},
        {"&self", 44, 0, ""},
        {"&cmd", 44, 0, ""},
        {"&num", 111, 0, ""},
        {"&nowhere", 2, 0, ""},
    };
    for (const Case& c : cases) {
        EvalOutcome o = f.Eval(c.text);
        EXPECT_EQ(o.error, c.error) << c.text;
        if (c.error) continue;
        EXPECT_EQ(o.type, c.type) << c.text;
        // Numbers come padded: compare their digits.
        std::string text = o.text;
        text.erase(0, text.find_first_not_of(' '));
        EXPECT_EQ(text, c.result) << c.text;
    }
}

TEST(RunTimeCompiler, CommandTextsAreNamedAsNotAvailable) {
    MacroFixture f;
    f.Let("CMD", "'SET EXACT ON'");
    EXPECT_EQ(f.Eval("&cmd").error, 44);
    ASSERT_FALSE(f.host.boxes.empty());
    EXPECT_NE(f.host.boxes.back().find("Befehl als Makro"), std::string::npos)
        << f.host.boxes.back();
}

int modifierSeen = -1;

TEST(RunTimeCompiler, MacroKeepsTheStatementModifiers) {
    MacroFixture f;
    f.Let("M", "'1 + 1'");
    // MOD1 3, then a macro whose nested pass starts statements of its own,
    // then the statement's handler, which looks at MOD1.
    f.rt.statements.Register(op::Skip, [](Runtime& rt) {
        modifierSeen = rt.reg.mod1;
        return kContinue;
    });
    std::vector<uint16_t> ops;
    InlineEmitter out(ops);
    out.Op(op::SetMod1, 3);
    out.Variable(VarName{{}, "M"});
    out.Op(op::Macro);
    out.Op(op::TextToOutput);
    out.Op(op::Skip);
    std::vector<uint16_t> block = {op::PushBlock, uint16_t(ops.size() + 2)};
    block.insert(block.end(), ops.begin(), ops.end());
    block.insert(block.end(), {kEndStatement, 0});
    EvaluateBlock(f.rt, block.data(), false);
    EXPECT_EQ(modifierSeen, 3);
    EXPECT_EQ(f.rt.macroDepth, 0);
    EXPECT_EQ(f.rt.stack.Depth(), 0);
}

TEST(RunTimeCompiler, RunExpressionTextLeavesItsValue) {
    MacroFixture f;
    f.Let("N", "4");
    RunExpressionText(f.rt, "n * 2 > 7");
    ASSERT_EQ(f.rt.stack.Depth(), 1);
    EXPECT_EQ(PeekType(f.rt), kLogical);
    EXPECT_EQ(PopLogical(f.rt), 1);
}

TEST(RunTimeCompiler, CompileOrRaise) {
    MacroFixture f;
    std::vector<uint16_t> block = CompileOrRaise(f.rt, "2 * 21");
    Value v = EvaluateBlock(f.rt, block.data(), true);
    EXPECT_EQ(v.type, kInteger);
    EXPECT_EQ(v.i, 42);
    EXPECT_ANY_THROW(CompileOrRaise(f.rt, "1 +"));
    EXPECT_EQ(f.rt.err.lastError, 109);
    // Nesting is bounded, so a hostile key text cannot exhaust the machine stack.
    EXPECT_ANY_THROW(CompileOrRaise(f.rt, std::string(100000, '(') + "1"));
    EXPECT_EQ(f.rt.err.lastError, 112);
}

}  // namespace
}  // namespace vel::test
