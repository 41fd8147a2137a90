// The interpreter: arithmetic typing, dates, comparisons, texts, jumps, SET
// switches and error recovery, on small assembled programs.
#include <gtest/gtest.h>

#include <cmath>

#include "lang/opcodes.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

using W = std::vector<uint16_t>;

W Cat(std::initializer_list<W> parts) {
    W out;
    for (const W& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
W Int(int v) {
    return {op::PushInt, uint16_t(int16_t(v))};
}
W Dbl(double d) {
    uint16_t w[4];
    std::memcpy(w, &d, 8);
    return {op::PushDouble, w[0], w[1], w[2], w[3]};
}
W Date(int32_t day) {
    return {op::PushDate, uint16_t(day), uint16_t(uint32_t(day) >> 16)};
}
W Text(OverlayBuilder& b, const char* s) {
    return {op::PushCharConst, b.Text(s)};
}
W Say(W expr) {
    return Cat({expr, {op::Say}});
}

struct Outcome {
    int status;
    std::vector<std::string> said;
    int error;
    size_t boxes = 0;
};

Outcome RunProgram(std::initializer_list<W> statements,
                   const std::function<void(OverlayBuilder&)>& more = {}) {
    ExecFixture fx;
    OverlayBuilder b;
    for (const W& s : statements) b.Statement(s);
    if (more) more(b);
    b.End();
    int status = fx.Run(b);
    return {status, fx.output, fx.rt.err.lastError};
}

TEST(Arithmetic, IntegerAndDoubleTyping) {
    struct Case {
        W expr;
        const char* said;
    } cases[] = {
        {Cat({Int(177), Int(177), {op::Mul}}), "5:31329"},
        {Cat({Int(178), Int(178), {op::Mul}}), "5:31684"},
        {Cat({Int(200), Int(200), {op::Mul}}), "8:40000"},
        {Cat({Int(-200), Int(200), {op::Mul}}), "8:-40000"},
        {Cat({Int(7), Int(2), {op::Div}}), "8:3.50"},
        {Cat({Int(6), Int(3), {op::Div}}), "5:2"},
        {Cat({Int(7), Int(-3), {op::Mod}}), "5:1"},
        {Cat({Int(-7), Int(3), {op::Mod}}), "5:-1"},
        // Beyond 16 bits a sum becomes a Numeric instead of wrapping around.
        {Cat({Int(32767), Int(1), {op::Add}}), "8:32768"},
        {Cat({Int(-32768), Int(1), {op::Sub}}), "8:-32769"},
        {Cat({Int(-32768), {op::Neg}}), "8:32768"},
        {Cat({Int(-32768), Int(-1), {op::Div}}), "8:32768"},
        {Cat({Int(32000), Int(700), {op::GenAdd}}), "5:32700"},
        {Cat({Dbl(0.1), Dbl(0.1), {op::Sub}}), "8:0"},
        {Cat({Int(2), Int(10), {op::Pow}}), "8:1024"},
        {Cat({Int(5), {op::Neg}}), "5:-5"},
        {Cat({Dbl(2.5), {op::Neg}}), "8:-2.50"},
        {Cat({Int(1), Dbl(0.5), {op::GenAdd}}), "8:1.50"},
        {Cat({Dbl(1.5), Int(2), {op::Mul}}), "8:3"},
        {Cat({Int(3), Dbl(0.5), {op::GenSub}}), "8:2.50"},
        {Cat({Int(7), Dbl(2), {op::Mod}}), "8:1"},
    };
    for (const Case& c : cases) {
        Outcome o = RunProgram({Say(c.expr)});
        ASSERT_EQ(o.said.size(), 1u) << c.said;
        EXPECT_EQ(o.said[0], c.said);
    }
}

TEST(Arithmetic, Errors) {
    struct Case {
        W expr;
        int error;
    } cases[] = {
        {Cat({Int(6), Int(0), {op::Div}}), 180},
        {Cat({Int(6), Int(0), {op::Mod}}), 180},
        {Cat({Dbl(6), Dbl(0), {op::Div}}), 180},
        {Cat({Int(6), Dbl(0), {op::Div}}), 180},
        {Cat({Dbl(6), Int(0), {op::Mod}}), 180},
        {Cat({Int(1), {op::PushLogical, 1}, {op::Add}}), 3},
        {Cat({{op::PushLogical, 1}, {op::Not}, {op::PushInt, 1}, {op::And}}), 104},
        {Cat({Int(1), Date(719178), {op::GenAdd}}), 3},
    };
    for (const Case& c : cases) {
        Outcome o = RunProgram({Say(c.expr)});
        EXPECT_EQ(o.error, c.error);
        EXPECT_NE(o.status, 0);  // the box was answered with Abort
    }
}

TEST(Dates, Arithmetic) {
    Outcome o = RunProgram({Say(Cat({Date(719178), Int(1), {op::GenAdd}})),
                            Say(Cat({Date(719190), Date(719178), {op::GenSub}})),
                            Say(Cat({Date(719178), Dbl(1.9), {op::Sub}})),
                            Say(Cat({Date(719178), Date(719179), {op::GenLt}}))});
    EXPECT_EQ(o.said, (std::vector<std::string>{"7:01/02/70", "8:12", "7:12/31/69", "6:.T."}));
}

// With a statement limit an endless loop ends the run like an Abort, after exactly that many.
TEST(StatementLimit, EndsAnEndlessLoop) {
    ExecFixture fx;
    fx.rt.statementLimit = 500;
    OverlayBuilder b;
    b.Statement({op::Line, 1});
    b.Statement({op::PushInt, 0, op::Jump}, false);
    b.End();
    EXPECT_EQ(fx.Run(b), 1);
    EXPECT_EQ(fx.rt.statementsRun, 501u);
}

// A day count or a date that leaves 32 bits is error 179, never a wrapped or undefined sum.
TEST(Dates, DayCountsBeyondThirtyTwoBitsRaise179) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    const int32_t y2k = 730120;  // 12/31/1999
    const W cases[] = {
        Cat({Date(y2k), Dbl(1e10), {op::GenAdd}}),
        Cat({Date(y2k), Dbl(nan), {op::GenAdd}}),
        Cat({Date(y2k), Dbl(-inf), {op::GenSub}}),
        Cat({Date(y2k), Dbl(2147483647.0), {op::GenAdd}}),
        Cat({Date(y2k), Dbl(-2147483647.0), {op::GenSub}}),
        Cat({Date(-y2k), Dbl(2147483647.0), {op::GenSub}}),
        Cat({Date(-2147483647 - 1), Int(1), {op::GenSub}}),
    };
    for (const W& c : cases) {
        Outcome o = RunProgram({Say(c)});
        EXPECT_EQ(o.error, 179);
        EXPECT_TRUE(o.said.empty());
    }
    Outcome o = RunProgram({Say(Cat({Date(1), Dbl(2147483646.5), {op::GenAdd}})),
                            Say(Cat({Date(-1), Dbl(2147483647.0), {op::GenSub}}))});
    EXPECT_EQ(o.error, 0);
    ASSERT_EQ(o.said.size(), 2u);
}

// The scope count and the record number are 32 bits: a number beyond is error 179.
TEST(Clauses, ScopeCountAndRecordNumberOutsideThirtyTwoBitsRaise179) {
    for (uint16_t code : {op::ScopeCount, op::RecordNumber})
        for (double d : {1e10, -3e9, std::nan(""), HUGE_VAL}) {
            Outcome o = RunProgram({Cat({Dbl(d), {code}})});
            EXPECT_EQ(o.error, 179) << code << " " << d;
        }
    EXPECT_EQ(RunProgram({Cat({Dbl(2147483647.9), {op::ScopeCount}})}).error, 0);
}

// Builds a program with a builder callback and runs it.
Outcome RunBuilt(const std::function<void(OverlayBuilder&)>& build, std::deque<int> answers = {}) {
    ExecFixture fx;
    fx.host.answers = std::move(answers);
    OverlayBuilder b;
    build(b);
    b.End();
    int status = fx.Run(b);
    return {status, fx.output, fx.rt.err.lastError, fx.host.boxes.size()};
}

W SetExact(int on) {
    return {op::SetMod1, uint16_t(on), op::PushInt, 12, op::SetSwitch};
}

TEST(Texts, ConcatenationComparisonAndSearch) {
    Outcome o = RunBuilt([](OverlayBuilder& b) {
        auto T = [&](const char* s) { return Text(b, s); };
        b.Statement(Say(Cat({T("ab  "), T("cd"), {op::GenAdd}})));
        b.Statement(Say(Cat({T("ab  "), T("cd"), {op::GenSub}})));
        b.Statement(Say(Cat({T("Smith"), T("Sm"), {op::GenEq}})));
        b.Statement(Say(Cat({T("Sm"), T("Smith"), {op::GenEq}})));
        b.Statement(Say(Cat({T("abc"), T(""), {op::GenEq}})));
        b.Statement(SetExact(1));
        b.Statement(Say(Cat({T("Smith"), T("Sm"), {op::GenEq}})));
        b.Statement(Say(Cat({T("Sm"), T("Smith"), {op::GenLt}})));
        b.Statement(Say(Cat({T("Smith"), T("Sm"), {op::GenLt}})));  // never both ways
        b.Statement(Say(Cat({T("AB"), T("ABC"), {op::GenEq}})));
        b.Statement(Say(Cat({T("ABC"), T("AB"), {op::GenEq}})));
        b.Statement(Say(Cat({T("bc"), T("abcd"), {op::Contains}})));
        b.Statement(Say(Cat({T(""), T("abcd"), {op::Contains}})));
        b.Statement(Say(Cat({T("a"), T("B"), {op::CharGt + 1}})));  // collation, not bytes
    });
    EXPECT_EQ(o.said, (std::vector<std::string>{"9:ab  cd", "9:abcd", "6:.T.", "6:.F.", "6:.T.",
                                                "6:.F.", "6:.T.", "6:.F.", "6:.F.", "6:.F.",
                                                "6:.T.", "6:.F.", "6:.T."}));
}

TEST(Texts, PatternMatch) {
    struct Case {
        const char *text, *pattern;
        bool match;
    } cases[] = {
        {"HELLO", "H?LLO", true}, {"HELLO", "H*", true},    {"HELLO", "*LO", false},
        {"HELLO", "H*X", false},  {"HELLO", "HELL", false}, {"HELL", "HELLO", false},
        {"", "*", false},         {"", "", true},           {"abc", "*b?", true},
        {"HELLO", "h*", false},   {"Hello", "H*l?o", true}, {"HELLO", "*O", true},
        {"AB", "AB*", false},
    };
    for (const Case& c : cases) {
        Outcome o = RunBuilt([&](OverlayBuilder& b) {
            b.Statement(Say(Cat({Text(b, c.text), Text(b, c.pattern), {op::Like}})));
        });
        EXPECT_EQ(o.said.at(0), c.match ? "6:.T." : "6:.F.") << c.text << " " << c.pattern;
    }
}

TEST(Logic, OperatorsAndNumericComparisons) {
    Outcome o = RunProgram({
        Say(Cat({{op::PushLogical, 1}, {op::PushLogical, 0}, {op::Or}})),
        Say(Cat({{op::PushLogical, 2}, {op::PushLogical, 1}, {op::And}})),
        Say(Cat({{op::PushLogical, 0}, {op::Not}})),
        Say(Cat({Int(3), Dbl(3.0), {op::GenEq}})),
        Say(Cat({Dbl(2.5), Int(3), {op::GenGe}})),
        Say(Cat({{op::PushLogical, 1}, Int(1), {op::GenEq}})),
    });
    EXPECT_EQ(o.said,
              (std::vector<std::string>{"6:.T.", "6:.T.", "6:.T.", "6:.T.", "6:.F.", "6:.T."}));
}

TEST(Jumps, ConditionalAndUnconditional) {
    // IF 0 (an Integer condition jumps like .F.) ... ELSE ... ENDIF, then a loop of three.
    Outcome o = RunBuilt([](OverlayBuilder& b) {
        uint16_t sym = b.Symbol("I");
        uint16_t ifStmt = b.Statement({op::PushInt, 0, op::PushInt, 0, op::JumpIfFalse}, false);
        b.Statement(Say(Int(1)));
        uint16_t jumpEnd = b.Statement({op::PushInt, 0, op::Jump}, false);
        uint16_t elseStart = b.Statement(Say(Int(2)));
        uint16_t endIf =
            b.Statement({op::PushRef, sym, op::PushInt, 0, op::SetMod1, 1, op::Assign});
        uint16_t test = b.Statement(
            {op::PushInt, 0, op::PushVar, sym, op::PushInt, 3, op::GenLt, op::JumpIfFalse}, false);
        b.Statement({op::PushVar, sym, op::Say});
        b.Statement({op::PushRef, sym, op::PushVar, sym, op::PushInt, 1, op::Add, op::SetMod1, 1,
                     op::Assign});
        b.Statement({op::PushInt, test, op::Jump}, false);
        uint16_t after = b.Statement(Say(Int(9)));
        auto& code = b.Code();
        code[ifStmt + 2] = elseStart;  // operand of the first INT
        code[jumpEnd + 2] = endIf;
        code[test + 2] = after;
    });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.said, (std::vector<std::string>{"5:2", "5:0", "5:1", "5:2", "5:9"}));
}

