/*
 * Keeps a program's menus as named definitions and turns them into the main window's menu bar, and
 * also runs the light-bar menu, the font slots and the window caption. Statement handlers take
 * arguments from the interpreter's registers and value stack and change the MenuState held by the
 * host. Pads must be defined before the bar that names them, and a bar appears only when it is
 * activated. From then on the window code calls UpdateMenuState and CheckCommandGuards, which
 * evaluate stored program expressions to gray or suppress commands. Prompts collect in a list of
 * their own until MENU TO consumes them.
 */
#include "host/menus.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "exec/builtins.h"
#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "host/console.h"
#include "host/keys.h"
#include "host/runtime_host.h"
#include "lang/collate.h"
#include "platform/fs.h"

namespace vel {

using namespace platform;

namespace {

// The downcast is unchecked: the handlers here need a runtime whose host really is a RuntimeHost.
RuntimeHost& HostOf(Runtime& rt) {
    return static_cast<RuntimeHost&>(*rt.host);
}

}  // namespace

// --- Tables ----------------------------------------------------------------------

std::array<FontSlot, kFontSlots> MenuState::InitialFonts() {
    std::array<FontSlot, kFontSlots> f{};
    auto set = [&](int slot, int weight, int size, int family) {
        f[size_t(slot)].weight = int16_t(weight);
        f[size_t(slot)].size = int16_t(size);
        f[size_t(slot)].pitchAndFamily = int16_t(family);
    };
    set(0, 400, 10, 1);
    // Stock -1 makes CreateSlotFont return its default cell at once, so the size 10 set above is
    // not used for measuring.
    f[0].stock = -1;
    std::strcpy(f[0].face, "System");
    const int swiss[] = {8, 10, 12}, bold[] = {8, 10, 12, 18, 24}, boldRoman[] = {8, 10, 12, 24};
    // Slots 1 to 3 and 4 to 6 share the sizes 8, 10 and 12 in weight 400 and differ only in
    // pitchAndFamily.
    for (int i = 0; i < 3; ++i) {
        set(1 + i, 400, swiss[i], 34);
        set(4 + i, 400, swiss[i], 18);
    }
    // Slots 7 to 11 and 12 to 15 are the weight 700 fonts. With slot 0 and the six regular ones
    // this fills exactly the 16 slots, so a longer size list would need a larger kFontSlots.
    for (int i = 0; i < 5; ++i) set(7 + i, 700, bold[i], 34);
    for (int i = 0; i < 4; ++i) set(12 + i, 700, boldRoman[i], 18);
    return f;
}

// The index is good only until a definition is erased, since later entries then move down; Release
// therefore looks its name up a second time.
int MenuState::Find(std::string_view name) const {
    for (size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i].name == name) return int(i);
    return -1;
}

std::string PadText(std::string_view prompt, std::string& used) {
    std::string text;
    // The mark is two characters in the prompt, a backslash and an a. It is removed first so that
    // neither can become the mnemonic.
    if (prompt.starts_with("\\a")) {
        text += '\b';
        prompt.remove_prefix(2);
    }
    size_t at = prompt.find('@');
    // With "Fi@le" the result is "Fi&le" and l is recorded, even if another pad already uses it.
    // An "@" at the very end marks nothing and stays in the text as an ordinary character.
    if (at != std::string_view::npos && at + 1 < prompt.size()) {
        text.append(prompt.substr(0, at));
        text += '&';
        text.append(prompt.substr(at + 1));
        used += prompt[at + 1];
        return text;
    }
    // The comparison is case-sensitive. With F already used, "File" becomes "F&ile" and i is
    // recorded; if every character is taken, k reaches the end and the text gets no mnemonic.
    size_t k = 0;
    while (k < prompt.size() && used.find(prompt[k]) != std::string::npos) ++k;
    text.append(prompt.substr(0, k));
    if (k < prompt.size()) {
        text += '&';
        used += prompt[k];
    }
    text.append(prompt.substr(k));
    return text;
}

