// Memory variables and arrays, driven from source: velc compiles a small
// program, the runtime runs it with a recording host.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/disasm.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

class MemFixture : public ExecFixture {
  public:
    MemFixture() { rt.defaultDirectory = dir.string() + "/"; }

    // Named slots as "NAME:type:length:decimals" in slot order.
    std::vector<std::string> Variables() {
        std::vector<std::string> out;
        for (int i = 0; i < rt.vars.Count(); ++i) {
            const Descriptor& d = rt.vars.Slot(i);
            if (d.name[0])
                out.push_back(std::string(d.Name()) + ":" + std::to_string(d.type) + ":" +
                              std::to_string(d.length) + ":" + std::to_string(d.decimals));
        }
        return out;
    }

    // Compiles a source into the overlay file NAME.VLO of the test directory
    // (warnings allowed: a DO of another file is one).
    void WriteOverlay(const std::string& name, const std::string& text) {
        Diagnostics diags;
        Compiler compiler(diags);
        compiler.CompileFile({name + ".PRG", name, SplitStatements(text)});
        Write(name + ".VLO", compiler.Finish());
        EXPECT_EQ(diags.Format().find("error"), std::string::npos) << diags.Format();
    }

    std::vector<uint8_t> ReadFile(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

// --- Statements, their values and their errors ------------------------------------

TEST(MemoryVariables, ProgramsTable) {
    struct Case {
        std::string source;
        std::string said;  // ?? items, "type:text"
        int error;
    };
    const Case cases[] = {
        // PUBLIC and PRIVATE declare Logicals; VELMAR alone starts true.
        {"PUBLIC velmar, other\n?? velmar, other", "6:.T.|6:.F.", 0},
        {"x = 5\nPUBLIC x\n?? x", "6:.F.", 0},
        {"PRIVATE velmar\n?? velmar", "6:.T.", 0},
        // Arrays: elements start as .F.; subscripts are expressions.
        {"DECLARE a[3], b[2, 3]\n?? a(3), b(2, 3)", "6:.F.|6:.F.", 0},
        {"DECLARE a[3]\na(2) = 20\ni = 1\n?? a(i + 1) * 2", "5:40", 0},
        {"DECLARE b(2, 2)\nSTORE 'x' TO b(2, 1), y\n?? b(2, 1) + y", "9:xx", 0},
        {"DECLARE b[2, 2]\nb[2, 1] = 3\nINC b[2,1]\n?? b[2, 1] * b(2, 1)", "5:16", 0},
        {"n = 2\nDECLARE a[n * 3]\na(6) = 'z'\n?? a(6)", "9:z", 0},
        {"DECLARE a[3]\n?? a(4)", "", 131},
        {"DECLARE b[2, 2]\nb(1, 3) = 1", "", 131},
        // The element limit.
        {"DECLARE a[1365]\na(1365) = 1\n?? a(1365)", "5:1", 0},
        {"DECLARE a[1366]", "", 130},
        {"DECLARE a[35, 39]\na(35, 39) = 7\n?? a(35, 39)", "5:7", 0},
        {"DECLARE a[37, 37]", "", 130},
        {"DECLARE a[0]", "", 130},
        {"DECLARE a[3, 0]", "", 130},
        // DECLARE over a variable: numbers may become arrays, texts may not.
        {"a = 1\nDECLARE a[2]\n?? a(2)", "6:.F.", 0},
        {"a = 'x'\nDECLARE a[2]", "", 144},
        // An element passed on by reference, its array then made a Logical: the
        // parameter no longer aims into the freed elements.
        {"DECLARE a[2]\nDO p WITH a[2]\n?? a\nPROCEDURE p\nPARAMETERS e\nPUBLIC a\ne = 5\n?? e",
         "5:5|6:.F.", 0},
        // INC and DEC: numbers and dates; 16-bit overflow widens.
        {"n = 1\nd = {12/31/1999}\nINC n, d\nDEC n\n?? n, d", "5:1|7:01/01/00", 0},
        {"n = 32767\nINC n\n?? n", "8:32768.00", 0},
        {"DECLARE a[2]\na(2) = 1.5\nINC a(2)\n?? a(2)", "8:2.50", 0},
        {"s = 'a'\nINC s", "", 3},
        {"INC missing", "", 2},
        // RELEASE: named, a missing name is no fault, the value is gone.
        {"x = 1\ny = 2\nRELEASE x, nothere\n?? y", "5:2", 0},
        {"x = 1\nRELEASE x\n?? x", "", 2},
        // A callee that releases older variables still loses its own privates
        // on return; what it restores is its own too, unless saved public.
        {"a = 1\nb = 2\nDO p\n?? a\n?? y\nPROCEDURE p\nRELEASE b\nPRIVATE y\nRETURN", "5:1", 2},
        {"PUBLIC g\nh = 1\nSAVE TO v\nDO p\n?? g\n?? h\nPROCEDURE p\nRESTORE FROM v\nRETURN",
         "6:.F.", 2},
        // Alias prefix of the memory variables.
        {"m->x = 4\n?? x, m->x", "5:4|5:4", 0},
        {"x = 4\n?? m->x", "5:4", 0},
        {"a->x = 1", "", 166},
        // A name made at run time is upper-cased like the compiler's names.
        {"v = 'gr\xFCn'\n&v = 1\n?? gr\xFCn", "5:1", 0},
        // Blanks around a run-time name are no part of it; no name at all is
        // no reference.
        {"v = ' m->abc  '\nSTORE 3 TO &v\n?? abc", "5:3", 0},
        {"v = '  '\n&v = 1", "", 72},
        {"v = 'm->'\n&v = 1", "", 72},
    };
    for (const Case& c : cases) {
        MemFixture f;
        EXPECT_EQ(f.RunSource(c.source), c.error) << c.source;
        EXPECT_EQ(f.Said(), c.said) << c.source;
    }
}

TEST(MemoryVariables, ReleaseAllLikeAndExcept) {
    struct Case {
        std::string release;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"RELEASE ALL", {}},
        {"RELEASE ALL LIKE a*", {"BX:5:17:0"}},
        {"RELEASE ALL LIKE a?", {"ALPHA:5:17:0", "BX:5:17:0"}},
        {"RELEASE ALL EXCEPT a*", {"A1:5:17:0", "ALPHA:5:17:0", "A2:5:17:0"}},
        {"RELEASE ALL EXCEPT ?X", {"BX:5:17:0"}},
        {"PUBLIC pub\npub = 1\nCLEAR MEMORY", {}},
        {"v = 'alpha'\nRELEASE &v, bx, v", {"A1:5:17:0", "A2:5:17:0"}},
    };
    for (const Case& c : cases) {
        MemFixture f;
        EXPECT_EQ(f.RunSource("a1 = 1\nalpha = 1\nbx = 1\na2 = 1\n" + c.release), 0);
        EXPECT_EQ(f.Variables(), c.left) << c.release;
    }
}

// Inside a procedure RELEASE ALL takes the private variables the procedure
// made, never its callers' nor public ones. Shown as TYPE() of A1 (the
// caller's), PA (public), A2, B2 (the procedure's), PB (made public in it),
// inside and after the procedure; a name that names nothing gives C.
TEST(MemoryVariables, ReleaseAllInAProcedureKeepsTheCallersVariables) {
    struct Case {
        std::string release, inside, after;
    };
    const Case cases[] = {
        {"RELEASE ALL", "NLCCL", "NLL"},
        {"RELEASE ALL LIKE a*", "NLCNL", "NLL"},
        {"RELEASE ALL EXCEPT a*", "NLNCL", "NLL"},
        {"RELEASE ALL LIKE p*", "NLNNL", "NLL"},
        // One level down: the procedure in between keeps what it made.
        {"DO q", "NLNNL", "NLL"},
        // So does a function called in an expression.
        {"z = f()", "NLNNL", "NLL"},
    };
    const std::string show = "\n?? TYPE('a1') + TYPE('pa') + TYPE('a2') + TYPE('b2') + TYPE('pb')";
    for (const Case& c : cases) {
        MemFixture f;
        EXPECT_EQ(f.RunSource("a1 = 1\nPUBLIC pa\nDO p\n?? TYPE('a1') + TYPE('pa') + TYPE('pb')\n"
                              "QUIT\nPROCEDURE p\nPRIVATE a2, b2\na2 = 2\nb2 = 2\nPUBLIC pb\n" +
                              c.release + show +
                              "\nRETURN\nPROCEDURE q\nRELEASE ALL\nRETURN\n"
                              "FUNCTION f\nRELEASE ALL\nRETURN 0"),
                  0)
            << c.release;
        EXPECT_EQ(f.Said(), "9:" + c.inside + "|9:" + c.after) << c.release;
    }
    // At the top level it is every variable, public ones too.
    MemFixture f;
    EXPECT_EQ(f.RunSource("a1 = 1\nPUBLIC pa\nRELEASE ALL\n?? TYPE('a1') + TYPE('pa')"), 0);
    EXPECT_EQ(f.Said(), "9:CC");
}

TEST(MemoryVariables, PrivateShadowsUntilReleased) {
    MemFixture f;
    EXPECT_EQ(f.RunSource("x = 'outer'\nPRIVATE x\nx = 'inner'\n?? x\nRELEASE x\n?? x"), 0);
    EXPECT_EQ(f.Said(), "9:inner|9:outer");
}

// Operand forms velc does not write: DECLARE that leaves an array alone, and
// PUBLIC of a name reference.
TEST(MemoryVariables, HandlerOperands) {
    struct Case {
        bool keepArray;
        std::vector<uint16_t> declare;
        int error;
    };
    const uint16_t a = 0;
    const Case cases[] = {
        {true, {op::PushRef, a, op::PushInt, 9, op::SetMod1, 1, op::SetMod2, 1, op::Declare}, 0},
        {false, {op::PushRef, a, op::PushInt, 9, op::SetMod1, 1, op::Declare}, 144},
        {false, {op::PushNameRef, 'X', op::PushInt, 1, op::Public}, 139},
    };
    for (const Case& c : cases) {
        MemFixture f;
        OverlayBuilder b;
        b.Symbol("A");
        b.Statement({op::PushRef, a, op::PushInt, 3, op::SetMod1, 1, op::Declare});
        b.Statement({op::PushInt, 1, op::PushRef, a, op::PushInt, 5, op::SetMod1, 1, op::Assign});
        b.Statement(c.declare);
        b.Statement({op::PushInt, 1, op::PushVar, a, op::Say});
        b.End();
        f.Run(b);
        EXPECT_EQ(f.rt.err.lastError, c.error);
        EXPECT_EQ(f.Said(), c.error ? "" : "5:5");
        if (c.keepArray) {
            EXPECT_EQ(f.Variables(), (std::vector<std::string>{"A:13:3:0"}));
        }
    }
}

// --- Name resolution follows the scope -------------------------------------------------

// One name read before and after a change of scope: each read sees the
// variable the name means at that moment, however it was read before (a
// symbol's binding, the fast path's, a macro's text).
TEST(MemoryVariables, NamesFollowTheScope) {
    struct Case {
        std::string source, said;
    };
    const Case cases[] = {
        // PRIVATE in a procedure, and the return from it.
        {"x = 1\n?? m->x\nDO p\n?? m->x\nQUIT\nPROCEDURE p\nPRIVATE x\nx = 2\n?? m->x\n"
         "?? x\nRETURN",
         "5:1|5:2|5:2|5:1"},
        // The same through a macro's text.
        {"x = 1\nv = 'm->x'\n?? &v\nDO p\n?? &v\nQUIT\nPROCEDURE p\nPRIVATE x\nx = 2\n"
         "?? &v\nRETURN",
         "5:1|5:2|5:1"},
        // One statement run under two scopes (its translation binds once per scope).
        {"x = 1\nDO q\nDO p\nDO q\nQUIT\nPROCEDURE p\nPRIVATE x\nx = 2\nDO q\nRETURN\n"
         "PROCEDURE q\n?? m->x, x + 0\nRETURN",
         "5:1|5:1|5:2|5:2|5:1|5:1"},
        // A parameter that shadows the caller's name.
        {"x = 1\nDO q\nDO p WITH 5\nDO q\nQUIT\nPROCEDURE p\nPARAMETERS x\nDO q\nRETURN\n"
         "PROCEDURE q\n?? m->x\nRETURN",
         "5:1|5:5|5:1"},
        // Stores through a binding made under another scope.
        {"x = 1\nDO q\nDO p\n?? x\nQUIT\nPROCEDURE p\nPRIVATE x\nx = 100\nDO q\n?? x\n"
         "RETURN\nPROCEDURE q\nm->x = m->x + 10\nRETURN",
         "5:110|5:11"},
        // PUBLIC and RELEASE between two reads.
        {"x = 1\n?? m->x\nPUBLIC x\n?? m->x", "5:1|6:.F."},
        {"x = 1\nPRIVATE x\nx = 2\n?? m->x, x\nRELEASE x\n?? m->x, x", "5:2|5:2|5:1|5:1"},
        {"x = 1\nv = 'x'\n?? &v\nRELEASE x\nx = 'new'\n?? &v, m->x", "5:1|9:new|9:new"},
        // A name looked up as text before it names anything.
        {"v = 'nx'\n?? TYPE(v)\nnx = 2\n?? TYPE(v), &v", "9:C|9:N|5:2"},
    };
    for (const Case& c : cases) {
        MemFixture f;
        EXPECT_EQ(f.RunSource(c.source), 0) << c.source;
        EXPECT_EQ(f.Said(), c.said) << c.source;
    }
}

// DO of another overlay file: the files' symbol tables differ (the names are
// listed in other orders), the variables are shared by name.
TEST(MemoryVariables, OverlayFilesShareVariablesByName) {
    struct Case {
        std::string main, sb, said;
        int error;
    };
    const Case cases[] = {
        {"a = 1\ny = 5\nDO SB\n?? y", "?? y\ny = y + 1", "5:5|5:6", 0},
        {"PUBLIC y\ny = 3\nDO SB\n?? y, m->y", "PRIVATE y\ny = 4\n?? y, m->y", "5:4|5:4|5:3|5:3",
         0},
        // A reference goes as the variable it names, a text as a copy of itself.
        {"a = 1\ny = 1\nDO SB WITH 'a' + 'b', y, a\n?? y", "PARAMETERS s, n, k\n?? s, k\nn = 2",
         "9:ab|5:1|5:2", 0},
        {"DO SB WITH nosuch", "PARAMETERS p", "", 2},
        // ON ERROR procedures belong to their file: the called one starts without.
        {"ON ERROR DO h\nDO SB\n?? 'back'\nx = nosuch\n?? 'end'\nPROCEDURE h\n?? 'h'\nRETURN",
         "ON ERROR DO hs\nx = nosuch\n?? 'sb'\nPROCEDURE hs\n?? 'hs'\nRETURN",
         "9:hs|9:sb|9:back|9:h|9:end", 2},
        {"ON ERROR DO h\nDO SB\nPROCEDURE h\n?? 'h'\nRETURN", "x = nosuch", "", 2},
        // What the called file leaves on the stack does not pile up in the caller.
        {"i = 0\nDO WHILE i < 300\ni = i + 1\nDO SB WITH i, 'x'\nENDDO\n?? i", "RETURN 9", "5:300",
         0},
    };
    for (const Case& c : cases) {
        MemFixture f;
        f.WriteOverlay("SB", c.sb);
        f.WriteOverlay("T", c.main);
        f.rt.err.lastError = 0;
        f.RunImage(f.ReadFile("T.VLO"));
        EXPECT_EQ(f.rt.err.lastError, c.error) << c.main;
        EXPECT_EQ(f.Said(), c.said) << c.main;
    }
}

// --- The area: slots, compaction, the text store ------------------------------------

TEST(MemoryVariables, FullAreaReusesReleasedSlotsThenFails) {
    MemFixture f;
    f.rt.vars.Allocate(4, 256);
    // The fourth slot is freed by RELEASE in the middle; a later one takes it.
    EXPECT_EQ(f.RunSource("a = 1\nb = 2\nc = 3\nd = 4\nRELEASE b\ne = 5\n?? a, c, d, e"), 0);
    EXPECT_EQ(f.Said(), "5:1|5:3|5:4|5:5");
    EXPECT_EQ(f.RunSource("g = 6"), 114);
}

TEST(MemoryVariables, CompactionKeepsCachesAndMarks) {
    MemFixture f;
    f.rt.vars.Allocate(3, 256);
    ASSERT_EQ(f.RunSource("a = 1\nb = 2\nRELEASE a"), 0);
    // Slot 0 is released, b sits in slot 1; the next program's mark is slot 2.
    // The same symbol order: a program sees variables bound to its own indexes.
    f.output.clear();
    ASSERT_EQ(f.RunSource("IF .F.\na = 0\nb = 0\nENDIF\nc = 3\nd = 4\n?? b, c, d"), 0);
    EXPECT_EQ(f.Said(), "5:2|5:3|5:4");
    EXPECT_EQ(f.rt.program->variableMark, 1);  // b moved down to slot 0
}

// A by-reference parameter made when the area is full: compaction moves the
// caller's variable under the Pointer about to be aimed at it.
TEST(MemoryVariables, CompactionForAParameterKeepsItsTarget) {
    MemFixture f;
    f.rt.vars.Allocate(3, 256);
    EXPECT_EQ(f.RunSource("a = 1\nb = 2\nRELEASE a\nc = 3\nDO p WITH @c\n?? c\n"
                          "PROCEDURE p\nPARAMETERS q\nq = 9\nRETURN"),
              0);
    EXPECT_EQ(f.Said(), "5:9");
}

// References on the value stack while the parameters that take them fill a
// full area: the compaction that makes room must not move the variables
// under them. The area holds exactly the variables made before the call,
// two of them released.
TEST(MemoryVariables, ReferencesSurviveACompaction) {
    struct Case {
        int capacity;  // the parameter that compacts: the first (7) or the second (8) bound
        std::string call, said;
    };
    const Case cases[] = {
        {7, "?? f2(@&vx, @&vy)", "5:0|5:30|5:400|5:5"},
        {8, "?? f3(@&vx, @&vy, @e[2])", "5:0|5:30|5:400|5:5000"},
        {8, "?? f3(@e[2], @&vy, @&vx)", "5:0|5:3000|5:400|5:50"},
        {8, "DO p WITH @&vx, @&vy, 7\n?? 0", "5:0|5:30|5:400|5:5"},
    };
    for (const Case& c : cases) {
        MemFixture f;
        f.rt.vars.Allocate(c.capacity, 256);
        EXPECT_EQ(f.RunSource("a = 1\nb = 2\ncx = 3\ncy = 4\nvx = 'cx'\nvy = 'cy'\n"
                              "DECLARE e[2]\ne[2] = 5\nRELEASE a, b\n" +
                              c.call +
                              "\n?? cx, cy, e[2]\nQUIT\n"
                              "FUNCTION f2\nPARAMETERS p, q\np = p * 10\nq = q * 100\nRETURN 0\n"
                              "FUNCTION f3\nPARAMETERS p, q, r\np = p * 10\nq = q * 100\n"
                              "r = r * 1000\nRETURN 0\n"
                              "PROCEDURE p\nPARAMETERS p, q, r\np = p * 10\nq = q * 100\n"
                              "r = r * 1000\nRETURN"),
                  0)
            << c.call;
        EXPECT_EQ(f.Said(), c.said) << c.call;
    }
}

TEST(MemoryVariables, TextStore) {
    struct Case {
        std::string source;
        std::string said;
        int error;
    };
    const std::string s20(20, 'x'), s30(30, 'y'), s32(32, 'z'), s40(40, 'w');
    const Case cases[] = {
        // A replaced text is garbage that compaction gives back.
        {"a = '" + s20 + "'\na = '" + s30 + "'\na = '" + s32 + "'\n?? a", "9:" + s32, 0},
        // Element texts survive a compaction.
        {"DECLARE e[2]\ne(1) = 'keep'\nt = '" + s30 + "'\nt = '" + s40 + "'\n?? e(1), t",
         "9:keep|9:" + s40, 0},
        {"a = '" + s30 + "'\nb = '" + s30 + "'", "", 9},
    };
    for (const Case& c : cases) {
        MemFixture f;
        f.rt.vars.Allocate(8, 56);
        EXPECT_EQ(f.RunSource(c.source), c.error) << c.source;
        EXPECT_EQ(f.Said(), c.said) << c.source;
    }
}

// Pointers (parameters by reference) to a variable and to an element.
TEST(MemoryVariables, PointersAndRelease) {
    MemFixture f;
    ASSERT_EQ(f.RunSource("x = 1\nDECLARE a[2]"), 0);
    Descriptor* x = FindByName(f.rt, "X");
    Descriptor* a = FindByName(f.rt, "A");
    Descriptor* p = f.rt.vars.Create(f.rt, "P", -1);
    p->type = kPointer;
    p->data = x;
    Descriptor* q = f.rt.vars.Create(f.rt, "Q", -1);
    q->type = kPointer;
    q->data = static_cast<Descriptor*>(a->data) + 1;
    f.output.clear();
    // (Each program lists X and A first: variables are bound to symbol indexes.)
    EXPECT_EQ(f.RunSource("IF .F.\nx = 0\na = 0\nENDIF\np = 5\nq = 'e'\n?? x, a[2]"), 0);
    EXPECT_EQ(f.Said(), "5:5|9:e");
    EXPECT_EQ(f.RunSource("RELEASE q"), 99);
    // Releasing a target leaves no Pointer at freed memory.
    EXPECT_EQ(f.RunSource("RELEASE x, a"), 0);
    EXPECT_EQ(p->type, kNotInit);
    EXPECT_EQ(q->type, kNotInit);
}

// Releases take single nodes out of the name tree: after any mix of
// creations (many of one name) and releases, each name finds its newest
// live variable, as a plain scan of the slots does.
TEST(MemoryVariables, TreeFindsTheNewestAfterReleases) {
    MemFixture f;
    const char* names[] = {"A", "B", "C", "KUNDE", "KUNDE2", "Z"};
    std::vector<Descriptor*> live;
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) { return (seed = seed * 1103515245u + 12345u) / 65536u % n; };
    for (int step = 0; step < 2000; ++step) {
        if (live.size() < 40 && next(3) != 0) {
            live.push_back(f.rt.vars.Create(f.rt, names[next(6)], -1));
        } else if (!live.empty()) {
            size_t k = next(uint32_t(live.size()));
            f.rt.vars.Release(f.rt, live[k]);
            live.erase(live.begin() + long(k));
            f.rt.vars.Settle(f.rt);
        }
        for (const char* name : names) {
            Descriptor* newest = nullptr;
            for (Descriptor* d : live)
                if (d->Name() == name) newest = d;  // live is in creation order
            ASSERT_EQ(f.rt.vars.Find(name, -1, nullptr), newest) << name << " at step " << step;
        }
    }
}

