/*
 * Runs message boxes on top of a WindowSystem, either blocking in a private message loop until a
 * button is chosen or staying up while the caller polls for a press. Both kinds push an OpenBox
 * record that points at the box's description and carries the focused index, and pop it when the
 * box ends, so the description must outlive that record. The blocking kind asks the back end for
 * an answer first and reads messages only if there is none. Button captions and script names come
 * from one table indexed by the enum value.
 */
#include "platform/message_box.h"

#include <algorithm>
#include <cctype>

#include "platform/backend.h"
#include "platform/window_system.h"

namespace vel::platform {
namespace {

struct ButtonInfo {
    BoxButton button;
    std::string_view caption;
    std::string_view name;
};
// clang-format off
constexpr ButtonInfo kButtons[] = {
    {BoxButton::Ok,     "OK",          "OK"},
    {BoxButton::Cancel, "Abbrechen",   "Cancel"},
    {BoxButton::Abort,  "Abbrechen",   "Abort"},
    {BoxButton::Retry,  "Wiederholen", "Retry"},
    {BoxButton::Ignore, "Ignorieren",  "Ignore"},
    {BoxButton::Yes,    "Ja",          "Yes"},
    {BoxButton::No,     "Nein",        "No"},
};
// clang-format on

const ButtonInfo& Info(BoxButton b) {
    // The enum value is the index, so the rows of kButtons must stay in the order of BoxButton.
    // The assertion below checks only the row count (No is 6, the table has 7 rows), not the
    // order.
    return kButtons[int(b)];
}
static_assert(int(BoxButton::No) == std::size(kButtons) - 1);

bool SameLetter(char a, char b) {
    // toupper is undefined for negative values other than EOF, so code-page bytes above 127 must
    // go through unsigned char first.
    return std::toupper(static_cast<unsigned char>(a)) ==
           std::toupper(static_cast<unsigned char>(b));
}

int IndexOf(const BoxSpec& s, BoxButton b) {
    auto it = std::find(s.buttons.begin(), s.buttons.end(), b);
    return it == s.buttons.end() ? -1 : int(it - s.buttons.begin());
}

// Keeps the box on screen for exactly as long as its loop runs, also when a
// dispatched message unwinds through it.
class BoxGuard {
  public:
    BoxGuard(WindowSystem& ws, WindowSystem::OpenBox* box) : ws_(ws), box_(box) { ws.PushBox(box); }
    ~BoxGuard() { ws_.PopBox(box_); }
    BoxGuard(const BoxGuard&) = delete;
    BoxGuard& operator=(const BoxGuard&) = delete;

