// The keyword tables of the language: commands and clauses. Function names
// live in lang/function_table.h and are looked up the same way.
//
// Each table is sorted by keyword in byte order. A word matches an entry when
// it equals the keyword, or when it has at least four letters and the
// keyword begins with it (an abbreviation); several candidates give the
// alphabetically first, so an exact keyword always wins over a longer one
// (ELSE before ELSEIF).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

struct Keyword {
    std::string_view word;  // upper case
    uint16_t number;
};

// Command numbers of the 121 command keywords; synonyms share a number.
namespace cmd {
inline constexpr uint16_t Create = 0, Display = 1, Append = 2, Select = 3, Use = 4, Close = 5,
                          Drop = 5, Update = 6, Copy = 8, Quit = 9, Change = 10, Edit = 10,
                          Replace = 11, Sort = 12, Store = 13, Delete = 14, Go = 15, GoTo = 15,
                          Recall = 16, Pack = 17, Join = 18, Sum = 19, If = 20, Else = 21,
                          EndIf = 22, Do = 23, Return = 24, EndDo = 25, Skip = 26, Loop = 27,
                          Rename = 28, Locate = 30, Continue = 31, Case = 32, Otherwise = 33,
                          EndCase = 34, Read = 36, Erase = 37, Clear = 38, Accept = 39, Input = 40,
                          Wait = 41, Eject = 44, Index = 45, Release = 46, Save = 47, Restore = 48,
                          Note = 49, Set = 50, Count = 51, Find = 53, Reindex = 54, List = 55,
                          Beep = 57, Exit = 58, Zap = 59, Inc = 60, Dec = 61, Unlock = 62,
                          Retry = 63, Ignore = 64, Commit = 65, Flush = 65, Report = 67, Total = 68,
                          Text = 70, Run = 71, Merge = 72, Public = 73, Private = 74, Browse = 75,
                          Parameters = 76, Dir = 77, Deselect = 78, Enable = 79, Disable = 80,
                          Average = 81, Cancel = 82, Call = 83, Chain = 84, Declare = 85,
                          EndText = 86, Function = 87, Label = 88, Menu = 89, Type = 90, On = 91,
                          Procedure = 92, Seek = 93, Calculate = 94, Compute = 94, Move = 95,
                          Draw = 96, Play = 97, Insert = 98, Unpend = 99, ChDir = 100, Define = 101,
                          Load = 102, ReadDde = 103, Talk = 104, Terminate = 105, Execute = 106,
                          Ask = 107, WRun = 108, External = 109, End = 110, ElseIf = 111,
                          Begin = 112, Break = 113, Suspend = 113, For = 114, Keyboard = 115,
                          Jump = 116, Next = 118, Help = 119, Fill = 120, Scan = 121, EndScan = 122,
                          Show = 123, Hide = 124;
// The single-character commands that the lexer recognises (token class 9).
inline constexpr uint16_t At = 35, Print = 42, PrintSameLine = 56, RunShort = 71, Colon = 117;
}  // namespace cmd

inline constexpr int kCommandKeywordCount = 121;

// Clause numbers. The clause table grows with the statements the compiler
// learns; a word keeps its number once it has one, new words take the next.
// DELIMITED 18 and SDF 63 are fixed: the text import and export statements
// receive the file type as that number.
namespace clause {
inline constexpr uint16_t Additive = 0, Alias = 1, All = 2, Blank = 3, Bottom = 4, Case = 5,
                          Clear = 6, Color = 7, Databases = 8, From = 9, Double = 10, Except = 11,
                          Exclusive = 12, Extended = 13, Fields = 14, File = 15, For = 16,
                          Form = 17, Delimited = 18, Get = 19, Gets = 20, Heading = 21, Index = 22,
                          Into = 23, Key = 24, Like = 25, Master = 26, Memory = 27, Next = 28,
                          NoEject = 29, Off = 30, On = 31, Picture = 32, Plain = 33, Print = 34,
                          Prompt = 35, Random = 36, Range = 37, Record = 38, Rest = 39, Sample = 40,
                          Say = 41, Sdf = 63, Step = 43, Structure = 44, Summary = 45, To = 46,
                          Top = 47, Unique = 48, Valid = 49, While = 50, Window = 51, With = 52,
                          Ascending = 53, Descending = 54;
// The words after DRAW that choose the chart statement's drawing, numbered
// apart from the table's words.
inline constexpr uint16_t BarGraph = 90, Graphic = 91, PieChart = 92, ScatterPlot = 93,
                          DrawLine = 94;
}  // namespace clause

std::span<const Keyword> CommandKeywords();
std::span<const Keyword> ClauseKeywords();

// Looks up an upper-case word (exact or a four-letter abbreviation); null when none.
const Keyword* FindCommand(std::string_view word);
const Keyword* FindClause(std::string_view word);

// The lookup rule shared by all keyword tables, for a table sorted by word.
const Keyword* FindKeyword(std::span<const Keyword> table, std::string_view word);
// The same rule for one keyword: the word equals it, or has four letters or
// more and begins it.
bool SpellsKeyword(std::string_view word, std::string_view keyword);

// Statements and clauses that programs use and this system does not build:
// not yet (the work that builds one deletes its line), or never.
enum class Unbuilt : uint8_t { NotYet, NeverPart };
inline constexpr uint16_t kNoCommand = 0xFFFF;
struct UnbuiltWords {
    std::string_view words;          // the statement's first words, or a clause word
    uint16_t clauseOf = kNoCommand;  // the command whose clause `words` is
    Unbuilt kind = Unbuilt::NotYet;
    std::string_view shown = {};  // the name the message gives, when not `words`
};
std::span<const UnbuiltWords> UnbuiltStatements();
// The entry whose words begin the statement's words (upper case, as written),
// the longest one; `matched` is the number of its words.
const UnbuiltWords* FindUnbuiltStatement(const std::vector<std::string>& words, size_t& matched);
// The entry for a clause word of the command's statements.
const UnbuiltWords* FindUnbuiltClause(uint16_t command, std::string_view word);
// "GET is not supported yet", "SAVE SCREEN is not part of this language".
std::string UnbuiltMessage(const UnbuiltWords& u);

}  // namespace vel