TEST(MemoryVariables, FindByNameTakesTheAliasPrefix) {
    MemFixture f;
    ASSERT_EQ(f.RunSource("longvariablename = 1"), 0);
    EXPECT_NE(FindByName(f.rt, "longvariab"), nullptr);
    EXPECT_EQ(FindByName(f.rt, "LONGVARIABLEXYZ"), FindByName(f.rt, "longvariab"));
    EXPECT_EQ(FindByName(f.rt, "m->longvariab"), FindByName(f.rt, "longvariab"));
    EXPECT_EQ(FindByName(f.rt, "B->longvariab"), nullptr);
}

// --- SAVE TO and RESTORE FROM --------------------------------------------------------

const char* const kEveryType =
    "c = 'Wort mit Blank '\nempty = ''\nn = 12.345\nk = -7\nd = {02/29/2024}\n"
    "blank = {}\nt = .T.\nf = .F.\nw = 1 / 3\nbig = 123456789012345678\n";

TEST(MemoryVariables, SaveRestoreRoundTrip) {
    MemFixture f;
    ASSERT_EQ(f.RunSource(std::string(kEveryType) + "SAVE TO vars"), 0);
    std::vector<std::string> before = f.Variables();
    std::vector<std::string> values;
    for (int i = 0; i < f.rt.vars.Count(); ++i)
        values.push_back(ValueText(f.rt, f.rt.vars.Slot(i)));
    ASSERT_EQ(f.RunSource("RESTORE FROM vars"), 0);
    EXPECT_EQ(f.Variables(), before);
    for (int i = 0; i < f.rt.vars.Count(); ++i)
        EXPECT_EQ(ValueText(f.rt, f.rt.vars.Slot(i)), values[size_t(i)]) << i;
    f.output.clear();
    // Numbers come back whole, not only to their shown decimals or width.
    ASSERT_EQ(f.RunSource("?? c + '|', n, k, d, blank, t, f, w * 3 = 1, big / 1000000000000000"),
              0);
    EXPECT_EQ(f.Said(),
              "9:Wort mit Blank ||8:12.35|5:-7|7:02/29/24|7:/  /  |6:.T.|6:.F.|6:.T.|8:123.46");
}

