// Console output: writing with BEL, CR and LF, clipping, scrolling, cursor
// moves, the clearing operations and the repaint from the cell buffer.
#include <gtest/gtest.h>

#include "host/console.h"
#include "platform/backend.h"
#include "platform/frame.h"
#include "platform/window_system.h"

namespace vel {
namespace {

// Shows nothing and delivers no input, so the tests look at the cell buffer directly; only beeps
// are recorded here.
class BeepCounter : public platform::Backend {
  public:
    int beeps = 0;
    void Present(const platform::Frame&) override {}
    std::optional<platform::InputEvent> PollInput(bool) override { return std::nullopt; }
    void Beep() override { ++beeps; }
};

// A console of 10 buffer rows by 20 columns, 6 rows and 12 columns visible.
class ConsoleTest : public ::testing::Test {
  protected:
    ConsoleTest() : ws(&backend) {
        con = CreateConsole(10, 20, 6, 12, 16, 8, 0xF0);
        // The state only points at the window system and the console. Both are declared before it
        // in the fixture and so outlive it.
        cs.ws = &ws;
        cs.current = &con;
        // Differs from the 0xF0 given to the console, so a stored 0x1E can only have come from the
        // current attribute.
        cs.currentAttribute = 0x1E;
    }
    // Character 0 marks an empty cell and is shown as a dot, which keeps it apart from a written
    // blank.
    std::string Row(int r) const {
        std::string s;
        for (int c = 0; c < con.bufferColumns; ++c)
            s += con.At(r, c).ch ? char(con.At(r, c).ch) : '.';
        return s;
    }
    void Fill() {
        // Runs up to and including bufferRows, because the buffer holds one row more than that.
        // The clearing tests need this row filled as well.
        for (int r = 0; r <= con.bufferRows; ++r)
            for (int c = 0; c < con.bufferColumns; ++c) con.At(r, c) = ConsoleCell{'#', 0x07};
    }
    std::pair<int, int> Cursor() const { return {con.cursorRow, con.cursorColumn}; }

