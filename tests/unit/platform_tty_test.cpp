// The terminal encoder: colours, diffs against the previous frame, the
// caret and the viewport of small terminals.
#include <gtest/gtest.h>

#include "platform/tty.h"

namespace vel::platform {
namespace {

Frame Blank(int rows, int cols, uint8_t attr = 0xF0) {
    Frame f;
    f.Resize(rows, cols);
    for (Cell& c : f.cells) c.attr = attr;
    return f;
}

size_t Count(const std::string& s, const std::string& part) {
    size_t n = 0;
    for (size_t p = s.find(part); p != std::string::npos; p = s.find(part, p + 1)) ++n;
    return n;
}

TEST(TtyEncoder, AFirstFrameIsDrawnWhole) {
    Frame f = Blank(2, 3);
    f.At(1, 2) = Cell{0xE4, 0x1F};
    std::string out = EncodeFrame(nullptr, f, CellRect{0, 0, 2, 3}, true);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J\x1b[?25l", 0), 0u);
    // Colours only where they change, one position per row.
    EXPECT_EQ(Count(out, "\x1b[38;2;0;0;0;48;2;255;255;255m"), 1u);
    EXPECT_EQ(Count(out, "\x1b[38;2;255;255;255;48;2;0;0;128m\u00E4"), 1u);
    EXPECT_EQ(Count(out, "H"), 2u);
}

TEST(TtyEncoder, OnlyChangedCellsAreSent) {
    Frame before = Blank(3, 10), after = before;
    after.At(1, 4).ch = 'x';
    after.At(1, 5).ch = 'y';
    after.At(2, 9).ch = 'z';
    std::string out = EncodeFrame(&before, after, CellRect{0, 0, 3, 10}, false);
    EXPECT_EQ(out, "\x1b[?25l\x1b[2;5H\x1b[30;107mxy\x1b[3;10Hz");
    EXPECT_EQ(EncodeFrame(&after, after, CellRect{0, 0, 3, 10}, false), "\x1b[?25l");
}

TEST(TtyEncoder, SixteenColours) {
    struct Case {
        uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[37;40m"},  {0x0F, "\x1b[97;40m"},  {0x08, "\x1b[30;40m"},  // 8 is black
        {0x1E, "\x1b[93;44m"},  {0x4C, "\x1b[91;41m"},  {0x25, "\x1b[35;42m"},
        {0xF0, "\x1b[30;107m"}, {0x9B, "\x1b[96;104m"},
    };
    for (const Case& c : cases) {
        Frame f = Blank(1, 1, c.attr);
        EXPECT_NE(EncodeFrame(nullptr, f, CellRect{0, 0, 1, 1}, false).find(c.sgr),
                  std::string::npos)
            << int(c.attr);
    }
}

TEST(TtyEncoder, TheCaretIsShownWhereTheFrameHasIt) {
    Frame f = Blank(4, 4);
    f.caretVisible = true;
    f.caretRow = 3;
    f.caretCol = 2;
    std::string out = EncodeFrame(&f, f, CellRect{1, 1, 3, 3}, true);
    EXPECT_EQ(out, "\x1b[?25l\x1b[3;2H\x1b[?25h");
}

TEST(TtyViewport, SmallTerminalsShowTheConsole) {
    Frame f = Blank(48, 128);
    f.console = CellRect{2, 1, 25, 80};
    struct Case {
        int rows, cols;
        CellRect want;
    } cases[] = {
        {48, 128, {0, 0, 48, 128}},                            // everything fits
        {50, 200, {0, 0, 48, 128}}, {30, 90, {0, 0, 30, 90}},  // the whole window fits
        {24, 80, {2, 1, 24, 80}},  // only the console, and not all of it
        {26, 81, {2, 1, 26, 81}},
    };
    for (const Case& c : cases) {
        CellRect v = TerminalViewport(f, c.rows, c.cols);
        EXPECT_EQ(std::tie(v.row, v.col, v.rows, v.cols),
                  std::tie(c.want.row, c.want.col, c.want.rows, c.want.cols))
            << c.rows << "x" << c.cols;
    }
}

}  // namespace
}  // namespace vel::platform
