// The interpreter: arithmetic typing, dates, comparisons, texts, jumps, SET
// switches and error recovery, on small assembled programs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "lang/opcodes.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

using W = std::vector<uint16_t>;

// Programs are flat lists of 16-bit words in postfix order, so an expression is built by joining
// its pieces: left operand, right operand, then the op-code. An empty piece adds nothing, which
// lets callers pass W{} for an operand that does not exist.
W Cat(std::initializer_list<W> parts) {
    W out;
    for (const W& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The op takes one 16-bit word. The two casts keep the two's complement bits, so -200 is written
// as 0xFF38. A value outside -32768..32767 would wrap here and has to come from Dbl or a pool
// constant instead.
W Int(int v) {
    return {op::PushInt, uint16_t(int16_t(v))};
}
// The eight bytes of the double are copied unchanged into four words in memory order. On a
// little-endian machine the lowest word comes first: 2.5 becomes 0, 0, 0, 0x4004.
W Dbl(double d) {
    uint16_t w[4];
    std::memcpy(w, &d, 8);
    return {op::PushDouble, w[0], w[1], w[2], w[3]};
}
// A day number takes two words, low word first: 719178 is 0xF94A, 0x000A. The shift works on the
// unsigned value, so a negative day gives its plain upper bits; -1 becomes 0xFFFF twice.
W Date(int32_t day) {
    return {op::PushDate, uint16_t(day), uint16_t(uint32_t(day) >> 16)};
}
// The word from b.Text belongs to the builder that stored the text, so the result may only go into
// a statement of that same builder.
W Text(OverlayBuilder& b, const char* s) {
    return {op::PushCharConst, b.Text(s)};
}
// What is said is recorded as "type:text". The type numbers in these tests are 5 Integer, 6
// Logical, 7 Date, 8 Numeric and 9 text, so "5:3" is the Integer 3 and "8:3" a Numeric 3.
W Say(W expr) {
    return Cat({expr, {op::Say}});
}

// The status is 0 after a normal end or Quit and nonzero after an Abort. The error is the last one
// raised and stays set when Ignore lets the run go on, so status 0 together with error 180 is
// possible. Boxes counts the error messages, one for each failed attempt.
struct Outcome {
    int status;
    std::vector<std::string> said;
    int error;
    size_t boxes = 0;
};

// Runs the statements with the translated statements and on the general path
// alone; both must leave the same record.
Outcome RunProgram(std::initializer_list<W> statements,
                   const std::function<void(OverlayBuilder&)>& more = {}) {
    OverlayBuilder b;
    for (const W& s : statements) b.Statement(s);
    if (more) more(b);
    b.End();
    RunRecord r = RunBothWays(b.Image());
    return {r.status, r.said, r.error, r.boxes.size()};
}

// Builds a program with a builder callback and runs it both ways.
Outcome RunBuilt(const std::function<void(OverlayBuilder&)>& build, std::deque<int> answers = {}) {
    OverlayBuilder b;
    build(b);
    b.End();
    // The answers are copied into the host, not moved, so the callback can prepare more than one
    // fixture with the full queue. Once the queue is used up, an error box is answered with Abort.
    RunRecord r = RunBothWays(b.Image(), [&](ExecFixture& fx) { fx.host.answers = answers; });
    return {r.status, r.said, r.error, r.boxes.size()};
}

// An operand of the arithmetic tables: an Integer or a Numeric constant.
struct Num {
    // Selects the operand's type independently of its value: I(5) and D(5) are the same number but
    // take different typing paths. A double holds every 16-bit integer exactly, so one field
    // serves both.
    bool integer;
    double v;
};
Num I(int v) {
    return {true, double(v)};
}
Num D(double v) {
    return {false, v};
}
// The operand inline (PushInt, PushDouble) or from the pool (PushInt, PushNumConst).
W Inline(Num n) {
    // Integers are written the same way here and in Pooled; only a Numeric operand differs between
    // the two.
    return n.integer ? Int(int(n.v)) : Dbl(n.v);
}
W Pooled(OverlayBuilder& b, Num n) {
    return n.integer ? Int(int(n.v)) : W{op::PushNumConst, b.Number(n.v)};
}
// The reference to the target has to be pushed before the value, because Assign expects the value
// on top of it. Storing to a symbol that has no variable yet creates one.
W Store(uint16_t sym, W value) {
    return Cat({{op::PushRef, sym}, value, {op::SetMod1, 1, op::Assign}});
}

// The type and value of a variable in a run's record.
std::pair<int, double> ValueOf(const RunRecord& r, const std::string& name) {
    // The added newline lets the first line match like the others, and the blank after the name
    // keeps "X" from matching a longer name that starts with X.
    std::string lines = "\n" + r.variables;
    size_t at = lines.find("\n" + name + " ");
    // No value in the tables has type 0, so a variable that is not in the record fails the
    // comparison instead of passing by chance.
    if (at == std::string::npos) return {0, 0};
    // The position found is that of the newline; one more skips it, and the name's length leads to
    // the blank before the type.
    const char* line = lines.c_str() + at + 1 + name.size();
    int type = 0, length = 0, decimals = 0, used = 0;
    // %n stores how many characters were read so far. For the rest " 8 10.2 3.50" the type is 8,
    // length and decimals are 10 and 2, and used is 8, so strtod starts at "3.50".
    std::sscanf(line, " %d %d.%d %n", &type, &length, &decimals, &used);
    return {type, std::strtod(line + used, nullptr)};
}

// An arithmetic case in every form the translated statements tell apart:
// shown from inline constants, and stored from pool constants, from two
// variables and from a variable and a constant. Each program runs both ways.
struct ArithCase {
    Num left;
    // Left empty, the operand adds no words and the op-code follows directly on the left one, as
    // Neg needs it.
    std::optional<Num> right;  // none: a unary op
    uint16_t code;
    const char* said;  // as shown from inline constants: "type:text"
};

// Checks the shown text first, then takes type and number from that text as the expected result of
// the stored forms. Those are compared as numbers because a Numeric read back from a variable can
// show differently: "8:32768.00" where the expression itself shows "8:32768".
void CheckEveryForm(const ArithCase& c) {
    std::string name = fmt::format("{} {} {}", c.left.v, c.code, c.right ? c.right->v : 0);
    SCOPED_TRACE(name);
    Outcome shown = RunBuilt([&](OverlayBuilder& b) {
        b.Statement(Say(Cat({Inline(c.left), c.right ? Inline(*c.right) : W{}, {c.code}})));
    });
    // An error in the expression leaves nothing said, so this has to stop the function before the
    // first element is read.
    ASSERT_EQ(shown.said.size(), 1u);
    EXPECT_EQ(shown.said[0], c.said);
    // The value the shown text stands for.
    std::pair<int, double> want{std::atoi(c.said),
                                std::strtod(std::strchr(c.said, ':') + 1, nullptr)};
    // One program stores the result into X from pool constants, into Y from
    // two variables and into Z from a variable and a constant.
    OverlayBuilder b;
    uint16_t a = b.Symbol("A"), bb = b.Symbol("B");
    b.Statement(Store(a, Pooled(b, c.left)));
    if (c.right) b.Statement(Store(bb, Pooled(b, *c.right)));
    // X reads both operands as constants, Y reads both from variables, Z mixes the two. For a
    // unary op no right operand is added, and Y and Z become the same expression.
    const std::pair<const char*, W> forms[] = {
        {"X", Cat({Pooled(b, c.left), c.right ? Pooled(b, *c.right) : W{}, {c.code}})},
        {"Y", Cat({{op::PushVar, a}, c.right ? W{op::PushVar, bb} : W{}, {c.code}})},
        {"Z", Cat({{op::PushVar, a}, c.right ? Pooled(b, *c.right) : W{}, {c.code}})},
    };
    for (const auto& [target, expr] : forms) {
        uint16_t t = b.Symbol(target);
        // The target exists as Integer 0 before the result arrives, so the store also has to
        // change the type where needed: 200 * 200 turns it from type 5 into type 8.
        b.Statement(Store(t, Int(0)));
        b.Statement(Store(t, expr));
    }
    b.End();
    RunRecord r = RunBothWays(b.Image());
    // The pairs are compared exactly, without a tolerance, so the number in the text has to be the
    // full result. Minus zero equals zero here; only the comparison of the shown text sees its
    // sign.
    for (const auto& [target, expr] : forms) EXPECT_EQ(ValueOf(r, target), want) << target;
}

// Two Integers give an Integer while the result is whole and fits 16 bits: 178 * 178 = 31684 stays
// type 5, 200 * 200 = 40000 becomes type 8, and 7 / 2 becomes 3.50. Pow is different, as 2 to the
// 10th is a Numeric although 1024 would fit. A remainder takes the sign of the dividend: 7 mod -3
// is 1, -7 mod 3 is -1.
TEST(Arithmetic, IntegerAndDoubleTyping) {
    const ArithCase cases[] = {
        {I(177), I(177), op::Mul, "5:31329"},
        {I(178), I(178), op::Mul, "5:31684"},
        {I(200), I(200), op::Mul, "8:40000"},
        {I(-200), I(200), op::Mul, "8:-40000"},
        {I(7), I(2), op::Div, "8:3.50"},
        {I(6), I(3), op::Div, "5:2"},
        {I(7), I(-3), op::Mod, "5:1"},
        {I(-7), I(3), op::Mod, "5:-1"},
        // Beyond 16 bits a sum becomes a Numeric instead of wrapping around.
        {I(32767), I(1), op::Add, "8:32768"},
        {I(32767), I(1), op::GenAdd, "8:32768"},
        {I(-32768), I(1), op::Sub, "8:-32769"},
        {I(-32768), I(1), op::GenSub, "8:-32769"},
        {I(-32768), {}, op::Neg, "8:32768"},
        {I(-32768), I(-1), op::Div, "8:32768"},
        {I(-32768), I(-1), op::Mod, "5:0"},
        {I(32000), I(700), op::GenAdd, "5:32700"},
        {D(0.1), D(0.1), op::Sub, "8:0"},
        {I(2), I(10), op::Pow, "8:1024"},
        {I(5), {}, op::Neg, "5:-5"},
        {D(2.5), {}, op::Neg, "8:-2.50"},
        {I(1), D(0.5), op::GenAdd, "8:1.50"},
        {D(1.5), I(2), op::Mul, "8:3"},
        {I(3), D(0.5), op::GenSub, "8:2.50"},
        {D(7.5), D(0.5), op::Div, "8:15"},
        // A Numeric remainder: whole numbers, fractions, beyond 32 bits, zero.
        {I(7), D(2), op::Mod, "8:1"},
        {D(-7), I(2), op::Mod, "8:-1"},
        {D(7.5), I(2), op::Mod, "8:1.50"},
        {D(1e10), I(7), op::Mod, "8:4"},
        {D(-4), I(2), op::Mod, "8:-0"},  // the zero keeps the dividend's sign, as fmod's
    };
    for (const ArithCase& c : cases) CheckEveryForm(c);
}

// Error 180 is the zero divisor, for Integers, Numerics and mixtures alike. Unfit operand types
// give 3 in arithmetic but 104 in And, which checks its right operand even when the left one is
// already .F. The order matters for dates: Integer plus Date fails, while Date plus Integer works.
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
    // A zero divisor in a step the translated statements do themselves
    // (variable op constant, stored): the general path raises; Ignore goes on.
    for (uint16_t code : {op::Div, op::Mod}) {
        // Both failing stores are skipped by Ignore, the first with an Integer zero and the second
        // with a Numeric one. A therefore keeps its 6, two boxes appear, and the error remains 180
        // although the last statement succeeds.
        Outcome o = RunBuilt(
            [&](OverlayBuilder& b) {
                uint16_t a = b.Symbol("A");
                b.Statement(Store(a, Int(6)));
                b.Statement(Store(a, {op::PushVar, a, op::PushInt, 0, code}));
                b.Statement(Store(a, {op::PushVar, a, op::PushNumConst, b.Number(0), code}));
                b.Statement({op::PushVar, a, op::Say});
            },
            {kAnswerIgnore, kAnswerIgnore});
        EXPECT_EQ(o.error, 180);
        EXPECT_EQ(o.boxes, 2u);
        EXPECT_EQ(o.said, std::vector<std::string>{"5:6"});
    }
}

// Day 719178 is 01/01/70. The difference of two dates is a Numeric, here 12. A fractional day
// count loses its fraction before it is used: minus 1.9 goes back one day, to 12/31/69, not two.
TEST(Dates, Arithmetic) {
    Outcome o = RunProgram({Say(Cat({Date(719178), Int(1), {op::GenAdd}})),
                            Say(Cat({Date(719190), Date(719178), {op::GenSub}})),
                            Say(Cat({Date(719178), Dbl(1.9), {op::Sub}})),
                            Say(Cat({Date(719178), Date(719179), {op::GenLt}}))});
    EXPECT_EQ(o.said, (std::vector<std::string>{"7:01/02/70", "8:12", "7:12/31/69", "6:.T."}));
}

// With a statement limit an endless loop ends the run like an Abort, after exactly that many.
TEST(StatementLimit, EndsAnEndlessLoop) {
    // The limit and the counter are members of the runtime, so this test works on a fixture of its
    // own instead of the record that RunProgram returns.
    ExecFixture fx;
    fx.rt.statementLimit = 500;
    OverlayBuilder b;
    b.Statement({op::Line, 1});
    // Position 0 is the first statement of the program, so each pass runs two statements: the line
    // mark and this jump.
    b.Statement({op::PushInt, 0, op::Jump}, false);
    b.End();
    EXPECT_EQ(fx.Run(b), 1);
    // The statement that goes over the limit is counted too, hence 501 for a limit of 500.
    EXPECT_EQ(fx.rt.statementsRun, 501u);
}

// A day count or a date that leaves 32 bits is error 179, never a wrapped or undefined sum.
TEST(Dates, DayCountsBeyondThirtyTwoBitsRaise179) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    const int32_t y2k = 730120;  // 12/31/1999
    // The first three counts do not fit 32 bits themselves. In the next three the count fits, but
    // the resulting day does not: 730120 + 2147483647 is beyond the upper end. The last case steps
    // one day below the smallest date, which is written as -2147483647 - 1 because 2147483648 is
    // no int literal.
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
    // Both results lie exactly on the limits and must pass. The count 2147483646.5 loses its
    // fraction, and 1 + 2147483646 is the largest 32-bit value; -1 - 2147483647 is the smallest.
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
    // The fraction is dropped before the range counts: 2147483647.9 becomes 2147483647, which
    // still fits.
    EXPECT_EQ(RunProgram({Cat({Dbl(2147483647.9), {op::ScopeCount}})}).error, 0);
}

