/*
 * Keeps one text as plain bytes and derives a table of wrapped visual lines from it, so positions
 * are byte offsets and rows and columns are worked out on demand. Edits by key, control code or
 * clipboard meet in Replace, which checks the limit, saves the undo snapshot and changes the text;
 * Undo swaps that snapshot in instead. Both call Layout before Follow, because Follow looks up the
 * caret's row in the table. Caret keys and clicks go through MoveTo, which leaves the text alone.
 */
#include "screens/text_edit.h"

#include <algorithm>

namespace vel::screens {

namespace {

constexpr int kTabStop = 8;

// Punctuation counts as part of a word, since only blanks and line-end bytes separate words.
bool IsWordByte(char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n';
}

// The column after c when c starts at col. A tab runs to the next stop: from column 3 to 8, from 8
// to 16.
int Advance(char c, int col) {
    return c == '\t' ? col + kTabStop - col % kTabStop : col + 1;
}

}  // namespace

// A longer initial text raises the limit: capacity 10 with 12 bytes given becomes 12. With zero
// rows Follow would scroll the caret's line out above the view, hence the minimum of 1.
TextEdit::TextEdit(std::string_view text, size_t capacity, int columns, int rows)
    : text_(text),
      capacity_(std::max(capacity, text.size())),
      columns_(std::max(columns, 1)),
      rows_(std::max(rows, 1)) {
    Layout();
}

void TextEdit::Resize(int columns, int rows) {
    columns_ = std::max(columns, 1);
    rows_ = std::max(rows, 1);
    Layout();
    Follow();
}

// --- Layout ------------------------------------------------------------------------

// Paragraphs end at CR LF (or a lone CR or LF); each is wrapped after its
// last blank that fits, a word longer than the width at the width. Blanks
// may hang past the width, as they do in the control.
void TextEdit::Layout() {
    // At least one line is pushed, even for an empty text, and a text ending in CR LF gets an
    // empty last line at size(). Other methods index lines_ relying on this.
    lines_.clear();
    const size_t n = text_.size();
    size_t s = 0;
    for (;;) {
        size_t e = s;
        while (e < n && text_[e] != '\r' && text_[e] != '\n') ++e;
        size_t breakLength = e >= n                                                    ? 0
                             : (text_[e] == '\r' && e + 1 < n && text_[e + 1] == '\n') ? 2
                                                                                       : 1;
        size_t ls = s, lastBlank = std::string::npos;
        int col = 0;
        for (size_t p = s; p < e; ++p) {
            char c = text_[p];
            // Only a non-blank forces a wrap, and p > ls gives each wrapped line at least one
            // byte, so the cut moves forward even at width 1. At width 10, "hello world" overflows
            // at the d (offset 10) and is cut at 6, after the blank.
            if (c != ' ' && c != '\t' && Advance(c, col) > columns_ && p > ls) {
                size_t cut = lastBlank != std::string::npos && lastBlank > ls ? lastBlank : p;
                lines_.push_back(Line{ls, cut, cut});
                ls = cut;
                col = 0;
                // The bytes carried down are measured again from column 0; in the example "worl"
                // gives 4 before the d is added.
                for (size_t q = ls; q < p; ++q) col = Advance(text_[q], col);
                lastBlank = std::string::npos;
            }
            col = Advance(c, col);
            if (c == ' ' || c == '\t') lastBlank = p + 1;
        }
        lines_.push_back(Line{ls, e, e + breakLength});
        if (breakLength == 0) break;
        s = e + breakLength;
    }
}

int TextEdit::LineOf(size_t p) const {
    // Finds the first line starting after p and takes the one before it. An offset exactly at a
    // wrap therefore belongs to the lower line.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), p,
                               [](size_t v, const Line& l) { return v < l.start; });
    return std::max(int(it - lines_.begin()) - 1, 0);
}

int TextEdit::ColumnOf(const Line& l, size_t p) const {
    int col = 0;
    for (size_t q = l.start; q < p && q < l.end; ++q) col = Advance(text_[q], col);
    return col;
}

int TextEdit::CaretCol() const {
    return ColumnOf(lines_[size_t(LineOf(caret_))], caret_);
}

std::string TextEdit::Shown(const Line& l) const {
    std::string out;
    for (size_t q = l.start; q < l.end; ++q) {
        if (text_[q] == '\t')
            out.append(size_t(Advance('\t', int(out.size())) - int(out.size())), ' ');
        else
            out.push_back(text_[q]);
    }
    return out;
}

