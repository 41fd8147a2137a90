// The console statements on the console service alone: a recording console
// stands in for the runtime host, so nothing reaches the host's own state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/console.h"
#include "host/runtime_host.h"
#include "platform/headless.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

// Writes each call into a log of short lines, which the tests compare as a whole, order included.
// The two position setters also call the base class, so that its stored positions stay right for
// statements that read them back.
class RecordingConsole : public NoConsole {
  public:
    void Write(std::string_view text, uint8_t attr) override {
        Log("write " + std::string(text) + "/" + std::to_string(attr));
    }
    void SetCursor(int row, int col) override {
        NoConsole::SetCursor(row, col);
        Log("cursor " + Pos(row, col));
    }
    void SetAt(int row, int col) override {
        NoConsole::SetAt(row, col);
        Log("at " + Pos(row, col));
    }
    // Seven rows make row 6 the last, so a CLEAR from row 5 has just two lines to clear.
    int VisibleRows() const override { return 7; }
    void Clear(uint8_t attr) override { Log("clear " + std::to_string(attr)); }
    void ClearToEndOfLine(int row, int col) override { Log("eol " + Pos(row, col)); }
    void ClearRegion(int top, int left, int bottom, int right) override {
        Log("region " + Pos(top, left) + "-" + Pos(bottom, right));
    }

    std::vector<std::string> log;

  private:
    static std::string Pos(int row, int col) {
        return std::to_string(row) + "," + std::to_string(col);
    }
    void Log(std::string line) { log.push_back(std::move(line)); }
};

class ServiceFixture : public ExecFixture {
  public:
    // Replaces the runtime's console with the recorder before any source is run.
    ServiceFixture() {
        RegisterConsoleStatements(rt.statements);
        rt.console = &console;
    }
    RecordingConsole console;
};

TEST(ConsoleService, ConsoleStatementsUseTheServiceOfTheRuntime) {
    struct Case {
        std::string source;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"@ 2, 3 SAY 'ab'", {"at 2,3", "cursor 2,3", "write ab/240"}},
        {"CLEAR", {"clear 240"}},
        {"@ 1, 1 CLEAR TO 3, 4", {"at 1,1", "cursor 1,1", "region 1,1-3,4"}},
        // Down to the last visible row.
        {"@ 5, 2 CLEAR", {"at 5,2", "cursor 5,2", "eol 5,2", "eol 6,0"}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case starts with an empty log and no position left over from the
        // case before.
        ServiceFixture f;
        EXPECT_EQ(f.RunSource(c.source), 0) << c.source;
        EXPECT_EQ(f.console.log, c.log) << c.source;
    }
}

// By returning true the hook claims the position. The @ position is still recorded, but the
// "cursor" line seen for the same statement without the hook is missing; the text itself goes to
// the console as before.
TEST(ConsoleService, ThePrinterPositionTakesTheAtCursor) {
    ServiceFixture f;
    f.host.Output().devicePosition = [](Runtime&, int, int) { return true; };
    EXPECT_EQ(f.RunSource("@ 4, 5 SAY 'p'"), 0);
    EXPECT_EQ(f.console.log, (std::vector<std::string>{"at 4,5", "write p/240"}));
}

// Constructing the host enters it in the runtime in both roles, and its destructor takes it out
// again. The console then falls back to the runtime's own noConsole and not to null, so statements
// still have a console to call.
TEST(ConsoleService, TheRuntimeHostServesWhileItLives) {
    Runtime rt;
    platform::HeadlessBackend backend(platform::Script{});
    {
        RuntimeHost host(rt, &backend);
        EXPECT_EQ(rt.host, &host);
        EXPECT_EQ(rt.console, static_cast<ConsoleService*>(&host));
    }
    EXPECT_EQ(rt.host, nullptr);
    EXPECT_EQ(rt.console, &rt.noConsole);
}

}  // namespace
}  // namespace vel::test
