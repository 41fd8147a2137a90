// The terminal back end: frames drawn with our ANSI encoder (platform/
// tty_encoder.h) on the alternate screen; keys and the mouse read with
// libtermkey. The terminal is restored on every way out: normal end, exit(),
// std::terminate, SIGINT, SIGTERM, SIGHUP and the crash signals (on a stack of
// their own, so a stack overflow restores it too); a stop (SIGTSTP) gives the
// terminal back while stopped and takes it again on SIGCONT. Ctrl+Z is a key
// (code 26), as the programs know it, not the stop.
//
// Input never waits on a timer, except for the terminal's escape time after a
// lone Esc byte (where the kitty keyboard protocol is not there to tell Esc
// from the start of a sequence). A window resize (SIGWINCH) wakes a waiting
// read through a pipe and becomes a Resize event.
//
// Ctrl+C asks to leave the program, as the window's Close command does; three
// Ctrl+C in a row with no other key between end the process at once.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/tty_encoder.h"

namespace vel::platform {

// True when standard input and standard output are both terminals.
bool IsInteractiveTerminal();

// The part of the frame a terminal of rows x cols shows: all of it when it
// fits, else the main console with as much of its window as fits.
CellRect TerminalViewport(const Frame& frame, int rows, int cols);

// The mouse as the terminal reports it (SGR 1006: 1-based cell; with 1016
// pixels, cellWidth x cellHeight per terminal cell), as a pixel of the
// virtual screen: the centre of the frame cell, or the scaled pixel.
struct MouseReport {
    int line = 1, col = 1;  // what the terminal sent
    bool pixels = false;
    int cellWidth = 0, cellHeight = 0;  // terminal pixels per cell (pixels only)
};
void VirtualPoint(const MouseReport& m, CellRect viewport, int& x, int& y);

// The events that bytes from a terminal of the given type (an xterm when
// empty) make, as the back end reads them, the mouse against the viewport.
std::vector<InputEvent> DecodeInput(std::string_view bytes, CellRect viewport,
                                    const char* term = nullptr);

// The OSC 52 sequence that puts a text on the terminal's clipboard.
std::string Osc52(std::string_view utf8);

class TtyBackend : public Backend {
  public:
    // Takes over the terminal; nullptr with an error text when it cannot.
    static std::unique_ptr<TtyBackend> Open(std::string& error);
    ~TtyBackend() override;

    Capabilities GetCapabilities() const override;
    void Present(const Frame& frame) override;
    std::optional<InputEvent> PollInput(bool wait) override;
    std::optional<InputEvent> PollInputFor(int milliseconds) override;
    void Beep() override;
    // The terminal as the shell had it while a command runs.
    void LendDisplay() override;
    void TakeDisplayBack() override;
    // The terminal's clipboard, by OSC 52 (terminals without it ignore it).
    void SetClipboardText(std::string_view utf8) override;

  private:
    friend std::vector<InputEvent> DecodeInput(std::string_view, CellRect, const char*);
    TtyBackend() = default;
    std::optional<InputEvent> PollWithin(int timeout);
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace vel::platform
