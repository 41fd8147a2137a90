/*
 * Turns drawing calls in window cells into cells of the shared frame, and reads the frame back as
 * pixels or line glyphs. Text and Fill go through Put, and Box goes through Line to Arms, so those
 * two do the clipping for the calls above them. Picture stores the image once in the frame's list
 * and marks the touched cells with its number, so a later Put hides the image cell by cell.
 * FramePixel works from images and cell backgrounds alone; characters and line arms do not appear
 * in it.
 */
#include "platform/frame.h"

#include <algorithm>
#include <utility>

namespace vel::platform {

void Canvas::Put(int r, int c, uint8_t ch, uint8_t attr) {
    int fr = row_ + r, fc = col_ + c;
    if (!clip_.Contains(fr, fc) || !frame_.Inside(fr, fc)) return;
    // Assigning a whole new Cell also resets lines and image, which is how text removes line arms
    // and covers a picture.
    frame_.At(fr, fc) = Cell{ch ? ch : uint8_t(' '), attr};
}

void Canvas::Text(int r, int c, std::string_view bytes, uint8_t attr) {
    // Each byte takes one column, a newline byte included; there is no wrapping, and Put drops
    // what falls outside the clip.
    for (char ch : bytes) Put(r, c++, uint8_t(ch), attr);
}

void Canvas::Fill(int r, int c, int rows, int cols, uint8_t attr) {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) Put(r + i, c + j, ' ', attr);
}

void Canvas::Clear(uint8_t attr) {
    // The clip is in frame cells, so the canvas origin is not added here as it is in Put.
    for (int r = clip_.row; r < clip_.row + clip_.rows; ++r)
        for (int c = clip_.col; c < clip_.col + clip_.cols; ++c)
            if (frame_.Inside(r, c)) frame_.At(r, c) = Cell{' ', attr};
}

void Canvas::Arms(int r, int c, uint8_t lines, uint8_t attr) {
    int fr = row_ + r, fc = col_ + c;
    if (!clip_.Contains(fr, fc) || !frame_.Inside(fr, fc)) return;
    Cell& cell = frame_.At(fr, fc);
    cell.image = 0;
    // Where lines cross, each arm keeps the heavier of its weights.
    uint8_t merged = 0;
    // The two-bit fields are compared one by one because a plain OR would turn light (1) over
    // double (2) into heavy (3).
    for (int shift = 0; shift < 8; shift += 2)
        merged |= uint8_t(std::max((cell.lines >> shift) & 3, (lines >> shift) & 3) << shift);
    cell.lines = merged;
    cell.ch = ' ';
    // The background stays: a cell of 0x1F crossed by a line of attribute 0x4E becomes 0x1E.
    cell.attr = uint8_t((cell.attr & 0xF0) | (attr & 0x0F));
}

void Canvas::Line(int r1, int c1, int r2, int c2, uint8_t weight, uint8_t attr) {
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    // The weight must stay within 0 to 3, or its bits spill into the next arm.
    auto arm = [weight](int shift) { return uint8_t(weight << shift); };
    if (r1 == r2) {
        // End cells get only the arm that points into the line, so that lines meeting there form
        // corners. A line of one cell gets both arms and is drawn as horizontal. Cells that share
        // neither row nor column draw nothing.
        for (int c = c1; c <= c2; ++c)
            Arms(r1, c,
                 uint8_t((c > c1 || c == c2 ? arm(arm::West) : 0) |
                         (c < c2 || c == c1 ? arm(arm::East) : 0)),
                 attr);
    } else if (c1 == c2) {
        for (int r = r1; r <= r2; ++r)
            Arms(r, c1,
                 uint8_t((r > r1 || r == r2 ? arm(arm::North) : 0) |
                         (r < r2 || r == r1 ? arm(arm::South) : 0)),
                 attr);
    }
}

void Canvas::Box(int r1, int c1, int r2, int c2, uint8_t weight, uint8_t attr) {
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    // A box one cell wide or high is a plain line; drawing all four sides would add stray cross
    // arms at its ends.
    if (r1 == r2 || c1 == c2) return Line(r1, c1, r2, c2, weight, attr);
    // The corners come from merging in Arms: the top side leaves an east arm at the top left, the
    // left side adds a south arm, and together they show as ┌.
    Line(r1, c1, r1, c2, weight, attr);
    Line(r2, c1, r2, c2, weight, attr);
    Line(r1, c1, r2, c1, weight, attr);
    Line(r1, c2, r2, c2, weight, attr);
}

