// Binding: a copy of the runtime's program file with an overlay name in its
// bound-name field, so that the copy starts that overlay without asking.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vel {
struct Runtime;
}

namespace vel::services {

// The file dialog's overlay choice: fills the name, answers 0 when cancelled,
// else the dialog result + 1 (4 added when the multi-user box was ticked).
using OverlayChooser = std::function<int(std::string& name, std::string_view caption, int options)>;

inline constexpr const char* kBindCaption =
    "W\xE4hlen Sie eine Overlay-Datei f\xFCr Bindevorgang (Link)";

// Binds the overlay file into a copy of the runtime (the network runtime
// when `network`). The copy is named after the overlay without its extension
// and written beside it, executable. True when the copy was written; every
// refusal has been shown in its box.
bool BindOverlayFile(Runtime& rt, const std::string& overlay, bool network = false);

// The interactive binding: the chooser asks for the overlay (offering the
// multi-user box when the network runtime is there), then as above.
bool BindOverlay(Runtime& rt, const OverlayChooser& choose);

// Where the runtime's program file is: the system-file search for its name,
// else (for the single-user runtime) this very program when it is unbound.
std::string FindRuntimeFile(bool network);

}  // namespace vel::services
