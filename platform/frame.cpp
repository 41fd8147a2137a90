#include "platform/frame.h"

namespace vel::platform {

void Canvas::Put(int r, int c, uint8_t ch, uint8_t attr) {
    int fr = row_ + r, fc = col_ + c;
    if (!clip_.Contains(fr, fc) || !frame_.Inside(fr, fc)) return;
    frame_.At(fr, fc) = Cell{ch ? ch : uint8_t(' '), attr};
}

void Canvas::Text(int r, int c, std::string_view bytes, uint8_t attr) {
    for (char ch : bytes) Put(r, c++, uint8_t(ch), attr);
}

void Canvas::Fill(int r, int c, int rows, int cols, uint8_t attr) {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) Put(r + i, c + j, ' ', attr);
}

void Canvas::Clear(uint8_t attr) {
    for (int r = clip_.row; r < clip_.row + clip_.rows; ++r)
        for (int c = clip_.col; c < clip_.col + clip_.cols; ++c)
            if (frame_.Inside(r, c)) frame_.At(r, c) = Cell{' ', attr};
}

Rgb NibbleColour(int nibble, bool colourDisplay) {
    uint8_t level = (nibble & 8) ? 255 : 128;
    Rgb c{uint8_t(nibble & 4 ? level : 0), uint8_t(nibble & 2 ? level : 0),
          uint8_t(nibble & 1 ? level : 0)};
    if (colourDisplay) return c;
    uint8_t v = c.r + c.g + c.b >= 383 ? 255 : 0;
    return Rgb{v, v, v};
}

}  // namespace vel::platform
