// The memo editor's edit control: keys on a text give the text, the caret
// and the wrapped lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/text_edit.h"

namespace vel::screens {
namespace {

using Key = TextEdit::Key;

// Plays keys written as text: plain bytes are typed; <Name> is a key,
// with S- (Shift) and C- (Ctrl) prefixes: <L> <R> <U> <D> <Home> <End>
// <PgUp> <PgDn> <Del> <Ins> <BS>, <CR> Enter, <X> <C> <V> <Z> the Ctrl
// letters of cut, copy, paste and undo. Returns how many were refused.
int Play(TextEdit& e, std::string_view keys, std::string& clipboard) {
    int refused = 0;
    auto count = [&](TextEdit::Outcome o) { refused += o == TextEdit::Outcome::Full; };
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '<') {
            count(e.Type(uint8_t(keys[i]), clipboard));
            continue;
        }
        size_t end = keys.find('>', i);
        std::string name(keys.substr(i + 1, end - i - 1));
        i = end;
        TextEdit::Mods m;
        while (name.size() > 2 && name[1] == '-') {
            (name[0] == 'S' ? m.shift : m.ctrl) = true;
            name.erase(0, 2);
        }
        static const std::vector<std::pair<std::string, Key>> named = {
            {"L", Key::Left},      {"R", Key::Right},       {"U", Key::Up},
            {"D", Key::Down},      {"Home", Key::Home},     {"End", Key::End},
            {"PgUp", Key::PageUp}, {"PgDn", Key::PageDown}, {"Del", Key::Delete},
            {"Ins", Key::Insert},
        };
        bool found = false;
        for (const auto& [n, k] : named)
            if (n == name) {
                count(e.Press(k, m, clipboard));
                found = true;
            }
        if (found) continue;
        const std::vector<std::pair<std::string, uint8_t>> codes = {
            {"BS", 8}, {"CR", 13}, {"X", 24}, {"C", 3}, {"V", 22}, {"Z", 26}};
        for (const auto& [n, c] : codes)
            if (n == name) count(e.Type(c, clipboard));
    }
    return refused;
}

struct Case {
    const char* name;
    const char* text;
    int columns;
    size_t capacity;
    const char* keys;
    const char* want;
    size_t caret;
    int refused = 0;
};

TEST(TextEdit, KeysGiveTextAndCaret) {
    const Case cases[] = {
        {"typing inserts", "abc", 20, 100, "<End>XY", "abcXY", 5},
        {"enter makes CR LF", "abcd", 20, 100, "<R><R><CR>", "ab\r\ncd", 4},
        {"backspace takes CR LF whole", "ab\r\ncd", 20, 100, "<D><Home><BS>", "abcd", 2},
        {"delete at the end does nothing", "ab", 20, 100, "<C-End><Del>", "ab", 2},
        {"right steps over CR LF", "a\r\nb", 20, 100, "<R><R>x", "a\r\nxb", 4},
        {"ctrl right goes to the next word", "one two three", 20, 100, "<C-R><C-R>X",
         "one two Xthree", 9},
        {"ctrl left goes to the word start", "one two", 20, 100, "<End><C-L>X", "one Xtwo", 5},
        {"shift selects, typing replaces", "hello world", 20, 100, "<S-C-R>X", "Xworld", 1},
        {"cut and paste move text", "abc def", 20, 100, "<S-R><S-R><S-R><X><End><V>", " defabc", 7},
        {"undo takes a typing run back whole", "abc", 20, 100, "<End>xyz<Z>", "abc", 3},
        {"undo twice takes the undo back", "abc", 20, 100, "<End>xyz<Z><Z>", "abcxyz", 6},
        {"down keeps the column", "abcdef\r\nxy\r\nuvwxyz", 20, 100, "<End><D><D>Q",
         "abcdef\r\nxy\r\nuvwxyzQ", 19},
        {"a full text refuses typing", "abcd", 20, 5, "<End>xyz", "abcdx", 5, 2},
        {"a text longer than the limit stays whole", "abcdefgh", 20, 4, "<End>x<BS><BS>yz",
         "abcdefyz", 8, 1},
        {"enter refused when only one byte is left", "abc", 20, 4, "<End><CR>", "abc", 3, 1},
        {"shift delete cuts, shift insert pastes", "abc", 20, 100, "<S-End><S-Del><S-Ins><S-Ins>",
         "abcabc", 6},
        {"page down moves by the rows", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", 20, 100, "<PgDn>X",
         "1\r\n2\r\n3\r\nX4\r\n5\r\n6\r\n7", 10},
    };
    for (const Case& c : cases) {
        TextEdit e(c.text, c.capacity, c.columns, 3);
        std::string clipboard;
        int refused = Play(e, c.keys, clipboard);
        EXPECT_EQ(e.text(), c.want) << c.name;
        EXPECT_EQ(e.caret(), c.caret) << c.name;
        EXPECT_EQ(refused, c.refused) << c.name;
    }
}

