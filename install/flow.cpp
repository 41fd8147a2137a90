/*
 * Runs the installation steps in a fixed order and stops at the first one that fails, reaching the
 * user only through InstallUi. One Installation object serves one run and carries what the steps
 * share: the current source path, the chosen target, the parsed script and the cancel flag. The
 * script is parsed into memory before the target is asked for, so its disk can be changed while
 * files are copied. Each file entry is parsed, located, given its target name, transferred and
 * then counted in the progress. From the target dialog on, the steps show their own error messages
 * and return only true or false.
 */
#include "install/flow.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "install/dos_error.h"
#include "install/expand.h"
#include "install/file_copy.h"
#include "install/profile.h"
#include "install/script.h"
#include "install/texts.h"

namespace vel {

namespace {

constexpr std::string_view kScriptName = "INSTALL.INF";

std::string Number(long n) {
    return std::to_string(n);
}

// Rounds down and caps at 100: 1 of 3 gives 33, and 150 of 100 gives 100. A whole of 0 counts as
// finished, which also avoids a division by zero.
int Percent(uint64_t part, uint64_t whole) {
    if (whole == 0) return 100;
    return int(std::min<uint64_t>(part * 100 / whole, 100));
}

// Keeps references to the settings and the UI, so both must outlive it. The steps depend on the
// order in Run: ReadScript fills script_ and app_, AskTarget fills target_, and later steps use
// them without a check.
class Installation {
  public:
    Installation(const InstallSettings& settings, InstallUi& ui)
        : settings_(settings), ui_(ui), source_(settings.sourcePath) {}
    // Removes the copy when an exception leaves Run early; after a normal end scriptCopy_ is
    // already empty and nothing happens.
    ~Installation() { DeleteScriptCopy(false); }

    InstallOutcome Run();

  private:
    bool CopyScript();
    bool ReadScript();
    bool AskTarget();
    bool CreateAllDirectories();
    bool CopyAllFiles();
    bool CopyFileEntry(const ProfileEntry& entry, long number);
    bool CopyWindowsFileEntry(const ProfileEntry& entry, long number);
    bool FindSource(std::string_view rel, const DiskRequest& disk, fs::path& source);
    bool TargetName(const fs::path& source, std::string_view rel, bool compressed,
                    std::string& targetRel);
    bool Transfer(const fs::path& source, const fs::path& target, bool compressed);
    void CountProgress(const fs::path& source);
    bool CreateProgramGroup();
    void DeleteScriptCopy(bool report);
    // Turns a path typed by the user into a host path; nullopt means it could not be mapped, and
    // the callers then ask again.
    std::optional<fs::path> Expand(std::string_view text) const {
        return ToHostPath(NormalizeDirectoryText(text), settings_.drives, settings_.cwd);
    }

