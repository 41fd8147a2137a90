// The functions that let programs ask the console model: keys and events,
// the mouse, the cursor and the attributes, screen and text measurements,
// and the rectangle toolkit with its tracking of a frame or a line; and the
// statements of scrolling banners and mouse-cursor shapes (ops 165/47, 165/25).
#pragma once

#include <span>
#include <string_view>

namespace vel {

class RuntimeHost;
class StatementTable;
struct RoutineRow;
struct CellBox;

std::span<const RoutineRow> QueryRoutines();
void RegisterQueryStatements(StatementTable& table);

// The code of the next key without taking it (0 when the next message is no key).
int NextKey(RuntimeHost& host);

// TRACKRECT and TRACKLINE on the current console: the user moves or resizes
// the rectangle (drags a line) with the mouse or the arrow keys; Enter, Esc
// or a blank (or the release of a mouse button) end it.
CellBox TrackRectangle(RuntimeHost& host, const CellBox& r, int row, int col, int mode);
CellBox TrackLine(RuntimeHost& host, const CellBox& line, int row, int col, bool fixed);

// The cursor name of a mouse-cursor shape number ("arrow" for the standard one).
std::string_view MouseCursorName(int shape);

}  // namespace vel
