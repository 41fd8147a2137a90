/*
 * Gives a program extra consoles by pairing each one with a window over the main window. The
 * statement handlers near the end take their arguments from the runtime's stack and registers,
 * reach the table through HostOf, and turn a false result of Activate, ActivateSlot, Release or
 * Move into error 128. Consoles are switched through MakeCurrent or MakeMainCurrent, which set the
 * shared current console, the console window handle and the focus together. stack_ keeps the order
 * of activation, and Destroy uses it to pick the successor.
 */
#include "host/text_windows.h"

#include <algorithm>

#include "exec/builtins.h"
#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "host/runtime_host.h"
#include "lang/int_cast.h"
#include "lang/lexer.h"
#include "lang/set_switches.h"

namespace vel {

using namespace platform;

namespace {

std::string UpperName(std::string_view name) {
    // Cut first, trimmed after: leading blanks count towards the 39 characters, so 3 blanks before
    // a 39-character name cost it its last 3. A second pass changes nothing, so Activate and
    // Release may hand their result to Find.
    std::string n(name.substr(0, std::min(name.size(), kTextWindowNameLength)));
    while (!n.empty() && n.back() == ' ') n.pop_back();
    while (!n.empty() && n.front() == ' ') n.erase(n.begin());
    for (char& c : n) c = UpperCp1252(c);
    return n;
}

bool IsMainName(std::string_view upper) {
    return upper == "CONSOLE" || upper == "COMMAND";
}

// A framed window ends half a cell short, so that its last row and column
// show the frame rather than its client area.
Rect FramedRect(Rect r, uint32_t s) {
    // With cells of 8 x 16 pixels, a framed rectangle of 160 x 64 becomes 156 x 56; type 6, which
    // gets no frame bit, keeps its full size.
    if (!(s & (style::Caption | style::Border | style::ThickFrame | style::DlgFrame))) return r;
    return Rect{r.x, r.y, r.width - kCellWidth / 2, r.height - kCellHeight / 2};
}

// The shadow lies one cell right of and below its window: the smallest
// offset that the cells of the frame can show.
Rect ShadowRect(Rect r) {
    return Rect{r.x + kCellWidth, r.y + kCellHeight, r.width, r.height};
}

}  // namespace

uint32_t TextWindowStyle(int type, uint16_t options) {
    using namespace style;
    if (type == 0 || type == -1 || type < -3) type = 3;
    uint32_t s = Popup | Visible | ClipSiblings;
    if (options & winopt::Child) s = Child | Visible | ClipSiblings;
    // Types 1 to 3 accept the sizing frame and system menu options, type 4 only in its alternate
    // form. Type 3 with options 0x30 ends with Caption, ThickFrame and SysMenu; type 5 ignores
    // both bits.
    bool framedOptions = type >= 1 && type <= 3;
    switch (type) {
        case 1: s |= (options & winopt::Alternate) ? Border : Border | Caption; break;
        case 2: s |= Border | Caption; break;
        case 3: s |= Caption; break;
        case 4:
            if (options & winopt::Alternate) {
                s |= DlgFrame | Caption;
                framedOptions = true;
            } else {
                s |= DlgFrame;
            }
            break;
        case 5: s |= Border; break;
        case 6:
        case 15: break;
        case -2: s |= Caption | SysMenu | ThickFrame | VScroll | HScroll; break;
        case -3: s |= Caption | SysMenu | ThickFrame; break;
        default: s |= DlgFrame; break;
    }
    if (framedOptions) {
        if (options & winopt::SizingFrame) s |= ThickFrame;
        if (options & winopt::SystemMenu) s |= SysMenu;
        if (type == 1) {
            if (options & winopt::VerticalScroll) s |= VScroll;
            if (options & winopt::HorizontalScroll) s |= HScroll;
            if (options & winopt::MaximizeBox) s |= MaximizeBox;
            if (options & winopt::MinimizeBox) s |= MinimizeBox;
        }
    }
    return s;
}

bool TextWindowRectValid(int top, int left, int bottom, int right) {
    // Any accepted rectangle has bottom - top and right - left of at least 1, which Define uses as
    // the buffer size. With top 40, bottom may be 41 to 80.
    return top >= -4 && top <= 40 && left >= -4 && left <= 200 && bottom >= top + 1 &&
           bottom <= top + 40 && right >= left + 1 && right <= left + 500;
}

// --- The table -------------------------------------------------------------------

TextWindow* TextWindows::Find(std::string_view name) {
    std::string upper = UpperName(name);
    // Free slots have an empty name, so an empty argument would match one of them if it were not
    // turned away here.
    if (upper.empty()) return nullptr;
    for (TextWindow& w : slots_)
        if (w.name == upper) return &w;
    return nullptr;
}

TextWindow* TextWindows::FindWindow(Hwnd h) {
    // While Define is inside CreateWindow, its record already has a name but still window 0; a
    // zero handle must not find it.
    if (!h) return nullptr;
    for (TextWindow& w : slots_)
        if (!w.name.empty() && w.window == h) return &w;
    return nullptr;
}

Console* TextWindows::ConsoleOf(Hwnd h) {
    TextWindow* w = FindWindow(h);
    return w ? &w->console : nullptr;
}

std::string TextWindows::CurrentName() const {
    for (const TextWindow& w : slots_)
        if (!w.name.empty() && host_.console.current == &w.console) return w.name;
    return "CONSOLE";
}

// The screen rectangle that covers the main console's cells top..bottom,
// left..right.
Rect TextWindows::PixelRect(int top, int left, int bottom, int right) const {
    const Console& main = host_.mainConsole;
    // Both ends count, hence the + 1. With 8 x 16 cells, top 2, left 10, bottom 5 and right 29
    // give an offset of 84, 36 from the client corner and a size of 160 x 64.
    Rect client = host_.ws.ClientRect(host_.mw.main);
    return Rect{client.x + 4 + left * main.charWidth, client.y + 4 + top * main.lineHeight,
                (right - left + 1) * main.charWidth, (bottom - top + 1) * main.lineHeight};
}

bool TextWindows::Define(std::string_view name, int top, int left, int bottom, int right, int type,
                         uint16_t options) {
    if (!TextWindowRectValid(top, left, bottom, right)) RaiseError(host_.rt, 89);
    if (Find(name)) return Activate(name);
    std::string upper = UpperName(name);
    // Activate makes the main console current for its two names and returns false for an empty
    // one, so none of these takes a slot.
    if (upper.empty() || IsMainName(upper)) return Activate(name);
    auto free = std::find_if(slots_.begin(), slots_.end(),
                             [](const TextWindow& w) { return w.name.empty(); });
    if (free == slots_.end()) return false;
    TextWindow& w = *free;
    const Console& main = host_.mainConsole;
    if (type == 0 || type == -1 || type < -3) type = 3;
    // Type 15 fills the screen and types -2 and -3 the main window's client area; there the
    // coordinates only set the buffer size, not the place.
    Rect place = type == 15 ? Rect{0, 0, host_.ws.ScreenWidth(), host_.ws.ScreenHeight()}
                 : type == -2 || type == -3 ? host_.ws.ClientRect(host_.mw.main)
                                            : FramedRect(PixelRect(top, left, bottom, right),
                                                         TextWindowStyle(type, options));

    w = TextWindow{};
    w.slot = int(free - slots_.begin());
    w.name = upper;
    w.top = top;
    w.left = left;
    w.bottom = bottom;
    w.right = right;
    w.type = type;
    w.options = options;
    if (options & winopt::Shadow) {
        CreateParams shadow;
        shadow.className = host_.classes.background;
        shadow.style = style::Popup | style::Visible;
        shadow.rect = ShadowRect(place);
        shadow.owner = host_.mw.main;
        w.shadow = host_.ws.CreateWindow(shadow);
    }
    CreateParams p;
    p.className = host_.classes.main;
    p.title = upper;
    p.style = TextWindowStyle(type, options);
    p.rect = place;
    p.owner = host_.mw.main;
    p.context = &host_;
    w.window = host_.ws.CreateWindow(p);
    // The slot is not on stack_ yet and the current console is unchanged, so removing the shadow
    // and resetting the record undoes everything.
    if (!w.window) {
        if (w.shadow) host_.ws.DestroyWindow(w.shadow);
        w = TextWindow{};
        return false;
    }
    // At most 50 rows and 120 columns are kept, never fewer than show.
    Rect client = host_.ws.ClientRect(w.window);
    // The first console only lets SizeConsole work out how many rows and columns the client area
    // shows; the second is built with those counts. The rectangle check already limits the rows to
    // 40, so only the cap of 120 can take effect: left 0 and right 200 ask for 120 columns.
    w.console = CreateConsole(std::min(bottom - top, 50), std::min(right - left, 120), 0, 0,
                              main.lineHeight, main.charWidth, host_.console.attr.standard);
    SizeConsole(w.console, client.width, client.height);
    w.console = CreateConsole(std::min(bottom - top, 50), std::min(right - left, 120),
                              w.console.visibleRows, w.console.visibleColumns, main.lineHeight,
                              main.charWidth, host_.console.attr.standard);
    w.console.window = w.window;
    // The frames are composited from the cells alone: a window without a
    // cell buffer would show nothing at all, so every window keeps one.
    w.console.options = uint16_t(kConsoleOrdinary | (options & 0xF000));
    stack_.push_back(w.slot);
    MakeCurrent(w);
    ConsoleClear(host_.console, host_.console.attr.standard);
    return true;
}

void TextWindows::MakeCurrent(TextWindow& w) {
    // Moves the slot to the top without a duplicate: a stack of 0, 1, 2 becomes 0, 2, 1 when slot
    // 1 is activated.
    std::erase(stack_, w.slot);
    stack_.push_back(w.slot);
    // The shadow is raised first, or it would end up covering its own window.
    if (w.shadow) host_.ws.BringToTop(w.shadow);
    host_.ws.BringToTop(w.window);
    if (host_.ws.IsIconic(w.window)) host_.ws.ShowWindow(w.window, Show::Restore);
    host_.console.current = &w.console;
    host_.mw.console = w.window;
    host_.ws.SetFocus(w.window);
    host_.ws.Invalidate();
}

void TextWindows::MakeMainCurrent() {
    // stack_ is left as it is, so the order of the windows survives a visit to the main console.
    host_.console.current = &host_.mainConsole;
    host_.mw.console = host_.mw.main;
    host_.ws.SetFocus(host_.mw.main);
    host_.ws.Invalidate();
}

bool TextWindows::Activate(std::string_view name) {
    std::string upper = UpperName(name);
    if (IsMainName(upper)) {
        MakeMainCurrent();
        return true;
    }
    TextWindow* w = Find(upper);
    if (!w) return false;
    MakeCurrent(*w);
    return true;
}

bool TextWindows::ActivateSlot(int slot) {
    if (slot < 0 || slot >= kTextWindowSlots || slots_[size_t(slot)].name.empty()) return false;
    MakeCurrent(slots_[size_t(slot)]);
    return true;
}

void TextWindows::Destroy(TextWindow& w) {
    bool wasCurrent = host_.console.current == &w.console;
    // Has to come before the record is reset: the default slot is 0, and erasing that could drop
    // another window from the stack.
    std::erase(stack_, w.slot);
    Hwnd window = w.window, shadow = w.shadow;
    // The record goes first: the window's last messages find no console.
    w = TextWindow{};
    if (wasCurrent) host_.console.current = nullptr;
    if (host_.ws.IsWindow(window)) host_.ws.DestroyWindow(window);
    if (host_.ws.IsWindow(shadow)) host_.ws.DestroyWindow(shadow);
    // The successor is the top of the stack: with 0, 2 left after the erase, slot 2. Releasing a
    // window that was not current leaves the current console alone.
    if (wasCurrent || !host_.console.current) {
        if (stack_.empty())
            MakeMainCurrent();
        else
            MakeCurrent(slots_[size_t(stack_.back())]);
    }
}

bool TextWindows::Release(std::string_view name) {
    std::string upper = UpperName(name);
    if (upper == "COMMAND") RaiseError(host_.rt, 182);
    if (upper == "CONSOLE") {
        // The main window is not destroyed; returning true keeps ReleaseWindow from raising an
        // error. ShowMainWindow restores it.
        host_.ws.ShowWindow(host_.mw.main, Show::Minimize);
        return true;
    }
    TextWindow* w = Find(upper);
    if (!w) return false;
    Destroy(*w);
    return true;
}

void TextWindows::ReleaseAll() {
    for (TextWindow& w : slots_)
        if (!w.name.empty()) Destroy(w);
}

bool TextWindows::Move(std::string_view name, int top, int left, bool resize, int bottom, int right,
                       bool pixels) {
    TextWindow* w = Find(name);
    if (!w) return false;
    const Console& c = w->console;
    // Cells are measured by the window's own console, not the main one. From here on the values
    // are pixels: with lines of 16, top 3 becomes 48.
    if (!pixels) {
        top *= c.lineHeight;
        bottom *= c.lineHeight;
        left *= c.charWidth;
        right *= c.charWidth;
    }
    WindowSystem& ws = host_.ws;
    Rect now = ws.WindowRect(w->window);
    Rect place;
    if (!resize) {
        // Without resizing, top and left are distances from the present position, so negative
        // values move the window up or left.
        place = Rect{now.x + left, now.y + top, now.width, now.height};
    } else {
        // When resizing, they are a position in the main client area; a negative one changes
        // nothing but counts as done, so no error follows.
        if (top < 0 || left < 0) return true;
        // No larger than the cell buffer.
        bottom = std::min(bottom, top + c.bufferRows * c.lineHeight);
        right = std::min(right, left + c.bufferColumns * c.charWidth);
        Rect client = ws.ClientRect(host_.mw.main);
        uint32_t s = ws.Style(w->window);
        const SystemMetrics& m = ws.Metrics();
        // Adds to the text height what the style needs: 10 lines of 16 pixels and a caption height
        // of 20 make 180, and 164 without a caption.
        int height = bottom - top + ((s & style::Caption) ? m.captionHeight : 4);
        if (s & style::HScroll) height += m.scrollBarHeight;
        if (s & style::ThickFrame) height += 2 * m.frameHeight;
        place = Rect{client.x + 4 + left, client.y + 4 + top, right - left + 4, height};
    }
    bool grows = place.width > now.width || place.height > now.height;
    ws.MoveWindow(w->window, place);
    if (w->shadow) ws.MoveWindow(w->shadow, ShadowRect(place));
    if (grows) ws.Invalidate();
    return true;
}

void TextWindows::Show(std::string_view name, int command) {
    TextWindow* w = Find(name);
    if (!w) return;
    if (command == 1) {
        // MakeCurrent restores a minimised window but does not show a hidden one or a hidden
        // shadow, so that is done here first.
        if (!host_.ws.IsVisible(w->window) || host_.ws.IsIconic(w->window)) {
            host_.ws.ShowWindow(w->window, Show::Restore);
            if (w->shadow) host_.ws.ShowWindow(w->shadow, Show::Normal);
        }
        MakeCurrent(*w);
        return;
    }
    // Done before the window is hidden or minimised, so that neither the current console nor the
    // focus stays with it.
    MakeMainCurrent();
    // The show commands of the window system: 0 hides, 2, 6 and 7 minimise.
    platform::Show how = command == 0                                   ? platform::Show::Hide
                         : command == 2 || command == 6 || command == 7 ? platform::Show::Minimize
                                                                        : platform::Show::Normal;
    host_.ws.ShowWindow(w->window, how);
    if (w->shadow)
        host_.ws.ShowWindow(w->shadow, how == platform::Show::Normal ? platform::Show::Normal
                                                                     : platform::Show::Hide);
}

// --- Statements --------------------------------------------------------------------

namespace {

RuntimeHost& HostOf(Runtime& rt) {
    // The cast is unchecked and holds only while rt.console is the RuntimeHost; the handlers below
    // all depend on it.
    return static_cast<RuntimeHost&>(*rt.console);
}

int PopInt(Runtime& rt) {
    // The 16-bit range keeps the multiplications by cell size in Move within an int: 32767 lines
    // of 16 pixels make 524272.
    return SaturateTo<int16_t>(PopNumberAsDouble(rt));
}

// Op 179: the name in text argument 1, top, left, bottom and right on the
// stack; modifier 1 the type (0: the default window type), modifier 2 the options.
int DefineWindow(Runtime& rt) {
    // The declarators are evaluated left to right, so the values come off in the reverse of the
    // order they were pushed.
    int right = PopInt(rt), bottom = PopInt(rt), left = PopInt(rt), top = PopInt(rt);
    int type = rt.reg.mod1 ? rt.reg.mod1 : rt.sets.Get(setopt::WindowType);
    HostOf(rt).windows.Define(rt.reg.text1, top, left, bottom, right, type, uint16_t(rt.reg.mod2));
    return kContinue;
}

// Op 180: by the slot number popped when modifier 2 is 1, else by the name.
int ActivateWindow(Runtime& rt) {
    TextWindows& w = HostOf(rt).windows;
    // Only the slot form takes a value off the stack; slots count from 0.
    bool done = rt.reg.mod2 == 1 ? w.ActivateSlot(PopInt(rt)) : w.Activate(rt.reg.text1);
    if (!done) RaiseError(rt, 128);
    return kContinue;
}

// Op 181.
int ReleaseWindow(Runtime& rt) {
    if (!HostOf(rt).windows.Release(rt.reg.text1)) RaiseError(rt, 128);
    return kContinue;
}

// 165/33: top and left, and with modifier 2 bit 0x01 bottom and right.
int MoveWindow(Runtime& rt) {
    bool resize = rt.reg.mod2 & 0x01;
    int bottom = 0, right = 0;
    // These two lie above left and top on the stack and must come off first. Modifier 3 resizes in
    // pixels, 1 in cells.
    if (resize) right = PopInt(rt), bottom = PopInt(rt);
    int left = PopInt(rt), top = PopInt(rt);
    if (!HostOf(rt).windows.Move(rt.reg.text1, top, left, resize, bottom, right,
                                 rt.reg.mod2 & 0x02))
        RaiseError(rt, 128);
    return kContinue;
}

// 165/51: the name popped, modifier 2 the show command.
int ShowWindow(Runtime& rt) {
    std::string name = PopAsText(rt);
    HostOf(rt).windows.Show(name, rt.reg.mod2);
    return kContinue;
}

// WINDOW(): the current console's name, at most 20 characters.
void FnWindow(Runtime& rt) {
    PushTextCopy(rt, HostOf(rt).windows.CurrentName().substr(0, 20));
}
// WROW() and WLENGTH(): the visible rows; WCOL() and WWIDTH(): the columns.
void FnWindowRows(Runtime& rt) {
    const Console* c = HostOf(rt).console.current;
    PushInteger(rt, c ? c->visibleRows : 0);
}
void FnWindowColumns(Runtime& rt) {
    const Console* c = HostOf(rt).console.current;
    PushInteger(rt, c ? c->visibleColumns : 0);
}

constexpr RoutineRow kWindowRoutines[] = {
    {216, FnWindowRows},     // WROW
    {217, FnWindowColumns},  // WCOL
    {218, FnWindowRows},     // WLENGTH
    {219, FnWindowColumns},  // WWIDTH
    {220, FnWindow},         // WINDOW
};

// 165/24: the main window in its normal state.
int ShowMainWindow(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    host.ws.ShowWindow(host.mw.main, platform::Show::Restore);
    return kContinue;
}

// clang-format off
constexpr StatementRow kWindowStatements[] = {
    {179, DefineWindow},
    {180, ActivateWindow},
    {181, ReleaseWindow},
};
// clang-format on

}  // namespace

std::span<const RoutineRow> WindowRoutines() {
    return kWindowRoutines;
}

void RegisterTextWindowStatements(StatementTable& table) {
    // Ops 179 to 181 have rows of their own; the three handlers below share op 165, and the number
    // given here selects among them.
    table.Register(kWindowStatements);
    table.RegisterMultiPurpose(24, ShowMainWindow);
    table.RegisterMultiPurpose(33, MoveWindow);
    table.RegisterMultiPurpose(51, ShowWindow);
}

}  // namespace vel
