// Run-time errors: the ERR.DAT record format and severity, the detail texts,
// fatal errors, the DOS error table, the system-file box, and the ERR.DAT the
// build ships.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "exec/errors.h"
#include "platform/system.h"
#include "tests/unit/exec_support.h"

namespace vel {
namespace {

using test::ExecFixture;
using test::OverlayBuilder;

// An ERR.DAT image with the given records (text, severity byte).
struct Record {
    int n;
    std::string text;
    uint8_t severity;
};
std::vector<uint8_t> ErrDat(const std::vector<Record>& records) {
    std::vector<uint8_t> image(size_t(kErrDatFirst + kErrDatRecord * (kMaxErrorNumber + 1)), ' ');
    for (const Record& r : records) {
        uint8_t* rec = image.data() + kErrDatFirst + kErrDatRecord * r.n;
        std::memcpy(rec, r.text.data(), r.text.size());
        rec[61] = r.severity;
    }
    return image;
}

// Points the system-file search at the fixture's directory while it lives.
struct ErrDatDirectory {
    explicit ErrDatDirectory(ExecFixture& fx, const std::vector<Record>& records) {
        fx.Write("ERR.DAT", ErrDat(records));
        SetSystemFileDirectories(fx.dir.string(), "");
    }
    ~ErrDatDirectory() { SetSystemFileDirectories("", ""); }
};

const std::string kMissing =
    "ERR.DAT kann nicht ge\xF6"
    "ffnet werden - Fehler ";

TEST(ErrDat, RecordsAndSeverity) {
    ExecFixture fx;
    ErrDatDirectory files(fx, {{1, "Eins", '0'},
                               {2, "Zwei", '1'},
                               {3, "Drei", 1},
                               {4, "Vier", ' '},
                               {5, "Fuenf", 0x80},
                               {6, "Sechs", '9'},
                               {182, std::string(60, 'x'), '0'}});
    struct Case {
        int n;
        std::string message;
        bool fatal;
        int result;
    } cases[] = {
        {1, "Eins.", false, '0'},
        {2, "Zwei.", true, '1'},
        {3, "Drei.", true, 1},
        {4, "Vier.", false, ' '},
        {5, "Fuenf.", false, 0x80},
        {6, "Sechs.", true, '9'},
        {182, std::string(60, 'x') + ".", false, '0'},
        {0, kMissing + "0", false, -1},
        {183, kMissing + "183", false, -1},
        {-1, kMissing + "-1", false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadErrorText(fx.rt, c.n), c.result) << c.n;
        EXPECT_EQ(fx.rt.err.message, c.message) << c.n;
        EXPECT_EQ(fx.rt.err.fatal, c.fatal) << c.n;
    }
    // A detail text joins the message once, then is used up.
    fx.rt.err.detail = "Var:X:, type 8, proc 3.";
    fx.rt.err.hasDetail = true;
    LoadErrorText(fx.rt, 1);
    EXPECT_EQ(fx.rt.err.message, "Eins.\nVar:X:, type 8, proc 3.");
    LoadErrorText(fx.rt, 1);
    EXPECT_EQ(fx.rt.err.message, "Eins.");
    // Something missing says so in its own words instead of the number's text.
    try {
        RaiseMissing(fx.rt, "Funktion INKEY nicht verf\xFCgbar");
    } catch (...) {
    }
    EXPECT_EQ(fx.rt.err.lastError, 44);
    EXPECT_EQ(fx.rt.err.message, "Funktion INKEY nicht verf\xFCgbar.");
    LoadErrorText(fx.rt, 1);
    EXPECT_EQ(fx.rt.err.message, "Eins.");
}

TEST(ErrDat, FoundInAnyCase) {
    ExecFixture fx;
    fx.Write("err.dat", ErrDat({{7, "Sieben", '0'}}));
    SetSystemFileDirectories(fx.dir.string() + "/", "");
    EXPECT_EQ(LoadErrorText(fx.rt, 7), '0');
    EXPECT_EQ(fx.rt.err.message, "Sieben.");
    SetSystemFileDirectories("", "");
}

TEST(ErrDat, MissingFileIsNotFatal) {
    ExecFixture fx;
    SetSystemFileDirectories(fx.dir.string(), "");
    EXPECT_EQ(LoadErrorText(fx.rt, 9), -1);
    EXPECT_EQ(fx.rt.err.message, kMissing + "9");
    EXPECT_FALSE(fx.rt.err.fatal);
    SetSystemFileDirectories("", "");
}

// 1 / 0 at line 3 of program P: error 180.
OverlayBuilder DivisionByZero() {
    OverlayBuilder b;
    b.Statement({op::PushCharConst, b.Text("P"), op::ProcName});
    b.Statement({op::Line, 3, op::PushInt, 1, op::PushInt, 0, op::Div, op::Say});
    b.Statement({op::Line, 4, op::PushInt, 7, op::Say});
    b.End();
    return b;
}

TEST(Errors, FatalSeverityEndsTheRunWhateverTheAnswer) {
    for (int answer : {kAnswerRetry, kAnswerIgnore}) {
        ExecFixture fx;
        ErrDatDirectory files(fx, {{180, "Division durch Null", '1'}});
        fx.host.answers = {answer};
        EXPECT_NE(fx.Run(DivisionByZero()), 0);
        ASSERT_EQ(fx.host.boxes.size(), 1u);
        EXPECT_EQ(fx.host.boxes[0], "Division durch Null.\nProgramm-P, Zeile 3...Schwerwiegend...");
        EXPECT_TRUE(fx.output.empty());  // the statement after it never ran
    }
}

TEST(Errors, NumbersOutsideTheFileAreNotFatal) {
    ExecFixture fx;
    ErrDatDirectory files(fx, {});
    OverlayBuilder b;
    b.Statement({op::PushCharConst, b.Text("P"), op::ProcName});
    b.Statement({op::Line, 2, op::PushInt, 1, op::Say});
    b.End();
    fx.rt.host = &fx.host;
    fx.host.answers = {kAnswerIgnore};
    // Raised from a statement: a handler that raises 183 stands in for a Part.
    fx.rt.statements.Register(op::Say, [](Runtime& rt) -> int { RaiseError(rt, 183); });
    EXPECT_EQ(fx.Run(b), 0);
    ASSERT_EQ(fx.host.boxes.size(), 1u);
    EXPECT_EQ(fx.host.boxes[0], kMissing + "183\nProgramm-P, Zeile 2.");
    EXPECT_EQ(fx.rt.err.lastError, 183);
}

TEST(Errors, VariableErrorDetailForms) {
    SymbolEntry sym;
    sym.name = "SYM";
    sym.area = 12;
    Descriptor d{};
    std::strcpy(d.name, "DESC");
    d.type = 8;
    struct Case {
        const SymbolEntry* sym;
        const Descriptor* d;
        std::string detail;
    } cases[] = {
        {&sym, &d, "Var:DESC:, bereich 12, type 8, proc 5."},
        {&sym, nullptr, "Var:SYM:, bereich 12, proc 5."},
        {nullptr, &d, "Var:DESC:, type 8, proc 5."},
        {nullptr, nullptr, "Unbekannte Variable in Proz. 5."},
    };
    for (const Case& c : cases) {
        ExecFixture fx;
        EXPECT_THROW(RaiseVariableError(fx.rt, c.sym, c.d, 5, 76), RuntimeEnd);
        ASSERT_EQ(fx.host.boxes.size(), 1u);
        EXPECT_NE(fx.host.boxes[0].find("\n" + c.detail + "\n"), std::string::npos)
            << fx.host.boxes[0];
    }
}

// A statement that walks a position kept in the variable I from I to 5, as a
// scope loop walks records, and fails at 3. Whatever stops it, it leaves I at
// the position it reached on the way out, as a scope loop leaves the record
// pointer: that cleanup must be done before the ON ERROR handler runs.
int walkRuns = 0;
int Walk(Runtime& rt) {
    struct LeavePosition {
        Runtime& rt;
        int position;
        ~LeavePosition() {
            Value v{kInteger, {}};
            v.i = int16_t(position);
            if (Descriptor* d = FindByName(rt, "I")) rt.vars.Store(rt, d, v);
        }
    };
    if (++walkRuns > 4) return kContinue;  // a handler that never sees its change
    Descriptor* start = FindByName(rt, "I");
    LeavePosition at{rt, start ? start->value.i : 1};
    for (; at.position <= 5; ++at.position) {
        if (at.position == 3) RaiseError(rt, 180);
        ExecFixture::said->push_back("walk " + std::to_string(at.position));
    }
    at.position = 5;
    return kContinue;
}

// The handler shows I and moves it past the failing position, then ends with
// RETRY (the statement walks on from there) or RESUME (the program goes on
// after it).
TEST(OnError, HandlerRunsAfterTheFailingStatementHasUnwound) {
    struct Case {
        uint16_t ending;
        std::vector<std::string> said;
    } cases[] = {
        {op::Retry, {"walk 1", "walk 2", "5:3", "walk 4", "walk 5", "5:5", "5:1"}},
        {op::Resume, {"walk 1", "walk 2", "5:3", "5:4", "5:1"}},
    };
    for (const Case& c : cases) {
        ExecFixture fx;
        fx.rt.statements.Register(op::Skip, Walk);
        walkRuns = 0;
        OverlayBuilder b;
        uint16_t i = b.Symbol("I"), runs = b.Symbol("RUNS");
        b.Statement({op::PushCharConst, b.Text("H"), op::SetMod3, 0, op::FindProc, op::SetMod1, 10,
                     op::SetMod2, 1, op::MultiPurpose});
        b.Statement({op::PushRef, i, op::PushInt, 1, op::SetMod1, 1, op::Assign});
        b.Statement({op::PushRef, runs, op::PushInt, 0, op::SetMod1, 1, op::Assign});
        b.Statement({op::Skip});
        b.Statement({op::PushVar, i, op::Say});
        b.Statement({op::PushVar, runs, op::Say});
        b.Statement({op::Quit});
        uint16_t entry = b.Statement({op::PushVar, i, op::Say});
        b.Statement(
            {op::PushRef, i, op::PushVar, i, op::PushInt, 1, op::Add, op::SetMod1, 1, op::Assign});
        b.Statement({op::PushRef, runs, op::PushVar, runs, op::PushInt, 1, op::Add, op::SetMod1, 1,
                     op::Assign});
        b.Statement({c.ending});
        b.Procedure("H", entry, 0);
        b.End();
        EXPECT_EQ(fx.Run(b), 0) << (fx.host.boxes.empty() ? "" : fx.host.boxes[0]);
        EXPECT_TRUE(fx.host.boxes.empty());
        EXPECT_EQ(fx.output, c.said) << c.ending;
    }
}

// An error inside the handler is not handed to the handler again: its box
// shows the handler's line, and Ignore goes on after the statement that
// failed first.
TEST(OnError, AnErrorInTheHandlerShowsTheBox) {
    ExecFixture fx;
    fx.host.answers = {kAnswerIgnore};
    OverlayBuilder b;
    b.Statement({op::PushCharConst, b.Text("H"), op::SetMod3, 0, op::FindProc, op::SetMod1, 10,
                 op::SetMod2, 1, op::MultiPurpose});
    b.Statement({op::Line, 2, op::PushInt, 1, op::PushInt, 0, op::Div, op::Say});
    b.Statement({op::Line, 3, op::PushInt, 7, op::Say});
    b.Statement({op::Quit});
    uint16_t entry = b.Statement({op::Line, 9, op::PushInt, 1, op::Say});
    b.Statement({op::Line, 10, op::PushInt, 2, op::PushInt, 0, op::Mod, op::Say});
    b.Statement({op::PushInt, 3, op::Say});
    b.Statement({op::Return});
    b.Procedure("H", entry, 0);
    b.End();
    EXPECT_EQ(fx.Run(b), 0);
    ASSERT_EQ(fx.host.boxes.size(), 1u);
    EXPECT_NE(fx.host.boxes[0].find("Zeile 10."), std::string::npos) << fx.host.boxes[0];
    EXPECT_EQ(fx.output, (std::vector<std::string>{"5:1", "5:7"}));
    EXPECT_FALSE(fx.rt.err.inHandler);
}

TEST(Errors, DosErrorTable) {
    struct Case {
        int dos, error;
    } cases[] = {{2, 79},  {3, 79},  {15, 79},  {4, 38},   {5, 10},  {6, 160},
                 {25, 83}, {32, 29}, {33, 29},  {65, 29},  {35, 98}, {64, 98},
                 {66, 98}, {71, 98}, {34, 101}, {72, 101}, {1, 101}, {0, 101}};
    for (const Case& c : cases) EXPECT_EQ(DosErrorToRuntimeError(c.dos), c.error) << c.dos;
}

TEST(Errors, FileErrorBoxIsSuppressedWhileAHandlerIsSet) {
    ExecFixture fx;
    ErrDatDirectory files(fx, {{79, "Datei nicht gefunden", '0'}});
    ShowFileError(fx.rt, 79, "KUNDEN.DBF");
    ASSERT_EQ(fx.host.boxes.size(), 1u);
    EXPECT_EQ(fx.host.boxes[0], "Datei nicht gefunden. \nDatei KUNDEN.DBF");
    // While a program runs with an ON ERROR handler, the handler reports it.
    OverlayBuilder b;
    b.Statement({op::PushInt, 1, op::SetMod1, 10, op::SetMod2, 1, op::MultiPurpose});
    b.Statement({op::PushInt, 1, op::Say});
    b.End();
    fx.rt.statements.Register(op::Say, [](Runtime& rt) -> int {
        rt.stack.Reset();
        ShowFileError(rt, 79, "KUNDEN.DBF");
        return kContinue;
    });
    EXPECT_EQ(fx.Run(b), 0);
    EXPECT_EQ(fx.host.boxes.size(), 1u);
}

TEST(Errors, MissingSystemFileBox) {
    struct Case {
        int answer;
        bool ends;
    } cases[] = {{kAnswerAbort, true}, {kAnswerIgnore, false}};
    for (const Case& c : cases) {
        ExecFixture fx;
        SetSystemFileDirectories(fx.dir.string(), "");
        fx.host.answers = {c.answer};
        if (c.ends) {
            EXPECT_THROW(FindSystemFileOrAsk(fx.rt, "NICHTDA.DAT"), RuntimeEnd);
        } else {
            EXPECT_EQ(FindSystemFileOrAsk(fx.rt, "NICHTDA.DAT"), "");
        }
        ASSERT_EQ(fx.host.boxes.size(), 1u);
        EXPECT_EQ(fx.host.boxes[0],
                  "Was m\xF6"
                  "chten Sie durchf\xFChren?");
        SetSystemFileDirectories("", "");
    }
    // Retry searches again and finds the file once it is there.
    ExecFixture fx;
    SetSystemFileDirectories(fx.dir.string(), "");
    fx.Write("DA.DAT", {1});
    EXPECT_NE(FindSystemFileOrAsk(fx.rt, "DA.DAT"), "");
    EXPECT_TRUE(fx.host.boxes.empty());
    SetSystemFileDirectories("", "");
}

// The ERR.DAT the build puts beside velrun, one directory above the tests.
TEST(ErrDat, ShippedFileHasATextForEveryRaisedNumber) {
    std::string path = platform::ExecutableDirectory() + "../bin/ERR.DAT";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(image.size(), size_t(kErrDatFirst + kErrDatRecord * (kMaxErrorNumber + 1)));
    auto text = [&](int n) {
        std::string t(image.data() + kErrDatFirst + kErrDatRecord * n, 60);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    };
    auto severity = [&](int n) { return image[size_t(kErrDatFirst + kErrDatRecord * n + 61)]; };
    for (int n : {2,   3,   4,   5,   9,   10,  11,  12,  13,  14,  15,  42,  44,  53,
                  70,  72,  75,  76,  79,  84,  86,  93,  96,  99,  104, 111, 114, 128,
                  130, 131, 132, 133, 139, 144, 145, 158, 166, 179, 180, 181})
        EXPECT_NE(text(n), "Fehler") << n;
    EXPECT_EQ(text(180), "Division durch Null");
    EXPECT_EQ(text(6),
              "Position au\xDF"
              "erhalb des Textes");  // stored in code page 1252
    EXPECT_EQ(severity(9), '1');
    EXPECT_EQ(severity(14), '0');
    EXPECT_EQ(severity(44), '0');  // "not available" is raised as 44 and must not end the run
}

}  // namespace
}  // namespace vel
