#include "platform/tty.h"

#include "platform/headless.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <termkey.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/codepage.h"
#include "platform/messages.h"

namespace vel::platform {

// --- Encoding frames ---------------------------------------------------------------

namespace {

void AppendNumber(std::string& out, int n) {
    out += std::to_string(n);
}

// ANSI colour index of a nibble; the bright variant only for a lit colour,
// since nibble 8 is black by the attribute rule.
int AnsiIndex(int nibble, bool& bright) {
    int index = (nibble & 4 ? 1 : 0) | (nibble & 2) | (nibble & 1 ? 4 : 0);
    bright = (nibble & 8) && index != 0;
    return index;
}

void AppendColours(std::string& out, uint8_t attr, bool trueColour) {
    int fg = attr & 15, bg = attr >> 4;
    out += "\x1b[";
    if (trueColour) {
        for (auto [lead, nibble] : {std::pair{"38;2;", fg}, std::pair{";48;2;", bg}}) {
            Rgb c = NibbleColour(nibble);
            out += lead;
            AppendNumber(out, c.r);
            out += ';';
            AppendNumber(out, c.g);
            out += ';';
            AppendNumber(out, c.b);
        }
    } else {
        bool bright;
        int f = AnsiIndex(fg, bright);
        AppendNumber(out, (bright ? 90 : 30) + f);
        out += ';';
        int b = AnsiIndex(bg, bright);
        AppendNumber(out, (bright ? 100 : 40) + b);
    }
    out += 'm';
}

}  // namespace

CellRect TerminalViewport(const Frame& f, int rows, int cols) {
    auto axis = [](int size, int start, int length, int margin, int fit) {
        if (fit >= size) return 0;
        int from = std::max(start - margin, 0);
        int span = length + 2 * margin;
        int origin = fit >= span ? from : start;
        return std::clamp(origin, 0, std::max(size - fit, 0));
    };
    CellRect c = f.console.rows > 0 ? f.console : CellRect{0, 0, f.rows, f.cols};
    // The console's window: caption and menu rows above, one frame cell around.
    int row = axis(f.rows, c.row, c.rows, 2, rows);
    int col = axis(f.cols, c.col, c.cols, 1, cols);
    return CellRect{row, col, std::min(rows, f.rows - row), std::min(cols, f.cols - col)};
}

std::string EncodeFrame(const Frame* before, const Frame& after, CellRect vp, bool trueColour) {
    std::string out;
    bool full = !before || before->rows != after.rows || before->cols != after.cols;
    if (full) out += "\x1b[0m\x1b[2J";
    out += "\x1b[?25l";
    CodePage cp = after.oemCharset ? CodePage::Oem437 : CodePage::Ansi1252;
    bool charsetChanged = before && before->oemCharset != after.oemCharset;
    int attr = -1;
    for (int r = 0; r < vp.rows; ++r) {
        int nextCol = -1;  // where the terminal cursor stands after the last write
        for (int c = 0; c < vp.cols; ++c) {
            int fr = vp.row + r, fc = vp.col + c;
            const Cell& cell = after.At(fr, fc);
            if (!full && !charsetChanged && before->At(fr, fc) == cell) continue;
            if (nextCol != c) {
                out += "\x1b[";
                AppendNumber(out, r + 1);
                out += ';';
                AppendNumber(out, c + 1);
                out += 'H';
            }
            if (cell.attr != attr) {
                AppendColours(out, cell.attr, trueColour);
                attr = cell.attr;
            }
            AppendUtf8(out, ToUnicode(cell.ch, cp));
            nextCol = c + 1;
        }
    }
    if (after.caretVisible && vp.Contains(after.caretRow, after.caretCol)) {
        out += "\x1b[";
        AppendNumber(out, after.caretRow - vp.row + 1);
        out += ';';
        AppendNumber(out, after.caretCol - vp.col + 1);
        out += "H\x1b[?25h";
    }
    return out;
}

// --- The terminal ----------------------------------------------------------------

namespace {

// What a signal handler needs to give the terminal back. A signal handler can
// reach nothing else, so this one record is process-wide.
struct TerminalGuard {
    bool active = false;
    termios saved{};
    volatile sig_atomic_t interrupts = 0;  // Ctrl+C not yet delivered as a key
    volatile sig_atomic_t streak = 0;      // Ctrl+C in a row, with no other key between
};
TerminalGuard gTerminal;

constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

void WriteAll(const char* data, size_t n) {
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        data += w;
        n -= size_t(w);
    }
}

// Async-signal-safe.
void RestoreTerminal() {
    if (!gTerminal.active) return;
    gTerminal.active = false;
    WriteAll(kLeave, sizeof kLeave - 1);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &gTerminal.saved);
}

