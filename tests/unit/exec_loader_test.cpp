// Loading overlay files, well-formed and malformed: a bad file ends with its
// file error or error 44, never with a crash or a read outside the record.
#include <gtest/gtest.h>

#include "lang/opcodes.h"
#include "lang/overlay_format.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

namespace ov = overlay;

// The smallest good program: one statement that says 7, then the end of the program. Its code is 7
// words: count 5, PushInt, 7, Say, the end mark, then 2 and kEndProgram. It is returned by value,
// so a test can add procedures to its own builder or damage its own image.
OverlayBuilder Hello() {
    OverlayBuilder b;
    b.Statement({op::PushInt, 7, op::Say});
    b.End();
    return b;
}

TEST(Loader, BothMagicsLoadAlike) {
    for (uint16_t magic : {ov::kMagic, ov::kMagicAlt}) {
        ExecFixture fx;
        // The recorded "5:7" is the value's type number, 5 for a pushed Integer, and its text.
        EXPECT_EQ(fx.RunImage(Hello().Image(magic)), 0);
        EXPECT_EQ(fx.output, std::vector<std::string>{"5:7"});
    }
}

TEST(Loader, NameWithoutExtensionGetsVlo) {
    ExecFixture fx;
    fx.Write("PROG.VLO", Hello().Image());
    // LoadOverlay only loads here and nothing runs. PROG has no extension and becomes PROG.VLO,
    // while PROG.XYZ keeps its own, so the existing PROG.VLO does not stand in for it.
    EXPECT_EQ(LoadOverlay(fx.rt, (fx.dir / "PROG").string()), 0);
    EXPECT_EQ(LoadOverlay(fx.rt, (fx.dir / "PROG.XYZ").string()), 79);
}

TEST(Loader, ProceduresAreFoundByNameAndKind) {
    ExecFixture fx;
    OverlayBuilder b = Hello();
    b.Procedure("SHOW", 0, 0);  // entry 0: never found
    b.Procedure("CALC", 2, 1);
    fx.Write("P.VLO", b.Image());
    ASSERT_EQ(LoadOverlay(fx.rt, (fx.dir / "P.VLO").string()), 0);
    // A hit returns the procedure's entry position, here 2, and 0 means not found. The kind must
    // match as well as the name: CALC was added with kind 1, so asking for kind 0 misses it.
    EXPECT_EQ(FindProcedure(fx.rt, "CALC", 1), 2);
    EXPECT_EQ(FindProcedure(fx.rt, "CALC", 0), 0);
    EXPECT_EQ(FindProcedure(fx.rt, "SHOW", 0), 0);
}

