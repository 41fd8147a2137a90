/*
 * Edits a blank-padded field of fixed width, one key code per call. Every removal appends a blank
 * and every insertion first drops one, so the length set by the constructor holds and the cursor
 * stays a valid index. Key reports what the code did; the ending keys leave the text alone and are
 * only remembered for endKey().
 */
#include "host/line_editor.h"

#include <algorithm>

#include "host/keys.h"

namespace vel {

LineEditor::LineEditor(std::string_view initial, int width)
    : text_(std::string(initial.substr(0, size_t(std::max(width, 0))))) {
    // A shorter initial text is padded here, and a negative width counts as 0.
    text_.resize(size_t(std::max(width, 0)), ' ');
}

std::string LineEditor::Trimmed() const {
    size_t end = text_.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text_.substr(0, end + 1);
}

LineEditor::Outcome LineEditor::Key(int code) {
    const int last = std::max(width() - 1, 0);
    auto moveTo = [&](int to) {
        to = std::clamp(to, 0, last);
        if (to == cursor_) return Outcome::Ignored;
        cursor_ = to;
        return Outcome::Edited;
    };
    switch (code) {
        case key::Enter:
        case key::Escape:
        case key::Up:
        case key::Down:
        case key::PageUp:
        case key::PageDown:
        case 23:  // Ctrl+W
            endKey_ = code;
            return Outcome::Done;
        case key::Left: return moveTo(cursor_ - 1);
        case key::Right: return moveTo(cursor_ + 1);
        case key::Home: return moveTo(0);
        case key::End: {
            size_t end = text_.find_last_not_of(' ');
            // One past the last character; in a full field of width 5 that is 4 + 1 = 5, which
            // moveTo limits to 4.
            return moveTo(end == std::string::npos ? 0 : int(end) + 1);
        }
        case key::Insert: insert_ = !insert_; return Outcome::Edited;
        case key::Delete:
            if (text_.empty()) return Outcome::Ignored;
            text_.erase(size_t(cursor_), 1);
            text_.push_back(' ');
            changed_ = true;
            return Outcome::Edited;
        case key::Backspace:
            if (cursor_ == 0) return Outcome::Ignored;
            --cursor_;
            text_.erase(size_t(cursor_), 1);
            text_.push_back(' ');
            changed_ = true;
            return Outcome::Edited;
        case 25:  // Ctrl+Y: the rest of the field goes
            std::fill(text_.begin() + cursor_, text_.end(), ' ');
            changed_ = true;
            return Outcome::Edited;
        default: break;
    }
    // The test for an empty text guards back() and the indexing below, which need at least one
    // byte.
    if (code < 32 || code > 255 || text_.empty()) return Outcome::Ignored;
    if (insert_) {
        // Only a blank may fall off the end.
        if (text_.back() != ' ') return Outcome::Ignored;
        // With "ab   " and the cursor at 1, typing x gives "axb  " and cursor 2.
        text_.pop_back();
        text_.insert(text_.begin() + cursor_, char(code));
    } else {
        text_[size_t(cursor_)] = char(code);
    }
    changed_ = true;
    if (cursor_ < last) ++cursor_;
    return Outcome::Edited;
}

}  // namespace vel
