// The terminal back end: frames drawn with our own ANSI encoder (24-bit
// colours, or the 16 ANSI colours when the terminal does not announce true
// colour), only the cells that changed since the last frame; keys read with
// libtermkey. The alternate screen is used while the runtime runs, and the
// terminal is restored on every way out: normal end, exit(), fatal signals,
// std::terminate.
//
// Ctrl+C asks to leave the program, as the window's Close command does; three
// Ctrl+C in a row with no other key between end the process at once.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace vel::platform {

// True when standard input and standard output are both terminals.
bool IsInteractiveTerminal();

// The part of the frame a terminal of rows x cols shows: all of it when it
// fits, else the main console with as much of its window as fits.
CellRect TerminalViewport(const Frame& frame, int rows, int cols);

// ANSI text that turns a terminal showing `before` (nullptr: unknown) into
// `after`, for the given viewport.
std::string EncodeFrame(const Frame* before, const Frame& after, CellRect viewport,
                        bool trueColour);

class TtyBackend : public Backend {
  public:
    // Takes over the terminal; nullptr with an error text when it cannot.
    static std::unique_ptr<TtyBackend> Open(std::string& error);
    ~TtyBackend() override;

    Capabilities GetCapabilities() const override;
    void Present(const Frame& frame) override;
    std::optional<InputEvent> PollInput(bool wait) override;
    void Beep() override;

  private:
    TtyBackend() = default;
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace vel::platform
