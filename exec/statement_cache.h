// Statements translated for the hot loop.
//
// The first time a statement of the code area runs it is checked once and
// translated into micro-ops: operands decoded, pool constants loaded, symbol
// entries found, every bound verified. Later runs skip all decoding and
// checking. A micro-op whose fast case does not apply (a type other than the
// one it expects) runs the general path on the original words, so both paths
// share one definition of every op-code. Statements that cannot be
// translated (code blocks, inline texts, anything malformed) always take the
// general path, which reports the faults.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "exec/interp_internal.h"
#include "exec/value.h"

namespace vel {

struct SymbolEntry;

enum class Micro : uint8_t {
    PushInt,
    PushLogical,
    PushRef,
    SetMod1,
    PushNum,
    PushVar,
    Arith,          // top two: a op b
    ConstArith,     // top op constant
    VarArith,       // top op variable
    VarConstArith,  // push variable op constant
    Compare,
    ConstCompare,
    VarConstCompare,
    JumpIfFalse,
    Jump,
    Goto,
    Assign1,
    StoreTo,  // Assign1 whose target reference was folded in (word: its symbol)
    JumpTo,   // JumpIfFalse whose target was folded in (word: the target)
    // Heads: do the work of the two micro-ops that follow them in one step, or
    // fall through to them when the fast case does not apply.
    CompareJump,  // VarConstCompare, JumpTo
    ArithStore,   // VarConstArith, StoreTo
    PushMarker,   // a marker entry (word: kind and count)
    PushElement,  // SUBS marker and PushVar: an array element's value (word: subscripts)
    End,
    General,
};

struct MicroOp {
    Micro kind;
    uint8_t span;            // original op-codes it stands for
    uint8_t relation;        // a comparison's relation (RelationOf its operator)
    uint16_t code;           // the operator (the last original op-code)
    uint16_t word;           // the word operand of a single op-code
    const uint16_t* origin;  // its first original op-code, for the general path
    const uint16_t* next;    // the original op-code after the span
    Value constant;          // the constant (Integer or Numeric)
    double constantNum;      // the constant as a double
    SymbolEntry* symbol;     // the variable
};

struct TranslatedStatement {
    std::vector<MicroOp> ops;
    const uint16_t* start;  // the count word
    const uint16_t* limit;  // the next statement
    int pushBytes;          // the most stack bytes the fast paths may push
    int line;               // the line the statement sets first, or -1
    bool tracksWidth;       // a general op-code may show a number: keep the width trackers
    // The statement that ran after this one last time: most statements are
    // followed by the same one again.
    mutable const uint16_t* hintAt = nullptr;
    mutable const TranslatedStatement* hint = nullptr;
};

// Marks a statement that takes the general path.
extern const TranslatedStatement kGeneralPath;

struct StatementCache {
    // Per code word: null until first run; &kGeneralPath for the general path.
    std::vector<const TranslatedStatement*> index;
    std::deque<TranslatedStatement> statements;  // stable while nested loops run
};

// The translation of the statement at word position pos, or null when it
// takes the general path.
const TranslatedStatement* TranslatedAt(Runtime& rt, uint32_t pos);

// Runs translated statements, one after the other, from the statement at
// r.current (whose prologue RunStatements has done) while the following
// statements are translated too; returns to RunStatements at the first that
// is not, with r.next pointing at it.
StatementEnd RunTranslated(Runtime& rt, const TranslatedStatement* t);

}  // namespace vel
