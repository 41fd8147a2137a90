// The statement table: 131 handlers indexed by op-code - 69. Each subsystem
// fills the entries of its statements at start-up; an entry left unfilled
// raises error 44 naming the statement, so nothing is silently skipped.
#pragma once

#include <cstdint>
#include <span>

#include "lang/opcodes.h"

namespace vel {

struct Runtime;

using StatementHandler = int (*)(Runtime&);

struct StatementRow {
    uint16_t op;
    StatementHandler handler;
};

// As the built-in function table (exec/builtins.h): filled per run by
// RegisterSubsystems; an op-code outside the statement range is a fault of
// the registering code (asserted, else ignored).
class StatementTable {
  public:
    StatementTable();
    void Register(uint16_t op, StatementHandler handler);
    void Register(std::span<const StatementRow> rows);
    // op must lie in the statement range (the interpreter dispatches only those).
    StatementHandler Get(uint16_t op) const { return handlers_[op - kFirstStatementOp]; }

    // Operations of the multi-purpose statement (op 165) that other layers
    // own, by modifier 1 (0..kMultiPurposeCount-1); null when none registered.
    static constexpr int kMultiPurposeCount = 64;
    void RegisterMultiPurpose(int mod1, StatementHandler handler);
    StatementHandler MultiPurpose(int mod1) const {
        return mod1 >= 0 && mod1 < kMultiPurposeCount ? multiPurpose_[mod1] : nullptr;
    }

  private:
    StatementHandler handlers_[kStatementCount];
    StatementHandler multiPurpose_[kMultiPurposeCount] = {};
};

// Handlers of the program-execution layer (control flow, SET, QUIT, ...).
void RegisterExecStatements(StatementTable& table);

}  // namespace vel