    BeepCounter backend;
    platform::WindowSystem ws;
    Console con;
    ConsoleState cs;
};

TEST_F(ConsoleTest, TheBufferIsNeverSmallerThanWhatIsVisible) {
    Console c = CreateConsole(3, 5, 25, 80, 16, 8, 0x07);
    EXPECT_EQ(c.bufferRows, 25);
    EXPECT_EQ(c.bufferColumns, 80);
    EXPECT_EQ(c.cells.size(), 26u * 80);  // one row past the buffer rows
    // With cells 8 wide and 16 high, this size would hold 81 columns and 25.5 rows. The columns
    // are held to the buffer's 80 and the partial row is not counted.
    SizeConsole(c, 648, 408);
    EXPECT_EQ(std::pair(int(c.visibleRows), int(c.visibleColumns)), std::pair(25, 80));
}

TEST_F(ConsoleTest, TextStopsAtTheRightEdgeOfTheBuffer) {
    ConsoleSetCursor(cs, 2, 18);
    ConsoleWrite(cs, "abc");
    EXPECT_EQ(Row(2), "..................ab");
    // The cursor rests one past the last column instead of wrapping to the next row, and the "c"
    // is lost.
    EXPECT_EQ(Cursor(), std::pair(2, 20));
    ConsoleWrite(cs, "d");  // still at the edge: dropped
    EXPECT_EQ(Row(2), "..................ab");
    EXPECT_EQ(Row(3), "....................");
    EXPECT_EQ(con.At(2, 18).attr, 0x1E);  // the current attribute is stored
}

TEST_F(ConsoleTest, ControlCharacters) {
    ConsoleSetCursor(cs, 1, 3);
    ConsoleWrite(cs, "ab\rX");
    // CR returns to column 0 without erasing, so the X lands there while "ab" stays in columns 3
    // and 4.
    EXPECT_EQ(Row(1).substr(0, 6), "X..ab.");
    EXPECT_EQ(Cursor(), std::pair(1, 1));  // CR only resets the column
    ConsoleWrite(cs, "\ncd\a\a");
    // LF goes to column 0 as well as one row down: the cursor was in column 1, yet "cd" starts the
    // row. The BELs occupy no cells.
    EXPECT_EQ(Row(2).substr(0, 3), "cd.");
    EXPECT_EQ(Cursor(), std::pair(2, 2));
    EXPECT_EQ(backend.beeps, 2);
}

TEST_F(ConsoleTest, LineFeedOnTheLastVisibleRowScrolls) {
    // Marks each visible row with its own number, so a scroll shows up as digits moved by one row.
    for (int r = 0; r < 6; ++r) {
        ConsoleSetCursor(cs, r, 0);
        ConsoleWrite(cs, std::string(1, char('0' + r)));
    }
    ConsoleSetCursor(cs, 8, 0);
    ConsoleWrite(cs, "below");
    ConsoleSetCursor(cs, 5, 4);
    ConsoleWrite(cs, "\nz");
    // The contents move, not the cursor's row: "0" is lost, "5" climbs to row 4, and the emptied
    // row 5 takes the "z" at column 0.
    EXPECT_EQ(Cursor(), std::pair(5, 1));
    EXPECT_EQ(Row(0).substr(0, 2), "1.");
    EXPECT_EQ(Row(4).substr(0, 2), "5.");
    EXPECT_EQ(Row(5).substr(0, 2), "z.");
    EXPECT_EQ(Row(8).substr(0, 5), "below");  // rows below the visible ones stay
}

TEST_F(ConsoleTest, OneVisibleRowDoesNotScroll) {
    // With nothing to scroll, the line feed stays in row 0 and "b" takes the place of "a".
    con.visibleRows = 1;
    ConsoleWrite(cs, "a\nb");
    EXPECT_EQ(Row(0).substr(0, 2), "b.");
    EXPECT_EQ(Cursor(), std::pair(0, 1));
}

TEST_F(ConsoleTest, PositionsOutsideTheBufferAreIgnored) {
    ConsoleSetCursor(cs, 4, 5);
    // Each pair lies one step past one edge of the buffer. The move is dropped as a whole, not
    // clamped, so the earlier position survives.
    for (auto [r, c] : {std::pair(-1, 0), std::pair(0, -1), std::pair(10, 0), std::pair(0, 20)}) {
        ConsoleSetCursor(cs, r, c);
        EXPECT_EQ(Cursor(), std::pair(4, 5)) << r << "," << c;
    }
    // The last cell of the buffer is a valid position although only 6 rows and 12 columns are
    // visible.
    ConsoleSetCursor(cs, 9, 19);
    EXPECT_EQ(Cursor(), std::pair(9, 19));
    ScreenPosition p = ConsoleGetCursor(cs);
    EXPECT_EQ(std::pair(p.row, p.col), std::pair(9, 19));
}

TEST_F(ConsoleTest, ClearRegionIncludesBothCorners) {
    Fill();
    ConsoleClearRegion(cs, 1, 2, 3, 5);
    EXPECT_EQ(Row(0), "####################");
    // Rows 1 to 3 and columns 2 to 5 are emptied, four cells in each row.
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(Row(r), "##....##############") << r;
    EXPECT_EQ(Row(4), "####################");
}

TEST_F(ConsoleTest, ClearingStopsAtTheVisibleWidth) {
    Fill();
    ConsoleClearToEndOfLine(cs, 2, 8);
    // Clearing runs from column 8 to 11, the last visible one; the buffer's columns 12 to 19 keep
    // their contents.
    EXPECT_EQ(Row(2), "########....########");
    ConsoleClearToEndOfLine(cs, 2, 20);  // start outside the buffer
    ConsoleClearToEndOfLine(cs, 11, 0);  // row outside the buffer
    EXPECT_EQ(Row(2), "########....########");
}

TEST_F(ConsoleTest, ClearToEndReachesTheRowAfterTheLastVisible) {
    Fill();
    ConsoleSetCursor(cs, 3, 10);
    ConsoleClearToEnd(cs);
    EXPECT_EQ(Row(2), "####################");
    // The cursor's row is cleared only from column 10 to the visible edge, two cells.
    EXPECT_EQ(Row(3), "##########..########");
    // Rows 0 to 5 are visible, so row 6 is the extra one and row 7 must stay untouched.
    for (int r = 4; r <= 6; ++r) EXPECT_EQ(Row(r), "............########") << r;
    EXPECT_EQ(Row(7), "####################");
}

TEST_F(ConsoleTest, ClearEmptiesEverythingAndSetsTheFill) {
    Fill();
    con.displayList.push_back(DisplayItem{DisplayItem::Box});
    ConsoleSetCursor(cs, 4, 4);
    ConsoleClear(cs, 0x1F);
    // Includes the extra row past bufferRows, so nothing old remains there.
    for (int r = 0; r <= con.bufferRows; ++r) EXPECT_EQ(Row(r), "....................");
    EXPECT_TRUE(con.displayList.empty());
    EXPECT_EQ(con.fillAttribute, 0x1F);
    EXPECT_EQ(Cursor(), std::pair(0, 0));
}

TEST_F(ConsoleTest, AWriteAtAPendingPixelPositionIsPlacedText) {
    // Negative pixel positions are raised to 0, unlike cell positions, which are ignored when out
    // of range.
    ConsoleSetPixelPosition(cs, -1, -2);
    EXPECT_EQ(std::pair(cs.pixelY, cs.pixelX), std::pair(0, 0));
    ConsoleSetPixelPosition(cs, 40, 10);
    // The pending pixel position takes precedence over row and column 1, so the text becomes a
    // display item and no cell changes.
    ConsoleWriteAt(cs, 1, 1, "px", 0x4E);
    ASSERT_EQ(con.displayList.size(), 1u);
    EXPECT_EQ(con.displayList[0].text, "px");
    EXPECT_EQ(con.displayList[0].top, 40);
    EXPECT_EQ(con.displayList[0].left, 10);
    EXPECT_EQ(Row(1), "....................");
    ConsoleWriteAt(cs, 1, 1, "ab", 0x4E);  // the pixel position served one write
    EXPECT_EQ(Row(1).substr(0, 3), ".ab");
    EXPECT_EQ(con.At(1, 1).attr, 0x4E);
    // A region cleared over it takes the placed text away.
    ConsoleClearRegion(cs, 2, 0, 2, 5);
    // Row 2 covers pixels 32 to 47 and columns 0 to 5 cover 0 to 47, so the text placed at 40, 10
    // lies inside the cleared region.
    EXPECT_TRUE(con.displayList.empty());
}

TEST_F(ConsoleTest, RepaintShowsCellsAndTheFillForEmptyOnes) {
    ConsoleClear(cs, 0x1F);
    ConsoleWriteAt(cs, 0, 1, "hi", 0x4E);
    ConsoleWriteAt(cs, 7, 0, "hidden", 0x4E);  // below the visible rows
    // Empties the cell of the "i" again, so the repaint has to choose a colour for a cell that
    // once held text.
    ConsoleClearRegion(cs, 0, 2, 0, 2);
    platform::Frame f;
    f.Resize(10, 20);
    // The origin puts console cell 0,0 at frame cell 1,2; each expected position below is shifted
    // by that.
    platform::Canvas canvas(f, 1, 2, platform::CellRect{1, 2, 8, 14});
    PaintConsole(cs, con, canvas, true);
    EXPECT_EQ(f.At(1, 2), (platform::Cell{' ', 0x1F}));
    EXPECT_EQ(f.At(1, 3), (platform::Cell{'h', 0x4E}));
    // The emptied cell takes the fill 0x1F, not the 0x4E of the text that stood there.
    EXPECT_EQ(f.At(1, 4), (platform::Cell{' ', 0x1F}));
    // Frame row 8 is console row 7, where "hidden" was written. Below the six visible rows the
    // fill is painted instead of the cells.
    EXPECT_EQ(f.At(8, 2), (platform::Cell{' ', 0x1F}));
    EXPECT_EQ(f.At(0, 0), (platform::Cell{' ', 0x00}));  // outside the window
    EXPECT_TRUE(f.caretVisible);
    // Writing "hidden" left the cursor at 7, 6, and the origin 1, 2 makes that 8, 8. Clearing the
    // region did not move it.
    EXPECT_EQ(std::pair(f.caretRow, f.caretCol), std::pair(8, 8));
}

}  // namespace
}  // namespace vel
