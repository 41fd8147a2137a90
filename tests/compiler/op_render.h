// Op-codes as readable text for the tests: "INT 1 INT 2 ADD".
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vel::test {

// Renders a run of op-codes and their inline operands (no count word).
std::string RenderOps(std::span<const uint16_t> ops);

}  // namespace vel::test
