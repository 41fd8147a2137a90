// The one-line field editor: a text of fixed width edited in place with the
// cursor keys, Insert, Delete and Backspace. ACCEPT and INPUT use it for a
// blank field; the GET editor drives it the same way with a field's text.
//
// Invariants: text() is always width() bytes long (blank-padded); the cursor
// lies in 0..width()-1 (0 for a field of width 0).
#pragma once

#include <string>
#include <string_view>

namespace vel {

class LineEditor {
  public:
    enum class Outcome {
        Edited,   // the key changed the text or moved the cursor
        Ignored,  // the key does nothing here (no room, a key of no meaning)
        Done,     // the key ends the editing (Enter, Esc, Up, Down, PgUp, PgDn, Ctrl+W)
    };

    LineEditor(std::string_view initial, int width);

    Outcome Key(int code);

    const std::string& text() const { return text_; }
    // The text without its trailing blanks.
    std::string Trimmed() const;
    int width() const { return int(text_.size()); }
    int cursor() const { return cursor_; }
    bool insert() const { return insert_; }
    void SetInsert(bool on) { insert_ = on; }
    bool changed() const { return changed_; }
    // The key that ended the editing (0 before).
    int endKey() const { return endKey_; }

  private:
    std::string text_;
    int cursor_ = 0;
    bool insert_ = false;
    bool changed_ = false;
    int endKey_ = 0;
};

}  // namespace vel