TEST(MemoryVariables, SaveWritesTheMemFormat) {
    MemFixture f;
    ASSERT_EQ(f.RunSource("ab = 'xy'\nt = .T.\nSAVE TO out"), 0);
    std::vector<uint8_t> file = f.ReadFile("out.MEM");
    ASSERT_EQ(file.size(), 4u + 44 + 2 + 44 + 1 + 2);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4),
              (std::vector<uint8_t>{0x0F, 0xFF, 0xFF, 0xFF}));
    const uint8_t* r = file.data() + 4;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r)), "AB");
    EXPECT_EQ(r[11], kCharacter);
    EXPECT_EQ(r[12] | r[13] << 8, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 44), 2), "xy");
    EXPECT_EQ(r[46 + 11], kLogical);
    EXPECT_EQ(r[46 + 44], 'T');
    EXPECT_EQ(file[file.size() - 2] | file[file.size() - 1], 0);
}

TEST(MemoryVariables, SaveSelectsWithLikeAndExcept) {
    struct Case {
        std::string save;
        std::vector<std::string> restored;
    };
    const Case cases[] = {
        {"SAVE TO v", {"AA:5:17:0", "AB:5:17:0", "B:5:17:0"}},
        {"SAVE TO v ALL LIKE a*", {"AA:5:17:0", "AB:5:17:0"}},
        {"SAVE TO v ALL EXCEPT a*", {"B:5:17:0"}},
    };
    for (const Case& c : cases) {
        MemFixture f;
        ASSERT_EQ(f.RunSource("aa = 1\nab = 2\nb = 3\nDECLARE arr[2]\n" + c.save), 0);
        ASSERT_EQ(f.RunSource("RESTORE FROM v"), 0);
        EXPECT_EQ(f.Variables(), c.restored) << c.save;
    }
}

