// The terminal benchmark: the same screen changes (a full repaint, scrolling
// output, a moving highlight bar, single-cell updates, a window opened and
// closed over text) drawn by our encoder and by ncurses into a
// pseudo-terminal, in 16, 256 and 24-bit colours. Prints the bytes per frame
// of both, their ratio (ours / ncurses), and the time per frame: our encode
// alone, our encode with the write, and ncurses' update with its write.
//
// The pseudo-terminal is raw on both sides, so what is counted is what each
// program wrote. ncurses gets its best: scrolling by region (idlok), the
// cursor left where it is (leaveok), no newline mapping (nonl).
#include <curses.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/frame.h"
#include "platform/tty_encoder.h"

namespace {

using vel::platform::AnsiEncoder;
using vel::platform::Cell;
using vel::platform::CellRect;
using vel::platform::CodePage;
using vel::platform::ColourMode;
using vel::platform::Frame;
using vel::platform::TerminalTraits;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 25, kCols = 80;

// Everything read from the master side of the pseudo-terminal, counted up
// to a marker that ends each measurement.
class Sink {
  public:
    explicit Sink(int master) : master_(master), reader_([this] { Read(); }) {}
    ~Sink() { reader_.detach(); }
    // The bytes that came since the last call, once `marker` has arrived.
    size_t Until(const std::string& marker) {
        std::unique_lock lock(mutex_);
        // The marker counts only as the tail of seen_, so the caller must write nothing after it
        // until this returns. Its length is taken off, and clearing the buffer starts the next
        // measurement at zero.
        arrived_.wait(lock, [&] {
            return seen_.size() >= marker.size() &&
                   seen_.compare(seen_.size() - marker.size(), marker.size(), marker) == 0;
        });
        size_t n = seen_.size() - marker.size();
        seen_.clear();
        return n;
    }

  private:
    void Read() {
        char buf[65536];
        for (;;) {
            // Reading goes on outside the lock and without pause, since a full pseudo-terminal
            // buffer would block the writer and add waiting to the measured times.
            ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) return;
            std::lock_guard lock(mutex_);
            seen_.append(buf, size_t(n));
            arrived_.notify_all();
        }
    }
    int master_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string seen_;
    // Must stay the last member: the thread starts during construction, and the mutex, the
    // condition variable and the buffer have to exist before Read touches them.
    std::thread reader_;
};

const std::string kMarker = "\x1b]velmar-bench\x07";

void WriteAll(int fd, const std::string& s) {
    size_t at = 0;
    while (at < s.size()) {
        ssize_t n = write(fd, s.data() + at, s.size() - at);
        if (n <= 0) return;
        at += size_t(n);
    }
}

// --- The screens ---------------------------------------------------------------------

void Text(Frame& f, int r, int c, std::string_view s, uint8_t attr) {
    // The column advances only while the cell is inside, so text that reaches the right edge loses
    // its tail instead of wrapping into the next row.
    for (char ch : s)
        if (f.Inside(r, c)) f.At(r, c++) = Cell{uint8_t(ch), attr};
}

const char* kWords[] = {"Kunde",   "Rechnung", "Betrag", "12,50", "Datum", "offen",
                        "bezahlt", "Artikel",  "Menge",  "Summe", "Lager", "Nr."};

// A page of an application: menu bar, text in two colours, a status line.
Frame Page(int seed) {
    Frame f;
    f.Resize(kRows, kCols);
    f.oemCharset = true;
    for (Cell& c : f.cells) c = Cell{' ', 0x1F};
    for (int c = 0; c < kCols; ++c) f.At(0, c) = Cell{' ', 0x70};
    Text(f, 0, 1, "Datei  Bearbeiten  Suchen  Berichte  Hilfe", 0x70);
    for (int r = 1; r < kRows - 1; ++r) {
        int c = 1;
        // The same seed gives the same page. In row 1 with seed 0 the first index is 7, Artikel at
        // column 1, then 10, Lager at column 10; seed 1 starts with 8, Menge. A word starts no
        // later than column 67, so even the longest, of 8 letters, fits.
        for (int w = 0; c < kCols - 12; ++w) {
            const char* word = kWords[(r * 7 + w * 3 + seed) % 12];
            Text(f, r, c, word, w % 4 == 0 ? 0x1E : 0x1F);
            c += int(std::strlen(word)) + 1 + (r + w) % 3;
        }
    }
    for (int c = 0; c < kCols; ++c) f.At(kRows - 1, c) = Cell{' ', 0x30};
    Text(f, kRows - 1, 1, "F1 Hilfe  F2 Sichern  F10 Men\x81  Esc Ende", 0x30);
    return f;
}

