// Key codes: characters 1..255 are their ANSI codes; the special keys get the
// codes below. ReadKey translates only the keys of this table on key-down;
// every other key is left to the window system, which makes a character of
// it when it has one.
#pragma once

#include "platform/window_system.h"

namespace vel {

namespace key {
inline constexpr int Home = 528, Up = 529, PageUp = 530, Left = 531, Right = 533, End = 534,
                     Down = 535, PageDown = 536, Insert = 537, Delete = 538;
inline constexpr int CtrlOffset = 11;  // Ctrl+Home 539 .. Ctrl+PageDown 547
inline constexpr int CtrlEnter = 513, F1 = 550, CtrlF1 = 1550, ShiftF1 = 1650;
inline constexpr int ShiftTab = -241, ShiftMultiply = 1159;
inline constexpr int Enter = 13, Escape = 27, Backspace = 8, Tab = 9;
}  // namespace key

// Kinds of events that end the event wait.
namespace event {
inline constexpr int Key = 1, Menu = 2, OtherWindow = 3, HotSpot = 4, Close = 5, Control = 6,
                     Scroll = 7, MouseDown = 10, Moved = 12, Resized = 13, PrintCancel = 14,
                     DoubleClick = 15;
}

// The event kind a message other than a key stands for under the event mask,
// or 0 when it ends no wait.
int EventOfMessage(const platform::Msg& m, int mask);

// The key code of a key-down (virtual key and modifiers), or 0 when the key
// is not translated here.
int TranslateKeyDown(int virtualKey, unsigned modifiers);

bool IsKeyboardMessage(platform::Message m);

// The code INKEY() reports for a key code: the cursor block and its Ctrl
// forms are renumbered into the control-character range, every other code
// passes unchanged.
int InkeyCode(int keyCode);

// ReadKey's handling of one keyboard message: returns the key code, or 0
// after the message has been translated and dispatched.
int ReadKeyMessage(platform::WindowSystem& ws, const platform::Msg& m);

}  // namespace vel
