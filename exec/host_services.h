// What running code asks of the runtime host. exec/ knows no screen: the
// host implements these interfaces and sets them in the runtime (rt.host,
// rt.console), so that exec/, functions/ and the subsystems between them and
// host/ reach the host's services without knowing its type.
//
// Host: messages and boxes, keys, ending the run and the other subsystems'
// parts of it, the output destinations besides the console.
// ConsoleService: the current console as statements and functions see it
// (cursor, @ position, clearing, the attribute words).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vel {

namespace platform {
struct Image;
}

struct Runtime;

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

// A box of the program's own (WARNING): its icon and buttons.
enum class BoxIconKind : uint8_t { None, Stop, Question, Exclamation, Information };
enum class BoxButtons : uint8_t { Ok, OkCancel, YesNoCancel };
// What such a box answers: OK or Yes, Cancel, No.
inline constexpr int kAnswerOk = 1, kAnswerCancel = 0, kAnswerNo = -1;

// Steps of EndRuntime that belong to other subsystems, in the order they run.
enum class EndStep : uint8_t {
    ReleaseNetwork,
    CloseFiles,
    StopSound,
    RemoveMenus,
    EndDde,
    CloseMemos,
    ClosePrinter,
    Count
};
using EndHook = void (*)(Runtime&);

// Output destinations other than the console, filled by the printer channel.
struct OutputHooks {
    // Takes positioned output while SET DEVICE TO PRINTER is in force.
    bool (*device)(Runtime&, std::string_view) = nullptr;
    void (*printer)(Runtime&, std::string_view) = nullptr;
    void (*alternate)(Runtime&, std::string_view) = nullptr;
    // Positions the printer for @ while the device is the printer.
    bool (*devicePosition)(Runtime&, int row, int col) = nullptr;
    // Moves the print position as @ row, col SAY does on the printer (SETPRC).
    void (*printerPosition)(Runtime&, int row, int col) = nullptr;
    // PRNTSTAT(port): the port's status byte, or the page printer's setup answer.
    int (*printerStatus)(Runtime&, int port) = nullptr;
    // While a page of the page printer is being printed: its cairo context
    // (points, origin at the page's top-left corner) and the printer's
    // character size and print position in points; null otherwise.
    struct Page {
        void* cairo = nullptr;  // cairo_t*
        double width = 0, height = 0, charWidth = 0, lineHeight = 0;
        int row = 0, col = 0;
    };
    bool (*page)(Runtime&, Page& out) = nullptr;
};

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
    // Shows a task-modal box without owner with the program's caption, icon
    // and buttons; answers kAnswerOk, kAnswerCancel or kAnswerNo. A host
    // without such boxes shows a plain one and takes OK.
    virtual int ChoiceBox(std::string_view title, std::string_view text, BoxIconKind /*icon*/,
                          BoxButtons /*buttons*/) {
        MessageBox(BoxKind::Plain, text, title);
        return kAnswerOk;
    }
    // Runs a command line through the system's shell and waits for it, the
    // display given back to the terminal meanwhile; the shell's exit status,
    // or -1 with errno set when it could not be started.
    virtual int RunCommand(std::string_view commandLine);
    // Ends the runtime in order and leaves the process with exitStatus; a null
    // reason ends silently.
    [[noreturn]] virtual void EndRuntime(const char* reason, int exitStatus) = 0;
    // Sets the hook of one step of EndRuntime (null: the step does nothing).
    virtual void SetEndHook(EndStep step, EndHook hook) = 0;
    // Takes one key without waiting; 0 when none is pending.
    virtual int ReadKey() = 0;
    // The progress dialog of long data operations. With a title and a total
    // above 0 it is created (showing 0); without a title, current and total
    // both 0 destroy it, anything else shows current of its total.
    virtual void ShowProgress(std::string_view title, long current, long total) = 0;
    // The page printer's dialog while a page goes to its document ("Drucken
    // einer Seite", the button "Druck abbrechen"): shown by the first, taken
    // away by the second, which tells whether the button was pressed.
    virtual void BeginPageDialog() {}
    virtual bool EndPageDialog() { return false; }
    // The destinations OutputText serves besides the console.
    virtual OutputHooks& Output() = 0;
    // A SET option without a switch variable that belongs to the host (colours,
    // cursor, terminal). Returns false when the host does not handle it.
    virtual bool SetSpecial(int option, int16_t mod1, int16_t mod2, int16_t mod3) = 0;
    // The current console's window handle (HWND(), and the window queries
    // of native calls); 0 without a window.
    virtual uint32_t ConsoleWindow() const { return 0; }
    // A window's title; empty when the handle names no window.
    virtual std::string WindowTitle(uint32_t /*window*/) const { return {}; }
    // Text put on the clipboard (code page bytes), for the display's own
    // clipboard where it has one.
    virtual void ClipboardText(std::string_view /*text*/) {}
};

