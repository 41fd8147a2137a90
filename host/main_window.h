// The main window: window classes, the geometry of the start-up and the
// window procedure VELRUNWNDPROC, which does almost nothing itself and turns
// window events into the private messages 1280..1299 for the interpreter's
// polling code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window_system.h"

namespace vel {

// The interpreter-wide main window record.
struct MainWindow {
    platform::Hwnd main = 0;
    platform::Hwnd console = 0;  // where output goes; initially the main window
    int cellWidth = 8;
    int cellHeight = 16;
    int rows = 0, columns = 0;  // console cells that fit the screen
    uint16_t atom = 0;
    bool firstCreated = false;
    bool helpMode = false;
    bool longOperation = false;
    char applicationName[21] = "VELMAR";
    platform::WParam lastScrollCode = platform::sb::EndScroll;
    uint16_t mouseCapture = 0;
};

// Window class names: the base name and the decimal instance handle, in
// 20-character slots.
inline constexpr int kClassNameSlot = 20;
struct ClassNames {
    std::string main, memo, pict, dde, background;
};
std::string InstanceClassName(std::string_view base, uint16_t instance);
ClassNames MakeClassNames(uint16_t instance);

// The start-up geometry on a screen of the given size.
struct Geometry {
    int cellHeight;
    int rows, columns;              // console cells that fit
    int windowWidth, windowHeight;  // the main window
};
Geometry ComputeGeometry(const platform::SystemMetrics& m, int screenWidth, int screenHeight,
                         int cellWidth, int cellHeight);

// The main window's style: the default, or built from the configured style
// value (BORDER) when it is positive.
uint32_t MainWindowStyle(int configuredStyle);
// The window rectangle of a configured WBEGIN value (top row, left column,
// bottom row, right column from the high byte down); none for 0 and for a
// rectangle without cells (bottom or right not beyond top or left).
std::optional<platform::Rect> ConfiguredWindowRect(uint32_t wbegin, int cellWidth, int cellHeight);

platform::Result VELRUNWNDPROC(platform::WindowSystem& ws, platform::Hwnd h, platform::Message m,
                               platform::WParam w, platform::LParam l);
// The shadow of a text window: black, never activated by the mouse.
platform::Result BGWNDPROC(platform::WindowSystem& ws, platform::Hwnd h, platform::Message m,
                           platform::WParam w, platform::LParam l);

}  // namespace vel
