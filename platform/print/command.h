// Print commands: the program a printer port or page output is handed to
// (lp of CUPS, or whatever config.dat names), fed from a finished file.
#pragma once

#include <string>
#include <string_view>

namespace vel::platform {

// Whether a program of that name is found on PATH (a name with a slash:
// whether that file can be run).
bool ProgramOnPath(std::string_view program);

struct CommandResult {
    bool ok = false;
    std::string message;  // the command's error output, or why it did not run
};

// Runs the command through /bin/sh with the file on its standard input; its
// standard output is dropped. ok when it ran and ended with status 0.
CommandResult RunWithInput(const std::string& command, const std::string& inputPath);

}  // namespace vel::platform
