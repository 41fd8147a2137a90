// The terminal back end: the encoder's output fed to libvterm, whose screen
// must then show every frame of a table (glyphs and colours, in each colour
// mode, with and without the repeat sequence); what the encoder saves over
// drawing everything; the viewport of small terminals; the choice of colour
// mode; keys and the mouse as libtermkey decodes them.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdlib>
#include <functional>

#include "platform/codepage.h"
#include "platform/messages.h"
#include "platform/tty.h"

namespace vel::platform {
namespace {

// In an attribute the high nibble is the background and the low one the foreground, so the default
// 0xF0 is colour 0 on colour 15.
Frame Blank(int rows, int cols, uint8_t attr = 0xF0) {
    Frame f;
    f.Resize(rows, cols);
    for (Cell& c : f.cells) c.attr = attr;
    return f;
}

void Text(Frame& f, int r, int c, std::string_view s, uint8_t attr) {
    // The column advances only while it is inside the frame, so text that reaches the right edge
    // is cut off there and does not wrap. Each cell is replaced whole, which also drops box lines
    // it had. The cast keeps bytes such as 0xFC from turning negative where char is signed.
    for (char ch : s)
        if (f.Inside(r, c)) f.At(r, c++) = Cell{uint8_t(ch), attr};
}

// A libvterm screen the encoder's bytes go to.
class Terminal {
  public:
    Terminal(int rows, int cols) : rows_(rows), cols_(cols) {
        vt_ = vterm_new(rows, cols);
        // The encoder sends UTF-8; without this libvterm would take each byte of a longer sequence
        // for a character of its own.
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // libvterm wants the screen reset before its first use; the 1 asks for a hard reset, which
        // also clears it.
        vterm_screen_reset(screen_, 1);
    }
    // The screen belongs to the VTerm and is freed with it.
    ~Terminal() { vterm_free(vt_); }
    // The state carries over from call to call, so the screen is the sum of all bytes fed so far
    // and a wrong cell stays wrong until it is drawn again.
    void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
    VTermScreenCell At(int r, int c) const {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
        return cell;
    }
    VTermPos Cursor() const {
        VTermPos p;
        // The cursor is kept by libvterm's state layer and not by its screen layer. Rows and
        // columns count from 0.
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    Rgb ToRgb(VTermColor c) const {
        // The conversion overwrites the colour it is given, hence the parameter by value.
        vterm_screen_convert_color_to_rgb(screen_, &c);
        return Rgb{c.rgb.red, c.rgb.green, c.rgb.blue};
    }
    int rows_, cols_;

  private:
    VTerm* vt_;
    VTermScreen* screen_;
};

// The ANSI palette index of a nibble (red and blue change places).
int AnsiIndex(int nibble) {
    // Bit 4 of the nibble is red and goes to 1, bit 1 is blue and goes to 4, and green keeps its
    // 2. Nibble 14 has the low bits 6, which give 1 | 2 = 3, and with the bright bit 11.
    int i = (nibble & 4 ? 1 : 0) | (nibble & 2) | (nibble & 1 ? 4 : 0);
    // Nibble 8 has no colour bits, so it stays at index 0 and does not become 8.
    return (nibble & 8) && i ? i + 8 : i;
}

void ExpectColour(const Terminal& t, VTermColor got, int nibble, ColourMode mode,
                  const std::string& where) {
    if (mode == ColourMode::Sixteen) {
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got)) << where;
        EXPECT_EQ(got.indexed.idx, AnsiIndex(nibble)) << where;
        return;
    }
    if (mode == ColourMode::Palette256) {
        // The cube (levels 0, 135, 255 of xterm's palette) and the ramp's grey 128.
        static constexpr int kCube[16] = {16, 18, 28, 30, 88,  90,  100, 244,
                                          16, 21, 46, 51, 196, 201, 226, 231};
        // A cube index is 16 + 36 * red + 6 * green + blue with levels 0 to 5. Nibble 6 has red
        // and green at level 2 (135): 16 + 72 + 12 = 100. Nibble 7 is on the grey ramp, where 244
        // stands for 8 + 10 * 12 = 128.
        ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&got)) << where;
        EXPECT_EQ(got.indexed.idx, kCube[nibble]) << where;
        return;
    }
    // True colour is compared by value. Monochrome does not get this far, as ExpectShows checks it
    // by the reverse attribute.
    Rgb want = NibbleColour(nibble), have = t.ToRgb(got);
    EXPECT_EQ(want, have) << where;
}

