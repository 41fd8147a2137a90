/*
 * Scrolls texts through a rectangle of console cells. ParseBannerText cuts the text into parts,
 * MakeBanner joins them with sorted corners and a direction, AdvanceBanner counts the pixel step,
 * and PaintBanners turns that step into cells. Painting and the end of the cycle both rest on
 * Offsets, so the two need the same cell sizes.
 */
#include "host/banners.h"

#include <algorithm>
#include <utility>

#include "platform/frame.h"

namespace vel {

using platform::FloorDiv;

namespace {

constexpr int kPartGap = 10;  // pixels between horizontal parts
constexpr int kLineGap = 2;   // pixels between vertical parts, besides the line height
constexpr int kFontSlots = 15;

bool Horizontal(const Banner& b) {
    return b.top == b.bottom;
}

// Where each part starts on the banner's tape, and the tape's length, in pixels.
std::vector<int> Offsets(const Banner& b, int lineHeight, int charWidth, int& length) {
    std::vector<int> at;
    int next = 0;
    length = 0;
    for (const std::string& part : b.parts) {
        at.push_back(next);
        // At a character width of 8, "AB" and "C" start at 0 and 26 and the length is 34; the gap
        // after the last part does not count.
        if (Horizontal(b)) {
            length = next + int(part.size()) * charWidth;
            next = length + kPartGap;
        } else {
            length = next + lineHeight;
            next += lineHeight + kLineGap;
        }
    }
    return at;
}

// Steps in one cycle: until the last part has left the rectangle.
int CycleLength(const Banner& b, int lineHeight, int charWidth) {
    int length = 0;
    Offsets(b, lineHeight, charWidth, length);
    int span =
        Horizontal(b) ? (b.right - b.left + 1) * charWidth : (b.bottom - b.top + 1) * lineHeight;
    // Ten columns of 8 pixels and a tape of 34 give 114, the step at which the last part is just
    // outside.
    return span + length;
}

}  // namespace

int ParseBannerText(std::string_view text, std::vector<std::string>& parts) {
    parts.clear();
    for (;;) {
        size_t semi = text.find(';');
        std::string_view part = text.substr(0, semi);
        if (!part.empty() && part.front() == '\\') {
            size_t digits = 1;
            int font = 0;
            // At most three digits are read, so "\0012" is slot 1 and the text "2"; a backslash
            // without digits leaves 0 and fails below.
            while (digits < part.size() && digits < 4 && part[digits] >= '0' && part[digits] <= '9')
                font = font * 10 + (part[digits++] - '0');
            if (font < 1 || font > kFontSlots) return 104;
            part.remove_prefix(digits);
        }
        // A closing ";" counts as an empty part: "A;" gives 101, with "A" already in parts.
        if (part.empty()) return 101;
        parts.emplace_back(part);
        if (semi == std::string_view::npos) return 0;
        text.remove_prefix(semi + 1);
    }
}

Banner MakeBanner(int top, int left, int bottom, int right, std::vector<std::string> parts,
                  uint8_t attr) {
    Banner b;
    b.reverse = bottom < top || right < left;
    if (bottom < top) std::swap(top, bottom);
    if (right < left) std::swap(left, right);
    b.top = top;
    b.left = left;
    b.bottom = bottom;
    b.right = right;
    b.parts = std::move(parts);
    b.attr = attr;
    return b;
}

void AdvanceBanner(Banner& b, int lineHeight, int charWidth) {
    if (++b.step > CycleLength(b, lineHeight, charWidth)) b.step = 0;
}

void PaintBanners(const Console& c, platform::Canvas& canvas) {
    // At least 1, since both are divisors below.
    const int ch = std::max<int>(c.lineHeight, 1), cw = std::max<int>(c.charWidth, 1);
    for (const Banner& b : c.banners) {
        int rows = b.bottom - b.top + 1, cols = b.right - b.left + 1;
        int left = b.left - c.firstColumn;
        canvas.Fill(b.top, left, rows, cols, c.fillAttribute);
        // Cuts to the rectangle, so parts on their way in or out leave the neighbouring cells
        // alone.
        auto put = [&](int row, int col, char byte) {
            if (row >= 0 && row < rows && col >= 0 && col < cols)
                canvas.Put(b.top + row, left + col, uint8_t(byte), b.attr);
        };
        int length = 0;
        std::vector<int> at = Offsets(b, ch, cw, length);
        for (size_t k = 0; k < b.parts.size(); ++k) {
            const std::string& part = b.parts[k];
            int size = int(part.size());
            if (Horizontal(b)) {
                int x = b.reverse ? b.step - at[k] - size * cw : cols * cw + at[k] - b.step;
                // Rounds to the nearest column. At x = -8 and cw = 8 the floor gives -1, outside;
                // truncation would give column 0.
                int col = FloorDiv(x + cw / 2, cw);
                for (int j = 0; j < size; ++j) put(0, col + j, part[size_t(j)]);
            } else {
                if (part.front() == ' ') continue;  // a blank part keeps its place, unshown
                int y = b.reverse ? b.step - at[k] - ch : rows * ch + at[k] - b.step;
                int row = FloorDiv(y + ch / 2, ch);
                // Centred; a part of 14 in 10 columns starts at -2 and loses two characters at
                // each end.
                int col = (cols - size) / 2;
                for (int j = 0; j < size; ++j) put(row, col + j, part[size_t(j)]);
            }
        }
    }
}

}  // namespace vel