// The stored text "@Open\tF3", with a backslash and a t in it, becomes "&Open", a tab and "F3".
std::string ItemText(std::string_view item) {
    std::string text(item);
    if (size_t at = text.find('@'); at != std::string::npos) text[at] = '&';
    if (size_t bs = text.find('\\');
        bs != std::string::npos && bs + 1 < text.size() && text[bs + 1] == 't')
        text.replace(bs, 2, "\t");
    return text;
}

// --- The bar of the main window ----------------------------------------------------

namespace {

// The menu is detached before it is destroyed, so the window never holds the handle of a destroyed
// menu. Definitions and conditions are left alone.
void RemoveMenuBar(RuntimeHost& host) {
    Hmenu m = host.ws.GetMenu(host.mw.main);
    if (!m) return;
    host.ws.SetMenu(host.mw.main, 0);
    host.ws.DestroyMenu(m);
}

// Both lists address commands by number, and the numbers depend on the built bar, so they are
// emptied together whenever the menus change.
void EmptyConditions(MenuState& menus) {
    menus.conditions.clear();
    menus.guards.clear();
}

// Rebuilds the bar from the definitions. A menu already attached to the window is emptied and
// reused, otherwise a new one is made. Nothing here changes the definitions vector, which matters
// because bar and pad are references into it.
void BuildMenuBar(RuntimeHost& host, const MenuDefinition& bar) {
    WindowSystem& ws = host.ws;
    MenuState& menus = host.menus;
    Hmenu m = ws.GetMenu(host.mw.main);
    if (m) {
        while (ws.MenuItemCount(m) > 0) ws.DeleteMenu(m, 0);
    } else {
        m = ws.CreateMenu();
    }
    // ReleaseAllMenus drops the definitions only when this flag is set.
    menus.programMenu = true;
    menus.usedMnemonics.clear();
    int appended = 0;
    for (size_t j = 0; j < bar.pads.size(); ++j) {
        int found = menus.Find(bar.pads[j]);
        // A skipped pad does not advance appended, so the pads after it move up and get lower
        // command ids.
        if (found < 0) continue;  // released since the bar was defined
        const MenuDefinition& pad = menus.definitions[size_t(found)];
        MenuItem entry;
        entry.text = PadText(pad.name, menus.usedMnemonics);
        // PadText has left character 8 at the front for a help pad; here it also becomes a menu
        // flag.
        if (!entry.text.empty() && entry.text[0] == '\b') entry.flags |= mf::Help;
        Hmenu popup = ws.CreateMenu();
        // Ids follow the pads' places in the built bar.
        int id = 100 * appended + 201, count = 0;
        std::string_view rest = pad.items;
        // Runs once per text between semicolons, including the last one, which has no semicolon
        // after it. An empty item list skips the loop and leaves count at 0.
        for (bool more = !rest.empty(); more;) {
            size_t semi = rest.find(';');
            std::string_view item = rest.substr(0, semi);
            more = semi != std::string_view::npos;
            rest = more ? rest.substr(semi + 1) : std::string_view{};
            if (!item.empty()) {
                ws.AppendMenu(popup, MenuItem{ItemText(item), uint16_t(id), 0, 0});
                ++count;
            } else if (count > 0 && more) {
                // An empty text becomes a separator only between items, not before the first or at
                // the end of the list.
                ws.AppendMenu(popup, MenuItem{"", 0, mf::Separator, 0});
            }
            // Separators use up an id too: "Open;;Quit" in the first pad gives Open 201, a
            // separator, and Quit 203. This keeps ids in step with menu positions.
            ++id;
        }
        if (count > 0) {
            entry.popup = popup;
        } else {
            // A pad without items needs no popup and becomes a command itself: 200 for the first
            // pad, 300 for the second.
            ws.DestroyMenu(popup);
            entry.id = uint16_t(100 * appended + 200);
        }
        ws.AppendMenu(m, entry);
        ++appended;
    }
    // If no pad was left, a newly made menu belongs to no window and must be destroyed here. A
    // reused one is still attached and stays, empty.
    if (appended > 0)
        ws.SetMenu(host.mw.main, m);
    else if (!ws.GetMenu(host.mw.main))
        ws.DestroyMenu(m);
    ws.DrawMenuBar(host.mw.main);
}

// The position of a command id in a popup (item positions count separators).
int ItemPosition(int item) {
    // Items count from 1 and positions from 0, so Quit in "Open;;Quit" is item 3 at position 2.
    return item - 1;
}

// Whether a fixed condition holds: the clipboard has no picture or text
// this side of the screen, and "C" is never available.
bool FixedCondition(int) {
    // As a result, items with condition kinds 1 to 3 are grayed each time UpdateMenuState runs.
    return false;
}

}  // namespace

