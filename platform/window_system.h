// The in-process window system that stands in for the Windows one: window
// classes, windows with a pixel rectangle, z-order, window procedure and
// extra bytes, one FIFO message queue, atoms and the compositor that turns
// the visible windows and open message boxes into a frame for the back end.
//
// Invariants:
// - A handle names at most one live window and is never reused.
// - z_ holds every live window once, bottom first; a window is painted only
//   while visible and not iconic.
// - The posted queue holds at most the queue size (48 after start-up); input
//   from the back end is fetched only when it is empty, and characters made by
//   TranslateMessage go to its front, so keys keep their order.
// - The quit message is a flag: it is delivered when nothing else is queued.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/frame.h"
#include "platform/messages.h"

namespace vel::platform {

class Backend;
class WindowSystem;
struct BoxSpec;
using Hwnd = uint32_t;
using Hmenu = uint32_t;

// Flags of a menu item.
namespace mf {
inline constexpr uint16_t Grayed = 1, Checked = 2, Separator = 4, Popup = 8, Help = 16;
}

// One entry of a menu bar or popup: a command (id), a popup (its menu) or a
// separator. "&" before a character makes it the mnemonic; a tab starts the
// right-aligned shortcut hint; a bar entry with mf::Help stands at the right end.
struct MenuItem {
    std::string text;
    uint16_t id = 0;
    uint16_t flags = 0;
    Hmenu popup = 0;
};

using WindowProc = Result (*)(WindowSystem&, Hwnd, Message, WParam, LParam);

// Class styles.
namespace cs {
inline constexpr uint16_t OwnDC = 1, DblClks = 2, ClassDC = 4;
}

// Window styles.
namespace style {
inline constexpr uint32_t Caption = 1u << 0, SysMenu = 1u << 1, MinimizeBox = 1u << 2,
                          MaximizeBox = 1u << 3, ThickFrame = 1u << 4, Border = 1u << 5,
                          DlgFrame = 1u << 6, VScroll = 1u << 7, HScroll = 1u << 8,
                          ClipChildren = 1u << 9, ClipSiblings = 1u << 10, Popup = 1u << 11,
                          Child = 1u << 12, Visible = 1u << 13;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// Virtual system metrics in pixels. Chosen so that a window's client grid
// starts on a frame cell: frame 4 + caption 12 + menu 12 + the console's
// 4-pixel margin is two cell rows.
struct SystemMetrics {
    int captionHeight = 12;
    int menuHeight = 12;
    int frameWidth = 4;
    int frameHeight = 4;
    int scrollBarWidth = 8;
    int scrollBarHeight = 16;
};

// The display font: 8 x 16 cells with no external leading.
struct FontMetrics {
    int averageWidth = 8;
    int height = 15;
    int externalLeading = 0;
};

struct WindowClass {
    std::string name;
    WindowProc procedure = nullptr;
    uint16_t style = 0;
    int extraBytes = 0;
    uint8_t background = 0xF0;  // attribute of the background brush
    std::string icon, cursor;
};

struct CreateParams {
    std::string className;
    std::string title;
    uint32_t style = 0;
    Rect rect;
    Hwnd owner = 0;
    bool menuBar = false;     // reserve a menu bar row
    void* context = nullptr;  // creation data, kept with the window
};

// A scroll bar of a window with the VScroll or HScroll style: its range and
// the thumb's position; a hidden bar leaves its place empty.
struct ScrollInfo {
    int low = 0, high = 0, position = 0;
    bool shown = false;
    bool operator==(const ScrollInfo&) const = default;
};

struct Msg {
    Hwnd hwnd = 0;
    Message message = wm::Null;
    WParam wParam = 0;
    LParam lParam = 0;
};

enum class Show : uint8_t { Normal, Minimize, Restore, Hide };

class WindowSystem {
  public:
    explicit WindowSystem(Backend* backend = nullptr);
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    void SetBackend(Backend* b);
    Backend* GetBackend() const { return backend_; }
    const SystemMetrics& Metrics() const { return metrics_; }
    FontMetrics DisplayFont() const { return {}; }
    int ScreenWidth() const;
    int ScreenHeight() const;
    bool ColourDisplay() const;

