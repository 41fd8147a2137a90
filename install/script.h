// INSTALL.INF: the installation script read through the profile reader.
//
//   Section          Key            Value
//   [Application]    Name           application name (required)
//                    Title          caption of every dialog (required)
//                    Directory      default target directory (required)
//                    PM Group       group name; empty or missing: no group
//                    Free Space     required free space in KB (> 0)
//                    Files Total    total size in KB, the 100 % mark (> 0)
//                    Debug Mode     non-zero: nothing is copied
//   [Directories]    1, 2, ...      subdirectory relative to the target
//   [Files]          any            file, directory key, disk key, compressed flag
//   [Windows Files]  any            file, disk key, compressed flag
//   [Disks]          disk key       label shown when the disk is asked for
//   [PM Group]       item title     command line, icon file, icon index
#pragma once

#include <optional>
#include <string>

#include "install/profile.h"

namespace vel {

inline constexpr std::string_view kSectionApplication = "Application";
inline constexpr std::string_view kSectionDirectories = "Directories";
inline constexpr std::string_view kSectionFiles = "Files";
inline constexpr std::string_view kSectionWindowsFiles = "Windows Files";
inline constexpr std::string_view kSectionDisks = "Disks";
inline constexpr std::string_view kSectionGroup = "PM Group";

struct ApplicationInfo {
    std::string name;
    std::string title;
    std::string directory;  // normalized: DOS form upper case, no trailing separator
    std::string groupName;
    long freeSpaceKb = 0;
    long filesTotalKb = 0;
    bool debugMode = false;
};

// nullopt when a required field is missing or a size is not above 0.
std::optional<ApplicationInfo> ReadApplication(const Profile& script);

struct FileEntry {
    std::string key;
    std::string fileName;      // relative to the disk's subdirectory
    std::string subdirectory;  // "" for directory key "0"
    std::string diskKey;
    std::string diskLabel;
    bool compressed = false;
};

struct WindowsFileEntry {
    std::string key;
    std::string fileName;  // may hold a directory part below the Windows directory
    std::string diskKey;
    std::string diskLabel;
    bool compressed = false;
};

struct GroupItem {
    std::string title;
    std::string commandLine;
    std::string iconFile;
    std::string iconIndex;
};

// Entry checks; nullopt for a bad entry. Paths that would leave the target or
// Windows directory ("..", drive letters, leading separators) count as bad.
std::optional<std::string> ParseDirectoryEntry(const ProfileEntry& entry);
std::optional<FileEntry> ParseFileEntry(const ProfileEntry& entry, const Profile& script);
std::optional<WindowsFileEntry> ParseWindowsFileEntry(const ProfileEntry& entry,
                                                      const Profile& script);
std::optional<GroupItem> ParseGroupItem(const ProfileEntry& entry);

// Every "%s" replaced by the target directory.
std::string SubstituteTarget(std::string_view text, std::string_view target);

}  // namespace vel
