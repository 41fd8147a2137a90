// The memo editor: a modal popup window (class vlMemoW) with the menu
// "&Memo" / "&Bearbeiten" over a multi-line edit control (class "Edit",
// id 208), for memo fields (Ctrl+Page Down on a memo GET or BROWSE cell)
// and MEMOEDIT().
//
// States of an editor: open (its own message loop runs; mouse input for
// other windows is dropped, so nothing outside can be clicked) -> closing
// (save and leave, leave without taking the text over, Close, the focus
// gone elsewhere, the window destroyed) -> closed (both windows destroyed,
// the focus back with the console).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "exec/builtins.h"

namespace vel {
struct Runtime;
struct Descriptor;
}  // namespace vel

namespace vel::screens {

inline constexpr int kMemoFieldLimit = 5000;  // EditMemoField
inline constexpr int kMemoEditLimit = 2046;   // MEMOEDIT()
inline constexpr int kMemoWindowRows = 12;
inline constexpr int kMaxMemoColumns = 70;

// Command ids of the editor's menu.
namespace memocmd {
inline constexpr int SaveAndLeave = 102, Leave = 112, Undo = 200, Cut = 201, Copy = 202,
                     Paste = 203, Clear = 204;
}

struct EditedText {
    bool changed = false;
    std::string text;  // the edited text; the text given when nothing changed
    long lengthChange = 0;
};

// The editor over console cells: top row and left column of the current
// console, height in rows and width in columns (the window is that many
// cells, 22 pixels wider). The text may hold at most limit - 1 bytes; a
// longer text given is kept whole and cannot grow. After an edit a CR not
// followed by LF gets one, as far as the limit allows.
EditedText EditText(Runtime& rt, std::string_view text, int limit, int top, int left, int height,
                    int width, std::string_view title);

// Ctrl+Page Down on a memo field: its text in the editor, "Memo", 12 rows
// above the bottom of the console, as wide as SET MEMOWIDTH (at most 70).
// A changed text is stored into the field (record and field modified);
// run-time error 44 when the field's table has no open memo file. Returns
// whether the text changed.
bool EditMemoField(Runtime& rt, Descriptor* field);

// MEMOEDIT().
std::span<const RoutineRow> MemoEditorRoutines();

}  // namespace vel::screens