// SetMod1 carries the new value and the pushed number selects the option; 12 is the one that
// sets.Exact() reports.
W SetExact(int on) {
    return {op::SetMod1, uint16_t(on), op::PushInt, 12, op::SetSwitch};
}

// As long as option 12 is off, texts are equal when the right one is a prefix of the left: "Smith"
// = "Sm" is true, "Sm" = "Smith" is not, and an empty right side equals "abc". GenAdd keeps the
// blanks at the end of the left text, while GenSub closes the gap. Contains looks for the left
// text in the right one and never finds an empty one.
TEST(Texts, ConcatenationComparisonAndSearch) {
    Outcome o = RunBuilt([](OverlayBuilder& b) {
        auto T = [&](const char* s) { return Text(b, s); };
        b.Statement(Say(Cat({T("ab  "), T("cd"), {op::GenAdd}})));
        b.Statement(Say(Cat({T("ab  "), T("cd"), {op::GenSub}})));
        b.Statement(Say(Cat({T("Smith"), T("Sm"), {op::GenEq}})));
        b.Statement(Say(Cat({T("Sm"), T("Smith"), {op::GenEq}})));
        b.Statement(Say(Cat({T("abc"), T(""), {op::GenEq}})));
        // Says nothing itself but holds for the statements after it, so 14 statements give 13
        // results, and the same "Smith" = "Sm" now turns false.
        b.Statement(SetExact(1));
        b.Statement(Say(Cat({T("Smith"), T("Sm"), {op::GenEq}})));
        b.Statement(Say(Cat({T("Sm"), T("Smith"), {op::GenLt}})));
        b.Statement(Say(Cat({T("Smith"), T("Sm"), {op::GenLt}})));  // never both ways
        b.Statement(Say(Cat({T("AB"), T("ABC"), {op::GenEq}})));
        b.Statement(Say(Cat({T("ABC"), T("AB"), {op::GenEq}})));
        b.Statement(Say(Cat({T("bc"), T("abcd"), {op::Contains}})));
        b.Statement(Say(Cat({T(""), T("abcd"), {op::Contains}})));
        // Each comparison group numbers its relations in the order > < >= <= = <>, so the first
        // code plus one is "less than".
        b.Statement(Say(Cat({T("a"), T("B"), {op::CharGt + 1}})));  // collation, not bytes
    });
    EXPECT_EQ(o.said, (std::vector<std::string>{"9:ab  cd", "9:abcd", "6:.T.", "6:.F.", "6:.T.",
                                                "6:.F.", "6:.T.", "6:.F.", "6:.F.", "6:.F.",
                                                "6:.T.", "6:.F.", "6:.T."}));
}

