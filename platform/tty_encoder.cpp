/*
 * Turns a frame into terminal bytes by comparing the wanted cells with a model of what the screen
 * already shows. The environment and the terminfo entry settle the colour mode and whether repeats
 * may be used. Encode then builds the wanted cells, drafts the output up to three ways (plain
 * changes, after a scroll, after a clear) on copies of the state, and keeps the shortest. Drawing
 * helpers append bytes and update the state in the same step, so the two must never part: cursor
 * moves, colour changes and later frames are all worked out from that model.
 */
#include "platform/tty_encoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/codepage.h"

namespace vel::platform {

// --- What the terminal can do ---------------------------------------------------------

namespace {

// A compiled terminfo entry: magic, then the sizes of the names, booleans,
// numbers, string offsets and string table (16-bit little endian each).
struct TerminfoEntry {
    // Stays -1 when the number could not be read, which sends DecideTerminal to the terminal's
    // name; 0 means the entry has no colours.
    int colours = -1;
    bool rep = false;
};
// Positions in terminfo's fixed capability order, counted from 0 within the numbers and within the
// strings.
constexpr int kMaxColoursIndex = 13;   // colors#
constexpr int kRepeatCharIndex = 121;  // rep=

// Fills e from one compiled entry. False means no usable header, and e is then untouched, so the
// caller can try the next path with the same e.
bool ReadTerminfo(const std::string& path, TerminfoEntry& e) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Gives -1 past the end of the data, so a truncated header fails the sign checks below instead
    // of being read out of bounds.
    auto u16 = [&](size_t at) {
        return at + 1 < d.size() ? int(uint8_t(d[at]) | uint8_t(d[at + 1]) << 8) : -1;
    };
    int magic = u16(0);
    // Octal 0432 marks the format with 16-bit numbers, 01036 the one with 32-bit numbers; the
    // string offsets have 16 bits in both.
    if (magic != 0432 && magic != 01036) return false;
    int numberWidth = magic == 01036 ? 4 : 2;
    int names = u16(2), bools = u16(4), numbers = u16(6), strings = u16(8);
    if (names < 0 || bools < 0 || numbers < 0 || strings < 0) return false;
    size_t at = 12 + size_t(names) + size_t(bools);
    // The numbers start on an even byte: with 20 bytes of names and 37 booleans, 12 + 57 = 69
    // becomes 70.
    if (at % 2) ++at;
    if (kMaxColoursIndex < numbers) {
        size_t p = at + size_t(kMaxColoursIndex) * numberWidth;
        if (p + numberWidth <= d.size()) {
            long v = 0;
            for (int i = numberWidth - 1; i >= 0; --i) v = v << 8 | uint8_t(d[p + i]);
            // Sign extension by hand for the two-byte form: 0xFFFF, the mark of an absent number,
            // becomes -1 and is stored as 0 colours.
            if (numberWidth == 2 && v >= 0x8000) v -= 0x10000;
            e.colours = v < 0 ? 0 : int(v);
        }
    } else {
        // An entry leaves out trailing absent capabilities, so a table too short for this index
        // means no colours, not an unknown count.
        e.colours = 0;
    }
    at += size_t(numbers) * numberWidth;
    if (kRepeatCharIndex < strings) {
        int offset = u16(at + 2 * kRepeatCharIndex);
        // 0xFFFF stands for an absent string and 0xFFFE for a cancelled one; -1 comes from u16
        // when the table is cut short.
        e.rep = offset >= 0 && offset < 0xFFFE;
    }
    return true;
}

bool FindTerminfo(const char* term, TerminfoEntry& e) {
    // A slash would make the name a path leading out of the directories searched below.
    if (!term || !*term || std::strchr(term, '/')) return false;
    std::vector<std::string> dirs;
    if (const char* t = std::getenv("TERMINFO")) dirs.push_back(t);
    if (const char* h = std::getenv("HOME")) dirs.push_back(std::string(h) + "/.terminfo");
    if (const char* list = std::getenv("TERMINFO_DIRS")) {
        std::string s = list;
        for (size_t from = 0;;) {
            size_t colon = s.find(':', from);
            // An empty item between colons is added here and skipped by the search loop. At the
            // last item colon is npos, and substr clips the huge length to the end.
            dirs.push_back(s.substr(from, colon - from));
            if (colon == std::string::npos) break;
            from = colon + 1;
        }
    }
    // The system directories come last, so an entry named by the environment or kept in the home
    // directory wins.
    for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"})
        dirs.push_back(d);
    for (const std::string& dir : dirs) {
        if (dir.empty()) continue;
        if (ReadTerminfo(dir + "/" + term[0] + "/" + term, e)) return true;
        char hex[3];
        // Some systems name the subdirectory by the letter's hex code: xterm is looked for as
        // x/xterm, then as 78/xterm.
        std::snprintf(hex, sizeof hex, "%02x", uint8_t(term[0]));
        if (ReadTerminfo(dir + "/" + hex + "/" + term, e)) return true;
    }
    return false;
}

}  // namespace