TEST(MemoryVariables, RestoreAdditiveKeepsOtherVariables) {
    MemFixture f;
    ASSERT_EQ(f.RunSource("x = 1\nSAVE TO v\nRELEASE ALL\nother = 2"), 0);
    ASSERT_EQ(f.RunSource("RESTORE FROM v ADDITIVE"), 0);
    EXPECT_EQ(f.Variables(), (std::vector<std::string>{"OTHER:5:17:0", "X:5:17:0"}));
    ASSERT_EQ(f.RunSource("RESTORE FROM v"), 0);
    EXPECT_EQ(f.Variables(), (std::vector<std::string>{"X:5:17:0"}));
}

TEST(MemoryVariables, RestoreOfABadFileChangesNothing) {
    MemFixture good;
    ASSERT_EQ(good.RunSource("c = 'abc'\nSAVE TO v"), 0);
    const std::vector<uint8_t> file = good.ReadFile("v.MEM");
    auto cut = [&](size_t n) { return std::vector<uint8_t>(file.begin(), file.begin() + n); };
    auto with = [&](size_t at, uint8_t b) {
        std::vector<uint8_t> v = file;
        v[at] = b;
        return v;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int error;
    };
    const Case cases[] = {
        {"foreign header", with(0, 0x03), 70},
        {"empty file", {}, 70},
        {"record cut short", cut(4 + 20), 70},
        {"value cut short", cut(4 + 44 + 1), 70},
        {"no end marker", cut(4 + 44 + 3), 70},
        {"unknown type", with(4 + 11, 13), 70},
        {"text longer than a value", with(4 + 13, 0x10), 70},
    };
    for (const Case& c : cases) {
        MemFixture f;
        f.Write("BAD.MEM", c.bytes);
        EXPECT_EQ(f.RunSource("keep = 1\nRESTORE FROM bad"), c.error) << c.what;
        EXPECT_EQ(f.Variables(), (std::vector<std::string>{"KEEP:5:17:0"})) << c.what;
    }
    MemFixture f;
    EXPECT_EQ(f.RunSource("RESTORE FROM nosuch"), 79);
    EXPECT_EQ(f.RunSource("x = 1\nSAVE TO /no-such-directory/v"), 86);
}

