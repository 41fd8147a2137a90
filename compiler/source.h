// Reading xBase sources: encoding, comments, ";" continuation, statements.
//
// A source is code page 1252, or UTF-8 (a file that is valid UTF-8 and uses
// multi-byte sequences), which is converted to 1252: the compiler and the
// overlay only ever see 1252 bytes. A byte 26 (DOS end of file) ends the text.
//
// Statements are lines; a line whose last character outside strings is ";"
// continues on the next line. Comments: a line whose first word is "*" or
// NOTE (such a line never continues), and "&&" to the end of a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/diagnostics.h"

namespace vel {

// One statement: its physical lines joined (each ";" becomes a blank).
struct SourceStatement {
    struct Piece {
        size_t offset;  // where the line's text starts in `text`
        int line;
    };
    std::string text;
    std::vector<Piece> pieces;  // at least one

    int Line() const { return pieces.front().line; }
    SourcePos PositionOf(size_t offset) const;
};

struct SourceFile {
    std::string path;         // as given, for diagnostics
    std::string programName;  // base name without extension, upper case
    std::vector<SourceStatement> statements;
    // Found by following the program (not named on the command line): its
    // top-level code is the procedure `programName`, unless the file has no
    // top-level code and defines that procedure itself.
    bool followed = false;
    bool implicitProcedure = false;
};

// Reads and splits a file; false (with diagnostics) when it cannot be read or decoded.
bool ReadSourceFile(const std::string& path, SourceFile& out, Diagnostics& diags);

// Splits decoded 1252 text into statements.
std::vector<SourceStatement> SplitStatements(std::string_view text);

// The text as 1252; UTF-8 is converted. Characters 1252 cannot hold become
// "?" and their positions (line, column) are listed in `unmappable`.
std::string DecodeSource(std::string_view bytes, std::vector<SourcePos>& unmappable);

std::string Cp1252ToUtf8(std::string_view text);

// The upper-case base name of a path: no directory, no extension.
std::string ProgramNameOf(std::string_view path);

}  // namespace vel