// The six attribute words of the runtime.
struct Attributes {
    uint8_t standard = 240;  // ordinary output, CLEAR, clearing
    uint8_t say = 240;       // ?, ??, @ SAY, messages
    uint8_t get = 15;        // GET fields
    uint8_t enhanced = 15;   // GET fields while SET INTENSITY is on
    uint8_t secondEnhanced = 15;
    uint8_t defaults = 240;  // the window colours, for restoring
    bool operator==(const Attributes&) const = default;
};

struct ScreenPosition {
    int row, col;
    bool operator==(const ScreenPosition&) const = default;
};

// The current console. Rows and columns count from 0; positions outside the
// console are clipped by it. Without a console (none made yet) writing and
// clearing do nothing.
class ConsoleService {
  public:
    virtual ~ConsoleService() = default;
    virtual const Attributes& Colours() const = 0;
    // Writes text at the cursor in attr, which becomes the current attribute
    // (BEL, LF, CR act).
    virtual void Write(std::string_view text, uint8_t attr) = 0;
    virtual void WriteAt(int row, int col, std::string_view text, uint8_t attr) = 0;
    virtual void SetCursor(int row, int col) = 0;
    virtual ScreenPosition Cursor() const = 0;
    // The position of the last @ clause, where @ ... SAY and the clearing forms work.
    virtual void SetAt(int row, int col) = 0;
    virtual ScreenPosition At() const = 0;
    // Rows of the current console that show; 0 without a console.
    virtual int VisibleRows() const = 0;
    virtual void Clear(uint8_t attr) = 0;
    virtual void ClearToEndOfLine(int row, int col) = 0;
    virtual void ClearRegion(int top, int left, int bottom, int right) = 0;
    // Draws text centred between two columns of a row (across the whole
    // window when right is 0 or left of left), in a slot font (1..15, else
    // the console font) and the say attribute, kept in the display list.
    virtual void DrawCentered(std::string_view text, int row, int left, int right, int font) = 0;

    // Pixels of the current console, for pictures and charts: the client
    // area of its window and the character cell.
    struct PixelArea {
        int width = 0, height = 0;
        int charWidth = 8, lineHeight = 16;
        bool colour = true;  // a display of 3 colours or more, colours on
    };
    virtual PixelArea Pixels() const { return {}; }
    // The pending pixel position of the next output, taken; false when none.
    virtual bool TakePixelPosition(int& /*y*/, int& /*x*/) { return false; }
    // A picture (kind 10) or chart (kind 11) drawn with its top-left corner
    // at client pixel (x, y), kept in the display list; owner names the
    // picture value it shows, so that releasing the value takes it away.
    virtual void DrawImage(int /*kind*/, int /*y*/, int /*x*/,
                           std::shared_ptr<const platform::Image> /*image*/, uintptr_t /*owner*/) {}
    virtual void RemoveImages(uintptr_t /*owner*/) {}
    // Draws a picture object (exec/picture_object.h) as @ ... SAY does, at
    // the cursor; its height in rows (0 when nothing was drawn).
    virtual int ShowPicture(const void* /*picture*/) { return 0; }
    // The picture window of a picture object (null: none), view-only or
    // not; true with the new picture in *result (a PictureObject) when the
    // user fetched one.
    virtual bool PictureWindow(const void* /*picture*/, bool /*viewOnly*/, void* /*result*/) {
        return false;
    }
    // A straight line between two client pixels in the say attribute, kept
    // in the display list (kind 12).
    virtual void DrawLine(int /*y1*/, int /*x1*/, int /*y2*/, int /*x2*/) {}
};

// No console exists (a runtime without a host, the tests of exec/): nothing
// shows; the cursor and the @ position are kept so that they read back.
class NoConsole : public ConsoleService {
  public:
    const Attributes& Colours() const override { return colours_; }
    void Write(std::string_view, uint8_t) override {}
    void WriteAt(int, int, std::string_view, uint8_t) override {}
    void SetCursor(int row, int col) override { cursor_ = {row, col}; }
    ScreenPosition Cursor() const override { return cursor_; }
    void SetAt(int row, int col) override { at_ = {row, col}; }
    ScreenPosition At() const override { return at_; }
    int VisibleRows() const override { return 0; }
    void Clear(uint8_t) override {}
    void ClearToEndOfLine(int, int) override {}
    void ClearRegion(int, int, int, int) override {}
    void DrawCentered(std::string_view, int, int, int, int) override {}

  private:
    Attributes colours_;
    ScreenPosition cursor_{0, 0}, at_{0, 0};
};

}  // namespace vel
