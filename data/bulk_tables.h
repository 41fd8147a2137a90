// Whole-table work of the bulk statements: new tables made from the
// structure of an open one (COPY STRUCTURE [EXTENDED]) or from a structure
// table (CREATE FROM), and the rewriting of a table without its deleted
// records (PACK) or without any (ZAP). The statements above choose the
// operands, show errors with the file name and raise; everything here returns
// 0 or a run-time error number.
//
// The structure-extended table: one record per field, its first four fields
//   1  FIELD_NAME  C 10   the name, padded with spaces
//   2  FIELD_TYPE  C 1    the type letter
//   3  FIELD_LEN   N 3    the width, right-aligned digits
//   4  FIELD_DEC   N 3    the decimals, right-aligned digits
// COPY STRUCTURE EXTENDED starts from a copy of the empty table kept as the
// system file s$ext.dat (built with the runtime from ExtendedFields()) and
// CREATE FROM reads the first four fields of any table by position.
//
// Invariants:
// - Nothing is half written. A new table is complete (header, and for memo
//   or picture fields an empty memo file) or gone; bad structure rows are
//   found before anything is created.
// - PACK and ZAP build the new table under a temporary name beside the old
//   one and only then exchange the files, the old ones first moved aside to
//   backup names, so that a failure at any step leaves the table's own files
//   as they were and the table open (reopened, when the exchange had begun).
//   Temporary files ("t$") are removed however the routine ends, exceptions
//   of the progress callback included; the backups ("t$old", or "t$old1" to
//   "t$old9" while an earlier interrupted rewrite holds that name, which is
//   never touched) once the exchange succeeded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_slots.h"
#include "data/storage.h"

namespace vel {
struct Descriptor;
}

namespace vel::data {

class MemoFiles;
class Table;

inline constexpr char kExtendedTemplate[] = "s$ext.dat";
inline constexpr int kExtendedFieldCount = 4;
inline constexpr int kErrNoTableInArea = 81;
inline constexpr int kErrEmptyStructure = 85;

// The four fields of the structure-extended table.
std::vector<FieldLayout> ExtendedFields();
// Writes the empty structure-extended table (the system file) to path.
int WriteExtendedTemplate(FileSlots& slots, std::string_view path);

// The fields a copy of the table's structure gets: all of the table's, or
// those of the list (the statement's field references) in its order. A field
// of the table keeps its stored type letter, with the name upper-cased as
// the runtime sees it; any other field record is written by its type code
// (Integer and Numeric "N", Expression "E", ...). 42 for a record whose type
// has no letter.
int FieldsForCopy(const Table& table, const std::vector<Descriptor*>& list,
                  std::vector<FieldLayout>& fields);

// Creates an empty table of these fields, with an empty memo file when any
// field is a memo or picture field, and closes it. 42 or 130 for fields that
// break the limits, 87 when the runtime holds the table file (or the memo
// file it needs) open, the file layer's error otherwise; on failure no file
// of the new table is left.
int CreateEmptyTable(FileSlots& slots, std::string_view name,
                     const std::vector<FieldLayout>& fields);

// COPY STRUCTURE TO target [FIELDS list] (default extension .DBF), made as
// CreateEmptyTable makes it: 87 for a target held open, the table's own
// file included.
int CopyStructure(FileSlots& slots, const Table& table, std::string_view target,
                  const std::vector<Descriptor*>& list = {});

// COPY STRUCTURE EXTENDED TO target: copies the template (the path where
// the statement found kExtendedTemplate with the system-file search, which
// asks the user when it is missing) to the target and appends one record per field
// of the table. Numbers that do not fit their field are written as stars.
// 42 for a template that is no table or has fewer than four fields, 87 for
// a target held open, 10 when the target is the template.
int CopyStructureExtended(FileSlots& slots, const Table& table, std::string_view target,
                          std::string_view templatePath);

// CREATE target FROM structure (both default to .DBF): one field per record
// of the structure table, from its first four fields: name (first 10
// characters, trailing blanks dropped, upper-cased), type letter (upper-
// cased), width and decimals. Logical fields get width 1, date fields 8,
// memo and picture fields 10, all of them no decimals; character fields take
// the width and no decimals; numeric fields and other letters take width and
// decimals. With skipDeleted (SET DELETED ON) deleted records are passed
// over. Errors: 85 for a structure table without records (or none left),
// 42 for a structure table of fewer than four fields or a bad row (a name
// that is empty or holds a blank or a character outside 0x21-0x7F, a blank
// type letter, a width or decimals that is not digits, a width outside
// 1-254, decimals above 255, more than 128 rows), 130 for records of 4000
// bytes or more, 87 for a target held open (the structure table itself is
// closed before the target is made and may be the target).
int CreateFromStructure(FileSlots& slots, std::string_view target, std::string_view structure,
                        bool skipDeleted);

// A temporary name beside a file, of its extension: "t$" with the station
// prefix, or "t$1" to "t$99" when a file (or its memo file) holds that name,
// which may be one of the programs' own. Empty when all are taken.
std::string FreeTempName(std::string_view file, int station = -1);

// --- SORT's target ------------------------------------------------------

// A new table (default extension .DBF) of the structure of a table, whose
// records are the table's records in the order they are added, each as
// stored (its deletion flag too), memo and picture contents copied into the
// new memo file. It is written under a free temporary name beside the
// target and takes the target's place (and its memo file's) at Finish only; a copy
// left unfinished leaves nothing behind. Every call returns 0 or a
// run-time error number: 87 for a target the runtime holds open (the table
// itself included), the file layer's errors.
class OrderedCopy {
  public:
    OrderedCopy(FileSlots& slots, Storage& source, std::string_view target, int station = -1);
    ~OrderedCopy();
    OrderedCopy(const OrderedCopy&) = delete;
    OrderedCopy& operator=(const OrderedCopy&) = delete;

