// The rectangle toolkit: rectangles of console cells packed into the 32 bits
// of a Date value (top row in bits 24-31, left column 16-23, bottom row 8-15,
// right column 0-7), and the steps of dragging one out on the console.
//
// Tracking works in the console's client pixels, as the pointer does: a
// rectangle's pixel frame runs from top x cell height + 4 to (bottom + 1) x
// cell height + 2 (likewise across), and converts back to the same cells.
#pragma once

#include <cstdint>

namespace vel {

struct CellBox {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const CellBox&) const = default;
};

// Each number is taken modulo 256.
int32_t PackRectangle(int top, int left, int bottom, int right);
CellBox UnpackRectangle(int32_t packed);

// Where a cell lies against a rectangle: 0 outside; the top row gives 2, 1, 3
// (left corner, interior, right corner), the bottom row 5, 4, 6, the rows
// between 7, 10, 8. A one-row rectangle counts as its bottom row.
int PointInRectangle(int row, int col, const CellBox& r);

// A rectangle in client pixels.
struct PixelBox {
    int top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const PixelBox&) const = default;
};
PixelBox TrackingPixels(const CellBox& r, int cellHeight, int cellWidth);
CellBox TrackingCells(const PixelBox& p, int cellHeight, int cellWidth);

// Whether TRACKRECT resizes rather than moves: mode above 0, or a start cell
// in the lower right quarter of the rectangle.
bool TrackResizes(const CellBox& r, int row, int col, int mode);

// One tracking step of the frame: by (dy, dx) pixels, moving the whole frame
// or only its bottom right corner. The frame stays on the cells of a client
// area of width x height pixels and, resized, keeps at least one cell. With refuse, a
// step that would break that is not made (false); otherwise it is cut short.
bool StepFrame(PixelBox& p, int dy, int dx, bool resize, int width, int height, int cellHeight,
               int cellWidth, bool refuse);

// The end of TRACKLINE: the line from (r1, c1) to (r2, c2) made horizontal or
// vertical, whichever extent is larger (the second point moves onto the
// first's row or column), its points ordered top to bottom or left to right.
CellBox StraightenLine(int r1, int c1, int r2, int c2);

}  // namespace vel
