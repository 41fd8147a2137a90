// Text windows: up to 10 consoles of their own that a program defines over
// the main console, each with its own cell buffer, a window of the main
// window class and, with the shadow option, a black VLBG window beneath.
//
// Invariants:
// - A slot is free exactly when its name is empty; a used slot has a live
//   window and a console record whose window is that window.
// - The activation stack holds each used slot once; its top is the current
//   console unless the main console was made current since.
// - Rows and columns of a definition are the main console's cells: the
//   window covers the cells top..bottom, left..right, its frame included.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/console.h"
#include "platform/window_system.h"

namespace vel {

class RuntimeHost;

inline constexpr int kTextWindowSlots = 10;
inline constexpr size_t kTextWindowNameLength = 39;

// Option bits of a definition.
namespace winopt {
inline constexpr uint16_t SizingFrame = 0x10, SystemMenu = 0x20, VerticalScroll = 0x40,
                          HorizontalScroll = 0x80, Shadow = 0x100, Child = 0x200, Alternate = 0x400,
                          NoBuffer = 0x800, MaximizeBox = 0x1000, MinimizeBox = 0x2000;
}

struct TextWindow {
    std::string name;  // upper case; empty: the slot is free
    int top = 0, left = 0, bottom = 0, right = 0;
    int slot = 0;
    int type = 3;
    uint16_t options = 0;
    platform::Hwnd window = 0;
    platform::Hwnd shadow = 0;
    Console console;
};

// The window style of a type and its options (types 0, -1 and below -3 count as 3).
uint32_t TextWindowStyle(int type, uint16_t options);
// Whether a rectangle may be defined (run-time error 89 otherwise).
bool TextWindowRectValid(int top, int left, int bottom, int right);

class TextWindows {
  public:
    explicit TextWindows(RuntimeHost& host) : host_(host) {}

    // Defines and creates a window that becomes the current console; a name
    // already defined is only activated. False when no slot is free.
    // Raises error 89 for a rectangle outside the limits.
    bool Define(std::string_view name, int top, int left, int bottom, int right, int type,
                uint16_t options);
    // Makes a window current ("CONSOLE" and "COMMAND": the main console);
    // false for an unknown name.
    bool Activate(std::string_view name);
    bool ActivateSlot(int slot);
    // Destroys a window and activates the one below it on the stack; false
    // for an unknown name. "CONSOLE" minimises the main window; "COMMAND"
    // raises error 182.
    bool Release(std::string_view name);
    void ReleaseAll();
    // Moves (by top, left) or places and sizes a window, in pixels; false for
    // an unknown name.
    bool Move(std::string_view name, int top, int left, bool resize, int bottom, int right,
              bool pixels);
    // Applies a show command: 1 makes the window current, others make the
    // main console current and show, hide or minimise the window.
    void Show(std::string_view name, int command);

    // The console of a window of the table, or null.
    Console* ConsoleOf(platform::Hwnd h);
    TextWindow* Find(std::string_view name);
    TextWindow* FindWindow(platform::Hwnd h);
    // The name of the current console ("CONSOLE" for the main one).
    std::string CurrentName() const;
    const std::vector<int>& Stack() const { return stack_; }
    const TextWindow& Slot(int i) const { return slots_[size_t(i)]; }

  private:
    platform::Rect PixelRect(int top, int left, int bottom, int right) const;
    void MakeCurrent(TextWindow& w);
    void MakeMainCurrent();
    void Destroy(TextWindow& w);

    RuntimeHost& host_;
    std::array<TextWindow, kTextWindowSlots> slots_;
    std::vector<int> stack_;  // slots, bottom first
};

// The statements of text windows (ops 179 to 181; 165 with 33 and 51).
void RegisterTextWindowStatements(class StatementTable& table);
// WINDOW, WROW, WCOL, WLENGTH and WWIDTH.
std::span<const struct RoutineRow> WindowRoutines();

}  // namespace vel
