// The file selection dialog: a modal dialog of the window system that lists
// the files of the current directory matching a pattern, its subdirectories
// and the drives, with a name field, "Neu" and the multi-user check box as
// options. Moving through directories changes the process's current
// directory; the chosen name is relative to it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vel::platform {
class WindowSystem;
using Hwnd = uint32_t;
}  // namespace vel::platform

namespace vel::services {

// Option bits and the parts of a result.
namespace file_dialog {
inline constexpr int kShowNew = 0x01, kShowCheck = 0x02, kEnableCheck = 0x04;
inline constexpr int kCancelled = -1, kChosen = 0, kNew = 1, kTicked = 4;
}  // namespace file_dialog

inline constexpr const char* kStartCaption =
    "W\xE4hlen Sie f\xFCr die Ausf\xFChrung eine Overlay-Datei";

struct FileRequest {
    std::string pattern = "*.*";
    std::string caption;  // shown above the name field; empty for none
    int options = 0;      // file_dialog::kShowNew ...
    // On entry the default name (may be empty); on exit the confirmed name,
    // empty after cancel.
    std::string selected;
};

// Runs the dialog modal to owner (0: centred on the screen). Returns -1 when
// cancelled, else 0 for "Auswählen" or 1 for "Neu", plus 4 when the check
// box is shown and ticked. The request's pattern is the last one the user
// typed.
int SelectFileDialog(platform::WindowSystem& ws, platform::Hwnd owner, FileRequest& request);

// Asks for an overlay file (pattern "*.VLO"); a name in the buffer is the
// default, upper-cased with the extension ".VLO". Returns 0 when cancelled
// (the buffer emptied), else the dialog's result + 1 with the name in it.
int ChooseOverlayFile(platform::WindowSystem& ws, platform::Hwnd owner, std::string& name,
                      std::string_view caption, int options);

// The current directory as the dialog shows it: DOS notation with a
// trailing backslash.
std::string CurrentDosDirectory();

}  // namespace vel::services
