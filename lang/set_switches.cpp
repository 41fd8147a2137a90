/*
 * Serves the SET options from fixed tables: one gives the kind, starting value and role of an
 * option, the other two turn source words into options and date modes. SetSwitches copies the
 * starting values into its own array, so a Set changes that object and leaves the table as it was.
 * Both word lookups go through the same search, which ignores case and accepts abbreviations of
 * four letters or more. An option number is nothing but a row position in the option table, so
 * rows must not be inserted or moved without renumbering the setopt constants.
 */
#include "lang/set_switches.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vel {
namespace {

using enum SetEntry;

// clang-format off
constexpr std::array<SetOptionInfo, kSetOptionCount> kOptions = {{
    /*  0 */ {Variable,    7,      "open mode of tables, indexes and memo files"},
    /*  1 */ {Variable,    0,      "left printer margin"},
    /*  2 */ {Variable,    0,      "alternate file switch"},
    /*  3 */ {Variable,    0,      "stored only"},
    /*  4 */ {Variable,    0,      "printer page number"},
    /*  5 */ {Special,     0,      "colours"},
    /*  6 */ {Variable,    0,      "GET delimiters switch"},
    /*  7 */ {Variable,    0x3A3A, "GET delimiter pair"},
    /*  8 */ {Variable,    0,      "top printer margin"},
    /*  9 */ {Variable,    240,    "standard colour attribute"},
    /* 10 */ {NotSettable, 0,      ""},
    /* 11 */ {Special,     0,      "current colour attribute"},
    /* 12 */ {Variable,    0,      "exact comparison"},
    /* 13 */ {Variable,    0,      "talk"},
    /* 14 */ {Variable,    0,      "stored only"},
    /* 15 */ {Variable,    1,      "stored only"},
    /* 16 */ {NotSettable, 0,      ""},
    /* 17 */ {Variable,    1,      "console output"},
    /* 18 */ {Variable,    0,      "unique indexes"},
    /* 19 */ {Variable,    0,      "automatic locking"},
    /* 20 */ {Variable,    0,      "printer output"},
    /* 21 */ {Variable,    1,      "exclusive use"},
    /* 22 */ {Variable,    0,      "century"},
    /* 23 */ {Variable,    1,      "field list"},
    /* 24 */ {Nothing,     0,      ""},
    /* 25 */ {NotSettable, 0,      ""},
    /* 26 */ {Variable,    0,      "skip deleted records"},
    /* 27 */ {Variable,    0,      "fixed decimals"},
    /* 28 */ {Special,     0,      "SET DECIMALS (kept in the runtime's decimals)"},
    /* 29 */ {Nothing,     0,      ""},
    /* 30 */ {Variable,    0,      "date mode"},
    /* 31 */ {Special,     0,      "device (positioned output to the printer)"},
    /* 32 */ {Variable,    50,     "memo width"},
    /* 33 */ {Variable,    0,      "stored only"},
    /* 34 */ {Special,     0,      "intensity (GET attribute)"},
    /* 35 */ {Special,     0,      "print echo"},
    /* 36 */ {Nothing,     0,      ""},
    /* 37 */ {Variable,    15,     "colour attribute"},
    /* 38 */ {Variable,    15,     "colour attribute"},
    /* 39 */ {Variable,    0,      "soft seek"},
    /* 40 */ {Nothing,     0,      ""},
    /* 41 */ {Variable,    -1,     "default text window type"},
    /* 42 */ {Variable,    -2,     "message row"},
    /* 43 */ {Variable,    1,      "bell"},
    /* 44 */ {Special,     0,      "GET frame"},
    /* 45 */ {Variable,    1,      "DDE"},
    /* 46 */ {Variable,    0,      "stored only"},
    /* 47 */ {Variable,    30,     "event mask"},
    /* 48 */ {Special,     0,      "terminal"},
    /* 49 */ {Special,     0,      "cursor"},
    /* 50 */ {Variable,    80,     "stored only"},
    /* 51 */ {Variable,    0,      "long operation"},
    /* 52 */ {Variable,    1,      "pictures in the display list"},
    /* 53 */ {Special,     0,      "reset picture and message-box state"},
    /* 54 */ {Variable,    255,    "stored only"},
    /* 55 */ {Variable,    0,      "GET controls"},
    /* 56 */ {Variable,    0,      "strict SUBSTR length"},
}};

using enum SetForm;
// Sorted by word.
constexpr SetKeyword kKeywords[] = {
    {"ALTERNATE",  setopt::Alternate,     OnOff},
    {"AUTOLOCK",   setopt::Autolock,      OnOff},
    {"BELL",       setopt::Bell,          OnOff},
    {"CARRY",      -1,                    NoEffect},
    {"CENTURY",    setopt::Century,       OnOff},
    {"COLOR",      setopt::Color,         ColorText},
    {"CONSOLE",    setopt::Console,       OnOff},
    {"CONTROLS",   setopt::GetControls,   OnOff},
    {"CURSOR",     setopt::Cursor,        OnOff},
    {"DATE",       setopt::Date,          DateMode},
    {"DDE",        setopt::Dde,           OnOff},
    {"DEBUG",      -1,                    NoEffect},
    {"DECIMALS",   setopt::Decimals,      Number},
    {"DELETED",    setopt::Deleted,       OnOff},
    {"DELIMITERS", setopt::Delimiters,    OnOff},
    {"DEVICE",     setopt::Device,        OnOff},
    {"DOHISTORY",  -1,                    NoEffect},
    {"ECHO",       -1,                    NoEffect},
    {"ESCAPE",     -1,                    NoEffect},
    {"EVENTMASK",  setopt::EventMask,     Number},
    {"EXACT",      setopt::Exact,         OnOff},
    {"EXCLUSIVE",  setopt::Exclusive,     OnOff},
    {"FIELDS",     setopt::Fields,        OnOff},
    {"FIXED",      setopt::Fixed,         OnOff},
    {"FRAME",      setopt::GetFrame,      OnOff},
    {"HEADING",    -1,                    NoEffect},
    {"HELP",       -1,                    NoEffect},
    {"HISTORY",    -1,                    NoEffect},
    {"INSTRUCT",   -1,                    NoEffect},
    {"INTENSITY",  setopt::Intensity,     OnOff},
    {"MARGIN",     setopt::Margin,        Number},
    {"MEMOWIDTH",  setopt::MemoWidth,     Number},
    {"MENU",       -1,                    NoEffect},
    {"MESSAGE",    setopt::Message,       Number},
    {"OPENMODE",   setopt::OpenMode,      Number},
    {"PAGENO",     setopt::PageNumber,    Number},
    {"PICTURES",   setopt::PictureList,   OnOff},
    {"PRINT",      setopt::PrintEcho,     OnOff},
    {"PRINTER",    setopt::Printer,       OnOff},
    {"SAFETY",     -1,                    NoEffect},
    {"SCOREBOARD", -1,                    NoEffect},
    {"SOFTSEEK",   setopt::SoftSeek,      OnOff},
    {"STATUS",     -1,                    NoEffect},
    {"STEP",       -1,                    NoEffect},
    {"STRICT",     setopt::StrictSubstr,  OnOff},
    {"TALK",       setopt::Talk,          OnOff},
    {"TERMINAL",   setopt::Terminal,      OnOff},
    {"TOPMARGIN",  setopt::TopMargin,     Number},
    {"TYPEAHEAD",  -1,                    NoEffect},
    {"UNIQUE",     setopt::Unique,        OnOff},
    {"WINDOWTYPE", setopt::WindowType,    Number},
    {"WRAP",       -1,                    NoEffect},
};

// Sorted by word. The first six are the usual names of their formats.
constexpr DateModeWord kDateWords[] = {
    {"AMERICAN",      0, "12/31/99"},
    {"ANSI",          3, "99.12.31"},
    {"BRITISH",       1, "31/12/99"},
    {"FRENCH",        1, "31/12/99"},
    {"GERMAN",        5, "31.12.99"},
    {"ITALIAN",       4, "31-12-99"},
    {"JAPAN",         2, "99/12/31"},
    {"KEY",           7, "991231"},
    {"LONGMONTH",    11, "Dezember 31, 1999"},
    {"MDY",           8, "123199"},
    {"MILITARY",     12, "31 DEZ 99"},
    {"MILITARYYEAR", 13, "31 DEZ 1999"},
    {"PACKED",        6, "BCD bytes 99 12 31"},
    {"SHORTMONTH",   10, "DEZ 31, 1999"},
    {"USA",           9, "12-31-99"},
};
// clang-format on

std::string Upper(std::string_view word) {
    // Works on a copy, because the view may point at text that must not change.
    std::string up(word);
    // The cast matters for letters above 127: where char is signed they would reach toupper as
    // negative numbers, for which its behaviour is undefined.
    for (char& c : up) c = char(std::toupper(static_cast<unsigned char>(c)));
    return up;
}

// Exact match first, then the first entry that a 4+ letter word abbreviates.
template <typename Row>
const Row* FindWord(std::span<const Row> rows, std::string_view word) {
    // Only the searched word is converted, so the words in the tables must be written in capitals
    // to be found.
    std::string up = Upper(word);
    // This pass has no minimum length, so it is the one that finds the three-letter words DDE,
    // KEY, MDY and USA.
    for (const Row& k : rows)
        if (k.word == up) return &k;
    // Also keeps out the empty word, which the prefix test below would match with the first row.
    if (up.size() < 4) return nullptr;
    // An ambiguous abbreviation is not reported: the earlier row wins, so the order of the rows is
    // part of the result. "PRIN" gives PRINT and not PRINTER, "PRINTE" gives PRINTER, and "MILI"
    // gives MILITARY. A new row placed ahead of an existing one can therefore change what an
    // abbreviation means.
    for (const Row& k : rows)
        if (k.word.starts_with(up)) return &k;
    // Reached also by words longer than the keyword: "COLORS" fails, because the row must start
    // with the word and not the reverse.
    return nullptr;
}

}  // namespace

