/*
 * Gives a new runtime its text ring and default-sized variable area, and passes host commands to
 * the platform's shell.
 */
#include "exec/runtime.h"

#include <string>

#include "platform/system.h"

namespace vel {

Runtime::Runtime() {
    ring.Allocate();
    vars.Allocate(kDefaultMemVar, kDefaultMemSize);
}

Runtime::~Runtime() = default;

int Host::RunCommand(std::string_view commandLine) {
    return platform::RunShellCommand(commandLine);
}

}  // namespace vel
