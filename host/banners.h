// Scrolling banners (op 165/47): texts of parts separated by ";" that pass
// through a rectangle of a console, one pixel per idle pass of the event
// wait. The cells show where the pixels fall: a horizontal banner moves on
// by a column every character width, a vertical one by a row every line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/console.h"

namespace vel {

namespace platform {
class Canvas;
}

// The parts of a banner text, each without its font prefix ("\" and a slot
// number 1..15: the cells show every font alike); 0, or the run-time error:
// 104 for another font number, 101 for an empty part.
int ParseBannerText(std::string_view text, std::vector<std::string>& parts);

// A banner over the corners as given (reversed corners reverse the direction).
Banner MakeBanner(int top, int left, int bottom, int right, std::vector<std::string> parts,
                  uint8_t attr);

// One pixel on; after the last part has left the rectangle the cycle starts again.
void AdvanceBanner(Banner& b, int lineHeight, int charWidth);

// Paints the banners of a console over its cells: each rectangle in the fill
// colour, and the parts where the step has brought them.
void PaintBanners(const Console& c, platform::Canvas& canvas);

}  // namespace vel
