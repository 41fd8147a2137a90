// Reading and expanding compressed distribution files (format in lzss.h).
#pragma once

#include <filesystem>
#include <string>

namespace vel {

namespace fs = std::filesystem;

struct CompressedName {
    int error = 0;     // 0, 65 (cannot open), 29 (short header), 11 (not this format)
    std::string name;  // the stored name; on error the file name of the path
};

// Reads the 21-byte header. A stored name that is empty or not a plain file
// name (separators, drive, "." or "..") counts as not this format, so a file
// cannot direct its output outside the directory it is installed into.
CompressedName ReadCompressedName(const fs::path& path);

// Expands source into target with one 16 KB block (8192 bytes of input buffer,
// 8192 of output buffer). 0, 6000 (same file), 8 (no memory), 11 (signature),
// 5 or a DOS error (write), or the DOS error of opening or reading. The target
// gets the source's modification time and permission bits; a target created by
// this call is deleted on any error.
int ExpandFile(const fs::path& source, const fs::path& target);

// True for a name that may stand in the header: 1 to 8 characters, optionally
// a dot and 1 to 3 more, no separators, blanks or wildcards.
bool IsValidStoredName(std::string_view name);

}  // namespace vel