// A question mark stands for one character, and the whole text has to be used up. The results fit
// a star that takes at least one character and stops at the first place where the next pattern
// character occurs, without a second try: "*LO" stops at the first L of HELLO, finds another L
// instead of O and fails, while "*O" matches. Upper and lower case differ.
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

// Every relation of every comparison group, for a lesser, an equal and a
// greater left operand; numbers also from a variable against a constant and
// as the test of a conditional jump, the forms the translated statements
// take on their own. Each form is one program, run both ways.
TEST(Comparisons, EveryRelationOfEveryGroupInEveryForm) {
    // Per relation (> < >= <= = <>): its result for the pairs (low, high),
    // (high, high), (high, low).
    const char* const kTruth[6] = {"FFT", "TFF", "FTT", "TTF", "FTF", "TFT"};
    using Operand = std::function<W(OverlayBuilder&)>;
    // Operands are functions because a pool constant or a text must be added to the builder of the
    // program being assembled, and each form has its own. The values are captured by copy since
    // the function outlives this call.
    auto num = [](Num n) -> Operand { return [n](OverlayBuilder& b) { return Pooled(b, n); }; };
    auto fixed = [](W w) -> Operand { return [w](OverlayBuilder&) { return w; }; };
    auto text = [](const char* t) -> Operand {
        return [t](OverlayBuilder& b) { return Text(b, t); };
    };
    struct Group {
        const char* name;
        // The six codes of a group follow one another in the order of kTruth, so the code under
        // test is this one plus the relation's index.
        uint16_t first;  // the op-code of ">"
        Operand low, high;
        bool numbers;
    } groups[] = {
        {"Integers", op::GenGt, num(I(3)), num(I(5)), true},
        {"Integer and Numeric", op::GenGt, num(I(3)), num(D(5)), true},
        {"Numerics", op::GenGt, num(D(2.5)), num(D(3.25)), true},
        {"numeric group", op::NumGt, num(D(-1)), num(I(0)), true},
        {"Logicals", op::GenGt, fixed({op::PushLogical, 0}), fixed({op::PushLogical, 1}), false},
        {"Dates", op::GenGt, fixed(Date(719178)), fixed(Date(719179)), false},
        {"date group", op::DateGt, fixed(Date(-5)), fixed(Date(0)), false},
        {"texts", op::GenGt, text("Ab"), text("b"), false},
        {"text group", op::CharGt, text("a"), text("B"), false},
    };
    // The order matters: the test below skips a form by comparing its number, so the forms meant
    // for numbers only have to stay last.
    enum Form { kShown, kVariables, kVariableAndConstant, kJump };
    for (const Group& g : groups) {
        for (Form form : {kShown, kVariables, kVariableAndConstant, kJump}) {
            if (!g.numbers && form >= kVariableAndConstant) continue;
            SCOPED_TRACE(fmt::format("{}, form {}", g.name, int(form)));
            OverlayBuilder b;
            uint16_t a = b.Symbol("A"), bb = b.Symbol("B"), x = b.Symbol("X");
            std::vector<std::string> want;
            for (int relation = 0; relation < 6; ++relation) {
                uint16_t code = uint16_t(g.first + relation);
                for (int pair = 0; pair < 3; ++pair) {
                    // Pair 0 is (low, high), pair 1 (high, high) and pair 2 (high, low). For ">"
                    // the row "FFT" therefore expects only the last pair to be true.
                    const Operand& left = pair == 0 ? g.low : g.high;
                    const Operand& right = pair == 2 ? g.low : g.high;
                    // Whatever the form, each case has to say exactly one Logical. That gives 6 *
                    // 3 = 18 results in the order of these loops, which one comparison at the end
                    // checks.
                    want.push_back(kTruth[relation][pair] == 'T' ? "6:.T." : "6:.F.");
                    b.Statement(Store(a, left(b)));
                    b.Statement(Store(bb, right(b)));
                    switch (form) {
                        case kShown: b.Statement(Say(Cat({left(b), right(b), {code}}))); break;
                        case kVariables:
                            b.Statement(Store(x, {op::PushVar, a, op::PushVar, bb, code}));
                            b.Statement({op::PushVar, x, op::Say});
                            break;
                        case kVariableAndConstant:
                            b.Statement(Store(x, Cat({{op::PushVar, a}, right(b), {code}})));
                            b.Statement({op::PushVar, x, op::Say});
                            break;
                        case kJump: {
                            // The leading PushInt 0 holds the place of the jump target and lies
                            // below the condition on the stack. Statement returns a position one
                            // less than the index of its first word, so the op-code is at test + 1
                            // and the target to fill in at test + 2.
                            uint16_t test = b.Statement(Cat({{op::PushInt, 0, op::PushVar, a},
                                                             right(b),
                                                             {code, op::JumpIfFalse}}),
                                                        false);
                            b.Statement(Say({op::PushLogical, 1}));
                            uint16_t skip = b.Statement({op::PushInt, 0, op::Jump}, false);
                            // In an assignment C++17 evaluates the right side first, so the false
                            // branch is already in the code when the element to patch is looked
                            // up.
                            b.Code()[test + 2] = b.Statement(Say({op::PushLogical, 0}));
                            // Position is taken after the false branch was added, so the true
                            // branch jumps past it and only one of the two results is said.
                            b.Code()[skip + 2] = b.Position();
                            break;
                        }
                    }
                }
            }
            b.End();
            EXPECT_EQ(RunBothWays(b.Image()).said, want);
        }
    }
}