TEST(Jumps, ToTheCurrentStatementRunsItAgain) {
    ExecFixture fx;
    OverlayBuilder b;
    uint16_t sym = b.Symbol("N");
    b.Statement({op::PushRef, sym, op::PushInt, 0, op::SetMod1, 1, op::Assign});
    uint16_t again = b.Statement(
        {op::PushRef, sym, op::PushVar, sym, op::PushInt, 1, op::Add, op::SetMod1, 1, op::Assign});
    uint16_t test = b.Statement(
        {op::PushInt, 0, op::PushVar, sym, op::PushInt, 5, op::GenGe, op::JumpIfFalse}, false);
    b.Code()[test + 2] = again;
    b.Statement({op::PushVar, sym, op::Say});
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    EXPECT_EQ(fx.output, std::vector<std::string>{"5:5"});
}

TEST(Statements, AVariableChangingTypeLeavesTheFastPath) {
    // The same statement adds two Numerics, then concatenates two texts.
    ExecFixture fx;
    OverlayBuilder b;
    uint16_t x = b.Symbol("X"), n = b.Symbol("N");
    auto store = [&](uint16_t sym, W value) {
        b.Statement(Cat({{op::PushRef, sym}, value, {op::SetMod1, 1, op::Assign}}));
    };
    store(n, Dbl(0));
    store(x, Dbl(1.5));
    uint16_t top = b.Statement({op::PushVar, x, op::PushVar, x, op::GenAdd, op::Say});
    store(x, Text(b, "ab"));
    store(n, {op::PushVar, n, op::PushNumConst, b.Number(1), op::GenAdd});
    b.Statement({op::PushInt, top, op::PushVar, n, op::PushNumConst, b.Number(2), op::GenGe,
                 op::JumpIfFalse},
                false);
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    EXPECT_EQ(fx.output, (std::vector<std::string>{"8:3.00", "9:abab"}));
}

