// The procedure call stack: DO, user functions, RETURN and the unwinding of
// run-time errors.
#pragma once

#include <cstdint>

namespace vel {

struct Runtime;

// Pushes a frame and continues at the entry (error 14 on the 25th call).
// `arguments`: how many the call left on the stack for the callee's
// PARAMETERS, or -1 when the call does not say.
int PushFrame(Runtime& rt, uint16_t entry, int arguments = -1);
// Leaves the innermost frame; mode 16 is RETURN TO MASTER. Returns false
// when there was no frame and no called overlay file: the main level is left.
bool PopFrame(Runtime& rt, int mode);
// Leaves every function level and the innermost statement-level procedure.
void UnwindCalls(Runtime& rt);
// After an error inside a code block: the calls made inside the block are
// left (they would return into it) and the statement that ran the block
// becomes the current one again.
void LeaveBlock(Runtime& rt);
// Runs the procedure at entry as a function in a nested loop; its value stays
// on the stack in place of the arguments.
void CallUserFunction(Runtime& rt, int16_t entry, int arguments = -1);
// Runs the ON ERROR handler as a function (stack and next statement kept);
// called at the recovery point, after the frames that raised have unwound.
void RunErrorHandler(Runtime& rt);

void RegisterProcedureStatements(class StatementTable& table);

}  // namespace vel
