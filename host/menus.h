// Menus of the main window, the light-bar menu of @ ... PROMPT and MENU TO,
// the window caption, HELP and the 16 font slots.
//
// Menu definitions (pads and menu bars, at most 20) are found by exact name,
// the first of a name wins. A built bar gives pad p (1-based) and item
// position i the command id 100 * p + 100 + i (a pad without items is the
// command 100 * p + 100). Enable conditions (evaluated when a popup opens)
// and command guards (when a command is chosen) live until the next
// activation or release of any definition.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exec/stored_block.h"
#include "platform/window_system.h"

namespace vel {

class RuntimeHost;
class StatementTable;
class BuiltinTable;
struct Runtime;

inline constexpr int kMaxMenuDefinitions = 20, kMaxPadsPerBar = 20, kMaxPrompts = 32;
inline constexpr int kFontSlots = 16;

struct MenuDefinition {
    std::string name;  // for a pad also its prompt
    bool bar = false;
    std::string items;              // pad: the item texts separated by ";"
    std::vector<std::string> pads;  // bar: the names of its pads, in order
};

struct MenuCondition {
    uint16_t command = 0;
    int16_t kind = 0;  // 0 an expression, 1 a picture on the clipboard, 2 text there, 3 never
    StoredBlock expression;
};

struct FontSlot {
    int16_t stock = 0;  // -1: the stock fixed font
    int16_t weight = 400;
    int16_t size = 10;
    char face[20] = {};
    int16_t italic = 0;
    int16_t charset = 0;  // 0 ANSI, 255 OEM
    int16_t pitchAndFamily = 0;
    int16_t quality = 1;
    bool operator==(const FontSlot&) const = default;
};

// A font as the virtual display makes it: cell metrics in pixels.
struct SlotFont {
    bool stock = false;
    int height = 16, width = 8;  // the character cell
    int weight = 400;
    bool italic = false;
    bool oem = false;
    std::string face;
};

struct Prompt {
    int row = 0, col = 0;
    std::string text, message;
};

struct MenuState {
    std::vector<MenuDefinition> definitions;
    int active = -1;  // index of the definition last activated
    bool programMenu = false;
    std::string usedMnemonics;
    std::vector<MenuCondition> conditions, guards;
    uint16_t padWord = 0, itemWord = 0;  // HMENU() + 1 and VMENU()
    std::vector<Prompt> prompts;
    std::array<FontSlot, kFontSlots> fonts = InitialFonts();
    int consoleFont = 0;
    bool oemSwitch = false;           // IBMFONT / SET TERMINAL: the console font is the OEM one
    bool consoleFontCreated = false;  // the console paints with a font made from its slot

    static std::array<FontSlot, kFontSlots> InitialFonts();
    int Find(std::string_view name) const;
};

// The text of a pad prompt as the bar shows it: "\a" at the start is the help
// mark (character 8, placed at the right end); the first "@" followed by a
// character makes it the mnemonic, else the first character not yet used.
// `used` gains the mnemonic.
std::string PadText(std::string_view prompt, std::string& used);
// An item text: its first "@" becomes "&", its first "\t" a tab.
std::string ItemText(std::string_view item);

// Operations other subsystems call.
void ReleaseAllMenus(RuntimeHost& host);
void UpdateMenuState(RuntimeHost& host, platform::Hmenu menu);
// 1 delivers the chosen command, 0 suppresses it.
int CheckCommandGuards(RuntimeHost& host, int command);
SlotFont CreateSlotFont(const MenuState& menus, int slot, int pixelsPerInch = 96);
void SelectConsoleFont(RuntimeHost& host, int slot);
void ResetConsoleFont(RuntimeHost& host);
void SetWindowTitle(RuntimeHost& host, std::string_view text);
void SetFontSlot(MenuState& menus, int slot, std::string_view face, int size,
                 std::string_view style);

void RegisterMenuStatements(StatementTable& table);
void RegisterMenuFunctions(BuiltinTable& table);

}  // namespace vel