// Sources are applied from weakest to strongest: the terminfo count, or the name when there is
// none, then COLORTERM, then the override.
TerminalTraits DecideTerminal(const char* colorterm, const char* term, const char* override,
                              int colours, bool hasRep) {
    TerminalTraits t;
    std::string name = term ? term : "";
    if (colours < 0) {  // no terminfo entry: judge by the name
        colours = name.find("direct") != std::string::npos ? 1 << 24
                  : name.find("256") != std::string::npos  ? 256
                  : name.empty() || name == "dumb"         ? 2
                                                           : 16;
        hasRep = name.rfind("xterm", 0) == 0 || name.rfind("tmux", 0) == 0;
    }
    std::string ct = colorterm ? colorterm : "";
    // COLORTERM can only raise the count, while a recognised override below replaces it and so can
    // lower it. Other override texts change nothing.
    if (ct.find("truecolor") != std::string::npos || ct.find("24bit") != std::string::npos)
        colours = std::max(colours, 1 << 24);
    if (override) {
        std::string o = override;
        if (o == "16") colours = 16;
        if (o == "256") colours = 256;
        if (o == "24bit" || o == "truecolor") colours = 1 << 24;
    }
    // The mode is the highest one the count reaches: 88 colours give Sixteen, 8 do too, and fewer
    // than 8 give Monochrome.
    t.colourCount = std::max(colours, 2);
    t.colours = colours >= (1 << 24) ? ColourMode::TrueColour
                : colours >= 256     ? ColourMode::Palette256
                : colours >= 8       ? ColourMode::Sixteen
                                     : ColourMode::Monochrome;
    t.repeat = hasRep;
    return t;
}

TerminalTraits DetectTerminal() {
    const char* term = std::getenv("TERM");
    TerminfoEntry e;
    bool found = FindTerminfo(term, e);
    // Without an entry the count is passed as -1, so that the name decides both the colours and
    // the repeat.
    return DecideTerminal(std::getenv("COLORTERM"), term, std::getenv("VELMAR_TTY_COLOURS"),
                          found ? e.colours : -1, found && e.rep);
}

// --- Encoding ---------------------------------------------------------------------

namespace {

// Together with Utf8Length and CsiCost this predicts output sizes without building the text. The
// predictions must match what the emitting functions write, or a longer move may be chosen.
int Digits(int n) {
    return n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : n < 10000 ? 4 : 5;
}

int Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// For n of 0 or more. The digits come out lowest first and are then copied backwards; the do loop
// makes 0 give one digit.
void AppendNumber(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out += buf[--len];
}

// CSI n final, with n left out when it is 1 (the default).
void Csi(std::string& out, int n, char final) {
    out += "\x1b[";
    if (n != 1) AppendNumber(out, n);
    out += final;
}
int CsiCost(int n) {
    // ESC, the bracket and the final letter make 3, plus the digits Csi writes: 3 bytes for n = 1,
    // 5 for n = 12.
    return 3 + (n != 1 ? Digits(n) : 0);
}

// Nibble 8 is black like nibble 0, so both are the same colour on screen.
uint8_t Normalise(uint8_t attr) {
    if ((attr & 0x0F) == 8) attr &= 0xF0;
    // Runs after the foreground step, so 0x88 becomes 0x80 and then 0x00. Without this, cells that
    // look alike would compare as changed and be sent again.
    if ((attr & 0xF0) == 0x80) attr &= 0x0F;
    return attr;
}

// The colour of a nibble in the 256-colour palette: the VGA levels 0, 128 and
// 255 are the cube's 0, 135 and 255, a grey of 128 the ramp's exact 128.
int PaletteIndex(int nibble) {
    Rgb c = NibbleColour(nibble);
    if (c.r == c.g && c.g == c.b && c.r == 128) return 244;
    auto level = [](uint8_t v) { return v == 0 ? 0 : v == 255 ? 5 : 2; };
    // The 6 x 6 x 6 cube starts at index 16: red 0, green 128, blue 255 gives 16 + 0 + 12 + 5 =
    // 33.
    return 16 + 36 * level(c.r) + 6 * level(c.g) + level(c.b);
}

// Above this many bytes the 16 bytes of the begin and end marks are a small addition.
constexpr size_t kSynchronizeFrom = 512;
// Output sizes from which a scroll and a cleared screen are tried as well.
constexpr size_t kTryScrollFrom = 48, kTryClearFrom = 256;

// Box and line drawing shows as its box-drawing character.
char32_t GlyphOf(const Cell& cell, CodePage cp) {
    char32_t line = LineGlyph(cell.lines);
    return line ? line : ToUnicode(cell.ch, cp);
}

}  // namespace