void Canvas::Picture(int x, int y, std::shared_ptr<const Image> image) {
    if (!image || image->width <= 0 || image->height <= 0) return;
    // Cell::image has 16 bits and 0 means no image, so 65535 images is the most that can be
    // numbered.
    if (frame_.images.size() >= 0xFFFF) return;
    int fx = col_ * kCellWidth + x, fy = row_ * kCellHeight + y;
    frame_.images.push_back({image, fx, fy});
    // The size is read after the push, which makes the number one more than the index.
    auto index = uint16_t(frame_.images.size());
    // Rounding down matters left of or above the frame: pixel -3 lies in column -1, not 0. An
    // image 16 wide at pixel 4 ends at pixel 19 and so touches columns 0 to 2.
    int r1 = FloorDiv(fy, kCellHeight), r2 = FloorDiv(fy + image->height - 1, kCellHeight);
    int c1 = FloorDiv(fx, kCellWidth), c2 = FloorDiv(fx + image->width - 1, kCellWidth);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c)
            if (clip_.Contains(r, c) && frame_.Inside(r, c)) {
                Cell& cell = frame_.At(r, c);
                // The attribute is kept because its background still shows in the part of an edge
                // cell that the image does not cover.
                cell = Cell{' ', cell.attr};
                cell.image = index;
            }
}

uint32_t FramePixel(const Frame& frame, int x, int y) {
    int r = FloorDiv(y, kCellHeight), c = FloorDiv(x, kCellWidth);
    if (!frame.Inside(r, c)) return 0;
    const Cell& cell = frame.At(r, c);
    if (cell.image && cell.image <= frame.images.size()) {
        const PlacedImage& p = frame.images[cell.image - 1];
        int ix = x - p.x, iy = y - p.y;
        if (ix >= 0 && iy >= 0 && ix < p.image->width && iy < p.image->height)
            return p.image->At(ix, iy);
    }
    Rgb b = NibbleColour(cell.attr >> 4);
    return uint32_t(b.r) << 16 | uint32_t(b.g) << 8 | b.b;
}

char32_t LineGlyph(uint8_t lines) {
    if (!lines) return 0;
    // Indexed by the arms present: bit 0 north, 1 east, 2 south, 3 west. A
    // lone arm is drawn as the whole line.
    static constexpr char32_t kLight[16] = {0,    U'│', U'─', U'└', U'│', U'│', U'┌', U'├',
                                            U'─', U'┘', U'─', U'┴', U'┐', U'┤', U'┬', U'┼'};
    static constexpr char32_t kDouble[16] = {0,    U'║', U'═', U'╚', U'║', U'║', U'╔', U'╠',
                                             U'═', U'╝', U'═', U'╩', U'╗', U'╣', U'╦', U'╬'};
    static constexpr char32_t kHeavy[16] = {0,    U'┃', U'━', U'┗', U'┃', U'┃', U'┏', U'┣',
                                            U'━', U'┛', U'━', U'┻', U'┓', U'┫', U'┳', U'╋'};
    // Double verticals with light horizontals, and the other way round.
    static constexpr char32_t kDoubleVertical[16] = {0,    U'║', U'─', U'╙', U'║', U'║',
                                                     U'╓', U'╟', U'─', U'╜', U'─', U'╨',
                                                     U'╖', U'╢', U'╥', U'╫'};
    static constexpr char32_t kDoubleHorizontal[16] = {0,    U'│', U'═', U'╘', U'│', U'│',
                                                       U'╒', U'╞', U'═', U'╛', U'═', U'╧',
                                                       U'╕', U'╡', U'╤', U'╪'};
    int n = (lines >> arm::North) & 3, e = (lines >> arm::East) & 3, s = (lines >> arm::South) & 3,
        w = (lines >> arm::West) & 3;
    // East and south arms give 2 + 4 = 6, the place of ┌ in the light table.
    int index = (n ? 1 : 0) | (e ? 2 : 0) | (s ? 4 : 0) | (w ? 8 : 0);
    int vertical = std::max(n, s), horizontal = std::max(e, w);
    bool verticalSame = (!n || n == vertical) && (!s || s == vertical);
    bool horizontalSame = (!e || e == horizontal) && (!w || w == horizontal);
    // Only light mixed with double has glyphs of its own here. Other mixtures, and arms of unequal
    // weight in one direction, take the whole glyph in the heaviest weight.
    if (verticalSame && horizontalSame && vertical && horizontal && vertical != horizontal) {
        if (vertical == arm::Double && horizontal == arm::Light) return kDoubleVertical[index];
        if (vertical == arm::Light && horizontal == arm::Double) return kDoubleHorizontal[index];
    }
    switch (std::max(vertical, horizontal)) {
        case arm::Double: return kDouble[index];
        case arm::Heavy: return kHeavy[index];
        default: return kLight[index];
    }
}

Rgb NibbleColour(int nibble, bool colourDisplay) {
    uint8_t level = (nibble & 8) ? 255 : 128;
    Rgb c{uint8_t(nibble & 4 ? level : 0), uint8_t(nibble & 2 ? level : 0),
          uint8_t(nibble & 1 ? level : 0)};
    if (colourDisplay) return c;
    // The sum is computed as int, so it cannot wrap. Nibble 7 gives 3 x 128 = 384 and turns white,
    // while a single bright component gives 255 and turns black.
    uint8_t v = c.r + c.g + c.b >= 383 ? 255 : 0;
    return Rgb{v, v, v};
}

}  // namespace vel::platform
