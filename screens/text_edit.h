// The multi-line edit control of the memo editor: a text with CR LF line
// ends, a caret and a selection, soft word wrap at a width in columns, one
// level of undo and the clipboard operations. It knows no window: the memo
// editor feeds it keys, characters and clicks and paints its visible rows.
//
// Invariants:
// - caret and anchor are byte offsets in 0..size() and never fall between
//   the CR and the LF of a line end; the selection is the range between them;
// - the text never grows past capacity() bytes (edits that would are
//   refused whole, as the control's length limit refuses them);
// - the visual lines cover the text in order: each starts where the one
//   before it ended (after its line end, if it has one), and the first
//   visible line `top` keeps the caret's line in view after every operation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel::screens {

class TextEdit {
  public:
    enum class Outcome {
        Edited,   // the text changed
        Moved,    // only the caret, the selection or the view moved
        Ignored,  // the key does nothing here
        Full,     // refused: the text would pass its limit (the control beeps)
    };
    // Modifier bits of a key (as the window system gives them).
    struct Mods {
        bool shift = false, ctrl = false, alt = false;
    };
    enum class Key { Left, Right, Up, Down, Home, End, PageUp, PageDown, Delete, Insert, Back };

    // capacity: the most bytes the text may hold; a longer initial text is
    // kept whole and may only shrink or stay as long.
    TextEdit(std::string_view text, size_t capacity, int columns, int rows);

    Outcome Press(Key k, Mods m, std::string& clipboard);
    // A typed character or control code: 8 Backspace, 13 a line end, 9 a
    // tab, 3/22/24/26 copy, paste, cut and undo (Ctrl+C, V, X, Z).
    Outcome Type(uint8_t c, std::string& clipboard);
    // The caret to a visible cell; extend keeps the anchor (Shift, a drag).
    Outcome Click(int row, int col, bool extend);
    Outcome SelectWordAt(int row, int col);
    // Scrolls the view by lines (negative: up); the caret stays.
    Outcome ScrollBy(int lines);
    void Resize(int columns, int rows);

    Outcome Cut(std::string& clipboard);
    Outcome Copy(std::string& clipboard) const;
    Outcome Paste(std::string_view clipboard);
    Outcome Clear();
    Outcome Undo();
    bool CanUndo() const { return undo_.valid; }
    bool HasSelection() const { return caret_ != anchor_; }

    const std::string& text() const { return text_; }
    size_t capacity() const { return capacity_; }
    bool changed() const { return changed_; }
    void SetChanged(bool on) { changed_ = on; }
    size_t caret() const { return caret_; }
    size_t selectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
    size_t selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }

    // The view: visual line `top() + r` for visible row r.
    struct Line {
        size_t start = 0, end = 0;  // the bytes shown, without the line end
        size_t next = 0;            // where the following line starts
    };
    const std::vector<Line>& lines() const { return lines_; }
    int top() const { return top_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // The caret's visible row and column (row may lie outside 0..rows-1
    // only after ScrollBy).
    int CaretRow() const { return LineOf(caret_) - top_; }
    int CaretCol() const;
    // The cells of a visual line as shown (tabs expanded to stops of 8).
    std::string Shown(const Line& l) const;
    // The display column of byte offset p in its visual line.
    int ColumnOf(const Line& l, size_t p) const;

  private:
    void Layout();
    int LineOf(size_t p) const;
    size_t OffsetAt(int line, int col) const;
    void Follow();
    size_t StepLeft(size_t p) const;
    size_t StepRight(size_t p) const;
    size_t WordLeft(size_t p) const;
    size_t WordRight(size_t p) const;
    Outcome MoveTo(size_t p, bool extend, bool keepGoal = false);
    // Replaces the selection by bytes; false (nothing done) past the limit.
    bool Replace(std::string_view bytes, bool typingRun);
    void Remember(bool typingRun);

    std::string text_;
    size_t capacity_;
    int columns_, rows_;
    size_t caret_ = 0, anchor_ = 0;
    int goal_ = -1;  // the column Up and Down aim at
    int top_ = 0;
    bool changed_ = false;
    std::vector<Line> lines_;
    struct Snapshot {
        bool valid = false;
        std::string text;
        size_t caret = 0, anchor = 0;
    } undo_;
    bool typing_ = false;  // the last edit was typing, which joins one undo step
};

}  // namespace vel::screens