// The reference points into a constant table and stays valid for the whole run.
const SetOptionInfo& GetSetOptionInfo(int option) {
    // The option indexes the table directly, so the caller must pass 0 to 56.
    return kOptions[option];
}

// The constructor calls this too, so a new object and a reset one hold the same values. Only the
// array is written: state that special options keep elsewhere, such as the runtime's decimals, is
// not put back here.
void SetSwitches::Reset() {
    // Slots of special, empty and not settable entries are filled as well, with the 0 of their
    // rows, which keeps the slot number equal to the option number.
    for (int i = 0; i < kSetOptionCount; ++i) values_[i] = kOptions[i].initial;
}

// Null means an unknown word. A word without effect is still found, but its option is -1, so the
// form has to be checked before the option is used as an index.
const SetKeyword* FindSetKeyword(std::string_view word) {
    // The span is spelled out because the template cannot deduce Row from a plain array.
    return FindWord(std::span<const SetKeyword>(kKeywords), word);
}

// The rows are ordered by word and not by mode, and a mode can occur twice: BRITISH and FRENCH
// both give 1. Whoever goes from a mode back to a word has to choose among them.
std::span<const DateModeWord> DateModeWords() {
    return kDateWords;
}

// Compare the result with -1 and do not test it for zero, since 0 is the mode of AMERICAN. "amer"
// gives 0, "usa" gives 9 by the exact match, and "us" gives -1 because it is too short for an
// abbreviation.
int FindDateModeWord(std::string_view word) {
    const DateModeWord* w = FindWord(DateModeWords(), word);
    // The modes in the table run from 0 to 13, so -1 cannot be mistaken for one.
    return w ? w->mode : -1;
}

}  // namespace vel