void OnFatalSignal(int sig) {
    RestoreTerminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Ctrl+C is the Close command; the third in a row ends the process, for a
// program that no longer reads keys.
void OnInterrupt(int) {
    gTerminal.streak = gTerminal.streak + 1;
    if (gTerminal.streak >= 3) {
        RestoreTerminal();
        _exit(130);
    }
    gTerminal.interrupts = 1;
}

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT,
                                 SIGBUS,  SIGFPE, SIGILL,  SIGPIPE};

void InstallHandlers() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnFatalSignal;
    sa.sa_flags = SA_RESETHAND;
    for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
    sa.sa_handler = OnInterrupt;
    sa.sa_flags = 0;  // no restart: a blocked poll returns to look at the flag
    sigaction(SIGINT, &sa, nullptr);
    std::atexit(RestoreTerminal);
    static std::terminate_handler previous = std::set_terminate([] {
        RestoreTerminal();
        if (previous) previous();
        std::abort();
    });
}

std::optional<InputEvent> Translate(const TermKeyKey& k) {
    unsigned mods = (k.modifiers & TERMKEY_KEYMOD_SHIFT ? mod::Shift : 0) |
                    (k.modifiers & TERMKEY_KEYMOD_CTRL ? mod::Ctrl : 0) |
                    (k.modifiers & TERMKEY_KEYMOD_ALT ? mod::Alt : 0);
    switch (k.type) {
        case TERMKEY_TYPE_UNICODE: {
            long c = k.code.codepoint;
            if ((mods & (mod::Ctrl | mod::Alt)) && c < 128 && std::isalnum(int(c)))
                return InputEvent::KeyPress(std::toupper(int(c)), mods);
            auto bytes = Utf8ToAnsi(k.utf8);
            return InputEvent::Typed(bytes && !bytes->empty() ? *bytes : "?");
        }
        case TERMKEY_TYPE_FUNCTION:
            if (k.code.number >= 1 && k.code.number <= 16)
                return InputEvent::KeyPress(vk::F(k.code.number), mods);
            return std::nullopt;
        case TERMKEY_TYPE_KEYSYM: {
            int key = 0;
            switch (k.code.sym) {
                case TERMKEY_SYM_BACKSPACE:
                case TERMKEY_SYM_DEL: key = vk::Back; break;
                case TERMKEY_SYM_TAB: key = vk::Tab; break;
                case TERMKEY_SYM_ENTER:
                case TERMKEY_SYM_KPENTER: key = vk::Return; break;
                case TERMKEY_SYM_ESCAPE: key = vk::Escape; break;
                case TERMKEY_SYM_SPACE: key = vk::Space; break;
                case TERMKEY_SYM_UP: key = vk::Up; break;
                case TERMKEY_SYM_DOWN: key = vk::Down; break;
                case TERMKEY_SYM_LEFT: key = vk::Left; break;
                case TERMKEY_SYM_RIGHT: key = vk::Right; break;
                case TERMKEY_SYM_INSERT: key = vk::Insert; break;
                case TERMKEY_SYM_DELETE: key = vk::Delete; break;
                case TERMKEY_SYM_PAGEUP: key = vk::PageUp; break;
                case TERMKEY_SYM_PAGEDOWN: key = vk::PageDown; break;
                case TERMKEY_SYM_HOME: key = vk::Home; break;
                case TERMKEY_SYM_END: key = vk::End; break;
                case TERMKEY_SYM_KPMULT: key = vk::Multiply; break;
                default: return std::nullopt;
            }
            return InputEvent::KeyPress(key, mods);
        }
        default: return std::nullopt;
    }
}

}  // namespace

