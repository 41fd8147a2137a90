#include "platform/tty.h"

#include "platform/headless.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <termkey.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>

#include "platform/codepage.h"
#include "platform/messages.h"

namespace vel::platform {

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
    // A menu bar counts as part of the console, so a tight terminal keeps it.
    int above = 2;
    if (f.console.rows > 0 && f.menuRow >= 0 && f.menuRow < c.row) {
        above -= c.row - f.menuRow;
        c.rows += c.row - f.menuRow;
        c.row = f.menuRow;
    }
    int row = axis(f.rows, c.row, c.rows, above, rows);
    int col = axis(f.cols, c.col, c.cols, 1, cols);
    return CellRect{row, col, std::min(rows, f.rows - row), std::min(cols, f.cols - col)};
}

void VirtualPoint(const MouseReport& m, CellRect vp, int& x, int& y) {
    if (m.pixels && m.cellWidth > 0 && m.cellHeight > 0) {
        x = vp.col * kCellWidth + m.col * kCellWidth / m.cellWidth;
        y = vp.row * kCellHeight + m.line * kCellHeight / m.cellHeight;
        return;
    }
    x = (vp.col + m.col - 1) * kCellWidth + kCellWidth / 2;
    y = (vp.row + m.line - 1) * kCellHeight + kCellHeight / 2;
}

// --- The terminal ----------------------------------------------------------------

namespace {

// What a signal handler needs to give the terminal back. A signal handler can
// reach nothing else, so this one record is process-wide.
struct TerminalGuard {
    volatile sig_atomic_t active = 0;
    termios saved{};                       // as the terminal was before us
    termios ours{};                        // as we run it
    int wakeRead = -1, wakeWrite = -1;     // the self-pipe of SIGWINCH and SIGCONT
    volatile sig_atomic_t interrupts = 0;  // Ctrl+C not yet delivered as a key
    volatile sig_atomic_t streak = 0;      // Ctrl+C in a row, with no other key between
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t continued = 0;
};
TerminalGuard gTerminal;

// The alternate screen; mouse buttons with motion while pressed, reported
// in SGR form; keys such as Ctrl+Enter that would send what another key
// sends reported with their modifiers (xterm's modifyOtherKeys 1; others
// ignore it).
constexpr char kEnter[] = "\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[>4;1m\x1b[?25l";
constexpr char kLeave[] =
    "\x1b]22;xterm\x1b\\\x1b[>4m\x1b[?1016l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[r\x1b[0m\x1b[?"
    "25h\x1b[?1049l";
// Whether the terminal reports the mouse in pixels (1016): the answer comes
// as a mode report among the keys.
constexpr char kAskPixels[] = "\x1b[?1016$p";
constexpr int kPixelMouseMode = 1016;
constexpr long kDoubleClickNs = 500'000'000;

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
void LeaveTerminal() {
    WriteAll(kLeave, sizeof kLeave - 1);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &gTerminal.saved);
}
void RestoreTerminal() {
    if (!gTerminal.active) return;
    gTerminal.active = 0;
    LeaveTerminal();
}

void Wake() {
    int saved = errno;
    if (gTerminal.wakeWrite >= 0) {
        [[maybe_unused]] ssize_t n = write(gTerminal.wakeWrite, "w", 1);
    }
    errno = saved;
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
    Wake();
}

void OnResize(int) {
    gTerminal.resized = 1;
    Wake();
}

// A stop (kill -TSTP): the shell gets its terminal back while we are stopped.
void OnStop(int) {
    if (gTerminal.active) LeaveTerminal();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
}

void OnContinue(int) {
    if (gTerminal.active) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &gTerminal.ours);
        WriteAll(kEnter, sizeof kEnter - 1);
    }
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnStop;
    sigaction(SIGTSTP, &sa, nullptr);
    gTerminal.continued = 1;
    Wake();
}

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT,
                                 SIGBUS,  SIGFPE, SIGILL,  SIGPIPE, SIGTRAP};

void InstallHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The crash handlers run on a stack of their own: a stack overflow
    // leaves none to run on.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnFatalSignal;
    sa.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (int sig : kFatalSignals) sigaction(sig, &sa, nullptr);
    sa.sa_flags = 0;  // no restart: a blocked poll returns to look at the flags
    sa.sa_handler = OnInterrupt;
    sigaction(SIGINT, &sa, nullptr);
    sa.sa_handler = OnResize;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = OnStop;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = OnContinue;
    sigaction(SIGCONT, &sa, nullptr);
    std::atexit(RestoreTerminal);
    static std::terminate_handler previous = std::set_terminate([] {
        RestoreTerminal();
        if (previous) previous();
        std::abort();
    });
}

unsigned Modifiers(int m) {
    return (m & TERMKEY_KEYMOD_SHIFT ? mod::Shift : 0) | (m & TERMKEY_KEYMOD_CTRL ? mod::Ctrl : 0) |
           (m & TERMKEY_KEYMOD_ALT ? mod::Alt : 0);
}

// Keypad keys that type their character.
char KeypadChar(TermKeySym sym) {
    if (sym >= TERMKEY_SYM_KP0 && sym <= TERMKEY_SYM_KP9)
        return char('0' + (sym - TERMKEY_SYM_KP0));
    switch (sym) {
        case TERMKEY_SYM_KPPLUS: return '+';
        case TERMKEY_SYM_KPMINUS: return '-';
        case TERMKEY_SYM_KPDIV: return '/';
        case TERMKEY_SYM_KPCOMMA: return ',';
        case TERMKEY_SYM_KPPERIOD: return '.';
        case TERMKEY_SYM_KPEQUALS: return '=';
        default: return 0;
    }
}

}  // namespace

