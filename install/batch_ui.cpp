/*
 * Answers the installer's dialogs from a BatchAnswers value and writes messages and progress to a
 * stream instead of waiting for a person. A nullopt from an Ask method is the Cancel or No answer.
 * Two fields keep a run from looping: targetGiven_ lets the directory be answered once, and
 * lastDiskAnswered_ refuses the disk just answered until SetProgressItem clears it. A progress
 * line is printed only when the percentage or the item differs from the line before.
 */
#include "install/batch_ui.h"

#include "install/dos_path.h"
#include "install/texts.h"

namespace vel {

BatchUi::BatchUi(BatchAnswers answers, std::ostream& err,
                 const volatile std::sig_atomic_t* interrupted)
    : answers_(std::move(answers)), err_(err), interrupted_(interrupted) {}

void BatchUi::SetTitle(std::string_view title) {
    title_ = title;
}

std::optional<std::string> BatchUi::AskTargetDirectory(std::string_view, std::string_view,
                                                       std::string_view directory) {
    // The dialog comes back only when the drive lacks space; the answer would
    // not change, so the second showing is cancelled.
    if (targetGiven_) return std::nullopt;
    targetGiven_ = true;
    std::string answer = answers_.target.value_or(std::string(directory));
    Trace("target directory: " + answer);
    return answer;
}

std::optional<std::string> BatchUi::AskDisk(const DiskRequest& disk, std::string_view) {
    err_ << kDlgDiskNeeded << ' ' << disk.label << '\n';
    if (lastDiskAnswered_ && *lastDiskAnswered_ == disk.key + '\n' + disk.label) {
        // Asked again for the same disk right after the answer: it did not help.
        return std::nullopt;
    }
    for (const auto& [name, path] : answers_.disks) {
        // An empty key is skipped, otherwise an answer with an empty name would match a disk that
        // has no key. The first match in the list wins.
        bool matches =
            (!disk.key.empty() && EqualsNoCase(name, disk.key)) || EqualsNoCase(name, disk.label);
        if (matches) {
            lastDiskAnswered_ = disk.key + '\n' + disk.label;
            Trace("disk path: " + path);
            return path;
        }
    }
    return std::nullopt;
}

std::optional<std::string> BatchUi::AskGroupName(std::string_view groupName) {
    if (answers_.noGroup) return std::nullopt;
    return answers_.group.value_or(std::string(groupName));
}

void BatchUi::ShowMessage(std::string_view text, BoxIcon) {
    err_ << text << '\n';
}

void BatchUi::OpenProgress(std::string_view phase) {
    phase_ = phase;
    item_.clear();
    printedItem_.clear();
    // No real percentage equals -1, so the first SetProgressPercent of a phase prints a line even
    // for 0 with no item set.
    percent_ = -1;
}

void BatchUi::SetProgressItem(std::string_view item) {
    item_ = item;
    lastDiskAnswered_.reset();
}

void BatchUi::SetProgressPercent(int percent) {
    if (percent == percent_ && item_ == printedItem_) return;
    percent_ = percent;
    printedItem_ = item_;
    err_ << phase_ << ' ' << item_ << ' ' << percent << "%\n";
}

void BatchUi::CloseProgress() {
    phase_.clear();
}

bool BatchUi::PumpEvents() {
    return interrupted_ && *interrupted_;
}

void BatchUi::ShowResult(bool success) {
    if (success)
        err_ << kDlgSuccess << '\n';
    else
        err_ << kDlgFailure << '\n' << kDlgFailureHint << '\n';
}

void BatchUi::Trace(std::string_view line) {
    if (answers_.verbose) err_ << line << '\n';
}

}  // namespace vel
