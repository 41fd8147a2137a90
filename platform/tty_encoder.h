// The ANSI encoder of the terminal back end: turns frames into the bytes that
// bring a terminal from what it shows to the new frame.
//
// The encoder keeps a shadow of the terminal: the glyph and attribute of every
// cell of the viewport, the cursor position and the current colours, each
// possibly unknown. Invariants:
// - While the shadow is known, it equals what the terminal shows, provided
//   nothing else wrote to the terminal (Forget() otherwise).
// - A blank shows only its background: two blanks with the same background
//   are the same cell, whatever their foreground.
// - After a write into the viewport's last column the column is unknown (the
//   terminal's pending wrap), so only absolute moves and CR follow it.
//
// Only cells that differ are sent. Cursor moves take the cheapest of absolute
// and relative forms, or re-send the cells in between when that is shorter;
// blank row ends use erase-to-end-of-line, blank runs erase-characters, runs
// of one glyph the repeat sequence (where the terminal has it); a block of
// rows that moved up is scrolled inside a scrolling region; a frame that is
// cheaper to draw from a cleared screen is drawn so. LF stands for "cursor
// down", so the terminal's output processing must be off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame.h"

namespace vel::platform {

enum class ColourMode : uint8_t {
    Monochrome,  // no colours: a light background is reverse video
    Sixteen,     // the 8 ANSI colours and their bright forms
    Palette256,  // the 6x6x6 colour cube and the grey ramp: VGA colours exactly
    TrueColour,  // 24-bit RGB
};

struct TerminalTraits {
    ColourMode colours = ColourMode::Sixteen;
    bool repeat = false;  // REP (CSI n b) repeats the last glyph
    int colourCount = 16;
};

// What the terminal named by TERM can do: COLORTERM "truecolor"/"24bit"
// means 24-bit colour; else the terminfo entry's colour count (2^24 for the
// direct-colour entries, 256, 8 or 16, none: monochrome) and whether it has
// rep. Without a terminfo entry, a TERM naming "256color" or "direct"
// decides the colours; no TERM or "dumb" is monochrome.
// VELMAR_TTY_COLOURS (16, 256 or 24bit) overrides the colours.
TerminalTraits DetectTerminal();
// The same from given values (nullptr for unset); colours and hasRep are
// what terminfo said, colours < 0 when it has no entry.
TerminalTraits DecideTerminal(const char* colorterm, const char* term, const char* override,
                              int colours, bool hasRep);

class AnsiEncoder {
  public:
    explicit AnsiEncoder(TerminalTraits traits = {}) : traits_(traits) {}

    // The terminal's contents are unknown (first frame, resize, foreign output).
    void Forget() { known_ = false; }
    // Appends to out what turns the terminal into the viewport's part of the
    // frame, drawn at the terminal's top-left corner.
    void Encode(const Frame& frame, CellRect viewport, std::string& out);
    std::string Encode(const Frame& frame, CellRect viewport) {
        std::string out;
        Encode(frame, viewport, out);
        return out;
    }
    const TerminalTraits& Traits() const { return traits_; }
    // Rows of the whole terminal, when it has more than the viewport (a
    // scroll of every viewport row then needs a scrolling region).
    void SetTerminalRows(int rows) { terminalRows_ = rows; }

  private:
    // A cell of a picture shows the upper half block in the colour of its
    // upper half over the colour of its lower half (two pixels per cell).
    struct Shown {
        char32_t glyph = ' ';
        uint8_t attr = 0;
        bool pixels = false;
        uint32_t upper = 0, lower = 0;  // 0xRRGGBB, pixel cells only
        bool operator==(const Shown&) const = default;
    };
    struct State {
        std::vector<Shown> cells;
        int row = -1, col = -1;  // -1: unknown
        int attr = -1;           // -1: unknown
        int cursorShown = -1;    // -1: unknown
    };

    static bool Same(const Shown& a, const Shown& b);
    void Draw(State& st, const std::vector<Shown>& want, std::string& out) const;
    void ClearScreen(State& st, uint8_t attr, std::string& out) const;
    bool TryScroll(State& st, const std::vector<Shown>& want, std::string& out) const;
    void MoveTo(State& st, const std::vector<Shown>& want, int r, int c, std::string& out) const;
    int HorizontalCost(const State& st, const std::vector<Shown>& want, int r, int from, int to,
                       bool emit, std::string* out) const;
    void SetAttr(State& st, uint8_t attr, std::string& out) const;
    void AppendColour(std::string& out, int nibble, bool background) const;
    void AppendRgb(std::string& out, uint32_t rgb, bool background) const;
    void DrawPixels(State& st, const std::vector<Shown>& want, const std::vector<size_t>& cells,
                    std::string& out) const;
    int AttrCost(const State& st, uint8_t attr) const;
    int terminalRows() const { return terminalRows_ > rows_ ? terminalRows_ : rows_; }

    TerminalTraits traits_;
    bool known_ = false;
    int rows_ = 0, cols_ = 0;
    int terminalRows_ = 0;
    State state_;
};

}  // namespace vel::platform
