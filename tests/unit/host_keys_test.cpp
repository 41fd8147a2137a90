// The key code table of key-down messages, and the one-line field editor.
#include <gtest/gtest.h>

#include "host/keys.h"
#include "host/line_editor.h"

namespace vel {
namespace {

using namespace platform;

// The codes come in runs. The plain cursor block lies between 528 and 538, and Ctrl adds 11 where
// it is translated: Home goes from 528 to 539, Right from 533 to 544. Function keys count up from
// 550 plain, 1550 with Ctrl and 1650 with Shift, so Ctrl+F6 is 1550 + 5 = 1555. A result of 0
// means the key-down message yields no code.
TEST(KeyTable, TranslatesOnlyTheKeysOfTheTable) {
    struct Case {
        int virtualKey;
        unsigned modifiers;
        int code;
    } cases[] = {
        {vk::Home, 0, 528},
        {vk::Up, 0, 529},
        {vk::PageUp, 0, 530},
        {vk::Left, 0, 531},
        {vk::Right, 0, 533},
        {vk::End, 0, 534},
        {vk::Down, 0, 535},
        {vk::PageDown, 0, 536},
        {vk::Insert, 0, 537},
        {vk::Delete, 0, 538},
        {vk::Home, mod::Ctrl, 539},
        {vk::PageDown, mod::Ctrl, 547},
        {vk::Right, mod::Ctrl, 544},
        {vk::Up, mod::Shift, 529},    // Shift leaves the cursor keys alone
        {vk::Insert, mod::Ctrl, 0},   // not translated
        {vk::Insert, mod::Shift, 0},  // the window's clipboard keys
        {vk::Delete, mod::Shift, 0},
        {vk::Return, 0, 13},
        {vk::Return, mod::Ctrl, 513},
        {vk::F(1), 0, 550},
        {vk::F(16), 0, 565},
        {vk::F(6), mod::Ctrl, 1555},
        {vk::F(16), mod::Ctrl, 1565},
        {vk::F(5), mod::Ctrl, 0},  // Ctrl+F1..F5 are not translated
        {vk::F(1), mod::Shift, 1650},
        {vk::F(16), mod::Shift, 1665},
        {vk::Tab, mod::Shift, -241},
        {vk::Tab, 0, 0},  // plain Tab becomes a character
        {vk::Multiply, mod::Shift, 1159},
        {vk::Multiply, 0, 0},
        {vk::Escape, 0, 0},
        {'A', mod::Ctrl, 0},
        {vk::Back, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateKeyDown(c.virtualKey, c.modifiers), c.code)
            << c.virtualKey << " with " << c.modifiers;
}

// Types keys into an editor; a character is its code, others are key codes.
LineEditor Edit(std::string_view initial, int width, std::initializer_list<int> keys) {
    LineEditor e(initial, width);
    // The outcome of each key is dropped, so the loop carries on after an ending or ignored key.
    for (int k : keys) e.Key(k);
    return e;
}

// Five of the Ctrl forms have small numbers too, such as 545, which becomes 23. A code without an
// entry comes back unchanged, so 0 and negative codes can be passed in as well.
TEST(KeyTable, InkeyRenumbersTheCursorBlockOnly) {
    struct Case {
        int code, inkey;
    } cases[] = {
        {528, 1},
        {529, 5},
        {530, 18},
        {531, 19},
        {533, 4},
        {534, 6},
        {535, 24},
        {536, 3},
        {537, 22},
        {538, 7},
        {541, 31},
        {542, 26},
        {544, 2},
        {545, 23},
        {547, 30},
        // The Ctrl forms without an INKEY number, and everything else, pass.
        {539, 539},
        {540, 540},
        {543, 543},
        {546, 546},
        {532, 532},
        {13, 13},
        {27, 27},
        {65, 65},
        {550, 550},
        {1650, 1650},
        {-241, -241},
        {513, 513},
        {0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(InkeyCode(c.code), c.inkey) << c.code;
}

// The editor starts on cell 0 in overwrite mode, and its cursor stops at width - 1. With "abc" in
// width 3, End reaches cell 2, where 'x' and then 'y' both land and leave "aby". With room to
// spare End goes just behind the text: cell 3 of 5, where 'd' makes "abcd". A width of 0 stores
// nothing.
TEST(LineEditor, EditingKeys) {
    struct Case {
        const char* initial;
        int width;
        std::initializer_list<int> keys;
        const char* text;
        int cursor;
    } cases[] = {
        {"", 5, {'a', 'b'}, "ab", 2},
        {"abc", 5, {key::End, 'd'}, "abcd", 4},
        {"abc", 5, {key::Right, key::Delete}, "ac", 1},
        {"abc", 5, {key::Right, key::Backspace}, "bc", 0},
        {"abc", 5, {key::Backspace}, "abc", 0},  // nothing before the field
        {"abc", 5, {key::Insert, 'x'}, "xabc", 1},
        {"abcde", 5, {key::Insert, 'x'}, "abcde", 0},  // no blank to push out
        {"abc", 5, {'x'}, "xbc", 1},                   // overwrite
        {"abc", 3, {key::End, 'x', 'y'}, "aby", 2},    // the last cell is overwritten
        {"abcd", 5, {key::Right, 25}, "a", 1},         // Ctrl+Y clears the rest
        {"ab",
         5,
         {key::Left, key::Home, key::Right, key::Right, key::Right, key::Right, key::Right,
          key::Right},
         "ab",
         4},
        {"ab", 0, {'x', key::Delete}, "", 0},
    };
    for (const Case& c : cases) {
        LineEditor e = Edit(c.initial, c.width, c.keys);
        // The text is padded with blanks up to the width; Trimmed leaves them off, so the rows can
        // give the bare text.
        EXPECT_EQ(e.Trimmed(), c.text) << c.initial;
        EXPECT_EQ(e.cursor(), c.cursor) << c.initial;
        EXPECT_EQ(e.width(), c.width);
    }
}

TEST(LineEditor, EndingKeysAndTheChangedFlag) {
    for (int k : {key::Enter, key::Escape, key::Up, key::Down, key::PageUp, key::PageDown, 23}) {
        // A new editor for each key keeps the end key of one round out of the next.
        LineEditor e("a", 4);
        EXPECT_EQ(e.Key(k), LineEditor::Outcome::Done) << k;
        EXPECT_EQ(e.endKey(), k);
        EXPECT_FALSE(e.changed());
    }
    LineEditor e("a", 4);
    EXPECT_EQ(e.Key(key::F1), LineEditor::Outcome::Ignored);
    // A cursor move counts as Edited but leaves the flag alone, which follows the text. The cursor
    // now stands on cell 1, so 'b' is written behind the 'a'.
    EXPECT_EQ(e.Key(key::Right), LineEditor::Outcome::Edited);
    EXPECT_FALSE(e.changed());
    e.Key('b');
    EXPECT_TRUE(e.changed());
    EXPECT_EQ(e.text(), "ab  ");
}

}  // namespace
}  // namespace vel
