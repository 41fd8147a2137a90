// The built-in function tables: names, descriptors and dispatch.
//
// A function code (0..297) indexes the descriptor table and the dispatch
// table. Codes are stored in overlay files: once assigned they never change.
//
// The name table (kFunctionNameCount entries, sorted by name in byte order)
// also carries a few words of other kinds that the expression compiler must
// recognise in the same place (TRUE/FALSE, AND/OR/NOT, IN, NOTE).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace vel {

struct Runtime;

inline constexpr int kFunctionCodeCount = 298;   // codes 0..297
inline constexpr int kDescriptorRowCount = 299;  // one spare row
inline constexpr int kFunctionNameCount = 301;

// Kind of a name-table word (its high 6 bits).
enum class WordKind : uint8_t {
    Logical = 2,    // FALSE 0, TRUE 1
    Operator = 4,   // IN 6
    LogicalOp = 5,  // AND 0, OR 1, NOT 2
    Command = 9,    // NOTE 49
    Function = 11,
};

// Result type for the compiler's type check (same numbers as the parser's type state).
enum class ResultType : int16_t { Character = 0, Numeric = 1, Logical = 2, Date = 10, Any = -1 };

struct FunctionName {
    std::string_view name;  // upper case
    uint16_t word;          // low 10 bits code, high 6 bits kind
    constexpr uint16_t code() const { return word & 0x3FF; }
    constexpr WordKind kind() const { return WordKind(word >> 10); }
};

struct FunctionDescriptor {
    uint16_t emitted;  // code the compiler writes into the call (row 160 ASC emits 90)
    uint8_t required;  // required arguments
    uint8_t optional;  // optional arguments; 0 = no argument count is pushed
    ResultType result;
};

// The sorted name table.
std::span<const FunctionName> FunctionNames();

// Looks a word up: exact match, or an abbreviation of at least four letters
// (the alphabetically first name that begins with it). Case-insensitive.
const FunctionName* FindFunctionName(std::string_view word);

// Descriptor row of a code 0..297 (or the spare row 298).
const FunctionDescriptor& GetFunctionDescriptor(uint16_t code);

// The arguments a function takes as variables (arrays, or texts it fills
// in place), bit k for argument k (from 0): a name alone there passes the
// variable by reference, as @name does.
unsigned ArrayArguments(uint16_t code);

// The code's canonical name (the first name of the table that reaches it), for listings.
std::string_view FunctionCodeName(uint16_t code);

// Routine contract: pops its arguments (argument count first when the function
// has optional arguments, then the last argument, ...), pushes exactly one value.
using BuiltinRoutine = void (*)(Runtime&);

}  // namespace vel
