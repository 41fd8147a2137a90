// config.dat: the optional text file that overrides the start-up settings.
//
// The keywords, their kinds and ranges are not code: they are the CONFIGDAT
// resource (resources/rcdata.h). A parallel table in config.cpp maps each
// keyword to the member of StartupSettings it sets; a keyword without an
// entry is accepted (its value is still checked) and has no effect.
//
// A line holds a keyword, an optional "=" and a value. Lines are read up to
// 80 characters; the rest of a longer line is dropped, never read as a line
// of its own. A keyword of fewer than 4 or more than 9 characters makes the
// line a comment, so "* text" (and "&& text") lines are skipped silently.
// A value ends at "&&": what follows is a comment.
//
// DLLMAP is ours: "DLLMAP NAME=object" (or "NAME object") maps a library
// name the program calls (MYLIB.DLL, MYLIB) to a shared object; each line
// adds one mapping, and a value without an object is ignored. DRIVE is ours
// too: "DRIVE D=/srv/data" makes D: that directory, in the same form.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "exec/variables.h"

namespace vel {

inline constexpr int kDefaultFiles = 20;
inline constexpr size_t kConfigLineLength = 80;

// Start-up settings (config.dat gives them once it is read). A member keeps
// its initial value unless a line of the file sets it.
struct StartupSettings {
    int pictureBuffer = 4000;           // PICTBUF: the working buffer of PICTURE formatting
    int files = kDefaultFiles;          // FILES: the file slots (handles) reserved
    int memVariables = kDefaultMemVar;  // MEMVAR: memory variable descriptors
    int memSize = kDefaultMemSize;      // MEMSIZE: bytes of the memory variables' text store
    int confirm = 0;                    // CONFIRM: the initial SET CONFIRM of GET/READ
    int decimals = 2;                   // DECIMALS: the initial SET DECIMALS
    bool ibmFont = false;               // IBMFONT: the OEM character set on the console
    int tabSize = 4;                    // TABSIZE: tab width of text files read by lines
    int erase = -1;      // ERASE: the standard attribute, -1 = from the window colours
    int getColour = -1;  // GETCOLOR: the GET attribute, -1 = from the window colours
    // BORDER (as a flag: 1) and WTYPE: the main window's style bits, 0 = the default style.
    int windowStyle = 0;
    int constants = 32768;     // CONSTANTS: the run-time compiler always works inline, unused
    std::string editor;        // EDITOR: no effect, the memo editor is our own
    uint32_t windowBegin = 0;  // WBEGIN: the main window's cells, top/left/bottom/right bytes
    // DLLMAP lines, in file order: a library name a program calls (upper
    // case) and the shared object that stands for it.
    std::vector<std::pair<std::string, std::string>> libraryMap;
    bool noMusic = false;   // NOMUSIC: PLAY and TONE keep their time and sound nowhere
    std::string soundFile;  // SOUNDFILE: the WAV file the sound goes to instead of the device
    // LPT1..LPT3 and PRINTPDF: where a printer port's output and the page
    // printer's documents go, a file name or "|command" (empty: the default).
    std::string lpt1, lpt2, lpt3, printPdf;
    // DRIVE lines: a drive letter and the host directory it stands for.
    std::vector<std::pair<std::string, std::string>> drives;

    bool operator==(const StartupSettings&) const = default;
};

enum class ConfigMessageKind { UnknownKeyword, OutOfRange };
struct ConfigMessage {
    ConfigMessageKind kind;
    std::string text;  // code page 1252
};
// Shows a message; false stops the reading (the unknown keyword's box lets
// the user decide whether to go on).
using ConfigReport = std::function<bool(const ConfigMessage&)>;

// Reads config.dat's text against a keyword table (CONFIGDAT's bytes; an
// empty table reads nothing) into the settings. Never fails: each unknown
// keyword and each value out of range costs one message and is skipped.
void ReadConfigText(std::istream& in, std::span<const uint8_t> table, StartupSettings& settings,
                    const ConfigReport& report);

}  // namespace vel
