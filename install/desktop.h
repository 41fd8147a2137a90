// The program group as freedesktop menu entries.
//
//   [CreateGroup(NAME)]  ->  DIRECTORIES/velmar-ID.directory   (Type=Directory, Name=NAME)
//                            MENUS/velmar-ID.menu              (a submenu that holds the items)
//   [AddItem(CMD, TITLE, ICON, INDEX)]
//                        ->  APPLICATIONS/velmar-ID/ITEM.desktop
//
// ID and ITEM are the group name and item title in lower-case ASCII letters and
// digits, other characters turned into '-'. The items carry the category
// X-Velmar-ID through which the submenu collects them.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "install/dos_path.h"

namespace vel {

namespace fs = std::filesystem;

struct DesktopDirs {
    fs::path applications;  // $XDG_DATA_HOME/applications
    fs::path directories;   // $XDG_DATA_HOME/desktop-directories
    fs::path menus;         // $XDG_CONFIG_HOME/menus/applications-merged
};

// Desktop-entry ID part: lower-case ASCII letters and digits, runs of anything
// else become one '-'; a name with nothing left becomes "group".
std::string DesktopIdPart(std::string_view name);

// A command line of the script (blank-separated, double quotes group) as an Exec
// value: "%s" replaced by the target directory within each argument, so a target
// with blanks stays one argument; DOS paths mapped to the host (relative ones
// below the target); arguments quoted and escaped as desktop entries require.
std::string DesktopExec(std::string_view commandLine, const fs::path& targetDir,
                        const DriveMap& drives);

// Escapes a string value (backslash, newline, tab, carriage return, leading blank).
std::string DesktopEscape(std::string_view value);

class DesktopGroup {
  public:
    DesktopGroup(DesktopDirs dirs, std::string name);

    // Creates the directories the entries go into; false when that fails.
    bool Connect();
    // Writes the directory entry and the menu file.
    bool CreateGroup();
    // Writes one item; "%s" in the command line and the icon file stands for the
    // target directory.
    bool AddItem(std::string_view commandLine, std::string_view title, std::string_view iconFile,
                 std::string_view iconIndex, const fs::path& targetDir, const DriveMap& drives);

    const std::string& Id() const { return id_; }
    fs::path DirectoryFile() const;
    fs::path MenuFile() const;
    fs::path ItemFolder() const;

  private:
    DesktopDirs dirs_;
    std::string name_;
    std::string id_;
    std::set<std::string> items_;
};

}  // namespace vel
