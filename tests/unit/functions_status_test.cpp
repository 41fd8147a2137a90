// The status functions that need no table: the counters with get-and-set
// functions, the station's texts, the printer's page and position, the
// error state and the running procedure, run from velc-compiled programs.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

// An expected text joins the printed values with |, each as a type digit, a colon and the value:
// in these rows 5 marks numbers, 9 texts and 6 logical values. A row with a fourth field expects
// that error number.
void RunCases(std::initializer_list<SourceCase> cases) {
    RunSourceCases(cases);
}

TEST(StatusFunctions, CountersReturnTheOldValueAndTakeAGivenOne) {
    RunCases({
        {"the retry count starts at 5; 0 is taken",
         "?? RETRYCNT(0), RETRYCNT(), RETRYCNT(-3), RETRYCNT()", "5:5|5:0|5:0|5:-3"},
        {"the lock-wait count, the pause unit and the user status word",
         "?? TIMEOUT(), TIMEOUT(7), TIMEOUT(), WAITCNT(), WAITCNT(2), WAITCNT(), USERSTAT(9), "
         "USERSTAT()",
         "5:0|5:0|5:7|5:1|5:1|5:2|5:0|5:9"},
        {"the page length takes only a non-zero length",
         "?? PAGELTH(0), PAGELTH(-5), PAGELTH(), PAGELTH(66), PAGELTH()",
         "5:60|5:60|5:-5|5:-5|5:66"},
        {"the page number advances by what PAGENO is given",
         "?? PAGENO(1), PAGENO(0), PAGENO(-3), PAGENO(0)", "5:0|5:1|5:1|5:-2"},
        {"the print position takes only positions above 0",
         "?? PROW(), PROW(4), PROW(0), PROW(-1), PROW(), PCOL(12), PCOL()",
         "5:0|5:0|5:4|5:4|5:4|5:0|5:12"},
        {"SETPRC places the printer", "?? SETPRC(3, 9), PROW(), PCOL()", "6:.T.|5:3|5:9"},
    });
}

// USERNAME with an argument returns the ten blanks it replaces. NETNAME then reads the same stored
// name, cut from 12 to 10 characters.
TEST(StatusFunctions, TheStationWithoutANetwork) {
    RunCases({
        {"no station text, ten blanks of user name, no semaphore",
         "?? '[' + STATION() + ']', '[' + USERNAME() + ']', NETNAME() = SPACE(10), SLOCK('A')",
         "9:[]|9:[          ]|6:.T.|6:.F."},
        {"a user name is cut to 10 characters",
         "?? USERNAME('Abcdefghijkl') = SPACE(10), USERNAME(), NETNAME()",
         "6:.T.|9:Abcdefghij|9:Abcdefghij"},
        {"a station text takes the first two characters", "?? STATION('0345'), STATION()", "9:03"},
    });
}

TEST(StatusFunctions, PrinterStatusAndDevice) {
    RunCases({
        {"no printer answers at a port; the device is the screen",
         "?? PRNTSTAT(1), PRNTSTAT(3), PRNFLG()", "5:1|5:1|6:.F."},
        {"a port outside 1 to 3", "?? PRNTSTAT(4)", "", 34},
        {"port 0", "?? PRNTSTAT(0)", "", 34},
    });
}

TEST(StatusFunctions, TheErrorStateAndTheRunningProcedure) {
    RunCases({
        {"no error yet; the line of the statement", "x = 1\n?? ERROR(), ERRCODE(), PROCLINE()",
         "5:0|5:0|5:2"},
        {"the procedure's name", "DO p\nPROCEDURE p\n?? PROCNAME(), ERRPRG(), PROCLINE()",
         "9:P|9:P|5:3"},
        {"COMPILE and EXECUTE do nothing", "x = 1\n?? COMPILE('x = 2'), EXECUTE('x = 3'), x",
         "6:.F.|6:.F.|5:1"},
        {"DOSERROR is a number", "?? DOSERROR() >= 0", "6:.T."},
    });
}

TEST(StatusFunctions, ShowErrorAsksWithTheErrorChoiceBox) {
    ExecFixture f;
    // The calls take these answers in order: 3 for the first SHOWERROR, 2 for the second.
    f.host.answers = {3, 2};
    ASSERT_EQ(f.RunSource("?? SHOWERROR('Erste', 'Zweite'), SHOWERROR('a', 'b')"), 0);
    EXPECT_EQ(f.Said(), "5:3|5:2");
    // Fatal on a wrong count, because boxes[0] is read next.
    ASSERT_EQ(f.host.boxes.size(), 2u);
    EXPECT_EQ(f.host.boxes[0], "Erste\nZweite");
}

}  // namespace
}  // namespace vel::test
