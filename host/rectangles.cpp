/*
 * Does the arithmetic of cell rectangles without touching any state. A tracking loop turns cells
 * into a pixel frame, moves that with StepFrame and turns it back by rounding down. Both
 * conversions must use the same cell sizes and margins, or an unmoved frame would change.
 */
#include "host/rectangles.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/frame.h"

namespace vel {

using platform::FloorDiv;

int32_t PackRectangle(int top, int left, int bottom, int right) {
    // Going through unsigned makes -1 the byte 255 and keeps the shift into the top bit well
    // defined.
    auto byte = [](int v) { return uint32_t(v) & 0xFF; };
    return int32_t(byte(top) << 24 | byte(left) << 16 | byte(bottom) << 8 | byte(right));
}

CellBox UnpackRectangle(int32_t packed) {
    // An unsigned shift keeps rows from 128 on from coming back negative.
    uint32_t u = uint32_t(packed);
    return CellBox{int(u >> 24), int((u >> 16) & 0xFF), int((u >> 8) & 0xFF), int(u & 0xFF)};
}

int PointInRectangle(int row, int col, const CellBox& r) {
    if (row < r.top || row > r.bottom || col < r.left || col > r.right) return 0;
    // Left edge, interior, right edge of the row's band.
    auto across = [&](int leftCode, int innerCode, int rightCode) {
        // In a rectangle one column wide the left code wins.
        return col == r.left ? leftCode : col == r.right ? rightCode : innerCode;
    };
    if (row == r.bottom) return across(5, 4, 6);
    if (row == r.top) return across(2, 1, 3);
    return across(7, 10, 8);
}

PixelBox TrackingPixels(const CellBox& r, int cellHeight, int cellWidth) {
    return PixelBox{r.top * cellHeight + 4, r.left * cellWidth + 4, (r.bottom + 1) * cellHeight + 2,
                    (r.right + 1) * cellWidth + 2};
}

CellBox TrackingCells(const PixelBox& p, int cellHeight, int cellWidth) {
    // With cells 16 high, rows 2 to 5 become pixels 36 to 98 and come back as 2 and 5.
    return CellBox{FloorDiv(p.top - 4, cellHeight), FloorDiv(p.left - 4, cellWidth),
                   FloorDiv(p.bottom - 2, cellHeight) - 1, FloorDiv(p.right - 2, cellWidth) - 1};
}

bool TrackResizes(const CellBox& r, int row, int col, int mode) {
    if (mode > 0) return true;
    // In rows 0 to 8 the zone starts at row 6, as 8 / 4 is 2.
    return row >= r.bottom - (r.bottom - r.top) / 4 && col >= r.right - (r.right - r.left) / 4;
}

bool StepFrame(PixelBox& p, int dy, int dx, bool resize, int width, int height, int cellHeight,
               int cellWidth, bool refuse) {
    // The frame of the grid's cells: from 4 pixels in to 2 short of the far edges.
    const int top = 4, left = 4, bottom = height - 2, right = width - 2;
    PixelBox n = p;
    if (resize) {
        // The bottom right corner moves; one cell is the least that is kept.
        n.bottom = std::clamp(p.bottom + dy, p.top + cellHeight - 2, std::max(bottom, p.bottom));
        // A frame already past the edge may stay there, but not grow.
        n.right = std::clamp(p.right + dx, p.left + cellWidth - 2, std::max(right, p.right));
        if (refuse && (n.bottom != p.bottom + dy || n.right != p.right + dx)) return false;
    } else {
        // The bounds include 0, so standing still is allowed even outside the area.
        int down = std::clamp(dy, std::min(top - p.top, 0), std::max(bottom - p.bottom, 0));
        int across = std::clamp(dx, std::min(left - p.left, 0), std::max(right - p.right, 0));
        if (refuse && (down != dy || across != dx)) return false;
        n = PixelBox{p.top + down, p.left + across, p.bottom + down, p.right + across};
    }
    p = n;
    return true;
}

CellBox StraightenLine(int r1, int c1, int r2, int c2) {
    if (std::abs(c2 - c1) >= std::abs(r2 - r1))
        r2 = r1;
    else
        c2 = c1;
    // After straightening, one pair is equal, so swapping both orders the other.
    if (r2 < r1 || c2 < c1) {
        std::swap(r1, r2);
        std::swap(c1, c2);
    }
    return CellBox{r1, c1, r2, c2};
}

}  // namespace vel