// The terminal shows the frame: every glyph, every foreground of a glyph
// that is not blank, every background.
void ExpectShows(const Terminal& t, const Frame& f, ColourMode mode, const std::string& step) {
    // The code page belongs to the frame and not to the cell: the byte 0xC9 is a box corner in
    // code page 437 and an accented E in CP1252.
    CodePage cp = f.oemCharset ? CodePage::Oem437 : CodePage::Ansi1252;
    for (int r = 0; r < f.rows; ++r)
        for (int c = 0; c < f.cols; ++c) {
            const Cell& want = f.At(r, c);
            VTermScreenCell got = t.At(r, c);
            std::string where = step + " at " + std::to_string(r) + "," + std::to_string(c);
            // Box lines win over the character stored in the same cell.
            char32_t glyph = LineGlyph(want.lines) ? LineGlyph(want.lines) : ToUnicode(want.ch, cp);
            // libvterm reports 0 for a cell that was erased or never written. That counts as a
            // blank, since the encoder may erase where it could have sent spaces.
            char32_t shown = got.chars[0] ? got.chars[0] : U' ';
            ASSERT_EQ(uint32_t(shown), uint32_t(glyph)) << where;
            if (mode == ColourMode::Monochrome) {
                // Without colours only the background's brightness can be shown: a light one must
                // come out as reverse video, a dark one as normal.
                bool light = NibbleColour(want.attr >> 4, false).r != 0;
                EXPECT_EQ(bool(got.attrs.reverse), light) << where << " reverse";
            } else {
                // The foreground of a blank cannot be seen, so the encoder is free to leave it at
                // whatever was set last.
                if (glyph != U' ') ExpectColour(t, got.fg, want.attr & 15, mode, where + " fg");
                ExpectColour(t, got.bg, want.attr >> 4, mode, where + " bg");
            }
            // One misplaced write can spoil hundreds of cells; the first is enough to tell what
            // went wrong.
            if (::testing::Test::HasFailure()) return;
        }
}

// The steps every encoder case runs through, each a change of the frame.
struct Step {
    const char* name;
    std::function<void(Frame&)> change;
};

