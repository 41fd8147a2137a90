/*
 * Turns program output into cells of a character grid and objects of a display list, and paints
 * both onto a canvas. The writing functions work on cs.current, do nothing while it is null, and
 * ask the window system for a repaint through Changed. Text goes into cells at the cursor, while
 * boxes, lines, images and pixel-placed text are kept as client-area pixels and are turned back
 * into cells only by PaintItem. PaintConsole reads this stored state without changing it. A pixel
 * position is a one-shot state: set it first, and the next ConsoleWriteAt or ConsoleClearRegion
 * uses it up.
 */
#include "host/console.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "host/banners.h"
#include "platform/frame.h"
#include "platform/window_system.h"

namespace vel {

// --- Creating and sizing ---------------------------------------------------

Console CreateConsole(int rows, int cols, int visibleRows, int visibleCols, int lineHeight,
                      int charWidth, uint8_t fill) {
    Console c;
    c.bufferRows = int16_t(std::max(rows, visibleRows));
    c.bufferColumns = int16_t(std::max(cols, visibleCols));
    c.visibleRows = int16_t(visibleRows);
    c.visibleColumns = int16_t(visibleCols);
    c.lineHeight = uint16_t(lineHeight);
    c.charWidth = uint16_t(charWidth);
    c.fillAttribute = fill;
    // Sized from the raised bufferRows and bufferColumns, so those must be set first. The added
    // row lets row == bufferRows be a valid index for writing and clearing.
    c.cells.assign(size_t(c.bufferRows + 1) * c.bufferColumns, ConsoleCell{});
    return c;
}

// Only whole cells count, after the 4-pixel margin: a 644 x 404 client area with 8 x 16 cells
// gives 80 columns and 25 rows. A client area smaller than the margin gives 0, and the inner max
// keeps a zero cell size from dividing by zero. The buffer is not resized, so the visible area may
// become larger than it; the painting and clearing code limits itself to both.
void SizeConsole(Console& c, int clientWidth, int clientHeight) {
    c.visibleRows = int16_t(std::max((clientHeight - 4) / std::max<int>(c.lineHeight, 1), 0));
    c.visibleColumns = int16_t(std::max((clientWidth - 4) / std::max<int>(c.charWidth, 1), 0));
}

// --- Attributes ------------------------------------------------------------

uint8_t ColourNibble(platform::Rgb c) {
    // Any non-zero component sets its bit, however dark: (128, 0, 0) gives 4 and (255, 0, 0) gives
    // 12. The comparison is strict, so 128 itself does not add the 8.
    uint8_t n = (c.r ? 4 : 0) | (c.g ? 2 : 0) | (c.b ? 1 : 0);
    if (c.r > 128 || c.g > 128 || c.b > 128) n |= 8;
    return n;
}

Attributes DeriveAttributes(platform::Rgb text, platform::Rgb background, bool colour) {
    // 240 is foreground 0 on background 15, and 15 is the reverse.
    if (!colour) return Attributes{240, 240, 15, 15, 15, 240};
    uint8_t standard = uint8_t(ColourNibble(text) + 16 * ColourNibble(background));
    // Complementing the byte flips both nibbles, which makes a contrasting pair and not a swap of
    // the two colours: 0x1E becomes 0xE1, but 0x17 becomes 0xE8. Black on white (240) gives 15,
    // the same pair as the monochrome case.
    uint8_t inverse = uint8_t(~standard);
    return Attributes{standard, standard, inverse, inverse, inverse, standard};
}

// Only the foreground nibble decides: 0 to 3 give 15, the rest 240. The result must not be reduced
// again, because 240 has foreground 0 and would turn into 15, and 15 would turn into 240.
uint8_t ReduceToMonochrome(uint8_t attr) {
    return (attr & 15) < 4 ? 15 : 240;
}

uint8_t DisplayAttribute(const ConsoleState& cs, int attr) {
    return cs.colour ? uint8_t(attr) : ReduceToMonochrome(uint8_t(attr));
}

// Sums the values of the letters in each comma-separated part, in either case. "GR+/B" gives 2 + 4
// + 8 = 14 for the foreground and 1 << 4 = 16 after the slash, so attribute 30. A second slash
// within one part or a fourth comma makes the string invalid, and out then holds only -1, since it
// is reset first and filled last.
bool ParseColourString(std::string_view text, ColourSpec& out) {
    out = ColourSpec{};
    constexpr int kMaxBegun = 4;  // the fourth attribute is parsed and dropped
    int values[kMaxBegun] = {-1, -1, -1, -1};
    // shift is 0 before a slash and 4 after it, which moves a colour letter into the background
    // nibble. U, + and * add fixed values wherever they stand.
    int index = 0, shift = 0;
    bool slash = false;
    // An attribute counts as given once a character of it has been read, so
    // an empty part (",N/W", or "," alone) leaves its attribute unchanged.
    auto add = [&](int v) { values[index] = std::max(values[index], 0) + v; };
    for (char raw : text) {
        char ch = char(std::toupper(static_cast<unsigned char>(raw)));
        switch (ch) {
            case 'B': add(1 << shift); break;
            case 'G': add(2 << shift); break;
            case 'R': add(4 << shift); break;
            case 'Y': add(14 << shift); break;
            case 'W': add(15 << shift); break;
            case 'U': add(1); break;
            case 'I': values[index] = 112; break;
            case '+': add(8); break;
            case '*': add(128); break;
            case 'N':
            case 'X':
            case '0':
            case ' ': add(0); break;
            case '/':
                if (slash) return false;
                slash = true;
                shift = 4;
                // Marks the attribute as given even if nothing else stands in the part, so "/"
                // alone yields 0 and not -1.
                add(0);
                break;
            case ',':
                if (++index == kMaxBegun) return false;
                shift = 0;
                slash = false;
                break;
            // An unknown character ends the parse without an error, and the parts read up to there
            // still count. The goto is needed because a break would leave only the switch.
            default: goto done;
        }
    }
done:
    // Repeated letters can add up to more than a byte; the mask keeps the low 8 bits. The -1 test
    // comes first, as masking would turn "unchanged" into 255.
    for (int i = 0; i < 3; ++i) out.attr[i] = values[i] < 0 ? -1 : (values[i] & 0xFF);
    return true;
}

// An attribute of -1 leaves its group as it was. Only the first one also becomes the current
// attribute, so text written next uses it at once; the second waits until a caller writes with one
// of the attributes it set.
void ApplyColours(ConsoleState& cs, const ColourSpec& colours) {
    if (colours.attr[0] >= 0) {
        uint8_t a = DisplayAttribute(cs, colours.attr[0]);
        cs.attr.standard = cs.attr.say = a;
        ConsoleSetAttribute(cs, a);
    }
    if (colours.attr[1] >= 0) {
        uint8_t a = DisplayAttribute(cs, colours.attr[1]);
        cs.attr.enhanced = cs.attr.get = cs.attr.secondEnhanced = a;
    }
    // The third attribute is accepted and has no effect.
}

// --- Writing ---------------------------------------------------------------

namespace {

// Without a window system the state still changes, just with no repaint request.
void Changed(ConsoleState& cs) {
    if (cs.ws) cs.ws->Invalidate();
}

bool HasBuffer(const Console& c) {
    return !(c.options & kConsoleNoBuffer);
}

// A run of ordinary characters at the cursor: cut at the buffer's last
// column, stored with the current attribute; the cursor column advances.
void WritePiece(ConsoleState& cs, Console& c, std::string_view piece) {
    int row = c.cursorRow, col = c.cursorColumn;
    int n = std::min<int>(int(piece.size()), c.bufferColumns - col);
    // n is 0 for an empty piece and also when the cursor already stands at the right edge. With 80
    // columns and the cursor at 78, "ABCD" stores "AB" and leaves the cursor at 80; further text
    // is dropped until something moves the cursor back.
    if (n <= 0 || col < 0) return;
    if (HasBuffer(c) && row >= 0 && row <= c.bufferRows)
        for (int i = 0; i < n; ++i)
            c.At(row, col + i) = ConsoleCell{uint8_t(piece[i]), cs.currentAttribute};
    // The cursor advances even when no cell was stored, so a console without a buffer keeps the
    // same positions.
    c.cursorColumn = int16_t(col + n);
    Changed(cs);
}

// Empties cells from..to of one row; the end is limited to the visible width.
void ClearRowPart(ConsoleState& cs, Console& c, int row, int from, int to) {
    // Callers may pass rows outside the buffer, as they are ignored here. The extra row,
    // bufferRows, is accepted.
    if (row < 0 || row > c.bufferRows || from < 0 || from >= c.bufferColumns) return;
    to = std::min({to, c.visibleColumns - 1, c.bufferColumns - 1});
    for (int col = from; col <= to; ++col) c.At(row, col) = ConsoleCell{};
    Changed(cs);
}

}  // namespace

void ConsoleScrollUp(ConsoleState& cs, Console& c) {
    if (c.visibleRows < 2) return;
    int last = std::min<int>(c.visibleRows - 1, c.bufferRows);
    auto rowStart = [&](int r) { return c.cells.begin() + ptrdiff_t(r) * c.bufferColumns; };
    // Moves rows 1..last up by one and then empties row last. Copying forwards is right for this
    // overlap because the destination lies before the source. Display-list objects do not move
    // with the text.
    std::copy(rowStart(1), rowStart(last + 1), rowStart(0));
    std::fill(rowStart(last), rowStart(last + 1), ConsoleCell{});
    Changed(cs);
}

// Splits the text at BEL, LF and CR and writes the runs between them. LF also returns to column 0,
// so a CR before it makes no difference. Other control characters are stored like ordinary text.
void ConsoleWrite(ConsoleState& cs, std::string_view text) {
    if (!cs.current) return;
    Console& c = *cs.current;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        if (ch != 7 && ch != 10 && ch != 13) continue;
        WritePiece(cs, c, text.substr(start, i - start));
        start = i + 1;
        if (ch == 7) {
            if (cs.ws) cs.ws->Beep();
        } else if (ch == 13) {
            c.cursorColumn = 0;
        } else {
            c.cursorColumn = 0;
            // On the last visible row the contents scroll and the cursor stays. Elsewhere it moves
            // down, at most to the extra row, so WritePiece still has a valid row.
            if (c.cursorRow == c.visibleRows - 1)
                ConsoleScrollUp(cs, c);
            else if (c.cursorRow < c.bufferRows)
                ++c.cursorRow;
        }
    }
    WritePiece(cs, c, text.substr(start));
}