// --- DISPLAY MEMORY -------------------------------------------------------------------

TEST(MemoryVariables, DisplayMemoryListing) {
    MemFixture f;
    ASSERT_EQ(f.RunSource("PUBLIC velmar\ngone = 1\ns = 'Text'\nRELEASE gone\nn = 12.5\n"
                          "DECLARE a[3, 2]\nlong = '" +
                          std::string(210, '-') + "'\nd = {}\nDISPLAY MEMORY"),
              0);
    EXPECT_EQ(f.host.console,
              "\r\nVar     Feldname  Typ            Breite   Dez   Inhalt"
              "\r\n1       VELMAR      Logical             1     0  T                        "
              "\r\n3       S           Character           4     0  Text                     "
              "\r\n4       N           Numeric            17     2              12.50        "
              "\r\n5       A           Array               3     2                           "
              "\r\n6       LONG        Character         210     0  Zu gro\xDF                  "
              "\r\n7       D           Date                8     0                           "
              "\nTotal of strings ......   -214-.\n\n\n");
}

// --- velc forms -------------------------------------------------------------------------

TEST(MemoryVariables, CompiledForms) {
    struct Case {
        std::string source, listing;
    };
    const Case cases[] = {
        {"PUBLIC a, b", "PUSHREF 0 (A)  PUSHREF 1 (B)  INT 2  PUBLIC"},
        {"PRIVATE a", "PUSHREF 0 (A)  INT 1  PRIVATE"},
        {"RELEASE a, b", "PUSHREF 0 (A)  PUSHREF 1 (B)  INT 2  RELEASE"},
        {"RELEASE ALL", "MOD1 1  RELEASEALL"},
        {"RELEASE ALL LIKE x*", "CHARCONST 2 \"X*\"  MOD1 2  RELEASEALL"},
        {"RELE ALL EXCEPT a?b", "CHARCONST 2 \"A?B\"  MOD1 3  RELEASEALL"},
        {"DECLARE a[5]", "PUSHREF 0 (A)  INT 5  MOD1 1  DECLARE"},
        {"DECLARE a[2, n + 1]", "PUSHREF 0 (A)  INT 2  PUSHVAR 1 (N)  INT 1  ADD  MOD1 2  DECLARE"},
        {"DECLARE a(2, 3)", "PUSHREF 0 (A)  INT 2  INT 3  MOD1 2  DECLARE"},
        {"a[2, 3] = b[1]",
         "INT 2  INT 3  MARK ELEM 2  PUSHREF 0 (A)  INT 1  MARK SUBS 1  PUSHVAR 1 (B)  MOD1 1  "
         "ASSIGN"},
        {"INC a, b(2)", "PUSHREF 0 (A)  INT 2  MARK ELEM 1  PUSHREF 1 (B)  MOD1 2  INC"},
        {"DEC n", "PUSHREF 0 (N)  MOD1 1  DEC"},
        {"SAVE TO vars", "CHARCONST 2 \"vars\"  FILEMEM  MOD1 0  SAVE"},
        {"SAVE TO (f) ALL LIKE a*", "PUSHVAR 0 (F)  FILEMEM  CHARCONST 4 \"A*\"  MOD1 2  SAVE"},
        {"SAVE TO 'c:\\x.mem' ALL EXCEPT b",
         "CHARCONST 2 \"c:\\\\x.mem\"  FILEMEM  CHARCONST 11 \"B\"  MOD1 3  SAVE"},
        // A macro names the file with its text, not with the value of that text.
        {"SAVE TO &f", "PUSHVAR 0 (F)  FILEMEM  MOD1 0  SAVE"},
        {"RESTORE FROM &f + 'x'",
         "PUSHVAR 0 (F)  MACRO  CHARCONST 4 \"x\"  CONCAT  FILEMEM  MOD1 0  RESTORE"},
        {"RESTORE FROM vars", "CHARCONST 2 \"vars\"  FILEMEM  MOD1 0  RESTORE"},
        {"REST FROM vars ADDITIVE", "CHARCONST 2 \"vars\"  FILEMEM  MOD1 1  RESTORE"},
        {"DISPLAY MEMORY", "MOD1 0  DISPMEMORY"},
        {"LIST MEMORY TO PRINT", "MOD1 16  DISPMEMORY"},
    };
    for (const Case& c : cases) {
        Diagnostics diags;
        Compiler compiler(diags);
        compiler.CompileFile({"T.PRG", "T", SplitStatements(c.source)});
        std::vector<uint8_t> image = compiler.Finish();
        ASSERT_EQ(diags.Format(), "") << c.source;
        std::string out, error;
        ASSERT_TRUE(ListOverlay(image, out, error)) << error;
        EXPECT_NE(out.find("LINE 1  " + c.listing + "  END"), std::string::npos) << c.source << "\n"
                                                                                 << out;
    }
}

