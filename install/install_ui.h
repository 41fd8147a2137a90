// What the installation flow asks of a user interface: its dialogs and boxes.
//
// Two implementations: the full-screen terminal UI and the batch UI that answers
// every dialog from the command line. The flow never draws or reads keys itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vel {

enum class BoxIcon { Exclamation, Stop, Information };

struct DiskRequest {
    std::string key;    // [Disks] key; empty when the script itself is missing
    std::string label;  // shown to the user
};

class InstallUi {
  public:
    virtual ~InstallUi() = default;

    // Caption of every dialog (the [Application] Title).
    virtual void SetTitle(std::string_view title) = 0;

    // Dialog 100. intro and space are the filled-in texts 32 and 34; the result
    // is the edited directory, nullopt for Cancel.
    virtual std::optional<std::string> AskTargetDirectory(std::string_view intro,
                                                          std::string_view space,
                                                          std::string_view directory) = 0;
    // Dialog 120: the new source path, nullopt for Cancel.
    virtual std::optional<std::string> AskDisk(const DiskRequest& disk,
                                               std::string_view sourcePath) = 0;
    // Dialog 130: the edited group name for Yes, nullopt for No.
    virtual std::optional<std::string> AskGroupName(std::string_view groupName) = 0;

    // A message box without caption text.
    virtual void ShowMessage(std::string_view text, BoxIcon icon) = 0;

    // Dialog 110, modeless.
    virtual void OpenProgress(std::string_view phase) = 0;
    virtual void SetProgressItem(std::string_view item) = 0;
    virtual void SetProgressPercent(int percent) = 0;
    virtual void CloseProgress() = 0;
    // Handles pending input; true once the user asked to cancel.
    virtual bool PumpEvents() = 0;

    // Dialog 145 (success) or 146 (failure).
    virtual void ShowResult(bool success) = 0;

    // Details for --verbose: the group commands, error numbers, copied files.
    virtual void Trace(std::string_view line) = 0;
};

}  // namespace vel
