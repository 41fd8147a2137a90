// Op-codes of the code area: the one list that the interpreter, velc and
// `velc --list` all read.
//
// A statement is a word count (the count word included) followed by op-codes
// and their inline operands, ended by kEndStatement. The statement
// (2, kEndProgram) ends the program.
//
//   1 .. 70     expression op-codes (pushes, operators, jumps 67/68)
//   69 .. 199   statement op-codes (handlers of the statement table)
//   500 .. 528  clause op-codes (load the clause registers)
//   529 ..      extended clause op-codes (file names, lists, procedure lookup)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

inline constexpr uint16_t kEndStatement = 0xFFFE;
inline constexpr uint16_t kEndProgram = 0xFFFF;

// How an op-code's inline operands are laid out after it in the code stream.
enum class Operand : uint8_t {
    None,      // nothing inline
    Word,      // one 16-bit word (symbol index, pool offset, literal, count, ...)
    Long,      // two words, low word first (32-bit date literal)
    Double,    // four words: an IEEE double, little-endian
    Text,      // NUL-terminated text padded with a NUL to an even length
    Embedded,  // an embedded statement (length word first), then one spare word
};

// Well-known op-codes by name; the full table below gives every defined one.
namespace op {
inline constexpr uint16_t PushVar = 1, PushVarByName = 2, PushRef = 3, PushMarker = 4, PushInt = 5,
                          PushLogical = 6, PushDate = 7, PushNumConst = 8, PushCharConst = 9,
                          PushBlock = 10, PushText = 14, PushNameRef = 15, PushPictConst = 16,
                          PushDouble = 18;
inline constexpr uint16_t Sub = 21, Add = 22, Div = 23, Mul = 24, Mod = 25, Pow = 26, Neg = 27,
                          GenAdd = 28, GenSub = 29, CallFunction = 30;
inline constexpr uint16_t GenGt = 31, GenLt = 32, GenGe = 33, GenLe = 34, GenEq = 35, GenNe = 36;
inline constexpr uint16_t Not = 37, And = 38, Or = 39, Fault = 40, Like = 41, Contains = 42,
                          Concat = 43, ConcatTrim = 44, SetMod1 = 45, SetMod2 = 46, DateAdd = 47,
                          DateSub = 48;
inline constexpr uint16_t CharGt = 49, DateGt = 55, NumGt = 61;  // + 0..5: > < >= <= = <>
inline constexpr uint16_t JumpIfFalse = 67, Jump = 68, PrintLine = 69, Assign = 70;
inline constexpr uint16_t AtPosition = 71, Say = 74, Return = 78, ClearConsole = 82,
                          AtClearToEol = 86, ClearTo = 87, Skip = 110, AtClear = 190,
                          EvalDiscard = 91, Do = 117, Quit = 137, NewLine = 134, SetSwitch = 147,
                          Cancel = 149, MultiPurpose = 165, Resume = 166, Retry = 174,
                          Parameters = 123, DoOverlay = 188, SetAtPosition = 199;
inline constexpr uint16_t ReleaseAll = 73, Dec = 94, Inc = 95, RestoreFrom = 100, SaveTo = 102,
                          ReleaseList = 118, Public = 121, Private = 122, Declare = 170,
                          DisplayMemory = 177, Clear = 92;
inline constexpr uint16_t Get = 75, Read = 77, ClearGets = 138;
inline constexpr uint16_t Rename = 115, CopyFile = 126, Erase = 130, SetDefault = 141,
                          KindDirectory = 146, ChDir = 191;
inline constexpr uint16_t RunProgram = 168;
inline constexpr uint16_t Play = 186;
inline constexpr uint16_t DdeOpen = 193, DdeClose = 194, DdeExecute = 195, DdeReceive = 196,
                          DdeStopReceiving = 197;
inline constexpr uint16_t SetMod3 = 502, ModFromStack = 506, Target = 507, StatementArea = 508,
                          Count = 509, ScopeKind = 510, ScopeCount = 511, SecondArea = 512,
                          ByReference = 513, Mod1FromStack = 514, CallExternal = 516,
                          TextArg1 = 517, RecordNumber = 518, TextArg2 = 519, TextToOutput = 520,
                          ClearTarget = 521, DoubleArg1 = 524, DoubleArgs = 525, TextPointer = 526,
                          ProcName = 527, Line = 528;
inline constexpr uint16_t FileDbf = 550, FileNdx = 551, FileTxt = 552, FileMem = 553, FileRaw = 554,
                          FileDat = 555, FilePlain = 557, FileFrm = 558, AliasArea = 564,
                          FieldList = 565, BlockList = 566, ForCondition = 567, VarList = 568,
                          VarListCreate = 569, FileCopy = 570, WhileCondition = 571,
                          NameToRef = 572, ClearFor = 573, Macro = 574, PrepareVarList = 575,
                          CallUserFunction = 576, FindProc = 577, ExactEq = 578, TextMacro = 579,
                          ScanFirst = 580, ScanNext = 581;
}  // namespace op

// Words of the markers that op 4 pushes (stack entries of type 4): a kind in
// the high byte, a count in the low byte.
namespace marker {
inline constexpr uint16_t KindMask = 0xFF00;
// The n subscripts below belong to the variable that the next op-code pushes.
inline constexpr uint16_t Subscripts = 0x5300;
// Below a variable reference: the n subscripts of the element it names.
inline constexpr uint16_t Element = 0x4500;
// Below a procedure's name: the number of arguments the call passes.
inline constexpr uint16_t Arguments = 0x4100;
// "ARGS 2", "SUBS 1", "ELEM 2" for a marker word, or the number.
std::string MarkerText(uint16_t word);
}  // namespace marker

struct OpInfo {
    uint16_t code;
    std::string_view name;  // mnemonic shown by the disassembler
    Operand operand;
    std::string_view synopsis;
};

// The entry for a defined op-code (expression, clause or extended clause; the
// statement op-codes 69..199 are described by the statement table).
std::optional<OpInfo> FindOpInfo(uint16_t code);

// Name and synopsis of a statement op-code 69..199 (always defined).
std::string_view StatementName(uint16_t code);
std::string_view StatementSynopsis(uint16_t code);

inline constexpr uint16_t kFirstStatementOp = 69;
inline constexpr uint16_t kLastStatementOp = 199;
inline constexpr int kStatementCount = 131;
static_assert(kLastStatementOp - kFirstStatementOp + 1 == kStatementCount);

// Whether an op-code calls a handler of the statement table (69 and 70 among them).
inline constexpr bool IsStatementOp(uint16_t code) {
    return code >= kFirstStatementOp && code <= kLastStatementOp;
}

}  // namespace vel