// Logicals are tested for nonzero, not bit by bit: 2 and 1 have no bit in common, yet And gives
// .T. An Integer equals a Numeric of the same value, and .T. equals the Integer 1.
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
        // The first zero is the target, filled in below, and the second is the condition. Since
        // the condition is false, the run goes straight to the ELSE part and says 2; the statement
        // saying 1 and the jump behind it are passed over.
        uint16_t ifStmt = b.Statement({op::PushInt, 0, op::PushInt, 0, op::JumpIfFalse}, false);
        b.Statement(Say(Int(1)));
        uint16_t jumpEnd = b.Statement({op::PushInt, 0, op::Jump}, false);
        uint16_t elseStart = b.Statement(Say(Int(2)));
        uint16_t endIf =
            b.Statement({op::PushRef, sym, op::PushInt, 0, op::SetMod1, 1, op::Assign});
        // The test stands at the top and leaves the loop once I < 3 is false, so the body says 0,
        // 1 and 2 before the run goes on to 9.
        uint16_t test = b.Statement(
            {op::PushInt, 0, op::PushVar, sym, op::PushInt, 3, op::GenLt, op::JumpIfFalse}, false);
        b.Statement({op::PushVar, sym, op::Say});
        b.Statement({op::PushRef, sym, op::PushVar, sym, op::PushInt, 1, op::Add, op::SetMod1, 1,
                     op::Assign});
        b.Statement({op::PushInt, test, op::Jump}, false);
        uint16_t after = b.Statement(Say(Int(9)));
        auto& code = b.Code();
        // Forward targets are known only after the later statements exist, so they are patched
        // last. The backward jump to the test could be written with its target at once.
        code[ifStmt + 2] = elseStart;  // operand of the first INT
        code[jumpEnd + 2] = endIf;
        code[test + 2] = after;
    });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.said, (std::vector<std::string>{"5:2", "5:0", "5:1", "5:2", "5:9"}));
}

