// Menus of the window system: menu bars and their popups, drawn on the menu
// row of a window and under it, worked with F10, Alt+letter, the arrows,
// Enter, Esc and the mouse. Choosing a command posts wm::Command with its id
// to the window; opening a popup sends wm::InitMenu with the popup first.
#include <algorithm>
#include <cctype>

#include "platform/backend.h"
#include "platform/window_internal.h"
#include "platform/window_system.h"

namespace vel::platform {

namespace {

// Bar and popup: black on grey; the highlight white on blue; greyed entries
// dark grey; the mnemonic red (yellow in the highlight).
constexpr uint8_t kMenuAttr = 0x70, kHighlightAttr = 0x1F, kGreyedAttr = 0x78, kMnemonicAttr = 0x74,
                  kHighlightMnemonicAttr = 0x1E;

// The unsigned parameter keeps codes above 127 in the range toupper accepts; a negative char would
// be undefined there.
uint8_t Fold(uint8_t c) {
    return uint8_t(std::toupper(c));
}

// The text shown: without the help mark and with "&" taken out ("&&" is one "&").
struct Label {
    // The hint is the part behind the tab, which popups show at the right edge.
    std::string text, hint;
    int mnemonic = -1;  // index into text
};

// Splits the raw text at its first tab and then strips the marks. "Save && E&xit\tAlt+X" gives the
// text "Save & Exit", the hint "Alt+X" and the mnemonic 8, the index of the "x" in the stripped
// text. Only the first marked letter counts, and a single "&" at the very end stays as a
// character.
Label LabelOf(std::string_view raw) {
    Label l;
    if (!raw.empty() && raw.front() == '\b') raw.remove_prefix(1);
    size_t tab = raw.find('\t');
    if (tab != std::string_view::npos) {
        l.hint = std::string(raw.substr(tab + 1));
        raw = raw.substr(0, tab);
    }
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '&' && i + 1 < raw.size()) {
            ++i;
            if (raw[i] != '&' && l.mnemonic < 0) l.mnemonic = int(l.text.size());
        }
        l.text += raw[i];
    }
    return l;
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Fold(uint8_t(x)) == Fold(uint8_t(y));
           });
}

// "#n" (1-based) or a label; -1 when no entry matches.
int FindEntry(const std::vector<MenuItem>& items, std::string_view name) {
    // A lone "#" is too short for a number and is looked up as a label.
    if (name.size() > 1 && name.front() == '#') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') return -1;
            n = n * 10 + (c - '0');
            // Stopping above 1000 keeps a long row of digits from overflowing n.
            if (n > 1000) return -1;
        }
        return n >= 1 && n <= int(items.size()) ? n - 1 : -1;
    }
    for (size_t i = 0; i < items.size(); ++i)
        if (!(items[i].flags & mf::Separator) && SameText(LabelOf(items[i].text).text, name))
            return int(i);
    return -1;
}

// The entry whose mnemonic is the character; -1 when none.
int FindMnemonic(const std::vector<MenuItem>& items, uint8_t ch) {
    // Marked letters are tried over the whole list first, so an entry with the mnemonic wins over
    // an earlier one that merely begins with the letter.
    for (size_t i = 0; i < items.size(); ++i) {
        Label l = LabelOf(items[i].text);
        if (!(items[i].flags & mf::Separator) && l.mnemonic >= 0 &&
            Fold(uint8_t(l.text[size_t(l.mnemonic)])) == Fold(ch))
            return int(i);
    }
    // Without a mnemonic of that letter, the first entry that begins with it.
    for (size_t i = 0; i < items.size(); ++i) {
        Label l = LabelOf(items[i].text);
        if (!(items[i].flags & mf::Separator) && !l.text.empty() &&
            Fold(uint8_t(l.text[0])) == Fold(ch))
            return int(i);
    }
    return -1;
}

// Greyed entries count as selectable: the highlight may rest on them, and the callers refuse to
// choose them.
bool Selectable(const MenuItem& m) {
    return !(m.flags & mf::Separator);
}

