// What the interpreter's files share: the statement cursor, the general
// op-code path and the loop answers.
#pragma once

#include <cstdint>

namespace vel {

struct Runtime;

// The position in the running statement; limit is its end.
struct Cursor {
    const uint16_t* pc;
    const uint16_t* limit;
};

// What an op-code asks of the loop.
enum class OpResult { Continue, Next, Leave };
enum class StatementEnd { Next, Leave };

[[noreturn]] void Malformed(Runtime& rt);

// Runs one op-code (its operands at c.pc) the general way; the stack object
// must be up to date.
OpResult SlowOp(Runtime& rt, uint16_t code, Cursor& c);

// Runs the op-codes of one statement from c.pc, every op-code checked.
StatementEnd RunOne(Runtime& rt, Cursor c);

// The pattern match of LIKE (op 41), also used for name skeletons.
bool PatternMatch(const char* pattern, const char* text);

// The result of a comparison group member (0 >, 1 <, 2 >=, 3 <=, 4 =, 5 <>).
inline bool Relation(int cmp, int which) {
    switch (which) {
        case 0: return cmp > 0;
        case 1: return cmp < 0;
        case 2: return cmp >= 0;
        case 3: return cmp <= 0;
        case 4: return cmp == 0;
        default: return cmp != 0;
    }
}

}  // namespace vel