// Conditions and guards go in any case; definitions and bar go only if a bar has been built since
// the last release.
void ReleaseAllMenus(RuntimeHost& host) {
    MenuState& menus = host.menus;
    EmptyConditions(menus);
    if (!menus.programMenu) return;
    // Must be read before the clear below, because the window's bar is removed only if there were
    // definitions.
    bool any = !menus.definitions.empty();
    menus.definitions.clear();
    menus.active = -1;
    if (any) RemoveMenuBar(host);
    menus.programMenu = false;
}

void UpdateMenuState(RuntimeHost& host, Hmenu menu) {
    // The list may be emptied by a condition that activates a menu.
    std::vector<MenuCondition> conditions = host.menus.conditions;
    // Each condition is evaluated on every call, whichever popup its command belongs to, so a slow
    // expression delays the opening of all popups.
    for (const MenuCondition& c : conditions) {
        bool on = false;
        if (c.kind == 0) {
            Value v = c.expression.Evaluate(host.rt);
            // Only a logical true enables the item; a value of another type grays it.
            on = v.type == kLogical && v.i;
        } else {
            on = FixedCondition(c.kind);
        }
        host.ws.SetMenuItemFlags(menu, c.command, false, mf::Grayed, !on);
    }
}

// A command without a guard is delivered. If several guards name the same command, all are
// evaluated and the last one decides. The list is copied because an expression may change the
// menus while the loop runs.
int CheckCommandGuards(RuntimeHost& host, int command) {
    std::vector<MenuCondition> guards = host.menus.guards;
    int deliver = 1;
    for (const MenuCondition& g : guards) {
        if (g.command != command) continue;
        Value v = g.expression.Evaluate(host.rt);
        deliver = v.type == kLogical && v.i ? 1 : 0;
    }
    return deliver;
}

// --- Fonts and the caption ------------------------------------------------------------

SlotFont CreateSlotFont(const MenuState& menus, int slot, int pixelsPerInch) {
    // A slot out of range falls back to slot 0 here and in SelectConsoleFont, whereas SetFontSlot
    // ignores it.
    if (slot < 0 || slot >= kFontSlots) slot = 0;
    const FontSlot& s = menus.fonts[size_t(slot)];
    SlotFont f;
    f.face = s.face;
    f.weight = s.weight;
    f.italic = s.italic != 0;
    f.oem = s.charset == 255;
    if (s.stock == -1) {
        f.stock = true;
        return f;
    }
    // A negative height asks for the character height; the 16-bit product truncates.
    int height = -int16_t(int16_t(s.size) * pixelsPerInch) / 72;
    // Size 10 at 96 pixels per inch gives 960 / 72 = 13 pixels in height and 6 in width. Size 400
    // gives 38400, which truncates to -27136 and ends as 376. The lower limit of 1 keeps size 0
    // from producing an empty cell.
    f.height = std::max(std::abs(height), 1);
    f.width = std::max(f.height / 2, 1);
    return f;
}

void SelectConsoleFont(RuntimeHost& host, int slot) {
    MenuState& menus = host.menus;
    if (slot < 0 || slot >= kFontSlots) slot = 0;
    SlotFont f = CreateSlotFont(menus, slot);
    // The console keeps the virtual cells; the font decides the code page.
    menus.consoleFontCreated = !f.stock;
    // The stock font has no character set of its own in this choice, so the oemSwitch setting
    // decides; a created font goes by its slot's charset.
    host.console.oemFont = f.stock ? menus.oemSwitch : f.oem;
    menus.consoleFont = slot;
    host.ws.Invalidate();
}