// The next selectable entry from `from` in direction step (wrapping); -1 when none.
int NextSelectable(const std::vector<MenuItem>& items, int from, int step) {
    int n = int(items.size());
    for (int k = 1; k <= n; ++k) {
        // The second modulo brings negative results back into range: from 0 with step -1 and n =
        // 4, -1 becomes 3. A start of -1 with step 1 finds the first entry and a start of n with
        // step -1 the last. At k = n the search is back at its start, so a sole selectable entry
        // finds itself.
        int i = ((from + step * k) % n + n) % n;
        if (Selectable(items[size_t(i)])) return i;
    }
    return -1;
}

// Callers pass emphasise as false for greyed entries, so their mnemonic keeps the colour of the
// rest of the label.
void PutLabel(Canvas& c, int r, int col, const Label& l, uint8_t attr, bool emphasise) {
    c.Text(r, col, l.text, attr);
    if (emphasise && l.mnemonic >= 0)
        c.Put(r, col + l.mnemonic, uint8_t(l.text[size_t(l.mnemonic)]),
              attr == kHighlightAttr ? kHighlightMnemonicAttr : kMnemonicAttr);
}

}  // namespace

// --- Menus and their entries ---------------------------------------------------

WindowSystem::Menu* WindowSystem::FindMenu(Hmenu m) const {
    auto it = menus_.find(m);
    return it == menus_.end() ? nullptr : it->second.get();
}

Hmenu WindowSystem::CreateMenu() {
    Hmenu h = nextMenu_++;
    menus_.emplace(h, std::make_unique<Menu>());
    return h;
}

bool WindowSystem::DestroyMenu(Hmenu m) {
    Menu* menu = FindMenu(m);
    if (!menu) return false;
    if (Window* w = Find(menu->window, true); w && w->menu == m) {
        w->menu = 0;
        if (track_.window == w->handle) track_ = {};
    }
    // The popup handles are copied out because the erase below frees the entries. Erasing before
    // the recursion also ends it if a popup leads back to this menu, whose handle is then no
    // longer found.
    std::vector<Hmenu> popups;
    for (const MenuItem& i : menu->items)
        if (i.popup) popups.push_back(i.popup);
    menus_.erase(m);
    for (Hmenu p : popups) DestroyMenu(p);
    dirty_ = true;
    return true;
}

bool WindowSystem::AppendMenu(Hmenu m, const MenuItem& item) {
    Menu* menu = FindMenu(m);
    // A popup has to exist before it is hung into a menu; the Popup flag is then set from the
    // handle, whatever flags the caller gave.
    if (!menu || (item.popup && !FindMenu(item.popup))) return false;
    MenuItem i = item;
    if (i.popup) i.flags |= mf::Popup;
    menu->items.push_back(std::move(i));
    dirty_ = true;
    return true;
}

bool WindowSystem::DeleteMenu(Hmenu m, int position) {
    Menu* menu = FindMenu(m);
    if (!menu || position < 0 || position >= int(menu->items.size())) return false;
    // Read before the erase, since the entry that names the popup is gone afterwards.
    Hmenu popup = menu->items[size_t(position)].popup;
    menu->items.erase(menu->items.begin() + position);
    if (popup) DestroyMenu(popup);
    // The highlight must not point past the entries.
    if (track_.window && FindMenu(GetMenu(track_.window)) == menu) track_ = {};
    dirty_ = true;
    return true;
}

int WindowSystem::MenuItemCount(Hmenu m) const {
    const Menu* menu = FindMenu(m);
    return menu ? int(menu->items.size()) : -1;
}

const MenuItem* WindowSystem::GetMenuItem(Hmenu m, int position) const {
    const Menu* menu = FindMenu(m);
    if (!menu || position < 0 || position >= int(menu->items.size())) return nullptr;
    return &menu->items[size_t(position)];
}

