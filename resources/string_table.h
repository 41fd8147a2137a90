// The runtime's numbered texts (ids 0-17 and 76-141), in code page 1252.
#pragma once

#include <string_view>

namespace vel {

inline constexpr int kRuntimeStringCount = 142;

// The text of an id; empty for an id that holds no text.
std::string_view RuntimeString(int id);

}  // namespace vel