namespace {
// The key of a libtermkey key as the window system takes it.
std::optional<InputEvent> TranslateKey(const TermKeyKey& k) {
    unsigned mods = Modifiers(k.modifiers);
    switch (k.type) {
        case TERMKEY_TYPE_UNICODE: {
            long c = k.code.codepoint;
            if ((mods & (mod::Ctrl | mod::Alt)) && c < 128 && std::isalnum(int(c)))
                return InputEvent::KeyPress(std::toupper(int(c)), mods);
            if (c == ' ' && (mods & (mod::Ctrl | mod::Alt)))
                return InputEvent::KeyPress(vk::Space, mods);
            auto bytes = Utf8ToAnsi(k.utf8);
            return InputEvent::Typed(bytes && !bytes->empty() ? *bytes : "?");
        }
        case TERMKEY_TYPE_FUNCTION: {
            // Terminfo names Shift+F1 F13, Ctrl+F1 F25, Ctrl+Shift+F1 F37 and
            // Alt+F1 F49, twelve keys apart, as xterm sends them.
            int n = k.code.number;
            if (n < 1 || n > 63) return std::nullopt;
            static constexpr unsigned kGroups[] = {
                0, mod::Shift, mod::Ctrl, mod::Ctrl | mod::Shift, mod::Alt, mod::Alt | mod::Shift};
            mods |= kGroups[(n - 1) / 12];
            n = (n - 1) % 12 + 1;
            return InputEvent::KeyPress(vk::F(n), mods);
        }
        case TERMKEY_TYPE_KEYSYM: {
            if (char ch = KeypadChar(k.code.sym)) return InputEvent::Typed(std::string(1, ch));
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
                case TERMKEY_SYM_HOME:
                case TERMKEY_SYM_FIND: key = vk::Home; break;
                case TERMKEY_SYM_END:
                case TERMKEY_SYM_SELECT: key = vk::End; break;
                case TERMKEY_SYM_KPMULT: key = vk::Multiply; break;
                default: return std::nullopt;
            }
            // A plain space types its character.
            if (key == vk::Space && !mods) return InputEvent::Typed(" ");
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
    AnsiEncoder encoder;
    bool havePrevious = false;
    Frame previous;
    CellRect viewport;
    int rows = 24, cols = 80;
    int pixelWidth = 0, pixelHeight = 0;  // of the whole terminal, 0 when unknown
    bool pixelMouse = false;
    std::string pending;           // bytes read, not yet given to libtermkey
    std::deque<InputEvent> ready;  // decoded, in the order the bytes came
    // The last press, for double clicks.
    InputEvent::Button lastButton = InputEvent::Button::None;
    int lastX = -1, lastY = -1;
    timespec lastPress{};
    bool lastWasDouble = false;

    void ReadSize() {
        winsize ws{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
            rows = ws.ws_row;
            cols = ws.ws_col;
            pixelWidth = ws.ws_xpixel;
            pixelHeight = ws.ws_ypixel;
        }
    }
    void Take(std::string_view bytes);
    void Drain();
    void Handle(const TermKeyKey& key);
    void Mouse(int code, int col, int line, bool release);
};

// SGR mouse reports (CSI < code ; col ; line M or m) are read here, since
// terminfo's kmous of "\E[<" makes libtermkey expect the old encoding after
// it; everything else goes to libtermkey.
void TtyBackend::State::Take(std::string_view bytes) {
    pending.append(bytes);
    for (;;) {
        size_t at = pending.find("\x1b[<");
        size_t plain = at == std::string::npos ? pending.size() : at;
        // A report may be cut after its first bytes: those wait for the rest.
        if (at == std::string::npos && pending.size() >= 2 &&
            pending.compare(pending.size() - 2, 2, "\x1b[") == 0)
            plain -= 2;
        if (plain > 0) {
            termkey_push_bytes(tk, pending.data(), plain);
            pending.erase(0, plain);
            Drain();
        }
        if (at == std::string::npos) return;
        long field[3] = {0, 0, 0};
        size_t i = 3;
        int n = 0;
        bool complete = false, bad = false;
        for (; i < pending.size(); ++i) {
            char ch = pending[i];
            if (i > 40) {  // longer than any report
                bad = true;
                break;
            }
            if (ch >= '0' && ch <= '9') {
                field[n] = std::min(field[n] * 10 + (ch - '0'), 100000L);
            } else if (ch == ';' && n < 2) {
                ++n;
            } else {
                complete = (ch == 'M' || ch == 'm') && n == 2;
                bad = !complete;
                break;
            }
        }
        if (!complete && !bad) return;  // the rest is still to come
        if (complete) Mouse(int(field[0]), int(field[1]), int(field[2]), pending[i] == 'm');
        pending.erase(0, i + 1);
    }
}

void TtyBackend::State::Drain() {
    TermKeyKey key;
    while (termkey_getkey(tk, &key) == TERMKEY_RES_KEY) Handle(key);
}

void TtyBackend::State::Handle(const TermKeyKey& key) {
    if (key.type == TERMKEY_TYPE_MODEREPORT) {
        int initial, mode, value;
        termkey_interpret_modereport(tk, &key, &initial, &mode, &value);
        // 1 set, 2 reset: the terminal knows the mode.
        if (initial == '?' && mode == kPixelMouseMode && (value == 1 || value == 2) &&
            pixelWidth > 0 && pixelHeight > 0) {
            WriteAll("\x1b[?1016h", 8);
            pixelMouse = true;
        }
        return;
    }
    if (auto e = TranslateKey(key)) ready.push_back(*e);
}

// The SGR code: the button in the low two bits (3: none), Shift 4, Alt 8,
// Ctrl 16, motion 32, the wheel 64.
void TtyBackend::State::Mouse(int code, int col, int line, bool release) {
    using B = InputEvent::Button;
    using A = InputEvent::Action;
    MouseReport m{line, col, pixelMouse, 0, 0};
    if (pixelMouse) {
        m.cellWidth = pixelWidth / std::max(cols, 1);
        m.cellHeight = pixelHeight / std::max(rows, 1);
    }
    int x, y;
    VirtualPoint(m, viewport, x, y);
    unsigned mods =
        (code & 4 ? mod::Shift : 0) | (code & 8 ? mod::Alt : 0) | (code & 16 ? mod::Ctrl : 0);
    if (code & 64) {
        if (release || (code & 3) > 1) return;
        ready.push_back(
            InputEvent::MouseAt(x, y, code & 1 ? B::WheelDown : B::WheelUp, A::Press, mods));
        return;
    }
    static constexpr B kButtons[] = {B::Left, B::Middle, B::Right, B::None};
    B b = kButtons[code & 3];
    if (code & 32) {
        ready.push_back(InputEvent::MouseAt(x, y, b, A::Move, mods));
        return;
    }
    if (release) {
        ready.push_back(InputEvent::MouseAt(x, y, b, A::Release, mods));
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long gap = (now.tv_sec - lastPress.tv_sec) * 1'000'000'000L + (now.tv_nsec - lastPress.tv_nsec);
    bool twice = !lastWasDouble && b == lastButton && x / kCellWidth == lastX / kCellWidth &&
                 y / kCellHeight == lastY / kCellHeight && gap < kDoubleClickNs;
    lastButton = b;
    lastX = x;
    lastY = y;
    lastPress = now;
    lastWasDouble = twice;
    ready.push_back(InputEvent::MouseAt(x, y, b, twice ? A::DoubleClick : A::Press, mods));
}

std::vector<InputEvent> DecodeInput(std::string_view bytes, CellRect viewport, const char* term) {
    TtyBackend::State s;
    s.tk = termkey_new_abstract(term ? term : "xterm-256color", TERMKEY_FLAG_UTF8);
    if (!s.tk) return {};
    s.viewport = viewport;
    s.Take(bytes);
    TermKeyKey key;
    while (termkey_getkey_force(s.tk, &key) == TERMKEY_RES_KEY) s.Handle(key);
    termkey_destroy(s.tk);
    return {s.ready.begin(), s.ready.end()};
}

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
    b->s_->encoder = AnsiEncoder(DetectTerminal());
    b->s_->tk = termkey_new(STDIN_FILENO, TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_EINTR);
    if (!b->s_->tk) {
        error = "cannot set up terminal input";
        return nullptr;
    }
    // The encoder moves the cursor down with LF, so output goes out as it is.
    termios t{};
    tcgetattr(STDIN_FILENO, &t);
    t.c_oflag &= ~tcflag_t(OPOST);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
    gTerminal.ours = t;
    if (gTerminal.wakeRead < 0) {
        int p[2];
        if (pipe2(p, O_CLOEXEC | O_NONBLOCK) == 0) {
            gTerminal.wakeRead = p[0];
            gTerminal.wakeWrite = p[1];
        }
    }
    gTerminal.active = 1;
    InstallHandlers();
    WriteAll(kEnter, sizeof kEnter - 1);
    WriteAll(kAskPixels, sizeof kAskPixels - 1);
    b->s_->ReadSize();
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

std::string Osc52(std::string_view utf8) {
    static constexpr char kBase64[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "\x1b]52;c;";
    for (size_t i = 0; i < utf8.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(utf8[i])) << 16;
        if (i + 1 < utf8.size()) n |= uint32_t(uint8_t(utf8[i + 1])) << 8;
        if (i + 2 < utf8.size()) n |= uint8_t(utf8[i + 2]);
        out += kBase64[n >> 18 & 63];
        out += kBase64[n >> 12 & 63];
        out += i + 1 < utf8.size() ? kBase64[n >> 6 & 63] : '=';
        out += i + 2 < utf8.size() ? kBase64[n & 63] : '=';
    }
    out += '\a';
    return out;
}

void TtyBackend::SetClipboardText(std::string_view utf8) {
    if (!gTerminal.active) return;
    std::string osc = Osc52(utf8);
    WriteAll(osc.data(), osc.size());
}

void TtyBackend::LendDisplay() {
    if (!gTerminal.active) return;
    termkey_stop(s_->tk);
    gTerminal.active = 0;
    LeaveTerminal();
}

void TtyBackend::TakeDisplayBack() {
    if (gTerminal.active) return;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &gTerminal.ours);
    gTerminal.active = 1;
    WriteAll(kEnter, sizeof kEnter - 1);
    termkey_start(s_->tk);
    // termkey_start sets its own mode; the encoder's output needs OPOST off.
    tcsetattr(STDIN_FILENO, TCSADRAIN, &gTerminal.ours);
    s_->ReadSize();
    s_->encoder.Forget();
}

Capabilities TtyBackend::GetCapabilities() const {
    return Capabilities{1024, 768, s_->encoder.Traits().colourCount, true};
}

namespace {

// The X cursor-font shape nearest to a runtime cursor, for the terminal's
// pointer-shape request (OSC 22; terminals without it ignore the request).
std::string_view PointerShape(const std::string& cursor) {
    struct Shape {
        std::string_view cursor, shape;
    };
    static constexpr Shape kShapes[] = {
        {"cross", "crosshair"}, {"hourglass", "watch"},     {"FINGER", "hand2"},
        {"HAND", "hand1"},      {"HELP", "question_arrow"}, {"IBEAM", "xterm"},
        {"BOX", "dotbox"},      {"SIZE", "sizing"},         {"MOVE", "fleur"},
    };
    for (const Shape& s : kShapes)
        if (s.cursor == cursor) return s.shape;
    return "left_ptr";
}

}  // namespace

void TtyBackend::Present(const Frame& frame) {
    s_->ReadSize();
    CellRect vp = TerminalViewport(frame, s_->rows, s_->cols);
    if (vp.row != s_->viewport.row || vp.col != s_->viewport.col || vp.rows != s_->viewport.rows ||
        vp.cols != s_->viewport.cols)
        s_->encoder.Forget();
    s_->viewport = vp;
    s_->encoder.SetTerminalRows(s_->rows);
    std::string out;
    s_->encoder.Encode(frame, vp, out);
    if (!s_->havePrevious || s_->previous.pointer != frame.pointer)
        out += "\x1b]22;" + std::string(PointerShape(frame.pointer)) + "\x1b\\";
    WriteAll(out.data(), out.size());
    s_->previous = frame;
    s_->havePrevious = true;
}

void WakeInputWait() {
    Wake();
}

std::optional<InputEvent> TtyBackend::PollInput(bool wait) {
    return PollWithin(wait ? -1 : 0);
}

std::optional<InputEvent> TtyBackend::PollInputFor(int milliseconds) {
    return PollWithin(std::max(milliseconds, 0));
}

// timeout: milliseconds to wait for input at most, -1 for ever.
std::optional<InputEvent> TtyBackend::PollWithin(int timeout) {
    const bool wait = timeout != 0;
    const int64_t deadline = timeout > 0 ? NowMs() + timeout : 0;
    for (;;) {
        if (gTerminal.interrupts > 0) {
            gTerminal.interrupts = 0;
            return InputEvent::KeyPress(vk::F(4), mod::Alt);  // the Close command
        }
        if (gTerminal.continued) {
            gTerminal.continued = 0;
            s_->encoder.Forget();  // the screen was the shell's meanwhile
            return InputEvent::Resized(s_->cols, s_->rows);
        }
        if (gTerminal.resized) {
            gTerminal.resized = 0;
            int rows = s_->rows, cols = s_->cols;
            s_->ReadSize();
            s_->encoder.Forget();
            if (rows != s_->rows || cols != s_->cols)
                return InputEvent::Resized(s_->cols, s_->rows);
        }
        if (!s_->ready.empty()) {
            InputEvent e = s_->ready.front();
            s_->ready.pop_front();
            gTerminal.streak = 0;
            return e;
        }
        TermKeyKey key;
        TermKeyResult r = termkey_getkey(s_->tk, &key);
        if (r == TERMKEY_RES_KEY) {
            s_->Handle(key);
            continue;
        }
        // Wait for bytes; an incomplete sequence is taken as it is once the
        // terminal's escape time has passed.
        bool held = !s_->pending.empty();  // the start of a mouse report, perhaps
        int left = timeout <= 0 ? timeout : int(std::max<int64_t>(deadline - NowMs(), 0));
        if (timeout > 0 && left == 0 && !held && r != TERMKEY_RES_AGAIN) return std::nullopt;
        int waitFor = r == TERMKEY_RES_AGAIN || held ? termkey_get_waittime(s_->tk) : left;
        pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {gTerminal.wakeRead, POLLIN, 0}};
        int n = poll(p, gTerminal.wakeRead >= 0 ? 2 : 1, waitFor);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0 && (p[1].revents & POLLIN)) {
            char drain[64];
            while (read(gTerminal.wakeRead, drain, sizeof drain) > 0) {
            }
            ServeInputWait();
        }
        if (n > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[4096];
            ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (got <= 0) return InputEvent::QuitWith(1);
            s_->Take(std::string_view(buf, size_t(got)));
            continue;
        }
        if (n > 0) continue;
        if (held) {  // it was not one: the bytes are keys (Alt+[ ...)
            termkey_push_bytes(s_->tk, s_->pending.data(), s_->pending.size());
            s_->pending.clear();
            r = TERMKEY_RES_AGAIN;
        }
        if (r == TERMKEY_RES_AGAIN) {
            if (termkey_getkey_force(s_->tk, &key) == TERMKEY_RES_KEY) s_->Handle(key);
            continue;
        }
        if (!wait) return std::nullopt;
    }
}

void TtyBackend::Beep() {
    WriteAll("\a", 1);
}

}  // namespace vel::platform
