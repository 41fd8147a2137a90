// File operations of the installer: same-file test, plain copy, creating a
// directory with all its levels, free space. All return 0 or a DOS error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vel {

namespace fs = std::filesystem;

// Both exist and are one file (also through links or another spelling).
bool IsSameFile(const fs::path& a, const fs::path& b);

// Copies in blocks of 32000 bytes (16000 when memory is short); the target gets
// the source's modification time and permission bits. A failure after the target
// was created deletes it.
int CopyPlainFile(const fs::path& source, const fs::path& target);

// Creates every missing level of the path; nothing happens when it already is
// a directory.
int CreateDirectories(const fs::path& path);

// Free bytes for an unprivileged user on the file system that holds the path
// (or the nearest level of it that exists).
std::optional<uint64_t> FreeBytes(const fs::path& path);

// Writes all bytes, retrying partial writes; 0 or a DOS error.
int WriteAll(int fd, const uint8_t* data, size_t size);

}  // namespace vel
