// The work areas: the table of 27 areas, what each holds about its open
// table (indexes, relations, filter, alias, FOUND), the record pointer and
// its movements, and the data engine that name resolution asks (fields of
// an area, alias -> area).
//
// Areas 0-25 are the programs' (A-Z, the letters name them); 12 (M) is the
// memory variables' and never holds a table; 26 is a scratch area for the
// bulk statements. The current area is the interpreter's register
// (rt.reg.currentArea); the selected area is where SELECT left it.
//
// Record pointer of an open area, exactly one of:
//   on a record        1 <= Current() <= count
//   beginning of file  Current() 0, Bof(), buffer blank
//   end of file        Current() count + 1 (0 when empty), Eof(), buffer blank
//   pending new record (the record layer's append)
// Every movement writes the buffer back first. Movements return the
// navigation statuses 0, 39 (end reached) and 40 (beginning reached); read
// and write errors and everything a filter, key or relation expression
// raises are raised.
//
// Choices of this implementation:
// - An index's keys are kept current by comparing, at write-back, the key of
//   the record as it was read (a copy of the buffer taken at the first store
//   into it) with the key of the buffer; every open index is checked.
// - Closing an area also drops the relations of other areas into it, so no
//   relation outlives its child; a relation chain that leads back into an
//   area being positioned stops there instead of recursing without end.
// - USE refuses a file that is open in any other area (87) whether or not
//   the area itself had a table open.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_slots.h"
#include "data/locking.h"
#include "data/memo_file.h"
#include "data/ndx.h"
#include "data/sort.h"
#include "data/table.h"
#include "exec/builtins.h"
#include "exec/data_engine.h"
#include "exec/statements.h"
#include "exec/stored_block.h"

namespace vel::data {

struct ScopeClauses;  // data/scope.h

inline constexpr int kAreaCount = 27;
inline constexpr int kProgramAreas = 26;  // 0..25, A..Z
inline constexpr int kScratchArea = 26;
inline constexpr int kMemoryArea = 12;
inline constexpr int kMaxAlias = 10;

// Run-time errors of the work-area layer.
inline constexpr int kErrNotLogical = 5;
inline constexpr int kErrBadArea = 10;
inline constexpr int kErrNoTable = 11;
inline constexpr int kErrNoAlias = 53;
inline constexpr int kErrKeyField = 64;  // the key names a field the table lacks
inline constexpr int kErrBadRecord = 79;
inline constexpr int kErrIndexEmpty = 85;
inline constexpr int kErrSameArea = 94;
inline constexpr int kErrBadValue = 100;

// Whether two file names name the same file: equal base names (case does
// not matter) and equal directories, or no directory on one side.
bool SameFile(std::string_view a, std::string_view b);
// A file's base name without directory and extension, upper case, cut to
// an alias's length.
std::string AliasOfFile(std::string_view name);

// What a key expression reads of its table.
struct KeyFields {
    // Every name it reads is a field of the table (names behind an alias and
    // macros are not the table's to answer; a word before "(" calls, one
    // before "[" is an array element).
    bool onlyFields = true;
    // A key of character fields of the table joined by "+", each maybe in
    // UPPER() and TRIM() (RTRIM()): its parts in order, whose bytes make the
    // key. Empty for any other key.
    struct Part {
        Descriptor* field = nullptr;
        bool upper = false, trim = false;
    };
    std::vector<Part> copied;
};
KeyFields FieldsOfKey(Table& t, std::string_view key);

// A block evaluated with the area current, the previous area current again
// however it ends.
Value EvaluateInArea(Runtime& rt, const StoredBlock& block, int area);

// An index open in a work area: the file, its compiled key and FOR condition.
struct AreaIndex {
    std::string fileName;
    int slot = -1;                    // the file's slot when shared (its locks)
    std::unique_ptr<IndexHold> hold;  // outlives ndx, which uses it
    std::unique_ptr<NdxIndex> ndx;
    StoredBlock key;
    StoredBlock forCondition;  // empty: none
    int ordinal = 0;
};

// What INDEX ON builds: the key and FOR texts as the program wrote them.
struct IndexDefinition {
    std::string file;
    std::string key;
    std::string forText;  // empty: every record
    bool unique = false;
    bool optionFlag = false;  // kept in the header for REINDEX
};

struct Filter {
    bool keyed = false;  // kind 1: positioned by seeking the key's value
    StoredBlock condition;
    StoredBlock key;
};

struct Relation {
    int child = 0;
    StoredBlock expression;
    uint8_t type = 0;  // the value type when the relation was set
    bool seek = false;
};

// A scope kept beyond its statement (what LOCATE leaves for CONTINUE, what
// a SCAN keeps for its ENDSCAN): the kind, the count still left to NEXT, and
// copies of its conditions.
struct StoredScope {
    int16_t kind = 0;
    int32_t count = 0;
    StoredBlock forCondition;
    StoredBlock whileCondition;
};

// A SCAN loop running over the area: the procedure call it runs in (overlay
// depth, call depth and the call's serial) and the word of its SCAN
// statement, which ENDSCAN names, and its scope.
struct ScanState {
    int overlay = 0;
    int depth = 0;
    uint8_t serial = 0;
    uint16_t at = 0;
    StoredScope scope;
};

struct WorkArea {
    int number = 0;
    std::unique_ptr<Table> table;
    bool found = false;
    // The first one controls the order.
    std::vector<std::unique_ptr<AreaIndex>> indexes;
    std::vector<Relation> relations;
    std::optional<Filter> filter;
    std::string alias;
    // The buffer as read, kept from the first store into the record until
    // it is written back: the old keys of the indexes come from it.
    std::vector<uint8_t> before;
    bool relating = false;  // its relations are being applied
    std::optional<StoredScope> locate;
    // The SCANs over the area; a loop left by EXIT or RETURN stays until its
    // SCAN runs again or its call has ended.
    std::vector<ScanState> scans;
};

class WorkAreas final : public DataEngine {
  public:
    WorkAreas(FileSlots& slots, MemoFiles* memos);
    // Closes every area, dropping errors.
    ~WorkAreas() override;
    WorkAreas(const WorkAreas&) = delete;
    WorkAreas& operator=(const WorkAreas&) = delete;