  private:
    WindowSystem& ws_;
    WindowSystem::OpenBox* box_;
};

}  // namespace

std::string_view ButtonCaption(BoxButton b) {
    return Info(b).caption;
}

// An entry in captions wins over the button's own caption, and an index past both lists gives an
// empty view. The view may point into desc, so it must not outlive it.
std::string_view CaptionOf(const BoxSpec& desc, size_t i) {
    if (i < desc.captions.size()) return desc.captions[i];
    return i < desc.buttons.size() ? ButtonCaption(desc.buttons[i]) : std::string_view();
}

struct ModelessBox::Open {
    WindowSystem::OpenBox box;
};

ModelessBox::ModelessBox(WindowSystem& ws, BoxSpec desc) : ws_(ws), desc_(std::move(desc)) {
    if (desc_.buttons.empty()) desc_.buttons = {BoxButton::Cancel};
    // The record keeps the address of the member desc_, which is one reason the class can't be
    // copied. An empty button list has to be filled before this point, as the box is presented
    // right after.
    open_ = std::make_unique<Open>(Open{{&desc_, 0}});
    ws_.PushBox(&open_->box);
    ws_.Present(true);
}

ModelessBox::~ModelessBox() {
    // The next frame shows the screen without it.
    ws_.PopBox(&open_->box);
}

// Peeks at the front message and removes it only once it is known to be the box's, so the first
// foreign message ends the poll and stays queued. Mouse moves and key releases are discarded to
// reach what lies behind them.
bool ModelessBox::Pressed() {
    Msg m;
    while (ws_.PeekMessage(m, false)) {
        switch (m.message) {
            case wm::KeyDown:
                if (int(m.wParam) != vk::Escape) return false;
                ws_.PeekMessage(m, true);
                // Its character, if one follows, goes with it.
                if (ws_.PeekMessage(m, false) && m.message == wm::Char && m.wParam == 27)
                    ws_.PeekMessage(m, true);
                return true;
            case wm::LButtonDown:
            case wm::LButtonDblClk:
                // pressed_ is a member because the press and the release may arrive in different
                // calls.
                pressed_ = ws_.BoxButtonAt(desc_, m.hwnd, m.lParam);
                if (pressed_ < 0) return false;
                ws_.PeekMessage(m, true);
                break;
            case wm::LButtonUp: {
                int at = ws_.BoxButtonAt(desc_, m.hwnd, m.lParam);
                bool press = pressed_ >= 0 && at == pressed_;
                // A release without a press on this box belongs to the program and stays queued.
                if (pressed_ < 0) return false;
                ws_.PeekMessage(m, true);
                pressed_ = -1;
                if (press) return true;
                break;
            }
            case wm::MouseMove:
            case wm::KeyUp: ws_.PeekMessage(m, true); break;
            default: return false;
        }
    }
    return false;
}
std::string_view ButtonName(BoxButton b) {
    return Info(b).name;
}

std::optional<BoxButton> ButtonFromName(std::string_view name) {
    // Case is ignored but the length must match: "cancel" gives Cancel, "can" gives nullopt.
    // Testing the size first also keeps std::equal from reading past the table's name.
    for (const ButtonInfo& i : kButtons)
        if (name.size() == i.name.size() &&
            std::equal(name.begin(), name.end(), i.name.begin(), SameLetter))
            return i.button;
    return std::nullopt;
}

BoxButton MessageBox(WindowSystem& ws, const BoxSpec& request) {
    BoxSpec desc = request;
    if (desc.buttons.empty()) desc.buttons = {BoxButton::Ok};
    const int count = int(desc.buttons.size());
    // An out-of-range default is pulled to the nearest button: with two buttons, 5 becomes 1 and
    // -1 becomes 0.
    const int fallback = std::clamp(desc.defaultButton, 0, count - 1);
    WindowSystem::OpenBox box{&desc, fallback};
    // Declared after desc and box so that it is destroyed first, taking the record off the window
    // system while both still exist.
    BoxGuard guard(ws, &box);
    ws.Present(true);

    // An answer naming a button the box lacks is replaced by the default, so the caller gets only
    // buttons from the list.
    if (Backend* b = ws.GetBackend())
        if (auto answer = b->AnswerBox(desc))
            return IndexOf(desc, *answer) >= 0 ? *answer : desc.buttons[fallback];

    int pressed = -1;  // the button the left mouse button went down on
    for (;;) {
        Msg m;
        if (!ws.GetMessage(m)) {
            // Leave the quit message for the loop that owns the program.
            ws.PostQuitMessage(int(m.wParam));
            return desc.buttons[fallback];
        }
        switch (m.message) {
            case wm::KeyDown:
                switch (int(m.wParam)) {
                    // Adding count before the modulo keeps the index from going negative: with
                    // three buttons, Left from 0 gives (0 + 3 - 1) % 3 = 2.
                    case vk::Left: box.focus = (box.focus + count - 1) % count; break;
                    case vk::Right: box.focus = (box.focus + 1) % count; break;
                    case vk::Tab:
                        box.focus = (m.lParam & mod::Shift) ? (box.focus + count - 1) % count
                                                            : (box.focus + 1) % count;
                        break;
                    case vk::Return:
                    case vk::Space: return desc.buttons[box.focus];
                    case vk::Escape:
                        // Cancel is tried before No; a box with neither ignores Esc and stays
                        // open.
                        for (BoxButton b : {BoxButton::Cancel, BoxButton::No})
                            if (IndexOf(desc, b) >= 0) return b;
                        break;
                    default:
                        // 'N' takes No through "Nein". When captions share a letter, as Cancel and
                        // Abort do, the earlier button in the list wins.
                        if (m.wParam >= 'A' && m.wParam <= 'Z')
                            for (BoxButton b : desc.buttons)
                                if (SameLetter(ButtonCaption(b)[0], char(m.wParam))) return b;
                        break;
                }
                ws.Invalidate();
                break;
            case wm::Char:
                for (BoxButton b : desc.buttons)
                    if (SameLetter(ButtonCaption(b)[0], char(m.wParam))) return b;
                break;
            case wm::SysKeyDown:
                // Alt+F4 closes a box that can be cancelled.
                if (int(m.wParam) == vk::F(4))
                    for (BoxButton b : {BoxButton::Cancel, BoxButton::No})
                        if (IndexOf(desc, b) >= 0) return b;
                break;
            // A click on a button: pressed there, released there.
            case wm::LButtonDown:
            case wm::LButtonDblClk:
                // A press off the buttons gives a negative index, which leaves the focus alone and
                // makes the following release do nothing.
                pressed = ws.BoxButtonAt(desc, m.hwnd, m.lParam);
                if (pressed >= 0) box.focus = pressed;
                ws.Invalidate();
                break;
            case wm::LButtonUp:
                if (pressed >= 0 && ws.BoxButtonAt(desc, m.hwnd, m.lParam) == pressed)
                    return desc.buttons[pressed];
                pressed = -1;
                break;
            // Swallowed here, so the windows under the box don't get this input while it is open.
            case wm::MouseMove:
            case wm::MouseWheel:
            case wm::RButtonDown:
            case wm::RButtonUp:
            case wm::KeyUp:
            case wm::SysKeyUp: break;
            // Other messages still reach their windows, so the program's windows keep working
            // behind the box.
            default: ws.DispatchMessage(m); break;
        }
    }
}

}  // namespace vel::platform