void ConsoleWriteAt(ConsoleState& cs, int row, int col, std::string_view text, uint8_t attr) {
    if (!cs.current) return;
    ConsoleSetAttribute(cs, attr);
    if (cs.pixelPending) {
        // A pending pixel position takes this one write as placed text.
        cs.pixelPending = false;
        // The values follow the member order of DisplayItem, so a change of that order must be
        // made here too. The text is kept whole, with no handling of control characters, and the
        // cell cursor does not move.
        DisplayItem item{
            DisplayItem::PixelText, cs.pixelY,        cs.pixelX, cs.pixelY, cs.pixelX, 1,
            cs.currentAttribute,    std::string(text)};
        cs.current->displayList.push_back(std::move(item));
        Changed(cs);
        return;
    }
    ConsoleSetCursor(cs, row, col);
    ConsoleWrite(cs, text);
}

// Leaves the cursor alone but does change the current attribute. With 8-pixel cells and
// firstColumn 0, ten characters between columns 10 and 29 get x = 4 + 80 + (160 - 80) / 2 = 124,
// which PaintItem divides by 8 to reach column 15.
void ConsoleDrawCentered(ConsoleState& cs, std::string_view text, int row, int left, int right,
                         int font, uint8_t attr) {
    if (!cs.current) return;
    Console& c = *cs.current;
    // Slot fonts scale from the console cell, so a text is as wide as its cells.
    int width = int(text.size()) * c.charWidth;
    int x;
    if (right <= 0 || right < left)
        x = (4 + c.visibleColumns * c.charWidth - width) / 2;
    else
        x = 4 + (left - c.firstColumn) * c.charWidth +
            ((right - left + 1) * c.charWidth - width) / 2;
    int y = 4 + row * c.lineHeight;
    ConsoleSetAttribute(cs, attr);
    DisplayItem item;
    item.kind = DisplayItem::PixelText;
    item.top = item.bottom = y;
    // A text wider than its space would start left of the window; it is moved to the edge instead
    // of being centred.
    item.left = std::max(x, 0);
    item.right = item.left + width;
    item.count = 1;
    item.attr = cs.currentAttribute;
    item.text = std::string(text);
    // A slot outside 1 to 15 falls back to 0, the console font.
    item.font = uint8_t(font >= 1 && font <= 15 ? font : 0);
    item.transparent = true;
    c.displayList.push_back(std::move(item));
    Changed(cs);
}