    int Begin();
    int Add(uint32_t record);
    int Finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// --- PACK and ZAP ---------------------------------------------------------

struct RewriteOptions {
    int station = -1;      // network station number put before the temporary names, -1 none
    bool network = false;  // the table is reopened with its share mode locked
    // The access the table is reopened with; a table open for reading only
    // cannot be rewritten (10).
    Access access = Access::ReadWrite;
    // PACK's progress: called with the number of records copied, every 10.
    std::function<void(uint32_t copied)> progress;
};

struct RewriteResult {
    uint32_t kept = 0;  // records in the new table
    // The table's files were replaced (and the table reopened unless an
    // error says otherwise): the caller goes to the top, and every index of
    // the area must be rebuilt.
    bool rewritten = false;
};

// The temporary table of a rewrite: "t$" with the station prefix, in the
// table's directory, with its extension ("t$1" for a table of that name, or
// when a file holds "t$"; empty when t$ to t$99 are all taken).
std::string RewriteTempName(std::string_view tableName, int station);

// PACK: writes back the buffer, then replaces the table by a copy of its
// records that are not deleted (memo and picture contents copied into a new
// memo file, the fields naming their new blocks); the record count is in
// the header. An empty table is left alone; a table of deleted records only
// becomes empty, as with ZAP. A shared table takes the file lock for the
// copy. On success the table is open again (same name, area and memo file
// table) and positioned nowhere. On failure the table's files are unchanged
// and it is open; only when it cannot be reopened after the exchange is
// table null.
int Pack(FileSlots& slots, MemoFiles* memos, std::unique_ptr<Table>& table,
         const RewriteOptions& options, RewriteResult& result);
// ZAP: the same with no record kept (and an empty memo file); a table
// without records is left alone.
int Zap(FileSlots& slots, MemoFiles* memos, std::unique_ptr<Table>& table,
        const RewriteOptions& options, RewriteResult& result);

}  // namespace vel::data