TEST(SetSwitches, VariablesAndEntriesWithoutEffect) {
    ExecFixture fx;
    OverlayBuilder b;
    b.Statement({op::SetMod1, 1, op::PushInt, 12, op::SetSwitch});
    b.Statement({op::SetMod1, 7, op::PushInt, 10, op::SetSwitch});  // not settable
    b.Statement({op::SetMod1, 5, op::PushInt, 24, op::SetSwitch});  // empty entry
    b.Statement({op::PushInt, 40, op::Mod1FromStack, op::PushInt, 32, op::SetSwitch});
    b.Statement({op::SetMod1, 1, op::PushInt, 44, op::SetSwitch});  // GET frame: special
    b.Statement({op::PushInt, 53, op::SetSwitch});                  // nothing to reset yet
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    EXPECT_TRUE(fx.rt.sets.Exact());
    EXPECT_EQ(fx.rt.sets.Get(10), 0);
    EXPECT_EQ(fx.rt.sets.Get(24), 0);
    EXPECT_EQ(fx.rt.sets.Get(setopt::MemoWidth), 40);
    EXPECT_EQ(fx.rt.sets.Get(setopt::DelimiterChars), 0x3A3A);
    EXPECT_EQ(fx.rt.getFrame, 1);
}

TEST(SetSwitches, ASpecialOptionOfAMissingSubsystemSaysSo) {
    // The printer (option 35) is not part of this runtime yet.
    ExecFixture fx;
    OverlayBuilder b;
    b.Statement({op::SetMod1, 1, op::PushInt, 35, op::SetSwitch});
    b.End();
    EXPECT_EQ(fx.Run(b), 1);
    EXPECT_NE(fx.host.boxes.at(0).find("SET-Option 35"), std::string::npos);
}

