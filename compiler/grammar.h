// velc's statement grammar: one table row per statement form, and the one
// clause parser and emitter that compile a row.
//
// A row names the command, the words that select it after the command
// ("MEMORY" of DISPLAY MEMORY), the clauses it takes and the op-codes that end
// its code. Positional parts (no word) are read first, in the row's order;
// worded clauses then follow in any order, each at most once, and clauses of
// one group exclude each other. The code is emitted in the row's order, not
// the source's: each part's operand, then the part's own op-codes; then
// `MOD1 n` when the row or a given clause sets modifier 1; then the row's
// op-codes. Names and constants are entered in source order, so the pool and
// the symbol table do not depend on the emission order. A row whose code the
// table cannot say names a routine that compiles the rest of the statement;
// the routine may still run the clause parser for its clauses.
// CODEGEN.md describes the code of every statement.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "compiler/compiler.h"
#include "lang/opcodes.h"

namespace vel {

// What a part takes after its word (or, positional, in its place).
enum class Arg : uint8_t {
    None,           // the word alone (ADDITIVE, TO PRINT)
    Expression,     // an expression of any type
    Numeric,        // a Numeric expression
    Logical,        // a Logical expression
    Condition,      // a Logical expression as an embedded block (the operand of FOR, WHILE)
    Text,           // a text operand: a macro standing alone is its variable's text
    FileName,       // a bare word as written, a quoted string, (expression) or a macro
    Word,           // a bare word upper-cased (an alias) or a quoted string
    Skeleton,       // the same, as a name skeleton (A*, ?B)
    Names,          // name, name, ...: a reference to each
    NamesOrMacros,  // the same; &v stands for the variable that v's text names
    References,     // variables or elements to store into, macros allowed
    Blocks,         // expression, expression, ...: each as a block (op 10)
    RowColumn,      // row, column: two Numeric expressions
};

// Where a list part puts the number of its items.
enum class Count : uint8_t {
    None,
    Int,     // INT n after the items
    Mod1,    // modifier 1 of the statement
    Inline,  // the operand word of the part's last op-code (FIELDLIST n)
};

inline constexpr int16_t kNoModifier = INT16_MIN;

// A few code words of a table row.
struct Code {
    std::array<uint16_t, 4> words{};
    uint8_t size = 0;
    constexpr Code() = default;
    constexpr Code(std::initializer_list<uint16_t> w) {
        for (uint16_t x : w) words[size++] = x;
    }
    std::span<const uint16_t> Words() const { return {words.data(), size}; }
};

// One clause (or positional part) of a statement.
struct Part {
    std::string_view word;  // "TO", "ALL LIKE" (words in sequence); empty: positional
    Arg arg = Arg::None;
    Code code;  // emitted after the operand; a Condition is the operand of the first word
    Count count = Count::None;
    int16_t mod1 = kNoModifier;  // modifier 1 when the part is given
    uint8_t group = 0;           // parts of one non-zero group exclude each other
    bool required = false;       // worded parts are optional and positional ones required

  private:
    // Defined before its callers: clang evaluates a constant table of Parts
    // before it instantiates a member template that follows them.
    template <typename T, typename V>
    constexpr Part With(T Part::*field, V v) const {
        Part p = *this;
        p.*field = v;
        return p;
    }

  public:
    constexpr Part Then(Code c) const { return With(&Part::code, c); }
    constexpr Part Counted(Count c) const { return With(&Part::count, c); }
    constexpr Part Mod1(int16_t v) const { return With(&Part::mod1, v); }
    constexpr Part Group(uint8_t g) const { return With(&Part::group, g); }
    constexpr Part Required() const { return With(&Part::required, true); }
    constexpr Part Optional() const { return With(&Part::required, false); }
};

// A clause introduced by its word(s).
constexpr Part Word(std::string_view word, Arg arg = Arg::None) {
    return Part{word, arg};
}
// A part without a word, at its place after the statement's words.
constexpr Part Positional(Arg arg) {
    Part p{{}, arg};
    p.required = true;
    return p;
}

inline constexpr size_t kMaxParts = 12;

struct StatementRule;
// The routine of a row whose code the table cannot say; it gets its row.
using RuleRoutine = void (*)(Statement&, const StatementRule&);

// One statement form.
struct StatementRule {
    uint16_t command = 0;           // cmd:: number of the first word (synonyms share the row)
    std::string_view words;         // further words that select this row ("MEMORY")
    RuleRoutine routine = nullptr;  // compiles the rest itself (it may use the parts)
    std::array<Part, kMaxParts> parts{};
    uint8_t partCount = 0;
    Code code;                     // the statement's op-codes, after the parts
    int16_t mod1 = kNoModifier;    // modifier 1 unless a given part sets it
    bool beforeFirstCase = false;  // may stand between DO CASE and its first CASE

