// The statements of the memory variables: PUBLIC, PRIVATE, RELEASE, DECLARE,
// INC, DEC, SAVE TO, RESTORE FROM and DISPLAY MEMORY.
//
// Operands, as the compiler leaves them:
//   PUBLIC / PRIVATE (121/122)  refs..., INT n                 (refs by symbol only)
//   RELEASE list (118)          refs..., INT n
//   RELEASE ALL (73)            [skeleton], MOD1 1 all | 2 LIKE | 3 EXCEPT
//   DECLARE (170)               ref, rows, [columns], MOD1 1 | 2 dimensions,
//                               MOD2 1: leave an existing array alone
//   INC / DEC (95/94)           [subscripts] ref ..., MOD1 n
//   SAVE TO (102)               file name register 1, [skeleton],
//                               MOD1 0 all | 2 LIKE | 3 EXCEPT
//   RESTORE FROM (100)          file name register 1, MOD1 1 ADDITIVE
//   DISPLAY / LIST MEMORY (177) MOD1 bit 4 (16): echo to the printer
//   CLEAR (92)                  MOD1 0 screen | 1 GETS | 2 MEMORY (only MEMORY here;
//                               the screen has its own op 82, GETS come with READ)
#pragma once

namespace vel {

class StatementTable;

void RegisterMemoryStatements(StatementTable& table);

}  // namespace vel