// The steps build on each other and must run in this order on one frame. Their fixed positions
// reach row 13 and column 35, so the frame needs at least 14 rows and 36 columns.
std::vector<Step> Steps() {
    return {
        {"first frame",
         [](Frame& f) {
             Text(f, 0, 0, " Datei  Bearbeiten  Hilfe", 0x70);
             for (int c = 26; c < f.cols; ++c) f.At(0, c) = Cell{' ', 0x70};
             // The bytes 0xFC and 0x80 are u umlaut and the euro sign in CP1252; they take two and
             // three bytes in UTF-8 but one column each on the screen.
             Text(f, 2, 2,
                  "Kunde: M\xFC"
                  "ller \x80 12,50",
                  0x1F);
             Text(f, 3, 2, "grau auf schwarz", 0x07);
             Text(f, f.rows - 1, 0, "Bereit", 0x4E);
         }},
        {"single cells",
         [](Frame& f) {
             // The two cells in row 5 have one unchanged cell between them. The z goes into the
             // last column, after which a terminal holds its wrap back until the next character,
             // and the w follows at the start of the next row.
             f.At(5, 5) = Cell{'x', 0x2A};
             f.At(5, 7) = Cell{'y', 0x2A};
             f.At(9, f.cols - 1) = Cell{'z', 0x0C};
             f.At(10, 0) = Cell{'w', 0xF0};
         }},
        {"the OEM box",
         [](Frame& f) {
             // Switching the character set changes the glyph of cells whose bytes stay the same:
             // the 0xFC of the first step now stands for a superscript n. Comparing bytes alone
             // would leave the old glyph on the screen.
             f.oemCharset = true;
             // A corner, 20 bars and a corner fill columns 10 to 31, in line with the sides drawn
             // below.
             std::string top = "\xC9" + std::string(20, '\xCD') + "\xBB";
             Text(f, 4, 10, top, 0x3F);
             for (int r = 5; r < 9; ++r) {
                 f.At(r, 10) = Cell{0xBA, 0x3F};
                 for (int c = 11; c < 31; ++c) f.At(r, c) = Cell{' ', 0x30};
                 f.At(r, 31) = Cell{0xBA, 0x3F};
             }
             Text(f, 9, 10, "\xC8" + std::string(20, '\xCD') + "\xBC", 0x3F);
             // Codes below 32 are glyphs in this character set; sent as they are, the terminal
             // would take them for control codes.
             Text(f, 6, 12, "\xB0\xB1\xB2 \x01\x02\x03", 0x3E);
         }},
        {"the box closed",
         [](Frame& f) {
             // The character set goes back in the same frame that blanks the box, so cells outside
             // the box change their glyphs too.
             f.oemCharset = false;
             for (int r = 4; r < 10; ++r)
                 for (int c = 10; c < 32; ++c) f.At(r, c) = Cell{' ', 0xF0};
         }},
        {"output scrolls",
         [](Frame& f) {
             // Going downwards, each row is read before it is overwritten. With 16 rows, rows 1 to
             // 13 take rows 2 to 14, while the menu in row 0 and the status line in row 15 stay,
             // so a scroll must be confined to the rows between.
             for (int r = 1; r < f.rows - 2; ++r)
                 for (int c = 0; c < f.cols; ++c) f.At(r, c) = f.At(r + 1, c);
             for (int c = 0; c < f.cols; ++c) f.At(f.rows - 2, c) = Cell{' ', 0x1F};
             Text(f, f.rows - 2, 0, "neue Zeile am Ende", 0x1F);
         }},
        {"a bar moves",
         [](Frame& f) {
             // Two neighbouring rows with the same letters and swapped colours: a comparison by
             // characters alone would take them for equal.
             for (int c = 0; c < 20; ++c) {
                 f.At(6, c) = Cell{uint8_t('a' + c), 0x07};
                 f.At(7, c) = Cell{uint8_t('a' + c), 0x70};
             }
         }},
        {"runs and blank ends",
         [](Frame& f) {
             // Row 11 is a run up to the last column, a candidate for the repeat sequence. The
             // blanks in row 12 stop three columns short, so erasing to the end of the line would
             // damage what follows. In row 13 the blanks do reach the end, behind some text.
             for (int c = 0; c < f.cols; ++c) f.At(11, c) = Cell{'-', 0x0E};
             for (int c = 3; c < f.cols - 3; ++c) f.At(12, c) = Cell{' ', 0x50};
             for (int c = 0; c < f.cols; ++c) f.At(13, c) = Cell{' ', 0x20};
             Text(f, 13, 0, "links", 0x2F);
         }},
        {"box drawing",
         [](Frame& f) {
             // The corners given to Box are inclusive. The line in row 9 ends on both sides of the
             // light box, so its end cells belong to the box as well.
             Canvas all(f, 0, 0, CellRect{0, 0, f.rows, f.cols});
             all.Box(1, 20, 4, 35, arm::Double, 0x1E);
             all.Box(8, 2, 10, 12, arm::Light, 0x70);
             all.Line(9, 2, 9, 12, arm::Light, 0x70);
         }},
        {"the last column, then back",
         [](Frame& f) {
             // Rows 1 and 2 put a change in the last column just ahead of one in column 0, where a
             // wrap still pending must not shift the next character.
             for (int r = 1; r < 6; ++r) f.At(r, f.cols - 1) = Cell{'|', 0x0A};
             f.At(2, 0) = Cell{'<', 0x0A};
             f.At(3, f.cols - 2) = Cell{'>', 0x0A};
         }},
        {"cleared",
         [](Frame& f) {
             for (Cell& c : f.cells) c = Cell{' ', 0x17};
             Text(f, 0, 0, "leer", 0x17);
         }},
    };
}