TEST(Loader, CommandLineIsCutTo24Characters) {
    ExecFixture fx;
    // The 26 letters lose Y and Z, and the extension is added after the cut, so the file name may
    // be longer than 24 characters. programName keeps the cut name without extension or directory.
    std::string name = ChooseOverlayName(fx.rt, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(name, "ABCDEFGHIJKLMNOPQRSTUVWX.VLO");
    EXPECT_EQ(fx.rt.programName, "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(ChooseOverlayName(fx.rt, "demo.prg"), "demo.prg");
    // A directory in front of the name does not count against the 24 characters.
    EXPECT_EQ(ChooseOverlayName(fx.rt, "/home/someone/projects/velmar/out/DEMO.VLO"),
              "/home/someone/projects/velmar/out/DEMO.VLO");
    EXPECT_EQ(ChooseOverlayName(fx.rt, "/tmp/ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
              "/tmp/ABCDEFGHIJKLMNOPQRSTUVWX.VLO");
    EXPECT_EQ(fx.rt.programName, "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(ChooseOverlayName(fx.rt, ""), "");
    EXPECT_EQ(BoundOverlayName(), "");
    EXPECT_EQ(UnboundMarker(), ".@@$$$@@.");
}

// Each case damages a good image; the run must end with the expected error.
struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    int fileError;  // shown in the file error box (0: none)
    int runError;   // raised while running (0: none)
};

TEST(Loader, MalformedFilesEndWithTheirError) {
    // The inner lambda copies the offset and the value, because it is called from the table long
    // after set16 has returned.
    auto set16 = [](size_t at, uint16_t v) {
        return [=](std::vector<uint8_t>& img) { ov::Put16(img.data() + at, v); };
    };
    auto set32 = [](size_t at, uint32_t v) {
        return [=](std::vector<uint8_t>& img) { ov::Put32(img.data() + at, v); };
    };
    // Apart from the shortened file, each case changes header fields only and leaves the code
    // intact. The code offset is a 16-bit field, and 0x8000 is -32768 when read as signed. A case
    // with file error 0 is still expected to fail, but no box text is checked for it.
    const Damage cases[] = {
        {"short header", [](std::vector<uint8_t>& img) { img.resize(20); }, 43, 0},
        {"wrong magic", set16(ov::kOffMagic, 0x1234), 135, 0},
        {"pool outside", set32(ov::kOffPool, 0x7FFF0000), 135, 0},
        {"symbols outside", set32(ov::kOffSymbols, 0x7FFF0000), 109, 0},
        {"symbol count too large", set16(ov::kOffSymbolCount, 5000), 109, 0},
        {"procedures outside",
         [&](std::vector<uint8_t>& img) {
             // Hello has no procedures, so the count is raised along with the offset to give the
             // table entries that lie outside the file.
             ov::Put16(img.data() + ov::kOffProcedureCount, 3);
             ov::Put32(img.data() + ov::kOffProcedures, 0x7FFF0000);
         },
         101, 0},
        {"externals outside",
         [&](std::vector<uint8_t>& img) { ov::Put16(img.data() + ov::kOffExternalCount, 9); }, 101,
         0},
        {"code size past the file", set32(ov::kOffCodeSize, 0x00FFFFFF), 0, 0},
        {"negative code offset", set16(ov::kOffCode, 0x8000), 135, 0},
    };
    for (const Damage& d : cases) {
        // A fresh fixture and a fresh image for each case keep boxes, output and damage from
        // carrying over to the next one.
        ExecFixture fx;
        std::vector<uint8_t> img = Hello().Image();
        d.apply(img);
        EXPECT_EQ(fx.RunImage(img), 1) << d.what;
        // No output shows that the file was refused before its first statement could say 7.
        EXPECT_TRUE(fx.output.empty()) << d.what;
        if (d.fileError) {
            // This has to be an ASSERT, since the next check reads boxes[0].
            ASSERT_FALSE(fx.host.boxes.empty()) << d.what;
            EXPECT_NE(fx.host.boxes[0].find("Fehler " + std::to_string(d.fileError)),
                      std::string::npos)
                << d.what << ": " << fx.host.boxes[0];
        }
        EXPECT_NE(fx.host.console.find("Die Overlay-Datei"), std::string::npos) << d.what;
    }
}

TEST(Loader, MalformedCodeRaises44) {
    // These images have a sound header, so the fault is met in the code itself. The builder adds
    // no symbols and an empty pool, which puts symbol 40 and even a number at pool offset 0 out of
    // range. Statement still writes a correct count: a lone PushInt without end mark gets count 2,
    // and its operand would be the word after the statement.
    struct Case {
        const char* what;
        std::vector<uint16_t> stmt;
        // False leaves out the closing 0xFFFE where it would hide the fault, for example by
        // serving as the missing operand of PushInt.
        bool endMark;
    } cases[] = {
        {"jump past the code", {op::PushInt, 900, op::Jump}, false},
        {"operand past the statement", {op::PushInt}, false},
        {"reserved op-code", {11}, true},
        {"op-code 84", {84}, true},
        {"statement op 200..499", {300}, true},
        {"symbol index out of range", {op::PushVar, 40, op::Say}, true},
        {"pool offset out of range", {op::PushCharConst, 60000, op::Say}, true},
        {"number constant past the pool", {op::PushNumConst, 0, op::Say}, true},
        {"unterminated inline text", {op::PushText, 0x4141, 0x4141}, false},
        {"embedded block longer than its statement", {op::PushBlock, 40, 0xFFFE, 0}, false},
        {"function code out of range", {op::CallFunction, 400}, true},
        {"unknown extended op-code", {556}, true},
        {"statement without end mark", {op::PushInt, 1, op::Say}, false},
    };
    for (const Case& c : cases) {
        ExecFixture fx;
        OverlayBuilder b;
        b.Statement(c.stmt, c.endMark);
        // A proper program end follows, so error 44 cannot come from running off the end of the
        // code.
        b.End();
        EXPECT_EQ(fx.Run(b), 1) << c.what;
        EXPECT_EQ(fx.rt.err.lastError, 44) << c.what;
    }
}

TEST(Loader, CountPastTheCodeEndRaises44) {
    ExecFixture fx;
    OverlayBuilder b;
    // The words are written directly because Statement works out the count itself and could not
    // produce a wrong one.
    b.Code() = {50, op::PushInt, 1};  // claims 50 words, the area has 3
    EXPECT_EQ(fx.Run(b), 1);
    EXPECT_EQ(fx.rt.err.lastError, 44);
    // A second fixture starts with its own error state, so the 44 left by the first run cannot
    // satisfy the last check.
    ExecFixture fx2;
    OverlayBuilder b2;
    b2.Code() = {0};  // a zero count would loop forever
    EXPECT_EQ(fx2.Run(b2), 1);
    EXPECT_EQ(fx2.rt.err.lastError, 44);
}

TEST(Loader, RunningOffTheEndRaises44) {
    ExecFixture fx;
    OverlayBuilder b;
    b.Statement({op::PushInt, 1, op::Say});  // no end-of-program statement
    EXPECT_EQ(fx.Run(b), 1);
    EXPECT_EQ(fx.rt.err.lastError, 44);
    // The statement before the missing end has already run, so its output stays; the error comes
    // only when the next statement is fetched.
    EXPECT_EQ(fx.output, std::vector<std::string>{"5:1"});
}

}  // namespace
}  // namespace vel::test

namespace vel::test {
namespace {

// DO NAME of another overlay file: op 577 finds no procedure and starts the file.
std::vector<uint16_t> DoFile(OverlayBuilder& b, const char* name) {
    return {op::SetMod3, 0, op::PushCharConst, b.Text(name), op::FindProc, op::Do};
}

TEST(Overlays, DoOfAnotherFileRunsItAndReturnsAfterTheCall) {
    ExecFixture fx;
    // DO gives a bare name, so the called file is looked up in the directory the fixture writes
    // to.
    fx.rt.defaultDirectory = fx.dir.string() + "/";
    OverlayBuilder sub;
    uint16_t v = sub.Symbol("INNER");
    sub.Statement({op::PushRef, v, op::PushInt, 7, op::SetMod1, 1, op::Assign});
    sub.Statement({op::PushVar, v, op::Say});
    sub.End();  // the end of a called file returns to the caller
    fx.Write("SUB.VLO", sub.Image());

    OverlayBuilder main;
    // Each file has its own symbol table, and the two INNER entries are linked by name only.
    // Without this symbol the main file could not ask for the variable that SUB created.
    uint16_t inner = main.Symbol("INNER");
    main.Statement({op::PushInt, 1, op::Say});
    main.Statement(DoFile(main, "SUB"));
    main.Statement({op::PushInt, 2, op::Say});
    main.Statement({op::PushVar, inner, op::Say});  // released on return: error 2
    main.End();
    EXPECT_EQ(fx.Run(main), 1);
    EXPECT_EQ(fx.output, (std::vector<std::string>{"5:1", "5:7", "5:2"}));
    EXPECT_EQ(fx.rt.err.lastError, 2);
    EXPECT_EQ(fx.rt.overlayDepth, 0);
}

TEST(Overlays, ReturnInACalledFileGoesBackToTheCaller) {
    ExecFixture fx;
    fx.rt.defaultDirectory = fx.dir.string() + "/";
    OverlayBuilder sub;
    sub.Statement({op::PushInt, 5, op::Say});
    // Return leaves the called file at once, so 6 is not said, and the caller goes on with its
    // next statement.
    sub.Statement({op::Return});
    sub.Statement({op::PushInt, 6, op::Say});
    sub.End();
    fx.Write("SUB.VLO", sub.Image());
    OverlayBuilder main;
    main.Statement(DoFile(main, "SUB"));
    main.Statement({op::PushInt, 9, op::Say});
    main.End();
    EXPECT_EQ(fx.Run(main), 0);
    EXPECT_EQ(fx.output, (std::vector<std::string>{"5:5", "5:9"}));
}

TEST(Overlays, TheTwentyFifthNestedCallRaises13) {
    ExecFixture fx;
    fx.rt.defaultDirectory = fx.dir.string() + "/";
    OverlayBuilder self;
    // Saying 1 before the call makes the output count the levels entered. The outermost run is
    // T.VLO with the same code, and each nested one is SELF.VLO.
    self.Statement({op::PushInt, 1, op::Say});
    self.Statement(DoFile(self, "SELF"));
    self.End();
    fx.Write("SELF.VLO", self.Image());
    EXPECT_EQ(fx.RunImage(self.Image()), 1);
    EXPECT_EQ(fx.rt.err.lastError, 13);
    EXPECT_EQ(fx.output.size(), 25u);  // the first file and 24 nested ones
}

TEST(Overlays, NeitherProcedureNorFileRaises133) {
    ExecFixture fx;
    fx.rt.defaultDirectory = fx.dir.string() + "/";
    OverlayBuilder main;
    main.Statement(DoFile(main, "NOWHERE"));
    main.End();
    EXPECT_EQ(fx.Run(main), 1);
    EXPECT_EQ(fx.rt.err.lastError, 133);
}

TEST(Overlays, ProcedureDoAndReturn) {
    // DO of a procedure of the same file: op 577 finds it, op 117 calls it.
    ExecFixture fx;
    OverlayBuilder b;
    // Text and Procedure each store their own copy of SHOW, at pool offsets 0 and 5, so the lookup
    // has to compare the names and not their offsets.
    uint16_t name = b.Text("SHOW");
    b.Statement({op::SetMod3, 0, op::PushCharConst, name, op::FindProc, op::Do});
    b.Statement({op::PushInt, 2, op::Say});
    // Quit keeps the main level from running on into the procedure body that follows it.
    b.Statement({op::Quit});
    // The entry is a word position: the statements before it take 8, 5 and 3 words, so it is 16.
    // The procedure can be registered afterwards because Image lays out the tables last.
    uint16_t entry = b.Statement({op::PushInt, 1, op::Say});
    b.Statement({op::Return});
    b.End();
    b.Procedure("SHOW", entry, 0);
    EXPECT_EQ(fx.Run(b), 0);
    EXPECT_EQ(fx.output, (std::vector<std::string>{"5:1", "5:2"}));
}

TEST(Overlays, SwitchDuringAProcedureCallRaises15) {
    ExecFixture fx;
    fx.rt.defaultDirectory = fx.dir.string() + "/";
    // SUB.VLO must exist, or the call would end with error 133 for a missing file and not with 15
    // for the switch.
    fx.Write("SUB.VLO", Hello().Image());
    OverlayBuilder b;
    uint16_t name = b.Text("PROC");
    b.Statement({op::SetMod3, 0, op::PushCharConst, name, op::FindProc, op::Do});
    b.Statement({op::Quit});
    uint16_t entry = b.Statement(DoFile(b, "SUB"));
    b.Statement({op::Return});
    b.End();
    b.Procedure("PROC", entry, 0);
    EXPECT_EQ(fx.Run(b), 1);
    EXPECT_EQ(fx.rt.err.lastError, 15);
}

}  // namespace
}  // namespace vel::test

namespace vel::test {
namespace {

TEST(Loader, FastPushesAfterAFullStackRaise44) {
    // 239 marker entries (4 bytes each, pushed the general way) fill the stack;
    // the Integer pushes after them must raise error 44, not write past it.
    ExecFixture fx;
    OverlayBuilder b;
    std::vector<uint16_t> ops;
    for (int i = 0; i < 239; ++i) ops.insert(ops.end(), {op::PushMarker, 0});
    for (int i = 0; i < 4; ++i) ops.insert(ops.end(), {op::PushInt, 1});
    // All pushes share one statement and nothing pops between them, so the 239 markers, 956 bytes,
    // are still on the stack when the Integers arrive.
    b.Statement(ops);
    b.End();
    EXPECT_EQ(fx.Run(b), 1);
    EXPECT_EQ(fx.rt.err.lastError, 44);
}

}  // namespace
}  // namespace vel::test
