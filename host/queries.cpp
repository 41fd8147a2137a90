/*
 * Answers a program's queries by popping arguments off the runtime's stack, last one first,
 * reading the RuntimeHost behind rt.console and pushing a result. Where arguments are optional,
 * their count lies on top and has to be popped before them. The key, mouse and event answers are
 * state that the host's message loops leave behind, so they change as messages are taken. The two
 * tracking functions run a loop of their own: it draws the frame, turns one message into a
 * TrackInput and applies it until an end comes. Their rectangles travel as packed Date values, and
 * rectangles.cpp does the arithmetic.
 */
#include "host/queries.h"

#include <algorithm>
#include <string>

#include "exec/builtins.h"
#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "host/banners.h"
#include "host/keys.h"
#include "host/rectangles.h"
#include "host/runtime_host.h"
#include "lang/int_cast.h"
#include "platform/backend.h"
#include "services/file_dialog.h"

namespace vel {

using namespace platform;

namespace {

constexpr int kLongestWait = 32000;  // second changes that INKEY(0) waits at most
// A larger number of seconds does not wait longer: with 601 FnInkey looks at the queue once and
// returns.
constexpr int kLongestTimedWait = 600;

// The cast is unchecked. It holds because RuntimeHost's constructor puts the host itself into
// rt.console; once the destructor has put rt.noConsole there, the functions below must not run.
RuntimeHost& HostOf(Runtime& rt) {
    return static_cast<RuntimeHost&>(*rt.console);
}

// The number of optional arguments given; more than most raise 77.
int OptionalCount(Runtime& rt, int most) {
    // The count lies above the arguments it counts, so a caller has to come here before it pops
    // any of them.
    int n = PopInteger(rt);
    if (n > most) RaiseError(rt, 77);
    return n;
}

int PopInt(Runtime& rt) {
    return SaturateTo<int>(PopNumberAsDouble(rt));
}

// Results that fit 16 bits are pushed as integers, larger ones as numerics: 32767 stays an
// integer, 32768 goes out as a double.
void PushNumber(Runtime& rt, long n) {
    if (n >= INT16_MIN && n <= INT16_MAX)
        PushInteger(rt, int16_t(n));
    else
        PushNumeric(rt, double(n));
}

// --- Keyboard ------------------------------------------------------------------------

void FnInkey(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    int code = 0;
    if (OptionalCount(rt, 1) == 0) {
        code = host.ReadKey();
    } else {
        // Exactly 0 waits for up to kLongestWait second changes, 1 to 600 wait that many with the
        // fraction cut off (2.9 gives 2), and the rest, such as 0.5, -1 or 601, read once without
        // waiting.
        double seconds = PopNumberAsDouble(rt);
        if (seconds == 0)
            code = host.ReadKeyWithin(kLongestWait);
        else if (seconds >= 1 && seconds <= kLongestTimedWait)
            code = host.ReadKeyWithin(int(seconds));
        else
            code = host.ReadKey();
    }
    PushNumber(rt, InkeyCode(code));
}

void FnLastKey(Runtime& rt) {
    // WaitForEvent stores this code and FnDbfMenu sets it after a cancel. ReadKey itself leaves it
    // alone, so a key taken by FnInkey does not show here.
    PushNumber(rt, HostOf(rt).lastKey);
}

void FnNextKey(Runtime& rt) {
    PushNumber(rt, NextKey(HostOf(rt)));
}

void FnChkKey(Runtime& rt) {
    // ReadKey takes the key out of the queue, so a key reported here is used up; FnNextKey is the
    // one that leaves it to be read.
    PushLogical(rt, HostOf(rt).ReadKey() != 0);
}

void FnKeystrokes(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    // The old count is kept before the argument replaces it: with 5 keystrokes counted and an
    // argument of 0, the result is 5 and counting goes on from 0.
    int count = host.keystrokes;
    if (OptionalCount(rt, 1) == 1) host.keystrokes = PopInt(rt);
    PushNumber(rt, count);
}

// --- Events and the mouse ---------------------------------------------------------------

void FnEvent(Runtime& rt) {
    PushNumber(rt, HostOf(rt).eventKind);
}

void FnChkEvent(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    // The call does not block. It clears eventKind first and handles waiting messages until one
    // makes an event or the queue is empty. A key found this way is used up, but its code stays in
    // lastKey.
    host.WaitForEvent(false);
    PushNumber(rt, host.eventKind ? host.eventKind : -1);
}

void FnMouse(Runtime& rt) {
    // The button is not polled: NoteMouse sets this flag from the messages it is shown, so it is
    // as recent as the last message taken.
    PushLogical(rt, HostOf(rt).mouse.down);
}

// Without an argument the cell of the last click, with any the pixel.
void MousePosition(Runtime& rt, bool rows) {
    const RuntimeHost::Mouse& m = HostOf(rt).mouse;
    if (OptionalCount(rt, 1) == 1) {
        // The argument's value and type do not matter, but it has to leave the stack before the
        // result goes on.
        Value ignored;
        PopValues(rt, 1, &ignored);
        PushNumber(rt, rows ? m.y : m.x);
    } else {
        PushNumber(rt, rows ? m.row : m.col);
    }
}
void FnMouseRow(Runtime& rt) {
    MousePosition(rt, true);
}
void FnMouseColumn(Runtime& rt) {
    MousePosition(rt, false);
}

void FnIsMouse(Runtime& rt) {
    Backend* b = HostOf(rt).ws.GetBackend();
    // Without a back end there is no mouse to ask about, and the answer is false.
    PushLogical(rt, b && b->GetCapabilities().mouse);
}

void FnTrapCursor(Runtime& rt) {
    // The argument changes the setting, while the result is true whichever value was given.
    HostOf(rt).mouse.trapped = PopLogical(rt) != 0;
    PushLogical(rt, 1);
}

// --- Cursor, window and attributes --------------------------------------------------------

void FnRow(Runtime& rt) {
    PushNumber(rt, ConsoleGetCursor(HostOf(rt).console).row);
}
void FnCol(Runtime& rt) {
    PushNumber(rt, ConsoleGetCursor(HostOf(rt).console).col);
}
void FnIsColor(Runtime& rt) {
    PushLogical(rt, HostOf(rt).console.colour);
}
void FnGetVideo(Runtime& rt) {
    PushNumber(rt, HostOf(rt).console.attr.get);
}
void FnSayVideo(Runtime& rt) {
    PushNumber(rt, HostOf(rt).console.attr.say);
}
// The video mode a PC reports: colour text, or monochrome.
void FnDispType(Runtime& rt) {
    PushNumber(rt, HostOf(rt).ws.ColourDisplay() ? 3 : 7);
}
void FnPixRows(Runtime& rt) {
    PushNumber(rt, HostOf(rt).mw.cellHeight);
}
void FnPixCols(Runtime& rt) {
    PushNumber(rt, HostOf(rt).mw.cellWidth);
}

// --- Measurements ----------------------------------------------------------------------------

void ScreenSize(Runtime& rt, bool width) {
    RuntimeHost& host = HostOf(rt);
    // A non-zero argument asks for cells, zero for pixels.
    bool cells = PopNumberAsDouble(rt) != 0;
    int pixels = width ? host.ws.ScreenWidth() : host.ws.ScreenHeight();
    int cell = width ? host.mw.cellWidth : host.mw.cellHeight;
    // A partly covered cell counts as a whole one: 1080 pixels in cells of 16 give 68. The lower
    // bound of 1 keeps a cell size that is still 0 from dividing by zero.
    PushNumber(rt, cells ? CeilDiv(pixels, std::max(cell, 1)) : pixels);
}
void FnScreenHeight(Runtime& rt) {
    ScreenSize(rt, false);
}
void FnScreenWidth(Runtime& rt) {
    ScreenSize(rt, true);
}

// Every font, the slot fonts and the system font alike, shows in the cells
// of the virtual display font.
void TextSize(Runtime& rt, bool width) {
    // The arguments come off in reverse: the unit, the font, then the text. The font number has to
    // be popped although it has no influence on the result.
    RuntimeHost& host = HostOf(rt);
    bool cells = PopNumberAsDouble(rt) != 0;
    PopInt(rt);  // the font
    std::string text = PopCharacter(rt);
    FontMetrics font = host.ws.DisplayFont();
    const Console* c = host.console.current;
    // Cells are those of the current console, which may differ from the main window's; the main
    // window's sizes serve when no console is current.
    int cellWidth = c ? c->charWidth : host.mw.cellWidth;
    int cellHeight = c ? c->lineHeight : host.mw.cellHeight;
    if (width) {
        // The width is the number of bytes times the average character width, so 10 characters of
        // 8 pixels make 80. In cells of 9 pixels that gives 8, as a width is rounded down while
        // the height below is rounded up.
        int pixels = int(text.size()) * font.averageWidth;
        PushNumber(rt, cells ? pixels / std::max(cellWidth, 1) : pixels);
    } else {
        int pixels = font.height;
        PushNumber(rt, cells ? CeilDiv(pixels, std::max(cellHeight, 1)) : pixels);
    }
}
void FnTextHeight(Runtime& rt) {
    TextSize(rt, false);
}
void FnTextWidth(Runtime& rt) {
    TextSize(rt, true);
}

// --- Rectangle values -----------------------------------------------------------------------

void FnMakeRectangle(Runtime& rt) {
    // The program pushes top, left, bottom, right, so they come off backwards. Declarators of one
    // declaration are evaluated from left to right, which makes the order of these names matter.
    int right = PopInt(rt), bottom = PopInt(rt), left = PopInt(rt), top = PopInt(rt);
    // The Date value is a mere carrier for 32 bits here and does not stand for a day.
    PushDate(rt, PackRectangle(top, left, bottom, right));
}

void FnTopRow(Runtime& rt) {
    PushNumber(rt, UnpackRectangle(PopDate(rt)).top);
}
void FnTopCol(Runtime& rt) {
    PushNumber(rt, UnpackRectangle(PopDate(rt)).left);
}
void FnBotRow(Runtime& rt) {
    PushNumber(rt, UnpackRectangle(PopDate(rt)).bottom);
}
void FnBotCol(Runtime& rt) {
    PushNumber(rt, UnpackRectangle(PopDate(rt)).right);
}

void FnPointInRectangle(Runtime& rt) {
    // Here the rectangle was pushed last, after row and column; the tracking functions below take
    // it from under their other arguments.
    CellBox r = UnpackRectangle(PopDate(rt));
    int col = PopInt(rt), row = PopInt(rt);
    PushNumber(rt, PointInRectangle(row, col, r));
}

void FnTrackRect(Runtime& rt) {
    int mode = PopInt(rt), col = PopInt(rt), row = PopInt(rt);
    CellBox r = UnpackRectangle(PopDate(rt));
    // Corners are stored modulo 256, so a top row of -1 comes back as 255 and lies below any
    // smaller bottom row. Such a rectangle is refused before the frame arithmetic, which needs
    // ordered corners.
    if (r.bottom < r.top || r.right < r.left) RaiseError(rt, 104);
    CellBox out = TrackRectangle(HostOf(rt), r, row, col, mode);
    PushDate(rt, PackRectangle(out.top, out.left, out.bottom, out.right));
}

void FnTrackLine(Runtime& rt) {
    bool fixed = PopLogical(rt) != 0;
    int col = PopInt(rt), row = PopInt(rt);
    CellBox r = UnpackRectangle(PopDate(rt));
    // The ends need no order check as in FnTrackRect: TrackLine works with either end first, and
    // StraightenLine orders them at the end.
    CellBox out = TrackLine(HostOf(rt), r, row, col, fixed);
    PushDate(rt, PackRectangle(out.top, out.left, out.bottom, out.right));
}

// --- The file dialog ------------------------------------------------------------------

// DBFMENU([mask [, text [, options]]]): the directory and the name chosen in
// the file dialog; the empty text after cancel, with Esc as the last key and
// no event, else the event kind is the dialog's result + 1. A name given with
// its own drive or root stands alone.
void FnDbfMenu(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    int n = OptionalCount(rt, 3);
    services::FileRequest r;
    r.pattern = "*.DBF";
    // The optional arguments are popped from the last to the first, each only if the count says it
    // was given. Of the options the low 16 bits are kept.
    if (n >= 3) r.options = PopInt(rt) & 0xFFFF;
    if (n >= 2) r.caption = PopCharacter(rt);
    if (n >= 1) {
        std::string mask = PopCharacter(rt);
        // A mask of up to 9 characters is used as given; from 10 on, as with CUSTOM.DBF, the
        // general pattern takes its place.
        r.pattern = mask.size() < 10 ? mask : "*.dbf";
    }
    int result = services::SelectFileDialog(host.ws, host.ConsoleWindow(), r);
    if (result < 0) {
        host.lastKey = 27;
        host.eventKind = 0;
        PushCharacter(rt, "");
        return;
    }
    // The dialog's results start at 0, so the lowest one gives event kind 1 and stays distinct
    // from the 0 of a cancel.
    host.eventKind = result + 1;
    const std::string& name = r.selected;
    // C:X.DBF and \DATA\X.DBF are taken as they are. SUB\X.DBF gets the current directory in
    // front, joined without a separator of its own.
    bool standsAlone =
        (name.size() >= 2 && name[1] == ':') || name.starts_with('\\') || name.starts_with('/');
    PushTextCopy(rt, standsAlone ? name : services::CurrentDosDirectory() + name);
}

// clang-format off
constexpr RoutineRow kQueryRoutines[] = {
    {202, FnInkey},           {203, FnLastKey},      {204, FnNextKey},
    {205, FnChkKey},          {206, FnKeystrokes},   {207, FnEvent},
    {208, FnChkEvent},        {209, FnIsMouse},      {210, FnMouse},
    {211, FnMouseRow},        {212, FnMouseColumn},  {213, FnTrapCursor},
    {214, FnRow},             {215, FnCol},          {221, FnIsColor},
    {222, FnDispType},        {223, FnGetVideo},     {224, FnSayVideo},
    {225, FnPixRows},         {226, FnPixCols},      {227, FnScreenHeight},
    {228, FnScreenWidth},     {229, FnTextHeight},   {230, FnTextWidth},
    {231, FnMakeRectangle},   {232, FnTopRow},       {233, FnTopCol},
    {234, FnBotRow},          {235, FnBotCol},       {236, FnPointInRectangle},
    {238, FnTrackRect},       {239, FnTrackLine},
    {285, FnDbfMenu},
};
// clang-format on

// --- Statements --------------------------------------------------------------------------------

// 165/47: modifier 2 -1 removes every banner; another non-zero value makes
// one from the text and the corners pushed after it.
int Banners(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    if (rt.reg.mod2 == -1) {
        host.mainConsole.banners.clear();
        // Text window slots without a console give null and are passed over.
        for (int i = 0; i < kTextWindowSlots; ++i)
            if (Console* c = host.windows.ConsoleOf(host.windows.Slot(i).window))
                c->banners.clear();
        host.ws.Invalidate();
        return kContinue;
    }
    // Nothing is popped here, unlike in the branch that makes a banner.
    if (rt.reg.mod2 == 0) return kContinue;
    // All five values are popped before the test for a current console, so the stack ends up the
    // same whether or not a banner can be shown.
    int right = PopInt(rt), bottom = PopInt(rt), left = PopInt(rt), top = PopInt(rt);
    std::string text = PopAsText(rt);
    std::vector<std::string> parts;
    if (int error = ParseBannerText(text, parts)) RaiseError(rt, error);
    if (!host.console.current) return kContinue;
    // The banner belongs to the console that is current now and is built with the say attribute of
    // this moment. AdvanceBanners moves it later, while the host waits for events.
    host.console.current->banners.push_back(
        MakeBanner(top, left, bottom, right, std::move(parts), host.console.attr.say));
    host.ws.Invalidate();
    return kContinue;
}

// 165/25: the shape in modifier 2.
int SetMouseCursor(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    int shape = rt.reg.mod2;
    // 14 and 15 switch the pointer on and off and leave its shape alone; other numbers choose a
    // shape.
    if (shape == 14 || shape == 15) {
        host.ws.ShowPointer(shape == 14);
        return kContinue;
    }
    // The cursor is set on the main window's class. Numbers without a shape, such as 0 or 16, give
    // the arrow.
    host.ws.SetClassCursor(host.classes.main, MouseCursorName(shape));
    return kContinue;
}

// --- Tracking ------------------------------------------------------------------------------------

// What one message of a tracking loop means.
struct TrackInput {
    // None leaves the frame as it is and the loop takes the next message. Refused is a key that
    // has no meaning here and makes the loops beep.
    enum Kind : uint8_t { None, Step, End, Refused, Pointer } kind = None;
    int dRow = 0, dCol = 0;  // Step: the arrow key's direction
    int x = 0, y = 0;        // Pointer: screen pixels of a drag
    bool press = false;      // Pointer: the button went down here
};

TrackInput TakeTrackInput(RuntimeHost& host) {
    WindowSystem& ws = host.ws;
    Msg m;
    // EndRuntime leaves by throwing, so the code below runs only with a real message.
    if (!ws.GetMessage(m)) host.EndRuntime("Velmar beenden", int(m.wParam));
    // These messages do not pass through WaitForEvent, so the host's mouse state has to be brought
    // up to date here.
    host.NoteMouse(m);
    TrackInput in;
    if (IsKeyboardMessage(m.message)) {
        int code = ReadKeyMessage(ws, m);
        switch (code) {
            // A keyboard message without a key code asks for nothing: the kind stays None.
            case 0: break;
            case key::Up: in = {TrackInput::Step, -1, 0}; break;
            case key::Down: in = {TrackInput::Step, 1, 0}; break;
            case key::Left: in = {TrackInput::Step, 0, -1}; break;
            case key::Right: in = {TrackInput::Step, 0, 1}; break;
            case key::Enter:
            case key::Escape:
            case ' ': in.kind = TrackInput::End; break;
            default: in.kind = TrackInput::Refused; break;
        }
        return in;
    }
    switch (m.message) {
        case wm::LButtonDown:
        case wm::RButtonDown:
        case wm::MouseMove: {
            // Positions in a message count from the window that got it. Adding that window's
            // client origin makes positions from different windows comparable: an origin of 100
            // and a point of 30 give 130.
            Rect client = ws.ClientRect(m.hwnd);
            in.kind = TrackInput::Pointer;
            in.x = client.x + PointX(m.lParam);
            in.y = client.y + PointY(m.lParam);
            in.press = m.message != wm::MouseMove;
            return in;
        }
        // A release ends the loop even if the press came before tracking began, so a program can
        // start tracking on a click and let the user drag.
        case wm::LButtonUp:
        case wm::RButtonUp: in.kind = TrackInput::End; return in;
        default:
            // Other messages go on to their windows, which would otherwise get none while the loop
            // runs.
            ws.TranslateMessage(m);
            ws.DispatchMessage(m);
            return in;
    }
}

// The frame cells of console cells (rows top..bottom, columns left..right).
CellRect FrameCells(RuntimeHost& host, const Console& c, const CellBox& b) {
    auto [row, col] = host.ws.ClientGridOrigin(c.window);
    // The console may be scrolled sideways, so its first shown column is taken off. Both corners
    // belong to the box, hence the + 1: rows 2 to 5 are 4 high.
    return CellRect{row + b.top, col + b.left - c.firstColumn, b.bottom - b.top + 1,
                    b.right - b.left + 1};
}

}  // namespace

CellBox TrackRectangle(RuntimeHost& host, const CellBox& r, int row, int col, int mode) {
    Console* c = host.console.current;
    if (!c) return r;
    // The sizes divide in TrackingCells and so must not be 0.
    const int ch = std::max<int>(c->lineHeight, 1), cw = std::max<int>(c->charWidth, 1);
    // Moving or resizing is decided once, from the start cell, and holds until the loop ends.
    const bool resize = TrackResizes(r, row, col, mode);
    Rect client = host.ws.ClientRect(c->window);
    PixelBox frame = TrackingPixels(r, ch, cw), start = frame;
    bool anchored = false;  // the pointer's first place is known
    int anchorX = 0, anchorY = 0;
    for (;;) {
        // The frame is redrawn before each wait, so a change from the last message shows at once.
        // It is drawn on whole cells, while the pixel frame keeps what a drag has gained between
        // them.
        host.ws.SetTrackingFrame(FrameCells(host, *c, TrackingCells(frame, ch, cw)), false);
        TrackInput in = TakeTrackInput(host);
        // Enter, Esc, a blank and a button release end alike: the frame as it stands is the
        // result, and Esc does not bring back the first one.
        if (in.kind == TrackInput::End) break;
        if (in.kind == TrackInput::Refused) host.Beep();
        if (in.kind == TrackInput::Step) {
            // Keys pass refuse as true: a step that does not fit entirely is dropped with a beep
            // instead of being shortened.
            if (!StepFrame(frame, in.dRow * ch, in.dCol * cw, resize, client.width, client.height,
                           ch, cw, true))
                host.Beep();
            // The keys have moved the frame, so the next pointer message must set a new anchor;
            // otherwise it would throw the frame back to the old start.
            anchored = false;
        }
        if (in.kind == TrackInput::Pointer) {
            // The pointer cannot be placed on the frame: its moves count
            // from where it was first seen.
            if (!anchored || in.press) {
                anchored = true;
                anchorX = in.x;
                anchorY = in.y;
                start = frame;
                continue;
            }
            // Each move is applied to the frame at the anchor, not to the last one. Pixels cut off
            // at an edge are thus not lost: dragging 50 too far and 50 back puts the frame where
            // it was.
            frame = start;
            StepFrame(frame, in.y - anchorY, in.x - anchorX, resize, client.width, client.height,
                      ch, cw, false);
        }
    }
    host.ws.SetTrackingFrame({}, false);
    return TrackingCells(frame, ch, cw);
}

CellBox TrackLine(RuntimeHost& host, const CellBox& line, int row, int col, bool fixed) {
    Console* c = host.console.current;
    if (!c) return line;
    const int ch = std::max<int>(c->lineHeight, 1), cw = std::max<int>(c->charWidth, 1);
    // (r1, c1) stays, (r2, c2) follows the pointer or the keys.
    int r1 = line.top, c1 = line.left, r2 = line.bottom, c2 = line.right;
    // A fixed line starts as a single cell at the given place and grows from there; the ends of
    // the line passed in are not used.
    if (fixed) {
        r1 = r2 = row;
        c1 = c2 = col;
    } else if (row == r1 && col == c1) {
        // Grabbing the first end makes it the moving one. From elsewhere, even off the line, the
        // second end moves.
        std::swap(r1, r2);
        std::swap(c1, c2);
    }
    const int lastRow = std::max(c->visibleRows - 1, 0),
              lastCol = std::max(c->visibleColumns - 1, 0);
    bool anchored = false;
    int anchorX = 0, anchorY = 0, startRow = r2, startCol = c2;
    for (;;) {
        // What is drawn is already straight, but r2 and c2 keep the free position, so the line can
        // turn between horizontal and vertical as the end moves.
        host.ws.SetTrackingFrame(FrameCells(host, *c, StraightenLine(r1, c1, r2, c2)), true);
        TrackInput in = TakeTrackInput(host);
        if (in.kind == TrackInput::End) break;
        if (in.kind == TrackInput::Refused) host.Beep();
        if (in.kind == TrackInput::Step) {
            int nr = r2 + in.dRow, nc = c2 + in.dCol;
            // A step off the visible cells is refused whole, and the end stays where it was.
            if (nr < 0 || nr > lastRow || nc < 0 || nc > lastCol) {
                host.Beep();
            } else {
                r2 = nr;
                c2 = nc;
            }
            anchored = false;
        }
        if (in.kind == TrackInput::Pointer) {
            if (!anchored || in.press) {
                anchored = true;
                anchorX = in.x;
                anchorY = in.y;
                startRow = r2;
                startCol = c2;
                continue;
            }
            // From the centre of the cell where the drag began.
            int y = startRow * ch + 4 + ch / 2 + in.y - anchorY;
            int x = startCol * cw + 4 + cw / 2 + in.x - anchorX;
            // Unlike a key step, a drag past the edge is held at the last visible cell without a
            // beep.
            r2 = std::clamp(FloorDiv(y - 4, ch), 0, lastRow);
            c2 = std::clamp(FloorDiv(x - 4, cw), 0, lastCol);
        }
    }
    host.ws.SetTrackingFrame({}, false);
    return StraightenLine(r1, c1, r2, c2);
}

int NextKey(RuntimeHost& host) {
    WindowSystem& ws = host.ws;
    Msg m;
    // The message is looked at and left in the queue. One that is not from the keyboard ends the
    // search with 0, even if a key waits behind it.
    while (ws.PeekMessage(m, false)) {
        if (m.message == wm::Char) return int(m.wParam);
        if (m.message == wm::KeyDown)
            if (int code = TranslateKeyDown(int(m.wParam), unsigned(m.lParam))) return code;
        // A key-up goes its way; a key-down without a code of its own makes
        // its character, which is looked at next.
        if (m.message != wm::KeyDown && m.message != wm::KeyUp) return 0;
        // Now the message is really taken, which moves the search on; without this the loop would
        // see it again and again.
        ws.PeekMessage(m, true, false);
        ReadKeyMessage(ws, m);
    }
    return 0;
}

std::string_view MouseCursorName(int shape) {
    static constexpr std::string_view kNames[] = {
        "cross", "hourglass", "FINGER", "HAND",  "ANOTHER", "HELP", "IBEAM",
        "BOX",   "CHECK",     "RADIO",  "MONEY", "SIZE",    "MOVE",
    };
    // Shapes count from 1 and the array from 0: 1 gives cross and 13 MOVE. The views point to
    // literals and stay valid.
    return shape >= 1 && shape <= 13 ? kNames[shape - 1] : std::string_view("arrow");
}

// The span looks into a constant table that lives as long as the program, so it may be kept.
std::span<const RoutineRow> QueryRoutines() {
    return kQueryRoutines;
}

// Called by RegisterSubsystems next to QueryRoutines, since statements go into rt.statements and
// functions into rt.builtins.
void RegisterQueryStatements(StatementTable& table) {
    table.RegisterMultiPurpose(25, SetMouseCursor);
    table.RegisterMultiPurpose(47, Banners);
}

}  // namespace vel
