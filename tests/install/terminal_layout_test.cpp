// Layout rules of the terminal dialogs.
#include <gtest/gtest.h>

#include "install/terminal_ui.h"

namespace vel {
namespace {

TEST(TerminalLayout, WrapsAtBlanksAndLineBreaks) {
    using Lines = std::vector<std::string>;
    // The first line fills the width of 9 exactly, and the blank at the break is dropped.
    EXPECT_EQ(WrapText("eins zwei drei vier", 9), (Lines{"eins zwei", "drei vier"}));
    EXPECT_EQ(WrapText("a\n\nb", 10), (Lines{"a", "", "b"}));
    // Width counts characters, not bytes: Händler has 7 characters but takes 8 bytes in UTF-8.
    EXPECT_EQ(WrapText("Händler Händler", 7), (Lines{"Händler", "Händler"}));
    // A word longer than the width is cut into pieces of that width.
    EXPECT_EQ(WrapText("abcdefghij", 4), (Lines{"abcd", "efgh", "ij"}));
    EXPECT_EQ(WrapText("x   y", 10), (Lines{"x   y"}));
}

TEST(TerminalLayout, ProgressBarFillsAndCentresItsText) {
    // Returns the bar's characters and its fill pattern as one string, so a single comparison
    // checks both.
    auto render = [](size_t width, int percent) {
        std::string chars, fill;
        for (const BarCell& c : ProgressBarCells(width, percent)) {
            chars += c.ch;
            fill += c.filled ? '#' : '.';
        }
        return chars + "|" + fill;
    };
    EXPECT_EQ(render(10, 50), "   50%    |#####.....");
    EXPECT_EQ(render(10, 0), "    0%    |..........");
    EXPECT_EQ(render(10, 100), "   100%   |##########");
    // Percentages outside 0 to 100 are clamped, in the text as well as in the fill.
    EXPECT_EQ(render(10, 250), "   100%   |##########");
    EXPECT_EQ(render(10, -3), "    0%    |..........");
    EXPECT_EQ(render(7, 33), "  33%  |##.....");
}

// With cells of 8 by 16 pixels the screen is 640 by 400 and the dialog 480 by 176. Pixel 120 is
// row 7.5, which is cut to 7.
TEST(TerminalLayout, CentresByTheVirtualScreenRule) {
    // (640 - 480) / 16 * 8 + 8 = 88 pixels = 11 cells; (400 - 176) / 16 * 8 + 8 = 120 = row 7.
    EXPECT_EQ(CentreDialog(80, 25, 60, 11), std::make_pair(11, 7));
    // A dialog larger than the screen starts at its corner.
    EXPECT_EQ(CentreDialog(20, 5, 60, 11), std::make_pair(0, 0));
}

}  // namespace
}  // namespace vel