// Draws a filled double-line box and its shadow. Only the shadow's columns are clipped, so the box
// itself must lie on the screen and leave a row free below it.
void Box(Frame& f, int top, int left, int bottom, int right, uint8_t attr) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            uint8_t ch = ' ';
            bool h = r == top || r == bottom, v = c == left || c == right;
            if (h && v)
                ch = r == top ? (c == left ? 0xC9 : 0xBB) : (c == left ? 0xC8 : 0xBC);
            else if (h)
                ch = 0xCD;
            else if (v)
                ch = 0xBA;
            f.At(r, c) = Cell{ch, attr};
        }
    // The shadow: one row below, two columns right, dark.
    for (int c = left + 2; c <= right + 2 && c < kCols; ++c) f.At(bottom + 1, c).attr = 0x08;
    for (int r = top + 1; r <= bottom + 1; ++r)
        for (int c = right + 1; c <= right + 2 && c < kCols; ++c) f.At(r, c).attr = 0x08;
}

struct Case {
    const char* name;
    bool fromScratch;           // every frame drawn on an unknown screen
    std::vector<Frame> frames;  // frames[0] is shown first, not counted
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    {
        Case c{"full repaint", true, {}};
        for (int i = 0; i < 41; ++i) c.frames.push_back(Page(i % 2));
        cases.push_back(std::move(c));
    }
    {
        Case c{"scrolling output", false, {Page(0)}};
        Frame f = Page(0);
        for (int i = 0; i < 100; ++i) {
            // Rows 1 to 22 take the row below and row 23 gets the new line. The menu in row 0 and
            // the status line in row 24 stand still, so a terminal scroll has to be confined to a
            // region.
            for (int r = 1; r < kRows - 2; ++r)
                for (int col = 0; col < kCols; ++col) f.At(r, col) = f.At(r + 1, col);
            for (int col = 0; col < kCols; ++col) f.At(kRows - 2, col) = Cell{' ', 0x1F};
            Text(f, kRows - 2, 1,
                 "Satz " + std::to_string(i) + ": " + kWords[i % 12] + " " + kWords[(i * 5) % 12] +
                     " " + kWords[(i * 7) % 12],
                 0x1F);
            c.frames.push_back(f);
        }
        cases.push_back(std::move(c));
    }
    {
        Case c{"moving highlight bar", false, {}};
        Frame base = Page(0);
        Box(base, 4, 28, 17, 52, 0x70);
        for (int i = 0; i < 12; ++i) Text(base, 5 + i, 30, kWords[i], 0x70);
        for (int step = 0; step < 101; ++step) {
            Frame f = base;
            // The bar goes down from row 5 to 15 and back in 22 steps. Steps 10 and 11 both give
            // row 15, and 21 and 22 both give row 5, so at each turn one frame changes nothing.
            int row = 5 + (step % 22 < 11 ? step % 22 : 21 - step % 22);
            for (int col = 29; col < 52; ++col) f.At(row, col).attr = 0x1F;
            c.frames.push_back(f);
        }
        cases.push_back(std::move(c));
    }
    {
        Case c{"single-cell updates", false, {Page(0)}};
        Frame f = Page(0);
        uint32_t seed = 7;
        for (int i = 0; i < 200; ++i) {
            for (int k = 0; k < 3; ++k) {
                // Unsigned arithmetic wraps at 2^32, so the fixed seed gives the same cells in
                // each run. From 7 the first value is 3429651764, which yields row 15 and column
                // 12. Rows stay within 1 to 23, off the menu and the status line.
                seed = seed * 1103515245u + 12345u;
                int r = 1 + int((seed >> 8) % (kRows - 2)), col = int((seed >> 16) % kCols);
                f.At(r, col) = Cell{uint8_t('0' + i % 10), 0x1E};
            }
            c.frames.push_back(f);
        }
        cases.push_back(std::move(c));
    }
    {
        Case c{"window opened and closed", false, {Page(0)}};
        Frame closed = Page(0), open = closed;
        Box(open, 6, 15, 16, 60, 0x4F);
        Text(open, 8, 18, "Achtung: der Satz ist gesperrt.", 0x4F);
        Text(open, 10, 18, "Nochmals versuchen?", 0x4E);
        Text(open, 14, 25, "  Ja  ", 0x70);
        Text(open, 14, 40, " Nein ", 0x1F);
        for (int i = 0; i < 100; ++i) c.frames.push_back(i % 2 ? closed : open);
        cases.push_back(std::move(c));
    }
    return cases;
}

