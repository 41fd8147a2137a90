// The runtime host on the headless back end: the start sequence, the main
// window's Close command, the key wait, EndRuntime and the SET options of
// the host.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "host/console.h"
#include "host/keys.h"
#include "host/runtime_host.h"
#include "lang/set_switches.h"
#include "platform/headless.h"

namespace vel {
namespace {

using namespace platform;

// Fixture that owns a runtime, a headless back end fed by a script, and the host joining them.
// Tests that must change settings before the start, or that use Run, call Make; the others call
// Boot.
class HostTest : public ::testing::Test {
  protected:
    // The host goes first, while the runtime, the back end and the echo file it may still use
    // exist. The echo is null if Make did not get as far as opening it.
    ~HostTest() override {
        host.reset();
        rt.host = nullptr;
        if (echo) std::fclose(echo);
    }
    // Returns void because the ASSERT macros can only be used in such functions. The script has to
    // be parsed first, since the back end is built from it.
    void Make(const std::string& scriptText) {
        Script script;
        ScriptError error;
        ASSERT_TRUE(ParseScript(scriptText, script, error)) << error.message;
        backend = std::make_unique<HeadlessBackend>(script);
        echo = std::tmpfile();
        backend->SetEcho(echo);
        // The host gets a plain pointer; the fixture keeps ownership of the back end, which must
        // outlive the host.
        host = std::make_unique<RuntimeHost>(rt, backend.get());
        rt.host = host.get();
        RegisterSubsystems(rt);
    }
    void Boot(const std::string& scriptText = "") {
        Make(scriptText);
        ASSERT_TRUE(host->Start());
    }
    // Presents first, so that the frame read is the current one, and returns the text of the
    // console rows, counted from 0: with 25 rows, index 23 is the last but one.
    std::vector<std::string> Screen() {
        host->ws.Present(true);
        std::vector<std::string> rows;
        std::string text = DumpText(backend->LastFrame());
        // Each row must end in a newline; text behind the last newline would be dropped.
        for (size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos;
             start = nl + 1)
            rows.push_back(text.substr(start, nl - start));
        return rows;
    }
    // Returns everything echoed since Make, not just what is new. Reading runs up to the end of
    // the file, which both permits further writes to the stream and makes them append.
    std::string Echo() {
        std::fflush(echo);
        std::rewind(echo);
        std::string s;
        // The variable is an int so that a byte of 0xFF is not taken for EOF.
        for (int c; (c = std::fgetc(echo)) != EOF;) s += char(c);
        return s;
    }
    // Runs a call that has to end the runtime and returns its exit status. RuntimeEnd is an
    // exception, so the host is still alive afterwards and its screen can be checked. The -1 after
    // a failure differs from the statuses the tests expect.
    int Ends(const std::function<void()>& f) {
        try {
            f();
        } catch (const RuntimeEnd& e) {
            return e.exitStatus;
        }
        ADD_FAILURE() << "the runtime did not end";
        return -1;
    }