struct Mode {
    ColourMode colours;
    bool repeat;
};
// Sixteen colours come twice, with and without the repeat sequence, so that both ways of sending
// runs are tried in the same colour mode.
constexpr Mode kModes[] = {{ColourMode::Monochrome, false},
                           {ColourMode::Sixteen, false},
                           {ColourMode::Palette256, true},
                           {ColourMode::TrueColour, true},
                           {ColourMode::Sixteen, true}};

TEST(TtyEncoder, TheTerminalShowsEveryFrame) {
    for (Mode m : kModes) {
        // The terminal is taller than the frame in one case: scrolling then
        // needs its region even for every row.
        for (int extraRows : {0, 3}) {
            // Encoder, frame and terminal start together: the encoder sends differences from what
            // it believes the terminal shows, so neither may be reused without the other.
            AnsiEncoder enc(TerminalTraits{m.colours, m.repeat});
            Frame f = Blank(16, 40);
            Terminal t(16 + extraRows, 40);
            // Only the terminal grows; the frame and the viewport passed to Encode stay at 16
            // rows.
            enc.SetTerminalRows(16 + extraRows);
            for (const Step& s : Steps()) {
                s.change(f);
                t.Feed(enc.Encode(f, CellRect{0, 0, f.rows, f.cols}));
                std::string step = std::string(s.name) + " (mode " +
                                   std::to_string(int(m.colours)) + (m.repeat ? ", rep" : "") + ")";
                ExpectShows(t, f, m.colours, step);
                if (HasFailure()) return;
            }
        }
    }
}

// Random changes, small and large, against the shadow the encoder keeps.
TEST(TtyEncoder, RandomChangesKeepTheTerminalRight) {
    // A fixed seed, so that a failing step number can be run again.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so they are shifted out. n
        // must not be 0.
        return (seed >> 8) % n;
    };
    // Three blanks in ten make runs and blank ends likely. The bytes from 0x80 up change their
    // glyph with the character set, and 0x01 must not get through as a control code.
    static const uint8_t kChars[] = {' ', ' ', ' ', 'a', 'b', '-', 0xC4, 0xE4, 0x80, 0x01};
    for (Mode m : kModes) {
        AnsiEncoder enc(TerminalTraits{m.colours, m.repeat});
        Frame f = Blank(12, 30, 0x07);
        Terminal t(12, 30);
        for (int step = 0; step < 150; ++step) {
            int kind = int(next(4));
            if (kind == 0) {  // a few cells
                for (int i = 0, n = int(next(6)) + 1; i < n; ++i)
                    f.At(int(next(12)), int(next(30))) =
                        Cell{kChars[next(sizeof kChars)], uint8_t(next(256))};
            } else if (kind == 1) {  // a run in one colour
                // The run ends inside the row: c is at most 29, so next() gets at least 1, and
                // from c = 28 the run is one or two cells long.
                int r = int(next(12)), c = int(next(30)), n = int(next(30 - c)) + 1;
                Cell cell{kChars[next(sizeof kChars)], uint8_t(next(256))};
                for (int i = 0; i < n; ++i) f.At(r, c + i) = cell;
            } else if (kind == 2) {  // rows move up
                // The last k rows keep their content and so appear twice. With top = 2 and k = 3,
                // rows 2 to 8 take rows 5 to 11, and rows 9 to 11 stay.
                int top = int(next(6)), k = int(next(3)) + 1;
                for (int r = top; r + k < 12; ++r)
                    for (int c = 0; c < 30; ++c) f.At(r, c) = f.At(r + k, c);
            } else {
                f.oemCharset = next(2);
            }
            f.caretVisible = next(2);
            f.caretRow = int(next(12));
            f.caretCol = int(next(30));
            std::string bytes = enc.Encode(f, CellRect{0, 0, 12, 30});
            t.Feed(bytes);
            // Set TTY_DEBUG to a step number to see that step's bytes, once for each mode. Escape
            // prints as \e and other control codes as a caret and a letter: 10 + 64 is J, so a
            // line feed shows as ^J.
            if (getenv("TTY_DEBUG") && step == atoi(getenv("TTY_DEBUG"))) {
                for (char ch : bytes) {
                    if (ch == 27)
                        fprintf(stderr, "\\e");
                    else if (uint8_t(ch) < 32)
                        fprintf(stderr, "^%c", ch + 64);
                    else
                        fputc(ch, stderr);
                }
                fprintf(stderr, "\n");
            }
            ExpectShows(t, f, m.colours,
                        "step " + std::to_string(step) + " mode " + std::to_string(int(m.colours)) +
                            " attr " + std::to_string(f.At(4, 0).attr));
            // A hidden caret may be anywhere, so its place is checked only while it shows.
            if (f.caretVisible) {
                VTermPos p = t.Cursor();
                EXPECT_EQ(p.row, f.caretRow);
                EXPECT_EQ(p.col, f.caretCol);
            }
            if (HasFailure()) return;
        }
    }
}

