// The console's statements in small assembled programs run by the runtime
// host on the headless back end; the screen is read back from the dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "exec/loader.h"
#include "exec/runtime.h"
#include "host/console.h"
#include "host/runtime_host.h"
#include "lang/opcodes.h"
#include "platform/headless.h"
#include "tests/unit/exec_support.h"

namespace vel {
namespace {

using W = std::vector<uint16_t>;
using test::OverlayBuilder;

// Joins fragments into the words of one statement. They must stand in execution order: whatever
// pushes a value comes before the op-code that uses it.
W Cat(std::initializer_list<W> parts) {
    W out;
    for (const W& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Statement op-codes without a name in the op-code list.
constexpr uint16_t kBeep = 81, kClearToEndOfRow = 86, kClearTo = 87, kClearFromAt = 190;

// Negative numbers travel as 16-bit two's complement, so -5 is stored as 0xFFFB.
W Int(int v) {
    return {op::PushInt, uint16_t(int16_t(v))};
}
// Row goes before column; both are plain integers to the op-code, so a swap would go unnoticed.
W At(int row, int col) {
    return Cat({Int(row), Int(col), {op::AtPosition}});
}

// Counts beeps so that a test can check them after the program has ended.
class CountingBackend : public platform::HeadlessBackend {
  public:
    using HeadlessBackend::HeadlessBackend;
    int beeps = 0;
    void Beep() override { ++beeps; }
};

// A test hands its statements to Run, which builds an overlay file and executes it, and then
// inspects the last frame through Row and Attrs. The builder keeps all statements and texts it was
// given, so each fixture serves one program.
class ConsoleProgram : public ::testing::Test {
  protected:
    ConsoleProgram() {
        backend = std::make_unique<CountingBackend>(platform::Script{});
        echo = std::tmpfile();
        backend->SetEcho(echo);
        host = std::make_unique<RuntimeHost>(rt, backend.get());
        rt.host = host.get();
        RegisterSubsystems(rt);
        EXPECT_TRUE(host->Start());
        // The process id keeps test processes running side by side from overwriting each other's
        // program file.
        path = (std::filesystem::temp_directory_path() /
                ("vel-console-" + std::to_string(::getpid()) + ".VLO"))
                   .string();
    }
    ~ConsoleProgram() override {
        // The host goes first, while the runtime and the back end it was built on still exist;
        // clearing rt.host then leaves no dangling pointer.
        host.reset();
        rt.host = nullptr;
        std::fclose(echo);
        std::filesystem::remove(path);
    }
    // The operand comes from the same builder whose image Run writes, so the constant and the code
    // that refers to it end up in one overlay.
    W Text(const char* s) { return {op::PushCharConst, b.Text(s)}; }
    W Say(const char* s) { return Cat({Text(s), {op::Say}}); }

    // Runs the statements as a program; the exit status.
    int Run(std::initializer_list<W> statements) {
        for (const W& s : statements) b.Statement(s);
        b.End();
        std::vector<uint8_t> image = b.Image();
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before RunOverlay opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
        // A program ends by exception: RuntimeEnd carries the exit status out of EndRuntime. The
        // -1 is reached only if nothing was thrown, and no test accepts it.
        try {
            RunOverlay(rt, path);
            host->EndRuntime("Normales Beenden", 0);
        } catch (const RuntimeEnd& e) {
            return e.exitStatus;
        }
        return -1;
    }
    // Repaints before reading, so the frame shows the program's final state. Lines of the dump
    // carry no trailing blanks, hence expected texts such as "x" for a whole row.
    std::string Row(int r) {
        host->ws.Present(true);
        std::string text = platform::DumpText(backend->LastFrame());
        size_t start = 0;
        for (int i = 0; i < r; ++i) start = text.find('\n', start) + 1;
        return text.substr(start, text.find('\n', start) - start);
    }
    // Each line holds two hex digits for each of 80 columns plus a line break, 161 characters, so
    // column c starts at 2 * c. Nothing is repainted here; call Row first to get a current frame.
    std::string Attrs(int r) {
        std::string text = platform::DumpAttributes(backend->LastFrame());
        return text.substr(size_t(r) * 161, 160);
    }
    std::string Echo() {
        std::fflush(echo);
        std::rewind(echo);
        std::string s;
        for (int c; (c = std::fgetc(echo)) != EOF;) s += char(c);
        return s;
    }

    Runtime rt;
    std::unique_ptr<CountingBackend> backend;
    std::unique_ptr<RuntimeHost> host;
    std::FILE* echo;
    std::string path;
    OverlayBuilder b;
};

TEST_F(ConsoleProgram, SayAtAPositionAndAtTheCursor) {
    // Hallo ends before column 15, where the SAY without a position puts its "!". The position -1,
    // -5 is taken as 0, 0.
    EXPECT_EQ(Run({Cat({At(5, 10), Say("Hallo")}), Say("!"), Cat({{op::NewLine}, Say("a")}),
                   Cat({Say("b"), Say("c")}), Cat({At(-1, -5), Say("x")})}),
              0);
    EXPECT_EQ(Row(0), "x");
    EXPECT_EQ(Row(5), "          Hallo!");
    EXPECT_EQ(Row(6), "abc");
    EXPECT_EQ(Row(23), "Normales Beenden");
    // Offset 20 is column 10, and 12 digits cover the six cells of "Hallo!".
    EXPECT_EQ(Attrs(5).substr(20, 12), "F0F0F0F0F0F0");
}

TEST_F(ConsoleProgram, NumbersAndLogicalsAreShownAsText) {
    EXPECT_EQ(Run({Cat({At(1, 0), Int(42), {op::Say}}),
                   Cat({At(2, 0), {op::PushLogical, 1}, {op::Say}})}),
              0);
    // Numbers are padded on the left, whereas the logical value below starts in column 0.
    EXPECT_EQ(Row(1), "               42");
    EXPECT_EQ(Row(2), ".T.");
}

TEST_F(ConsoleProgram, TheClearingFormsOfAt) {
    W fill[6];
    for (int r = 0; r < 6; ++r) fill[r] = Cat({At(r, 0), Say("0123456789")});
    // Clearing from 0,4 leaves four characters in row 0. The rectangle from 1,2 to 2,4 includes
    // both corners, so columns 2 to 4 go in two rows. The last form takes row 4 from column 7 and
    // everything below.
    EXPECT_EQ(Run({fill[0], fill[1], fill[2], fill[3], fill[4], fill[5],
                   Cat({At(0, 4), {kClearToEndOfRow}}), Cat({At(1, 2), Int(2), Int(4), {kClearTo}}),
                   Cat({At(4, 7), {kClearFromAt}})}),
              0);
    EXPECT_EQ(Row(0), "0123");
    EXPECT_EQ(Row(1), "01   56789");
    EXPECT_EQ(Row(2), "01   56789");
    EXPECT_EQ(Row(3), "0123456789");
    EXPECT_EQ(Row(4), "0123456");
    EXPECT_EQ(Row(5), "");
}

TEST_F(ConsoleProgram, ClearEmptiesTheScreenAndHomesTheCursor) {
    // The second SAY has no position, so it shows where the clear left the cursor.
    EXPECT_EQ(Run({Cat({At(3, 3), Say("weg")}), {op::ClearConsole}, Say("da")}), 0);
    EXPECT_EQ(Row(0), "da");
    EXPECT_EQ(Row(3), "");
}

TEST_F(ConsoleProgram, SetAtPositionMovesOnlyTheAtPosition) {
    EXPECT_EQ(Run({Cat({At(2, 0), Say("0123456789")}),
                   Cat({Int(2), Int(3), {op::SetAtPosition}}),
                   Say("X"),
                   {kClearToEndOfRow}}),
              0);
    EXPECT_EQ(Row(2), "012");  // X went to the cursor at column 10, then the row was cleared
}

TEST_F(ConsoleProgram, ConsoleOffAndBeep) {
    // The modifier is the switch value: 0 turns the console off here and 1 turns it on again
    // below.
    EXPECT_EQ(Run({Cat({{op::SetMod1, 0}, Int(setopt::Console), {op::SetSwitch}}),
                   Cat({At(1, 1), Say("unseen")}),
                   Cat({{op::SetMod1, 1}, Int(setopt::Console), {op::SetSwitch}}),
                   Say("seen"),
                   {kBeep},
                   Say("\a")}),
              0);
    // The position was still taken while the console was off, but the hidden text did not advance
    // the cursor, so this text starts in column 1.
    EXPECT_EQ(Row(1), " seen");
    // One beep comes from the statement and one from the BEL character in the text.
    EXPECT_EQ(backend->beeps, 2);
}

TEST_F(ConsoleProgram, SetColorWithAText) {
    EXPECT_EQ(Run({Cat({Text("W+/B"),
                        {op::TextArg1, op::SetMod1, uint16_t(-2)},
                        Int(setopt::Color),
                        {op::SetSwitch}}),
                   Cat({At(0, 0), Say("c")})}),
              0);
    // Called only for its repaint, which Attrs depends on.
    Row(0);
    // W+/B is 15 + 8 + 16 = 39, hex 27. The neighbouring cell keeps F0, so the new colour applies
    // only to text written afterwards.
    EXPECT_EQ(Attrs(0).substr(0, 4), "27F0");
}

TEST_F(ConsoleProgram, SayFormatsWithThePictureOfTextArgumentOne) {
    EXPECT_EQ(
        Run({Cat({At(0, 0), Text("abc"), Text("@!"), {op::TextArg1, op::SetMod1, 1}, {op::Say}}),
             Cat({At(1, 0), Say("plain")})}),
        0);
    // The picture @! upper-cases the text. It serves one SAY only, as the next one prints
    // unchanged.
    EXPECT_EQ(Row(0), "ABC");
    EXPECT_EQ(Row(1), "plain");
}

}  // namespace
}  // namespace vel