TEST(Recovery, IgnoreResumesAfterTheFailingStatementAndRetryRunsItAgain) {
    // Ignore: the failing statement is skipped.
    Outcome ignore = RunBuilt(
        [](OverlayBuilder& b) {
            b.Statement(Say(Cat({Int(1), Int(0), {op::Div}})));
            b.Statement(Say(Int(5)));
        },
        {kAnswerIgnore});
    EXPECT_EQ(ignore.status, 0);
    EXPECT_EQ(ignore.said, std::vector<std::string>{"5:5"});

    // Retry runs the same statement again: it fails twice more, then Abort ends the run.
    Outcome retry = RunBuilt(
        [](OverlayBuilder& b) {
            b.Statement(Say(Int(3)));
            b.Statement(Say(Cat({Int(1), Int(0), {op::Div}})));
        },
        {kAnswerRetry, kAnswerRetry});
    EXPECT_NE(retry.status, 0);
    EXPECT_EQ(retry.error, 180);
    EXPECT_EQ(retry.boxes, 3u);
    EXPECT_EQ(retry.said, std::vector<std::string>{"5:3"});
}

TEST(Recovery, ErrorLineNamesProgramAndLine) {
    ExecFixture fx;
    OverlayBuilder b;
    b.Statement({op::PushCharConst, b.Text("DEMO"), op::ProcName});
    b.Statement({op::Line, 7, op::PushInt, 1, op::PushInt, 0, op::Div, op::Say});
    b.End();
    EXPECT_EQ(fx.Run(b), 1);
    ASSERT_EQ(fx.host.boxes.size(), 1u);
    EXPECT_NE(fx.host.boxes[0].find("\nProgramm-DEMO, Zeile 7."), std::string::npos);
    EXPECT_NE(fx.host.boxes[0].find("ERR.DAT kann nicht ge\xF6"
                                    "ffnet werden - Fehler 180"),
              std::string::npos);
}