    // DataEngine.
    int AreaOfAlias(Runtime& rt, std::string_view alias) override;
    Descriptor* FindField(Runtime& rt, int area, std::string_view name) override;
    void LoadField(Runtime& rt, Descriptor* field) override;
    void StoreField(Runtime& rt, Descriptor* field, const Value& v) override;
    bool Scan(Runtime& rt, bool first, uint16_t at) override;  // data/scope.cpp

    // The area's record, null when it has no table (or n is no area).
    WorkArea* Find(int n);
    // The area (0-26) whose table is that file, or null.
    WorkArea* AreaOfTable(std::string_view file);
    // The area with its table; error 11 without one, 10 for no area.
    WorkArea& Open(Runtime& rt, int n);
    int Selected() const { return selected_; }
    // The aliases of the open areas 0-25 in area order, separated by tabs (DDE).
    std::string AliasList() const;
    // Where BROWSE shows the current record: with a controlling index the
    // count of keys up to the record's own (-1 when it is not in the index),
    // else the record number, or with a filter the count of records that pass
    // it from the top up to this one. The area stays on its record.
    int64_t BrowsePosition(Runtime& rt, WorkArea& a);
    // Whether writing the buffer back would give a unique index of the area
    // a key that another record holds already: the record would drop out of
    // that index. The controlling index is left anywhere; the area must be
    // moved (GoTo) before it steps.
    bool DuplicatesUniqueKey(Runtime& rt, WorkArea& a);
    FileSlots& Slots() { return slots_; }
    // The station's locks (data/locking.h).
    LockTable& Locks() { return locks_; }
    // Whether the table is shared on a network (its writes take locks).
    bool Networked(Runtime& rt, const Table& t) const;
    MemoFiles* Memos() { return memos_; }
    // How INDEX ON, REINDEX and SORT sort: the work directory and station of
    // the run files, the work buffer's size (tests make it small).
    SortOptions& Sorting() { return sorting_; }

