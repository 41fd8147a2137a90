// The records behind window and menu handles, shared by the window system's
// source files.
#pragma once

#include <string>
#include <vector>

#include "platform/window_system.h"

namespace vel::platform {

struct WindowSystem::Window {
    Hwnd handle = 0;
    const WindowClass* cls = nullptr;
    std::string title;
    uint32_t style = 0;
    Rect rect;
    Hwnd owner = 0;
    bool menuBar = false;
    bool visible = false;
    bool iconic = false;
    bool destroying = false;
    bool closeEnabled = true;
    Hmenu menu = 0;
    std::vector<uint8_t> extra;
    void* context = nullptr;
    ScrollInfo bars[2];  // horizontal, vertical
};

struct WindowSystem::Menu {
    std::vector<MenuItem> items;
    Hwnd window = 0;  // the window whose bar it is
};

}  // namespace vel::platform
