/*
 * Shows the installer's dialogs and progress window as full-screen text on a terminal. Open saves
 * the terminal state and creates the key reader; the Impl destructor gives the terminal back. A
 * dialog is a DialogForm handed to Impl::Run, which puts a DialogState on a stack and repeats
 * Render, ReadKey and Handle until a button is chosen. The progress window has no loop of its own:
 * its fields live in Impl, the setters redraw it, and the caller must keep calling PumpEvents for
 * keys to be noticed. Render rebuilds the whole frame from these fields and the stack.
 */
#include "install/terminal_ui.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <termkey.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>

#include "install/texts.h"

namespace vel {

// ---------------------------------------------------------------------------
// Text helpers

namespace {

// The terminal as it was before the dialogs took it over; restored when a
// signal ends the process, which the destructors would not see. The state is
// process-wide because the terminal is.
struct SavedTerminal {
    termios settings{};
    // Written by normal code and read in the signal handler, hence the type. settings holds a
    // usable state only while this is non-zero.
    volatile sig_atomic_t active = 0;
};
SavedTerminal gSaved;

// Uses write instead of stdio, which must not be called from a signal handler. Afterwards the
// default action is put back and the signal raised again, so the process still ends by that signal
// and its parent can see so.
void RestoreOnSignal(int sig) {
    if (gSaved.active) {
        // Resets the colours, shows the cursor and leaves the alternate screen, the same sequence
        // ~Impl prints.
        static const char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
        ssize_t written = ::write(STDOUT_FILENO, kLeave, sizeof kLeave - 1);
        (void)written;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &gSaved.settings);
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// The handlers stay installed; with the flag cleared they skip the restoring and just pass the
// signal on.
void ReleaseTerminalGuard() {
    gSaved.active = 0;
}

void GuardTerminal() {
    if (::tcgetattr(STDIN_FILENO, &gSaved.settings) != 0) return;
    // Set only after the settings are filled in, and before the handlers are installed, so a
    // handler cannot restore an empty state.
    gSaved.active = 1;
    for (int sig : {SIGTERM, SIGHUP, SIGQUIT}) ::signal(sig, RestoreOnSignal);
}

// Turns UTF-8 into code points so that widths and cursor positions can be counted in characters.
// For the bytes C3 A4 the length is 2, the mask 0x7F >> 2 leaves 3, and (3 << 6) | 0x24 gives
// U+00E4.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off at the end is taken byte by byte, which keeps the inner loop from
        // reading past the text.
        if (i + len > s.size()) len = 1;
        char32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += cp;
        i += len;
    }
    return out;
}

std::string Encode(std::u32string_view s) {
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

}  // namespace

// Breaks greedily at spaces, counting code points. With width 7, "aaa bbb ccc" gives "aaa bbb" and
// "ccc", and the spaces at the break are dropped. Leading spaces of a paragraph are kept while
// they fit with its first word.
std::vector<std::string> WrapText(std::string_view text, size_t width) {
    std::vector<std::string> lines;
    // At width 0 the loop that chops long words would remove nothing and never end.
    width = std::max<size_t>(width, 1);
    std::u32string all = Decode(text);
    size_t start = 0;
    // "<=" lets an empty text, or the empty rest after a final newline, still produce a line.
    while (start <= all.size()) {
        size_t end = all.find(U'\n', start);
        if (end == std::u32string::npos) end = all.size();
        std::u32string_view para(all.data() + start, end - start);
        std::u32string line;
        size_t i = 0;
        do {
            size_t spaces = 0;
            while (i + spaces < para.size() && para[i + spaces] == U' ') ++spaces;
            size_t wordEnd = i + spaces;
            while (wordEnd < para.size() && para[wordEnd] != U' ') ++wordEnd;
            std::u32string_view word = para.substr(i + spaces, wordEnd - i - spaces);
            if (line.size() + spaces + word.size() <= width) {
                line.append(spaces, U' ');
                line += word;
            } else {
                // When a long word comes first the line is still empty, and pushing it would add a
                // blank line.
                if (!line.empty()) lines.push_back(Encode(line));
                line.clear();
                // A word longer than a line is cut hard: ten letters at width 4 give 4, 4 and a
                // rest of 2, and the rest starts the next line.
                while (word.size() > width) {
                    lines.push_back(Encode(word.substr(0, width)));
                    word.remove_prefix(width);
                }
                line = word;
            }
            i = wordEnd;
        } while (i < para.size());
        lines.push_back(Encode(line));
        start = end + 1;
    }
    return lines;
}

// The label is laid over the bar, so a cell can be both filled and part of the label. With width
// 56 and 50 percent, 28 cells are filled and "50%" starts at (56 - 3) / 2 = 26; its digits lie on
// the filled part and the '%' beside it.
std::vector<BarCell> ProgressBarCells(size_t width, int percent) {
    percent = std::clamp(percent, 0, 100);
    std::vector<BarCell> cells(width, BarCell{' ', false});
    // Multiplying before dividing keeps the precision. The result rounds down, so a bar is
    // completely filled at 100 and not before.
    size_t filled = width * size_t(percent) / 100;
    std::string label = std::to_string(percent) + "%";
    size_t at = width >= label.size() ? (width - label.size()) / 2 : 0;
    for (size_t i = 0; i < width; ++i) {
        cells[i].filled = i < filled;
        if (i >= at && i - at < label.size()) cells[i].ch = label[i - at];
    }
    return cells;
}

// Centres on a grid of 8 pixels, taking a cell as 8 by 16. For a 60 by 9 dialog on 80 by 25,
// leftPx is 160 / 16 * 8 + 8 = 88 and topPx 256 / 16 * 8 + 8 = 136, which gives column 11 and row
// 8.
std::pair<int, int> CentreDialog(int cols, int rows, int width, int height) {
    constexpr int kCellW = 8, kCellH = 16;
    int leftPx = (cols * kCellW - width * kCellW) / 16 * 8 + 8;
    int topPx = (rows * kCellH - height * kCellH) / 16 * 8 + 8;
    // The inner max keeps the upper bound from dropping below 0, which std::clamp does not allow.
    // A dialog larger than the screen starts at 0.
    int x = std::clamp(leftPx / kCellW, 0, std::max(0, cols - width));
    int y = std::clamp(topPx / kCellH, 0, std::max(0, rows - height));
    return {x, y};
}

// ---------------------------------------------------------------------------
// Canvas: one frame of cells, encoded as ANSI escapes in full each time (the
// frames are small and few).

namespace {

// Numbers of the 16-colour ANSI palette, 0 to 7 normal and 8 to 15 bright; Canvas::Ansi turns them
// into escape codes.
constexpr uint8_t kBlack = 0, kBlue = 4, kCyan = 6, kGrey = 7, kDarkGrey = 8, kBrightWhite = 15;

// Colours of the dialogs: window text on the window colour; the progress bar's
// filled part in the active-caption colour.
constexpr uint8_t kDesktop = kBlue;
constexpr uint8_t kWindow = kGrey;
constexpr uint8_t kWindowText = kBlack;
constexpr uint8_t kCaption = kBlue;
constexpr uint8_t kCaptionText = kBrightWhite;

struct Cell {
    char32_t ch = U' ';
    uint8_t fg = kBrightWhite;
    uint8_t bg = kDesktop;
    bool underline = false;
};

class Canvas {
  public:
    Canvas(int cols, int rows) : cols_(cols), rows_(rows), cells_(size_t(cols * rows)) {}

