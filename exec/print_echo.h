// TO PRINT of a statement: printer output is switched on for the statement
// when it was off (which opens the printer) and off again at its end (which
// closes it). Closing may raise (a failed write); while the statement is
// already unwinding from an error, a second one is dropped.
#pragma once

namespace vel {

struct Runtime;

class PrintEchoForStatement {
  public:
    PrintEchoForStatement(Runtime& rt, bool toPrint);
    ~PrintEchoForStatement() noexcept(false);
    PrintEchoForStatement(const PrintEchoForStatement&) = delete;
    PrintEchoForStatement& operator=(const PrintEchoForStatement&) = delete;

  private:
    Runtime& rt_;
    bool switched_ = false;
    int unwinding_ = 0;
};

}  // namespace vel