    // --- Classes and windows ---
    bool RegisterClass(const WindowClass& c);  // false when the name is taken
    const WindowClass* FindClass(std::string_view name) const;
    void SetClassProcedure(std::string_view name, WindowProc proc);
    // The mouse cursor of a class's windows (a cursor name), and whether the
    // pointer shows at all.
    void SetClassCursor(std::string_view name, std::string_view cursor);
    void ShowPointer(bool shown);
    // Sends wm::Create; a window whose procedure answers -1 is destroyed again.
    Hwnd CreateWindow(const CreateParams& p);
    bool DestroyWindow(Hwnd h);  // owned windows go first
    bool IsWindow(Hwnd h) const { return Find(h) != nullptr; }
    void ShowWindow(Hwnd h, Show how);
    bool IsIconic(Hwnd h) const;
    bool IsVisible(Hwnd h) const;
    void MoveWindow(Hwnd h, Rect r);  // sends wm::Move and wm::Size
    Rect WindowRect(Hwnd h) const;
    Rect ClientRect(Hwnd h) const;  // in screen pixels
    // The frame cell (row, column) where the window's client grid starts: the
    // first cell wholly inside its client area.
    std::pair<int, int> ClientGridOrigin(Hwnd h) const;
    void SetWindowText(Hwnd h, std::string_view text);
    std::string WindowText(Hwnd h) const;
    const WindowClass* ClassOf(Hwnd h) const;
    void* Context(Hwnd h) const;
    Hwnd Owner(Hwnd h) const;
    uint32_t Style(Hwnd h) const;
    uint16_t GetWindowWord(Hwnd h, int offset) const;
    void SetWindowWord(Hwnd h, int offset, uint16_t value);
    void BringToTop(Hwnd h);
    std::vector<Hwnd> ZOrder() const;  // bottom first
    Hwnd SetFocus(Hwnd h);             // sends wm::KillFocus and wm::SetFocus; returns the previous
    Hwnd Focus() const { return focus_; }
    // The scroll bars of a window (vertical or horizontal). A press on a shown
    // bar posts wm::VScroll or wm::HScroll with the scroll code (sb::) and,
    // for the thumb, the position in lParam.
    void SetScrollBar(Hwnd h, bool vertical, ScrollInfo info);
    ScrollInfo GetScrollBar(Hwnd h, bool vertical) const;
    // The Close item of a window's system menu.
    void EnableClose(Hwnd h, bool enabled);
    bool CloseEnabled(Hwnd h) const;

    // --- The message queue ---
    void SetQueueSize(int messages) { queueSize_ = messages; }
    int QueueSize() const { return queueSize_; }
    int QueuedCount() const { return int(queue_.size()); }
    bool PostMessage(Hwnd h, Message m, WParam w = 0, LParam l = 0);  // false when full
    Result SendMessage(Hwnd h, Message m, WParam w = 0, LParam l = 0);
    // Blocks for the next message; false for the quit message (its code in wParam).
    bool GetMessage(Msg& out);
    // Looks without waiting; with remove the message is taken from the queue.
    // Without pollInput only what is already queued is seen.
    bool PeekMessage(Msg& out, bool remove, bool pollInput = true);
    // A key-down that makes a character queues wm::Char in front; true then.
    bool TranslateMessage(const Msg& m);
    Result DispatchMessage(const Msg& m);
    void PostQuitMessage(int code);

    // --- Painting and the frame ---
    void Invalidate() { dirty_ = true; }
    // Composites every visible window and open box into the frame.
    const Frame& Compose();
    // Composites and shows the frame when something changed (always with force).
    void Present(bool force = false);
    // Off: Present shows nothing, for runs whose frames no one looks at (the
    // fuzzing harness composes once at the end instead).
    void SetPresenting(bool on) { presenting_ = on; }
    const Frame& CurrentFrame() const { return frame_; }
    void Beep();

    // --- Message boxes (kept open by MessageBox while its loop runs) ---
    struct OpenBox {
        const BoxSpec* desc;
        int focus;
    };
    void PushBox(OpenBox* box);
    void PopBox(OpenBox* box);
    // Where a box is drawn: its cells and those of its buttons.
    struct BoxLayout {
        CellRect box;
        std::vector<CellRect> buttons;
    };
    BoxLayout LayoutBox(const BoxSpec& desc) const;
    // The button of an open box under a mouse message's point (in the client
    // coordinates of window h), or -1.
    int BoxButtonAt(const BoxSpec& desc, Hwnd h, LParam clientPoint) const;

