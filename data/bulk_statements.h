// The statements over many records or whole tables: REPLACE, DELETE and
// RECALL, APPEND BLANK and INSERT, LOCATE and CONTINUE, COUNT, SUM, AVERAGE
// and the statistics, LIST and DISPLAY of records, PACK and ZAP, COPY
// STRUCTURE [EXTENDED], CREATE FROM, COPY TO and APPEND FROM between tables.
// Each works on the statement area through the scope engine (data/scope.h)
// with the operands velc lays out (compiler/CODEGEN.md).
//
// Choices of this implementation:
// - LOCATE keeps what is left of a NEXT count for CONTINUE, so NEXT n bounds
//   the whole search, not each step of it.
// - CONTINUE without a LOCATE in the area finds nothing (FOUND() .F.).
// - Statements that rewrite a table (INSERT, PACK, ZAP) take the storage's
//   file lock (data/storage.h) when the table is shared.
#pragma once

namespace vel {
class StatementTable;
class StoredBlock;
struct Runtime;
}  // namespace vel

namespace vel::data {

struct WorkArea;

void RegisterBulkStatements(StatementTable& table);
// APPEND BLANK (op 90): a blank new record, pending. The full-screen APPEND
// (modifier 2) is the record editor's, which takes op 90 over and calls this
// for the other form.
int AppendBlank(Runtime& rt);

// For the commands other programs send (services/dde.h): APPEND BLANK in an
// area; LOCATE FOR a condition over the whole table, and CONTINUE; both
// answer FOUND().
void AppendBlankRecord(Runtime& rt, WorkArea& a);
bool LocateFor(Runtime& rt, WorkArea& a, const StoredBlock& condition);
bool ContinueLocate(Runtime& rt, WorkArea& a);

}  // namespace vel::data