    // SELECT: an area outside 0-25 or 12 raises 10, area 8 is taken when
    // execution goes on.
    void Select(Runtime& rt, int n);
    // USE file in area n.
    void Use(Runtime& rt, int n, const std::string& file, bool exclusive);
    void SetAlias(Runtime& rt, int n, std::string_view alias);
    // Closes the area's table (nothing when it has none).
    void Close(Runtime& rt, int n);
    // Every area 0-25 (and the scratch area).
    void CloseAll(Runtime& rt);
    // Drops the area whose table is gone (a rewrite that could not reopen it).
    void Forget(Runtime& rt, int n);

    // Navigation. Statuses 0, 39, 40; errors are raised.
    // countRead: the caller has just read a shared table's count again.
    int GoTo(Runtime& rt, WorkArea& a, uint32_t n, bool countRead = false);
    int GoTop(Runtime& rt, WorkArea& a);
    int GoBottom(Runtime& rt, WorkArea& a);
    int Skip(Runtime& rt, WorkArea& a, double n);
    // Writes the buffer back, keeping the indexes current; raises.
    void WriteBack(Runtime& rt, WorkArea& a);
    // WriteBack, then the area on the record written and the controlling
    // index on its entry (REPLACE on an indexed table); raises.
    void WriteBackAndStay(Runtime& rt, WorkArea& a);
    // WriteBack, then every record the table holds back and its header
    // written to the file (COMMIT); raises.
    void Commit(Runtime& rt, WorkArea& a);
    // The records the area's table holds back written to its file, for a
    // statement that reads the file itself (CREATE FROM); raises.
    void WriteHeldBack(Runtime& rt, WorkArea& a);

    // The explicit record (or whole-file) lock of RLOCK() and FLOCK(): true
    // when held, also for a table that is not shared; raises 162 beyond 20
    // levels (data/lock_statements.cpp).
    bool LockExplicitly(Runtime& rt, WorkArea& a, bool wholeFile);
    // UNLOCK [ALL].
    void Unlock(Runtime& rt, bool all);
    // The current record read again from the file (unless it was changed).
    void Reread(Runtime& rt, WorkArea& a);

    // Filter and relations.
    void SetFilter(Runtime& rt, WorkArea& a, const uint16_t* condition, const uint16_t* key);
    void SetRelation(Runtime& rt, WorkArea& a, int child, const uint16_t* expression);
    void DropRelations(WorkArea& a) { a.relations.clear(); }

    // Indexes.
    void OpenIndex(Runtime& rt, WorkArea& a, const std::string& file);
    void CloseIndexes(Runtime& rt, WorkArea& a);
    void CloseIndex(Runtime& rt, WorkArea& a, const std::string& file);
    void SetOrder(Runtime& rt, WorkArea& a, int n);
    // Every open index of the area made again from the table's records (after
    // PACK and ZAP), then the area at the top.
    void RebuildIndexes(Runtime& rt, WorkArea& a);
    // SEEK / FIND on the controlling index; the value in key form is made here.
    void Seek(Runtime& rt, WorkArea& a, const Value& v, bool softSeek);

    // Index building and SORT (data/index_build.cpp). INDEX ON closes the area's
    // indexes and opens the new one as its only index; REINDEX rebuilds each
    // open index from its own header. Both end with GO TOP. An index file is
    // built under a temporary name and only replaces the old file when it is
    // complete.
    void IndexOn(Runtime& rt, WorkArea& a, const IndexDefinition& definition);
    void Reindex(Runtime& rt, WorkArea& a);
    // SORT TO target ON fields [scope]: the records of the scope (filter and
    // SET DELETED in force), in the order of the fields' bytes, each field in
    // its direction ('D' descending, 'A' ascending, else the statement's),
    // copied to a new table. The area stays where the scope's walk ended.
    void Sort(Runtime& rt, WorkArea& a, const std::string& target,
              const std::vector<Descriptor*>& fields, std::string_view directions, bool descending,
              const ScopeClauses& scope);

