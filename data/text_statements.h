// Records exchanged with plain text files, and text templates filled from
// records: COPY TO file ... SDF | DELIMITED [WITH c | BLANK] (op 124),
// APPEND FROM file SDF | DELIMITED [WITH c | BLANK] (op 135) and MERGE
// template TO name-expression [scope] (op 108).
//
// Operands: modifier 2 the file type as its clause keyword (18 DELIMITED,
// 63 SDF), the low byte of modifier 1 the delimiter (34 by default, 32 for
// BLANK), modifier 1 bit 0x400 COPY TO's adding form; the FIELDS list is the
// field list register (velc clears it when none is given).
//
// Lines end with CR LF. An SDF line is every field in its width, one after
// the other, in its display form; a DELIMITED line gives the values
// separated by "," (one blank with BLANK), character and date values
// enclosed in the delimiter with trailing blanks dropped, numbers without
// their leading blanks. Import reads lines of up to kImportLineSize bytes
// (the rest of a longer line is dropped), tabs expanded, up to a 0x1A or
// the end of the file; every line gives one record.
//
// Choices of this implementation:
// - Text files hold code page 1252 bytes, as the tables do; with the
//   runtime's utf8TextFiles switch (velrun --utf8-text) they hold UTF-8:
//   written lines are converted, read lines too (a character that 1252
//   lacks becomes "?", bytes that are no UTF-8 are taken as they are, a
//   byte order mark is dropped, and a line feed alone ends a line as CR LF
//   does).
// - A date that does not fit its SDF width in the current SET DATE form
//   (SET CENTURY ON, the month-name forms) is written as its eight digits
//   year, month, day, which import reads back. A blank date is an empty
//   DELIMITED value.
// - Import reads a date from its eight digits year-month-day or from the
//   current SET DATE form; an empty value leaves its field blank; memo and
//   picture fields take their place in the line but are not filled. A value
//   in quotes ends at its closing quote; what follows up to the next
//   separator is dropped. Nothing is half imported: a value that cannot be
//   stored drops its record (the records before it stay) and raises.
// - COPY TO's adding form writes over a 0x1A that ends the file, so that
//   the lines added are read back; a file that is not there is 78 as any
//   file that cannot be opened.
// - MERGE's template has the default extension .TXT; each output file is
//   named by the expression's text as it is, trailing blanks dropped, in the
//   default directory when it names none.
#pragma once

#include <string>
#include <string_view>

namespace vel {
class StatementTable;
}

namespace vel::data {

inline constexpr int kImportLineSize = 4384;
inline constexpr int kTypeDelimited = 18, kTypeSdf = 63;
inline constexpr int kErrTextFile = 78;
inline constexpr int kErrTextType = 120;

// The text file of COPY TO and APPEND FROM: the name (its last part) in
// upper case, an extension .DBF dropped, .TXT given to a name without one.
std::string TextFileName(std::string_view name);

// 1252 bytes as UTF-8, and UTF-8 back as 1252 bytes (see above).
std::string TextToUtf8(std::string_view bytes);
std::string TextFromUtf8(std::string_view utf8);

void RegisterTextStatements(StatementTable& table);

}  // namespace vel::data
