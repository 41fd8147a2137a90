#include "exec/runtime.h"

namespace vel {

Runtime::Runtime() {
    ring.Allocate();
    vars.Allocate(kDefaultMemVar, kDefaultMemSize);
}

Runtime::~Runtime() = default;

}  // namespace vel