// --- ncurses ----------------------------------------------------------------------

int AnsiIndex(int nibble) {
    // Attributes keep blue in bit 0 and red in bit 2, ANSI the reverse, so the two swap: 1 becomes
    // 4, and 14 becomes 3 plus 8 for bright, 11.
    int i = (nibble & 4 ? 1 : 0) | (nibble & 2) | (nibble & 1 ? 4 : 0);
    return (nibble & 8) && i ? i + 8 : i;
}

int CursesColour(int nibble, ColourMode mode) {
    if (nibble == 8) nibble = 0;  // black, by the attribute rule
    vel::platform::Rgb c = vel::platform::NibbleColour(nibble);
    switch (mode) {
        case ColourMode::Monochrome:  // not measured
        case ColourMode::Sixteen: return AnsiIndex(nibble);
        case ColourMode::Palette256: {
            if (c.r == 128 && c.g == 128 && c.b == 128) return 244;
            // Channels map to steps of the 6x6x6 colour cube that starts at 16: 0 to step 0, 255
            // to 5, other values to 2. So (255, 255, 0) gives 16 + 180 + 30 = 226. Grey 128 is
            // handled before this because the grey ramp holds it exactly, at 244.
            auto level = [](uint8_t v) { return v == 0 ? 0 : v == 255 ? 5 : 2; };
            return 16 + 36 * level(c.r) + 6 * level(c.g) + level(c.b);
        }
        case ColourMode::TrueColour: return c.r << 16 | c.g << 8 | c.b;
    }
    return 0;
}

class Curses {
  public:
    Curses(int slave, const char* term, ColourMode mode) {
        // The streams own duplicates, so closing them in the destructor leaves the slave open for
        // the next run.
        out_ = fdopen(dup(slave), "w");
        in_ = fdopen(dup(slave), "r");
        screen_ = newterm(term, out_, in_);
        set_term(screen_);
        start_color();
        raw();
        noecho();
        nonl();
        curs_set(0);
        idlok(stdscr, TRUE);
        leaveok(stdscr, TRUE);
        // Pair 0 is reserved for the default colours, so attribute a uses pair a + 1: 0x1F becomes
        // pair 32, with foreground nibble 15 and background nibble 1. Put relies on the same
        // offset.
        for (int a = 0; a < 256; ++a)
            init_extended_pair(a + 1, CursesColour(a & 15, mode), CursesColour(a >> 4, mode));
    }
    ~Curses() {
        // endwin still writes through out_, so the streams are closed last. Its bytes come after
        // this run's count and are drained by the first Until of a following run.
        endwin();
        delscreen(screen_);
        std::fclose(out_);
        std::fclose(in_);
    }
    // Fills only the window in memory; nothing reaches the terminal before Update, so RunCurses
    // keeps this call out of the timing.
    void Put(const Frame& f) {
        for (int r = 0; r < f.rows; ++r)
            for (int c = 0; c < f.cols; ++c) {
                const Cell& cell = f.At(r, c);
                wchar_t w[2] = {wchar_t(vel::platform::ToUnicode(
                                    cell.ch, f.oemCharset ? CodePage::Oem437 : CodePage::Ansi1252)),
                                0};
                int pair = cell.attr + 1;
                cchar_t cc;
                setcchar(&cc, w, A_NORMAL, 0, &pair);
                mvadd_wch(r, c, &cc);
            }
    }
    void Update(bool fromScratch) {
        // Makes doupdate clear the terminal and repaint all of it, the counterpart of the Forget
        // call in RunOurs.
        if (fromScratch) clearok(curscr, TRUE);
        wnoutrefresh(stdscr);
        doupdate();
    }

  private:
    FILE *out_, *in_;
    SCREEN* screen_;
};

struct Result {
    double bytes = 0, encodeUs = 0, totalUs = 0;
};