namespace {

// The pixel centre of a cell of the grid.
int CentreY(const Console& c, int row) {
    return 4 + row * c.lineHeight + c.lineHeight / 2;
}
// firstColumn is taken off here, when the object is added, so a later horizontal scroll does not
// move the object.
int CentreX(const Console& c, int col) {
    return 4 + (col - c.firstColumn) * c.charWidth + c.charWidth / 2;
}

// Adds an item placed in pixels, in the attribute it is drawn with.
DisplayItem& AddItem(ConsoleState& cs, DisplayItem::Kind kind, int top, int left, int bottom,
                     int right, int count, uint8_t attr) {
    ConsoleSetAttribute(cs, attr);
    DisplayItem item;
    item.kind = kind;
    item.top = top;
    item.left = left;
    item.bottom = bottom;
    item.right = right;
    item.count = count;
    item.attr = cs.currentAttribute;
    cs.current->displayList.push_back(std::move(item));
    Changed(cs);
    return cs.current->displayList.back();
}

void AddCellShape(ConsoleState& cs, DisplayItem::Kind kind, int top, int left, int bottom,
                  int right, int count, uint8_t attr) {
    if (!cs.current) return;
    const Console& c = *cs.current;
    // The corners may come in any order; sorting them makes top and left the smaller values, which
    // the containment test in ConsoleClearRegion relies on.
    AddItem(cs, kind, CentreY(c, std::min(top, bottom)), CentreX(c, std::min(left, right)),
            CentreY(c, std::max(top, bottom)), CentreX(c, std::max(left, right)), count, attr);
}

}  // namespace

