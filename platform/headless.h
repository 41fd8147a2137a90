// The headless back end: input from a script, screens dumped as text.
//
// Script syntax (UTF-8, one item per line or several inline):
//   plain text            typed as characters (converted to CP1252)
//   {Enter} {Esc} ...     a key by name; Ctrl+, Shift+ and Alt+ prefixes
//                         combine ({Ctrl+A}, {Shift+F3}, {Alt+F4})
//   {#N}                  the character with CP1252 code N (1..255)
//   {{                    a literal "{"
//   {OK} {Cancel} {Abort} {Retry} {Ignore} {Yes} {No}
//                         the answer of a message box
//   box: NAME             the same, as a line of its own
//   {Dump}                writes the current screen to the dump file
//   {Click R,C} {DblClick R,C} {RightClick R,C}
//                         a mouse click on cell (R, C) of the main console
//   {Press R,C} {Drag R,C} {Release R,C}
//                         the left button pressed, moved while down, released
//   {Resize COLSxROWS}    the display now holds a console of that size
//   {Wait N} {Wait Nms}   N seconds (milliseconds) pass without input
//   # ...                 a comment line ("#" in the first column)
// Line ends type nothing. Box answers form their own queue: the n-th box takes
// the n-th answer wherever it stands; keys never answer a box.
//
// When the script is used up: a box takes its default button; each blocking
// key wait gets Esc, up to kExtraEscapes times, and after that the quit
// message (code 1) ends the program; a polling read gets no key, but after
// kIdlePolls empty polls in a row it gets Esc as a wait would; a timed wait
// gets what a blocking wait gets.
//
// Time is the script's own: it starts at 0 and moves only by {Wait} items.
// A blocking wait passes a {Wait} at once, a timed wait takes as much of it
// as it waits, and each poll that finds nothing in front of one takes 1 ms.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"

namespace vel::platform {

struct ScriptItem {
    enum class Kind : uint8_t { Input, Dump, Wait, MouseCell };
    Kind kind = Kind::Input;
    // MouseCell: x is the column, y the row of a main-console cell, with the
    // button and action to send there.
    InputEvent input;
    int milliseconds = 0;  // Wait
    bool operator==(const ScriptItem&) const = default;
};

struct Script {
    std::vector<ScriptItem> items;
    std::deque<BoxButton> answers;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

// False with the first error when the text is not a valid script.
bool ParseScript(std::string_view text, Script& out, ScriptError& error);
// The key of a name in braces without the braces ("Ctrl+A", "F5"); false when unknown.
bool ParseKeyName(std::string_view name, int& key, unsigned& modifiers);

// The main console of a frame as UTF-8 text, one line per row, trailing blanks
// removed; and its attributes, two upper-case hex digits per cell.
std::string DumpText(const Frame& frame);
std::string DumpAttributes(const Frame& frame);
// The same region as pixels: a binary PPM (P6) of 8 x 16 pixels per cell,
// each cell in its background colour, the images where cells show them
// (text glyphs are not drawn).
std::string DumpPixels(const Frame& frame);

class HeadlessBackend : public Backend {
  public:
    static constexpr int kExtraEscapes = 16;
    static constexpr long kIdlePolls = 1'000'000;

    explicit HeadlessBackend(Script script, Capabilities caps = {});
    ~HeadlessBackend() override;

    // Where dumps go ("-" is standard output; empty: none). An error text on failure.
    std::string OpenDumps(const std::string& textPath, const std::string& attrPath,
                          const std::string& pixelPath = {});
    // Writes the last presented frame as one more snapshot (text and
    // attributes separated by a form feed line, pixel images one after another).
    void WriteDump();
    // Where the box echo goes (standard error unless redirected, e.g. in tests).
    void SetEcho(std::FILE* f) { echo_ = f; }
    bool InputExhausted() const { return next_ >= script_.items.size(); }
    const Frame& LastFrame() const { return last_; }

    Capabilities GetCapabilities() const override { return caps_; }
    void Present(const Frame& frame) override { last_ = frame; }
    // Only for a dump or a click on a cell next (waits in front of them
    // passed over), and once the script is used up.
    bool WantsFrame() const override;
    std::optional<InputEvent> PollInput(bool wait) override;
    std::optional<InputEvent> PollInputFor(int milliseconds) override;
    int64_t NowMs() const override { return clock_; }
    std::optional<BoxButton> AnswerBox(const BoxSpec& box) override;
    // Echoed like a box: "--- PROGRESS: title ---" when it opens, "--> n%" when it closes.
    void NoteProgress(std::string_view title, bool open, int percent) override;
    // Echoed like a box: "--- DIALOG: title ---" and the text, or "--> outcome".
    void NoteDialog(std::string_view title, std::string_view text) override;

  private:
    // The next input event of the script, or nullopt when it is used up;
    // waits in front of it pass (a blocking wait).
    std::optional<InputEvent> NextScripted();
    // The frame pixel at the centre of a main-console cell.
    InputEvent AtCell(const InputEvent& cell) const;
    std::optional<InputEvent> WhenUsedUp(bool wait);

    Script script_;
    int waitLeft_ = -1;  // of the {Wait} at next_, -1 not begun
    int64_t clock_ = 0;
    Capabilities caps_;
    size_t next_ = 0;
    int escapes_ = 0;
    long idlePolls_ = 0;
    Frame last_;
    std::FILE* echo_ = stderr;
    std::FILE* text_ = nullptr;
    std::FILE* attrs_ = nullptr;
    std::FILE* pixels_ = nullptr;
    bool wroteSnapshot_ = false;
};

}  // namespace vel::platform