TEST(Statements, UnbuiltStatementNamesItself) {
    ExecFixture fx;
    OverlayBuilder b;
    b.Statement({op::PushCharConst, b.Text("KUNDEN"), op::FileDbf, 155});
    b.End();
    EXPECT_EQ(fx.Run(b), 1);
    ASSERT_EQ(fx.host.boxes.size(), 1u);
    EXPECT_NE(fx.host.boxes[0].find("Anweisung 155 (USE)"), std::string::npos);
    EXPECT_EQ(fx.rt.err.lastError, 44);
}

TEST(Statements, QuitEndsWithStatusZero) {
    Outcome o = RunProgram({Say(Int(1)), {op::Quit}, Say(Int(2))});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.said, std::vector<std::string>{"5:1"});
}

}  // namespace
}  // namespace vel::test

namespace vel::test {
namespace {

// An embedded code block: op 10, its length, the op-codes, end of statement, a spare word.
W Block(W ops) {
    W b = {op::PushBlock, uint16_t(ops.size() + 2)};
    b.insert(b.end(), ops.begin(), ops.end());
    b.push_back(kEndStatement);
    b.push_back(0);
    return b;
}

TEST(Blocks, AnExpressionVariableIsEvaluatedWhenRead) {
    ExecFixture fx;
    OverlayBuilder b;
    uint16_t e = b.Symbol("E"), n = b.Symbol("N");
    b.Statement({op::PushRef, n, op::PushInt, 40, op::SetMod1, 1, op::Assign});
    b.Statement(Cat({{op::PushRef, e},
                     Block({op::PushVar, n, op::PushInt, 2, op::Add}),
                     {op::SetMod1, 1, op::Assign}}));
    b.Statement({op::PushVar, e, op::Say});
    b.Statement({op::PushRef, n, op::PushInt, 1, op::SetMod1, 1, op::Assign});
    b.Statement({op::PushVar, e, op::Say});
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    EXPECT_EQ(fx.output, (std::vector<std::string>{"5:42", "5:3"}));
}

TEST(Blocks, AnErrorInsideABlockBelongsToTheStatementThatRanIt) {
    // Ignore resumes after the statement that evaluated the block.
    ExecFixture fx;
    fx.host.answers = {kAnswerIgnore};
    OverlayBuilder b;
    uint16_t e = b.Symbol("E");
    b.Statement(Cat({{op::PushRef, e},
                     Block({op::PushInt, 1, op::PushInt, 0, op::Div}),
                     {op::SetMod1, 1, op::Assign}}));
    b.Statement({op::PushVar, e, op::Say});
    b.Statement({op::PushInt, 8, op::Say});
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    EXPECT_EQ(fx.rt.err.lastError, 180);
    EXPECT_EQ(fx.output, std::vector<std::string>{"5:8"});
}

TEST(Lists, BlockListAndTheLineOutput) {
    ExecFixture fx;
    OverlayBuilder b;
    b.Statement(Cat({Block({op::PushInt, 12}),
                     Block({op::PushCharConst, b.Text("ab")}),
                     Block({op::PushLogical, 1}),
                     {op::BlockList, 3, op::PrintLine}}));
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    EXPECT_EQ(fx.host.console, "12 ab .T.");
}

TEST(Lists, VariableListsKeepSourceOrderAndCreateOnlyWhenAsked) {
    ExecFixture fx;
    OverlayBuilder b;
    uint16_t a = b.Symbol("A"), c = b.Symbol("C");
    b.Statement({op::PushRef, a, op::PushInt, 1, op::SetMod1, 1, op::Assign});
    b.Statement({op::PushRef, a, op::PushRef, c, op::VarListCreate, 2});
    b.Statement({op::PushRef, c, op::PushRef, a, op::VarList, 2});
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    ASSERT_EQ(fx.rt.reg.varList.size(), 2u);
    EXPECT_EQ(fx.rt.reg.varList[0]->Name(), "C");
    EXPECT_EQ(fx.rt.reg.varList[1]->Name(), "A");

    ExecFixture missing;
    OverlayBuilder m;
    uint16_t x = m.Symbol("X");
    m.Statement({op::PushRef, x, op::VarList, 1});
    m.End();
    EXPECT_EQ(missing.Run(m), 1);
    EXPECT_EQ(missing.rt.err.lastError, 2);
    EXPECT_NE(missing.host.boxes.at(0).find("proc 13."), std::string::npos);
}

TEST(Clauses, RegistersAreLoaded) {
    ExecFixture fx;
    OverlayBuilder b;
    uint16_t v = b.Symbol("V");
    b.Statement({op::PushRef, v, op::PushInt, 3, op::SetMod1, 1, op::Assign});
    b.Statement({op::PushRef,
                 v,
                 op::Target,
                 op::ScopeKind,
                 1,
                 op::PushInt,
                 5,
                 op::ScopeCount,
                 op::Count,
                 9,
                 op::SecondArea,
                 0xFFFF,
                 op::PushCharConst,
                 b.Text("kunden"),
                 op::FileMem,
                 op::FileCopy,
                 op::PushDouble,
                 0,
                 0,
                 0,
                 0x4004,
                 op::DoubleArg1,
                 op::PushInt,
                 77,
                 op::TextArg1,
                 op::PushCharConst,
                 b.Text("PROZ"),
                 op::ProcName});
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    const Registers& r = fx.rt.reg;
    ASSERT_NE(r.target, nullptr);
    EXPECT_EQ(r.target->Name(), "V");
    EXPECT_EQ(r.scopeKind, 1);
    EXPECT_EQ(r.scopeCount, 5);
    EXPECT_EQ(r.count, 9);
    EXPECT_EQ(r.secondArea, 12);
    EXPECT_EQ(r.fileName1, "kunden.MEM");
    EXPECT_EQ(r.fileName2, "kunden.MEM");
    EXPECT_EQ(r.double1, 2.5);
    EXPECT_EQ(r.text1, "               77");
    EXPECT_EQ(fx.rt.procedureName, "PROZ");
}

}  // namespace
}  // namespace vel::test

