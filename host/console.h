// The console: every window that shows program text is a grid of character
// cells backed by a cell buffer, so that it can be repainted at any time.
// Output goes through ConsoleWrite, ConsoleWriteAt and the routing of
// OutputText (console, printer, alternate file).
//
// Invariants of a console record:
// - cells holds (bufferRows + 1) x bufferColumns cells, row by row; the extra
//   row is the target of the clear-to-end operations.
// - A cell whose character is 0 is empty: it shows the fill attribute.
// - The cursor stays inside the buffer, except that writing may leave its
//   column at bufferColumns (the right edge); nothing wraps.
// - The buffer is never smaller than the visible area at creation; a resize
//   changes only the visible rows and columns.
//
// The current attribute belongs to the runtime, not to a window: writing
// stores it in every cell written.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exec/host_services.h"

namespace vel {

struct Runtime;
class StatementTable;

namespace platform {
class Canvas;
struct Image;
class WindowSystem;
struct Rgb;
using Hwnd = uint32_t;
}  // namespace platform

struct ConsoleCell {
    uint8_t ch = 0;
    uint8_t attr = 0;
    bool operator==(const ConsoleCell&) const = default;
};

// An object of the display list: drawn after the background, before the text.
struct DisplayItem {
    enum Kind : uint8_t {
        Box = 1,
        Line = 2,
        PixelText = 9,
        Picture = 10,
        Chart = 11,
        DrawnLine = 12,
        RoundRect = 14
    };
    uint8_t kind = 0;
    // Pixels in the client area. Boxes and lines run through the centres of
    // their corner cells; a drawn line goes from (left, top) to (right, bottom).
    int top = 0, left = 0, bottom = 0, right = 0;
    int count = 0;  // frames of a box, parallel lines of a line (-1: dotted); pen of RoundRect
    uint8_t attr = 0;
    std::string text;  // PixelText only
    // PixelText: the font slot (0 = the console font); transparent text has no
    // background of its own.
    uint8_t font = 0;
    bool transparent = false;
    int radius = -1;  // RoundRect: the corner radius in pixels, -1 = a third of the smaller side
    // Picture and Chart: the pixels, placed at (left, top); owner names the
    // picture value they were drawn from (0 for charts).
    std::shared_ptr<const platform::Image> image;
    uintptr_t owner = 0;
};

// A scrolling banner: parts of text that pass through a rectangle of cells,
// one pixel per idle pass of the event wait; horizontally in a one-row
// rectangle, else vertically.
struct Banner {
    int top = 0, left = 0, bottom = 0, right = 0;  // ordered corners
    bool reverse = false;                          // left to right, or top to bottom
    std::vector<std::string> parts;
    uint8_t attr = 0;
    int step = 0;  // pixels moved in the current cycle
};

// Low 4 bits of the options word.
inline constexpr uint16_t kConsoleOrdinary = 1, kConsoleScrolling = 3;
// Option bit: text is drawn but not kept in a cell buffer.
inline constexpr uint16_t kConsoleNoBuffer = 0x800;

// The console record.
struct Console {
    uint16_t options = kConsoleOrdinary;
    int16_t bufferRows = 0, bufferColumns = 0;
    int16_t visibleRows = 0, visibleColumns = 0;
    int16_t cursorRow = 0, cursorColumn = 0;
    int16_t firstColumn = 0;  // horizontal scrolling of kind-3 consoles
    uint16_t lineHeight = 16, charWidth = 8;
    uint8_t fillAttribute = 0;
    uint16_t font = 0;  // 0 = the console font
    std::vector<DisplayItem> displayList;
    uint16_t focusControl = 0;
    std::vector<ConsoleCell> cells;
    platform::Hwnd window = 0;
    std::vector<Banner> banners;  // drawn over the cells