// The visual lines as shown, joined by "|".
std::string Shown(const TextEdit& e) {
    std::string out;
    for (const auto& l : e.lines()) {
        if (!out.empty()) out += '|';
        out += e.Shown(l);
    }
    return out;
}

TEST(TextEdit, WrapsWordsAtTheWidth) {
    struct Wrap {
        const char* text;
        int columns;
        const char* want;
    } cases[] = {
        {"the quick brown fox", 10, "the quick |brown fox"},
        {"abcdefghijklmno", 6, "abcdef|ghijkl|mno"},
        {"one\r\ntwo three", 5, "one|two |three"},
        {"trailing\r\n", 20, "trailing|"},
        {"a\tb", 20, "a       b"},
        {"", 10, ""},
    };
    for (const Wrap& c : cases) {
        TextEdit e(c.text, 1000, c.columns, 5);
        EXPECT_EQ(Shown(e), c.want) << c.text;
    }
}

TEST(TextEdit, TypingRewrapsAndTheCaretFollows) {
    TextEdit e("", 1000, 10, 2);
    std::string clip;
    Play(e, "aaaa bbbb cccc dddd eeee", clip);
    EXPECT_EQ(Shown(e), "aaaa bbbb |cccc dddd |eeee");
    EXPECT_EQ(e.CaretRow(), 1);  // the view scrolled to keep the caret's line
    EXPECT_EQ(e.top(), 1);
    EXPECT_EQ(e.CaretCol(), 4);
    // Up from the end of the last line lands on the line above at that column.
    Play(e, "<U>X", clip);
    EXPECT_EQ(e.text(), "aaaa bbbb ccccX dddd eeee");
}

TEST(TextEdit, ClicksPlaceTheCaretAndSelectWords) {
    TextEdit e("alpha beta\r\ngamma", 1000, 20, 5);
    e.Click(1, 2, false);
    EXPECT_EQ(e.caret(), 14u);
    e.Click(0, 3, true);
    EXPECT_EQ(e.selectionStart(), 3u);
    EXPECT_EQ(e.selectionEnd(), 14u);
    e.SelectWordAt(0, 7);
    EXPECT_EQ(e.selectionStart(), 6u);
    EXPECT_EQ(e.selectionEnd(), 10u);
    // A click past the end of a line goes to its end.
    e.Click(0, 40, false);
    EXPECT_EQ(e.caret(), 10u);
}

TEST(TextEdit, ChangedFlagFollowsEdits) {
    TextEdit e("abc", 100, 10, 2);
    std::string clip;
    Play(e, "<R><End><Home><S-R><C>", clip);
    EXPECT_FALSE(e.changed());
    EXPECT_EQ(clip, "a");
    Play(e, "<Del>", clip);
    EXPECT_TRUE(e.changed());
    EXPECT_EQ(e.text(), "bc");
}

}  // namespace
}  // namespace vel::screens