TEST(TtyEncoder, BoxesAreDrawnWithBoxDrawingCharacters) {
    AnsiEncoder enc(TerminalTraits{ColourMode::Sixteen, true});
    Frame f = Blank(6, 20);
    Canvas all(f, 0, 0, CellRect{0, 0, 6, 20});
    all.Box(0, 0, 3, 9, arm::Double, 0xF0);
    all.Box(1, 12, 4, 19, arm::Light, 0xF0);
    Terminal t(6, 20);
    t.Feed(enc.Encode(f, CellRect{0, 0, 6, 20}));
    struct Case {
        int r, c;
        char32_t want;
    } cases[] = {
        {0, 0, U'\u2554'},  {0, 5, U'\u2550'},  {0, 9, U'\u2557'},  {2, 0, U'\u2551'},
        {3, 0, U'\u255A'},  {3, 9, U'\u255D'},  {1, 12, U'\u250C'}, {1, 15, U'\u2500'},
        {3, 19, U'\u2502'}, {4, 12, U'\u2514'}, {4, 19, U'\u2518'}, {2, 5, U' '},
    };
    // The last case lies inside the double box and must have stayed blank.
    for (const Case& c : cases) {
        VTermScreenCell cell = t.At(c.r, c.c);
        EXPECT_EQ(uint32_t(cell.chars[0] ? cell.chars[0] : U' '), uint32_t(c.want))
            << c.r << "," << c.c;
    }
}

TEST(TtyEncoder, OnlyWhatChangedIsSent) {
    AnsiEncoder enc(TerminalTraits{ColourMode::Sixteen, false});
    Frame f = Blank(3, 10);
    CellRect all{0, 0, 3, 10};
    // Nothing is known about the terminal before the first call, so it clears the screen and draws
    // in full. Each call also records what it sent, which is why the same frame then yields an
    // empty string.
    std::string first = enc.Encode(f, all);
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(enc.Encode(f, all), "");  // nothing changed, nothing sent
    // Only the characters change. The blank at column 6 costs one byte to send again, where a
    // cursor movement would take at least three.
    f.At(1, 4).ch = 'x';
    f.At(1, 5).ch = 'y';
    f.At(1, 7).ch = 'z';
    // The cursor goes there once (from the top-left corner: one down, four
    // on); the unchanged blank between is re-sent rather than jumped over; no
    // colour is set again.
    EXPECT_EQ(enc.Encode(f, all), "\n\x1b[4Cxy z");
    // After the z the cursor stands in column 8 of row 1. The line feed keeps the column, so one
    // backspace leads to column 7 of row 2; this needs a terminal that does not turn a line feed
    // into a return as well.
    f.At(2, 7).ch = 'w';
    EXPECT_EQ(enc.Encode(f, all), "\n\bw");  // one down, one back
}