TEST(Jumps, ToTheCurrentStatementRunsItAgain) {
    OverlayBuilder b;
    uint16_t sym = b.Symbol("N");
    b.Statement({op::PushRef, sym, op::PushInt, 0, op::SetMod1, 1, op::Assign});
    uint16_t again = b.Statement(
        {op::PushRef, sym, op::PushVar, sym, op::PushInt, 1, op::Add, op::SetMod1, 1, op::Assign});
    // Jumps back while N >= 5 is false. The target is the increment just before, so N goes from 1
    // to 5 and is said once, after the loop.
    uint16_t test = b.Statement(
        {op::PushInt, 0, op::PushVar, sym, op::PushInt, 5, op::GenGe, op::JumpIfFalse}, false);
    b.Code()[test + 2] = again;
    b.Statement({op::PushVar, sym, op::Say});
    b.End();
    RunRecord r = RunBothWays(b.Image());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.said, std::vector<std::string>{"5:5"});
}

TEST(Statements, AVariableChangingTypeLeavesTheFastPath) {
    // The same statement adds two Numerics, then concatenates two texts.
    OverlayBuilder b;
    uint16_t x = b.Symbol("X"), n = b.Symbol("N");
    auto store = [&](uint16_t sym, W value) {
        b.Statement(Cat({{op::PushRef, sym}, value, {op::SetMod1, 1, op::Assign}}));
    };
    store(n, Dbl(0));
    store(x, Dbl(1.5));
    // Runs twice with operands of different type: first 1.5 + 1.5 as Numerics, then "ab" joined
    // with itself. Whatever was chosen for the first pass must not be reused for the second
    // without checking the types again.
    uint16_t top = b.Statement({op::PushVar, x, op::PushVar, x, op::GenAdd, op::Say});
    store(x, Text(b, "ab"));
    store(n, {op::PushVar, n, op::PushNumConst, b.Number(1), op::GenAdd});
    // The target lies behind, so it is known already. N is 1 at the first test and jumps back; at
    // the second it is 2 and the program ends.
    b.Statement({op::PushInt, top, op::PushVar, n, op::PushNumConst, b.Number(2), op::GenGe,
                 op::JumpIfFalse},
                false);
    b.End();
    RunRecord r = RunBothWays(b.Image());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.said, (std::vector<std::string>{"8:3.00", "9:abab"}));
}