    ConsoleCell& At(int row, int col) { return cells[size_t(row) * bufferColumns + col]; }
    const ConsoleCell& At(int row, int col) const {
        return cells[size_t(row) * bufferColumns + col];
    }
};

// The console state of the runtime: the current console, the attributes and
// the settings of Part-wide effect. One instance lives in the runtime host.
struct ConsoleState {
    platform::WindowSystem* ws = nullptr;  // for beeps and repaints; may be null
    Console* current = nullptr;
    Attributes attr;
    uint8_t savedStandard = 240;  // restored by SET COLOR TO without a text
    uint8_t currentAttribute = 240;
    bool colour = true;            // the display has colours and they are switched on
    bool cursorOn = true;          // SET CURSOR
    bool insertMode = false;       // of field editing: the caret is a thin bar
    bool oemFont = false;          // SET TERMINAL / IBMFONT: bytes are CP437
    int16_t atRow = 0, atCol = 0;  // the position of the last @ clause
    bool pixelPending = false;
    int pixelY = 0, pixelX = 0;
    // The active message of the message line: on the title, or on cells of
    // one row of a console's window.
    struct Message {
        bool active = false;
        bool onTitle = false;
        platform::Hwnd window = 0;
        int row = 0, col = 0, length = 0;
        bool titleSaved = false;
        std::string savedTitle;
    } message;
};

// --- Creating and sizing ---------------------------------------------------

// A console of the requested buffer size, never smaller than what is visible;
// empty cells, the cursor at 0,0 and the given fill attribute.
Console CreateConsole(int rows, int cols, int visibleRows, int visibleCols, int lineHeight,
                      int charWidth, uint8_t fill);
// Recomputes the visible rows and columns from a client area in pixels (the
// grid starts 4 pixels from the left and the top).
void SizeConsole(Console& c, int clientWidth, int clientHeight);

// --- Attributes ------------------------------------------------------------

// A colour reduced to a nibble: red gives 4, green 2, blue 1, and 8 when any
// component exceeds 128.
uint8_t ColourNibble(platform::Rgb c);
// The initial attributes from the window text and background colours.
Attributes DeriveAttributes(platform::Rgb text, platform::Rgb background, bool colour);
// On a monochrome display every attribute is black on white or white on black.
uint8_t ReduceToMonochrome(uint8_t attr);
// The attribute as the display can show it (reduced when there is no colour).
uint8_t DisplayAttribute(const ConsoleState& cs, int attr);

// The result of a SET COLOR string: up to three attributes, -1 = unchanged.
struct ColourSpec {
    int attr[3] = {-1, -1, -1};
};
// False when the string is invalid (run-time error 104).
bool ParseColourString(std::string_view text, ColourSpec& out);
// Applies a parsed string: standard and say, enhanced, get and second enhanced.
void ApplyColours(ConsoleState& cs, const ColourSpec& colours);

// --- Operations on the current console ----------------------------------------

void ConsoleWrite(ConsoleState& cs, std::string_view text);
void ConsoleWriteAt(ConsoleState& cs, int row, int col, std::string_view text, uint8_t attr);
void ConsoleSetCursor(ConsoleState& cs, int row, int col);
ScreenPosition ConsoleGetCursor(const ConsoleState& cs);
void ConsoleClear(ConsoleState& cs, uint8_t attr);
void ConsoleClearToEndOfLine(ConsoleState& cs, int row, int col);
void ConsoleClearRegion(ConsoleState& cs, int top, int left, int bottom, int right);
void ConsoleClearToEnd(ConsoleState& cs);
void ConsoleSetAttribute(ConsoleState& cs, uint8_t attr);
void ConsoleSetPixelPosition(ConsoleState& cs, int y, int x);
// Places text centred between columns left and right of a row (the whole
// window when right is 0 or left of left) as a display-list text in a font slot.
void ConsoleDrawCentered(ConsoleState& cs, std::string_view text, int row, int left, int right,
                         int font, uint8_t attr);
// Display-list objects on the current console, in the cells of its grid: a
// box of count frames (-1 counts as 1) with the corner cells given, a
// horizontal or vertical line of count parallel lines (-1: dotted).
void ConsoleAddBox(ConsoleState& cs, int top, int left, int bottom, int right, int count,
                   uint8_t attr);
void ConsoleAddLine(ConsoleState& cs, int top, int left, int bottom, int right, int count,
                    uint8_t attr);
// A straight line between two pixel points of the client area (DRAW).
void ConsoleDrawLine(ConsoleState& cs, int y1, int x1, int y2, int x2, uint8_t attr);
// A rounded rectangle in client pixels, filled with the attribute's
// foreground, outlined in its background by pen (0 none, 1 thin, wider above);
// one without width or height is not kept.
void ConsoleFillRoundRect(ConsoleState& cs, int top, int left, int bottom, int right, uint8_t attr,
                          int pen, int radius);
// A picture or chart (kind Picture or Chart) with its top-left corner at a
// client pixel, kept in the display list.
void ConsoleAddImage(ConsoleState& cs, DisplayItem::Kind kind, int y, int x,
                     std::shared_ptr<const platform::Image> image, uintptr_t owner);
// Takes the pictures of one owner out of every console's display list.
void ConsoleRemoveImages(Console& c, uintptr_t owner);
// Scrolls the visible rows up by one (when at least two are visible).
void ConsoleScrollUp(ConsoleState& cs, Console& c);

// Paints a console into its window's client grid; with caret the text cursor
// is shown at the console cursor.
void PaintConsole(const ConsoleState& cs, const Console& c, platform::Canvas& canvas, bool caret);

// --- Output routing and statements ---------------------------------------------

// Sends text to every destination that is on: the console when SET CONSOLE is
// on, then the printer and the alternate file (their hooks in the runtime host).
void OutputText(Runtime& rt, std::string_view text, uint8_t attr);

// The console's statement handlers (@ positions, SAY, BEEP, CLEAR and the
// clearing forms of @).
void RegisterConsoleStatements(StatementTable& table);
// RRECTANGLE, the console's function.
std::span<const struct RoutineRow> ConsoleRoutines();

}  // namespace vel
