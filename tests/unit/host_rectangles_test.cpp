// The rectangle toolkit's arithmetic (packing, classifying a cell, the steps
// of tracking) and the texts and cycle of scrolling banners.
#include <gtest/gtest.h>

#include "host/banners.h"
#include "host/rectangles.h"

namespace vel {
namespace {

TEST(Rectangles, PackingKeepsEightBitsOfEachCorner) {
    struct Case {
        int top, left, bottom, right;
        CellBox unpacked;
    } cases[] = {
        {2, 3, 10, 40, {2, 3, 10, 40}},
        {0, 0, 0, 0, {0, 0, 0, 0}},
        {255, 255, 255, 255, {255, 255, 255, 255}},  // the top byte makes the value negative
        {256, -1, 300, 511, {0, 255, 44, 255}},
    };
    for (const Case& c : cases) {
        int32_t packed = PackRectangle(c.top, c.left, c.bottom, c.right);
        EXPECT_EQ(UnpackRectangle(packed), c.unpacked) << c.top << "," << c.left;
    }
    EXPECT_EQ(PackRectangle(2, 3, 10, 40), 0x02030A28);
}

TEST(Rectangles, PointInRectangleNamesTheEdgeOrCorner) {
    const CellBox r{2, 3, 10, 40}, row{4, 1, 4, 5}, cell{7, 7, 7, 7};
    struct Case {
        int row, col;
        const CellBox& box;
        int where;
    } cases[] = {
        {2, 3, r, 2},    {2, 20, r, 1},  {2, 40, r, 3},  {10, 3, r, 5},
        {10, 9, r, 4},   {10, 40, r, 6}, {5, 3, r, 7},   {6, 10, r, 10},
        {5, 40, r, 8},   {11, 10, r, 0}, {1, 10, r, 0},  {5, 2, r, 0},
        {5, 41, r, 0},   {4, 1, row, 5}, {4, 3, row, 4}, {4, 5, row, 6},  // one row: its bottom row
        {7, 7, cell, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInRectangle(c.row, c.col, c.box), c.where) << c.row << "," << c.col;
}

TEST(Rectangles, PixelsOfTrackingConvertBackToTheSameCells) {
    const CellBox r{5, 10, 8, 30};
    PixelBox p = TrackingPixels(r, 16, 8);
    EXPECT_EQ(p, (PixelBox{84, 84, 146, 250}));
    EXPECT_EQ(TrackingCells(p, 16, 8), r);
}

TEST(Rectangles, TheLowerRightQuarterResizes) {
    const CellBox r{0, 0, 8, 40};  // quarter: rows from 6, columns from 30
    struct Case {
        int row, col, mode;
        bool resizes;
    } cases[] = {
        {0, 0, 0, false},  {6, 30, 0, true}, {8, 40, 0, true},  {5, 30, 0, false},
        {6, 29, 0, false}, {0, 0, 1, true},  {6, 30, -1, true}, {0, 0, -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackResizes(r, c.row, c.col, c.mode), c.resizes) << c.row << "," << c.col;
}

TEST(Rectangles, StepsStayInTheClientArea) {
    const PixelBox start = TrackingPixels(CellBox{0, 0, 2, 5}, 16, 8);
    struct Case {
        int dy, dx;
        bool resize, refuse, made;
        CellBox cells;
    } cases[] = {
        {16, 8, false, true, true, {1, 1, 3, 6}},
        {-16, 0, false, true, false, {0, 0, 2, 5}},    // off the top: refused
        {-16, 0, false, false, true, {0, 0, 2, 5}},    // cut short: no move at all
        {0, 800, false, false, true, {0, 74, 2, 79}},  // as far as the last column
        {-64, -64, true, true, false, {0, 0, 2, 5}},   // smaller than a cell: refused
        {-64, -64, true, false, true, {0, 0, 0, 0}},   // kept at one cell
        {32, 16, true, true, true, {0, 0, 4, 7}},
    };
    for (const Case& c : cases) {
        PixelBox p = start;
        EXPECT_EQ(StepFrame(p, c.dy, c.dx, c.resize, 644, 404, 16, 8, c.refuse), c.made)
            << c.dy << "," << c.dx;
        EXPECT_EQ(TrackingCells(p, 16, 8), c.cells) << c.dy << "," << c.dx;
    }
}

TEST(Rectangles, LinesEndStraightAndOrdered) {
    struct Case {
        int r1, c1, r2, c2;
        CellBox line;
    } cases[] = {
        {3, 5, 5, 21, {3, 5, 3, 21}},  // wider than tall: horizontal on the fixed row
        {10, 10, 14, 11, {10, 10, 14, 10}}, {3, 20, 3, 0, {3, 0, 3, 20}},  // ordered left to right
        {9, 4, 2, 5, {2, 4, 9, 4}},                                        // and top to bottom
        {6, 6, 8, 8, {6, 6, 6, 8}},                                        // a tie is horizontal
        {1, 1, 1, 1, {1, 1, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StraightenLine(c.r1, c.c1, c.r2, c.c2), c.line) << c.r2 << "," << c.c2;
}

TEST(Banners, TextsSplitIntoPartsWithoutTheirFonts) {
    struct Case {
        const char* text;
        int error;
        std::vector<std::string> parts;
    } cases[] = {
        {"Hallo;Welt", 0, {"Hallo", "Welt"}},
        {"\\3oben; leer", 0, {"oben", " leer"}},
        {"\\15x;\\1y", 0, {"x", "y"}},
        {"\\20x", 104, {}},
        {"\\0x", 104, {}},
        {"\\x", 104, {}},
        {"a;", 101, {}},
        {"a;;b", 101, {}},
        {"", 101, {}},
        {"\\2", 101, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> parts;
        EXPECT_EQ(ParseBannerText(c.text, parts), c.error) << c.text;
        if (!c.error) {
            EXPECT_EQ(parts, c.parts) << c.text;
        }
    }
}

TEST(Banners, ACycleEndsWhenTheLastPartHasLeft) {
    // Ten columns of 8 pixels, "ab" and "c": 80 + 16 + 10 + 8 pixels, then again.
    Banner b = MakeBanner(0, 9, 0, 0, {"ab", "c"}, 0x1F);
    EXPECT_TRUE(b.reverse);
    EXPECT_EQ(b.left, 0);
    EXPECT_EQ(b.right, 9);
    for (int i = 0; i < 114; ++i) AdvanceBanner(b, 16, 8);
    EXPECT_EQ(b.step, 114);
    AdvanceBanner(b, 16, 8);
    EXPECT_EQ(b.step, 0);
}

}  // namespace
}  // namespace vel
