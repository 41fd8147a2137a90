// The statement table: 131 handlers indexed by op-code - 69. Each subsystem
// fills the entries of its statements at start-up; an entry left unfilled
// raises error 44 naming the statement, so nothing is silently skipped.
#pragma once

#include <cstdint>

namespace vel {

struct Runtime;

using StatementHandler = int (*)(Runtime&);

class StatementTable {
  public:
    StatementTable();
    void Register(uint16_t op, StatementHandler handler);
    StatementHandler Get(uint16_t op) const { return handlers_[op - 69]; }

  private:
    StatementHandler handlers_[131];
};

// Handlers of the program-execution layer (control flow, SET, QUIT, ...).
void RegisterExecStatements(StatementTable& table);

}  // namespace vel