// Whether two cells look the same on screen. A blank shows no foreground, so only its background
// counts; a picture cell is compared by its two colours, as its attribute is not used.
bool AnsiEncoder::Same(const Shown& a, const Shown& b) {
    if (a.glyph != b.glyph || a.pixels != b.pixels) return false;
    if (a.pixels) return a.upper == b.upper && a.lower == b.lower;
    return a.glyph == ' ' ? (a.attr >> 4) == (b.attr >> 4) : a.attr == b.attr;
}

// Appends only the SGR parameters; the caller writes the CSI, the separators and the final m.
// Monochrome appends nothing.
void AnsiEncoder::AppendColour(std::string& out, int nibble, bool background) const {
    switch (traits_.colours) {
        case ColourMode::Monochrome: break;
        case ColourMode::Sixteen: {
            // The nibble has blue in bit 0 and red in bit 2, ANSI the other way round, so the two
            // are swapped. Foreground 4 gives 31 and 12 gives 91; background 9 gives 104. Nibble 8
            // counts as black, so it is never made bright.
            int index = (nibble & 4 ? 1 : 0) | (nibble & 2) | (nibble & 1 ? 4 : 0);
            bool bright = (nibble & 8) && index != 0;
            AppendNumber(out, (background ? 40 : 30) + (bright ? 60 : 0) + index);
            break;
        }
        case ColourMode::Palette256:
            out += background ? "48;5;" : "38;5;";
            AppendNumber(out, PaletteIndex(nibble));
            break;
        case ColourMode::TrueColour: {
            Rgb c = NibbleColour(nibble);
            out += background ? "48;2;" : "38;2;";
            AppendNumber(out, c.r);
            out += ';';
            AppendNumber(out, c.g);
            out += ';';
            AppendNumber(out, c.b);
            break;
        }
    }
}

