// DOS file names on the host: backslashes become slashes, a drive letter is
// dropped (drives map to the file system root unless configured), and an
// existing file is found whatever the case of its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vel::platform {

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
