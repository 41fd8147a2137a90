// The file statements: ERASE / DELETE FILE, RENAME, COPY FILE, SET DEFAULT,
// the directory of one kind of file (op 146) and CHDIR. They work on the names in
// the file name registers and the text argument, through the host's file slot
// table (rt.fileSlots), and raise the file layer's run-time errors:
// 79 a file or directory that is not there or a name DOS cannot hold,
// 10 a target that exists (or is the source itself), 160 a rename to
// another drive, 87 a file that the runtime holds open, 52 a kind of file
// outside 0..8. CHDIR reports nothing.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "exec/builtins.h"

namespace vel {

struct Runtime;
class StatementTable;

namespace data {

// The text of SET DEFAULT TO and op 146 as a directory to put in front of a
// name: blanks around it removed, "\" added unless it is empty or ends in a
// separator or a drive's colon.
std::string DirectoryPrefix(std::string_view text);

void RegisterFileStatements(StatementTable& table);
// Writes what the program's own files hold back in their buffers.
void FlushProgramFiles(Runtime& rt);
// The functions of files by number (FOPEN ... FERROR), of whole files by
// name (FILESIZE, MEMOREAD, MEMOWRIT) and BSEARCH.
std::span<const RoutineRow> FileNumberRoutines();

}  // namespace data
}  // namespace vel