TEST(SetSwitches, VariablesAndEntriesWithoutEffect) {
    ExecFixture fx;
    OverlayBuilder b;
    b.Statement({op::SetMod1, 1, op::PushInt, 12, op::SetSwitch});
    b.Statement({op::SetMod1, 7, op::PushInt, 10, op::SetSwitch});  // not settable
    b.Statement({op::SetMod1, 5, op::PushInt, 24, op::SetSwitch});  // empty entry
    // Here the value comes from the stack through Mod1FromStack instead of from an inline word;
    // option 32 is read back below as MemoWidth.
    b.Statement({op::PushInt, 40, op::Mod1FromStack, op::PushInt, 32, op::SetSwitch});
    // This option ends up in the runtime's getFrame, which is why the check below reads that
    // member and not the switch table.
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
    // Unlike the switches that are quietly left alone in the test before, this option raises an
    // error box. With no answer prepared the box gets Abort, hence status 1.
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
    // The first attempt and the two retries each show a box, and the third finds no answer left.
    // The 3 is said only once, because Retry repeats the failing statement and not the ones before
    // it.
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
    // The literal is split after \xF6 because a hex escape takes in every hex digit that follows,
    // and the two letters f would become part of it.
    EXPECT_NE(fx.host.boxes[0].find("ERR.DAT kann nicht ge\xF6"
                                    "ffnet werden - Fehler 180"),
              std::string::npos);
}