    // --- Menus (menus.cpp) ---
    Hmenu CreateMenu();
    // With its popups; a menu still attached to a window is detached first.
    bool DestroyMenu(Hmenu m);
    bool AppendMenu(Hmenu m, const MenuItem& item);
    // The entry at position (0-based); a popup it holds is destroyed.
    bool DeleteMenu(Hmenu m, int position);
    int MenuItemCount(Hmenu m) const;
    const MenuItem* GetMenuItem(Hmenu m, int position) const;
    // Sets or clears flag bits of an entry found by position, or by command
    // id in the menu and its popups; false when there is none.
    bool SetMenuItemFlags(Hmenu m, int item, bool byPosition, uint16_t bits, bool on);
    // The menu bar of a window (0 detaches it; the menu is not destroyed).
    bool SetMenu(Hwnd h, Hmenu m);
    Hmenu GetMenu(Hwnd h) const;
    void DrawMenuBar(Hwnd) { dirty_ = true; }
    // Whether the user is in the menu bar (keys and clicks go to it).
    bool MenuTracking() const { return track_.window != 0; }
    // Chooses a command as the user would: the pad by its text (without "&",
    // case-insensitive) or "#n", then the item likewise; an empty item names
    // a pad without items. The popup gets wm::InitMenu first; a greyed,
    // missing or separator entry chooses nothing (false).
    bool ChooseMenu(std::string_view pad, std::string_view item);
    // --- Timed waits ---
    // The back end's clock in milliseconds (the wall clock without one).
    int64_t NowMs() const;
    // Waits until a message is queued or the clock reaches deadline; true
    // when there is a message (or the quit message).
    bool WaitMessageUntil(int64_t deadline);

    // --- The tracking frame of TRACKRECT and TRACKLINE ---
    // An outline (or, with dotted, a line) of frame cells drawn inverted over
    // everything else; none while cells has no rows.
    void SetTrackingFrame(CellRect cells, bool dotted);

    // --- Global atoms ---
    uint16_t AddAtom(std::string_view name);
    uint16_t FindAtom(std::string_view name) const;
    bool DeleteAtom(uint16_t atom);

  private:
    struct Window;
    Window* Find(Hwnd h, bool evenWhileDestroyed = false) const;
    void Feed(const struct InputEvent& e);
    void FeedMouse(const struct InputEvent& e);
    void FitMainWindow(int columns, int rows);
    void PaintChrome(const Window& w);
    void PaintBox(const OpenBox& box);
    void PaintTrackingFrame();
    void PaintFrameLines(const Window& w);
    void PaintScrollBars(const Window& w);
    // A left press on a shown scroll bar of the window: posts the scroll
    // message and answers true.
    bool ScrollBarPress(const Window& w, int x, int y);
    CellRect CellsOf(Rect r) const;
    // Menus (menus.cpp).
    struct Menu;
    Menu* FindMenu(Hmenu m) const;
    Window* MenuWindow() const;
    int MenuBarRow(const Window& w) const;
    std::vector<CellRect> MenuBarLayout(const Window& w) const;
    CellRect PopupLayout(const Window& w, int pad) const;
    void PaintMenuBar(const Window& w);
    void PaintMenuPopup();
    bool MenuKey(const struct InputEvent& e);
    bool MenuMouse(const struct InputEvent& e);
    void OpenPad(int pad, bool open);
    void EndMenuTracking();
    void ChooseItem(Window& w, const MenuItem& item);

    Backend* backend_ = nullptr;
    SystemMetrics metrics_;
    std::vector<std::unique_ptr<WindowClass>> classes_;
    std::vector<std::unique_ptr<Window>> z_;  // bottom first
    Hwnd nextHandle_ = 0x10;
    Hwnd focus_ = 0;
    std::deque<Msg> queue_;
    int queueSize_ = 8;  // the Windows default until the start sequence sets it
    bool quitPending_ = false;
    int quitCode_ = 0;
    bool dirty_ = true;
    bool presenting_ = true;
    Frame frame_;
    std::vector<OpenBox*> boxes_;
    std::map<Hmenu, std::unique_ptr<Menu>> menus_;
    int fitColumns_ = 0, fitRows_ = 0;  // the display's size as the last resize gave it
    Hmenu nextMenu_ = 0x100;
    struct MenuTrack {
        Hwnd window = 0;  // tracking the menu bar of this window
        int pad = 0;      // highlighted pad
        bool open = false;
        int item = -1;  // highlighted entry of the open popup
    } track_;
    bool pointerHidden_ = false;
    // A thumb being dragged: its window and bar.
    struct ThumbDrag {
        Hwnd window = 0;
        bool vertical = true;
    } drag_;
    bool ScrollBarDrag(const struct InputEvent& e);
    CellRect tracking_;
    bool trackingDotted_ = false;
    struct Atom {
        uint16_t id;
        int uses;
    };
    std::map<std::string, Atom> atoms_;  // upper-case name
    uint16_t nextAtom_ = 0xC000;
};

// Default handling: wm::Close destroys the window, Alt+F4 and the system
// menu's Close become wm::SysCommand sc::Close, which becomes wm::Close; the
// paint request fills the client area with the class background.
Result DefWindowProc(WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l);

}  // namespace vel::platform
