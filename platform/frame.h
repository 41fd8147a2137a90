// The frame: what the core composites for the back ends. It is a grid of
// character cells over the virtual screen (8 x 16 pixels per cell), each a
// code-page byte and an 8-bit attribute (low nibble foreground, high nibble
// background), plus the place of the main console and its caret.
//
// Invariants: cells.size() == rows * cols; every cell holds a printable
// byte (0 never appears: empty console cells are composited as blanks).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel::platform {

inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

// Box and line drawing that passes through a cell: two bits per arm (north,
// east, south, west from bit 0 up), each 0 none, 1 light, 2 double, 3 heavy.
// A cell with arms shows the line glyph in its foreground; text drawn over
// the cell takes the arms away.
namespace arm {
inline constexpr int North = 0, East = 2, South = 4, West = 6;
inline constexpr uint8_t None = 0, Light = 1, Double = 2, Heavy = 3;
}  // namespace arm

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0;
    uint8_t lines = 0;   // arms of box and line drawing (see arm::)
    uint16_t image = 0;  // 1 + the index of the frame image the cell shows, 0 none
    bool operator==(const Cell&) const = default;
};

// A picture in pixels: 0xRRGGBB, row by row from the top.
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// An image placed on the frame: its top-left corner in frame pixels (cells
// of kCellWidth x kCellHeight). The cells that show it name it (Cell::image);
// anything drawn into a cell afterwards covers the image there.
struct PlacedImage {
    std::shared_ptr<const Image> image;
    int x = 0, y = 0;
};

// The Unicode box-drawing character of a cell's arms (0 for none).
char32_t LineGlyph(uint8_t lines);

// A rectangle in frame cells.
struct CellRect {
    int row = 0, col = 0, rows = 0, cols = 0;
    bool Contains(int r, int c) const {
        return r >= row && r < row + rows && c >= col && c < col + cols;
    }
};

struct Frame {
    int rows = 0, cols = 0;
    std::vector<Cell> cells;
    std::vector<PlacedImage> images;  // in drawing order
    CellRect console;                 // the main console's visible grid
    bool oemCharset = false;          // bytes are CP437 (the OEM font) instead of CP1252
    bool caretVisible = false;
    bool caretInsert = false;        // insert mode: a thin bar rather than a block
    int caretRow = 0, caretCol = 0;  // frame cell of the caret
    int menuRow = -1;                // frame row of the main window's menu bar, -1 none
    std::string pointer = "arrow";   // the cursor of the focused window's class
    bool pointerHidden = false;

    void Resize(int r, int c) {
        rows = r;
        cols = c;
        cells.assign(size_t(r) * c, Cell{});
        images.clear();
    }
    bool Inside(int r, int c) const { return r >= 0 && r < rows && c >= 0 && c < cols; }
    Cell& At(int r, int c) { return cells[size_t(r) * cols + c]; }
    const Cell& At(int r, int c) const { return cells[size_t(r) * cols + c]; }
};

// Drawing into the frame on behalf of one window: coordinates are cells
// relative to the window's client grid, clipped to the window and the frame.
class Canvas {
  public:
    Canvas(Frame& frame, int originRow, int originCol, CellRect clip)
        : frame_(frame), row_(originRow), col_(originCol), clip_(clip) {}

    // Writes one byte (0 is shown as a blank).
    void Put(int r, int c, uint8_t ch, uint8_t attr);
    void Text(int r, int c, std::string_view bytes, uint8_t attr);
    void Fill(int r, int c, int rows, int cols, uint8_t attr);
    // Fills the whole clip area.
    void Clear(uint8_t attr);
    // Adds arms of the given weight to one cell; the line's colour is the
    // foreground of attr over the cell's background.
    void Arms(int r, int c, uint8_t lines, uint8_t attr);
    // A horizontal or vertical line through the centres of the cells from
    // (r1, c1) to (r2, c2), both included.
    void Line(int r1, int c1, int r2, int c2, uint8_t weight, uint8_t attr);
    // The frame of a box whose corners are the cells (r1, c1) and (r2, c2).
    void Box(int r1, int c1, int r2, int c2, uint8_t weight, uint8_t attr);
    // An image with its top-left corner at pixel (x, y) of the client grid
    // (cell (0, 0) begins at pixel 0, 0); the cells it touches show it.
    void Picture(int x, int y, std::shared_ptr<const Image> image);
    Frame& frame() { return frame_; }
    int OriginRow() const { return row_; }
    int OriginCol() const { return col_; }

  private:
    Frame& frame_;
    int row_, col_;
    CellRect clip_;
};

// Division rounding down and up, for pixels left of or above an origin.
constexpr int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
constexpr int CeilDiv(int a, int b) {
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// The colour of an attribute nibble (bit 2 red, bit 1 green, bit 0 blue,
// bit 3 bright): present components are 255 bright and 128 otherwise; on a
// monochrome display the result is white when the components sum to at
// least 383, else black.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb NibbleColour(int nibble, bool colourDisplay = true);

// The colour a frame pixel shows (x, y in frame pixels): the image pixel
// where the cell shows an image that covers it, else the cell's background.
uint32_t FramePixel(const Frame& frame, int x, int y);

}  // namespace vel::platform