    const InstallSettings& settings_;
    InstallUi& ui_;
    // Starts at the configured path and is replaced by each usable disk answer, which then also
    // applies to the files after it.
    fs::path source_;
    fs::path target_;
    // Empty while there is no temporary copy to delete.
    fs::path scriptCopy_;
    Profile script_;
    ApplicationInfo app_;
    // Once set it is not cleared; a refused disk request in FindSource or a true PumpEvents sets
    // it, and each later step tests it first.
    bool cancel_ = false;
    // Runs on across both file sections, since the percentage is measured against one total for
    // the whole installation.
    uint64_t totalKb_ = 0;
};

// The title is set only after the script was read, so messages about a bad script appear before
// it. Each return after a successful CopyScript deletes the temporary copy first.
InstallOutcome Installation::Run() {
    if (!CopyScript()) {
        ui_.ShowMessage(LoadText(kTextScriptCopy), BoxIcon::Stop);
        return InstallOutcome::BadScript;
    }
    if (!ReadScript()) {
        ui_.ShowMessage(LoadText(kTextBadFields), BoxIcon::Stop);
        DeleteScriptCopy(true);
        return InstallOutcome::BadScript;
    }
    ui_.SetTitle(app_.title);
    if (!AskTarget()) {
        DeleteScriptCopy(true);
        return InstallOutcome::Cancelled;
    }
    // Each step runs only if the one before it succeeded. A cancel in this part ends as Failed;
    // Cancelled is kept for the target dialog.
    bool ok = CreateAllDirectories() && CopyAllFiles() && CreateProgramGroup() && !cancel_;
    ui_.ShowResult(ok);
    DeleteScriptCopy(true);
    return ok ? InstallOutcome::Success : InstallOutcome::Failed;
}

// Loops until the script is copied or the user gives up. An answer that cannot be mapped leaves
// source_ as it was, and the same request appears again.
bool Installation::CopyScript() {
    for (;;) {
        fs::path script = JoinRelative(source_, kScriptName);
        // mkstemps replaces the six X in place and creates the file; the 4 is the length of the
        // suffix .TMP that it must leave alone.
        std::string pattern = (settings_.tempDir / "~KVTXXXXXX.TMP").string();
        int fd = ::mkstemps(pattern.data(), 4);
        if (fd >= 0) {
            ::close(fd);
            // The name is already taken by an empty file, which CopyPlainFile truncates and fills.
            // If the script is missing, that function returns before it touches the target, so the
            // empty file has to be unlinked below.
            if (CopyPlainFile(script, pattern) == 0) {
                scriptCopy_ = pattern;
                return true;
            }
            ::unlink(pattern.c_str());
        }
        std::optional<std::string> answer =
            ui_.AskDisk({"", std::string(LoadText(kTextInstallDisk))}, source_.string());
        if (!answer) return false;
        if (std::optional<fs::path> path = Expand(*answer)) source_ = *path;
    }
}

// Returns false when the copy cannot be read or ReadApplication rejects the script; Run shows one
// message for both.
bool Installation::ReadScript() {
    std::ifstream in(scriptCopy_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Catches a copy that could not be opened. An empty file sets the fail bit on text and not on
    // in, so it passes here and is left to ReadApplication.
    if (!in) return false;
    script_ = Profile::Parse(ScriptTextToUtf8(text.str()));
    std::optional<ApplicationInfo> app = ReadApplication(script_);
    if (!app) return false;
    app_ = *app;
    return true;
}

// Returns false only for Cancel. After a refusal the dialog opens again with the text the user
// typed, not with the script's default.
bool Installation::AskTarget() {
    const std::string intro = FormatText(LoadText(kTextTargetIntro), {app_.name});
    const std::string space =
        FormatText(LoadText(kTextSpaceNeeded), {app_.name, Number(app_.freeSpaceKb)});
    std::string directory = app_.directory;
    for (;;) {
        std::optional<std::string> answer = ui_.AskTargetDirectory(intro, space, directory);
        if (!answer) return false;
        directory = *answer;
        std::optional<fs::path> target = Expand(*answer);
        // Stays 0 when the path cannot be mapped or its space is unknown, so the message below
        // then reports 0 KB free.
        uint64_t freeKb = 0;
        if (target) {
            if (std::optional<uint64_t> bytes = settings_.freeBytes(*target))
                freeKb = *bytes / 1024;
        }
        // Both sides are whole kilobytes and the free space is rounded down: 1048575 free bytes
        // count as 1023 KB and do not satisfy a need of 1024.
        if (target && freeKb >= uint64_t(app_.freeSpaceKb)) {
            target_ = *target;
            ui_.Trace("target " + target_.string());
            return true;
        }
        ui_.ShowMessage(FormatText(LoadText(kTextSpaceShort),
                                   {app_.name, Number(app_.freeSpaceKb), std::to_string(freeKb)}),
                        BoxIcon::Exclamation);
    }
}

// Without any listed directory only the target itself is created. Otherwise the entries are
// created in script order, and the first bad or failing one ends the step; directories made before
// it stay.
bool Installation::CreateAllDirectories() {
    if (cancel_) return false;
    const ProfileSection* dirs = script_.Find(kSectionDirectories);
    if (!dirs || dirs->entries.empty()) {
        if (int err = CreateDirectories(target_)) {
            ui_.Trace("error " + Number(err));
            ui_.ShowMessage(FormatText(LoadText(kTextCannotCreate), {target_.string()}),
                            BoxIcon::Exclamation);
            return false;
        }
        return true;
    }
    // Counts from 1, so the message names the entry by its place in the section.
    long number = 0;
    for (const ProfileEntry& entry : dirs->entries) {
        ++number;
        std::optional<std::string> rel = ParseDirectoryEntry(entry);
        if (!rel) {
            ui_.ShowMessage(FormatText(LoadText(kTextBadDirectory), {Number(number)}),
                            BoxIcon::Stop);
            return false;
        }
        fs::path dir = JoinRelative(target_, *rel);
        if (int err = CreateDirectories(dir)) {
            ui_.Trace("error " + Number(err));
            ui_.ShowMessage(FormatText(LoadText(kTextCannotCreate), {dir.string()}),
                            BoxIcon::Exclamation);
            return false;
        }
    }
    return true;
}

// Copies the ordinary files first, then the Windows files, which are optional, whereas an empty or
// absent file section is an error. Every exit after OpenProgress closes the progress dialog.
bool Installation::CopyAllFiles() {
    if (cancel_) return false;
    ui_.OpenProgress(LoadText(kTextCopying));
    auto fail = [&] {
        ui_.CloseProgress();
        return false;
    };
    const ProfileSection* files = script_.Find(kSectionFiles);
    if (!files || files->entries.empty()) {
        ui_.ShowMessage(LoadText(kTextNoFiles), BoxIcon::Stop);
        return fail();
    }
    long number = 0;
    for (const ProfileEntry& entry : files->entries)
        if (cancel_ || !CopyFileEntry(entry, ++number)) return fail();
    if (const ProfileSection* windowsFiles = script_.Find(kSectionWindowsFiles)) {
        // Numbering starts again, because the error message counts within this section.
        number = 0;
        for (const ProfileEntry& entry : windowsFiles->entries)
            if (cancel_ || !CopyWindowsFileEntry(entry, ++number)) return fail();
    }
    // Catches a cancel that came with the last file, after the loops made their final test.
    if (cancel_) return fail();
    // Sizes are rounded down per file and the total comes from the script, so the sum may not have
    // reached 100 by itself.
    ui_.SetProgressPercent(100);
    ui_.CloseProgress();
    return true;
}

// Asks for the disk until the file exists below source_. On success source holds the full path.
bool Installation::FindSource(std::string_view rel, const DiskRequest& disk, fs::path& source) {
    for (;;) {
        source = JoinRelative(source_, rel);
        std::error_code ec;
        if (fs::is_regular_file(source, ec)) return true;
        std::optional<std::string> answer = ui_.AskDisk(disk, source_.string());
        if (!answer) {
            // Unlike a refusal in CopyScript, this one sets the flag, so the steps that follow
            // also stop.
            cancel_ = true;
            return false;
        }
        if (std::optional<fs::path> path = Expand(*answer)) source_ = *path;
    }
}

// In debug mode it only traces the source and reports success, so the entry still counts in the
// progress.
bool Installation::Transfer(const fs::path& source, const fs::path& target, bool compressed) {
    if (app_.debugMode) {
        ui_.Trace("debug mode: not copied " + source.string());
        return true;
    }
    ui_.Trace((compressed ? "expand " : "copy ") + source.string() + " -> " + target.string());
    // Makes the parent here as well, since a file may go to a directory that the script does not
    // list, such as the Windows directory.
    int err = CreateDirectories(target.parent_path());
    if (!err) err = compressed ? ExpandFile(source, target) : CopyPlainFile(source, target);
    if (!err) return true;
    ui_.Trace("error " + Number(err));
    ui_.ShowMessage(FormatText(LoadText(kTextCannotCopy), {source.string()}), BoxIcon::Exclamation);
    return false;
}

// Runs after the transfer, so a cancel noticed here keeps the finished file and stops before the
// next one.
void Installation::CountProgress(const fs::path& source) {
    std::error_code ec;
    uintmax_t size = fs::file_size(source, ec);
    // Rounds down per file: 1500 bytes add 1 KB and 900 bytes add none. A size that cannot be read
    // adds nothing and is no error.
    if (!ec) totalKb_ += size / 1024;
    ui_.SetProgressPercent(Percent(totalKb_, uint64_t(app_.filesTotalKb)));
    if (ui_.PumpEvents()) cancel_ = true;
}

// A compressed file is installed under the name stored in its header, in the directory of the
// entry: SUB\PROG.EX_ with the stored name PROG.EXE becomes SUB\PROG.EXE. Other files keep rel
// unchanged.
bool Installation::TargetName(const fs::path& source, std::string_view rel, bool compressed,
                              std::string& targetRel) {
    targetRel = rel;
    if (!compressed) return true;
    CompressedName stored = ReadCompressedName(source);
    // Debug mode writes no file, so there an unreadable header does not end the run.
    if (stored.error && !app_.debugMode) {
        ui_.Trace("error " + Number(stored.error));
        ui_.ShowMessage(FormatText(LoadText(kTextCannotCopy), {source.string()}),
                        BoxIcon::Exclamation);
        return false;
    }
    std::string_view dir = DirectoryPart(rel);
    targetRel = dir.empty() ? stored.name : std::string(dir) + "\\" + stored.name;
    return true;
}

// Returns false for a bad entry, a refused disk or a failed transfer, and CopyAllFiles stops at
// the first false.
bool Installation::CopyFileEntry(const ProfileEntry& entry, long number) {
    std::optional<FileEntry> file = ParseFileEntry(entry, script_);
    if (!file) {
        ui_.ShowMessage(FormatText(LoadText(kTextBadFile), {Number(number)}), BoxIcon::Exclamation);
        return false;
    }
    // The subdirectory is the same below the source path and below the target.
    std::string rel =
        file->subdirectory.empty() ? file->fileName : file->subdirectory + "\\" + file->fileName;
    fs::path source;
    std::string targetRel;
    // FindSource has to run first, because TargetName reads the header of the file it found.
    if (!FindSource(rel, {file->diskKey, file->diskLabel}, source) ||
        !TargetName(source, rel, file->compressed, targetRel))
        return false;
    ui_.SetProgressItem(entry.key);
    if (!Transfer(source, JoinRelative(target_, targetRel), file->compressed)) return false;
    CountProgress(source);
    return true;
}

// Works like CopyFileEntry, but the entry has no subdirectory and the file goes below windowsDir
// instead of the chosen target.
bool Installation::CopyWindowsFileEntry(const ProfileEntry& entry, long number) {
    std::optional<WindowsFileEntry> file = ParseWindowsFileEntry(entry, script_);
    if (!file) {
        ui_.ShowMessage(FormatText(LoadText(kTextBadWindowsFile), {Number(number)}),
                        BoxIcon::Exclamation);
        return false;
    }
    fs::path source;
    std::string targetRel;
    if (!FindSource(file->fileName, {file->diskKey, file->diskLabel}, source) ||
        !TargetName(source, file->fileName, file->compressed, targetRel))
        return false;
    ui_.SetProgressItem(entry.key);
    if (!Transfer(source, JoinRelative(settings_.windowsDir, targetRel), file->compressed))
        return false;
    CountProgress(source);
    return true;
}

// Having nothing to create counts as success, and so does the user's No, so neither makes the
// installation fail.
bool Installation::CreateProgramGroup() {
    if (cancel_) return false;
    const ProfileSection* items = script_.Find(kSectionGroup);
    if (app_.groupName.empty() || !items || items->entries.empty()) return true;
    std::optional<std::string> name = ui_.AskGroupName(app_.groupName);
    // A name of blanks and tabs only is treated like No.
    if (!name || name->find_first_not_of(" \t") == std::string::npos) return true;

    ui_.OpenProgress(LoadText(kTextCreatingGroup));
    DesktopGroup group(settings_.desktop, *name);
    if (!group.Connect()) {
        ui_.ShowMessage(kTextNoProgramManager, BoxIcon::Exclamation);
        ui_.CloseProgress();
        return false;
    }
    ui_.Trace(FormatText(kDdeCreateGroup, {*name}));
    bool ok = group.CreateGroup();
    const long count = long(items->entries.size());
    long number = 0;
    for (const ProfileEntry& entry : items->entries) {
        // Tested before each item, so a group that could not be created gets no items, and a
        // cancel leaves the items already added.
        if (!ok || cancel_) break;
        ++number;
        std::optional<GroupItem> item = ParseGroupItem(entry);
        if (!item) {
            ui_.ShowMessage(FormatText(LoadText(kTextBadGroupItem), {Number(number)}),
                            BoxIcon::Exclamation);
            ok = false;
            break;
        }
        ui_.SetProgressItem(entry.key);
        const std::string target = target_.string();
        // The substituted texts are used for the trace only; AddItem receives the raw item
        // together with target_ and the drives.
        const std::string command = SubstituteTarget(item->commandLine, target);
        const std::string icon = SubstituteTarget(item->iconFile, target);
        ui_.Trace(FormatText(kDdeAddItem, {command, item->title, icon, item->iconIndex}));
        ok = group.AddItem(item->commandLine, item->title, item->iconFile, item->iconIndex, target_,
                           settings_.drives);
        ui_.SetProgressPercent(Percent(uint64_t(number), uint64_t(count)));
        if (ui_.PumpEvents()) cancel_ = true;
    }
    // A group that lacks items is reported as what it is: not installed as asked.
    if (!ok) ui_.ShowMessage(LoadText(kTextGroupFailed), BoxIcon::Exclamation);
    ui_.CloseProgress();
    // A cancel leaves ok true, so no failure message appears for it, but the step still returns
    // false.
    return ok && !cancel_;
}

// With report false a failed unlink stays silent, as the destructor needs.
void Installation::DeleteScriptCopy(bool report) {
    if (scriptCopy_.empty()) return;
    if (::unlink(scriptCopy_.c_str()) != 0 && report)
        ui_.ShowMessage(LoadText(kTextTempDelete), BoxIcon::Exclamation);
    // Cleared even if unlink failed, so a second call neither tries nor reports again.
    scriptCopy_.clear();
}

}  // namespace

InstallOutcome RunInstallation(const InstallSettings& settings, InstallUi& ui) {
    Installation installation(settings, ui);
    return installation.Run();
}

}  // namespace vel