    int Cols() const { return cols_; }
    int Rows() const { return rows_; }

    // The single place that writes cells, and it clips. The drawing code relies on this when a
    // dialog is larger than the terminal.
    void Put(int x, int y, char32_t ch, uint8_t fg, uint8_t bg, bool underline = false) {
        if (x < 0 || y < 0 || x >= cols_ || y >= rows_) return;
        cells_[size_t(y * cols_ + x)] = {ch, fg, bg, underline};
    }
    void Fill(int x, int y, int w, int h, uint8_t fg, uint8_t bg) {
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c) Put(c, r, U' ', fg, bg);
    }
    // Returns the number of characters placed, those clipped by Put included, so a caller can
    // continue behind the text. A maxWidth of 0 or less draws nothing.
    int Text(int x, int y, std::string_view text, uint8_t fg, uint8_t bg, int maxWidth = INT_MAX) {
        std::u32string s = Decode(text);
        int n = 0;
        for (char32_t ch : s) {
            if (n >= maxWidth) break;
            Put(x + n++, y, ch, fg, bg);
        }
        return n;
    }
    void Border(int x, int y, int w, int h, uint8_t fg, uint8_t bg, bool unicode) {
        char32_t hz = unicode ? U'─' : U'-', vt = unicode ? U'│' : U'|';
        char32_t tl = unicode ? U'┌' : U'+', tr = unicode ? U'┐' : U'+';
        char32_t bl = unicode ? U'└' : U'+', br = unicode ? U'┘' : U'+';
        for (int c = x + 1; c < x + w - 1; ++c) {
            Put(c, y, hz, fg, bg);
            Put(c, y + h - 1, hz, fg, bg);
        }
        for (int r = y + 1; r < y + h - 1; ++r) {
            Put(x, r, vt, fg, bg);
            Put(x + w - 1, r, vt, fg, bg);
        }
        Put(x, y, tl, fg, bg);
        Put(x + w - 1, y, tr, fg, bg);
        Put(x, y + h - 1, bl, fg, bg);
        Put(x + w - 1, y + h - 1, br, fg, bg);
    }