TEST(TtyEncoder, TheCaretIsShownWhereTheFrameHasIt) {
    AnsiEncoder enc;
    Frame f = Blank(4, 4);
    CellRect vp{1, 1, 3, 3};
    // The result is dropped: this call only gets the first full drawing out of the way.
    enc.Encode(f, vp);
    f.caretVisible = true;
    // The caret is given in frame cells. The viewport starts at row 1, column 1, so (3, 2) is (2,
    // 1) on the terminal: two line feeds and one step to the right.
    f.caretRow = 3;
    f.caretCol = 2;
    EXPECT_EQ(enc.Encode(f, vp), "\n\n \x1b[?25h");  // down twice, over one blank
    EXPECT_EQ(enc.Encode(f, vp), "");
    // Hiding needs no movement, so the show/hide sequence is all that is sent.
    f.caretVisible = false;
    EXPECT_EQ(enc.Encode(f, vp), "\x1b[?25l");
}

TEST(TtyEncoder, ScrolledOutputMovesTheRowsInsteadOfRedrawingThem) {
    AnsiEncoder enc(TerminalTraits{ColourMode::Sixteen, false});
    Frame f = Blank(25, 80, 0x07);
    // The rows differ in their numbers, so after the scroll each moved row has at least one
    // changed character.
    for (int r = 0; r < 24; ++r) Text(f, r, 0, "Zeile " + std::to_string(r) + " mit Text", 0x07);
    Text(f, 24, 0, "Status", 0x70);
    CellRect all{0, 0, 25, 80};
    enc.Encode(f, all);
    for (int r = 0; r < 23; ++r)
        for (int c = 0; c < 80; ++c) f.At(r, c) = f.At(r + 1, c);
    for (int c = 0; c < 80; ++c) f.At(23, c) = Cell{' ', 0x07};
    Text(f, 23, 0, "neu", 0x07);
    std::string out = enc.Encode(f, all);
    // The region counts from 1, so 1;24 covers rows 0 to 23 and leaves out the status line.
    EXPECT_NE(out.find("\x1b[1;24r"), std::string::npos) << out;
    // Redrawing would take more: 23 rows with one changed digit and a one-byte move each already
    // come to about 45 bytes.
    EXPECT_LT(out.size(), 40u) << out;
}

TEST(TtyViewport, SmallTerminalsShowTheConsole) {
    Frame f = Blank(48, 128);
    // The console ends at row 2 + 25 = 27 and column 1 + 80 = 81; a terminal at least that large
    // can start at the window's corner and still show all of it.
    f.console = CellRect{2, 1, 25, 80};
    struct Case {
        int rows, cols;
        CellRect want;
    } cases[] = {
        {48, 128, {0, 0, 48, 128}},                            // everything fits
        {50, 200, {0, 0, 48, 128}}, {30, 90, {0, 0, 30, 90}},  // the whole window fits
        {24, 80, {2, 1, 24, 80}},  // only the console, and not all of it
        {26, 81, {2, 1, 26, 81}},
    };
    // 30 x 90 holds 27 x 81, so the view starts at (0, 0). 26 x 81 is one row short, so it starts
    // at the console's corner (2, 1) instead and keeps the terminal's full size.
    for (const Case& c : cases) {
        CellRect v = TerminalViewport(f, c.rows, c.cols);
        EXPECT_EQ(std::tie(v.row, v.col, v.rows, v.cols),
                  std::tie(c.want.row, c.want.col, c.want.rows, c.want.cols))
            << c.rows << "x" << c.cols;
    }
}