bool IsInteractiveTerminal() {
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

struct TtyBackend::State {
    TermKey* tk = nullptr;
    bool trueColour = false;
    bool havePrevious = false;
    Frame previous;
    int rows = 24, cols = 80;
};

std::unique_ptr<TtyBackend> TtyBackend::Open(std::string& error) {
    if (!IsInteractiveTerminal()) {
        error = "standard input and output are not a terminal";
        return nullptr;
    }
    if (tcgetattr(STDIN_FILENO, &gTerminal.saved) != 0) {
        error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<TtyBackend> b(new TtyBackend);
    b->s_ = std::make_unique<State>();
    b->s_->tk = termkey_new(STDIN_FILENO, TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_EINTR);
    if (!b->s_->tk) {
        error = "cannot set up terminal input";
        return nullptr;
    }
    const char* ct = std::getenv("COLORTERM");
    b->s_->trueColour = ct && (std::strstr(ct, "truecolor") || std::strstr(ct, "24bit"));
    gTerminal.active = true;
    InstallHandlers();
    WriteAll(kEnter, sizeof kEnter - 1);
    return b;
}

TtyBackend::~TtyBackend() {
    if (s_ && s_->tk) {
        termkey_stop(s_->tk);
        termkey_destroy(s_->tk);
    }
    RestoreTerminal();
    // The last screen stays readable in the terminal after the run, as the
    // output of any terminal program does.
    if (s_ && s_->havePrevious) {
        std::string text = DumpText(s_->previous);
        WriteAll(text.data(), text.size());
    }
}

Capabilities TtyBackend::GetCapabilities() const {
    return Capabilities{1024, 768, s_->trueColour ? 1 << 24 : 16, true};
}

void TtyBackend::Present(const Frame& frame) {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        if (ws.ws_row != s_->rows || ws.ws_col != s_->cols) s_->havePrevious = false;
        s_->rows = ws.ws_row;
        s_->cols = ws.ws_col;
    }
    CellRect vp = TerminalViewport(frame, s_->rows, s_->cols);
    if (s_->havePrevious) {
        CellRect old = TerminalViewport(s_->previous, s_->rows, s_->cols);
        if (old.row != vp.row || old.col != vp.col) s_->havePrevious = false;
    }
    std::string out =
        EncodeFrame(s_->havePrevious ? &s_->previous : nullptr, frame, vp, s_->trueColour);
    WriteAll(out.data(), out.size());
    s_->previous = frame;
    s_->havePrevious = true;
}

std::optional<InputEvent> TtyBackend::PollInput(bool wait) {
    for (;;) {
        if (gTerminal.interrupts > 0) {
            gTerminal.interrupts = 0;
            return InputEvent::KeyPress(vk::F(4), mod::Alt);  // the Close command
        }
        TermKeyKey key;
        TermKeyResult r = termkey_getkey(s_->tk, &key);
        if (r == TERMKEY_RES_EOF) return InputEvent::QuitWith(1);
        if (r == TERMKEY_RES_AGAIN || r == TERMKEY_RES_NONE) {
            // Wait for more bytes; an incomplete sequence is taken as it is
            // once the terminal's escape time has passed.
            int timeout = r == TERMKEY_RES_AGAIN ? termkey_get_waittime(s_->tk) : wait ? -1 : 0;
            pollfd p{STDIN_FILENO, POLLIN, 0};
            int n = poll(&p, 1, timeout);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                termkey_advisereadable(s_->tk);
                continue;
            }
            if (r == TERMKEY_RES_NONE) {
                if (!wait) return std::nullopt;
                continue;
            }
            r = termkey_getkey_force(s_->tk, &key);
        }
        if (r != TERMKEY_RES_KEY) continue;
        if (auto e = Translate(key)) {
            gTerminal.streak = 0;
            return e;
        }
    }
}

void TtyBackend::Beep() {
    WriteAll("\a", 1);
}

}  // namespace vel::platform