bool WindowSystem::SetMenuItemFlags(Hmenu m, int item, bool byPosition, uint16_t bits, bool on) {
    Menu* menu = FindMenu(m);
    if (!menu) return false;
    auto apply = [&](MenuItem& i) {
        i.flags = on ? uint16_t(i.flags | bits) : uint16_t(i.flags & ~bits);
        dirty_ = true;
        return true;
    };
    // A position addresses this menu alone, while an id is searched through the popups too.
    if (byPosition)
        return item >= 0 && item < int(menu->items.size()) && apply(menu->items[size_t(item)]);
    for (MenuItem& i : menu->items) {
        // The search goes into each popup before the entries that follow it, and the first match
        // wins. An entry with a popup is not compared itself, so its flags can be changed by
        // position only.
        if (i.popup) {
            if (SetMenuItemFlags(i.popup, item, false, bits, on)) return true;
        } else if (!(i.flags & mf::Separator) && i.id == item) {
            return apply(i);
        }
    }
    return false;
}

bool WindowSystem::SetMenu(Hwnd h, Hmenu m) {
    Window* w = Find(h);
    if (!w || (m && !FindMenu(m))) return false;
    // The old menu is detached first, so that setting the same menu again still ends with its
    // window set. The old menu is not destroyed and can be attached again through its handle.
    if (Menu* old = FindMenu(w->menu)) old->window = 0;
    w->menu = m;
    if (Menu* menu = FindMenu(m)) menu->window = h;
    // The tracked pad and item are indexes into the previous menu and mean nothing in the new one.
    if (track_.window == h) track_ = {};
    dirty_ = true;
    // A display fitted to the console makes room for the bar, or gives it back.
    if (fitRows_ > 0) FitMainWindow(fitColumns_, fitRows_);
    return true;
}

Hmenu WindowSystem::GetMenu(Hwnd h) const {
    const Window* w = Find(h);
    return w ? w->menu : 0;
}

// --- Layout and painting -------------------------------------------------------

WindowSystem::Window* WindowSystem::MenuWindow() const {
    // Runs from the back of z_ and takes the first window with a usable bar. An empty bar is
    // passed over, so callers can rely on at least one entry; MenuKey divides by that count.
    for (auto it = z_.rbegin(); it != z_.rend(); ++it) {
        const Window& w = **it;
        if (w.menu && w.menuBar && w.visible && !w.iconic && !w.destroying &&
            MenuItemCount(w.menu) > 0)
            return it->get();
    }
    return nullptr;
}

int WindowSystem::MenuBarRow(const Window& w) const {
    // The bar lies directly above the client area. With cells 16 pixels high, a client area at y =
    // 32 and a menu height of 16, the row is 1.
    return std::max(ClientRect(w.handle).y - metrics_.menuHeight, 0) / kCellHeight;
}

// One cell rectangle per bar entry: from the left, the help entries from the right.
std::vector<CellRect> WindowSystem::MenuBarLayout(const Window& w) const {
    std::vector<CellRect> cells;
    const Menu* menu = FindMenu(w.menu);
    if (!menu) return cells;
    int row = MenuBarRow(w);
    // One column is left free at each side of the window for its border.
    int left = std::max(w.rect.x, 0) / kCellWidth + 1;
    int right = (std::max(w.rect.x, 0) + w.rect.width) / kCellWidth - 1;
    int col = left;
    for (const MenuItem& i : menu->items) {
        // One blank on either side of the label, so "File" takes 6 columns.
        int width = int(LabelOf(i.text).text.size()) + 2;
        cells.push_back(CellRect{row, col, 1, width});
        if (!(i.flags & mf::Help)) col += width;
    }
    // Going backwards keeps several help entries in their order, the last one outermost. With
    // right at 79, a "Help" entry of 6 columns starts at 73. In a narrow window the start stops at
    // col, so that it does not run over the entries placed from the left.
    for (size_t k = menu->items.size(); k-- > 0;) {
        if (!(menu->items[k].flags & mf::Help)) continue;
        right -= cells[k].cols;
        cells[k].col = std::max(right, col);
    }
    return cells;
}

