// Message numbers, command codes and virtual keys of the in-process window
// system. The numbering is our own; only the runtime's private messages
// (1280..1299) have fixed numbers, because programs and subsystems rely on
// them.
#pragma once

#include <cstdint>

namespace vel::platform {

using Message = uint16_t;
using WParam = uintptr_t;
using LParam = intptr_t;
using Result = intptr_t;

// System messages.
namespace wm {
inline constexpr Message Null = 0, Create = 1, Destroy = 2, Move = 3, Size = 4, Activate = 5,
                         SetFocus = 6, KillFocus = 7, Paint = 8, Close = 9, Quit = 10,
                         QueryEndSession = 11, EndSession = 12, SetCursor = 13, MouseActivate = 14,
                         GetMinMaxInfo = 15, NcLButtonDown = 16, Command = 17, SysCommand = 18,
                         HScroll = 19, VScroll = 20, InitMenu = 21, DdeInitiate = 22;
// Keyboard: KeyDown/KeyUp carry a virtual key (wParam) and the modifiers
// (lParam); SysKeyDown is a key pressed with Alt; Char carries a code-page byte.
inline constexpr Message KeyDown = 40, KeyUp = 41, Char = 42, SysKeyDown = 43, SysKeyUp = 44;
// Mouse: lParam packs the client position (x low 16 bits, y high 16 bits).
inline constexpr Message MouseMove = 50, LButtonDown = 51, LButtonUp = 52, LButtonDblClk = 53,
                         RButtonDown = 54, RButtonUp = 55;
// The wheel: wParam +1 for a notch away from the user, -1 towards.
inline constexpr Message MouseWheel = 56;
inline constexpr Message User = 1024;
}  // namespace wm

// Private messages of the runtime (WM_USER + 256 and up), posted by the main
// window procedure for the interpreter's polling code.
namespace pm {
inline constexpr Message MenuCommand = 1280, CloseRequest = 1281, VScrollRequest = 1283,
                         HScrollRequest = 1284, ChildMoved = 1286, Resized = 1287, HelpOn = 1288,
                         HelpOff = 1289, ChildActivate = 1297, EndByUser = 1299;
static_assert(MenuCommand == wm::User + 256);
}  // namespace pm

// wParam of wm::SysCommand.
namespace sc {
inline constexpr WParam Close = 1, Minimize = 2, Restore = 3, Maximize = 4;
}

// wParam of wm::Size.
namespace size {
inline constexpr WParam Restored = 0, Minimized = 1, Maximized = 2;
}

// Scroll codes (wParam of wm::HScroll and wm::VScroll).
namespace sb {
inline constexpr WParam LineUp = 0, LineDown = 1, PageUp = 2, PageDown = 3, ThumbPosition = 4,
                        ThumbTrack = 5, Top = 6, Bottom = 7, EndScroll = 8;
}

// Answers to wm::MouseActivate; the low word of its lParam is the hit-test code.
namespace ma {
inline constexpr Result Activate = 1, NoActivateAndEat = 3;
}
namespace ht {
inline constexpr LParam Client = 1, Caption = 2, Menu = 5;
}

// Virtual keys. Letters and digits are their ASCII upper-case codes; the other
// keys are numbered from 0x100 so they never collide with characters.
namespace vk {
inline constexpr int Back = 0x100, Tab = 0x101, Return = 0x102, Escape = 0x103, Space = 0x104,
                     PageUp = 0x105, PageDown = 0x106, End = 0x107, Home = 0x108, Left = 0x109,
                     Up = 0x10A, Right = 0x10B, Down = 0x10C, Insert = 0x10D, Delete = 0x10E,
                     Multiply = 0x10F,  // the numeric-pad multiply key
    F1 = 0x120;                         // F1 .. F16 are F1 + 0 .. F1 + 15
inline constexpr int F(int n) {
    return F1 + n - 1;
}
}  // namespace vk

// Modifier bits carried with a key.
namespace mod {
inline constexpr unsigned Shift = 1, Ctrl = 2, Alt = 4;
}

constexpr LParam PackPoint(int x, int y) {
    return LParam((uint32_t(uint16_t(y)) << 16) | uint16_t(x));
}
constexpr int PointX(LParam p) {
    return int16_t(uint32_t(p) & 0xFFFF);
}
constexpr int PointY(LParam p) {
    return int16_t(uint32_t(p) >> 16);
}

}  // namespace vel::platform
