// Task-modal message boxes: a modal loop over the window system. The box is
// drawn by the compositor over all windows, centred on its owner window.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vel::platform {

class WindowSystem;
using Hwnd = uint32_t;

enum class BoxButton : uint8_t { Ok, Cancel, Abort, Retry, Ignore, Yes, No };
enum class BoxIcon : uint8_t { None, Information, Exclamation, Question, Stop };

struct BoxSpec {
    std::string title;  // code-page bytes
    std::string text;   // lines separated by '\n'
    BoxIcon icon = BoxIcon::None;
    std::vector<BoxButton> buttons{BoxButton::Ok};
    int defaultButton = 0;  // index into buttons
    Hwnd owner = 0;
    // Captions shown instead of the buttons' own, by index (a dialog's own button).
    std::vector<std::string> captions;
};

// The caption of the i-th button of a box.
std::string_view CaptionOf(const BoxSpec& desc, size_t i);

// The caption shown on a button ("OK", "Abbrechen", ...).
std::string_view ButtonCaption(BoxButton b);
// The name used in input scripts ("OK", "Cancel", "Abort", ...).
std::string_view ButtonName(BoxButton b);
std::optional<BoxButton> ButtonFromName(std::string_view name);

// Shows the box and returns the chosen button. The back end may answer at
// once; otherwise keys choose: Left/Right/Tab move, Enter or blank takes the
// focused button, Esc takes Cancel (or No) when the box has it, and the first
// letter of a caption takes that button. With no input left the default
// button is taken.
BoxButton MessageBox(WindowSystem& ws, const BoxSpec& desc);

// A box that stays on the screen while the program goes on (the page
// printer's dialog while a page is sent), until it is destroyed. Pressed()
// looks at the input that is there without waiting: Esc, or a click on a
// button (pressed and released on it), presses it; other input stays for the
// program.
class ModelessBox {
  public:
    ModelessBox(WindowSystem& ws, BoxSpec desc);
    ~ModelessBox();
    ModelessBox(const ModelessBox&) = delete;
    ModelessBox& operator=(const ModelessBox&) = delete;
    bool Pressed();

  private:
    struct Open;
    WindowSystem& ws_;
    BoxSpec desc_;
    std::unique_ptr<Open> open_;
    int pressed_ = -1;
};

}  // namespace vel::platform