CellRect WindowSystem::PopupLayout(const Window& w, int pad) const {
    const MenuItem* bar = GetMenuItem(w.menu, pad);
    const Menu* popup = bar ? FindMenu(bar->popup) : nullptr;
    if (!popup) return {};
    // The widest text and the widest hint are found separately, so all hints line up in a column
    // of their own. A text of 6 and a hint of 6 give 4 + 6 + 8 + 2 = 20 columns, and 12 without
    // any hint.
    int text = 0, hint = 0;
    for (const MenuItem& i : popup->items) {
        Label l = LabelOf(i.text);
        text = std::max(text, int(l.text.size()));
        hint = std::max(hint, int(l.hint.size()));
    }
    // Border, blank, check mark, blank, text, two blanks and the hint, blank, border.
    int cols = 4 + text + (hint ? 2 + hint : 0) + 2;
    int rows = int(popup->items.size()) + 2;
    CellRect at = MenuBarLayout(w)[size_t(pad)];
    // A popup that would pass the right edge moves left: 20 columns wide under a pad at column 73
    // of an 80-column frame, it starts at 60. One wider than the frame starts at 0.
    int col = std::clamp(at.col, 0, std::max(frame_.cols - cols, 0));
    return CellRect{at.row + 1, col, rows, cols};
}

void WindowSystem::PaintMenuBar(const Window& w) {
    const Menu* menu = FindMenu(w.menu);
    if (!menu || !w.menuBar) return;
    int row = MenuBarRow(w);
    CellRect outer = CellsOf(w.rect);
    // The strip leaves out the first and last column of the window, and the canvas is limited to
    // it.
    CellRect strip{row, outer.col + 1, 1, std::max(outer.cols - 2, 0)};
    Canvas c(frame_, 0, 0, strip);
    c.Fill(row, strip.col, 1, strip.cols, kMenuAttr);
    std::vector<CellRect> cells = MenuBarLayout(w);
    for (size_t k = 0; k < menu->items.size(); ++k) {
        const MenuItem& i = menu->items[k];
        bool lit = track_.window == w.handle && track_.pad == int(k);
        uint8_t attr = lit ? kHighlightAttr : (i.flags & mf::Grayed) ? kGreyedAttr : kMenuAttr;
        c.Fill(row, cells[k].col, 1, cells[k].cols, attr);
        PutLabel(c, row, cells[k].col + 1, LabelOf(i.text), attr, !(i.flags & mf::Grayed));
    }
    // The first bar painted into the frame sets the row, and later ones leave it as it is.
    if (frame_.menuRow < 0) frame_.menuRow = row;
}

void WindowSystem::PaintMenuPopup() {
    Window* w = Find(track_.window);
    if (!w || !track_.open) return;
    const MenuItem* bar = GetMenuItem(w->menu, track_.pad);
    const Menu* popup = bar ? FindMenu(bar->popup) : nullptr;
    if (!popup) return;
    CellRect r = PopupLayout(*w, track_.pad);
    Canvas c(frame_, r.row, r.col, r);
    c.Fill(0, 0, r.rows, r.cols, kMenuAttr);
    c.Box(0, 0, r.rows - 1, r.cols - 1, arm::Light, kMenuAttr);
    // The check mark: a square root sign in the OEM font, a multiplication sign in ANSI.
    uint8_t check = frame_.oemCharset ? 0xFB : 0xD7;
    for (size_t k = 0; k < popup->items.size(); ++k) {
        const MenuItem& i = popup->items[k];
        int row = 1 + int(k);
        if (i.flags & mf::Separator) {
            // Drawn from border to border, unlike the entries, which fill only the columns between
            // them.
            c.Line(row, 0, row, r.cols - 1, arm::Light, kMenuAttr);
            continue;
        }
        bool lit = track_.item == int(k);
        uint8_t attr = lit ? kHighlightAttr : (i.flags & mf::Grayed) ? kGreyedAttr : kMenuAttr;
        // Grey on blue, so that a highlighted entry that cannot be chosen still looks different
        // from one that can.
        if (lit && (i.flags & mf::Grayed)) attr = 0x17;
        c.Fill(row, 1, 1, r.cols - 2, attr);
        if (i.flags & mf::Checked) c.Put(row, 2, check, attr);
        Label l = LabelOf(i.text);
        PutLabel(c, row, 4, l, attr, !(i.flags & mf::Grayed));
        // Right-aligned with one blank before the border: at 20 columns a hint of 6 starts at 12
        // and ends at 17, leaving 18 blank and 19 for the border.
        if (!l.hint.empty()) c.Text(row, r.cols - 2 - int(l.hint.size()), l.hint, attr);
    }
}

