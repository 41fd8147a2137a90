// The SET switch table: 57 options, each a 16-bit switch variable or empty.
// Setting an option with a variable stores modifier 1 into it; an empty
// entry selects a special action. The keyword table maps SET words of the
// source language to options (velc reads it).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vel {

inline constexpr int kSetOptionCount = 57;
inline constexpr int kMaxDecimals = 15;  // SET DECIMALS TO 0..15

namespace setopt {
inline constexpr int OpenMode = 0, Margin = 1, Alternate = 2, PageNumber = 4, Color = 5,
                     Delimiters = 6, DelimiterChars = 7, TopMargin = 8, StandardColor = 9,
                     CurrentColor = 11, Exact = 12, Talk = 13, Console = 17, Unique = 18,
                     Autolock = 19, Printer = 20, Exclusive = 21, Century = 22, Fields = 23,
                     Deleted = 26, Fixed = 27, Date = 30, Device = 31, MemoWidth = 32,
                     Intensity = 34, PrintEcho = 35, Colors37 = 37, Colors38 = 38, SoftSeek = 39,
                     WindowType = 41, Message = 42, Bell = 43, GetFrame = 44, Dde = 45,
                     EventMask = 47, Terminal = 48, Cursor = 49, LongOperation = 51,
                     PictureList = 52, ResetPictures = 53, GetControls = 55, StrictSubstr = 56;
inline constexpr int Decimals = 28;  // special: sets the runtime's decimals
}  // namespace setopt

enum class SetEntry : uint8_t {
    Variable,     // stores modifier 1
    Special,      // runs a special action
    Nothing,      // empty entry without action
    NotSettable,  // 10, 16, 25: no variable
};

struct SetOptionInfo {
    SetEntry entry;
    int16_t initial;
    std::string_view role;
};

const SetOptionInfo& GetSetOptionInfo(int option);

class SetSwitches {
  public:
    SetSwitches() { Reset(); }
    void Reset();
    int16_t Get(int option) const { return values_[option]; }
    void Set(int option, int16_t value) { values_[option] = value; }
    bool Exact() const { return values_[setopt::Exact] != 0; }
    bool Fixed() const { return values_[setopt::Fixed] != 0; }

  private:
    std::array<int16_t, kSetOptionCount> values_{};
};

// How velc compiles SET <word> ...: which value the word takes.
enum class SetForm : uint8_t {
    OnOff,      // SET word ON|OFF         -> modifier 1 = 1/0
    Number,     // SET word TO n           -> modifier 1 = n
    ColorText,  // SET COLOR TO text       -> modifier 1 = -2, text on the stack
    DateMode,   // SET DATE word           -> modifier 1 = the word's date mode
    NoEffect,   // an option of other environments: a warning, no code
};

struct SetKeyword {
    std::string_view word;  // full keyword; four-letter abbreviations accepted
    int option;             // -1 for NoEffect
    SetForm form;
};

// The SET keyword table, sorted by word.
const SetKeyword* FindSetKeyword(std::string_view word);

// The words of SET DATE and the date modes they select (several words may share one).
struct DateModeWord {
    std::string_view word;
    int16_t mode;
    std::string_view form;  // how 31 December 1999 shows, for listings
};
std::span<const DateModeWord> DateModeWords();
// The mode of a SET DATE word (four-letter abbreviations accepted), or -1.
int FindDateModeWord(std::string_view word);

}  // namespace vel