    // cursor: the column and row of the text cursor; a negative column hides it.
    std::string Ansi(std::pair<int, int> cursor) const {
        std::string out = "\x1b[?25l";
        // -1 equals no colour, so the first cell always sends its attributes; after that they are
        // sent only when they change.
        int fg = -1, bg = -1, ul = -1;
        for (int r = 0; r < rows_; ++r) {
            // Each row is addressed directly instead of ending the one before with a newline,
            // which could scroll the screen at the bottom.
            out += "\x1b[" + std::to_string(r + 1) + ";1H";
            for (int c = 0; c < cols_; ++c) {
                const Cell& cell = cells_[size_t(r * cols_ + c)];
                if (cell.fg != fg || cell.bg != bg || int(cell.underline) != ul) {
                    fg = cell.fg;
                    bg = cell.bg;
                    ul = cell.underline;
                    // The leading 0 clears an earlier underline, but also the colours, so both are
                    // sent again. Foreground 15 on background 4 becomes 0;97;44.
                    out += "\x1b[0;" + std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8) + ";" +
                           std::to_string(bg < 8 ? 40 + bg : 100 + bg - 8) + (ul ? ";4m" : "m");
                }
                out += Encode(std::u32string_view(&cell.ch, 1));
            }
        }
        out += "\x1b[0m";
        // Canvas positions count from 0, terminal positions from 1. The cursor was hidden at the
        // start of the frame and is shown again only here.
        if (cursor.first >= 0)
            out += "\x1b[" + std::to_string(cursor.second + 1) + ";" +
                   std::to_string(cursor.first + 1) + "H\x1b[?25h";
        return out;
    }

  private:
    int cols_, rows_;
    std::vector<Cell> cells_;
};

// ---------------------------------------------------------------------------
// Dialogs

struct DialogForm {
    std::string caption;  // empty: a message box without caption text
    std::vector<std::string> paragraphs;
    std::optional<BoxIcon> icon;
    bool edit = false;
    std::vector<std::string> buttons;  // '&' marks the mnemonic
    // Has the focus first when there is no edit field, and is what Enter in the edit field
    // chooses. Ask takes this button as consent.
    int defaultButton = 0;
    // Chosen by Escape, Ctrl+C or the end of input; at -1 these choose defaultButton instead.
    int cancelButton = -1;
    bool firstNeedsText = false;  // the first button is enabled only while the edit is not empty
};

// Lives in the frame of Impl::Run and points to the caller's form, which must outlast it. The text
// is kept as code points, so cursor and scroll count characters and cannot land inside a UTF-8
// sequence.
struct DialogState {
    const DialogForm* form;
    std::u32string text;
    size_t cursor = 0;
    // First visible character of the edit field. Only DrawDialog adjusts it, because the field's
    // width is known there.
    size_t scroll = 0;
    int focus = 0;  // 0 is the edit field when there is one, then the buttons

    // With an edit field, focus 0 gives -1, meaning that no button has the focus; focus 1 is then
    // button 0.
    int ButtonOfFocus() const { return form->edit ? focus - 1 : focus; }
    int FocusCount() const { return int(form->buttons.size()) + (form->edit ? 1 : 0); }
    bool Enabled(int button) const {
        return !(form->firstNeedsText && button == 0 && text.empty());
    }
};

// The text is filled in whichever button ended the dialog, so the button has to be checked before
// the text is used.
struct DialogResult {
    int button;
    std::string text;
};

std::string_view IconMark(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Exclamation: return "(!)";
        case BoxIcon::Stop: return "(X)";
        case BoxIcon::Information: return "(i)";
    }
    return "";
}