void ConsoleAddBox(ConsoleState& cs, int top, int left, int bottom, int right, int count,
                   uint8_t attr) {
    AddCellShape(cs, DisplayItem::Box, top, left, bottom, right, count, attr);
}

// The first point fixes the row or column that is kept: from (2, 5) to (4, 20) the line runs along
// row 2, columns 5 to 20. Equal extents give a vertical line.
void ConsoleAddLine(ConsoleState& cs, int top, int left, int bottom, int right, int count,
                    uint8_t attr) {
    // A line runs along one row or one column; the longer extent wins.
    if (std::abs(bottom - top) >= std::abs(right - left))
        right = left;
    else
        bottom = top;
    AddCellShape(cs, DisplayItem::Line, top, left, bottom, right, count, attr);
}

void ConsoleDrawLine(ConsoleState& cs, int y1, int x1, int y2, int x2, uint8_t attr) {
    if (!cs.current) return;
    // The end points are passed on unsorted. Sorting each coordinate by itself would turn a rising
    // line into a falling one.
    AddItem(cs, DisplayItem::DrawnLine, y1, x1, y2, x2, 1, attr);
}

void ConsoleFillRoundRect(ConsoleState& cs, int top, int left, int bottom, int right, uint8_t attr,
                          int pen, int radius) {
    if (!cs.current || bottom <= top || right <= left) return;
    // The pen width travels in the item's count, where PaintItem looks for it.
    AddItem(cs, DisplayItem::RoundRect, top, left, bottom, right, pen, attr).radius = radius;
}

void ConsoleAddImage(ConsoleState& cs, DisplayItem::Kind kind, int y, int x,
                     std::shared_ptr<const platform::Image> image, uintptr_t owner) {
    if (!cs.current || !image) return;
    DisplayItem& d =
        AddItem(cs, kind, y, x, y + image->height, x + image->width, 1, cs.currentAttribute);
    d.image = std::move(image);
    d.owner = owner;
}

// Charts stay, even with the same owner value. No repaint is requested here, as there is no
// ConsoleState to request it through.
void ConsoleRemoveImages(Console& c, uintptr_t owner) {
    std::erase_if(c.displayList, [&](const DisplayItem& d) {
        return d.kind == DisplayItem::Picture && d.owner == owner;
    });
}