// --- Working the menu ------------------------------------------------------------

void WindowSystem::EndMenuTracking() {
    track_ = {};
    dirty_ = true;
}

// Tracking ends first, and the command is only queued, so the window handles it later with the
// menu already closed. Whether the entry is greyed is not checked here; callers do that.
void WindowSystem::ChooseItem(Window& w, const MenuItem& item) {
    Hwnd h = w.handle;
    uint16_t id = item.id;
    EndMenuTracking();
    queue_.push_back(Msg{h, wm::Command, WParam(id), 0});
}

// Works on the window in track_, which the caller must have set. The pad is highlighted in any
// case; its popup opens only when asked for and present.
void WindowSystem::OpenPad(int pad, bool open) {
    track_.pad = pad;
    track_.open = false;
    track_.item = -1;
    dirty_ = true;
    Window* w = Find(track_.window);
    const MenuItem* bar = w ? GetMenuItem(w->menu, pad) : nullptr;
    if (!open || !bar || !bar->popup) return;
    // Only the handles are kept across the message: the window's handler may add, delete or
    // destroy entries, which would leave w and bar dangling.
    Hwnd h = w->handle;
    Hmenu popup = bar->popup;
    SendMessage(h, wm::InitMenu, WParam(popup));
    // The window may have changed its menu meanwhile.
    const Menu* m = FindMenu(popup);
    if (!m || track_.window != h) return;
    track_.open = true;
    // Stays -1 when the popup is empty or holds separators only.
    track_.item = NextSelectable(m->items, -1, 1);
}

