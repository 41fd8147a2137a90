// What the program-execution layer asks of the runtime host. exec/ knows no
// screen: the host (console, message boxes, ending the run) implements this.
#pragma once

#include <string_view>

namespace vel {

// Message box kinds used by the runtime (task-modal; see the answers below).
enum class BoxKind {
    Error,         // "!!! Fehler !!!", exclamation, OK
    SimpleError,   // "!!! Fehler !!!", information, OK
    ErrorChoice,   // "!!! Fehler !!!", stop, Abort/Retry/Ignore -> 1/2/3
    Confirm,       // "!!! Bitte bestätigen !!!", stop, OK/Cancel -> 1/0
    FileError,     // "!!! Fehler !!!", exclamation, OK
    Plain,         // given title, information, OK
    YesNo,         // given title, question, Yes/No -> 1/0
    TitledChoice,  // given title, stop, Abort/Retry/Ignore -> 1/2/3
};

inline constexpr int kAnswerAbort = 1, kAnswerRetry = 2, kAnswerIgnore = 3;

class Host {
  public:
    virtual ~Host() = default;
    // Writes text at the console cursor in the say attribute (BEL, LF, CR act).
    virtual void ConsoleWrite(std::string_view text) = 0;
    // Program output at the current position in the say attribute, to every
    // destination that is switched on (console, printer, alternate file).
    virtual void OutputText(std::string_view text) = 0;
    // The standard beep.
    virtual void Beep() = 0;
    // Blocking wait for a key; returns its key code.
    virtual int WaitKey() = 0;
    // Shows a task-modal box and returns the answer (see BoxKind).
    virtual int MessageBox(BoxKind kind, std::string_view text, std::string_view title = {}) = 0;
    // Ends the runtime in order and leaves the process with exitStatus; a null
    // reason ends silently.
    [[noreturn]] virtual void EndRuntime(const char* reason, int exitStatus) = 0;
    // A SET option without a switch variable that belongs to the host (colours,
    // cursor, terminal). Returns false when the host does not handle it.
    virtual bool SetSpecial(int option, int16_t mod1, int16_t mod2, int16_t mod3) = 0;
    // Draws text centred between two columns of a row of the current console
    // (across the whole window when right is 0 or left of left), in a slot
    // font (1..15, else the console font) and the say attribute, and keeps it
    // in the display list. Hosts without a console ignore it.
    virtual void DrawCenteredText(std::string_view /*text*/, int /*row*/, int /*left*/,
                                  int /*right*/, int /*font*/) {}
};

}  // namespace vel