void AnsiEncoder::AppendRgb(std::string& out, uint32_t rgb, bool background) const {
    int r = int(rgb >> 16 & 255), g = int(rgb >> 8 & 255), b = int(rgb & 255);
    switch (traits_.colours) {
        case ColourMode::Monochrome: break;
        case ColourMode::Sixteen: {
            // The nearest of the 16 colours.
            int best = 0, bestDistance = 1 << 30;
            for (int n = 0; n < 16; ++n) {
                Rgb c = NibbleColour(n);
                int d = (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
                // The squared distance is at most 3 x 255 x 255, well under the starting value; on
                // a tie the lowest nibble stays.
                if (d < bestDistance) best = n, bestDistance = d;
            }
            AppendColour(out, best, background);
            break;
        }
        case ColourMode::Palette256: {
            // Rounds to the nearest cube level of 0, 95, 135, 175, 215 and 255. The gap after 0 is
            // wider, hence the two fixed limits; from 115 on the steps are 40, so 155 gives (155 -
            // 35) / 40 = 3, level 175.
            auto level = [](int v) { return v < 48 ? 0 : v < 115 ? 1 : (v - 35) / 40; };
            out += background ? "48;5;" : "38;5;";
            AppendNumber(out, 16 + 36 * level(r) + 6 * level(g) + level(b));
            break;
        }
        case ColourMode::TrueColour:
            out += background ? "48;2;" : "38;2;";
            AppendNumber(out, r);
            out += ';';
            AppendNumber(out, g);
            out += ';';
            AppendNumber(out, b);
            break;
    }
}

// Picture cells drawn after the text pass, each with its own two colours;
// the colours in force are unknown afterwards.
void AnsiEncoder::DrawPixels(State& st, const std::vector<Shown>& want,
                             const std::vector<size_t>& cells, std::string& out) const {
    if (cells.empty()) return;
    for (size_t i : cells) {
        int r = int(i / size_t(cols_)), c = int(i % size_t(cols_));
        // The position is given in full for each cell, so this pass does not depend on where the
        // text pass left the cursor.
        out += "\x1b[";
        AppendNumber(out, r + 1);
        out += ';';
        AppendNumber(out, c + 1);
        out += "H\x1b[0;";
        // The glyph is the upper half block: the foreground paints the top half of the cell and
        // the background the bottom half.
        AppendRgb(out, want[i].upper, false);
        out += ';';
        AppendRgb(out, want[i].lower, true);
        out += "m";
        AppendUtf8(out, want[i].glyph);
        st.cells[i] = want[i];
    }
    // An attribute of -1 makes the next SetAttr reset and send both colours, and a row of -1 makes
    // the next MoveTo use an absolute position.
    st.attr = -1;
    st.row = st.col = -1;
}

void AnsiEncoder::SetAttr(State& st, uint8_t attr, std::string& out) const {
    if (st.attr == attr) return;
    if (traits_.colours == ColourMode::Monochrome) {
        // With no colours, a background whose red part is not zero is shown as reverse video.
        // Attributes that agree on this cost no bytes, but the state still takes the new one.
        auto reverse = [](int a) { return NibbleColour(a >> 4, false).r != 0; };
        if (st.attr < 0)
            out += reverse(attr) ? "\x1b[0;7m" : "\x1b[0m";
        else if (reverse(st.attr) != reverse(attr))
            out += reverse(attr) ? "\x1b[7m" : "\x1b[27m";
        st.attr = attr;
        return;
    }
    // Only the half that changed is sent: from 0x1F to 0x1E with 16 colours is just ESC[93m. The
    // attributes differ here, so at least one half is written and the sequence is never an empty
    // one, which would be a reset.
    bool fg = st.attr < 0 || (st.attr & 0x0F) != (attr & 0x0F);
    bool bg = st.attr < 0 || (st.attr & 0xF0) != (attr & 0xF0);
    out += "\x1b[";
    if (st.attr < 0) out += "0;";
    if (fg) AppendColour(out, attr & 0x0F, false);
    if (fg && bg) out += ';';
    if (bg) AppendColour(out, attr >> 4, true);
    out += 'm';
    st.attr = attr;
}

int AnsiEncoder::AttrCost(const State& st, uint8_t attr) const {
    // Runs SetAttr on a throwaway state, so the cost agrees with the real output in every colour
    // mode.
    State probe;
    probe.attr = st.attr;
    std::string s;
    SetAttr(probe, attr, s);
    return int(s.size());
}

void AnsiEncoder::ClearScreen(State& st, uint8_t attr, std::string& out) const {
    // The colour must be set before the erase, because the cleared cells take the current
    // background and the model records them with it.
    SetAttr(st, attr, out);
    out += "\x1b[H\x1b[2J";
    std::fill(st.cells.begin(), st.cells.end(), Shown{' ', attr});
    st.row = st.col = 0;
}

namespace {

// Vertical move from row a to row b; LF is cursor down (no output processing).
int Vertical(int a, int b, std::string* out) {
    // With out null this only counts; otherwise it also writes exactly the bytes counted. Going
    // from row 50 to row 5 takes ESC[6d, 4 bytes, rather than ESC[45A, 5 bytes. Both rows must lie
    // on the screen, since a line feed on the bottom row would scroll.
    int d = b - a;
    if (d == 0) return 0;
    int vpa = 3 + Digits(b + 1);
    if (d > 0) {
        int rel = std::min(d, CsiCost(d));
        if (vpa < rel) {
            if (out) Csi(*out, b + 1, 'd');
            return vpa;
        }
        if (out) {
            // Up to four rows line feeds are no longer than the sequence: 3 bytes against 4 for
            // three rows, equal for four.
            if (d <= CsiCost(d))
                out->append(size_t(d), '\n');
            else
                Csi(*out, d, 'B');
        }
        return rel;
    }
    int rel = d == -1 ? 2 : CsiCost(-d);
    if (vpa < rel) {
        if (out) Csi(*out, b + 1, 'd');
        return vpa;
    }
    if (out) {
        // Reverse index, ESC M, goes up one row in 2 bytes where the CSI form takes 3.
        if (d == -1)
            *out += "\x1bM";
        else
            Csi(*out, -d, 'A');
    }
    return rel;
}

}  // namespace

// Horizontal move on row r (where the cursor already is) from column `from`
// to `to`; re-sending the cells in between counts when they show what they
// should in the current colours.
int AnsiEncoder::HorizontalCost(const State& st, const std::vector<Shown>& want, int r, int from,
                                int to, bool emit, std::string* out) const {
    if (from == to) return 0;
    int cha = 3 + Digits(to + 1);
    // Picks the cheapest way right: a relative move (how 0), an absolute column (1) or sending the
    // skipped cells again (2). Crossing two ASCII cells costs 2 bytes instead of the 4 of ESC[2C.
    auto forward = [&](int a, int b, bool doEmit) {
        int n = b - a;
        int best = CsiCost(n), how = 0;
        if (cha < best) best = cha, how = 1;
        if (n <= 12) {
            int cost = 0;
            for (int c = a; c < b && cost < best; ++c) {
                const Shown& s = st.cells[size_t(r) * cols_ + c];
                // A cell may be sent again only if it already shows what is wanted and needs no
                // colour change; otherwise the cost is set to best, which ends the loop and rules
                // this way out.
                if (!Same(s, want[size_t(r) * cols_ + c]))
                    cost = best;
                else if (s.glyph == ' ' ? (st.attr >> 4) != (s.attr >> 4) : st.attr != s.attr)
                    cost = best;
                else
                    cost += Utf8Length(s.glyph);
            }
            if (cost < best) best = cost, how = 2;
        }
        if (doEmit) {
            if (how == 0) Csi(*out, n, 'C');
            if (how == 1) Csi(*out, b + 1, 'G');
            if (how == 2)
                for (int c = a; c < b; ++c) AppendUtf8(*out, st.cells[size_t(r) * cols_ + c].glyph);
        }
        return best;
    };
    if (to > from) return forward(from, to, emit);
    if (to == 0) {
        if (emit) *out += '\r';
        return 1;
    }
    int back = from - to == 1 ? 1 : CsiCost(from - to);
    // A carriage return followed by a forward move can win: from column 40 to 2, moving back costs
    // 5 bytes and the absolute column 4, but the return plus two matching ASCII cells only 3.
    int viaReturn = 1 + forward(0, to, false);
    int best = std::min({back, viaReturn, cha});
    if (emit) {
        if (best == back) {
            if (from - to == 1)
                *out += '\b';
            else
                Csi(*out, from - to, 'D');
        } else if (best == cha) {
            Csi(*out, to + 1, 'G');
        } else {
            *out += '\r';
            forward(0, to, true);
        }
    }
    return best;
}

void AnsiEncoder::MoveTo(State& st, const std::vector<Shown>& want, int r, int c,
                         std::string& out) const {
    if (st.row == r && st.col == c) return;
    // A column of 0 is left out, and the top left corner is the bare ESC[H. These sizes must
    // follow the same cases as the writing code below.
    int cup = 3 + Digits(r + 1) + (c > 0 ? 1 + Digits(c + 1) : 0);
    if (r == 0 && c == 0) cup = 3;
    // Stands for "not possible": with the row unknown, the absolute form is bound to win.
    int rel = 1 << 20;
    if (st.row >= 0) {
        // From an unknown column (the pending wrap) only CR leads on.
        int start = st.col >= 0 ? st.col : 0;
        rel = (st.col < 0 ? 1 : 0) + Vertical(st.row, r, nullptr) +
              HorizontalCost(st, want, r, start, c, false, nullptr);
    }
    if (cup <= rel) {
        out += "\x1b[";
        if (r > 0 || c > 0) AppendNumber(out, r + 1);
        if (c > 0) {
            out += ';';
            AppendNumber(out, c + 1);
        }
        out += 'H';
    } else {
        // The return comes first because it settles the column, which the line feeds and other
        // vertical moves then keep; the horizontal step works on the target row.
        if (st.col < 0) out += '\r';
        Vertical(st.row, r, &out);
        HorizontalCost(st, want, r, st.col >= 0 ? st.col : 0, c, true, &out);
    }
    st.row = r;
    st.col = c;
}

// Looks for content that moved up and scrolls it instead of redrawing it. Every false return comes
// before the first byte is written or the state changed. After a true one the screen is only
// closer to what is wanted, and Draw must fill in the rest.
bool AnsiEncoder::TryScroll(State& st, const std::vector<Shown>& want, std::string& out) const {
    auto rowSame = [&](int wantRow, int shownRow) {
        for (int c = 0; c < cols_; ++c)
            if (!Same(st.cells[size_t(shownRow) * cols_ + c], want[size_t(wantRow) * cols_ + c]))
                return false;
        return true;
    };
    int top = 0, bottom = rows_ - 1;
    while (top < rows_ && rowSame(top, top)) ++top;
    while (bottom > top && rowSame(bottom, bottom)) --bottom;
    // Unchanged rows at both ends are left out of the scroll; fewer than three rows between them
    // are not worth one.
    if (bottom - top < 2) return false;
    int bestK = 0, bestScore = 0;
    // Scores each distance by the rows that would land in place. If rows 2 to 20 move up by one
    // and row 20 is new, k = 1 scores 18. The limit keeps at least two rows to compare, and a tie
    // goes to the smaller distance.
    for (int k = 1; k <= std::min(bottom - top - 1, 24); ++k) {
        int score = 0;
        for (int r = top; r <= bottom - k; ++r)
            if (rowSame(r, r + k)) ++score;
        if (score > bestScore) bestScore = score, bestK = k;
    }
    if (bestScore == 0) return false;
    int k = bestK;
    // The rows that come in are blank in the current background: take the
    // background the new bottom row mostly has.
    const Shown& corner = want[size_t(bottom) * cols_ + cols_ - 1];
    if (corner.glyph == ' ') {
        uint8_t bg = corner.attr & 0xF0;
        // Keeps the current foreground where there is one, so that at most the background has to
        // be sent.
        SetAttr(st, uint8_t((st.attr >= 0 ? st.attr & 0x0F : corner.attr & 0x0F) | bg), out);
    } else if (st.attr < 0) {
        // The incoming rows are recorded with the current attribute, so it has to be known even
        // when the corner is not blank.
        SetAttr(st, corner.attr, out);
    }
    // A scroll region protects the rows above and below, including terminal rows under the part
    // being drawn. Setting it, and resetting it later, moves the cursor home, which the state
    // follows both times.
    bool region = top > 0 || bottom < terminalRows() - 1;
    if (region) {
        out += "\x1b[";
        AppendNumber(out, top + 1);
        out += ';';
        AppendNumber(out, bottom + 1);
        out += 'r';
        st.row = st.col = 0;
    }
    // Line feeds on the bottom row scroll one row each, in at most 3 bytes. This happens only
    // without a region, since setting one has just put the cursor on row 0.
    if (st.row == bottom && st.col >= 0 && k <= 3)
        out.append(size_t(k), '\n');
    else
        Csi(out, k, 'S');
    if (region) {
        out += "\x1b[r";
        st.row = st.col = 0;
    }
    auto at = st.cells.begin();
    // The model makes the same scroll. The target lies before the source, so the overlapping
    // forward copy is sound.
    std::copy(at + ptrdiff_t(top + k) * cols_, at + ptrdiff_t(bottom + 1) * cols_,
              at + ptrdiff_t(top) * cols_);
    std::fill(at + ptrdiff_t(bottom - k + 1) * cols_, at + ptrdiff_t(bottom + 1) * cols_,
              Shown{' ', uint8_t(st.attr)});
    return true;
}

// Goes through the rows from top to bottom, sending only cells that differ, and records each one
// as it is written. Later moves rely on this when they send cells again.
void AnsiEncoder::Draw(State& st, const std::vector<Shown>& want, std::string& out) const {
    auto blankAttr = [&](uint8_t attr) {
        // A blank may keep the current foreground: only its background shows.
        return st.attr >= 0 ? uint8_t((st.attr & 0x0F) | (attr & 0xF0)) : attr;
    };
    for (int r = 0; r < rows_; ++r) {
        const Shown* w = &want[size_t(r) * cols_];
        Shown* s = &st.cells[size_t(r) * cols_];
        // The blank end of the row, in one background.
        int tail = cols_;
        if (w[cols_ - 1].glyph == ' ') {
            uint8_t bg = w[cols_ - 1].attr & 0xF0;
            while (tail > 0 && w[tail - 1].glyph == ' ' && (w[tail - 1].attr & 0xF0) == bg) --tail;
        }
        int firstTailDiff = -1, tailDiffs = 0;
        for (int c = tail; c < cols_; ++c)
            if (!Same(s[c], w[c])) {
                if (firstTailDiff < 0) firstTailDiff = c;
                ++tailDiffs;
            }
        // Erasing to the end of the row costs 3 bytes plus the colour change, against at least one
        // byte per differing blank. With a 5-byte colour change, ten differing blanks are erased
        // (8 < 10) and eight are not.
        bool erase = tailDiffs > 0 && 3 + AttrCost(st, blankAttr(w[cols_ - 1].attr)) < tailDiffs;
        int end = erase ? firstTailDiff : cols_;
        for (int c = 0; c < end;) {
            if (Same(s[c], w[c])) {
                ++c;
                continue;
            }
            // The run of one glyph in one colour from here, up to its last change.
            int run = 1, lastDiff = c;
            // Unchanged cells inside the run are taken along so that it is not broken up; those
            // after its last change are cut off again below.
            while (c + run < end && Same(w[c + run], w[c]) &&
                   (w[c].glyph == ' ' || w[c + run].attr == w[c].attr)) {
                if (!Same(s[c + run], w[c + run])) lastDiff = c + run;
                ++run;
            }
            run = lastDiff - c + 1;
            MoveTo(st, want, r, c, out);
            uint8_t attr = w[c].glyph == ' ' ? blankAttr(w[c].attr) : w[c].attr;
            int glyphBytes = Utf8Length(w[c].glyph);
            // Erasing in place leaves the cursor at the start of the run, so the limit allows for
            // the move that follows as well as the sequence. A run of 10 is written out (10 is not
            // over 4 + 2 + 4), one of 11 is erased.
            bool erasing = w[c].glyph == ' ' && c + run < cols_ && run > 4 + Digits(run) + 4;
            if (erasing) {
                SetAttr(st, attr, out);
                Csi(out, run, 'X');
                // The cursor column stays at c, where MoveTo put it, as this erase does not move
                // the cursor.
                for (int i = 0; i < run; ++i) s[c + i] = Shown{' ', uint8_t(st.attr)};
                c += run;
                continue;
            }
            SetAttr(st, attr, out);
            AppendUtf8(out, w[c].glyph);
            // Without a repeat only one glyph is written per pass, and the loop takes up the rest
            // of the run from the next cell.
            int done = 1;
            // A repeat that ends on the last column but one leaves some
            // terminals (libvterm) waiting to wrap: that cell goes plainly.
            int repeat = c + run == cols_ - 1 ? run - 1 : run;
            // The glyph is sent once and repeated for the others. Six equal ASCII cells need 1 + 4
            // bytes instead of 6; for five it gains nothing. Three-byte line glyphs pay from three
            // cells on.
            if (traits_.repeat && repeat > 1 && CsiCost(repeat - 1) < (repeat - 1) * glyphBytes) {
                Csi(out, repeat - 1, 'b');
                done = repeat;
            }
            // Records the attribute in force, which for a blank may have a different foreground
            // from the wanted one.
            for (int i = 0; i < done; ++i) s[c + i] = Shown{w[c].glyph, uint8_t(st.attr)};
            c += done;
            // After the last column the cursor waits to wrap and its column is unknown; -1 makes
            // MoveTo start with a carriage return or go absolute.
            st.col = c < cols_ ? c : -1;
        }
        if (erase) {
            MoveTo(st, want, r, firstTailDiff, out);
            SetAttr(st, blankAttr(w[cols_ - 1].attr), out);
            out += "\x1b[K";
            for (int c = firstTailDiff; c < cols_; ++c) s[c] = Shown{' ', uint8_t(st.attr)};
        }
    }
}

// Appends to out the bytes that take the terminal from the last encoded frame to this one. The
// state is advanced as if they had been shown, so they must reach the terminal whole and in order
// before those of a later call.
void AnsiEncoder::Encode(const Frame& frame, CellRect vp, std::string& out) {
    if (vp.rows <= 0 || vp.cols <= 0) return;
    CodePage cp = frame.oemCharset ? CodePage::Oem437 : CodePage::Ansi1252;
    std::vector<Shown> want(size_t(vp.rows) * vp.cols);
    for (int r = 0; r < vp.rows; ++r)
        for (int c = 0; c < vp.cols; ++c) {
            const Cell& cell = frame.At(vp.row + r, vp.col + c);
            Shown& w = want[size_t(r) * vp.cols + c];
            // Colours are normalised before any comparison, so attributes that look the same on
            // screen do not cause output.
            w = Shown{GlyphOf(cell, cp), Normalise(cell.attr)};
            if (cell.image && traits_.colours != ColourMode::Monochrome) {
                // The mean colour of each half of the cell's 8 x 16 pixels.
                int x0 = (vp.col + c) * kCellWidth, y0 = (vp.row + r) * kCellHeight;
                auto mean = [&](int top) {
                    unsigned sum[3] = {0, 0, 0};
                    for (int y = 0; y < kCellHeight / 2; ++y)
                        for (int x = 0; x < kCellWidth; ++x) {
                            uint32_t p = FramePixel(frame, x0 + x, y0 + top + y);
                            sum[0] += p >> 16 & 255, sum[1] += p >> 8 & 255, sum[2] += p & 255;
                        }
                    // Half a cell has 8 x 8 = 64 pixels, so each sum stays at or below 64 x 255.
                    unsigned n = kCellWidth * kCellHeight / 2;
                    return (sum[0] / n) << 16 | (sum[1] / n) << 8 | sum[2] / n;
                };
                w = Shown{U'\u2580', 0, true, mean(0), mean(kCellHeight / 2)};
            }
        }
    // After a size change the stored cells have another layout and cannot be compared, so the
    // screen is cleared and drawn anew. This must precede the reading of the cursor state, which
    // is then unknown too.
    if (rows_ != vp.rows || cols_ != vp.cols) known_ = false;
    rows_ = vp.rows;
    cols_ = vp.cols;
    int cursorShown = known_ ? state_.cursorShown : -1;

    // The most frequent blank: what a cleared screen is filled with.
    auto clearAttr = [&] {
        std::array<int, 256> counts{};
        for (const Shown& s : want)
            if (s.glyph == ' ') ++counts[s.attr];
        // A tie goes to the lowest attribute, and a frame with no blanks gives 0.
        return uint8_t(std::max_element(counts.begin(), counts.end()) - counts.begin());
    };
    // Picture cells that differ from what shows.
    std::vector<size_t> pixelCells;
    for (size_t i = 0; i < want.size(); ++i)
        if (want[i].pixels && (!known_ || !Same(state_.cells[i], want[i]))) pixelCells.push_back(i);
    std::string body;
    State best;
    if (!known_) {
        best.cells.assign(want.size(), Shown{});
        ClearScreen(best, clearAttr(), body);
        Draw(best, want, body);
    } else {
        // Each way of drawing works on its own copy of the state, so a rejected one is dropped
        // together with its bytes.
        best = state_;
        Draw(best, want, body);
        // Rows that moved need three changed rows at least; a cleared screen
        // pays only where much is drawn.
        auto rowChanged = [&](int r) {
            for (int c = 0; c < cols_; ++c)
                if (!Same(state_.cells[size_t(r) * cols_ + c], want[size_t(r) * cols_ + c]))
                    return true;
            return false;
        };
        int changedRows = 0;
        for (int r = 0; r < rows_ && changedRows < 3; ++r) changedRows += rowChanged(r);
        if (body.size() > kTryScrollFrom && changedRows >= 3) {
            State scrolled = state_;
            std::string viaScroll;
            if (TryScroll(scrolled, want, viaScroll)) {
                Draw(scrolled, want, viaScroll);
                // Text and state are exchanged together, as each state describes only the screen
                // its own bytes produce.
                if (viaScroll.size() < body.size())
                    body.swap(viaScroll), best = std::move(scrolled);
            }
        }
        // Measured against the shorter of the two earlier results, so a clear has to beat the
        // scroll as well.
        if (body.size() > kTryClearFrom) {
            State cleared = state_;
            std::string viaClear;
            ClearScreen(cleared, clearAttr(), viaClear);
            Draw(cleared, want, viaClear);
            if (viaClear.size() < body.size()) body.swap(viaClear), best = std::move(cleared);
        }
    }
    // Picture cells are added after the choice, so their bytes do not count in the comparison.
    DrawPixels(best, want, pixelCells, body);
    // A large change is shown at once where the terminal knows synchronized
    // output (mode 2026; others ignore it), so it never tears.
    bool synchronized = body.size() > kSynchronizeFrom;
    if (synchronized) out += "\x1b[?2026h";
    // The cursor is hidden before the drawing so it is not seen jumping about. When nothing
    // changed it stays visible, and a caret that moved costs only the move.
    if (!body.empty() && cursorShown != 0) {
        out += "\x1b[?25l";
        cursorShown = 0;
    }
    out += body;
    CellRect local{vp.row, vp.col, vp.rows, vp.cols};
    if (frame.caretVisible && local.Contains(frame.caretRow, frame.caretCol)) {
        // The caret is given in frame coordinates and the viewport's corner is taken off. It comes
        // last because drawing leaves the cursor elsewhere.
        MoveTo(best, want, frame.caretRow - vp.row, frame.caretCol - vp.col, out);
        if (cursorShown != 1) out += "\x1b[?25h";
        cursorShown = 1;
    } else if (cursorShown != 0) {
        out += "\x1b[?25l";
        cursorShown = 0;
    }
    // Closed after the caret is placed, so the picture and the cursor appear in the same update.
    if (synchronized) out += "\x1b[?2026l";
    best.cursorShown = cursorShown;
    state_ = std::move(best);
    known_ = true;
}

}  // namespace vel::platform
