// The user interface without a terminal: every dialog answered from the
// command line, boxes and progress written to an error stream.
#pragma once

#include <csignal>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "install/install_ui.h"

namespace vel {

struct BatchAnswers {
    std::optional<std::string> target;  // dialog 100; the script's directory when unset
    std::optional<std::string> group;   // dialog 130 Yes with this name; the script's when unset
    bool noGroup = false;               // dialog 130 No
    // Dialog 120: a disk's key or label (without regard to case) and its path.
    std::vector<std::pair<std::string, std::string>> disks;
    bool verbose = false;
};

class BatchUi : public InstallUi {
  public:
    // interrupted, when given, is polled as the progress dialog's Cancel.
    BatchUi(BatchAnswers answers, std::ostream& err,
            const volatile std::sig_atomic_t* interrupted = nullptr);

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

  private:
    BatchAnswers answers_;
    std::ostream& err_;
    const volatile std::sig_atomic_t* interrupted_;
    std::string title_;
    bool targetGiven_ = false;
    std::optional<std::string> lastDiskAnswered_;  // reset once a file was found
    std::string phase_, item_, printedItem_;
    int percent_ = -1;
};

}  // namespace vel
