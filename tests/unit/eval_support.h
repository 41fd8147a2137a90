// Evaluates an expression text through the run-time compiler, for the
// table-driven tests of the function families.
#pragma once

#include <string>
#include <string_view>

#include "tests/unit/exec_support.h"

namespace vel::test {

struct EvalOutcome {
    int error = 0;           // compiler error or run-time error number; 0 when a value came
    char type = 0;           // type letter of the result: N (Integer too), C, L, D, ...
    uint16_t valueType = 0;  // the result's type code
    std::string text;        // the result as PopAsText shows it (Character unpadded)
};

// A runtime with an empty program loaded, ready to evaluate blocks.
class EvalFixture : public ExecFixture {
  public:
    EvalFixture();
    EvalOutcome Eval(std::string_view text);
};

}  // namespace vel::test
