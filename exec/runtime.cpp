#include "exec/runtime.h"

namespace vel {

// Default sizes until the configuration file sets them.
inline constexpr int kDefaultMemVar = 128;
inline constexpr int kDefaultMemSize = 16384;

Runtime::Runtime() {
    ring.Allocate();
    vars.Allocate(kDefaultMemVar, kDefaultMemSize);
}

Runtime::~Runtime() = default;

}  // namespace vel