// True means the menu has used the event and it must not reach the window. Once tracking is on,
// that holds for each key, even one that does nothing.
bool WindowSystem::MenuKey(const InputEvent& e) {
    if (e.kind != InputEvent::Kind::Key && e.kind != InputEvent::Kind::Text) return false;
    // While a message box is open, the input belongs to it.
    if (!boxes_.empty()) return false;
    Window* w = MenuWindow();
    if (!w) {
        track_ = {};
        return false;
    }
    const Menu* bar = FindMenu(w->menu);
    int pads = int(bar->items.size());
    bool alt = e.modifiers & mod::Alt, ctrl = e.modifiers & mod::Ctrl;
    auto letterOf = [&](int key) -> int {
        return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') ? key : -1;
    };
    // A pad chosen by its letter: a popup opens, a command is chosen.
    auto takePad = [&](int pad) {
        const MenuItem& i = bar->items[size_t(pad)];
        if (i.popup) return OpenPad(pad, true);
        // A greyed command pad is only highlighted, and tracking goes on.
        if (i.flags & mf::Grayed) return OpenPad(pad, false);
        ChooseItem(*w, i);
    };
    // Without tracking, only plain F10 and Alt with a letter or digit that fits a pad are taken;
    // the rest goes on to the window.
    if (track_.window != w->handle) {
        if (e.kind != InputEvent::Kind::Key || ctrl) return false;
        if (e.key == vk::F(10) && !alt && !(e.modifiers & mod::Shift)) {
            // F10 highlights the first pad and leaves its popup closed.
            track_ = {w->handle, 0, false, -1};
            dirty_ = true;
            return true;
        }
        int pad = alt && letterOf(e.key) >= 0 ? FindMnemonic(bar->items, uint8_t(e.key)) : -1;
        if (pad < 0) return false;
        // Set before takePad, because OpenPad finds its window through track_.
        track_ = {w->handle, pad, false, -1};
        takePad(pad);
        return true;
    }
    const MenuItem& padItem = bar->items[size_t(std::min(track_.pad, pads - 1))];
    const Menu* popup = track_.open ? FindMenu(padItem.popup) : nullptr;
    // A greyed entry gets the highlight but leaves the menu open, since only ChooseItem ends
    // tracking.
    auto choose = [&](int k) {
        const MenuItem& i = popup->items[size_t(k)];
        track_.item = k;
        dirty_ = true;
        if (!(i.flags & (mf::Grayed | mf::Separator))) ChooseItem(*w, i);
    };
    auto letter = [&](uint8_t ch) {
        // With a popup open, a letter is looked up in that popup alone and does not fall back to
        // the bar.
        if (popup) {
            if (int k = FindMnemonic(popup->items, ch); k >= 0) choose(k);
        } else if (int pad = FindMnemonic(bar->items, ch); pad >= 0) {
            takePad(pad);
        }
    };
    if (e.kind == InputEvent::Kind::Text) {
        // Typed letters work as their keys, one after the other.
        for (char c : e.text) {
            int k = std::toupper(static_cast<unsigned char>(c));
            // Each letter may change the state for the next: "fx" can open a pad with F and choose
            // its entry with X. Once a command has ended tracking, the rest of the text is
            // dropped, not passed to the window.
            if (track_.window && letterOf(k) >= 0) MenuKey(InputEvent::KeyPress(k));
        }
        return true;
    }
    int n = popup ? int(popup->items.size()) : 0;
    switch (e.key) {
        // Leaves in two steps: the first Esc closes the popup and keeps the pad highlighted, the
        // next one ends tracking.
        case vk::Escape:
            if (track_.open)
                OpenPad(track_.pad, false);
            else
                EndMenuTracking();
            break;
        case vk::Left:
        case vk::Right:
            // Wraps at both ends: Left from pad 0 of 4 gives 3. Passing the open state on makes
            // the neighbour's popup open too; a pad without a popup clears it, so the pads after
            // it stay closed until one is opened again.
            OpenPad(((track_.pad + (e.key == vk::Left ? -1 : 1)) % pads + pads) % pads,
                    track_.open);
            break;
        case vk::Down:
        case vk::Up:
            // With no popup open, both arrows open the one of the current pad.
            if (!popup) {
                OpenPad(track_.pad, true);
            } else if (n) {
                track_.item = NextSelectable(popup->items, track_.item, e.key == vk::Up ? -1 : 1);
                dirty_ = true;
            }
            break;
        case vk::Home:
        case vk::End:
            if (popup && n) {
                track_.item = e.key == vk::Home ? NextSelectable(popup->items, -1, 1)
                                                : NextSelectable(popup->items, n, -1);
                dirty_ = true;
            }
            break;
        case vk::Return:
            if (!popup)
                takePad(track_.pad);
            else if (track_.item >= 0 && track_.item < n)
                choose(track_.item);
            break;
        default:
            // F10 and Alt with any key that is not a letter or digit leave the menu. Alt with a
            // letter works like the letter alone, and Ctrl with a letter is used up without
            // effect.
            if (e.key == vk::F(10) || (alt && letterOf(e.key) < 0)) {
                EndMenuTracking();
            } else if (letterOf(e.key) >= 0 && !ctrl) {
                letter(uint8_t(e.key));
            }
            break;
    }
    return true;
}

