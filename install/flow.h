// The installation: script, target directory, directories, files, group.
//
// Sequence: copy INSTALL.INF to a temporary file (asking for the disk while it
// cannot be found), read [Application], ask for the target directory (it stays
// until its drive has the free space), create the directories, copy the files
// and the Windows files, create the group, show the result, delete the
// temporary copy. A failing step ends the sequence; so does the cancel flag,
// which Cancel in the progress dialog or in a disk request sets.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "install/desktop.h"
#include "install/dos_path.h"
#include "install/install_ui.h"

namespace vel {

namespace fs = std::filesystem;

struct InstallSettings {
    fs::path sourcePath;  // where INSTALL.INF and the first disk's files are
    fs::path cwd;         // base of relative paths typed by the user
    DriveMap drives;
    fs::path windowsDir;  // target of [Windows Files], created when needed
    fs::path tempDir;     // where the script's temporary copy goes
    DesktopDirs desktop;
    // Free bytes on the drive of a path; tests replace it to refuse a target.
    std::function<std::optional<uint64_t>(const fs::path&)> freeBytes;
};

enum class InstallOutcome {
    Success,    // dialog 145
    Failed,     // dialog 146
    Cancelled,  // Cancel in the target directory dialog
    BadScript,  // the script could not be copied or lacks required fields
};

InstallOutcome RunInstallation(const InstallSettings& settings, InstallUi& ui);

}  // namespace vel