// Yields 0 when there is no mnemonic. Letters are lowered as in Key::Lower, so the two can be
// compared: "&Cancel" gives 'c'.
char32_t Mnemonic(std::string_view caption) {
    size_t amp = caption.find('&');
    if (amp == std::string_view::npos || amp + 1 >= caption.size()) return 0;
    char c = caption[amp + 1];
    return char32_t((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
}

struct Layout {
    int x, y, w, h;
    int textWidth;
    std::vector<std::string> lines;
    int editRow = 0;
    int buttonRow = 0;
    std::vector<int> buttonX;
};

// The '&' takes no cell, since DrawButton does not draw it: "&Copy" is 5 - 1 + 4 = 8 wide.
int ButtonWidth(std::string_view caption) {
    int n = int(Decode(caption).size());
    if (caption.find('&') != std::string_view::npos) --n;
    return n + 4;  // "[ " caption " ]"
}

// Worked out anew for each drawing, so a dialog follows a change of the terminal's size. Rows are
// relative to the dialog, while buttonX holds screen columns.
Layout Measure(const DialogForm& form, int cols, int rows) {
    Layout l{};
    // 80 columns give 68, the upper limit, and thus 64 for text or 60 beside an icon. Below 28
    // columns the width stays 24 and Put clips what sticks out.
    l.w = std::clamp(cols - 4, 24, 68);
    l.textWidth = l.w - 4 - (form.icon ? 4 : 0);
    for (size_t p = 0; p < form.paragraphs.size(); ++p) {
        if (p > 0) l.lines.emplace_back();
        for (std::string& line : WrapText(form.paragraphs[p], size_t(l.textWidth)))
            l.lines.push_back(std::move(line));
    }
    // Text starts at row 2, below the frame and a blank row. Three lines without an edit field put
    // the buttons on row 6, after a blank row, and make the dialog 8 rows high.
    int row = 2 + int(l.lines.size());
    if (form.edit) {
        l.editRow = row + 1;
        row += 2;
    }
    l.buttonRow = row + 1;
    l.h = l.buttonRow + 2;
    std::tie(l.x, l.y) = CentreDialog(cols, rows, l.w, l.h);
    // Starts at -2 because the loop also adds a gap of 2 after the last button. Widths 6 and 12
    // give 20, which is 6 + 2 + 12.
    int total = -2;
    for (const std::string& b : form.buttons) total += ButtonWidth(b) + 2;
    int bx = l.x + (l.w - total) / 2;
    for (const std::string& b : form.buttons) {
        l.buttonX.push_back(bx);
        bx += ButtonWidth(b) + 2;
    }
    return l;
}

void DrawButton(Canvas& canvas, int x, int y, std::string_view caption, bool focused,
                bool enabled) {
    uint8_t fg = !enabled ? kDarkGrey : focused ? kBrightWhite : kWindowText;
    // A disabled button is not highlighted even when it has the focus.
    uint8_t bg = focused && enabled ? kBlack : kWindow;
    canvas.Put(x, y, U'[', fg, bg);
    canvas.Put(x + 1, y, U' ', fg, bg);
    int cx = x + 2;
    bool underlineNext = false;
    for (char32_t ch : Decode(caption)) {
        if (ch == U'&' && !underlineNext) {
            underlineNext = true;
            continue;
        }
        canvas.Put(cx++, y, ch, fg, bg, underlineNext);
        underlineNext = false;
    }
    canvas.Put(cx, y, U' ', fg, bg);
    canvas.Put(cx + 1, y, U']', fg, bg);
}

constexpr std::pair<int, int> kNoCursor{-1, -1};

// Draws the dialog; returns the cursor position when the edit field has focus,
// else kNoCursor.
std::pair<int, int> DrawDialog(Canvas& canvas, DialogState& st, bool unicode) {
    const DialogForm& form = *st.form;
    Layout l = Measure(form, canvas.Cols(), canvas.Rows());
    canvas.Fill(l.x, l.y, l.w, l.h, kWindowText, kWindow);
    canvas.Border(l.x, l.y, l.w, l.h, kWindowText, kWindow, unicode);
    if (!form.caption.empty()) {
        canvas.Fill(l.x + 1, l.y, l.w - 2, 1, kCaptionText, kCaption);
        std::u32string cap = Decode(form.caption);
        int cw = std::min<int>(int(cap.size()), l.w - 4);
        canvas.Text(l.x + (l.w - cw) / 2, l.y, form.caption, kCaptionText, kCaption, cw);
    }
    int textX = l.x + 2;
    if (form.icon) {
        canvas.Text(textX, l.y + 2, IconMark(*form.icon), kWindowText, kWindow);
        textX += 4;
    }
    for (size_t i = 0; i < l.lines.size(); ++i)
        canvas.Text(textX, l.y + 2 + int(i), l.lines[i], kWindowText, kWindow, l.textWidth);

    std::pair<int, int> cursor = kNoCursor;
    if (form.edit) {
        int ew = l.w - 4;
        // Moves the view just far enough to show the cursor. In a field 64 wide with scroll 0,
        // cursor 64 makes scroll 1, and the cursor stands in the last column, 63.
        if (st.cursor < st.scroll) st.scroll = st.cursor;
        if (st.cursor >= st.scroll + size_t(ew)) st.scroll = st.cursor - size_t(ew) + 1;
        canvas.Fill(l.x + 2, l.y + l.editRow, ew, 1, kBrightWhite, kBlack);
        std::u32string visible = st.text.substr(std::min(st.scroll, st.text.size()), size_t(ew));
        for (size_t i = 0; i < visible.size(); ++i)
            canvas.Put(l.x + 2 + int(i), l.y + l.editRow, visible[i], kBrightWhite, kBlack);
        if (st.focus == 0) cursor = {l.x + 2 + int(st.cursor - st.scroll), l.y + l.editRow};
    }
    for (size_t b = 0; b < form.buttons.size(); ++b)
        DrawButton(canvas, l.buttonX[b], l.y + l.buttonRow, form.buttons[b],
                   st.ButtonOfFocus() == int(b), st.Enabled(int(b)));
    return cursor;
}

// A termkey event reduced to what the dialogs need. ch counts only for Char and sym only for Sym.
struct Key {
    enum Kind { Char, Sym, Eof } kind = Char;
    char32_t ch = 0;
    TermKeySym sym = TERMKEY_SYM_NONE;
    int mods = 0;

    bool IsSym(TermKeySym s) const { return kind == Sym && sym == s; }
    bool Alt() const { return mods & TERMKEY_KEYMOD_ALT; }
    bool Ctrl() const { return mods & TERMKEY_KEYMOD_CTRL; }
    bool Shift() const { return mods & TERMKEY_KEYMOD_SHIFT; }
    // The end of input counts as cancel, so a dialog does not wait for ever once its terminal is
    // gone.
    bool IsCancel() const {
        return IsSym(TERMKEY_SYM_ESCAPE) || kind == Eof || (kind == Char && Ctrl() && ch == U'c');
    }
    bool IsPlainChar() const { return kind == Char && !Alt() && !Ctrl() && ch >= 0x20; }
    // A space can come as a key symbol or as a character, and both must work.
    bool IsSpace() const { return IsSym(TERMKEY_SYM_SPACE) || (IsPlainChar() && ch == U' '); }
    char32_t Lower() const { return (ch >= U'A' && ch <= U'Z') ? ch - U'A' + U'a' : ch; }
};

}  // namespace

// ---------------------------------------------------------------------------
// The terminal

struct TerminalUi::Impl {
    TermKey* tk = nullptr;
    TerminalPrefill prefill;
    bool unicode = true;
    std::string title = "Installation";
    // The open dialogs, the topmost last. The pointers are not owned: each refers to a local of a
    // running Run call, which removes it before returning.
    std::vector<DialogState*> stack;
    // Kept until the alternate screen has been left; printed earlier, the lines would disturb the
    // dialogs.
    std::vector<std::string> traces;
    bool targetAsked = false;

    bool progressOpen = false;
    std::string phase, item;
    int percent = 0;
    // Once set it stays set until the next OpenProgress, so a cancel is not lost between two
    // PumpEvents calls.
    bool cancelRequested = false;
    // The size of the last frame. Comparing it with Size is how a resized terminal is noticed; no
    // signal is used for it.
    std::pair<int, int> lastSize{0, 0};

    // The screen is given back first and flushed, then termkey restores its input settings. The
    // traces come last so that they stay readable on the normal screen.
    ~Impl() {
        std::fputs("\x1b[0m\x1b[?25h\x1b[?1049l", stdout);
        ReleaseTerminalGuard();
        std::fflush(stdout);
        if (tk) termkey_destroy(tk);
        if (prefill.verbose)
            for (const std::string& line : traces) std::cerr << line << '\n';
    }

    std::pair<int, int> Size() const {
        struct winsize ws {};
        // Falls back to 80 by 25 when the terminal does not tell its size or reports no columns.
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return {80, 25};
        return {ws.ws_col, ws.ws_row};
    }

    void DrawProgress(Canvas& canvas) const {
        int w = std::clamp(canvas.Cols() - 4, 24, 60), h = 9;
        auto [x, y] = CentreDialog(canvas.Cols(), canvas.Rows(), w, h);
        canvas.Fill(x, y, w, h, kWindowText, kWindow);
        canvas.Border(x, y, w, h, kWindowText, kWindow, unicode);
        canvas.Fill(x + 1, y, w - 2, 1, kCaptionText, kCaption);
        int cw = std::min<int>(int(Decode(title).size()), w - 4);
        canvas.Text(x + (w - cw) / 2, y, title, kCaptionText, kCaption, cw);
        int n = canvas.Text(x + 2, y + 2, phase, kWindowText, kWindow, w - 4);
        // The item follows the phase after one blank. From column 3 + n its w - 5 - n cells end
        // just before the blank beside the right frame, however long the phase is.
        canvas.Text(x + 3 + n, y + 2, item, kWindowText, kWindow, w - 5 - n);
        std::vector<BarCell> bar = ProgressBarCells(size_t(w - 4), percent);
        for (size_t i = 0; i < bar.size(); ++i) {
            // The colours swap at the edge of the filled part, so the percent label stays readable
            // on both sides.
            uint8_t bg = bar[i].filled ? kCaption : kBrightWhite;
            uint8_t fg = bar[i].filled ? kBrightWhite : kCaption;
            canvas.Put(x + 2 + int(i), y + 4, char32_t(bar[i].ch), fg, bg);
        }
        int bw = ButtonWidth(kButtonCancel);
        // Cancel looks focused only while no dialog lies above the progress window, since the keys
        // go to that dialog then.
        DrawButton(canvas, x + (w - bw) / 2, y + 6, kButtonCancel, stack.empty(), true);
    }

    void Render() {
        auto [cols, rows] = Size();
        lastSize = {cols, rows};
        Canvas canvas(cols, rows);
        canvas.Fill(0, 0, cols, rows, kBrightWhite, kDesktop);
        canvas.Text(2, 1, title, kBrightWhite, kDesktop, cols - 4);
        canvas.Fill(0, rows - 1, cols, 1, kBlack, kCyan);
        canvas.Text(1, rows - 1, "Tab: weiter  Enter: bestätigen  Esc: abbrechen  Alt+I: Info",
                    kBlack, kCyan, cols - 2);
        if (progressOpen) DrawProgress(canvas);
        std::pair<int, int> cursor = kNoCursor;
        // Painted from the bottom up, so later dialogs cover earlier ones and the cursor kept is
        // that of the topmost.
        for (DialogState* st : stack) cursor = DrawDialog(canvas, *st, unicode);
        std::string out = canvas.Ansi(cursor);
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }

    // A key, or nullopt when none came within timeoutMs (-1: wait).
    std::optional<Key> ReadKey(int timeoutMs) {
        TermKeyKey key;
        for (;;) {
            // Keys already buffered by termkey are taken before any poll on the descriptor, which
            // would not report bytes that have been read.
            TermKeyResult r = termkey_getkey(tk, &key);
            if (r == TERMKEY_RES_AGAIN) {
                struct pollfd p {
                    termkey_get_fd(tk), POLLIN, 0
                };
                // A partial sequence: a lone Escape looks like the start of a longer key. If
                // nothing follows within termkey's wait time, it is forced out as a key of its
                // own; otherwise the new bytes are read and decoding is tried again.
                if (::poll(&p, 1, termkey_get_waittime(tk)) == 0)
                    r = termkey_getkey_force(tk, &key);
                else {
                    termkey_advisereadable(tk);
                    continue;
                }
            }
            if (r == TERMKEY_RES_KEY) {
                Key k;
                k.mods = key.modifiers;
                if (key.type == TERMKEY_TYPE_UNICODE) {
                    k.kind = Key::Char;
                    k.ch = char32_t(key.code.codepoint);
                } else if (key.type == TERMKEY_TYPE_KEYSYM) {
                    k.kind = Key::Sym;
                    k.sym = key.code.sym;
                } else {
                    continue;  // function keys, mouse: not used
                }
                return k;
            }
            if (r == TERMKEY_RES_EOF || r == TERMKEY_RES_ERROR) return Key{Key::Eof};
            struct pollfd p {
                termkey_get_fd(tk), POLLIN, 0
            };
            int n = ::poll(&p, 1, timeoutMs);
            // An interrupted poll counts as no key too; the caller simply asks again.
            if (n <= 0) return std::nullopt;
            if (p.revents & (POLLHUP | POLLERR)) return Key{Key::Eof};
            termkey_advisereadable(tk);
        }
    }

    // Opened from inside Handle or PumpEvents, so it runs as a nested dialog above whatever is
    // shown, and the one below continues afterwards.
    void About() {
        DialogForm form;
        form.caption = "Info";
        form.paragraphs = {"Velmar Installationsprogramm",
                           "Kopiert und entpackt die Dateien einer Velmar-Anwendung, legt ihre "
                           "Verzeichnisse an und trägt ihre Programme in das Anwendungsmenü ein."};
        form.buttons = {std::string(kButtonOk)};
        form.cancelButton = 0;
        Run(form, "");
    }

    void Move(DialogState& st, int step) {
        int n = st.FocusCount();
        for (int i = 0; i < n; ++i) {
            // Adding n keeps the value from going negative: from focus 0 of 3, a step of -1 gives
            // (0 - 1 + 3) % 3 = 2. Disabled buttons are passed over, and the loop's limit ends the
            // search even if nothing can take the focus.
            st.focus = (st.focus + step + n) % n;
            int b = st.ButtonOfFocus();
            if (b < 0 || st.Enabled(b)) return;
        }
    }

    // Blocks until a button is chosen. The dialog is not erased at the end; it stays visible until
    // something calls Render again.
    DialogResult Run(const DialogForm& form, std::string_view initial) {
        DialogState st{&form, Decode(initial)};
        st.text.resize(std::min(st.text.size(), kEditLimit));
        st.cursor = st.text.size();
        st.focus = form.edit ? 0 : form.defaultButton;
        stack.push_back(&st);
        DialogResult result{-1, {}};
        while (result.button < 0) {
            Render();
            std::optional<Key> key;
            while (!key) {
                // Wakes up four times a second without a key, to redraw after a change of the
                // terminal's size.
                key = ReadKey(250);
                if (!key && Size() != lastSize) Render();
            }
            result.button = Handle(st, *key);
        }
        stack.pop_back();
        result.text = Encode(st.text);
        return result;
    }

    // The button a key chooses, or -1.
    int Handle(DialogState& st, const Key& key) {
        const DialogForm& form = *st.form;
        const int button = st.ButtonOfFocus();
        // A disabled button gives -1, which keeps the dialog open.
        auto choose = [&](int b) { return b >= 0 && st.Enabled(b) ? b : -1; };
        if (key.kind == Key::Char && key.Alt() && key.Lower() == U'i') {
            About();
            return -1;
        }
        // Goes past choose, so leaving the dialog does not depend on a button being enabled.
        if (key.IsCancel()) return form.cancelButton >= 0 ? form.cancelButton : form.defaultButton;
        if (key.IsSym(TERMKEY_SYM_TAB)) {
            Move(st, key.Shift() ? -1 : 1);
            return -1;
        }
        if (key.IsSym(TERMKEY_SYM_ENTER)) return choose(button >= 0 ? button : form.defaultButton);
        // A plain letter chooses a button only while a button has the focus; in the edit field it
        // is text, and Alt is needed.
        if (key.kind == Key::Char && (key.Alt() || (button >= 0 && key.IsPlainChar()))) {
            for (size_t b = 0; b < form.buttons.size(); ++b)
                if (Mnemonic(form.buttons[b]) == key.Lower()) return choose(int(b));
        }
        if (button >= 0) {
            if (key.IsSpace()) return choose(button);
            if (key.IsSym(TERMKEY_SYM_LEFT) || key.IsSym(TERMKEY_SYM_UP)) Move(st, -1);
            if (key.IsSym(TERMKEY_SYM_RIGHT) || key.IsSym(TERMKEY_SYM_DOWN)) Move(st, 1);
            return -1;
        }
        EditKey(st, key);
        return -1;
    }

    // Keeps the cursor between 0 and the text's length. Left and Right move within the text here,
    // while Up and Down leave the field for the buttons.
    void EditKey(DialogState& st, const Key& key) {
        if (key.IsPlainChar() || key.IsSym(TERMKEY_SYM_SPACE)) {
            if (st.text.size() < kEditLimit)
                st.text.insert(st.cursor++, 1, key.kind == Key::Sym ? U' ' : key.ch);
        } else if (key.IsSym(TERMKEY_SYM_BACKSPACE)) {
            if (st.cursor > 0) st.text.erase(--st.cursor, 1);
        } else if (key.IsSym(TERMKEY_SYM_DEL) || key.IsSym(TERMKEY_SYM_DELETE)) {
            if (st.cursor < st.text.size()) st.text.erase(st.cursor, 1);
        } else if (key.IsSym(TERMKEY_SYM_LEFT)) {
            if (st.cursor > 0) --st.cursor;
        } else if (key.IsSym(TERMKEY_SYM_RIGHT)) {
            if (st.cursor < st.text.size()) ++st.cursor;
        } else if (key.IsSym(TERMKEY_SYM_HOME)) {
            st.cursor = 0;
        } else if (key.IsSym(TERMKEY_SYM_END)) {
            st.cursor = st.text.size();
        } else if (key.IsSym(TERMKEY_SYM_DOWN)) {
            Move(st, 1);
        } else if (key.IsSym(TERMKEY_SYM_UP)) {
            Move(st, -1);
        }
    }

    // Any button but the default one gives nullopt. An empty string is an answer of its own and
    // differs from that.
    std::optional<std::string> Ask(DialogForm form, std::string_view initial) {
        form.caption = title;
        DialogResult r = Run(form, initial);
        if (r.button != form.defaultButton) return std::nullopt;
        return r.text;
    }
};

TerminalUi::TerminalUi(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the type is complete
// only in this source file.
TerminalUi::~TerminalUi() = default;

std::unique_ptr<TerminalUi> TerminalUi::Open(TerminalPrefill prefill) {
    // Both directions must be a terminal; with either redirected the result is null, and the
    // caller has to test for it.
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->prefill = std::move(prefill);
    // Must come before termkey_new, which changes the terminal's settings; afterwards the original
    // ones could no longer be read.
    GuardTerminal();
    // The flag makes Ctrl+C arrive as a key that IsCancel recognises, instead of as a signal that
    // ends the process.
    impl->tk = termkey_new(STDIN_FILENO, TERMKEY_FLAG_CTRLC);
    if (!impl->tk) return nullptr;
    // Answers for the process's current locale, so a setlocale call has an effect on the frame
    // characters only if it comes before Open.
    const char* codeset = nl_langinfo(CODESET);
    impl->unicode = codeset && std::string_view(codeset) == "UTF-8";
    std::fputs("\x1b[?1049h", stdout);
    return std::unique_ptr<TerminalUi>(new TerminalUi(std::move(impl)));
}

void TerminalUi::SetTitle(std::string_view title) {
    impl_->title = title;
}

std::optional<std::string> TerminalUi::AskTargetDirectory(std::string_view intro,
                                                          std::string_view space,
                                                          std::string_view directory) {
    DialogForm form;
    form.paragraphs = {std::string(intro), std::string(space), std::string(kDlgTargetHint)};
    form.edit = true;
    form.buttons = {std::string(kButtonOk), std::string(kButtonCancel)};
    form.cancelButton = 1;
    form.firstNeedsText = true;
    std::string initial(directory);
    // The prefilled target is offered once. When the question is asked again, the directory passed
    // in is shown instead.
    if (!impl_->targetAsked && impl_->prefill.target) initial = *impl_->prefill.target;
    impl_->targetAsked = true;
    return impl_->Ask(std::move(form), initial);
}

std::optional<std::string> TerminalUi::AskDisk(const DiskRequest& disk,
                                               std::string_view sourcePath) {
    DialogForm form;
    form.paragraphs = {std::string(kDlgDiskNeeded), disk.label, std::string(kDlgDiskHint)};
    form.edit = true;
    form.buttons = {std::string(kButtonOk), std::string(kButtonCancel)};
    form.cancelButton = 1;
    form.firstNeedsText = true;
    return impl_->Ask(std::move(form), sourcePath);
}

// Unlike the directory questions, Yes stays enabled with an empty field, so the caller may receive
// an empty name. A prefilled group replaces the suggested one each time.
std::optional<std::string> TerminalUi::AskGroupName(std::string_view groupName) {
    DialogForm form;
    form.paragraphs = {std::string(kDlgGroupIntro), std::string(kDlgGroupHint),
                       std::string(kDlgGroupQuestion)};
    form.edit = true;
    form.buttons = {std::string(kButtonYes), std::string(kButtonNo)};
    form.cancelButton = 1;
    return impl_->Ask(std::move(form), impl_->prefill.group.value_or(std::string(groupName)));
}

void TerminalUi::ShowMessage(std::string_view text, BoxIcon icon) {
    DialogForm form;
    form.paragraphs = {std::string(text)};
    form.icon = icon;
    form.buttons = {std::string(kButtonOk)};
    form.cancelButton = 0;
    impl_->Run(form, "");
}

void TerminalUi::OpenProgress(std::string_view phase) {
    // Keys typed ahead for the dialogs before must not press Cancel.
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    impl_->progressOpen = true;
    impl_->phase = phase;
    impl_->item.clear();
    impl_->percent = 0;
    impl_->cancelRequested = false;
    impl_->Render();
}

void TerminalUi::SetProgressItem(std::string_view item) {
    impl_->item = item;
    impl_->Render();
}

// Redraws, but reads no keys; that is left to PumpEvents.
void TerminalUi::SetProgressPercent(int percent) {
    impl_->percent = std::clamp(percent, 0, 100);
    impl_->Render();
}

void TerminalUi::CloseProgress() {
    impl_->progressOpen = false;
    impl_->Render();
}

bool TerminalUi::PumpEvents() {
    while (std::optional<Key> key = impl_->ReadKey(0)) {
        if (key->kind == Key::Char && key->Alt() && key->Lower() == U'i') {
            impl_->About();
        } else if (key->IsCancel() || key->IsSym(TERMKEY_SYM_ENTER) || key->IsSpace() ||
                   (key->kind == Key::Char && key->Alt() && key->Lower() == U'c')) {
            impl_->cancelRequested = true;
        }
    }
    // No dialog loop runs during the copying, so a change of the terminal's size is picked up
    // here.
    if (impl_->Size() != impl_->lastSize) impl_->Render();
    return impl_->cancelRequested;
}

void TerminalUi::ShowResult(bool success) {
    DialogForm form;
    // Set by hand because this goes straight to Run; the questions get their caption from Ask.
    form.caption = impl_->title;
    if (success)
        form.paragraphs = {std::string(kDlgSuccess)};
    else
        form.paragraphs = {std::string(kDlgFailure), std::string(kDlgFailureHint)};
    form.buttons = {std::string(kButtonOk)};
    form.cancelButton = 0;
    impl_->Run(form, "");
}

void TerminalUi::Trace(std::string_view line) {
    // Without verbose nothing is stored, as ~Impl would not print it.
    if (impl_->prefill.verbose) impl_->traces.emplace_back(line);
}

}  // namespace vel
