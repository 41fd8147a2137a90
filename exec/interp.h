// The interpreter loop.
//
// A statement handler takes the runtime, reads the stack and the clause
// registers and answers:
//   kLeave (-3)      leave RunStatements (QUIT-like ends, RETURN from a function)
//   other negative   continue at the next-statement pointer
//   >= 0             continue with the op-codes after it in the same statement
#pragma once

#include <cstdint>

namespace vel {

struct Runtime;

inline constexpr int kLeave = -3;
inline constexpr int kNextStatement = -2;
inline constexpr int kContinue = 0;

// Runs statements from the next-statement pointer until the end marker, a
// kLeave answer, or (when nested) the end of one statement.
void RunStatements(Runtime& rt);
// The top-level loop with its recovery point.
void RunTopLevel(Runtime& rt);

// Pushes a variable's value as op 1 does (subscripts already on the stack,
// `subscripts` of them as marked, or -1 when not marked: see ApplySubscripts).
void PushDescriptorValue(Runtime& rt, struct Descriptor* d, const struct SymbolEntry* sym,
                         int subscripts = -1);

// Compares two texts as the comparison operators do (-1, 0, 1): over the
// second one's length, or with `exact` (SET EXACT ON) as whole texts.
int CompareTexts(const char* a, const char* b, bool exact);

// Internal fault of an operation (op 40): message with the line, beep, key, empty stack.
void InternalFault(Runtime& rt);

}  // namespace vel