bool WindowSystem::MenuMouse(const InputEvent& e) {
    using A = InputEvent::Action;
    if (e.kind != InputEvent::Kind::Mouse || e.button != InputEvent::Button::Left) return false;
    if (!boxes_.empty()) return false;
    Window* w = MenuWindow();
    if (!w) {
        track_ = {};
        return false;
    }
    // Pointer moves belong to the window until the menu is being tracked.
    if (e.action == A::Move && track_.window != w->handle) return false;
    int row = std::max(e.y, 0) / kCellHeight, col = std::max(e.x, 0) / kCellWidth;
    bool press = e.action == A::Press || e.action == A::DoubleClick;
    if (track_.window == w->handle && track_.open) {
        CellRect r = PopupLayout(*w, track_.pad);
        if (r.Contains(row, col)) {
            const MenuItem* bar = GetMenuItem(w->menu, track_.pad);
            const Menu* popup = FindMenu(bar->popup);
            // The popup's first row is its border: with the popup at row 2, a click on row 4 gives
            // entry 1. The border rows give -1 or the entry count, and the test below rejects
            // both.
            int k = row - r.row - 1;
            // Pressing or dragging highlights an entry, releasing chooses it.
            if (k >= 0 && k < int(popup->items.size()) && Selectable(popup->items[size_t(k)])) {
                if (e.action != A::Release) {
                    track_.item = k;
                    dirty_ = true;
                } else if (!(popup->items[size_t(k)].flags & mf::Grayed)) {
                    ChooseItem(*w, popup->items[size_t(k)]);
                }
            }
            // Border, separators and greyed entries use up the event too, and the popup stays
            // open.
            return true;
        }
    }
    std::vector<CellRect> cells = MenuBarLayout(*w);
    for (size_t k = 0; k < cells.size(); ++k) {
        if (!cells[k].Contains(row, col)) continue;
        // Dragging along the bar opens the pad under the pointer.
        if (e.action == A::Move) {
            // A pad without a popup is passed over, so the popup already open stays.
            if (track_.pad != int(k) && GetMenuItem(w->menu, int(k))->popup) OpenPad(int(k), true);
            return true;
        }
        // The release that follows the opening press ends here, which leaves the popup open for a
        // second click.
        if (!press) return true;
        const MenuItem& i = *GetMenuItem(w->menu, int(k));
        // Pressing the pad whose popup is open closes the menu again.
        if (track_.window == w->handle && track_.open && track_.pad == int(k)) {
            EndMenuTracking();
        } else if (i.popup) {
            track_ = {w->handle, int(k), false, -1};
            OpenPad(int(k), true);
        } else if (!(i.flags & mf::Grayed)) {
            ChooseItem(*w, i);
        }
        return true;
    }
    if (track_.window != w->handle) return false;
    // A click anywhere else closes the menu and is taken by it.
    if (press) EndMenuTracking();
    return true;
}

// Chooses an entry by name or "#n" without tracking or drawing the menu. A pad that is itself a
// command takes an empty item; a pad with a popup needs one.
bool WindowSystem::ChooseMenu(std::string_view pad, std::string_view item) {
    Window* w = MenuWindow();
    if (!w) return false;
    const Menu* bar = FindMenu(w->menu);
    int p = FindEntry(bar->items, pad);
    if (p < 0) return false;
    const MenuItem& padItem = bar->items[size_t(p)];
    if (!padItem.popup) {
        if (!item.empty() || (padItem.flags & mf::Grayed)) return false;
        ChooseItem(*w, padItem);
        return true;
    }
    Hwnd h = w->handle;
    Hmenu popup = padItem.popup;
    // The popup's entries are looked up only after this message, since the handler may fill it or
    // change its flags. Menu and window are then found again from their handles, as either may be
    // gone.
    SendMessage(h, wm::InitMenu, WParam(popup));
    const Menu* m = FindMenu(popup);
    if (!m || !(w = Find(h)) || item.empty()) return false;
    int k = FindEntry(m->items, item);
    if (k < 0 || (m->items[size_t(k)].flags & (mf::Grayed | mf::Separator))) return false;
    ChooseItem(*w, m->items[size_t(k)]);
    return true;
}

}  // namespace vel::platform