  private:
    bool DeletedHidden(Runtime& rt, WorkArea& a) const;
    int Read(Runtime& rt, WorkArea& a, uint32_t n);
    void Check(Runtime& rt, WorkArea& a, int status);
    void EofPosition(Runtime& rt, WorkArea& a);
    void BofPosition(Runtime& rt, WorkArea& a);
    void EmptyPosition(Runtime& rt, WorkArea& a);
    void ChildrenTo(Runtime& rt, WorkArea& a, bool end);
    void ApplyRelations(Runtime& rt, WorkArea& a);
    int Step(Runtime& rt, WorkArea& a, bool forward, bool keyedAsPlain = false);
    // Whether the record passes the filter; a keyed filter counts as plain.
    bool Passes(Runtime& rt, WorkArea& a);
    // After GO TOP / GO BOTTOM read a record: steps on when it is hidden.
    int SettleOn(Runtime& rt, WorkArea& a, bool forward);
    int SeekStatus(Runtime& rt, WorkArea& a, const std::string& key, bool softSeek);
    std::string KeyOf(Runtime& rt, WorkArea& a, AreaIndex& index);
    // The value as a key of the index: full (padded) for entries, else as
    // searched (a text compares over its length).
    std::string KeyForm(Runtime& rt, AreaIndex& index, const Value& v, bool full);
    bool IndexTakes(Runtime& rt, WorkArea& a, AreaIndex& index);
    void PositionIndex(Runtime& rt, WorkArea& a);
    void Renumber(WorkArea& a);
    bool FileInUse(std::string_view name, int except) const;
    // Opens an index file for the area: header, compiled key and FOR condition.
    std::unique_ptr<AreaIndex> LoadIndex(Runtime& rt, WorkArea& a, const std::string& file);
    // Writes the index file of the definition from the table's records under a
    // temporary name, which it returns; the remover deletes it.
    std::string BuildIndexFile(Runtime& rt, WorkArea& a, const IndexDefinition& definition,
                               FileRemover& remover);
    void Discard(int n);
    // Places automatic locks of a write or shows and raises the lock error
    // (a failure other than a time-out ends the table's sharing).
    // Under the append lock: records a dead station left behind the count
    // are counted and their keys put into the indexes.
    void AdoptOrphans(Runtime& rt, WorkArea& a);
    void PlaceWriteLocks(Runtime& rt, WorkArea& a, LockBatches& held,
                         std::vector<LockRange> ranges);

    FileSlots& slots_;
    LockTable locks_{slots_};
    SortOptions sorting_;
    MemoFiles* memos_;
    std::array<std::unique_ptr<WorkArea>, kAreaCount> areas_;
    int selected_ = 0;
};

// Makes an area current while an expression of it runs (a filter, a key,
// a relation), and the previous one current again however it ends. Names
// bound in the other area must be looked up again on both sides.
class AreaCurrent {
  public:
    AreaCurrent(Runtime& rt, int area);
    ~AreaCurrent();
    AreaCurrent(const AreaCurrent&) = delete;
    AreaCurrent& operator=(const AreaCurrent&) = delete;

  private:
    Runtime& rt_;
    int16_t saved_;
    bool switched_ = false;
};

// The work areas the runtime's data engine is; error 44 when the host has
// installed none.
WorkAreas& AreasOf(Runtime& rt);

// The handlers of the work-area, navigation and index statements.
void RegisterAreaStatements(StatementTable& table);
// The table functions (RECNO, EOF, FOUND, DBF, ...).
std::span<const RoutineRow> AreaRoutines();
// The explicit lock functions and UNLOCK (data/lock_statements.cpp).
void FnRecordLock(Runtime& rt);
void FnFileLock(Runtime& rt);
void FnRelock(Runtime& rt);
void FnNetError(Runtime& rt);
int UnlockStatement(Runtime& rt);

}  // namespace vel::data