    // Declared before the back end and the host because members are destroyed in reverse order and
    // the host refers to both.
    Runtime rt;
    std::unique_ptr<HeadlessBackend> backend;
    std::unique_ptr<RuntimeHost> host;
    std::FILE* echo = nullptr;
};

TEST_F(HostTest, StartMakesTheMainWindowWithAnEightyByTwentyFiveConsole) {
    Boot();
    const Console& c = host->mainConsole;
    EXPECT_EQ(std::pair(int(c.visibleRows), int(c.visibleColumns)), std::pair(25, 80));
    // The buffer holds what fits the screen: 45 + 1 rows of 126 columns.
    EXPECT_EQ(std::pair(int(c.bufferRows), int(c.bufferColumns)), std::pair(46, 126));
    // The start sequence sets this queue size itself; a script plays no part, as Boot was given
    // none.
    EXPECT_EQ(host->ws.QueueSize(), 48);
    EXPECT_EQ(host->mw.main, host->mw.console);
    EXPECT_TRUE(host->mw.firstCreated);
    EXPECT_NE(host->ws.FindAtom("VELMAR"), 0);
    for (const std::string* name : {&host->classes.main, &host->classes.memo, &host->classes.pict,
                                    &host->classes.dde, &host->classes.background})
        EXPECT_NE(host->ws.FindClass(*name), nullptr) << *name;
    EXPECT_EQ(host->ws.WindowText(host->mw.main), "Velmar Executive");
    // The window holds 80 columns of 8 pixels plus 16 for the sides, 656, and 25 rows of 16 plus
    // 40 for the frame parts, 440.
    EXPECT_EQ(host->ws.WindowRect(host->mw.main), (Rect{0, 0, 656, 440}));
    EXPECT_EQ(host->console.attr, (Attributes{240, 240, 15, 15, 15, 240}));
    EXPECT_EQ(rt.sets.Get(setopt::StandardColor), 240);
    EXPECT_EQ(host->dosVersion, 622);
    EXPECT_EQ(host->fileHandles, 20);
    ASSERT_TRUE(host->fileSlots);
    EXPECT_EQ(host->fileSlots->Count(), 20);
    ASSERT_TRUE(host->memoFiles);
    ASSERT_FALSE(host->startDirectory.empty());
    EXPECT_EQ(host->startDirectory.back(), '/');

    host->ws.Present(true);
    const Frame& f = backend->LastFrame();
    // The frame is counted in cells and includes the window's border: the console begins at row 2,
    // column 1, which leaves row 0 for the caption.
    EXPECT_EQ(std::tie(f.console.row, f.console.col, f.console.rows, f.console.cols),
              std::make_tuple(2, 1, 25, 80));
    std::string caption;
    // The 82 columns are the 80 of the console and one of border on either side.
    for (int col = 0; col < 82; ++col) caption += char(f.At(0, col).ch);
    EXPECT_NE(caption.find("Velmar Executive"), std::string::npos);
    EXPECT_EQ(Screen().size(), 25u);
}

// The script has 26 keys but only 22 codes are expected: Ctrl+F1, Shift+Del, Ctrl+Ins and Alt+X
// yield nothing, and the wait passes over them to the next key. Keys that the key-down table
// leaves alone, such as Tab, Backspace and plain NumMul, arrive here as the characters 9, 8 and
// '*'.
TEST_F(HostTest, TheKeyWaitGivesTheKeyCodes) {
    Boot(
        "{F1}{Shift+F1}{Ctrl+F6}{Ctrl+F1}{F16}{Ctrl+Home}{Home}{Shift+Home}{Ctrl+PgDn}{ShiftTab}"
        "{Enter}{Ctrl+Enter}a{Ctrl+A}{Esc}{Del}{Shift+Del}{Ctrl+Ins}{Tab}{Backspace}"
        "{Shift+NumMul}{NumMul}{Ins}{#200}{Alt+X}{Space}");
    const int want[] = {550, 1650, 1555, 565, 539, 528, 528,  547, -241, 13,  513,
                        'a', 1,    27,   538, 9,   8,   1159, '*', 537,  200, ' '};
    for (int code : want) EXPECT_EQ(host->WaitKey(), code);
    // Counts the codes handed out, so the four keys passed over are not in it.
    EXPECT_EQ(host->keystrokes, int(std::size(want)));
    EXPECT_EQ(host->lastKey, ' ');
}

TEST_F(HostTest, ReadKeyDoesNotWait) {
    Boot("{F2}{Shift+Del}b");
    EXPECT_EQ(host->ReadKey(), 551);
    EXPECT_EQ(host->ReadKey(), 'b');  // the untranslated key gives nothing and is passed over
    EXPECT_EQ(host->ReadKey(), 0);
    EXPECT_EQ(host->keystrokes, 0);  // counting is the event wait's
}

// The Escapes let a program leave its nested waits by itself; after kExtraEscapes of them the next
// wait ends the run with status 1 instead of blocking for good.
TEST_F(HostTest, WhenTheScriptRunsOutAWaitGetsEscapeAndThenEnds) {
    Boot();
    for (int i = 0; i < HeadlessBackend::kExtraEscapes; ++i) ASSERT_EQ(host->WaitKey(), 27);
    EXPECT_EQ(Ends([&] { host->WaitKey(); }), 1);
    EXPECT_EQ(Screen()[23], "Velmar beenden");
}

// The question is asked and answered inside a single WaitKey call, which then goes on to the next
// key, so the caller sees nothing of it but 'x'.
TEST_F(HostTest, CloseAsksAndNoLeavesTheProgramRunning) {
    Boot("{Alt+F4}{No}x");
    EXPECT_EQ(host->WaitKey(), 'x');
    EXPECT_NE(Echo().find("--- Velmar Executive ---\nProgramm verlassen?\n--> No\n"),
              std::string::npos)
        << Echo();
}

// Here the answer comes from a "box:" line of the script instead of a key in braces. Yes turns the
// pending wait into a RuntimeEnd.
TEST_F(HostTest, ConfirmedCloseEndsTheRunAsCancelledByTheUser) {
    Boot("{Alt+F4}box: Yes\n");
    EXPECT_EQ(Ends([&] { host->WaitKey(); }), 1);
    EXPECT_EQ(Screen()[23], "Abbruch durch Benutzer");
}

TEST_F(HostTest, CloseIsGreyedWhileMinimisedAndTheProgramMayTakeItOver) {
    Boot();
    WindowSystem& ws = host->ws;
    Hwnd main = host->mw.main;
    ws.SendMessage(main, wm::SysCommand, sc::Minimize);
    EXPECT_TRUE(ws.IsIconic(main));
    EXPECT_FALSE(ws.CloseEnabled(main));
    ws.SendMessage(main, wm::SysCommand, sc::Close);  // nothing while iconic
    ws.SendMessage(main, wm::SysCommand, sc::Restore);
    EXPECT_TRUE(ws.CloseEnabled(main));
    EXPECT_FALSE(ws.IsIconic(main));
    EXPECT_EQ(Echo(), "");
    Msg m;
    // Takes the message off the queue, so that the next peek finds the close request and not this
    // one.
    ASSERT_TRUE(ws.PeekMessage(m, true, false));
    EXPECT_EQ(m.message, pm::Resized);  // from the restore

    rt.sets.Set(setopt::EventMask, 31);  // bit 0x01: a close request instead of the question
    ws.SendMessage(main, wm::SysCommand, sc::Close);
    // Still empty, because with the bit set the window posts a message and shows no box.
    EXPECT_EQ(Echo(), "");
    ASSERT_TRUE(ws.PeekMessage(m, true, false));
    EXPECT_EQ(m.message, pm::CloseRequest);
}

// Sends window messages directly and compares what the main window posts to its own queue, in
// order. The thumb position and the mouse activation post nothing, so four entries remain.
TEST_F(HostTest, WindowEventsBecomePrivateMessages) {
    Boot();
    WindowSystem& ws = host->ws;
    Hwnd main = host->mw.main;
    ws.SendMessage(main, wm::Command, 201, 0);
    ws.SendMessage(main, wm::VScroll, sb::LineDown, 0);
    ws.SendMessage(main, wm::VScroll, sb::ThumbPosition, 7);
    ws.SendMessage(main, wm::HScroll, sb::EndScroll, 0);
    ws.SendMessage(main, wm::Size, size::Restored, PackPoint(648, 408));
    EXPECT_EQ(ws.SendMessage(main, wm::MouseActivate, 0, ht::Client), ma::NoActivateAndEat);
    std::vector<std::pair<Message, WParam>> posted;
    // Empties the queue; the loop ends when PeekMessage finds nothing more.
    for (Msg m; ws.PeekMessage(m, true, false);) posted.emplace_back(m.message, m.wParam);
    EXPECT_EQ(posted, (std::vector<std::pair<Message, WParam>>{{pm::MenuCommand, 201},
                                                               {pm::VScrollRequest, sb::LineDown},
                                                               {pm::HScrollRequest, sb::EndScroll},
                                                               {pm::Resized, size::Restored}}));
    // Neither the thumb position nor the horizontal scroll sent after it replaces the code of the
    // line step.
    EXPECT_EQ(host->mw.lastScrollCode, sb::LineDown);
    ws.SendMessage(main, pm::HelpOn);
    EXPECT_TRUE(host->mw.helpMode);
    ws.SendMessage(main, wm::NcLButtonDown, 0, ht::Caption);  // a help click ends help mode
    EXPECT_FALSE(host->mw.helpMode);
}

// A direct wm::Close skips the question that sc::Close asks and destroys the window at once,
// together with the key ring. The runtime ends only at the next wait, with status 0 where a
// confirmed question gives 1.
TEST_F(HostTest, ClosingTheMainWindowEndsTheNextWait) {
    Boot();
    host->ws.SendMessage(host->mw.main, wm::Close);
    EXPECT_FALSE(host->ws.IsWindow(host->mainConsole.window));
    EXPECT_FALSE(rt.ring.Allocated());
    EXPECT_EQ(Ends([&] { host->WaitKey(); }), 0);
}

// The end hooks capture nothing, so they reach the running test's local vector through this
// pointer. It does not own the vector and is set only while the hooks may run.
std::vector<std::string>* gSteps = nullptr;

TEST_F(HostTest, EndRuntimeRunsItsStepsInOrderAndWritesTheReason) {
    Boot();
    std::vector<std::string> steps;
    gSteps = &steps;
    host->SetEndHook(EndStep::ReleaseNetwork, [](Runtime&) { gSteps->push_back("network"); });
    host->SetEndHook(EndStep::CloseFiles, [](Runtime&) { gSteps->push_back("files"); });
    host->SetEndHook(EndStep::StopSound, [](Runtime&) { gSteps->push_back("sound"); });
    host->SetEndHook(EndStep::RemoveMenus, [](Runtime&) { gSteps->push_back("menus"); });
    host->SetEndHook(EndStep::EndDde, [](Runtime&) { gSteps->push_back("dde"); });
    host->SetEndHook(EndStep::CloseMemos, [](Runtime&) { gSteps->push_back("memos"); });
    host->SetEndHook(EndStep::ClosePrinter, [](Runtime& rt) {
        // The cursor column shows whether the reason is already on the screen: "Normales Beenden"
        // has 16 characters, which gives "printer:16".
        gSteps->push_back("printer:" + std::to_string(rt.console->Cursor().col));
    });
    std::string start = host->startDirectory;
    // Leaves the start directory so that the return to it can be seen.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    EXPECT_EQ(Ends([&] { host->EndRuntime("Normales Beenden", 0); }), 0);
    // From here on a hook that ran again would write through a null pointer, so the second end
    // below must not repeat the steps.
    gSteps = nullptr;
    // The reason is written before the printer closes.
    EXPECT_EQ(steps, (std::vector<std::string>{"network", "files", "sound", "menus", "dde", "memos",
                                               "printer:16"}));
    EXPECT_EQ(Screen()[23], "Normales Beenden");
    // The host keeps its start directory with a closing slash, which current_path leaves out.
    EXPECT_EQ(std::filesystem::current_path().string() + "/", start);
    // Once ending, a further end only unwinds.
    EXPECT_EQ(Ends([&] { host->EndRuntime("again", 3); }), 3);
    EXPECT_EQ(Screen()[23], "Normales Beenden");
}

// A hook that throws Recovery does not stop the shutdown: the run ends with 255 in place of the
// requested 0, and the system error is written to row 1.
TEST_F(HostTest, AStepThatFailsEndsWithTheSystemError) {
    Boot();
    host->SetEndHook(EndStep::CloseFiles, [](Runtime&) { throw Recovery{}; });
    EXPECT_EQ(Ends([&] { host->EndRuntime(nullptr, 0); }), 255);
    EXPECT_EQ(Screen()[1], "Systemfehler, vELMAR wird beendet");
}

// Uses Make because Run is called on a host not yet started. Run returns the exit status as a
// value, so no Ends is needed around it.
TEST_F(HostTest, RunWithoutAnOverlayNameIsACancel) {
    Make("");
    EXPECT_EQ(host->Run(""), 1);
    EXPECT_EQ(Screen()[23], "Abbruch durch Benutzer");
}

TEST_F(HostTest, SetOptionsOfTheHost) {
    Boot();
    ConsoleState& cs = host->console;
    rt.reg.text1 = "W+/B,N/W";
    // The value -2 takes the colours from text1. The first pair becomes 39 and fills the first two
    // attributes, the second becomes 240 and fills the other four.
    EXPECT_TRUE(host->SetSpecial(setopt::Color, -2, 0, 0));
    EXPECT_EQ(cs.attr, (Attributes{39, 39, 240, 240, 240, 240}));
    EXPECT_EQ(cs.currentAttribute, 39);
    EXPECT_EQ(rt.sets.Get(setopt::StandardColor), 39);

    EXPECT_TRUE(host->SetSpecial(setopt::Color, 0, 0, 0));  // SET COLOR TO: restore
    EXPECT_EQ(cs.attr.standard, 240);
    EXPECT_EQ(cs.attr.say, 240);
    EXPECT_EQ(cs.attr.enhanced, 240);  // only the standard colour comes back

    // A number sets the standard colour directly and also becomes the saved one; the 77 leaves the
    // enhanced colour alone.
    EXPECT_TRUE(host->SetSpecial(setopt::Color, 31, 0, 77));
    EXPECT_EQ(cs.attr.standard, 31);
    EXPECT_EQ(cs.savedStandard, 31);
    EXPECT_EQ(cs.attr.enhanced, 240);

    EXPECT_TRUE(host->SetSpecial(setopt::CurrentColor, 0x4E, 0, 0));
    EXPECT_EQ(cs.currentAttribute, 0x4E);
    // Intensity chooses which colour the GET fields follow: the SAY colour when off, the enhanced
    // one when on.
    EXPECT_TRUE(host->SetSpecial(setopt::Intensity, 0, 0, 0));
    EXPECT_EQ(cs.attr.get, cs.attr.say);
    EXPECT_TRUE(host->SetSpecial(setopt::Intensity, 1, 0, 0));
    EXPECT_EQ(cs.attr.get, cs.attr.enhanced);
    EXPECT_TRUE(host->SetSpecial(setopt::Cursor, 0, 0, 0));
    EXPECT_FALSE(cs.cursorOn);
    EXPECT_TRUE(host->SetSpecial(setopt::Terminal, 1, 0, 0));
    // The character set shows up in a frame only after it has been presented.
    host->ws.Present(true);
    EXPECT_TRUE(backend->LastFrame().oemCharset);
    EXPECT_TRUE(host->SetSpecial(setopt::Device, 1, 0, 0));
    EXPECT_EQ(rt.sets.Get(setopt::Device), 1);
    EXPECT_TRUE(host->SetSpecial(setopt::Device, 0, 0, 0));
    EXPECT_FALSE(host->SetSpecial(setopt::ResetPictures, 1, 0, 0));

    rt.reg.text1 = "W//B";
    // The doubled slash raises error 104. The script holds no answer for the error box, so its
    // default, Abort, is taken and the run ends with 1.
    EXPECT_EQ(Ends([&] { host->SetSpecial(setopt::Color, -2, 0, 0); }), 1);
    EXPECT_EQ(rt.err.lastError, 104);
    EXPECT_NE(Echo().find("--> Abort (default)"), std::string::npos);
}

// An empty message means the count is accepted. The limit depends on the version: 622 takes 99
// files and refuses 100, while 320 takes 20 and refuses 40. The umlauts are single bytes here,
// whereas the echo is compared with Unicode characters.
TEST(FileHandles, Messages) {
    EXPECT_EQ(FileCountMessage(622, 20), "");
    EXPECT_EQ(FileCountMessage(622, 99), "");
    EXPECT_EQ(FileCountMessage(622, 100), "Ung\xFCltige DOS-Version 622, oder 100 ist zu gro\xDF.");
    EXPECT_EQ(FileCountMessage(320, 40), "Ung\xFCltige DOS-Version 320, oder 40 ist zu gro\xDF.");
    EXPECT_EQ(FileCountMessage(320, 20), "");
    EXPECT_EQ(HandleShortageMessage(20, 20), "");
    EXPECT_EQ(HandleShortageMessage(12, 40), "Nur 12 Handles vorhanden, 40 nicht verf\xFCgbar.");
}

TEST_F(HostTest, TooManyFilesAreReportedAndTheDefaultIsReserved) {
    Make("");
    // Must be set before Start, which reserves the file handles; an excessive count is reported
    // but does not make Start fail.
    host->settings.files = 150;
    ASSERT_TRUE(host->Start());
    EXPECT_EQ(host->fileHandles, kDefaultFiles);
    EXPECT_NE(Echo().find("--- Speicherbereich f\u00FCr Dateien nicht reservierbar ---\n"
                          "Ung\u00FCltige DOS-Version 622, oder 150 ist zu gro\u00DF.\n"),
              std::string::npos)
        << Echo();
}

// The progress dialog: created with a title and a total above 0, shown to
// its current value, destroyed by (no title, 0, 0); headless echoes its
// opening and the percentage it showed last.
TEST_F(HostTest, TheProgressDialogOpensUpdatesAndCloses) {
    Boot();
    struct Step {
        const char* title;
        long current, total;
        bool open;
    } const steps[] = {
        {"", 3, 4, false},      // none yet: nothing
        {"Leer", 0, 0, false},  // a total of 0 creates none
        {"Index A nach B", 0, 8, true},
        {"", 3, 8, true},
        {"", 7, 0, true},  // an update, not the end
        {"", 0, 0, false},
        {"", 0, 0, false},  // already gone
    };
    // The steps share one dialog and depend on their order. The update to 7 passes a total of 0,
    // which keeps the earlier 8, so the last percentage is 7 / 8 = 87.5, cut to 87. The 37 of the
    // step before it is not echoed.
    for (const Step& s : steps) {
        host->ShowProgress(s.title, s.current, s.total);
        EXPECT_EQ(host->progress.open, s.open) << s.title << s.current << s.total;
    }
    EXPECT_EQ(Echo(), "--- PROGRESS: Index A nach B ---\n--> 87%\n");
}

}  // namespace
}  // namespace vel