    constexpr StatementRule Takes(std::span<const Part> ps) const {
        StatementRule r = *this;
        for (const Part& p : ps) r.parts[r.partCount++] = p;
        return r;
    }
    constexpr StatementRule Takes(std::initializer_list<Part> ps) const {
        return Takes(std::span<const Part>(ps.begin(), ps.size()));
    }
    constexpr StatementRule Emits(Code c) const {
        StatementRule r = *this;
        r.code = c;
        return r;
    }
    constexpr StatementRule Mod1(int16_t v) const {
        StatementRule r = *this;
        r.mod1 = v;
        return r;
    }
    constexpr StatementRule BeforeFirstCase() const {
        StatementRule r = *this;
        r.beforeFirstCase = true;
        return r;
    }
    std::span<const Part> Parts() const { return {parts.data(), partCount}; }
};

// A row compiled by the clause parser and emitter.
constexpr StatementRule Row(uint16_t command, std::string_view words = {}) {
    StatementRule r;
    r.command = command;
    r.words = words;
    return r;
}
// A row compiled by its own routine.
constexpr StatementRule Row(uint16_t command, std::string_view words, RuleRoutine routine) {
    StatementRule r = Row(command, words);
    r.routine = routine;
    return r;
}

// Parts that many statements share, for Takes().
// The scope of the bulk statements: ALL, NEXT n, RECORD n, REST (scope kinds 0, 1, 4, 5).
inline constexpr Part kScope[] = {
    Word("ALL").Then({op::ScopeKind, 0}).Group(7),
    Word("NEXT", Arg::Numeric).Then({op::ScopeCount, op::ScopeKind, 1}).Group(7),
    Word("RECORD", Arg::Numeric).Then({op::ScopeCount, op::ScopeKind, 4}).Group(7),
    Word("REST").Then({op::ScopeKind, 5}).Group(7),
};
// FOR and WHILE conditions, as the blocks the scope engine evaluates.
inline constexpr Part kConditions[] = {
    Word("FOR", Arg::Condition).Then({op::ForCondition}),
    Word("WHILE", Arg::Condition).Then({op::WhileCondition}),
};

// What the clause parser read, per part of the rule.
struct ParsedPart {
    bool given = false;
    std::vector<uint16_t> words;  // the operand's code
    int items = 0;                // of a list
};
using ParsedParts = std::array<ParsedPart, kMaxParts>;

// Reads the parts of `rule` from the statement's position to its end; the
// operands' code is kept aside, in ParsedPart::words.
ParsedParts ParseParts(Statement& s, const StatementRule& rule);
// Reads one worded part of `rule` when the statement's next token begins one
// (for statements that parse their other clauses by hand); whether it did.
bool ReadWordedPart(Statement& s, const StatementRule& rule, ParsedParts& parsed);
// The code of the parts read, in the row's order, then MOD1 and the row's op-codes.
std::vector<uint16_t> PartsCode(const StatementRule& rule, const ParsedParts& parsed);
// Compiles the rest of the statement by the row: parts, modifiers, op-codes.
void CompileByRule(Statement& s, const StatementRule& rule);
// One operand read by itself: its code, kept out of the code area (for
// statements that place operands in several statements of their own).
std::vector<uint16_t> OperandCode(Statement& s, Arg arg);
// An expression's code made the block BLOCK len op-codes 0xFFFE spare.
void WrapBlock(std::vector<uint16_t>& words);

// The statement table (compiler/statements.cpp).
std::span<const StatementRule> StatementRules();

// Compiles the statement whose command word was just read: finds its row
// (the longest words that match), or reports a statement not built.
void CompileCommand(Statement& s, const Token& command);
// A statement that begins with a word that is no command: one this language
// never had (MODIFY, ASSIST), or an unknown command.
[[noreturn]] void UnknownCommand(Statement& s, const Token& word);

}  // namespace vel