// Overwrites slot 0 with the stock font that fits oemSwitch, so whatever the program had put there
// is lost. The slot must be filled before SelectConsoleFont reads it.
void ResetConsoleFont(RuntimeHost& host) {
    FontSlot& s = host.menus.fonts[0];
    bool oem = host.menus.oemSwitch;
    s = FontSlot{};
    s.stock = -1;
    s.pitchAndFamily = 1;
    s.quality = 2;
    s.size = oem ? 8 : 10;
    std::strcpy(s.face, oem ? "Terminal" : "System");
    s.charset = oem ? 255 : 0;
    SelectConsoleFont(host, 0);
    Rect c = host.ws.ClientRect(host.mw.main);
    // The main console is fitted to the client area again, but only once it has a window.
    if (host.mainConsole.window) SizeConsole(host.mainConsole, c.width, c.height);
}

void SetFontSlot(MenuState& menus, int slot, std::string_view face, int size,
                 std::string_view style) {
    if (slot < 0 || slot >= kFontSlots) return;
    FontSlot& s = menus.fonts[size_t(slot)];
    // Starts again from the defaults, so nothing of the old font survives; stock becomes 0 and the
    // slot now yields a created font.
    s = FontSlot{};
    s.size = int16_t(size);
    s.quality = 2;
    // The face is cut to 19 characters to leave room for the closing zero.
    size_t n = std::min(face.size(), sizeof s.face - 1);
    std::memcpy(s.face, face.data(), n);
    s.face[n] = 0;
    // At most three letters count and a blank ends them: "BI" gives bold italic, "B I" only bold.
    // Where two letters set the same field, such as A and O or F and V, the later one wins.
    for (size_t k = 0; k < style.size() && k < 3; ++k) {
        switch (UpperAnsi(uint8_t(style[k]))) {
            case 'A': s.charset = 0; break;
            case 'B': s.weight = 700; break;
            case 'D': s.quality = 0; break;
            case 'F': s.pitchAndFamily = 1; break;
            case 'I': s.italic = 1; break;
            case 'O': s.charset = 255; break;
            case 'V': s.pitchAndFamily = 2; break;
            default: break;
        }
        // Tested outside the switch, because a break inside it would leave only the switch and not
        // the loop.
        if (style[k] == ' ') break;
    }
}

// The caption goes to the window of the current console, and to the main window if there is no
// current console or it has no window.
void SetWindowTitle(RuntimeHost& host, std::string_view text) {
    Hwnd h = host.console.current ? host.console.current->window : host.mw.main;
    host.ws.SetWindowText(h ? h : host.mw.main, text);
}

// --- Statements -----------------------------------------------------------------------