TEST(Statements, UnbuiltStatementNamesItself) {
    ExecFixture fx;
    OverlayBuilder b;
    // The last word, 155, is the op-code that the message has to name. The file name before it is
    // loaded without an error.
    b.Statement({op::PushCharConst, b.Text("KUNDEN"), op::FileDbf, 155});
    b.End();
    EXPECT_EQ(fx.Run(b), 1);
    ASSERT_EQ(fx.host.boxes.size(), 1u);
    EXPECT_NE(fx.host.boxes[0].find("Anweisung 155 (USE)"), std::string::npos);
    EXPECT_EQ(fx.rt.err.lastError, 44);
}

TEST(Statements, QuitEndsWithStatusZero) {
    // Quit is a normal end: the status is 0, as at the end of the program, and the statement
    // behind it does not run.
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
    // The length counts the op-codes plus the two closing words. A block of PushInt and its
    // operand has the length 4.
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
    // Assign stores the block itself, not its result. E therefore follows N: 40 + 2 gives 42, and
    // after N becomes 1 the same read gives 3.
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
    // Storing the block raises nothing although it divides by zero, because it is evaluated only
    // when E is read.
    b.Statement(Cat({{op::PushRef, e},
                     Block({op::PushInt, 1, op::PushInt, 0, op::Div}),
                     {op::SetMod1, 1, op::Assign}}));
    // The error arises inside the block, but this statement is the one skipped: E is not said, and
    // the run goes on with the 8.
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
    // The operand 3 tells how many of the pushed blocks form the list. PrintLine writes their
    // values in pushing order with a blank between them, and to the console, so nothing appears in
    // the fixture's output.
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
    // C does not exist yet and is created here. Without that, the next statement would end in
    // error 2, as the second program below shows for X.
    b.Statement({op::PushRef, a, op::PushRef, c, op::VarListCreate, 2});
    b.Statement({op::PushRef, c, op::PushRef, a, op::VarList, 2});
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    // An assertion, since the next lines index the list. The order is that of pushing, C before A,
    // and not the one in which the variables were created.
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
    // One statement loads all these registers, and they keep their values after the run, where the
    // test reads them. Some ops take the following word as operand (ScopeKind, Count, SecondArea),
    // others take the value from the stack (ScopeCount, DoubleArg1, TextArg1).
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
    // The operand 0xFFFF is not stored as it stands; the register holds 12.
    EXPECT_EQ(r.secondArea, 12);
    // FileMem adds the extension to the name, and FileCopy then gives the second name the same
    // value, so the two ops have to run in this order.
    EXPECT_EQ(r.fileName1, "kunden.MEM");
    EXPECT_EQ(r.fileName2, "kunden.MEM");
    EXPECT_EQ(r.double1, 2.5);
    // A number given as text argument is turned into text, right-aligned with leading blanks.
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
    OverlayBuilder b;
    uint16_t i = b.Symbol("I");
    // Starts two below the largest Integer: 32765 to 32767 are said as type 5, and the next step
    // gives the Numeric 32768, said with decimals. The limit 32769 does not fit PushInt and
    // therefore comes from the pool.
    b.Statement({op::PushRef, i, op::PushInt, 32765, op::SetMod1, 1, op::Assign});
    uint16_t test = b.Statement({op::PushInt, 0, op::PushVar, i, op::PushNumConst, b.Number(32769),
                                 op::GenLe, op::JumpIfFalse},
                                false);
    b.Statement({op::PushVar, i, op::Say});
    b.Statement(
        {op::PushRef, i, op::PushVar, i, op::PushInt, 1, op::GenAdd, op::SetMod1, 1, op::Assign});
    b.Statement({op::PushInt, test, op::Jump}, false);
    uint16_t after = b.Statement({op::PushInt, 0, op::Say});
    // Fills in the way out of the loop, taken when 32770 <= 32769 is false. The closing "5:0"
    // shows that the jump arrived there.
    b.Code()[test + 2] = after;
    b.End();
    RunRecord r = RunBothWays(b.Image());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.said, (std::vector<std::string>{"5:32765", "5:32766", "5:32767", "8:32768.00",
                                                "8:32769.00", "5:0"}));

    // A text where the step expects a number: the general path raises error 3.
    OverlayBuilder t;
    uint16_t x = t.Symbol("X");
    t.Statement({op::PushRef, x, op::PushCharConst, t.Text("a"), op::SetMod1, 1, op::Assign});
    t.Statement(
        {op::PushRef, x, op::PushVar, x, op::PushInt, 1, op::GenAdd, op::SetMod1, 1, op::Assign});
    t.End();
    // The error has to come out alike in both runs: 3 for adding a number to a text, then Abort
    // with status 1.
    RunRecord e = RunBothWays(t.Image());
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.error, 3);
}

}  // namespace
}  // namespace vel::test