double Micro(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

Result RunOurs(const Case& c, TerminalTraits traits, int slave, Sink& sink) {
    AnsiEncoder enc(traits);
    std::string out;
    enc.Encode(c.frames[0], CellRect{0, 0, kRows, kCols}, out);
    // The first frame only sets the starting screen. Waiting for the marker discards its bytes
    // together with what an earlier ncurses session left behind.
    WriteAll(slave, out + kMarker);
    sink.Until(kMarker);
    Result r;
    Clock::duration encode{}, total{};
    for (size_t i = 1; i < c.frames.size(); ++i) {
        out.clear();
        auto t0 = Clock::now();
        if (c.fromScratch) enc.Forget();
        enc.Encode(c.frames[i], CellRect{0, 0, kRows, kCols}, out);
        auto t1 = Clock::now();
        WriteAll(slave, out);
        auto t2 = Clock::now();
        encode += t1 - t0;
        total += t2 - t0;
    }
    // One marker after the last frame is enough: Until returns the bytes of all counted frames
    // together, which are then divided by their number. The times end when write returns, not when
    // the reader has the data.
    WriteAll(slave, kMarker);
    double n = double(c.frames.size() - 1);
    r.bytes = double(sink.Until(kMarker)) / n;
    r.encodeUs = Micro(encode) / n;
    r.totalUs = Micro(total) / n;
    return r;
}

Result RunCurses(const Case& c, const char* term, ColourMode mode, int slave, Sink& sink) {
    Curses curses(slave, term, mode);
    curses.Put(c.frames[0]);
    curses.Update(false);
    // The marker bypasses the curses stream, so its place after the frame rests on doupdate having
    // flushed its output.
    WriteAll(slave, kMarker);
    sink.Until(kMarker);
    Result r;
    Clock::duration total{};
    for (size_t i = 1; i < c.frames.size(); ++i) {
        curses.Put(c.frames[i]);
        auto t0 = Clock::now();
        // Comparing the screens and writing the difference happen in this one call, so there is no
        // separate encode time and encodeUs stays 0.
        curses.Update(c.fromScratch);
        total += Clock::now() - t0;
    }
    WriteAll(slave, kMarker);
    double n = double(c.frames.size() - 1);
    r.bytes = double(sink.Until(kMarker)) / n;
    r.totalUs = Micro(total) / n;
    return r;
}

}  // namespace

int main() {
    std::setlocale(LC_ALL, "C.UTF-8");
    int master, slave;
    winsize ws{kRows, kCols, 0, 0};
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        std::perror("openpty");
        return 1;
    }
    // Raw mode keeps the terminal driver from expanding newlines to CR LF, which would add bytes
    // to the count.
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    Sink sink(master);

    struct Mode {
        const char* label;
        ColourMode colours;
        const char* term;
    } modes[] = {
        {"16 colours (xterm-256color)", ColourMode::Sixteen, "xterm-256color"},
        {"256 colours (xterm-256color)", ColourMode::Palette256, "xterm-256color"},
        {"24-bit colour (xterm-direct)", ColourMode::TrueColour, "xterm-direct"},
    };
    std::vector<Case> cases = Cases();
    bool allWithin = true;
    double worstFull = 0;
    for (const Mode& m : modes) {
        std::printf("\n%s, %dx%d\n", m.label, kCols, kRows);
        std::printf("%-26s %9s %9s %6s %10s %10s %10s\n", "case", "bytes", "ncurses", "ratio",
                    "encode us", "+write us", "ncurses us");
        TerminalTraits traits{m.colours, true, 0};
        for (const Case& c : cases) {
            Result ours = RunOurs(c, traits, slave, sink);
            Result theirs = RunCurses(c, m.term, m.colours, slave, sink);
            double ratio = theirs.bytes > 0 ? ours.bytes / theirs.bytes : 0;
            if (ratio > 1.0) allWithin = false;
            // Keeps the slowest mean encode time over the three colour modes, taken from the case
            // that draws on an unknown screen.
            if (c.fromScratch) worstFull = std::max(worstFull, ours.encodeUs);
            std::printf("%-26s %9.1f %9.1f %6.2f %10.1f %10.1f %10.1f\n", c.name, ours.bytes,
                        theirs.bytes, ratio, ours.encodeUs, ours.totalUs, theirs.totalUs);
        }
    }
    std::printf("\nbytes at most 1.0x ncurses in every case: %s\n", allWithin ? "yes" : "NO");
    std::printf("encode time of a full %dx%d frame: %.1f us (target < 1000 us): %s\n", kCols, kRows,
                worstFull, worstFull < 1000 ? "yes" : "NO");
    return allWithin && worstFull < 1000 ? 0 : 1;
}