namespace vel::test {
namespace {

TEST(Statements, LoopTestsAndStepsFallBackWhenTypesChange) {
    // i = i + 1 crosses from Integer to Numeric; the loop test and the step
    // take their general paths for it and go on.
    ExecFixture fx;
    OverlayBuilder b;
    uint16_t i = b.Symbol("I");
    b.Statement({op::PushRef, i, op::PushInt, 32765, op::SetMod1, 1, op::Assign});
    uint16_t test = b.Statement({op::PushInt, 0, op::PushVar, i, op::PushNumConst, b.Number(32769),
                                 op::GenLe, op::JumpIfFalse},
                                false);
    b.Statement({op::PushVar, i, op::Say});
    b.Statement(
        {op::PushRef, i, op::PushVar, i, op::PushInt, 1, op::GenAdd, op::SetMod1, 1, op::Assign});
    b.Statement({op::PushInt, test, op::Jump}, false);
    uint16_t after = b.Statement({op::PushInt, 0, op::Say});
    b.Code()[test + 2] = after;
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    EXPECT_EQ(fx.output, (std::vector<std::string>{"5:32765", "5:32766", "5:32767", "8:32768.00",
                                                   "8:32769.00", "5:0"}));

    // A text where the step expects a number: the general path raises error 3.
    ExecFixture text;
    OverlayBuilder t;
    uint16_t x = t.Symbol("X");
    t.Statement({op::PushRef, x, op::PushCharConst, t.Text("a"), op::SetMod1, 1, op::Assign});
    t.Statement(
        {op::PushRef, x, op::PushVar, x, op::PushInt, 1, op::GenAdd, op::SetMod1, 1, op::Assign});
    t.End();
    EXPECT_EQ(text.Run(t), 1);
    EXPECT_EQ(text.rt.err.lastError, 3);
}

}  // namespace
}  // namespace vel::test
