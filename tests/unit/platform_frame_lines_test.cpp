// Box and line drawing in the frame's cells: the glyph of a cell's arms, and
// boxes and lines drawn through a canvas.
#include <gtest/gtest.h>

#include "platform/frame.h"
#include "platform/headless.h"

namespace vel::platform {
namespace {

constexpr uint8_t Arms(int n, int e, int s, int w) {
    return uint8_t(n << arm::North | e << arm::East | s << arm::South | w << arm::West);
}

TEST(FrameLines, GlyphOfTheArms) {
    struct Case {
        uint8_t lines;
        char32_t glyph;
    } cases[] = {
        {0, 0},
        {Arms(0, 1, 0, 1), U'─'},
        {Arms(1, 0, 0, 0), U'│'},  // a lone arm is the whole line
        {Arms(0, 1, 1, 0), U'┌'},
        {Arms(1, 1, 1, 1), U'┼'},
        {Arms(0, 2, 2, 0), U'╔'},
        {Arms(2, 2, 2, 2), U'╬'},
        {Arms(3, 0, 3, 3), U'┫'},
        {Arms(2, 1, 2, 0), U'╟'},  // double verticals, light horizontal
        {Arms(1, 2, 0, 2), U'╧'},  // light vertical, double horizontals
        {Arms(2, 3, 0, 0), U'┗'},  // other mixtures take the heaviest weight
    };
    for (const Case& c : cases) EXPECT_EQ(LineGlyph(c.lines), c.glyph) << int(c.lines);
}

TEST(FrameLines, BoxesLinesAndTextOverThem) {
    Frame f;
    f.Resize(5, 12);
    Canvas c(f, 0, 0, CellRect{0, 0, 5, 12});
    c.Clear(0xF0);
    c.Box(0, 0, 3, 5, arm::Light, 0x01);
    c.Line(1, 0, 1, 9, arm::Double, 0x02);  // crosses the box's sides
    c.Text(3, 2, "ab", 0x0E);               // text takes the frame's cells
    EXPECT_EQ(DumpText(f),
              "┌────┐\n"
              "╞════╪════\n"
              "│    │\n"
              "└─ab─┘\n"
              "\n");
    EXPECT_EQ(f.At(0, 0).attr, 0xF1);  // the line's colour on the background
    EXPECT_EQ(f.At(1, 8).attr, 0xF2);
}

}  // namespace
}  // namespace vel::platform
