// The headless back end: script syntax, the policy when the script runs out,
// and the dump format.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/codepage.h"
#include "platform/headless.h"
#include "platform/messages.h"

namespace vel::platform {
namespace {

using Kind = ScriptItem::Kind;

// Checks how a script text becomes items and how HeadlessBackend plays them, then the dump format
// and the code page tables under it. The backend hands out items through its poll calls; on the
// way it turns console cells into pixels, passes waits on a clock of its own and writes dumps.
// Cells and dumps refer to the frame last given to Present, so a test presents a frame before it
// polls for them. The small builders here write the expected items in short form.
ScriptItem Key(int key, unsigned mods = 0) {
    return {Kind::Input, InputEvent::KeyPress(key, mods)};
}
// The text is in CP1252 bytes, not UTF-8: the parser turns the euro sign of a script into the
// single byte 0x80.
ScriptItem Text(std::string s) {
    return {Kind::Input, InputEvent::Typed(std::move(s))};
}
const ScriptItem kDump{Kind::Dump, {}};
// The item holds a cell of the console, not pixels; the backend converts it when it hands the
// event out. MouseAt takes the horizontal value first, hence the column before the row.
ScriptItem Mouse(int row, int col, InputEvent::Action a,
                 InputEvent::Button b = InputEvent::Button::Left) {
    return {Kind::MouseCell, InputEvent::MouseAt(col, row, b, a)};
}
// The time is in milliseconds, so "{Wait 2}" is expected as 2000 and "{wait 250ms}" as 250.
ScriptItem Wait(int ms) {
    return {Kind::Wait, {}, ms};
}
using A = InputEvent::Action;

TEST(HeadlessScript, Syntax) {
    struct Case {
        const char* script;
        // A line end splits the text but types no Enter: "line one\nline two\n" gives two texts
        // and nothing between them. A doubled brace types one, so "{{x} " is the text "{x} ". A
        // double click is four events: press, release, double click, release.
        std::vector<ScriptItem> items;
        // Answers for message boxes stand in a queue apart from the input. Of "box: Retry",
        // "BOX:no", "{Abort}a{OK}" only the "a" becomes an item.
        std::deque<BoxButton> answers;
    } cases[] = {
        {"Hallo{Enter}", {Text("Hallo"), Key(vk::Return)}, {}},
        {"line one\nline two\n", {Text("line one"), Text("line two")}, {}},
        {"{esc}{F1}{f16}{PgUp}{PgDn}{Ins}{Del}{Home}{End}",
         {Key(vk::Escape), Key(vk::F(1)), Key(vk::F(16)), Key(vk::PageUp), Key(vk::PageDown),
          Key(vk::Insert), Key(vk::Delete), Key(vk::Home), Key(vk::End)},
         {}},
        {"{Up}{Down}{Left}{Right}{Tab}{ShiftTab}{Backspace}{Space}{NumMul}",
         {Key(vk::Up), Key(vk::Down), Key(vk::Left), Key(vk::Right), Key(vk::Tab),
          Key(vk::Tab, mod::Shift), Key(vk::Back), Key(vk::Space), Key(vk::Multiply)},
         {}},
        {"{Ctrl+A}{ctrl+z}{Shift+F3}{Alt+F4}{Ctrl+Shift+Home}",
         {Key('A', mod::Ctrl), Key('Z', mod::Ctrl), Key(vk::F(3), mod::Shift),
          Key(vk::F(4), mod::Alt), Key(vk::Home, mod::Ctrl | mod::Shift)},
         {}},
        {"Gr\u00FC\u00DFe \u20AC",
         {Text("Gr\xFC\xDF"
               "e \x80")},
         {}},
        {"{{x} {#65}{#255}", {Text("{x} "), Text("A"), Text("\xFF")}, {}},
        {"# a comment\n  indented\n\r\n", {Text("  indented")}, {}},
        {"box: Retry\nBOX:no\n{Abort}a{OK}",
         {Text("a")},
         {BoxButton::Retry, BoxButton::No, BoxButton::Abort, BoxButton::Ok}},
        {"ab{Dump}c", {Text("ab"), kDump, Text("c")}, {}},
        {"{Click 3,10}{click 0, 0}",
         {Mouse(3, 10, A::Press), Mouse(3, 10, A::Release), Mouse(0, 0, A::Press),
          Mouse(0, 0, A::Release)},
         {}},
        {"{DblClick 1,2}",
         {Mouse(1, 2, A::Press), Mouse(1, 2, A::Release), Mouse(1, 2, A::DoubleClick),
          Mouse(1, 2, A::Release)},
         {}},
        {"{RightClick 4,5}{Press 6,7}{Drag 8,9}{Release 8,9}",
         {Mouse(4, 5, A::Press, InputEvent::Button::Right),
          Mouse(4, 5, A::Release, InputEvent::Button::Right), Mouse(6, 7, A::Press),
          Mouse(8, 9, A::Move), Mouse(8, 9, A::Release)},
         {}},
        {"{Resize 100x30}{Wait 2}{wait 250ms}{Wait 0}",
         {{Kind::Input, InputEvent::Resized(100, 30)}, Wait(2000), Wait(250), Wait(0)},
         {}},
    };
    for (const Case& c : cases) {
        Script s;
        ScriptError e;
        // Stops the test on a failure, since a script that did not parse has no items worth
        // comparing.
        ASSERT_TRUE(ParseScript(c.script, s, e)) << c.script << ": " << e.message;
        EXPECT_EQ(s.items, c.items) << c.script;
        EXPECT_EQ(s.answers, c.answers) << c.script;
    }
}

TEST(HeadlessScript, ErrorsNameTheLine) {
    struct Case {
        const char* script;
        int line;
        const char* message;
    } cases[] = {
        {"{Foo}", 1, "unknown key {Foo}"},
        {"ok\n{F17}", 2, "unknown key {F17}"},
        {"{Ctrl+}", 1, "unknown key {Ctrl+}"},
        {"\n\n{Enter", 3, "missing } after {"},
        {"{#0}", 1, "character code out of range: {#0}"},
        {"{#256}", 1, "character code out of range: {#256}"},
        {"box: Maybe", 1, "unknown box answer: Maybe"},
        {"\u4E2D", 1, "text that CP1252 cannot hold: \u4E2D"},
        {"x\n{Click 3}", 2, "bad cell in {Click 3}: want {Click ROW,COL}"},
        {"{Drag -1,2}", 1, "bad cell in {Drag -1,2}: want {Drag ROW,COL}"},
        {"{Resize 80}", 1, "bad size in {Resize 80}: want {Resize COLUMNSxROWS}"},
        {"{Resize 0x25}", 1, "bad size in {Resize 0x25}: want {Resize COLUMNSxROWS}"},
        {"{Wait soon}", 1, "bad time in {Wait soon}: want {Wait SECONDS} or {Wait MILLISECONDSms}"},
        {"{Hover 1,2}", 1, "unknown key {Hover 1,2}"},
    };
    for (const Case& c : cases) {
        Script s;
        ScriptError e;
        EXPECT_FALSE(ParseScript(c.script, s, e)) << c.script;
        EXPECT_EQ(e.line, c.line) << c.script;
        EXPECT_EQ(e.message, c.message) << c.script;
    }
}

TEST(HeadlessInput, WhenTheScriptRunsOutWaitsGetEscapeAndThenTheQuit) {
    Script s;
    s.items = {Key(vk::F(5))};
    HeadlessBackend b(s);
    EXPECT_EQ(b.PollInput(true), InputEvent::KeyPress(vk::F(5)));
    // True as soon as the last item is handed out, before any poll has come back empty.
    EXPECT_TRUE(b.InputExhausted());
    EXPECT_EQ(b.PollInput(false), std::nullopt);  // a poll finds nothing
    // The full number of Escapes still comes, so the poll above that did not wait has used up none
    // of them.
    for (int i = 0; i < HeadlessBackend::kExtraEscapes; ++i)
        ASSERT_EQ(b.PollInput(true), InputEvent::KeyPress(vk::Escape)) << i;
    EXPECT_EQ(b.PollInput(true), InputEvent::QuitWith(1));
    // Asked a second time because the quit has to repeat: a caller that goes on waiting gets it
    // again.
    EXPECT_EQ(b.PollInput(true), InputEvent::QuitWith(1));
}

TEST(HeadlessInput, ClicksLandOnTheCentreOfConsoleCells) {
    Script s;
    ScriptError e;
    ASSERT_TRUE(ParseScript("{Click 2,3}", s, e));
    HeadlessBackend b(s);
    Frame f;
    f.Resize(48, 128);
    // The console starts at row 2, column 1 of the frame, so its cell 2,3 is row 4, column 4 of
    // the frame. That gives the two fours in the expected position.
    f.console = CellRect{2, 1, 25, 80};
    // Must come before the poll, which takes the place of the console from the presented frame.
    b.Present(f);
    EXPECT_EQ(b.PollInput(true), InputEvent::MouseAt(4 * kCellWidth + 4, 4 * kCellHeight + 8,
                                                     InputEvent::Button::Left, A::Press));
    // One {Click} makes two events. The release is ready at once, even for a poll that does not
    // wait.
    EXPECT_EQ(b.PollInput(false)->action, A::Release);
}

TEST(HeadlessInput, TimePassesOnlyByWaits) {
    Script s;
    ScriptError e;
    // The waits are 2000, 10 and 1000 milliseconds, so the script has used 3010 when it ends.
    ASSERT_TRUE(ParseScript("{Wait 2}a{Wait 10ms}b{Wait 1}", s, e));
    HeadlessBackend b(s);
    EXPECT_EQ(b.NowMs(), 0);
    // A timed wait takes part of a wait, a poll one millisecond.
    EXPECT_EQ(b.PollInputFor(1500), std::nullopt);
    EXPECT_EQ(b.NowMs(), 1500);
    EXPECT_EQ(b.PollInput(false), std::nullopt);
    // The poll took one millisecond more from the first wait, which leaves 499 of its 2000.
    EXPECT_EQ(b.NowMs(), 1501);
    // The rest of the wait passes, then the key comes.
    EXPECT_EQ(b.PollInputFor(5000), InputEvent::Typed("a"));
    // Only those 499 milliseconds pass, not the 5000 allowed, because the text behind the wait is
    // ready then.
    EXPECT_EQ(b.NowMs(), 2000);
    // A blocking wait passes a wait at once.
    EXPECT_EQ(b.PollInput(true), InputEvent::Typed("b"));
    EXPECT_EQ(b.NowMs(), 2010);
    // Used up: a timed wait is answered as a blocking one.
    EXPECT_EQ(b.PollInputFor(100), std::nullopt);
    // The call before took 100 of the last 1000 milliseconds and ended on its own limit. This one
    // takes the other 900, finds the script at its end and gets the Escape.
    EXPECT_EQ(b.PollInputFor(900), InputEvent::KeyPress(vk::Escape));
    EXPECT_EQ(b.NowMs(), 3010);
}

// Builds a frame with a console 8 cells wide at row 1, column 2 and a margin around it. Short rows
// are filled with blanks and characters after the eighth are left out.
Frame ConsoleFrame(std::vector<std::string> rows, uint8_t attr = 0xF0) {
    Frame f;
    f.Resize(int(rows.size()) + 2, 12);
    f.console = CellRect{1, 2, int(rows.size()), 8};
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 8; ++c)
            f.At(r + 1, c + 2) =
                Cell{c < int(rows[r].size()) ? uint8_t(rows[r][c]) : uint8_t(' '), attr};
    f.At(0, 0) = Cell{'X', 0x1F};  // outside the console: never dumped
    return f;
}

TEST(HeadlessDump, TextRowsAreUtf8WithTrailingBlanksRemoved) {
    // Blanks inside and at the start of a row stay. The third row holds bytes whose characters
    // depend on the code page, such as 0xE4, next to 0x01 and 0x7F, which look the same in both.
    Frame f = ConsoleFrame({"ab  c   ", "", "\xE4\x80\x01\x7F\xC4", " x"});
    EXPECT_EQ(DumpText(f), "ab  c\n\n\u00E4\u20AC\u263A\u2302\u00C4\n x\n");
    // The same bytes now read as CP437: 0xE4 changes from an a with two dots to a capital sigma,
    // and 0xC4 becomes a horizontal line.
    f.oemCharset = true;
    EXPECT_EQ(DumpText(f), "ab  c\n\n\u03A3\u00C7\u263A\u2302\u2500\n x\n");
}

TEST(HeadlessDump, AttributesAreTwoHexDigitsPerCell) {
    Frame f = ConsoleFrame({"a", "b"}, 0x1F);
    // At counts from the corner of the frame. Less the console's offset of 1,2 this is its row 1,
    // column 1, the second pair of digits in the second line.
    f.At(2, 3).attr = 0x0A;
    EXPECT_EQ(DumpAttributes(f), "1F1F1F1F1F1F1F1F\n1F0A1F1F1F1F1F1F\n");
}

TEST(HeadlessDump, SnapshotsAreSeparatedByAFormFeedLine) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path();
    // The process number in the name keeps test processes running at the same time out of each
    // other's files.
    std::string text = (dir / ("vel-dump-" + std::to_string(::getpid()) + ".txt")).string();
    std::string attrs = text + ".attr";
    {
        // The backend lives only in this block, so it is gone before the files are read back.
        Script s;
        s.items = {kDump, Text("z")};
        HeadlessBackend b(s);
        ASSERT_EQ(b.OpenDumps(text, attrs), "");
        b.Present(ConsoleFrame({"one"}));
        // The dump item stands before the text, so this one poll writes the frame "one" and then
        // returns the "z".
        EXPECT_EQ(b.PollInput(true), InputEvent::Typed("z"));  // the dump is taken on the way
        b.Present(ConsoleFrame({"two"}));
        // Writes the frame "two" without an item in the script. The form feed line goes between
        // two snapshots, and none follows the last.
        b.WriteDump();
    }
    auto read = [](const std::string& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_EQ(read(text), "one\n\f\ntwo\n");
    EXPECT_EQ(read(attrs), "F0F0F0F0F0F0F0F0\n\f\nF0F0F0F0F0F0F0F0\n");
    fs::remove(text);
    fs::remove(attrs);
    HeadlessBackend b(Script{});
    EXPECT_EQ(b.OpenDumps("/nonexistent/dir/x", ""), "cannot write /nonexistent/dir/x");
}

TEST(CodePages, BytesAndCharacters) {
    struct Case {
        uint8_t byte;
        // What a byte shows under CP1252 and under CP437. The control bytes 0x01 and 0x1F have
        // symbols in both, and 0x00 shows as a blank.
        char32_t ansi, oem;
    } cases[] = {
        {0x00, U' ', U' '},           {0x01, U'\u263A', U'\u263A'}, {0x1F, U'\u25BC', U'\u25BC'},
        {0x41, U'A', U'A'},           {0x7F, U'\u2302', U'\u2302'}, {0x80, U'\u20AC', U'\u00C7'},
        {0x81, U'\uFFFD', U'\u00FC'}, {0x9F, U'\u0178', U'\u0192'}, {0xA0, U'\u00A0', U'\u00E1'},
        {0xB3, U'\u00B3', U'\u2502'}, {0xDB, U'\u00DB', U'\u2588'}, {0xE1, U'\u00E1', U'\u00DF'},
        {0xFF, U'\u00FF', U'\u00A0'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToUnicode(c.byte, CodePage::Ansi1252), c.ansi) << int(c.byte);
        EXPECT_EQ(ToUnicode(c.byte, CodePage::Oem437), c.oem) << int(c.byte);
    }
    // Every printable CP1252 byte comes back from its UTF-8 form.
    for (int b = 0x20; b < 0x100; ++b) {
        // These bytes have no way back: 0x7F is shown as the symbol U+2302, which is not in
        // CP1252, and bytes without a character, such as 0x81, all become U+FFFD.
        if (b == 0x7F || ToUnicode(uint8_t(b), CodePage::Ansi1252) == U'\uFFFD') continue;
        std::string utf8;
        AppendUtf8(utf8, ToUnicode(uint8_t(b), CodePage::Ansi1252));
        EXPECT_EQ(Utf8ToAnsi(utf8), std::string(1, char(b))) << b;
    }
    // With the last argument true the line feed stays a line end and is not turned into a symbol
    // like other control bytes.
    EXPECT_EQ(ToUtf8("a\nb", CodePage::Ansi1252, true), "a\nb");
    EXPECT_EQ(Utf8ToAnsi("\xC3"), std::nullopt);      // cut short
    EXPECT_EQ(Utf8ToAnsi("\xC3\x28"), std::nullopt);  // bad continuation
    EXPECT_EQ(Utf8ToAnsi("\u0100"), std::nullopt);    // not in CP1252
}

}  // namespace
}  // namespace vel::platform