void ConsoleSetCursor(ConsoleState& cs, int row, int col) {
    if (!cs.current) return;
    Console& c = *cs.current;
    // A position outside the buffer is ignored and the cursor stays. The extra row is refused as
    // well; only a line feed can lead there.
    if (row < 0 || col < 0 || row >= c.bufferRows || col >= c.bufferColumns) return;
    c.cursorRow = int16_t(row);
    c.cursorColumn = int16_t(col);
    Changed(cs);
}

ScreenPosition ConsoleGetCursor(const ConsoleState& cs) {
    if (!cs.current) return {0, 0};
    return {cs.current->cursorRow, cs.current->cursorColumn};
}

// Resets cells, objects, cursor and any pending pixel position, and makes attr the fill that empty
// cells show. The current attribute and the banners are left as they are.
void ConsoleClear(ConsoleState& cs, uint8_t attr) {
    if (!cs.current) return;
    Console& c = *cs.current;
    std::fill(c.cells.begin(), c.cells.end(), ConsoleCell{});
    c.displayList.clear();
    c.fillAttribute = attr;
    c.cursorRow = c.cursorColumn = 0;
    cs.pixelPending = false;
    Changed(cs);
}

void ConsoleClearToEndOfLine(ConsoleState& cs, int row, int col) {
    if (cs.current) ClearRowPart(cs, *cs.current, row, col, cs.current->visibleColumns - 1);
}

void ConsoleClearRegion(ConsoleState& cs, int top, int left, int bottom, int right) {
    if (!cs.current) return;
    Console& c = *cs.current;
    // A pending pixel position means that the four limits are pixels too, so they are converted to
    // cells before use.
    if (cs.pixelPending) {
        cs.pixelPending = false;
        top /= c.lineHeight;
        bottom /= c.lineHeight;
        left /= c.charWidth;
        right /= c.charWidth;
    }
    for (int row = top; row <= bottom; ++row) ClearRowPart(cs, c, row, left, right);
    // Objects that lie within the region go with it.
    int y0 = 4 + top * c.lineHeight, y1 = 4 + (bottom + 1) * c.lineHeight;
    int x0 = 4 + (left - c.firstColumn) * c.charWidth;
    int x1 = 4 + (right + 1 - c.firstColumn) * c.charWidth;
    // An object goes only if it lies wholly inside. For rows 2 to 4 at line height 16 the range is
    // 36 to 84, so a box reaching into row 5 has its bottom at 92 and stays.
    std::erase_if(c.displayList, [&](const DisplayItem& d) {
        return d.top >= y0 && d.bottom <= y1 && d.left >= x0 && d.right <= x1;
    });
}

void ConsoleClearToEnd(ConsoleState& cs) {
    if (!cs.current) return;
    Console& c = *cs.current;
    ClearRowPart(cs, c, c.cursorRow, c.cursorColumn, c.visibleColumns - 1);
    // Goes one row past the visible ones. When the whole buffer is visible that is the extra row;
    // rows beyond it are skipped by ClearRowPart. Display-list objects are not touched.
    for (int row = c.cursorRow + 1; row <= c.visibleRows; ++row)
        ClearRowPart(cs, c, row, 0, c.visibleColumns - 1);
}

void ConsoleSetAttribute(ConsoleState& cs, uint8_t attr) {
    cs.currentAttribute = attr;
}

// Nothing is drawn yet. Plain ConsoleWrite ignores the position, and ConsoleClear discards it.
void ConsoleSetPixelPosition(ConsoleState& cs, int y, int x) {
    cs.pixelPending = true;
    cs.pixelY = std::max(y, 0);
    cs.pixelX = std::max(x, 0);
}

// --- Painting ----------------------------------------------------------------

