// A statement's clause registers across the nested code its blocks run, and
// blocks kept beyond the statement that pushed them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "exec/stored_block.h"
#include "tests/unit/exec_support.h"

namespace vel {
namespace {

using test::ExecFixture;
using test::OverlayBuilder;

// A bulk statement over two records: it drops the value its expression left,
// tests its FOR condition on each record and says what it sees of its own clauses (area, file name,
// modifier 1) after every test, and whether they are still those it started with.
int Scan(Runtime& rt) {
    Registers& r = rt.reg;
    if (!rt.stack.Empty()) rt.stack.Pop();  // what its expression left
    auto clauses = [&] { return fmt::format("{} {} {}", r.statementArea, r.fileName1, r.mod1); };
    const std::string own = clauses();
    const uint16_t* condition = r.forCondition;
    for (int record = 1; record <= 2; ++record) {
        Value v = EvaluateBlock(rt, r.forCondition, true);
        std::string seen = own + (v.i ? " T" : " F");
        if (clauses() != own || r.forCondition != condition) seen += " now " + clauses();
        ExecFixture::said->push_back(seen);
    }
    return kContinue;
}

// A Scan statement: area, file name, modifier 1, the ops of an expression
// (its value is dropped) and a FOR block of the given ops.
std::vector<uint16_t> ScanStatement(OverlayBuilder& b, uint16_t area, const char* file,
                                    uint16_t mod1, std::vector<uint16_t> expression,
                                    std::vector<uint16_t> condition) {
    std::vector<uint16_t> s = {
        op::StatementArea, area, op::PushCharConst, b.Text(file), op::FileRaw, op::SetMod1, mod1};
    s.insert(s.end(), expression.begin(), expression.end());
    s.insert(s.end(), {op::ForCondition, op::PushBlock, uint16_t(condition.size() + 2)});
    s.insert(s.end(), condition.begin(), condition.end());
    s.insert(s.end(), {kEndStatement, 0, op::Skip});
    return s;
}

// The user function F runs a Scan of its own with other clauses. Called from
// the outer Scan's FOR condition, or from an expression of the statement
// after its clauses were loaded, it leaves the outer Scan its own clauses.
TEST(ClauseState, AFunctionThatRunsStatementsWithClausesLeavesTheCallersClauses) {
    for (bool fromCondition : {true, false}) {
        ExecFixture fx;
        fx.rt.statements.Register(op::Skip, Scan);
        OverlayBuilder b;
        std::vector<uint16_t> callF = {op::PushCharConst, b.Text("F"),         op::SetMod3, 1,
                                       op::FindProc,      op::CallUserFunction};
        if (fromCondition)
            b.Statement(ScanStatement(b, 2, "A.DBF", 1, {}, callF));
        else
            b.Statement(ScanStatement(b, 2, "A.DBF", 1, callF, {op::PushLogical, 1}));
        b.Statement({op::Quit});
        uint16_t entry = b.Statement(ScanStatement(b, 7, "B.DBF", 3, {}, {op::PushLogical, 0}));
        b.Statement({op::PushLogical, 1, op::Return});
        b.Procedure("F", entry, 1);
        b.End();
        EXPECT_EQ(fx.Run(b), 0) << (fx.host.boxes.empty() ? "" : fx.host.boxes[0]);
        const std::string inner = "7 B.DBF 3 F", outer = "2 A.DBF 1 T";
        std::vector<std::string> expected = {inner, inner, outer, inner, inner, outer};
        if (!fromCondition) expected = {inner, inner, outer, outer};
        EXPECT_EQ(fx.output, expected) << fromCondition;
    }
}

// Op 10 with the given statement ops (the block's frame added).
std::vector<uint16_t> Block(std::vector<uint16_t> ops) {
    std::vector<uint16_t> block = {op::PushBlock, uint16_t(ops.size() + 2)};
    block.insert(block.end(), ops.begin(), ops.end());
    block.insert(block.end(), {kEndStatement, 0});
    return block;
}

std::vector<uint16_t> Assign(uint16_t symbol, std::vector<uint16_t> value) {
    std::vector<uint16_t> s = {op::PushRef, symbol};
    s.insert(s.end(), value.begin(), value.end());
    s.insert(s.end(), {op::SetMod1, 1, op::Assign});
    return s;
}

// Expression variables made in one overlay file run in another one called
// with DO, whose symbol table and pool say other things at the same places,
// and in the first one again after it has been loaded anew.
TEST(StoredBlocks, AnExpressionVariableRunsAfterDoOfAnotherOverlayFile) {
    ExecFixture fx;
    fx.rt.defaultDirectory = fx.dir.string() + "/";
    OverlayBuilder sub;
    sub.Text("ganz anderes");
    // Symbols 0 and 1 are X and Y in the first file; N and T keep their
    // places, where a symbol finds the variable its own index made.
    sub.Symbol("Q");
    sub.Symbol("R");
    uint16_t subN = sub.Symbol("N"), subT = sub.Symbol("T");
    sub.Statement({op::PushVar, subN, op::Say});
    sub.Statement({op::PushVar, subT, op::Say});
    sub.End();
    fx.Write("SUB.VLO", sub.Image());

    OverlayBuilder main;
    uint16_t x = main.Symbol("X"), y = main.Symbol("Y"), n = main.Symbol("N"), t = main.Symbol("T");
    main.Statement(Assign(x, {op::PushInt, 4}));
    main.Statement(Assign(y, {op::PushCharConst, main.Text("def")}));
    main.Statement(Assign(n, Block({op::PushVar, x, op::PushNumConst, main.Number(2.5), op::Mul})));
    main.Statement(
        Assign(t, Block({op::PushCharConst, main.Text("abc"), op::PushVar, y, op::Concat})));
    main.Statement({op::SetMod3, 0, op::PushCharConst, main.Text("SUB"), op::FindProc, op::Do});
    main.Statement(Assign(x, {op::PushInt, 6}));
    main.Statement({op::PushVar, n, op::Say});
    main.Statement({op::PushVar, t, op::Say});
    main.End();
    EXPECT_EQ(fx.Run(main), 0) << (fx.host.boxes.empty() ? "" : fx.host.boxes[0]);
    EXPECT_EQ(fx.output, (std::vector<std::string>{"8:10", "9:abcdef", "8:15", "9:abcdef"}));
}

// E = {F()} where F stores 1 into E: the block E held runs on to its end
// (F's value), and E is 1 afterwards.
TEST(StoredBlocks, ABlockThatStoresOverItsOwnVariableRunsToItsEnd) {
    ExecFixture fx;
    OverlayBuilder b;
    uint16_t e = b.Symbol("E");
    b.Statement(Assign(e, Block({op::PushCharConst, b.Text("F"), op::SetMod3, 1, op::FindProc,
                                 op::CallUserFunction, op::PushInt, 1, op::Add})));
    b.Statement({op::PushVar, e, op::Say});
    b.Statement({op::PushVar, e, op::Say});
    b.Statement({op::Quit});
    uint16_t entry = b.Statement(Assign(e, {op::PushInt, 1}));
    b.Statement({op::PushInt, 7, op::Return});
    b.Procedure("F", entry, 1);
    b.End();
    EXPECT_EQ(fx.Run(b), 0) << (fx.host.boxes.empty() ? "" : fx.host.boxes[0]);
    EXPECT_EQ(fx.output, (std::vector<std::string>{"5:8", "5:1"}));
}

// A block cannot switch to another overlay file: the code that runs it lies
// in the one loaded (error 15).
TEST(StoredBlocks, ABlockCannotSwitchTheOverlayFile) {
    ExecFixture fx;
    fx.rt.defaultDirectory = fx.dir.string() + "/";
    OverlayBuilder sub;
    sub.Statement({op::PushInt, 9, op::Say});
    sub.End();
    fx.Write("SUB.VLO", sub.Image());
    OverlayBuilder b;
    uint16_t e = b.Symbol("E");
    b.Statement(Assign(e, Block({op::PushCharConst, b.Text("SUB"), op::SetMod3, 1, op::FindProc,
                                 op::CallUserFunction})));
    b.Statement({op::PushVar, e, op::Say});
    b.Statement({op::PushInt, 2, op::Say});
    b.End();
    fx.host.answers = {kAnswerIgnore};
    EXPECT_EQ(fx.Run(b), 0);
    EXPECT_EQ(fx.rt.err.lastError, 15);
    EXPECT_EQ(fx.output, (std::vector<std::string>{"5:2"}));
}

// What cannot be kept: a block that jumps (its targets lie in the code area),
// or one whose frame does not hold together.
TEST(StoredBlocks, MalformedBlocksAreRefused) {
    const std::vector<uint16_t> cases[] = {
        Block({op::PushInt, 0, op::Jump}),
        {op::PushBlock, 5, op::PushInt, 1, op::PushInt, 2, kEndStatement, 0},  // end misplaced
        Block({op::PushVar, 9}),                                               // no symbol 9
        Block({op::PushCharConst, 999}),                                       // outside the pool
        Block({op::PushBlock, 9, op::PushInt, 1, kEndStatement, 0}),           // inner overruns
    };
    for (const std::vector<uint16_t>& block : cases) {
        ExecFixture fx;
        OverlayBuilder b;
        b.Symbol("E");
        b.End();
        ASSERT_EQ(fx.Run(b), 0);
        EXPECT_THROW(StoredBlock(fx.rt, block.data()), RuntimeEnd) << block[2];
        EXPECT_EQ(fx.rt.err.lastError, 44);
    }
}

}  // namespace
}  // namespace vel