// The offset nearest column col of a visual line; on a wrapped line the
// caret stays before the wrap, so that it shows on this line.
size_t TextEdit::OffsetAt(int line, int col) const {
    line = std::clamp(line, 0, int(lines_.size()) - 1);
    const Line& l = lines_[size_t(line)];
    size_t last = l.end;
    // LineOf would place l.end of a wrapped line on the next line, so the last offset is one byte
    // earlier. The final line also has next == end but no wrap after it, so it is excluded.
    if (l.next == l.end && l.end > l.start && size_t(line) + 1 < lines_.size()) --last;
    int c = 0;
    for (size_t q = l.start; q < last; ++q) {
        int after = Advance(text_[q], c);
        // A column inside a tab gives the offset before the tab: in "a\tb", columns 1 to 7 all
        // give offset 1.
        if (col < after) return q;
        c = after;
    }
    return last;
}

void TextEdit::Follow() {
    int row = LineOf(caret_);
    if (row < top_) top_ = row;
    if (row >= top_ + rows_) top_ = row - rows_ + 1;
    top_ = std::clamp(top_, 0, std::max(int(lines_.size()) - 1, 0));
}

// --- Caret movement ----------------------------------------------------------------

size_t TextEdit::StepLeft(size_t p) const {
    if (p == 0) return 0;
    // Backspace selects what it removes with this step, so both bytes of a line end go together.
    if (p >= 2 && text_[p - 1] == '\n' && text_[p - 2] == '\r') return p - 2;
    return p - 1;
}

size_t TextEdit::StepRight(size_t p) const {
    if (p >= text_.size()) return text_.size();
    if (text_[p] == '\r' && p + 1 < text_.size() && text_[p + 1] == '\n') return p + 2;
    return p + 1;
}

// Blanks are crossed first, then the word, which ends at a word start: in "ab  cd", 6 goes to 4
// and 4 goes to 0.
size_t TextEdit::WordLeft(size_t p) const {
    while (p > 0 && !IsWordByte(text_[p - 1])) p = StepLeft(p);
    while (p > 0 && IsWordByte(text_[p - 1])) --p;
    return p;
}

size_t TextEdit::WordRight(size_t p) const {
    while (p < text_.size() && IsWordByte(text_[p])) ++p;
    while (p < text_.size() && !IsWordByte(text_[p])) p = StepRight(p);
    return p;
}

TextEdit::Outcome TextEdit::MoveTo(size_t p, bool extend, bool keepGoal) {
    size_t oldCaret = caret_, oldAnchor = anchor_;
    caret_ = p;
    if (!extend) anchor_ = p;
    if (!keepGoal) goal_ = -1;
    // Moving the caret ends the typing run, so the next typed character takes a new undo snapshot.
    typing_ = false;
    int oldTop = top_;
    Follow();
    return caret_ != oldCaret || anchor_ != oldAnchor || top_ != oldTop ? Outcome::Moved
                                                                        : Outcome::Ignored;
}

TextEdit::Outcome TextEdit::Press(Key k, Mods m, std::string& clipboard) {
    const int line = LineOf(caret_);
    auto vertical = [&](int to) {
        // The goal column outlives short lines: from column 8, Down through a 3-byte line shows
        // column 3, and the next Down returns to 8 if that line is long enough.
        if (goal_ < 0) goal_ = CaretCol();
        to = std::clamp(to, 0, int(lines_.size()) - 1);
        return MoveTo(OffsetAt(to, goal_), m.shift, true);
    };
    switch (k) {
        case Key::Left:
            if (HasSelection() && !m.shift) return MoveTo(selectionStart(), false);
            return MoveTo(m.ctrl ? WordLeft(caret_) : StepLeft(caret_), m.shift);
        case Key::Right:
            if (HasSelection() && !m.shift) return MoveTo(selectionEnd(), false);
            return MoveTo(m.ctrl ? WordRight(caret_) : StepRight(caret_), m.shift);
        case Key::Up: return vertical(line - 1);
        case Key::Down: return vertical(line + 1);
        case Key::PageUp: top_ = std::max(top_ - rows_, 0); return vertical(line - rows_);
        case Key::PageDown:
            top_ = std::min(top_ + rows_, std::max(int(lines_.size()) - rows_, 0));
            return vertical(line + rows_);
        case Key::Home: return MoveTo(m.ctrl ? 0 : lines_[size_t(line)].start, m.shift);
        // The huge column makes OffsetAt return the last offset it allows on this line.
        case Key::End: return MoveTo(m.ctrl ? text_.size() : OffsetAt(line, 1 << 30), m.shift);
        case Key::Delete:
            if (m.shift) return Cut(clipboard);
            if (!HasSelection()) {
                if (caret_ >= text_.size()) return Outcome::Ignored;
                // Selecting the next character lets Replace delete it like any selection.
                anchor_ = StepRight(caret_);
            }
            return Replace({}, false) ? Outcome::Edited : Outcome::Full;
        case Key::Insert:
            if (m.shift) return Paste(clipboard);
            if (m.ctrl) return Copy(clipboard);
            return Outcome::Ignored;
        case Key::Back:
            if (m.alt) return Undo();
            return Type(8, clipboard);
    }
    return Outcome::Ignored;
}