TEST(TtyTerminal, ColourModeFromTheEnvironmentAndTerminfo) {
    struct Case {
        // A null pointer stands for a variable that is not set.
        const char *colorterm, *term, *override;
        // 0 and -1 differ: for vt100, 0 means an entry without colours and gives monochrome, while
        // -1 leaves the decision to the name and gives sixteen.
        int colours;  // from terminfo; -1 without an entry
        ColourMode want;
    } cases[] = {
        {"truecolor", "xterm-256color", nullptr, 256, ColourMode::TrueColour},
        {"24bit", "xterm", nullptr, 8, ColourMode::TrueColour},
        {nullptr, "xterm-256color", nullptr, 256, ColourMode::Palette256},
        {nullptr, "xterm-direct", nullptr, 1 << 24, ColourMode::TrueColour},
        {nullptr, "linux", nullptr, 8, ColourMode::Sixteen},
        {nullptr, "screen-256color", nullptr, -1, ColourMode::Palette256},
        {nullptr, "vt100", nullptr, -1, ColourMode::Sixteen},
        {nullptr, "vt100", nullptr, 0, ColourMode::Monochrome},
        {nullptr, "dumb", nullptr, -1, ColourMode::Monochrome},
        {"truecolor", "xterm-256color", "16", 256, ColourMode::Sixteen},
        {nullptr, "xterm", "256", 8, ColourMode::Palette256},
    };
    // The order of precedence shows in the cases: the override beats everything, as "16" does
    // against truecolor, and COLORTERM beats the number from terminfo, as 24bit does against 8.
    for (const Case& c : cases)
        EXPECT_EQ(DecideTerminal(c.colorterm, c.term, c.override, c.colours, false).colours, c.want)
            << c.term << " " << (c.colorterm ? c.colorterm : "-");
}

TEST(TtyInput, KeysAsTheWindowSystemTakesThem) {
    // The modifier in a sequence is 1 plus the sum of Shift 1, Alt 2 and Ctrl 4, so ;5 is Ctrl, ;3
    // is Alt and ;2 is Shift.
    struct Case {
        const char* bytes;
        InputEvent want;
    } cases[] = {
        {"a", InputEvent::Typed("a")},
        {"\xC3\xA4", InputEvent::Typed("\xE4")},  // ä in CP1252
        {"\x01", InputEvent::KeyPress('A', mod::Ctrl)},
        {"\x1b"
         "x",
         InputEvent::KeyPress('X', mod::Alt)},
        {"\r", InputEvent::KeyPress(vk::Return)},
        {"\t", InputEvent::KeyPress(vk::Tab)},
        {"\x1b[Z", InputEvent::KeyPress(vk::Tab, mod::Shift)},
        {"\x7f", InputEvent::KeyPress(vk::Back)},
        {"\x1b[A", InputEvent::KeyPress(vk::Up)},
        {"\x1bOB", InputEvent::KeyPress(vk::Down)},
        {"\x1b[1;5D", InputEvent::KeyPress(vk::Left, mod::Ctrl)},
        {"\x1b[1;5C", InputEvent::KeyPress(vk::Right, mod::Ctrl)},
        {"\x1b[H", InputEvent::KeyPress(vk::Home)},
        {"\x1b[1;5F", InputEvent::KeyPress(vk::End, mod::Ctrl)},
        {"\x1b[5~", InputEvent::KeyPress(vk::PageUp)},
        {"\x1b[6;5~", InputEvent::KeyPress(vk::PageDown, mod::Ctrl)},
        {"\x1b[2~", InputEvent::KeyPress(vk::Insert)},
        {"\x1b[3~", InputEvent::KeyPress(vk::Delete)},
        {"\x1bOP", InputEvent::KeyPress(vk::F(1))},
        {"\x1b[15~", InputEvent::KeyPress(vk::F(5))},
        {"\x1b[24~", InputEvent::KeyPress(vk::F(12))},
        {"\x1b[1;2P", InputEvent::KeyPress(vk::F(1), mod::Shift)},
        {"\x1b[15;2~", InputEvent::KeyPress(vk::F(5), mod::Shift)},
        {"\x1b[17;5~", InputEvent::KeyPress(vk::F(6), mod::Ctrl)},
        {"\x1b[1;3S", InputEvent::KeyPress(vk::F(4), mod::Alt)},
        {"\x1bOj", InputEvent::KeyPress(vk::Multiply)},
        {"\x1bOM", InputEvent::KeyPress(vk::Return)},
        {"\x1bOq", InputEvent::Typed("1")},
        {"\x1b[27;5;13~", InputEvent::KeyPress(vk::Return, mod::Ctrl)},  // modifyOtherKeys
        {"\x1b[27;2;9~", InputEvent::KeyPress(vk::Tab, mod::Shift)},
        {"\x1b[27;5;32~", InputEvent::KeyPress(vk::Space, mod::Ctrl)},
    };
    for (const Case& c : cases) {
        std::vector<InputEvent> got = DecodeInput(c.bytes, CellRect{0, 0, 25, 80});
        // Each sequence must give exactly one event; a part left over would show up here as
        // further typed characters.
        ASSERT_EQ(got.size(), 1u) << c.bytes;
        EXPECT_EQ(got[0], c.want) << c.bytes;
    }
    // A broken mouse report is dropped; the keys around it are read.
    std::vector<InputEvent> got = DecodeInput("a\x1b[<0;1x" + std::string(50, '1') + "b", {});
    // What the broken report itself leaves behind is not checked, only that the keys before and
    // after it survive.
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), InputEvent::Typed("a"));
    EXPECT_EQ(got.back(), InputEvent::Typed("b"));
}

