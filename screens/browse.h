// BROWSE: the records of the current work area as a table in a text window
// of its own, one record per table row and one field per column, edited
// cell by cell with the field editor of GET.
//
// The table (buffer columns of the window's console):
//   row 0            the column headings
//   row 1            a double line under them
//   rows 2,4,..,10   the five record rows; rows 3,5,7,9 dotted lines
//   column 0         '*' on the row of a record marked deleted
//   column c         offset(c) .. offset(c) + width(c) - 1; a line at two
//                    columns left of every column but the first
//
// Invariants of a running BROWSE:
// - rows[i] is the record shown in record row i, 0 for a row past the end;
//   the rows that hold records come first and are in the area's order;
// - rows[current] is a record; the work area stands on it whenever an
//   event is awaited, and is left on it at the end;
// - the cell text of every shown record is what the table held when the
//   row was last filled or the record was last edited here.
#pragma once

#include <cstdint>
#include <string_view>

#include "exec/host_services.h"

namespace vel {
struct Runtime;
class StatementTable;
}  // namespace vel

namespace vel::screens {

// Option bits of the statement (modifier 1).
namespace browseopt {
inline constexpr uint16_t Width = 0x40, NoEdit = 0x80, NoAppend = 0x100, NoDelete = 0x200,
                          Title = 0x400, Freeze = 0x800;
}

// What a scroll event of the BROWSE window said: the bar, the scroll code
// (platform/messages.h sb::) and the thumb position of a drag.
struct BrowseScroll {
    bool vertical = true;
    int code = 0;
    int position = 0;
};

// What BROWSE asks of the host besides the console and the event wait of
// GET: its window, the lines, the scroll bars and the cell frame.
class BrowseScreen {
  public:
    virtual ~BrowseScreen() = default;
    // Creates the window named name at main-console row top, whose client
    // area shows up to rows x columns cells of a buffer `columns` wide, and
    // makes it the current console; false when no window can be made.
    virtual bool OpenBrowse(std::string_view name, int top, int rows, int columns) = 0;
    virtual void CloseBrowse() = 0;
    // Columns of the table that show at once.
    virtual int BrowseColumns() const = 0;
    // The first buffer column that shows; the lines are drawn again after it.
    virtual void SetFirstColumn(int column) = 0;
    // Display-list lines in buffer cells (count -1 dotted, 2 double); the
    // host keeps them and draws the part that shows.
    virtual void ClearLines() = 0;
    virtual void AddLine(int top, int left, int bottom, int right, int count) = 0;
    virtual void SetScrollBar(bool vertical, int low, int high, int position, bool shown) = 0;
    // Moves the text of buffer rows top..bottom by `by` rows (up when
    // positive); the rows it leaves keep theirs. The table scrolls by a
    // record so, without writing the rows that stay again.
    virtual void MoveRows(int top, int bottom, int by) = 0;
    // The black frame around a cell of `width` columns; width 0 removes it.
    virtual void SetCellFrame(int row, int column, int width) = 0;
    // The buffer cell of the last left click in the window.
    virtual ScreenPosition Click() const = 0;
    // The last scroll event (event kind 7) of the window.
    virtual BrowseScroll Scroll() const = 0;
};

// BROWSE (op 176).
void RegisterBrowseStatement(StatementTable& table);

}  // namespace vel::screens