// --- Editing -----------------------------------------------------------------------

void TextEdit::Remember(bool typingRun) {
    // Within a typing run the snapshot from before its first edit is kept, so one undo removes the
    // whole run.
    if (!(typingRun && typing_)) undo_ = Snapshot{true, text_, caret_, anchor_};
    typing_ = typingRun;
}

bool TextEdit::Replace(std::string_view bytes, bool typingRun) {
    size_t s = selectionStart(), e = selectionEnd();
    size_t size = text_.size() - (e - s) + bytes.size();
    // The selection's bytes are freed first: at 10 of 10 bytes with 3 selected, 3 new bytes fit
    // and 4 are refused. Returning before Remember keeps the old undo step.
    if (size > capacity_ && size > text_.size()) return false;
    Remember(typingRun);
    text_.replace(s, e - s, bytes);
    caret_ = anchor_ = s + bytes.size();
    changed_ = true;
    goal_ = -1;
    Layout();
    Follow();
    return true;
}

TextEdit::Outcome TextEdit::Type(uint8_t c, std::string& clipboard) {
    switch (c) {
        case 8:
            if (!HasSelection()) {
                if (caret_ == 0) return Outcome::Ignored;
                anchor_ = StepLeft(caret_);
            }
            return Replace({}, true) ? Outcome::Edited : Outcome::Full;
        // A line end is not part of a typing run, so it gets its own undo step; tabs and Backspace
        // join the run.
        case 13: return Replace("\r\n", false) ? Outcome::Edited : Outcome::Full;
        case 9: return Replace("\t", true) ? Outcome::Edited : Outcome::Full;
        case 3: return Copy(clipboard);
        case 22: return Paste(clipboard);
        case 24: return Cut(clipboard);
        case 26: return Undo();
        default: break;
    }
    if (c < 32 || c == 127) return Outcome::Ignored;
    char ch = char(c);
    return Replace(std::string_view(&ch, 1), true) ? Outcome::Edited : Outcome::Full;
}

TextEdit::Outcome TextEdit::Copy(std::string& clipboard) const {
    if (!HasSelection()) return Outcome::Ignored;
    clipboard = text_.substr(selectionStart(), selectionEnd() - selectionStart());
    return Outcome::Moved;
}

TextEdit::Outcome TextEdit::Cut(std::string& clipboard) {
    if (Copy(clipboard) == Outcome::Ignored) return Outcome::Ignored;
    return Clear();
}

TextEdit::Outcome TextEdit::Clear() {
    if (!HasSelection()) return Outcome::Ignored;
    return Replace({}, false) ? Outcome::Edited : Outcome::Full;
}

TextEdit::Outcome TextEdit::Paste(std::string_view clipboard) {
    if (clipboard.empty()) return Outcome::Ignored;
    return Replace(clipboard, false) ? Outcome::Edited : Outcome::Full;
}

// One level, as the control keeps it: undoing again takes the undo back.
TextEdit::Outcome TextEdit::Undo() {
    if (!undo_.valid) return Outcome::Ignored;
    // Text, caret and anchor are swapped together because the offsets are valid only for their own
    // text.
    std::swap(text_, undo_.text);
    std::swap(caret_, undo_.caret);
    std::swap(anchor_, undo_.anchor);
    typing_ = false;
    changed_ = true;
    goal_ = -1;
    Layout();
    Follow();
    return Outcome::Edited;
}

// --- Mouse -------------------------------------------------------------------------

TextEdit::Outcome TextEdit::Click(int row, int col, bool extend) {
    // A row outside the view is accepted: row -1 picks the line above top_, and Follow scrolls to
    // it.
    return MoveTo(OffsetAt(top_ + row, std::max(col, 0)), extend);
}

TextEdit::Outcome TextEdit::SelectWordAt(int row, int col) {
    size_t p = OffsetAt(top_ + row, std::max(col, 0));
    // Grows both ways over the text, not the visual line, so a word split by wrapping is selected
    // whole. Between two blanks the range stays empty.
    size_t s = p, e = p;
    while (s > 0 && IsWordByte(text_[s - 1])) --s;
    while (e < text_.size() && IsWordByte(text_[e])) ++e;
    anchor_ = s;
    return MoveTo(e, true);
}

TextEdit::Outcome TextEdit::ScrollBy(int lines) {
    int old = top_;
    // Stops when the last page is full: 20 lines in 5 rows allow top 15 at most. Follow is not
    // called, as it would pull the view back to the caret.
    top_ = std::clamp(top_ + lines, 0, std::max(int(lines_.size()) - rows_, 0));
    return top_ != old ? Outcome::Moved : Outcome::Ignored;
}

}  // namespace vel::screens