TEST(TtyInput, TheMouseInCellsOfTheViewport) {
    using B = InputEvent::Button;
    using A = InputEvent::Action;
    CellRect vp{2, 1, 25, 80};  // the terminal shows the console, two rows down, one in
    // Press and release at column 10, row 5 (1-based), then twice quickly: a
    // double click; the wheel; a drag with the right button and Ctrl.
    std::vector<InputEvent> got = DecodeInput(
        "\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<64;1;1M\x1b[<65;1;1M"
        "\x1b[<18;3;4M\x1b[<50;4;4M",
        vp);
    // Reports count from 1. Column 10 is 9 from the left, plus 1 for the viewport: 10 * 8 + 4 =
    // 84. Row 5 gives (2 + 4) * 16 + 8 = 104. The 4 and the 8 lead to the middle of the cell.
    int x = (1 + 9) * 8 + 4, y = (2 + 4) * 16 + 8;
    // In the button code 0 is left and 2 right, 16 adds Ctrl, 32 motion, and 64 and 65 are the
    // wheel: 18 = 2 + 16 is the right button with Ctrl, 50 the same while moving. A final M is a
    // press, m a release.
    std::vector<InputEvent> want = {
        InputEvent::MouseAt(x, y, B::Left, A::Press),
        InputEvent::MouseAt(x, y, B::Left, A::Release),
        InputEvent::MouseAt(x, y, B::Left, A::DoubleClick),
        InputEvent::MouseAt(x, y, B::Left, A::Release),
        InputEvent::MouseAt(1 * 8 + 4, 2 * 16 + 8, B::WheelUp, A::Press),
        InputEvent::MouseAt(1 * 8 + 4, 2 * 16 + 8, B::WheelDown, A::Press),
        InputEvent::MouseAt(3 * 8 + 4, 5 * 16 + 8, B::Right, A::Press, mod::Ctrl),
        InputEvent::MouseAt(4 * 8 + 4, 5 * 16 + 8, B::Right, A::Move, mod::Ctrl),
    };
    EXPECT_EQ(got, want);
}

TEST(TtyInput, TheMouseInPixels) {
    // A terminal cell of 10 x 20 pixels: pixel (25, 50) is in the third
    // column, at half its width, and the third row, at half its height.
    MouseReport m{50, 25, true, 10, 20};
    int x, y;
    VirtualPoint(m, CellRect{2, 1, 25, 80}, x, y);
    // 8 + 20 = 28. Multiplying first matters in whole numbers: 25 / 10 * 8 would give 16 and lose
    // the half cell.
    EXPECT_EQ(x, 1 * 8 + 25 * 8 / 10);
    // 32 + 40 = 72, the middle of the third row of the viewport.
    EXPECT_EQ(y, 2 * 16 + 50 * 16 / 20);
}

}  // namespace
}  // namespace vel::platform
