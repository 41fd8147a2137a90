/*
 * Keeps the text window of a BROWSE and what is drawn over its cells. OpenBrowse comes first: it
 * defines the window and swaps in a wider cell buffer, and a nonzero window_ marks it as open. The
 * separator lines and the cell frame are held here in table columns, and Redraw makes display-list
 * items of them for the columns in view. Scroll messages go the other way: TakeScroll stores them
 * for Scroll to return.
 */
#include "host/browse_window.h"

#include <algorithm>

#include "host/console.h"
#include "host/runtime_host.h"
#include "host/text_windows.h"
#include "platform/messages.h"

namespace vel {

using namespace platform;

// Looks the console up by its handle on each call; null when no window is open, so callers test
// the result.
Console* BrowseWindow::Own() const {
    if (!window_) return nullptr;
    return host_.windows.ConsoleOf(window_);
}

bool BrowseWindow::OpenBrowse(std::string_view name, int top, int rows, int columns) {
    TextWindows& windows = host_.windows;
    const Console& main = host_.mainConsole;
    // The frame, the caption and the bars take a row above and below the
    // client rows, and a column at each side.
    int right = std::min(columns + 2, std::max<int>(main.visibleColumns - 1, 1));
    // With 80 columns on a main console showing 80, right is min(82, 79) = 79.
    int bottom = top + rows + 2;
    if (!windows.Define(name, top, 0, bottom, right, 1,
                        winopt::VerticalScroll | winopt::HorizontalScroll))
        return false;
    TextWindow* w = windows.FindWindow(host_.mw.console);
    if (!w) return false;
    // CloseBrowse releases the window under this name.
    name_ = w->name;
    window_ = w->window;
    Console& c = w->console;
    // A buffer as wide as the table; what shows is the window's client area.
    Console wide = CreateConsole(rows, columns, c.visibleRows, c.visibleColumns, c.lineHeight,
                                 c.charWidth, c.fillAttribute);
    // The new console replaces the old one whole, so its window handle and options must be carried
    // over before the move.
    wide.window = c.window;
    wide.options = c.options;
    c = std::move(wide);
    lines_.clear();
    lineItems_ = 0;
    // A frame left from an earlier window could equal the first new one, and SetCellFrame would
    // then skip drawing it.
    frame_ = Line{0, 0, 0, 0, 0};
    host_.ws.Invalidate();
    return true;
}

void BrowseWindow::CloseBrowse() {
    if (!window_) return;
    // Cleared before the release, so from here on Own finds no console and a second close does
    // nothing.
    window_ = 0;
    lines_.clear();
    host_.windows.Release(name_);
}

int BrowseWindow::BrowseColumns() const {
    const Console* c = Own();
    return c ? c->visibleColumns : 0;
}

void BrowseWindow::SetFirstColumn(int column) {
    if (Console* c = Own()) {
        c->firstColumn = int16_t(std::max(column, 0));
        // The display list holds only lines cut to the columns in view, so a new first column
        // needs it rebuilt.
        Redraw();
    }
}

void BrowseWindow::ClearLines() {
    lines_.clear();
    Redraw();
}

void BrowseWindow::AddLine(int top, int left, int bottom, int right, int count) {
    lines_.push_back(Line{top, left, bottom, right, count});
    Redraw();
}

void BrowseWindow::SetScrollBar(bool vertical, int low, int high, int position, bool shown) {
    if (!window_) return;
    host_.ws.SetScrollBar(window_, vertical, ScrollInfo{low, high, position, shown});
}

void BrowseWindow::MoveRows(int top, int bottom, int by) {
    Console* c = Own();
    if (!c || by == 0) return;
    top = std::max(top, 0);
    bottom = std::min<int>(bottom, c->bufferRows - 1);
    const size_t width = size_t(c->bufferColumns);
    auto row = [&](int r) { return c->cells.begin() + ptrdiff_t(size_t(r) * width); };
    // The loop runs away from the source rows, so none is overwritten before it is copied. With
    // top 2, bottom 5 and by 1, rows 3 to 5 land on 2 to 4, and row 5 keeps its old cells for the
    // caller to fill.
    if (by > 0)
        for (int r = top; r + by <= bottom; ++r) std::copy_n(row(r + by), width, row(r));
    else
        for (int r = bottom; r + by >= top; --r) std::copy_n(row(r + by), width, row(r));
    host_.ws.Invalidate();
}

void BrowseWindow::SetCellFrame(int row, int column, int width) {
    // A width of 0 gives count 0, which means no frame. The bottom equals the top, so the
    // comparison below leaves it out.
    Line frame{row, column, row, column + width, width > 0 ? 1 : 0};
    if (frame.top == frame_.top && frame.left == frame_.left && frame.right == frame_.right &&
        frame.count == frame_.count)
        return;
    frame_ = frame;
    Redraw(false);
}

ScreenPosition BrowseWindow::Click() const {
    return {host_.mouse.row, host_.mouse.col};
}

bool BrowseWindow::TakeScroll(const Msg& m) {
    if (!window_ || m.hwnd != window_) return false;
    switch (m.message) {
        case wm::VScroll:
        case wm::HScroll:
            // These are not taken, and scroll_ keeps its last value.
            if (m.wParam == sb::EndScroll || m.wParam == sb::Top || m.wParam == sb::Bottom)
                return false;
            scroll_ = {m.message == wm::VScroll, int(m.wParam), int(m.lParam)};
            return true;
        case wm::MouseWheel:
            // The wheel acts as a vertical line step: up for a wParam of 1, down for any other
            // value.
            scroll_ = {true, int(m.wParam) == 1 ? int(sb::LineUp) : int(sb::LineDown), 0};
            return true;
        default: return false;
    }
}

void BrowseWindow::Redraw(bool lines) {
    Console* c = Own();
    if (!c) return;
    ConsoleState& cs = host_.console;
    // The drawing calls work on the current console, so this one takes its place for a while;
    // console and attribute are put back at the end.
    Console* was = cs.current;
    uint8_t attr = cs.currentAttribute;
    cs.current = c;
    const int first = c->firstColumn, last = c->firstColumn + c->visibleColumns;
    if (lines) {
        c->displayList.clear();
        const uint8_t ink = cs.attr.standard;
        for (const Line& l : lines_) {
            // With columns 20 to 60 in view, a line from 10 to 30 is cut to 20 to 30, and one from
            // 0 to 15 is skipped.
            int left = std::max(l.left, first), right = std::min(l.right, last);
            if (left > right) continue;
            ConsoleAddLine(cs, l.top, left, l.bottom, right, l.count, ink);
        }
        lineItems_ = c->displayList.size();
    }
    // The frame is the one item after the lines.
    c->displayList.resize(std::min(c->displayList.size(), lineItems_));
    if (frame_.count > 0) {
        // Through the cells around the cell, black on the window's colours.
        uint8_t black = uint8_t(c->fillAttribute & 0xF0);
        // For row 4, column 10 and width 5 the box runs from row 3, column 9 to row 5, column 15.
        ConsoleAddBox(cs, frame_.top - 1, std::max(frame_.left - 1, first), frame_.bottom + 1,
                      std::min(frame_.right, last), 1, black);
    }
    cs.current = was;
    cs.currentAttribute = attr;
    host_.ws.Invalidate();
}

}  // namespace vel
