// The full-screen terminal UI: dialogs drawn with ANSI escapes, keys read
// through libtermkey. Tab and Shift+Tab move between the edit field and the
// buttons, Enter takes the default button, Esc the Cancel (or No) button,
// Alt+letter a button by its underlined letter, Alt+I the about box.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "install/install_ui.h"

namespace vel {

// Breaks text into lines of at most width code points at blanks; '\n' breaks
// a line, a word longer than a line is cut.
std::vector<std::string> WrapText(std::string_view text, size_t width);

// One cell of the progress bar: the left part (width × percent / 100) is
// filled, the text "%d%%" is centred on the whole bar.
struct BarCell {
    char ch;
    bool filled;
};
std::vector<BarCell> ProgressBarCells(size_t width, int percent);

// Top-left cell of a dialog: the centring rule of the 8 × 16 pixel virtual
// screen, (screen − dialog) / 16 × 8 + 8 pixels, turned back into cells.
std::pair<int, int> CentreDialog(int cols, int rows, int width, int height);

struct TerminalPrefill {
    std::optional<std::string> target;  // replaces the script's directory in dialog 100
    std::optional<std::string> group;   // replaces the script's group name in dialog 130
    bool verbose = false;               // trace lines go to stderr when the UI closes
};

class TerminalUi : public InstallUi {
  public:
    // nullptr unless standard input and output are a terminal.
    static std::unique_ptr<TerminalUi> Open(TerminalPrefill prefill);
    ~TerminalUi() override;

    void SetTitle(std::string_view title) override;
    std::optional<std::string> AskTargetDirectory(std::string_view intro, std::string_view space,
                                                  std::string_view directory) override;
    std::optional<std::string> AskDisk(const DiskRequest& disk,
                                       std::string_view sourcePath) override;
    std::optional<std::string> AskGroupName(std::string_view groupName) override;
    void ShowMessage(std::string_view text, BoxIcon icon) override;
    void OpenProgress(std::string_view phase) override;
    void SetProgressItem(std::string_view item) override;
    void SetProgressPercent(int percent) override;
    void CloseProgress() override;
    bool PumpEvents() override;
    void ShowResult(bool success) override;
    void Trace(std::string_view line) override;

    struct Impl;

  private:
    explicit TerminalUi(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vel
