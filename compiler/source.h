// Reading xBase sources: encoding, comments, ";" continuation, statements.
//
// A source is code page 1252, or UTF-8 (a file that is valid UTF-8 and uses
// multi-byte sequences), which is converted to 1252; or, when the user says
// so, a DOS code page (437, 850, 860). The compiler sees 1252 bytes, except
// in the string literals of a DOS source: those hold CP437 bytes, the OEM
// font's, so that a program shows them right with the OEM font switch (box
// drawing stays box drawing). A byte 26 (DOS end of file) ends the text.
//
// Statements are lines; a line whose last character outside strings is ";"
// continues on the next line. A soft line break (byte 0x8D, usually with a
// line feed after it, as old editors wrapped long lines) joins the two
// pieces with nothing between them, anywhere: in a name, a string or a
// comment. Comments: a line whose first word is "*" or NOTE (such a line
// never continues), and "&&" to the end of a line.
#pragma once

#include <cstdint>
#include <optional>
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
        int column = 1;  // the column of that text in its line
    };
    std::string text;
    std::vector<Piece> pieces;  // at least one

    int Line() const { return pieces.front().line; }
    SourcePos PositionOf(size_t offset) const;
};

// The code page a source is written in.
enum class SourceCodePage : uint8_t { Ansi1252, Utf8, Oem437, Oem850, Oem860 };
inline constexpr std::string_view kSourceCodePageNames = "437, 850, 860, 1252 or utf-8";
// "437", "850", "860", "1252" or "utf-8" (any case, also "utf8"); nullopt otherwise.
std::optional<SourceCodePage> ParseSourceCodePage(std::string_view name);
inline bool IsDosCodePage(SourceCodePage cp) {
    return cp == SourceCodePage::Oem437 || cp == SourceCodePage::Oem850 ||
           cp == SourceCodePage::Oem860;
}

struct SourceFile {
    std::string path;         // as given, for diagnostics
    std::string programName;  // base name without extension, upper case
    std::vector<SourceStatement> statements;
    // Found by following the program (not named on the command line): its
    // top-level code is the procedure `programName`, unless the file has no
    // top-level code and defines that procedure itself.
    bool followed = false;
    bool implicitProcedure = false;
    // The main file, when another file of the program runs it with DO: its
    // top-level code is then the procedure `programName` as well.
    bool calledByName = false;
    // As the file was read (1252 also stands for UTF-8 recognised by itself);
    // the files a program reaches are read in the same.
    SourceCodePage codePage = SourceCodePage::Ansi1252;
    // The file's lines in UTF-8, for the excerpts of its errors (may be empty).
    std::vector<std::string> lines;
};

// Reads and splits a file; false (with diagnostics) when it cannot be read or decoded.
bool ReadSourceFile(const std::string& path, SourceFile& out, Diagnostics& diags,
                    SourceCodePage codePage = SourceCodePage::Ansi1252);

// Splits decoded text into statements (soft line breaks are still 0x8D in it).
std::vector<SourceStatement> SplitStatements(std::string_view text);

// A character the code page cannot store: where it is and which code page lacks it.
struct Unmappable {
    SourcePos pos;
    int codePage;  // 1252 or 437
};

// The text as the compiler sees it (above); soft line breaks stay 0x8D.
// With Ansi1252, a file that is UTF-8 is read as UTF-8. Characters the
// target cannot hold become "?" and are listed in `unmappable`, except in
// comments, which nobody sees.
std::string DecodeSource(std::string_view bytes, SourceCodePage codePage,
                         std::vector<Unmappable>& unmappable);
std::string DecodeSource(std::string_view bytes, std::vector<Unmappable>& unmappable);

std::string Cp1252ToUtf8(std::string_view text);
// A file's lines in UTF-8 as its code page reads them, soft line breaks left out.
std::vector<std::string> SourceLinesUtf8(std::string_view bytes, SourceCodePage codePage);
// Source text as UTF-8: 1252, or CP437 for the string literals of a DOS source.
std::string SourceTextToUtf8(std::string_view text, bool oem);
// A diagnostic's text as UTF-8: kept when it is UTF-8 already (it quotes a
// DOS text through SourceTextToUtf8), else read as 1252.
std::string MessageToUtf8(std::string_view message);

// The upper-case base name of a path: no directory, no extension.
std::string ProgramNameOf(std::string_view path);

}  // namespace vel
