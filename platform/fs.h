// DOS file names on the host: backslashes become slashes, a drive letter is
// dropped (drives map to the file system root unless configured), and an
// existing file is found whatever the case of its name.
#pragma once

#include <string>
#include <string_view>

namespace vel::platform {

// The host path for a DOS-style name; when no file of that exact name exists,
// an existing one whose name differs only in case is returned instead.
std::string HostPath(std::string_view dosName);

// True when the name has an extension (a dot after the last separator).
bool HasExtension(std::string_view name);
// The name without directory and extension.
std::string BaseName(std::string_view name);

}  // namespace vel::platform
