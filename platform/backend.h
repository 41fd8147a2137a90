// The display back-end interface: a back end shows frames, delivers input
// and reports what it can do. The window system asks it for input only when
// its own queue is empty, one event at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/frame.h"
#include "platform/message_box.h"

namespace vel::platform {

struct Capabilities {
    int screenWidth = 1024;  // virtual screen in pixels
    int screenHeight = 768;
    int colours = 1 << 24;  // fewer than 3 means a monochrome display
    bool interactive = false;
    bool mouse = true;  // a pointer can click (a terminal or a script)
};

struct InputEvent {
    enum class Kind : uint8_t {
        Key,     // a key with modifiers (vk:: and mod:: values)
        Text,    // typed characters, code-page bytes
        Quit,    // no more input will come: the queue gets the quit message
        Mouse,   // a button or the wheel at a pixel (x, y) of the virtual screen
        Resize,  // the display's size changed: x columns, y rows of cells
        Menu,    // a menu command chosen by name: text is "pad>item" (scripts)
    };
    enum class Button : uint8_t { None, Left, Middle, Right, WheelUp, WheelDown };
    enum class Action : uint8_t { Press, Release, DoubleClick, Move };
    Kind kind = Kind::Key;
    int key = 0;
    unsigned modifiers = 0;
    std::string text;
    int quitCode = 0;
    int x = 0, y = 0;  // Mouse: virtual-screen pixels; Resize: columns and rows of cells
    Button button = Button::None;
    Action action = Action::Press;

    static InputEvent KeyPress(int key, unsigned modifiers = 0) {
        return {Kind::Key, key, modifiers, {}, 0};
    }
    static InputEvent Typed(std::string bytes) { return {Kind::Text, 0, 0, std::move(bytes), 0}; }
    static InputEvent QuitWith(int code) { return {Kind::Quit, 0, 0, {}, code}; }
    static InputEvent MouseAt(int x, int y, Button b, Action a, unsigned modifiers = 0) {
        return {Kind::Mouse, 0, modifiers, {}, 0, x, y, b, a};
    }
    // The display can now show a main console of rows x columns cells.
    static InputEvent Resized(int columns, int rows) {
        return {Kind::Resize, 0, 0, {}, 0, columns, rows};
    }
    static InputEvent MenuPick(std::string_view pad, std::string_view item) {
        return {Kind::Menu, 0, 0, std::string(pad) + '>' + std::string(item), 0};
    }
    bool operator==(const InputEvent&) const = default;
};

class Backend {
  public:
    virtual ~Backend() = default;
    virtual Capabilities GetCapabilities() const { return {}; }
    // Shows a composited frame; the back end diffs against what it showed last.
    virtual void Present(const Frame& frame) = 0;
    // Whether the next frame is looked at. A back end that shows only some
    // frames (a script's dumps) answers false for the others, and the window
    // system then does not compose them; it composes when asked again.
    virtual bool WantsFrame() const { return true; }
    // The next input event; with wait, blocks until there is one (nullopt then
    // means that no input can ever come).
    virtual std::optional<InputEvent> PollInput(bool wait) = 0;
    // The next input event within at most milliseconds; nullopt when the time
    // passed without one.
    virtual std::optional<InputEvent> PollInputFor(int /*milliseconds*/) {
        return PollInput(false);
    }
    // The clock that timed waits count by, in milliseconds.
    virtual int64_t NowMs() const;
    // Answers a message box at once (scripted input), or nullopt to let the
    // box's modal loop read keys.
    virtual std::optional<BoxButton> AnswerBox(const BoxSpec&) { return std::nullopt; }
    virtual void Beep() {}
    // Gives the display to another program that runs meanwhile (RUN) and
    // takes it back afterwards, drawing the next frame whole.
    virtual void LendDisplay() {}
    virtual void TakeDisplayBack() {}
    // The runtime's progress dialog was created (open, its title) or
    // destroyed (showing percent); a back end that shows only frames ignores it.
    virtual void NoteProgress(std::string_view /*title*/, bool /*open*/, int /*percent*/) {}
    // A modal dialog showed what it holds (a title and lines) or ended (an
    // empty title and its outcome); a back end that shows only frames ignores it.
    virtual void NoteDialog(std::string_view /*title*/, std::string_view /*text*/) {}
    // Text (UTF-8) the program put on the clipboard, for the display's own
    // clipboard where it has one.
    virtual void SetClipboardText(std::string_view /*utf8*/) {}
};

// A service that must be answered while the program waits for input (the
// data exchange bus): back ends call ServeInputWait in their waits, and
// WakeInputWait (from any thread) ends a back end's blocking wait for it.
void SetInputWaitService(void (*serve)(void*), void* context);
void ServeInputWait();
void WakeInputWait();

}  // namespace vel::platform