TEST(MemoryVariables, CompileDiagnostics) {
    struct Case {
        std::string source, diagnostics;
    };
    const Case cases[] = {
        {"SAVE vars", "T.PRG:1:6: expected TO before 'vars'\n"},
        {"SAVE TO v ALL", "T.PRG:1:14: expected LIKE or EXCEPT\n"},
        {"RESTORE vars", "T.PRG:1:9: expected FROM before 'vars'\n"},
        {"DECLARE a", "T.PRG:1:10: expected '[' with the dimensions\n"},
        {"DECLARE a[2 3]", "T.PRG:1:13: missing ']' after the subscripts\n"},
        {"x = a[1 2]", "T.PRG:1:9: missing ']' after the subscripts\n"},
        {"DECLARE a['x']", "T.PRG:1:11: type mismatch: Character where Numeric is needed\n"},
        {"RELEASE ALL LIKE", "T.PRG:1:17: expected a skeleton\n"},
        {"CLEAR FIELDS", "T.PRG:1:1: CLEAR FIELDS is not supported yet\n"},
        {"PUBLIC a(1)", "T.PRG:1:9: unexpected '('\n"},
    };
    for (const Case& c : cases) {
        Diagnostics diags;
        Compiler compiler(diags);
        compiler.CompileFile({"T.PRG", "T", SplitStatements(c.source)});
        compiler.Finish();
        EXPECT_EQ(diags.Format(), c.diagnostics) << c.source;
    }
}

}  // namespace
}  // namespace vel::test
