/*
 * Keeps the windows in z_ from back to front and moves messages between input, queue and window
 * procedures. SendMessage calls a procedure at once; posted messages and translated input wait in
 * queue_ until GetMessage or PeekMessage takes them. When the queue is empty, these two present a
 * changed frame and then ask the backend for input, which Feed turns into messages or into menu,
 * scroll bar and resize actions. Compose draws the windows in z_ order, with the menu popup,
 * message boxes and tracking frame over them. Changes to what is shown set dirty_, which Present
 * tests. Since a procedure may destroy windows, code here looks a handle up again after sending a
 * message before it relies on the window.
 */
#include "platform/window_system.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include "platform/backend.h"
#include "platform/message_box.h"
#include "platform/window_internal.h"

namespace vel::platform {

namespace {

// Attributes of the window chrome: caption white on blue, frame and menu bar
// black on grey, message boxes black on white.
constexpr uint8_t kCaptionAttr = 0x1F, kFrameAttr = 0x70, kBoxAttr = 0xF0, kFocusAttr = 0x1F,
                  kShadowAttr = 0x00;

// One of these bits is enough: ClientRect then takes the frame's width and height off all four
// sides.
constexpr bool Framed(uint32_t s) {
    return s & (style::Caption | style::Border | style::ThickFrame | style::DlgFrame);
}

// Class names and atoms are compared in this form, which makes them case-insensitive. The cast
// keeps bytes above 127 from reaching toupper as negative values, for which its behaviour is
// undefined.
std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

}  // namespace

WindowSystem::WindowSystem(Backend* backend) : backend_(backend) {}
WindowSystem::~WindowSystem() = default;

void WindowSystem::SetBackend(Backend* b) {
    backend_ = b;
    dirty_ = true;
}

int WindowSystem::ScreenWidth() const {
    return backend_ ? backend_->GetCapabilities().screenWidth : 1024;
}
int WindowSystem::ScreenHeight() const {
    return backend_ ? backend_->GetCapabilities().screenHeight : 768;
}
// Without a backend the display counts as a colour one.
bool WindowSystem::ColourDisplay() const {
    return !backend_ || backend_->GetCapabilities().colours >= 3;
}

// --- Classes and windows ---------------------------------------------------

bool WindowSystem::RegisterClass(const WindowClass& c) {
    // Refuses a name that differs from a registered one only in case, and a class without a
    // procedure, which SendMessage would call untested.
    if (c.name.empty() || !c.procedure || FindClass(c.name)) return false;
    // The class lives in its own allocation, so the pointers that windows keep in cls stay valid
    // when classes_ grows.
    classes_.push_back(std::make_unique<WindowClass>(c));
    return true;
}

const WindowClass* WindowSystem::FindClass(std::string_view name) const {
    std::string key = Upper(name);
    for (const auto& c : classes_)
        if (Upper(c->name) == key) return c.get();
    return nullptr;
}

// Windows share their class record, so existing windows answer with the new procedure from their
// next message on. An empty procedure or an unknown class changes nothing.
void WindowSystem::SetClassProcedure(std::string_view name, WindowProc proc) {
    if (const WindowClass* c = FindClass(name); c && proc)
        const_cast<WindowClass*>(c)->procedure = proc;
}

void WindowSystem::SetClassCursor(std::string_view name, std::string_view cursor) {
    if (const WindowClass* c = FindClass(name)) {
        const_cast<WindowClass*>(c)->cursor = std::string(cursor);
        dirty_ = true;
    }
}

void WindowSystem::ShowPointer(bool shown) {
    pointerHidden_ = !shown;
    dirty_ = true;
}

// The pointer is good until the window is erased from z_, which a procedure can bring about during
// a SendMessage. A window being destroyed counts as gone unless the caller asks for it.
WindowSystem::Window* WindowSystem::Find(Hwnd h, bool evenWhileDestroyed) const {
    if (h == 0) return nullptr;
    for (const auto& w : z_)
        if (w->handle == h && (evenWhileDestroyed || !w->destroying)) return w.get();
    return nullptr;
}

// Returns 0 when the class is unknown, when the procedure answers wm::Create with -1, or when it
// destroyed the window while handling that message.
Hwnd WindowSystem::CreateWindow(const CreateParams& p) {
    const WindowClass* cls = FindClass(p.className);
    if (!cls) return 0;
    auto w = std::make_unique<Window>();
    w->handle = nextHandle_++;
    w->cls = cls;
    w->title = p.title;
    w->style = p.style;
    w->rect = p.rect;
    w->owner = p.owner;
    w->menuBar = p.menuBar;
    w->visible = (p.style & style::Visible) != 0;
    w->extra.assign(size_t(std::max(cls->extraBytes, 0)), 0);
    w->context = p.context;
    // The handle is copied first, because w is empty once it has been moved into z_.
    Hwnd h = w->handle;
    // The window must be in z_ before wm::Create goes out: SendMessage finds its target there, and
    // the procedure may already call methods with the handle.
    z_.push_back(std::move(w));
    dirty_ = true;
    if (SendMessage(h, wm::Create, 0, LParam(p.context)) == -1) {
        DestroyWindow(h);
        return 0;
    }
    return IsWindow(h) ? h : 0;
}

// Owned windows go first, each with its own owned windows, so an owner's procedure gets
// wm::Destroy after theirs have.
bool WindowSystem::DestroyWindow(Hwnd h) {
    Window* w = Find(h);
    if (!w) return false;
    // The handles are gathered before anything is destroyed, since each nested call erases from z_
    // and would invalidate a running iteration.
    std::vector<Hwnd> owned;
    for (const auto& o : z_)
        if (o->owner == h && !o->destroying) owned.push_back(o->handle);
    for (Hwnd o : owned) DestroyWindow(o);
    // From here on the window is gone for everyone but its own last message,
    // so a procedure that destroys it again while being destroyed does nothing.
    w = Find(h);
    // The procedure of an owned window may have destroyed this one in the meantime.
    if (!w) return false;
    w->destroying = true;
    // The procedure is called directly because SendMessage no longer finds a window marked as
    // destroying. The record behind w outlives the call, as a nested DestroyWindow does not find
    // it either.
    w->cls->procedure(*this, h, wm::Destroy, 0, 0);
    if (track_.window == h) track_ = {};
    if (w->menu) DestroyMenu(w->menu);
    // No wm::KillFocus is sent here. With no focus window, Feed turns to the topmost visible one.
    if (focus_ == h) focus_ = 0;
    // Erased by handle rather than by a remembered position, as the procedure may have added or
    // removed other windows.
    std::erase_if(z_, [h](const auto& x) { return x->handle == h; });
    dirty_ = true;
    return true;
}

// wm::Size goes out when a window is minimized or comes back from that state; showing a merely
// hidden window sends nothing.
void WindowSystem::ShowWindow(Hwnd h, Show how) {
    Window* w = Find(h);
    if (!w) return;
    dirty_ = true;
    switch (how) {
        case Show::Normal:
        case Show::Restore: {
            bool wasIconic = w->iconic;
            w->iconic = false;
            w->visible = true;
            if (wasIconic) {
                Rect c = ClientRect(h);
                SendMessage(h, wm::Size, size::Restored, PackPoint(c.width, c.height));
            }
            break;
        }
        // A minimized window still counts as visible; Compose and the mouse hit test leave it out
        // by its iconic flag.
        case Show::Minimize:
            w->iconic = true;
            w->visible = true;
            SendMessage(h, wm::Size, size::Minimized, 0);
            break;
        case Show::Hide: w->visible = false; break;
    }
}

bool WindowSystem::IsIconic(Hwnd h) const {
    const Window* w = Find(h);
    return w && w->iconic;
}

bool WindowSystem::IsVisible(Hwnd h) const {
    const Window* w = Find(h);
    return w && w->visible;
}

// wm::Move carries the client area's corner and wm::Size its extent, not those of the outer
// rectangle. The handler of the first message may destroy the window, hence the test before the
// second.
void WindowSystem::MoveWindow(Hwnd h, Rect r) {
    Window* w = Find(h);
    if (!w) return;
    w->rect = r;
    dirty_ = true;
    Rect c = ClientRect(h);
    SendMessage(h, wm::Move, 0, PackPoint(c.x, c.y));
    if (IsWindow(h)) SendMessage(h, wm::Size, size::Restored, PackPoint(c.width, c.height));
}

Rect WindowSystem::WindowRect(Hwnd h) const {
    const Window* w = Find(h);
    return w ? w->rect : Rect{};
}

// Takes the chrome off the outer rectangle: the frame on both sides, caption and menu bar from the
// top, scroll bars from the right and bottom. With a frame 4 wide and a scroll bar 16 wide, a
// width of 200 would leave 200 - 8 - 16 = 176. The menu row goes by the menuBar flag, whether or
// not a menu is attached.
Rect WindowSystem::ClientRect(Hwnd h) const {
    const Window* w = Find(h);
    if (!w) return {};
    Rect r = w->rect;
    if (Framed(w->style)) {
        r.x += metrics_.frameWidth;
        r.width -= 2 * metrics_.frameWidth;
        r.y += metrics_.frameHeight;
        r.height -= 2 * metrics_.frameHeight;
    }
    if (w->style & style::Caption) {
        r.y += metrics_.captionHeight;
        r.height -= metrics_.captionHeight;
    }
    if (w->menuBar) {
        r.y += metrics_.menuHeight;
        r.height -= metrics_.menuHeight;
    }
    if (w->style & style::VScroll) r.width -= metrics_.scrollBarWidth;
    if (w->style & style::HScroll) r.height -= metrics_.scrollBarHeight;
    // A window smaller than its chrome gets an empty client area, never a negative one.
    r.width = std::max(r.width, 0);
    r.height = std::max(r.height, 0);
    return r;
}

void WindowSystem::SetWindowText(Hwnd h, std::string_view text) {
    if (Window* w = Find(h)) {
        w->title = std::string(text);
        dirty_ = true;
    }
}

std::string WindowSystem::WindowText(Hwnd h) const {
    const Window* w = Find(h);
    return w ? w->title : std::string();
}

const WindowClass* WindowSystem::ClassOf(Hwnd h) const {
    const Window* w = Find(h);
    return w ? w->cls : nullptr;
}

void* WindowSystem::Context(Hwnd h) const {
    // The procedure still needs its data for the last message, wm::Destroy.
    const Window* w = Find(h, true);
    return w ? w->context : nullptr;
}

Hwnd WindowSystem::Owner(Hwnd h) const {
    const Window* w = Find(h);
    return w ? w->owner : 0;
}

uint32_t WindowSystem::Style(Hwnd h) const {
    const Window* w = Find(h);
    return w ? w->style : 0;
}

uint16_t WindowSystem::GetWindowWord(Hwnd h, int offset) const {
    const Window* w = Find(h);
    // Both bytes must lie inside the extra bytes: with 4 of them offset 2 is the last that works,
    // and offset 3 reads as 0.
    if (!w || offset < 0 || size_t(offset) + 2 > w->extra.size()) return 0;
    // The low byte comes first: bytes 0x34, 0x12 read as 0x1234. SetWindowWord stores them in the
    // same order.
    return uint16_t(w->extra[offset] | (w->extra[offset + 1] << 8));
}

void WindowSystem::SetWindowWord(Hwnd h, int offset, uint16_t value) {
    Window* w = Find(h);
    if (!w || offset < 0 || size_t(offset) + 2 > w->extra.size()) return;
    w->extra[offset] = uint8_t(value);
    w->extra[offset + 1] = uint8_t(value >> 8);
}

void WindowSystem::BringToTop(Hwnd h) {
    auto it = std::find_if(z_.begin(), z_.end(), [h](const auto& w) { return w->handle == h; });
    if (it == z_.end()) return;
    // Moves one window to the end of z_, the top, and keeps the order of the rest: A B C with B
    // raised becomes A C B. Owned windows do not move along, and the focus stays where it is.
    std::rotate(it, it + 1, z_.end());
    dirty_ = true;
}

// A copy of the handles, so that a caller can run procedures that change z_ while it walks the
// list. Each handle must then be looked up again.
std::vector<Hwnd> WindowSystem::ZOrder() const {
    std::vector<Hwnd> order;
    for (const auto& w : z_)
        if (!w->destroying) order.push_back(w->handle);
    return order;
}

// Returns the previous focus window in every case. A handle that names no window changes nothing,
// 0 takes the focus away, and setting the current focus again sends no messages.
Hwnd WindowSystem::SetFocus(Hwnd h) {
    Hwnd previous = focus_;
    if (h != 0 && !IsWindow(h)) return previous;
    if (previous == h) return previous;
    // Set before the messages go out, so both procedures already see the new focus. Each message
    // names the other window.
    focus_ = h;
    if (IsWindow(previous)) SendMessage(previous, wm::KillFocus, h);
    if (h) SendMessage(h, wm::SetFocus, previous);
    return previous;
}

void WindowSystem::SetScrollBar(Hwnd h, bool vertical, ScrollInfo info) {
    Window* w = Find(h);
    // An unchanged bar leaves dirty_ alone and so costs no new frame. The flag doubles as the
    // index: false is horizontal, true vertical.
    if (!w || w->bars[vertical] == info) return;
    w->bars[vertical] = info;
    dirty_ = true;
}

ScrollInfo WindowSystem::GetScrollBar(Hwnd h, bool vertical) const {
    const Window* w = Find(h);
    return w ? w->bars[vertical] : ScrollInfo{};
}

void WindowSystem::EnableClose(Hwnd h, bool enabled) {
    if (Window* w = Find(h)) w->closeEnabled = enabled;
}

bool WindowSystem::CloseEnabled(Hwnd h) const {
    const Window* w = Find(h);
    return w && w->closeEnabled;
}

// --- The message queue -----------------------------------------------------

bool WindowSystem::PostMessage(Hwnd h, Message m, WParam w, LParam l) {
    // The limit holds for posted messages; Feed appends input to the queue without this test. The
    // handle is not checked here: a message for a window that has gone by then finds no target in
    // SendMessage.
    if (int(queue_.size()) >= queueSize_) return false;
    queue_.push_back(Msg{h, m, w, l});
    return true;
}

// Runs the procedure before returning, ahead of anything queued. The answer is 0 when the window
// does not exist, which a caller cannot tell from a procedure that answers 0.
Result WindowSystem::SendMessage(Hwnd h, Message m, WParam w, LParam l) {
    Window* win = Find(h);
    if (!win) return 0;
    return win->cls->procedure(*this, h, m, w, l);
}

void WindowSystem::PostQuitMessage(int code) {
    // A flag rather than a queue entry, so messages already waiting are delivered before wm::Quit.
    // A second call before then replaces the code.
    quitPending_ = true;
    quitCode_ = code;
}

void WindowSystem::Feed(const InputEvent& e) {
    // Menus see the input first; what they take reaches no window.
    if (MenuKey(e) || MenuMouse(e)) return;
    // Keys and text go to the focus window, or else to the topmost visible one. If there is none
    // the target stays 0, and DispatchMessage drops such messages.
    Hwnd target = focus_;
    if (!IsWindow(target)) {
        target = 0;
        for (auto it = z_.rbegin(); it != z_.rend(); ++it)
            if ((*it)->visible && !(*it)->destroying) {
                target = (*it)->handle;
                break;
            }
    }
    switch (e.kind) {
        case InputEvent::Kind::Key: {
            bool alt = e.modifiers & mod::Alt;
            // One key event stands for a whole stroke, so the down and up messages are queued
            // together. Alt turns both into their system forms, which TranslateMessage ignores.
            queue_.push_back(Msg{target, alt ? wm::SysKeyDown : wm::KeyDown, WParam(e.key),
                                 LParam(e.modifiers)});
            queue_.push_back(
                Msg{target, alt ? wm::SysKeyUp : wm::KeyUp, WParam(e.key), LParam(e.modifiers)});
            break;
        }
        case InputEvent::Kind::Text:
            // One wm::Char for each byte, with no key messages around it. The cast keeps bytes
            // above 127 from becoming negative.
            for (char c : e.text) queue_.push_back(Msg{target, wm::Char, WParam(uint8_t(c)), 0});
            break;
        case InputEvent::Kind::Quit: PostQuitMessage(e.quitCode); break;
        case InputEvent::Kind::Mouse: FeedMouse(e); break;
        case InputEvent::Kind::Resize: FitMainWindow(e.x, e.y); break;
        case InputEvent::Kind::Menu: {
            // The first '>' parts menu and item: "File>Open" gives "File" and "Open". Without one
            // the whole text is the menu and the item is empty.
            size_t gt = e.text.find('>');
            ChooseMenu(std::string_view(e.text).substr(0, gt),
                       gt == std::string::npos ? "" : std::string_view(e.text).substr(gt + 1));
            break;
        }
    }
}

void WindowSystem::FeedMouse(const InputEvent& e) {
    using B = InputEvent::Button;
    using A = InputEvent::Action;
    // Mouse input goes to the topmost window under the pointer, whatever has the focus. Right and
    // bottom edges are outside: a window at x 10 with width 20 covers 10 to 29.
    Hwnd target = 0;
    for (auto it = z_.rbegin(); it != z_.rend() && !target; ++it) {
        const Window& w = **it;
        if (w.visible && !w.iconic && !w.destroying && e.x >= w.rect.x &&
            e.x < w.rect.x + w.rect.width && e.y >= w.rect.y && e.y < w.rect.y + w.rect.height)
            target = w.handle;
    }
    if (!target) return;
    // A thumb drag comes before the target's own handling, as the pointer may have left the bar or
    // even its window.
    if (ScrollBarDrag(e)) return;
    if (e.button == B::Left && e.action == A::Press && ScrollBarPress(*Find(target), e.x, e.y))
        return;
    // Positions count from the client area's corner, so a point on the caption has a negative y.
    Rect c = ClientRect(target);
    LParam at = PackPoint(e.x - c.x, e.y - c.y);
    Message m = wm::MouseMove;
    WParam w = WParam(e.modifiers);
    switch (e.button) {
        case B::WheelUp:
        case B::WheelDown:
            m = wm::MouseWheel;
            // For the wheel, wParam carries the direction, 1 up and -1 down, in place of the
            // modifier keys.
            w = e.button == B::WheelUp ? 1 : WParam(-1);
            break;
        case B::Left:
            m = e.action == A::Press         ? wm::LButtonDown
                : e.action == A::DoubleClick ? wm::LButtonDblClk
                : e.action == A::Release     ? wm::LButtonUp
                                             : wm::MouseMove;
            break;
        case B::Right:
            // A double click of the right button counts as a plain press.
            m = e.action == A::Press || e.action == A::DoubleClick ? wm::RButtonDown
                : e.action == A::Release                           ? wm::RButtonUp
                                                                   : wm::MouseMove;
            break;
        case B::Middle:
            // Presses and releases of the middle button are dropped; movement with it held passes
            // as wm::MouseMove.
            if (e.action != A::Move) return;
            break;
        case B::None: break;
    }
    queue_.push_back(Msg{target, m, w, at});
}

// The first top-level window is the main window: it is sized so that its
// client grid holds the display's cells, as far as the virtual screen lets it.
void WindowSystem::FitMainWindow(int columns, int rows) {
    // Handles are given out in rising order, so the lowest one marks the oldest window. The
    // position in z_ would not do, as BringToTop changes it.
    Window* main = nullptr;
    for (const auto& w : z_)
        if (!w->destroying && !w->owner && !(w->style & style::Child) &&
            (!main || w->handle < main->handle))
            main = w.get();
    if (!main || columns <= 0 || rows <= 0) return;
    fitColumns_ = columns;
    fitRows_ = rows;
    // The menu bar takes the display's top row.
    if (MenuItemCount(main->menu) > 0 && rows > 1) --rows;
    Rect outer = main->rect, inner = ClientRect(main->handle);
    // The chrome is measured as the difference between the present outer and client sizes, then
    // added to the size wanted for the cells.
    int chromeW = outer.width - inner.width, chromeH = outer.height - inner.height;
    Rect r = outer;
    r.width = std::min(4 + columns * kCellWidth + chromeW, ScreenWidth());
    r.height = std::min(4 + rows * kCellHeight + chromeH, ScreenHeight());
    // The size was limited to the screen first, so the upper bound cannot be negative, as clamp
    // requires. On a screen 1024 wide, a window 700 wide may start at x 0 to 324.
    r.x = std::clamp(r.x, 0, ScreenWidth() - r.width);
    r.y = std::clamp(r.y, 0, ScreenHeight() - r.height);
    // Moving sends wm::Move and wm::Size, so an unchanged rectangle is left alone.
    if (r != outer) MoveWindow(main->handle, r);
    dirty_ = true;
}

// Serves queued messages first, then a pending quit, and only then waits. The loop is needed
// because input can be used up by a menu or a resize without queuing anything. Returns false for
// wm::Quit alone, and clears the flag with it.
bool WindowSystem::GetMessage(Msg& out) {
    for (;;) {
        if (!queue_.empty()) {
            out = queue_.front();
            queue_.pop_front();
            return true;
        }
        if (quitPending_) {
            quitPending_ = false;
            out = Msg{0, wm::Quit, WParam(quitCode_), 0};
            return false;
        }
        // Drawing waits until the queue is empty, so a burst of messages ends in one frame.
        Present();
        std::optional<InputEvent> e;
        if (backend_) e = backend_->PollInput(true);
        // Without any input source a wait would never end.
        Feed(e ? *e : InputEvent::QuitWith(1));
    }
}

// Unlike GetMessage it returns true for wm::Quit as well, and false when nothing is there. It
// polls at most once and does not wait. With remove false, the message or the pending quit stays
// for the next call.
bool WindowSystem::PeekMessage(Msg& out, bool remove, bool pollInput) {
    if (pollInput && queue_.empty() && !quitPending_) {
        Present();
        if (backend_)
            if (auto e = backend_->PollInput(false)) Feed(*e);
    }
    if (!queue_.empty()) {
        out = queue_.front();
        if (remove) queue_.pop_front();
        return true;
    }
    if (quitPending_) {
        out = Msg{0, wm::Quit, WParam(quitCode_), 0};
        if (remove) quitPending_ = false;
        return true;
    }
    return false;
}

bool WindowSystem::TranslateMessage(const Msg& m) {
    if (m.message != wm::KeyDown) return false;
    int key = int(m.wParam);
    unsigned mods = unsigned(m.lParam);
    bool ctrl = mods & mod::Ctrl, shift = mods & mod::Shift;
    // Stays -1 for keys without a character. The C key (67) gives 99 'c', with Shift 67 'C', and
    // with Ctrl 67 - 65 + 1 = 3.
    int ch = -1;
    if (key >= 'A' && key <= 'Z')
        ch = ctrl ? key - 'A' + 1 : shift ? key : key - 'A' + 'a';
    else if (key >= '0' && key <= '9' && !ctrl)
        ch = key;
    else if (key == vk::Return)
        ch = ctrl ? 10 : 13;
    else if (key == vk::Escape)
        ch = 27;
    else if (key == vk::Tab && !ctrl)
        ch = 9;
    else if (key == vk::Back)
        ch = ctrl ? 127 : 8;
    else if (key == vk::Space)
        ch = ' ';
    else if (key == vk::Multiply)
        ch = '*';
    if (ch < 0) return false;
    // Put at the front because Feed has already queued the key's up message; the character must
    // come between down and up.
    queue_.push_front(Msg{m.hwnd, wm::Char, WParam(ch), 0});
    return true;
}

Result WindowSystem::DispatchMessage(const Msg& m) {
    // Covers wm::Quit and input that found no window.
    if (m.hwnd == 0) return 0;
    return SendMessage(m.hwnd, m.message, m.wParam, m.lParam);
}

// Closing goes through a chain in which each step is a message the window's own procedure can
// answer instead: Alt+F4 sends wm::SysCommand, that sends wm::Close if closing is enabled, and
// wm::Close destroys the window.
Result DefWindowProc(WindowSystem& ws, Hwnd h, Message m, WParam w, LParam l) {
    switch (m) {
        case wm::Close: ws.DestroyWindow(h); return 0;
        case wm::SysKeyDown:
            if (int(w) == vk::F(4)) ws.SendMessage(h, wm::SysCommand, sc::Close);
            return 0;
        case wm::SysCommand:
            switch (w) {
                case sc::Close:
                    if (ws.CloseEnabled(h)) ws.SendMessage(h, wm::Close);
                    break;
                case sc::Minimize: ws.ShowWindow(h, Show::Minimize); break;
                case sc::Restore: ws.ShowWindow(h, Show::Restore); break;
                default: break;
            }
            return 0;
        case wm::Paint: {
            // The canvas travels as a pointer in lParam. It is a local of Compose, so it must not
            // be kept after the message.
            auto* canvas = reinterpret_cast<Canvas*>(l);
            const WindowClass* c = ws.ClassOf(h);
            if (canvas && c) canvas->Clear(c->background);
            return 0;
        }
        case wm::MouseActivate: return ma::Activate;
        case wm::QueryEndSession: return 1;
        default: return 0;
    }
}

// --- Painting ----------------------------------------------------------------

std::pair<int, int> WindowSystem::ClientGridOrigin(Hwnd h) const {
    // Row first, then column. Rounding up skips a cell that lies partly on the chrome: with cells
    // 16 high, a client area starting at y 20 begins in row 2.
    Rect c = ClientRect(h);
    return {CeilDiv(c.y, kCellHeight), CeilDiv(c.x, kCellWidth)};
}

CellRect WindowSystem::CellsOf(Rect r) const {
    // Rounds outward, so a cell touched by the rectangle belongs to it. With cells 8 wide, x 10
    // and width 20 give columns 1 to 3: left 10 / 8 rounded down, right 30 / 8 rounded up to 4,
    // exclusive.
    int top = FloorDiv(r.y, kCellHeight), left = FloorDiv(r.x, kCellWidth);
    int bottom = CeilDiv(r.y + r.height, kCellHeight);
    int right = CeilDiv(r.x + r.width, kCellWidth);
    return CellRect{top, left, bottom - top, right - left};
}

void WindowSystem::PaintChrome(const Window& w) {
    if (!Framed(w.style) && !w.menuBar) return;
    CellRect outer = CellsOf(w.rect);
    Canvas all(frame_, outer.row, outer.col, outer);
    // The frame and an empty menu bar are grey; the client area is painted over it.
    all.Fill(0, 0, outer.rows, outer.cols, kFrameAttr);
    if (w.style & style::Caption) {
        all.Fill(0, 0, 1, outer.cols, kCaptionAttr);
        std::string_view title = w.title;
        // Cut to the width so that the centring below cannot start left of the window. A title of
        // 11 in 80 columns starts at (80 - 11) / 2 = 34.
        if (int(title.size()) > outer.cols) title = title.substr(0, size_t(outer.cols));
        all.Text(0, (outer.cols - int(title.size())) / 2, title, kCaptionAttr);
    }
    if (w.menu) PaintMenuBar(w);
}

namespace {

// The frame of a window or box as lines through its outer cells: the sides
// and the bottom, and the top too unless a caption takes that row.
void FrameLines(Canvas& c, int rows, int cols, bool caption, uint8_t weight, uint8_t attr) {
    if (rows < 2 || cols < 2) return;
    int top = caption ? 1 : 0;
    // With a caption over just two rows there is no height left for sides, and the bottom line
    // alone is drawn.
    if (top < rows - 1) {
        c.Line(top, 0, rows - 1, 0, weight, attr);
        c.Line(top, cols - 1, rows - 1, cols - 1, weight, attr);
    }
    c.Line(rows - 1, 0, rows - 1, cols - 1, weight, attr);
    if (!caption) c.Line(0, 0, 0, cols - 1, weight, attr);
}

}  // namespace

// A text window's frame (an owned window with a frame) shows as lines, so
// that it stands out from the console in text too: double for a dialog
// frame, else light.
void WindowSystem::PaintFrameLines(const Window& w) {
    if (!w.owner || !Framed(w.style)) return;
    CellRect outer = CellsOf(w.rect);
    Canvas all(frame_, outer.row, outer.col, outer);
    uint8_t weight = (w.style & style::DlgFrame) ? arm::Double : arm::Light;
    FrameLines(all, outer.rows, outer.cols, w.style & style::Caption, weight, kFrameAttr);
}

// --- Scroll bars ---------------------------------------------------------------------

namespace {

// The cells of a window's scroll bar: beside the client grid (vertical) or
// under it (horizontal), an arrow at each end and the track between.
struct BarCells {
    int row = 0, col = 0, length = 0;
    bool vertical = true;
    // The track cell of the thumb.
    int Thumb(const ScrollInfo& s) const {
        // The two arrows take a cell each. With length 12 the track has 10 cells, so position 45
        // in 0 to 90 gives 45 * 9 / 90 = 4, rounded down. Without a track the answer is -1, which
        // becomes 0, no thumb, once callers add 1 for the first arrow; an empty range puts the
        // thumb in cell 0.
        int track = length - 2;
        if (track < 1) return -1;
        int range = s.high - s.low;
        int at =
            range > 0 ? (std::clamp(s.position, s.low, s.high) - s.low) * (track - 1) / range : 0;
        return at;
    }
    // The position a track cell stands for.
    int Position(const ScrollInfo& s, int cell) const {
        // The way back from Thumb, in coarser steps: in that example cell 4 means 40 and cell 9
        // means 90. Cells beyond either end are clamped.
        int track = length - 2;
        // A single track cell cannot tell positions apart, and the division below would be by
        // zero.
        if (track <= 1) return s.low;
        return s.low + std::clamp(cell, 0, track - 1) * (s.high - s.low) / (track - 1);
    }
};

}  // namespace

namespace {
// Start and end are rounded as Compose rounds the client grid, so the bar takes the first column
// or row after it. With cells 8 wide, a client area from 0 to 100 ends at (100 + 4) / 8 = 13: the
// grid has columns 0 to 12 and the bar is column 13.
BarCells BarOf(const Rect& c, bool vertical) {
    int row = CeilDiv(c.y, kCellHeight), col = CeilDiv(c.x, kCellWidth);
    int bottom = FloorDiv(c.y + c.height + kCellHeight / 2, kCellHeight);
    int right = FloorDiv(c.x + c.width + kCellWidth / 2, kCellWidth);
    if (vertical) return BarCells{row, right, bottom - row, true};
    return BarCells{bottom, col, right - col, false};
}
}  // namespace

void WindowSystem::PaintScrollBars(const Window& w) {
    Rect c = ClientRect(w.handle);
    for (bool vertical : {false, true}) {
        if (!(w.style & (vertical ? style::VScroll : style::HScroll))) continue;
        const ScrollInfo& s = w.bars[vertical];
        // The style reserves the space in ClientRect; the bar itself is drawn only while its
        // information says it is shown.
        if (!s.shown) continue;
        BarCells b = BarOf(c, vertical);
        if (b.length < 2) continue;
        // The canvas spans the whole frame because the bar lies outside the client grid.
        Canvas all(frame_, 0, 0, CellRect{0, 0, frame_.rows, frame_.cols});
        auto at = [&](int i, char ch) {
            if (vertical)
                all.Put(b.row + i, b.col, ch, kFrameAttr);
            else
                all.Put(b.row, b.col + i, ch, kFrameAttr);
        };
        at(0, vertical ? '^' : '<');
        at(b.length - 1, vertical ? 'v' : '>');
        // Blanks come first, so that the track line is laid over empty cells.
        for (int i = 1; i < b.length - 1; ++i) at(i, ' ');
        if (vertical)
            all.Line(b.row + 1, b.col, b.row + b.length - 2, b.col, arm::Light, kFrameAttr);
        else
            all.Line(b.row, b.col + 1, b.row, b.col + b.length - 2, arm::Light, kFrameAttr);
        int thumb = 1 + b.Thumb(s);
        if (thumb >= 1) {
            if (vertical)
                all.Put(b.row + thumb, b.col, '#', kFrameAttr);
            else
                all.Put(b.row, b.col + thumb, '#', kFrameAttr);
        }
    }
}

// Uses the same cells as PaintScrollBars, so a press meets what is drawn. Returns false when the
// point is on no shown bar, and the press then goes to the window.
bool WindowSystem::ScrollBarPress(const Window& w, int x, int y) {
    Rect c = ClientRect(w.handle);
    int row = FloorDiv(y, kCellHeight), col = FloorDiv(x, kCellWidth);
    for (bool vertical : {false, true}) {
        if (!(w.style & (vertical ? style::VScroll : style::HScroll))) continue;
        const ScrollInfo& s = w.bars[vertical];
        BarCells b = BarOf(c, vertical);
        if (!s.shown || b.length < 2) continue;
        int i = vertical ? row - b.row : col - b.col;
        if ((vertical ? col != b.col : row != b.row) || i < 0 || i >= b.length) continue;
        Message m = vertical ? wm::VScroll : wm::HScroll;
        int thumb = 1 + b.Thumb(s);
        // For a bar of 12 cells with the thumb in cell 5: 0 is line up, 11 line down, 1 to 4 page
        // up, 6 to 10 page down, and 5 starts a drag. The arrows are tested first, which also
        // settles a bar of two cells, where there is no thumb.
        WParam code = i == 0                    ? sb::LineUp
                      : i == b.length - 1       ? sb::LineDown
                      : thumb >= 1 && i < thumb ? sb::PageUp
                      : i > thumb               ? sb::PageDown
                                                : sb::ThumbTrack;
        // Taking hold of the thumb queues nothing yet; ScrollBarDrag sends the messages once the
        // mouse moves or lets go.
        if (code == sb::ThumbTrack) {
            drag_ = ThumbDrag{w.handle, vertical};
            return true;
        }
        queue_.push_back(Msg{w.handle, m, code, 0});
        queue_.push_back(Msg{w.handle, m, sb::EndScroll, 0});
        return true;
    }
    return false;
}

// Moving and releasing a dragged thumb: ThumbTrack while it moves, then
// ThumbPosition where it was let go.
bool WindowSystem::ScrollBarDrag(const InputEvent& e) {
    if (!drag_.window) return false;
    using A = InputEvent::Action;
    const Window* w = Find(drag_.window);
    if (!w || e.button != InputEvent::Button::Left ||
        (e.action != A::Move && e.action != A::Release)) {
        // A new press, or the loss of the window, ends the drag; other events, such as the wheel,
        // leave it in force. In both cases the event goes on to normal handling.
        if (!w || e.action == A::Press) drag_ = {};
        return false;
    }
    // Worked out anew for each event, as the window may have moved or changed size since the
    // press.
    BarCells b = BarOf(ClientRect(w->handle), drag_.vertical);
    const ScrollInfo& s = w->bars[drag_.vertical];
    // The 1 is the arrow cell before the track. The result may lie outside the track; Position
    // clamps it.
    int cell =
        (drag_.vertical ? FloorDiv(e.y, kCellHeight) - b.row : FloorDiv(e.x, kCellWidth) - b.col) -
        1;
    int position = b.Position(s, cell);
    Message m = drag_.vertical ? wm::VScroll : wm::HScroll;
    if (e.action == A::Release) {
        queue_.push_back(Msg{w->handle, m, sb::ThumbPosition, LParam(position)});
        queue_.push_back(Msg{w->handle, m, sb::EndScroll, 0});
        drag_ = {};
    } else {
        queue_.push_back(Msg{w->handle, m, sb::ThumbTrack, LParam(position)});
    }
    return true;
}

const Frame& WindowSystem::Compose() {
    frame_.Resize(ScreenHeight() / kCellHeight, ScreenWidth() / kCellWidth);
    // These fields belong to one frame, so they are reset before the procedures paint; otherwise
    // values from the previous frame would remain.
    frame_.console = {};
    frame_.oemCharset = false;
    frame_.caretVisible = false;
    frame_.caretInsert = false;
    frame_.menuRow = -1;
    for (Hwnd h : ZOrder()) {
        // Looked up again for each handle, since the wm::Paint handler of an earlier window may
        // have destroyed this one.
        Window* w = Find(h);
        if (!w || !w->visible || w->iconic) continue;
        PaintChrome(*w);
        PaintFrameLines(*w);
        PaintScrollBars(*w);
        Rect c = ClientRect(h);
        // The client grid ends with the last cell whose centre lies inside
        // the client area.
        auto [row, col] = ClientGridOrigin(h);
        int bottom = FloorDiv(c.y + c.height + kCellHeight / 2, kCellHeight);
        int right = FloorDiv(c.x + c.width + kCellWidth / 2, kCellWidth);
        // An area too small to hold a cell gets an empty clip rather than a negative one.
        CellRect clip{row, col, std::max(bottom - row, 0), std::max(right - col, 0)};
        Canvas canvas(frame_, row, col, clip);
        SendMessage(h, wm::Paint, 0, reinterpret_cast<LParam>(&canvas));
    }
    // The order gives the layers: popup over windows, boxes over the popup. The tracking frame
    // comes last because it inverts the colours of whatever is already there.
    PaintMenuPopup();
    for (const OpenBox* box : boxes_) PaintBox(*box);
    PaintTrackingFrame();
    const WindowClass* focused = ClassOf(focus_);
    frame_.pointer = focused && !focused->cursor.empty() ? focused->cursor : "arrow";
    frame_.pointerHidden = pointerHidden_;
    return frame_;
}

void WindowSystem::Present(bool force) {
    if (!presenting_ || (!dirty_ && !force)) return;
    // Frames no one looks at are not composed (a script between its dumps).
    if (!force && backend_ && !backend_->WantsFrame()) return;
    Compose();
    // Cleared after composing, so a change that a procedure makes while painting does not by
    // itself call for another frame.
    dirty_ = false;
    if (backend_) backend_->Present(frame_);
}

void WindowSystem::Beep() {
    if (backend_) backend_->Beep();
}

void WindowSystem::PushBox(OpenBox* box) {
    // The list holds the bare pointer, so the box must stay alive until PopBox. Later boxes are
    // painted over earlier ones.
    boxes_.push_back(box);
    dirty_ = true;
}

void WindowSystem::PopBox(OpenBox* box) {
    std::erase(boxes_, box);
    dirty_ = true;
}

namespace {

// The lines of a box text: at most 60 cells each, longer ones wrapped.
std::vector<std::string_view> BoxLines(std::string_view text) {
    constexpr int kMaxLine = 60;
    // The lines are views into the caller's text and must not outlive it. An empty text still
    // gives one empty line, and so does a newline at the end.
    std::vector<std::string_view> lines;
    for (;;) {
        size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // Cuts at the limit without regard to words: 130 characters become 60, 60 and 10, while
        // exactly 60 stay whole.
        while (int(line.size()) > kMaxLine) {
            lines.push_back(line.substr(0, kMaxLine));
            line.remove_prefix(kMaxLine);
        }
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

std::string ButtonLabel(const BoxSpec& desc, size_t i) {
    return "[ " + std::string(CaptionOf(desc, i)) + " ]";
}

}  // namespace

// PaintBox and BoxButtonAt both take their positions from here, so clicks meet the buttons as
// drawn. The result depends on the size of frame_, which Compose sets.
WindowSystem::BoxLayout WindowSystem::LayoutBox(const BoxSpec& desc) const {
    std::vector<std::string_view> lines = BoxLines(desc.text);
    int buttonsWidth = 0;
    for (size_t i = 0; i < desc.buttons.size(); ++i)
        buttonsWidth += int(CaptionOf(desc, i).size()) + 6;
    int width = std::max({int(desc.title.size()) + 4, buttonsWidth + 2, 24});
    for (auto l : lines) width = std::max(width, int(l.size()) + 4);
    width = std::min(width, frame_.cols);
    // The five extra rows are the caption, a blank above and below the text, the buttons and the
    // bottom line. With one line of text the height is 6: text in row 2, buttons in row 4.
    int height = int(lines.size()) + 5;

    CellRect area{0, 0, frame_.rows, frame_.cols};
    // The box is centred on its owner's window, or on the whole screen if there is none.
    if (Window* owner = Find(desc.owner)) area = CellsOf(owner->rect);
    BoxLayout layout;
    int top = std::max(area.row + (area.rows - height) / 2, 0);
    int left = std::max(area.col + (area.cols - width) / 2, 0);
    layout.box = CellRect{top, left, height, width};
    // buttonsWidth includes the gap after the last button; the 1 shares it between both sides. At
    // width 24 with 20 cells of buttons the first starts at 3 and the last ends before 21, leaving
    // 3 on either side.
    int col = left + (width - buttonsWidth) / 2 + 1;
    for (size_t i = 0; i < desc.buttons.size(); ++i) {
        int w = int(ButtonLabel(desc, i).size());
        layout.buttons.push_back(CellRect{top + height - 2, col, 1, w});
        col += w + 2;
    }
    return layout;
}

void WindowSystem::PaintBox(const OpenBox& box) {
    const BoxSpec& desc = *box.desc;
    BoxLayout layout = LayoutBox(desc);
    const CellRect& r = layout.box;
    // The shadow: one cell right of and below the box, black as a window's.
    CellRect shade{r.row + 1, r.col + 1, r.rows, r.cols};
    Canvas shadow(frame_, shade.row, shade.col, shade);
    // Drawn before the box, which then covers all of it but the right column and the bottom row.
    shadow.Fill(0, 0, shade.rows, shade.cols, kShadowAttr);
    Canvas c(frame_, r.row, r.col, r);
    c.Fill(0, 0, r.rows, r.cols, kBoxAttr);
    FrameLines(c, r.rows, r.cols, true, arm::Double, kBoxAttr);
    c.Fill(0, 0, 1, r.cols, kCaptionAttr);
    c.Text(0, (r.cols - int(desc.title.size())) / 2, desc.title, kCaptionAttr);
    std::vector<std::string_view> lines = BoxLines(desc.text);
    for (size_t i = 0; i < lines.size(); ++i) c.Text(2 + int(i), 2, lines[i], kBoxAttr);
    for (size_t i = 0; i < desc.buttons.size(); ++i) {
        const CellRect& b = layout.buttons[i];
        c.Text(b.row - r.row, b.col - r.col, ButtonLabel(desc, i),
               int(i) == box.focus ? kFocusAttr : kBoxAttr);
    }
}

int WindowSystem::BoxButtonAt(const BoxSpec& desc, Hwnd h, LParam clientPoint) const {
    Rect client = ClientRect(h);
    // The click is relative to the window's client area, while the layout counts cells of the
    // screen, so the client corner is added back. The gaps between buttons belong to none and give
    // -1.
    int x = client.x + PointX(clientPoint), y = client.y + PointY(clientPoint);
    int row = FloorDiv(y, kCellHeight), col = FloorDiv(x, kCellWidth);
    BoxLayout layout = LayoutBox(desc);
    for (size_t i = 0; i < layout.buttons.size(); ++i)
        if (layout.buttons[i].Contains(row, col)) return int(i);
    return -1;
}

// --- Timed waits -------------------------------------------------------------------

namespace {
void (*gWaitService)(void*) = nullptr;
void* gWaitContext = nullptr;
}  // namespace

// One service for the whole process; a new one replaces the last, and null turns it off. The
// context is handed back as given and must stay valid while the service is set.
void SetInputWaitService(void (*serve)(void*), void* context) {
    gWaitService = serve;
    gWaitContext = context;
}

void ServeInputWait() {
    if (gWaitService) gWaitService(gWaitContext);
}

int64_t Backend::NowMs() const {
    using namespace std::chrono;
    // This is the wall clock, so it can jump when the system time is changed.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t WindowSystem::NowMs() const {
    // The backend's clock comes first, so deadlines for WaitMessageUntil must be taken from this
    // method and not from another clock.
    if (backend_) return backend_->NowMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Returns true as soon as a message or a quit is pending, and leaves it for GetMessage or
// PeekMessage to fetch. False means the deadline has passed, or that there is no backend to wait
// on.
bool WindowSystem::WaitMessageUntil(int64_t deadline) {
    while (queue_.empty() && !quitPending_) {
        // Worked out again on each round, since input that queues nothing must not extend the
        // wait.
        int64_t left = deadline - NowMs();
        if (left <= 0 || !backend_) return false;
        Present();
        // The limit of 2^30 ms, about 12 days, keeps the time within an int; a longer wait simply
        // goes round the loop again.
        if (auto e = backend_->PollInputFor(int(std::min<int64_t>(left, 1 << 30)))) Feed(*e);
    }
    return true;
}

// --- The tracking frame ---------------------------------------------------------------

void WindowSystem::SetTrackingFrame(CellRect cells, bool dotted) {
    // A rectangle without rows or columns switches the frame off, as PaintTrackingFrame then draws
    // nothing.
    tracking_ = cells;
    trackingDotted_ = dotted;
    dirty_ = true;
}

void WindowSystem::PaintTrackingFrame() {
    const CellRect& t = tracking_;
    if (t.rows <= 0 || t.cols <= 0) return;
    auto invert = [this](int r, int c) {
        if (!frame_.Inside(r, c)) return;
        Cell& cell = frame_.At(r, c);
        // Swaps foreground and background: 0x1F becomes 0xF1. Doing it twice restores the cell, so
        // no cell may be visited twice in one pass.
        cell.attr = uint8_t((cell.attr << 4) | (cell.attr >> 4));
    };
    int bottom = t.row + t.rows - 1, right = t.col + t.cols - 1;
    // A dotted line shows every other cell; a frame its whole outline.
    for (int c = t.col; c <= right; ++c)
        if (!trackingDotted_ || (c - t.col) % 2 == 0) {
            invert(t.row, c);
            // In a frame one row high, top and bottom are the same cells, and a second pass would
            // undo the first.
            if (bottom != t.row) invert(bottom, c);
        }
    // The corners were done with the top and bottom lines, so the sides leave out the first and
    // last row.
    for (int r = t.row + 1; r < bottom; ++r)
        if (!trackingDotted_ || (r - t.row) % 2 == 0) {
            invert(r, t.col);
            if (right != t.col) invert(r, right);
        }
}

// --- Atoms -------------------------------------------------------------------

uint16_t WindowSystem::AddAtom(std::string_view name) {
    std::string key = Upper(name);
    auto it = atoms_.find(key);
    if (it != atoms_.end()) {
        // Each further AddAtom of a name, in whatever case, returns the same number and needs its
        // own DeleteAtom.
        ++it->second.uses;
        return it->second.id;
    }
    uint16_t id = nextAtom_++;
    atoms_.emplace(key, Atom{id, 1});
    return id;
}

uint16_t WindowSystem::FindAtom(std::string_view name) const {
    auto it = atoms_.find(Upper(name));
    // 0 means that the name is not known.
    return it == atoms_.end() ? 0 : it->second.id;
}

bool WindowSystem::DeleteAtom(uint16_t atom) {
    for (auto it = atoms_.begin(); it != atoms_.end(); ++it)
        if (it->second.id == atom) {
            // An atom added twice survives the first deletion and goes with the second. Erasing
            // invalidates the iterator, so the loop has to end here.
            if (--it->second.uses == 0) atoms_.erase(it);
            return true;
        }
    return false;
}

}  // namespace vel::platform