namespace {

// Counts below 2, negative ones included, give the light weight.
uint8_t Weight(int count) {
    if (count >= 3) return platform::arm::Heavy;
    return count == 2 ? platform::arm::Double : platform::arm::Light;
}

// One object of the display list on the cell grid: pixels become the cells
// that hold them.
void PaintItem(const Console& c, const DisplayItem& d, platform::Canvas& canvas) {
    // Takes off the 4-pixel margin before dividing; the max guards against a zero cell size.
    auto row = [&](int y) { return (y - 4) / std::max<int>(c.lineHeight, 1); };
    auto col = [&](int x) { return (x - 4) / std::max<int>(c.charWidth, 1); };
    switch (d.kind) {
        case DisplayItem::Box:
            canvas.Box(row(d.top), col(d.left), row(d.bottom), col(d.right), Weight(d.count),
                       d.attr);
            break;
        case DisplayItem::Line:
            canvas.Line(row(d.top), col(d.left), row(d.bottom), col(d.right), Weight(d.count),
                        d.attr);
            break;
        case DisplayItem::DrawnLine: {
            int r1 = row(d.top), c1 = col(d.left), r2 = row(d.bottom), c2 = col(d.right);
            if (r1 == r2 || c1 == c2) {
                canvas.Line(r1, c1, r2, c2, platform::arm::Light, d.attr);
                break;
            }
            // A slanted line: the cells it crosses show a slash.
            int steps = std::max(std::abs(r2 - r1), std::abs(c2 - c1));
            // Rows grow downwards, so a line whose row and column change in the same direction
            // falls to the right.
            bool falling = (r2 - r1 > 0) == (c2 - c1 > 0);
            uint8_t attr = uint8_t((c.fillAttribute & 0xF0) | (d.attr & 0x0F));
            for (int i = 0; i <= steps; ++i)
                canvas.Put(r1 + (r2 - r1) * i / steps, c1 + (c2 - c1) * i / steps,
                           falling ? '\\' : '/', attr);
            break;
        }
        case DisplayItem::RoundRect: {
            // Filled with the foreground colour; the cells wholly inside count.
            int r1 = row(d.top), c1 = col(d.left), r2 = row(d.bottom - 1), c2 = col(d.right - 1);
            // The colour goes into both nibbles, so a cell is solid whatever character it shows:
            // 0x1F fills with 0xFF, and its outline below is 0xF1.
            uint8_t fill = uint8_t((d.attr & 0x0F) << 4 | (d.attr & 0x0F));
            canvas.Fill(r1, c1, r2 - r1 + 1, c2 - c1 + 1, fill);
            // The outline in the background colour; the corners are too small
            // for a cell to round them.
            if (d.count > 0)
                canvas.Box(r1, c1, r2, c2,
                           d.count > 1 ? platform::arm::Heavy : platform::arm::Light,
                           uint8_t((d.attr & 0x0F) << 4 | (d.attr >> 4)));
            break;
        }
        case DisplayItem::Picture:
        case DisplayItem::Chart:
            // The grid's cell (0, 0) begins 4 pixels into the client area.
            canvas.Picture(d.left - 4, d.top - 4, d.image);
            break;
        case DisplayItem::PixelText: {
            // Transparent text keeps the background it is drawn over.
            uint8_t attr = d.attr;
            if (d.transparent) attr = uint8_t((c.fillAttribute & 0xF0) | (d.attr & 0x0F));
            canvas.Text(d.top / c.lineHeight, d.left / c.charWidth, d.text, attr);
            break;
        }
        default: break;
    }
}

}  // namespace

// The order sets what covers what: fill, objects, cells, then banners on top.
void PaintConsole(const ConsoleState& cs, const Console& c, platform::Canvas& canvas, bool caret) {
    canvas.Clear(c.fillAttribute);
    for (const DisplayItem& d : c.displayList) PaintItem(c, d, canvas);
    if (HasBuffer(c)) {
        int rows = std::min<int>(c.visibleRows, c.bufferRows + 1);
        // Columns are counted from firstColumn, so a scrolled console stops at the buffer's right
        // edge instead of reading into the next row.
        int cols = std::min<int>(c.visibleColumns, c.bufferColumns - c.firstColumn);
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < cols; ++col) {
                const ConsoleCell& cell = c.At(r, c.firstColumn + col);
                // Empty cells are skipped, which lets the objects and the fill show through; a
                // written space is not empty and covers them.
                if (cell.ch) canvas.Put(r, col, cell.ch, cell.attr);
            }
    }
    PaintBanners(c, canvas);
    platform::Frame& f = canvas.frame();
    // When no caret is wanted the frame's caret fields are left untouched, not cleared.
    if (caret && cs.cursorOn) {
        f.caretVisible = true;
        f.caretInsert = cs.insertMode;
        f.caretRow = canvas.OriginRow() + c.cursorRow;
        f.caretCol = canvas.OriginCol() + c.cursorColumn - c.firstColumn;
    }
}

}  // namespace vel
