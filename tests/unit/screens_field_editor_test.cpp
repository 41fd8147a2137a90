// The GET field editor: keys typed into a field under its template give
// the buffer, the cursor and the key that ended the editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/get_read.h"

namespace vel::screens {
namespace {

// Plays key codes into a field editor and compares what they leave behind. A case joins a field,
// the keys with the confirm and insert modes, and the wanted result. Edit copies the field into a
// GetEntry, sends keys until the editor reports Done or they run out, calls Finish and then
// collects the results. A separate test drives an editor directly, to follow the visible part of a
// field wider than its display.
constexpr int kLogical = 6, kNumeric = 8, kCharacter = 9;
constexpr int kLeft = 531, kRight = 533, kDelete = 538, kInsert = 537, kBackspace = 8, kEnter = 13,
              kEscape = 27, kCtrlY = 25, kUp = 529;

struct Field {
    const char* buffer;
    const char* tmpl;  // "" for none
    int type;
    uint8_t flags = 0;
};

struct Typed {
    std::vector<int> keys;
    bool confirm;  // the confirm switch
    bool insert;   // the insert mode at the start
};

struct Result {
    std::string buffer;
    int cursor;
    int endKey;  // 0: still editing
    bool changed;
    int beeps;
};

Result Edit(const Field& f, const Typed& t) {
    GetEntry e;
    e.buffer = f.buffer;
    e.tmpl = f.tmpl;
    e.hasTemplate = !e.tmpl.empty();
    e.type = uint8_t(f.type);
    e.flags = f.flags;
    e.width = e.fieldWidth = int(e.buffer.size());
    PictureSettings settings;
    bool insert = t.insert;
    FieldEditor ed(e, insert, t.confirm, settings);
    Result r{{}, 0, 0, false, 0};
    for (int k : t.keys) {
        FieldEditor::Outcome out = ed.Key(k);
        // A refused key is counted and the loop goes on, so "a1" in phone gives one beep and still
        // stores the 1.
        if (out == FieldEditor::Outcome::Beep) ++r.beeps;
        // Done can come without an Enter key: with confirm off, the sixth letter of "Muller" fills
        // the field and endKey gives kEnter. Later keys are not played. If Done never comes,
        // endKey stays 0.
        if (out == FieldEditor::Outcome::Done) {
            r.endKey = ed.endKey();
            break;
        }
    }
    // Runs even when the keys ran out without Done, and before the buffer is read, so the wanted
    // texts are finished ones.
    ed.Finish();
    r.buffer = e.buffer;
    // The cursor need not follow the finished text: 5 typed into count leaves it at 1, while the
    // digit ends up at index 2.
    r.cursor = ed.cursor();
    // This is the editor's own flag, not a comparison of texts: a refused x turns the 7 in count
    // into blanks and still expects false.
    r.changed = ed.changed();
    return r;
}

std::vector<int> Keys(std::string_view text, std::initializer_list<int> more = {}) {
    std::vector<int> keys;
    // The cast keeps bytes above 127 positive where char is signed: 0xE4 becomes key 228, not -28.
    for (char c : text) keys.push_back(uint8_t(c));
    keys.insert(keys.end(), more);
    return keys;
}

struct Case {
    const char* what;
    Field field;
    Typed typed;
    Result want;
};

TEST(FieldEditor, KeysIntoFields) {
    const Field name{"Meier ", "", kCharacter};
    // Starts as ten blanks, yet the wanted texts have 14 characters: the buffer Edit returns holds
    // the literals too, despite the flag.
    const Field phone{"          ", "(999) 999-9999", kCharacter, getflag::LiteralsNotStored};
    // The point at index 3 brings decimal entry. For "12.5" the 12 gathers left of it, the typed
    // point leads to the decimals and 5 fills the first, giving " 12.50" with the cursor at 5.
    const Field amount{"  0.00", "999.99", kNumeric};
    const Field count{"  7", "999", kNumeric};
    const Field flag{"T", "", kLogical};
    const Case cases[] = {
        {"overwrite, then Enter",
         name,
         {Keys("Sch", {kEnter}), true, false},
         {"Scher ", 3, kEnter, true, 0}},
        {"insert mode pushes the rest right",
         name,
         {Keys("X", {kEnter}), true, true},
         {"XMeier", 1, kEnter, true, 0}},
        {"Delete pulls the rest left",
         name,
         {{kRight, kDelete, kEnter}, true, false},
         {"Mier  ", 1, kEnter, true, 0}},
        {"Backspace deletes left of the cursor",
         name,
         {{kRight, kRight, kBackspace, kEnter}, true, false},
         {"Mier  ", 1, kEnter, true, 0}},
        {"Ctrl+Y blanks to the end",
         name,
         {{kRight, kRight, kCtrlY, kEnter}, true, false},
         {"Me    ", 2, kEnter, true, 0}},
        {"past the end with confirm off ends with Enter",
         name,
         {Keys("Muller"), false, false},
         {"Muller", 6, kEnter, true, 0}},
        {"past the end with confirm on stays and beeps",
         name,
         {Keys("Mullerx"), true, false},
         {"Muller", 6, 0, true, 1}},
        {"Esc ends unchanged", name, {{kEscape}, true, false}, {"Meier ", 0, kEscape, false, 0}},
        {"Up ends", name, {{kUp}, true, false}, {"Meier ", 0, kUp, false, 0}},
        {"Left at the start beeps not",
         name,
         {{kLeft, kEnter}, true, false},
         {"Meier ", 0, kEnter, false, 0}},
        // Templates filter by position and skip literals.
        {"literals are stepped over",
         phone,
         {Keys("0301234567"), false, false},
         {"(030) 123-4567", 14, kEnter, true, 0}},
        {"a letter in a 9 position beeps",
         phone,
         {Keys("a1", {kEnter}), true, false},
         {"(1  )    -    ", 2, kEnter, true, 1}},
        // Decimal entry: calculator-style digits at the point.
        {"digits at the point", amount, {Keys("123"), true, false}, {"123.00", 4, 0, true, 0}},
        {"digits at the point, then decimals",
         amount,
         {Keys("12.5", {kEnter}), true, false},
         {" 12.50", 5, kEnter, true, 0}},
        {"Delete at the point drops the last digit",
         amount,
         {Keys("12", {kDelete, kEnter}), true, false},
         {"  1.00", 3, kEnter, true, 0}},
        {"a second sign is refused",
         amount,
         {Keys("--1", {kEnter}), true, false},
         {" -1.00", 3, kEnter, true, 1}},
        {"Insert beeps in decimal entry",
         amount,
         {{kInsert, kEnter}, true, false},
         {"   .00", 3, kEnter, false, 1}},
        {"the first key blanks a number",
         count,
         {Keys("5", {kEnter}), true, false},
         {"  5", 1, kEnter, true, 0}},
        {"a letter in a number beeps",
         count,
         {Keys("x", {kEnter}), true, false},
         {"   ", 0, kEnter, false, 1}},
        {"a logical takes T F Y N only",
         flag,
         {Keys("qn"), false, false},
         {"N", 1, kEnter, true, 1}},
    };
    for (const Case& c : cases) {
        Result r = Edit(c.field, c.typed);
        EXPECT_EQ(r.buffer, c.want.buffer) << c.what;
        EXPECT_EQ(r.cursor, c.want.cursor) << c.what;
        EXPECT_EQ(r.endKey, c.want.endKey) << c.what;
        EXPECT_EQ(r.changed, c.want.changed) << c.what;
        EXPECT_EQ(r.beeps, c.want.beeps) << c.what;
    }
}

TEST(FieldEditor, ScrollingFieldShowsThePartWithTheCursor) {
    GetEntry e;
    e.buffer = "abcdefghij";
    e.type = kCharacter;
    e.flags = getflag::Scrolling;
    e.fieldWidth = 10;
    e.width = 4;
    PictureSettings settings;
    bool insert = false;
    FieldEditor ed(e, insert, true, settings);
    for (int i = 0; i < 5; ++i) ed.Key(kRight);
    EXPECT_EQ(ed.cursor(), 5);
    // Four columns are visible, so with the cursor at 5 the view has to start at 5 - 4 + 1 = 2,
    // showing "cdef".
    EXPECT_EQ(ed.offset(), 2);
    for (int i = 0; i < 5; ++i) ed.Key(kLeft);
    EXPECT_EQ(ed.offset(), 0);
    // Left at the start gives Beep in this scrolling field, while the plain name field expects
    // none for the same key.
    EXPECT_EQ(ed.Key(kLeft), FieldEditor::Outcome::Beep);
}

}  // namespace
}  // namespace vel::screens
