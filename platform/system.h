// Process-level services that stand in for the DOS and Windows kernel ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vel::platform {

// The DOS version the runtime reports, major * 100 + minor: we behave like 6.22.
inline constexpr int kDosVersion = 622;

// The "instance handle": unique to the process, as the window class names need.
uint16_t InstanceHandle();

// The directory of the running program, with a trailing slash ("" when unknown).
std::string ExecutableDirectory();

// The current directory with a trailing slash; false when it cannot be read.
bool CurrentDirectory(std::string& out);
bool SetCurrentDirectory(const std::string& dir);

// Makes room for that many open files (raising the process limit when it is
// lower) and returns how many the process may have open.
int ReserveFileHandles(int count);

// Runs a command line through /bin/sh -c and waits for it: the exit status
// (128 + n for a child ended by signal n), or -1 with errno set when the
// shell could not be started. Ctrl+C and Ctrl+\ reach the command alone
// while it runs.
int RunShellCommand(std::string_view commandLine);

// Free bytes for an unprivileged user on the file system of a directory; -1
// when it cannot be asked.
double FreeDiskBytes(const std::string& directory);
// Memory the system can still give (available physical memory), in bytes.
double FreeMemoryBytes();

}  // namespace vel::platform
