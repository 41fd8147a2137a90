// Text utilities shared by the string functions and the rest of the runtime.
//
// The in-place operations work on a caller's NUL-terminated buffer; those
// that may lengthen the text need a buffer of at least width + 1 bytes.
#pragma once

#include <cstddef>

namespace vel {

// Longest Character result built in a text-ring buffer.
inline constexpr int kMaxResult = 2045;

// Removes trailing blanks (code 32 only).
void TrimRight(char* text);
// Removes leading blanks.
void TrimLeft(char* text);
// Moves a text shorter than width right and fills on the left to exactly width.
void PadLeft(char* text, char fill, int width);
// Appends blanks up to width.
void PadRight(char* text, int width);
// Trims both ends, then right-aligns in exactly width characters (a longer
// text keeps its first width characters).
void RightJustify(char* text, int width);
// Exactly width characters, the text centred: (width - length) / 2 blanks on
// the left, the rest on the right; a longer text keeps its first width characters.
void CenterText(char* text, int width);

// First occurrence of needle in haystack, case-sensitive; null for an empty needle.
const char* FindText(const char* haystack, const char* needle);
// First occurrence of needle within the first length bytes of haystack,
// comparing both in upper case; null for an empty needle.
const char* FindTextNoCase(const char* haystack, const char* needle, size_t length);

// The LIKE match: "?" any one character; "*" at the end the rest; "*c" jumps
// to the first c (upper case tried first, then lower case) without backtracking.
bool MatchWildcard(const char* pattern, const char* text);

// The scanner behind GETTOKEN (direction +1) and BACKTOKEN (-1). start is
// 1-based (0 with direction -1: the end of the text); token receives at most
// tokenCapacity characters. Returns the 1-based position where the scan
// stopped, or 0.
int ScanToken(const char* source, const char* delimiters, char* token, int tokenCapacity, int start,
              bool skipBlanks, int direction);

// One line of a memo text as MEMOLINE and MLCOUNT see it: lines end at a CR
// (with a following LF) or after width characters.
struct MemoLine {
    size_t start, length;
};
// The line that begins at pos; pos moves to the next line. False at the end.
bool NextMemoLine(const char* text, size_t& pos, int width, MemoLine& line);

}  // namespace vel
