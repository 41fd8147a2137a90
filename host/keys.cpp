/*
 * Translates window messages into the numbers the program works with: key codes, INKEY codes and
 * event kinds. For a keyboard message the path runs through ReadKeyMessage: a character is taken
 * as it comes, a key-down is tried in TranslateKeyDown, and whatever stays untranslated goes back
 * to the window system, which may answer with a character message later. InkeyCode and
 * EventOfMessage stand apart from that path, and nothing here keeps state between calls.
 */
#include "host/keys.h"

namespace vel {

using namespace platform;

namespace {

struct CursorKey {
    int virtualKey;
    int code;  // with Ctrl: code + key::CtrlOffset, when ctrl is true
    bool ctrl;
};
// clang-format off
constexpr CursorKey kCursorKeys[] = {
    {vk::Home,     key::Home,     true}, {vk::Up,     key::Up,     true},
    {vk::PageUp,   key::PageUp,   true}, {vk::Left,   key::Left,   true},
    {vk::Right,    key::Right,    true}, {vk::End,    key::End,    true},
    {vk::Down,     key::Down,     true}, {vk::PageDown, key::PageDown, true},
    {vk::Insert,   key::Insert,   false}, {vk::Delete, key::Delete, false},
};
// clang-format on

struct InkeyRenumber {
    int keyCode, inkey;
};
// clang-format off
constexpr InkeyRenumber kInkeyCodes[] = {
    {key::Home, 1},       {key::Up, 5},        {key::PageUp, 18},  {key::Left, 19},
    {key::Right, 4},      {key::End, 6},       {key::Down, 24},    {key::PageDown, 3},
    {key::Insert, 22},    {key::Delete, 7},
    {key::PageUp + key::CtrlOffset, 31},  {key::Left + key::CtrlOffset, 26},
    {key::Right + key::CtrlOffset, 2},    {key::End + key::CtrlOffset, 23},
    {key::PageDown + key::CtrlOffset, 30},
};
// clang-format on

}  // namespace

int InkeyCode(int keyCode) {
    for (const InkeyRenumber& k : kInkeyCodes)
        if (k.keyCode == keyCode) return k.inkey;
    return keyCode;
}

int TranslateKeyDown(int virtualKey, unsigned modifiers) {
    bool ctrl = modifiers & mod::Ctrl, shift = modifiers & mod::Shift;
    for (const CursorKey& k : kCursorKeys) {
        if (k.virtualKey != virtualKey) continue;
        // Shift+Insert and Shift+Delete are the window's clipboard keys.
        if (!k.ctrl && (ctrl || shift)) return 0;
        // Ctrl+PageDown, for example, is 536 + 11 = 547.
        return ctrl ? k.code + key::CtrlOffset : k.code;
    }
    if (virtualKey >= vk::F(1) && virtualKey <= vk::F(16)) {
        int n = virtualKey - vk::F(1);  // 0 for F1
        // Ctrl wins over Shift. Ctrl+F6 has n = 5 and gives 1555, while Ctrl+F1 to Ctrl+F5 give 0
        // and are left to the window system; Shift+F3 is 1650 + 2 = 1652.
        if (ctrl) return n >= 5 ? key::CtrlF1 + n : 0;
        return (shift ? key::ShiftF1 : key::F1) + n;
    }
    if (virtualKey == vk::Return) return ctrl ? key::CtrlEnter : key::Enter;
    if (virtualKey == vk::Tab && shift && !ctrl) return key::ShiftTab;
    if (virtualKey == vk::Multiply && shift) return key::ShiftMultiply;
    return 0;
}

int EventOfMessage(const Msg& m, int mask) {
    switch (m.message) {
        // Close and the mouse button events end a wait whatever the mask says; the others need
        // their bit.
        case pm::CloseRequest: return event::Close;
        case pm::MenuCommand: return (mask & 0x02) ? event::Menu : 0;
        case pm::ChildActivate: return (mask & 0x04) ? event::OtherWindow : 0;
        case pm::ChildMoved: return (mask & 0x20) ? event::Moved : 0;
        case pm::Resized: return (mask & 0x40) ? event::Resized : 0;
        case wm::LButtonDown: return event::MouseDown;
        case wm::LButtonDblClk: return event::DoubleClick;
        default: return 0;
    }
}

bool IsKeyboardMessage(Message m) {
    return m == wm::KeyDown || m == wm::KeyUp || m == wm::Char || m == wm::SysKeyDown ||
           m == wm::SysKeyUp;
}

int ReadKeyMessage(WindowSystem& ws, const Msg& m) {
    if (m.message == wm::Char) return int(m.wParam);
    // The lParam of a key-down holds the modifier bits here. A translated key returns before
    // TranslateMessage, so no character follows it and Enter is not read twice.
    if (m.message == wm::KeyDown)
        if (int code = TranslateKeyDown(int(m.wParam), unsigned(m.lParam))) return code;
    // Key-ups, system keys and untranslated keys: the character message, if
    // any, follows.
    ws.TranslateMessage(m);
    ws.DispatchMessage(m);
    return 0;
}

}  // namespace vel
