// DOS paths on a Linux host.
//
// Scripts and users name paths the DOS way ("C:\VELAPP\DATA"); the host wants
// "/home/anna/VELAPP/DATA". The mapping rules:
//   - a drive letter names a host directory from the DriveMap; an unmapped drive
//     is an invalid drive;
//   - backslashes and slashes both separate levels; "." and ".." are folded
//     without ever climbing above the drive's root;
//   - a path without drive letter is absolute when it starts with a separator,
//     otherwise relative to the current directory;
//   - each level that exists on the host is matched without regard to case
//     (DOS names are case-insensitive); levels that do not exist yet keep the
//     spelling given.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

namespace fs = std::filesystem;

struct DriveMap {
    std::array<std::optional<fs::path>, 26> roots;

    bool Set(char letter, fs::path root);
    const std::optional<fs::path>& Root(char letter) const;
};

// ASCII-only case helpers: UTF-8 sequences pass through untouched.
std::string UpperAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// True when the text uses DOS notation: a drive prefix or a backslash.
bool IsDosForm(std::string_view text);

// Directory text as the installer keeps it: DOS notation in upper case (host
// notation is case-sensitive and stays as typed), trailing separators removed
// except for a root ("C:\", "/").
std::string NormalizeDirectoryText(std::string_view text);

// Expands a DOS or host path to a full host path; nullopt for an empty text or
// an unmapped drive.
std::optional<fs::path> ToHostPath(std::string_view text, const DriveMap& drives,
                                   const fs::path& cwd);

// Matches the existing levels of an absolute path without regard to case.
fs::path ResolveCase(const fs::path& path);

// A relative path from a script: no drive, no leading separator, no "..".
bool IsSafeRelative(std::string_view rel);

// base / rel with both separators accepted, existing levels matched by case.
fs::path JoinRelative(const fs::path& base, std::string_view rel);

// The part of a relative script path before its last separator ("" if none).
std::string_view DirectoryPart(std::string_view rel);
// The part after the last separator.
std::string_view NamePart(std::string_view rel);

}  // namespace vel