namespace {

// Must run before a definition is added, as it refuses the 21st. RaiseError does not return, and
// the handlers rely on that by using values after a failed test without an else.
void CheckRoom(Runtime& rt) {
    if (int(HostOf(rt).menus.definitions.size()) >= kMaxMenuDefinitions) RaiseError(rt, 90);
}

// Op 133: a pad, named by text argument 1, with the item list popped.
int DefinePad(Runtime& rt) {
    std::string items = PopAsText(rt);
    CheckRoom(rt);
    // A name already in use is not refused. The new entry goes to the end, and Find returns the
    // older one until that is released.
    HostOf(rt).menus.definitions.push_back(MenuDefinition{rt.reg.text1, false, items, {}});
    return kContinue;
}

// Op 144: a menu bar of the pads the code blocks name.
int DefineBar(Runtime& rt) {
    MenuState& menus = HostOf(rt).menus;
    // Blocks and name are copied out of the registers first, so evaluating a block cannot disturb
    // the loop or the name.
    std::vector<const uint16_t*> blocks = rt.reg.blockList;
    std::string name = rt.reg.text1;
    CheckRoom(rt);
    MenuDefinition bar{name, true, {}, {}};
    std::vector<std::string> names;
    for (const uint16_t* b : blocks) {
        PushValue(rt, EvaluateBlock(rt, b, true));
        names.emplace_back(PopAsText(rt));
    }
    // The bar is entered before its pad names are looked up, so its own name also counts as known;
    // Release has a test for such a self-reference.
    menus.definitions.push_back(bar);
    size_t self = menus.definitions.size() - 1;
    for (const std::string& pad : names) {
        if (menus.Find(pad) < 0) RaiseError(rt, 91);
        if (int(menus.definitions[self].pads.size()) >= kMaxPadsPerBar) RaiseError(rt, 90);
        menus.definitions[self].pads.push_back(pad);
    }
    return kContinue;
}

// Op 154: a name beginning with a blank removes the bar.
int Activate(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    MenuState& menus = host.menus;
    // Happens before the name is looked up, so an unknown name also costs the program its
    // conditions and guards.
    EmptyConditions(menus);
    std::string name = rt.reg.text1;
    if (!name.empty() && name[0] == ' ') {
        RemoveMenuBar(host);
        menus.active = -1;
        return kContinue;
    }
    int found = menus.Find(name);
    if (found < 0) RaiseError(rt, 91);
    // Activating a pad builds nothing; it only becomes the active definition.
    if (menus.definitions[size_t(found)].bar) BuildMenuBar(host, menus.definitions[size_t(found)]);
    menus.active = found;
    return kContinue;
}

// Unlike activating a blank name, this keeps the active index, the conditions and the guards.
int RemoveBar(Runtime& rt) {
    RemoveMenuBar(HostOf(rt));
    return kContinue;
}

// 165/26: the state of a command; modifier 2 >= 2 pops an item above the pad.
int CommandState(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    // The item lies above the pad on the stack, so it must be popped first.
    int item = rt.reg.mod2 >= 2 ? PopInteger(rt) : 0;
    int pad = PopInteger(rt);
    int flags = rt.reg.mod3;
    if (pad <= 0) RaiseError(rt, 91);
    // The same numbering as in BuildMenuBar: pad 2, item 3 is command 303.
    int command = 100 * pad + 100 + item;
    Hmenu bar = host.ws.GetMenu(host.mw.main);
    // Bit 0x20 stores an enable condition and 0x40 a guard; with both set it is a condition. Bit
    // 0x80 sets or clears a check mark, and without any of these the item or pad is enabled or
    // grayed. Bit 0x01 carries the on or off state.
    if (flags & (0x20 | 0x40)) {
        if (item <= 0) RaiseError(rt, 91);
        MenuCondition c{uint16_t(command), 0, {}};
        const uint16_t* block = rt.reg.forCondition;
        if (flags & 0x20) {
            if (!block) RaiseError(rt, 5);
            // The block is evaluated once now to learn its type. A text selects a fixed kind by
            // its first letter in either case, a logical value means the expression itself is
            // kept, and any other type is error 5.
            Value v = EvaluateBlock(rt, block, true);
            if (v.type == kCharacter || v.type == kMemo) {
                switch (UpperAnsi(uint8_t(v.text ? v.text[0] : 0))) {
                    case 'A': c.kind = 1; break;
                    case 'B': c.kind = 2; break;
                    case 'C': c.kind = 3; break;
                    default: RaiseError(rt, 104);
                }
            } else if (v.type != kLogical) {
                RaiseError(rt, 5);
            }
        }
        // The block is stored only for kind 0, since the fixed kinds are never evaluated.
        if (c.kind == 0 && block) c.expression = StoredBlock(rt, block);
        ((flags & 0x20) ? host.menus.conditions : host.menus.guards).push_back(std::move(c));
        return kContinue;
    }
    if (flags & 0x80) {
        if (item <= 0) RaiseError(rt, 91);
        if (const MenuItem* p = host.ws.GetMenuItem(bar, pad - 1); p && p->popup)
            host.ws.SetMenuItemFlags(p->popup, ItemPosition(item), true, mf::Checked, flags & 0x01);
        return kContinue;
    }
    if (!bar) return kContinue;
    bool enable = flags & 0x01;
    if (item > 0) {
        if (const MenuItem* p = host.ws.GetMenuItem(bar, pad - 1); p && p->popup)
            host.ws.SetMenuItemFlags(p->popup, ItemPosition(item), true, mf::Grayed, !enable);
    } else {
        host.ws.SetMenuItemFlags(bar, pad - 1, true, mf::Grayed, !enable);
        // Pads are visible all the time, so the bar is redrawn unless bit 0x10 holds it back;
        // popup items need no redraw here.
        if (!(flags & 0x10)) host.ws.DrawMenuBar(host.mw.main);
    }
    return kContinue;
}

// Releasing a bar also releases its pads, recursively; an unknown name is ignored. A shown bar
// keeps its look when one of its pads is released, unless that pad is the active definition.
void Release(RuntimeHost& host, const std::string& name) {
    MenuState& menus = host.menus;
    int found = menus.Find(name);
    if (found < 0) return;
    if (menus.definitions[size_t(found)].bar) {
        // The list is copied because each nested release erases from the vector that holds it.
        std::vector<std::string> pads = menus.definitions[size_t(found)].pads;
        for (const std::string& pad : pads)
            if (pad != name) Release(host, pad);
        // The nested releases may have moved the bar to another index.
        found = menus.Find(name);
        if (found < 0) return;
    }
    menus.definitions.erase(menus.definitions.begin() + found);
    EmptyConditions(menus);
    if (found == menus.active) {
        RemoveMenuBar(host);
        menus.active = -1;
    } else if (found < menus.active) {
        // Keeps active on the same definition: with active 5, erasing entry 2 makes it 4.
        --menus.active;
    }
}

// 165/29: the name popped.
int ReleaseDefinition(Runtime& rt) {
    std::string name = PopAsText(rt);
    Release(HostOf(rt), name);
    return kContinue;
}

// 165/30: slot modifier 2, face text argument 1, style and size popped.
int FontSlotStatement(Runtime& rt) {
    std::string style = PopAsText(rt);
    int size = PopInteger(rt);
    RuntimeHost& host = HostOf(rt);
    SetFontSlot(host.menus, rt.reg.mod2, rt.reg.text1, size, style);
    // Slot 0 takes effect at once and becomes the console font whichever slot was selected before;
    // the other slots are only stored.
    if (rt.reg.mod2 == 0) {
        SelectConsoleFont(host, 0);
        Rect c = host.ws.ClientRect(host.mw.main);
        if (host.mainConsole.window) SizeConsole(host.mainConsole, c.width, c.height);
    }
    return kContinue;
}

int TitleStatement(Runtime& rt) {
    SetWindowTitle(HostOf(rt), rt.reg.text1);
    return kContinue;
}

// 165/38: a prompt at the @ position, drawn in the standard attribute.
int PromptStatement(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    MenuState& menus = host.menus;
    std::string text = rt.reg.text1;
    // Empty prompts are never stored, and PromptOfKey depends on this when it reads the first
    // character.
    if (text.empty()) return kContinue;
    if (int(menus.prompts.size()) >= kMaxPrompts) RaiseError(rt, 125);
    ConsoleState& cs = host.console;
    Prompt p{cs.atRow, cs.atCol, text.substr(0, 255),
             rt.reg.mod2 ? rt.reg.text2.substr(0, 255) : std::string()};
    menus.prompts.push_back(p);
    ConsoleWriteAt(cs, p.row, p.col, p.text, cs.attr.standard);
    return kContinue;
}

// The prompt whose first character is the key's, counted from the first; -1 none.
int PromptOfKey(const std::vector<Prompt>& prompts, int code) {
    // Larger codes must be rejected before the narrowing cast, or 321 would turn into 65 and match
    // A.
    if (code <= 0 || code > 255) return -1;
    uint8_t want = UpperAnsi(uint8_t(code));
    for (size_t i = 0; i < prompts.size(); ++i)
        if (UpperAnsi(uint8_t(prompts[i].text[0])) == want) return int(i);
    return -1;
}

// 165/37 MENU TO: the light bar over the pending prompts.
int MenuTo(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    MenuState& menus = host.menus;
    ConsoleState& cs = host.console;
    Descriptor* var = PopVarRef(rt);
    if (menus.prompts.empty()) RaiseError(rt, 91);
    // Must come before the type and the value are read, as the variable may stand for a field.
    LoadIfField(rt, var);
    bool numeric = var->type == kNumeric;
    int choice = 1;
    switch (var->type) {
        case kInteger: choice = var->value.i; break;
        // Clamping first keeps the conversion to int defined for very large values.
        case kNumeric: choice = int(std::clamp(var->value.num, -32768.0, 32767.0)); break;
        case kCharacter: {
            char* end = nullptr;
            const char* text = var->Text() ? var->Text() : "";
            long n = std::strtol(text, &end, 10);
            // Leading digits are enough, so "2 Edit" starts at prompt 2; a text that does not
            // begin with a number is error 93.
            if (end == text) RaiseError(rt, 93);
            choice = int(n);
            break;
        }
        default: RaiseError(rt, 93);
    }
    // The loop works on a copy, so its indices stay valid whatever happens to the list during the
    // wait.
    std::vector<Prompt> prompts = menus.prompts;
    int count = int(prompts.size());
    // The variable's old value picks the starting prompt: 3 gives index 2, and anything outside 1
    // to count gives the first.
    int n = choice < 1 || choice > count ? 0 : choice - 1;
    int result = -1;
    auto draw = [&](int k, uint8_t attr) {
        ConsoleWriteAt(cs, prompts[size_t(k)].row, prompts[size_t(k)].col, prompts[size_t(k)].text,
                       attr);
    };
    // A result of -1 means undecided, 0 is Escape, and a choice counts from 1. Each pass
    // highlights prompt n, waits, and draws it normally again, so no prompt is left highlighted at
    // the end.
    while (result < 0) {
        draw(n, cs.attr.get);
        if (!prompts[size_t(n)].message.empty())
            host.ShowMessage(prompts[size_t(n)].message, cs.attr.standard);
        int code = host.WaitForEvent(true);
        host.ClearMessage();
        draw(n, cs.attr.standard);
        if (host.eventKind == event::MouseDown) {
            // A click on a prompt (or the cell after it) takes it; elsewhere it is ignored.
            for (size_t k = 0; k < prompts.size() && result < 0; ++k)
                if (host.mouse.row == prompts[k].row && host.mouse.col >= prompts[k].col &&
                    host.mouse.col <= prompts[k].col + int(prompts[k].text.size()))
                    result = int(k) + 1;
            continue;
        }
        // Any event other than a key or a mouse press ends the menu like Enter and takes the
        // current prompt.
        if (host.eventKind != event::Key) code = key::Enter;
        switch (code) {
            case key::Enter:
            case key::PageUp:
            case key::PageDown: result = n + 1; break;
            case key::Escape: result = 0; break;
            case key::Up:
            case key::Left: n = n == 0 ? count - 1 : n - 1; break;
            case key::Down:
            case key::Right: n = n == count - 1 ? 0 : n + 1; break;
            case key::Home: n = 0; break;
            case key::End: n = count - 1; break;
            default:
                // A first letter only moves the bar; Enter is still needed to choose.
                if (int k = PromptOfKey(prompts, code); k >= 0)
                    n = k;
                else
                    host.Beep();
                break;
        }
    }
    // Numeric variables get a numeric result, integer and character ones an integer.
    Value v{kInteger, {}};
    if (numeric) {
        v.type = kNumeric;
        v.num = result;
    } else {
        v.i = int16_t(result);
    }
    StoreIntoDescriptor(rt, var, v);
    // Makes the next PROMPT start a new menu with all 32 places free.
    menus.prompts.clear();
    return kContinue;
}

// 165/43 HELP: with no help viewer the keyword and the file are shown.
int HelpStatement(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    std::string file = rt.reg.fileName1;
    // The name is simply appended, so runtimeDirectory must end with a separator.
    if (file.empty()) file = host.runtimeDirectory + "velmar.hlp";
    std::string text = "Stichwort: " + rt.reg.text1 + "\nHilfedatei: " + file;
    host.MessageBox(BoxKind::Plain, text, "Hilfe");
    host.ws.SendMessage(host.mw.main, pm::HelpOff);
    return kContinue;
}

// 165/48: an item after the last of pad modifier 2's popup.
int AppendItem(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    Hmenu bar = host.ws.GetMenu(host.mw.main);
    const MenuItem* pad = host.ws.GetMenuItem(bar, rt.reg.mod2 - 1);
    if (!pad || !pad->popup) return kContinue;
    Hmenu popup = pad->popup;
    int last = -1;
    // Searches backwards past separators for the highest place in use. After "Open;;Quit" in the
    // first pad the new item gets 204; a popup without a real item is left unchanged.
    for (int k = host.ws.MenuItemCount(popup) - 1; k >= 0 && last < 0; --k)
        if (const MenuItem* i = host.ws.GetMenuItem(popup, k); !(i->flags & mf::Separator))
            last = i->id;
    if (last < 0) return kContinue;
    host.ws.AppendMenu(popup, MenuItem{rt.reg.text1, uint16_t(last + 1), 0, 0});
    return kContinue;
}

// 165/49: item (popped on top) of pad, or the pad itself for item 0.
int DeleteItem(Runtime& rt) {
    RuntimeHost& host = HostOf(rt);
    // The declarators are evaluated from left to right, so item is popped before pad.
    int item = PopInteger(rt), pad = PopInteger(rt);
    Hmenu bar = host.ws.GetMenu(host.mw.main);
    if (!bar) return kContinue;
    if (item > 0) {
        // Entries after the deleted one move up a position but keep their command ids.
        if (const MenuItem* p = host.ws.GetMenuItem(bar, pad - 1); p && p->popup)
            host.ws.DeleteMenu(p->popup, item - 1);
    } else {
        host.ws.DeleteMenu(bar, pad - 1);
        host.ws.DrawMenuBar(host.mw.main);
    }
    return kContinue;
}

// Op 178: the console font slot modifier 2.
int ConsoleFontStatement(Runtime& rt) {
    SelectConsoleFont(HostOf(rt), rt.reg.mod2);
    return kContinue;
}

// Needs no return value because RaiseError does not come back.
int Refused(Runtime& rt) {
    RaiseError(rt, 120);
}
int RefusedWithText(Runtime& rt) {
    // The operand is taken off the stack before the error is raised.
    PopAsText(rt);
    RaiseError(rt, 120);
}

void FnHmenu(Runtime& rt) {
    // A padWord of 0 gives -1.
    PushInteger(rt, int16_t(HostOf(rt).menus.padWord - 1));
}
void FnVmenu(Runtime& rt) {
    PushInteger(rt, int16_t(HostOf(rt).menus.itemWord));
}

constexpr StatementRow kMenuStatements[] = {
    {133, DefinePad},
    {144, DefineBar},
    {154, Activate},
    {169, RemoveBar},
    {178, ConsoleFontStatement},
};

// One row per operation that shares op 165; mod1 tells them apart.
struct MultiPurposeRow {
    int mod1;
    StatementHandler handler;
};
constexpr MultiPurposeRow kMenuMultiPurpose[] = {
    {19, Refused},         {26, CommandState},  {29, ReleaseDefinition}, {30, FontSlotStatement},
    {35, TitleStatement},  {37, MenuTo},        {38, PromptStatement},   {39, Refused},
    {41, RefusedWithText}, {43, HelpStatement}, {48, AppendItem},        {49, DeleteItem},
};

constexpr RoutineRow kMenuRoutines[] = {
    {258, FnHmenu},  // HMENU
    {259, FnVmenu},  // VMENU
};

}  // namespace

void RegisterMenuStatements(StatementTable& table) {
    table.Register(kMenuStatements);
    for (const MultiPurposeRow& r : kMenuMultiPurpose)
        table.RegisterMultiPurpose(r.mod1, r.handler);
}

void RegisterMenuFunctions(BuiltinTable& table) {
    table.Register(kMenuRoutines);
}

}  // namespace vel
