// DOS file names on the host: backslashes become slashes, a drive letter
// names the directory configured for it (config.dat's DRIVE lines; a drive
// without one is dropped, so C: is the file system root), and an existing
// file is found whatever the case of its name.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel::platform {

// The drives: a letter (the first character of each name, A to Z) and the
// host directory it stands for. Replaces the table; C: is always a drive, the
// root unless a line names it.
void SetDrives(const std::vector<std::pair<std::string, std::string>>& drives);
// The drive letters, sorted, upper case.
std::vector<char> DriveLetters();
// The host directory of a drive; empty when the letter is no drive.
std::string DriveRoot(char letter);
// A host directory in DOS notation with a trailing backslash: the drive whose
// directory holds it ("D:\SUB\"), else C: on the root ("C:\home\x\" in the
// host's case), else the host path with backslashes.
std::string DosDirectory(const std::string& hostDirectory);

// The host path for a DOS-style name; when no file of that exact name exists,
// an existing one whose name differs only in case is returned instead.
std::string HostPath(std::string_view dosName);

// True when the name has an extension (a dot after the last separator).
bool HasExtension(std::string_view name);
// The name without directory and extension.
std::string BaseName(std::string_view name);

// Whether a DOS file name may be given to the system at all: not empty, no
// wildcard and none of the characters DOS names never hold (< > | " and
// control characters). DOS answers such a name with "path not found".
bool ValidDosName(std::string_view name);

// The DOS extended error code of an errno value (2 file not found, 3 path not
// found, 4 too many open files, 5 access denied, 6 invalid handle, 32
// sharing violation, 33 lock violation, 25 seek error, 31 general failure
// for the rest, disk full included), so the runtime's error tables apply
// unchanged.
int DosErrorOfErrno(int err);

// Whether a file name matches a DOS skeleton, case-insensitively: the name
// and the extension are matched apart; "*" takes the rest of its part, "?"
// one character or none at the end of the part ("*.*" matches every name).
bool MatchesSkeleton(std::string_view name, std::string_view skeleton);
// The DOS directory search: the names of the plain files that match the
// skeleton's last component, in the directory it names (or the current one),
// sorted; none when the directory cannot be read.
std::vector<std::string> FindFiles(std::string_view dosSkeleton);

}  // namespace vel::platform
