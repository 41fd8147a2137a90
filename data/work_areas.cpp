/*
 * Keeps open tables in numbered work areas and moves their record pointers under filters, SET
 * DELETED, relations and indexes. A stored field stays in the table's buffer until a movement
 * calls WriteBack, which writes the record, brings the index keys into step and takes the network
 * locks this needs. Movements such as GoTop, Step, GoTo and SeekStatus end in Read, which fills
 * the buffer and lets ApplyRelations place the child areas. The first index of an area gives the
 * order of walking. Stored expressions run through EvaluateInArea, with their own area made
 * current. The ends of a file come back as status values, while Check raises other file errors.
 */
#include "data/work_areas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "data/page_file.h"
#include "exec/errors.h"
#include "exec/macro.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "lang/collate.h"
#include "lang/function_table.h"
#include "lang/lexer.h"
#include "lang/numfmt.h"
#include "lang/set_switches.h"

namespace vel::data {
// The register and the scope change together, since names are looked up by the current area. When
// the area is current already nothing is touched, and the destructor has nothing to undo.
AreaCurrent::AreaCurrent(Runtime& rt, int area) : rt_(rt), saved_(rt.reg.currentArea) {
    if (saved_ == area) return;
    rt.reg.currentArea = int16_t(area);
    rt.scope.Changed();
    switched_ = true;
}

// Restores the area on leaving the block, also when an evaluation inside throws.
AreaCurrent::~AreaCurrent() {
    if (!switched_) return;
    rt_.reg.currentArea = saved_;
    rt_.scope.Changed();
}

namespace {

// The separator stays with the directory: "C:\DATA\A.DBF" gives "C:\DATA\", "C:A.DBF" gives "C:",
// and "A.DBF" gives nothing. BaseOf relies on this to cut the name at the right place.
std::string_view DirectoryOf(std::string_view name) {
    size_t sep = name.find_last_of("/\\:");
    return sep == std::string_view::npos ? std::string_view{} : name.substr(0, sep + 1);
}

std::string_view BaseOf(std::string_view name) {
    return name.substr(DirectoryOf(name).size());
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (UpperAnsi(static_cast<unsigned char>(a[i])) !=
            UpperAnsi(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Sets a flag for as long as it lives.
class FlagWhile {
  public:
    // The destructor sets false rather than the former value, so the flag must be false when this
    // is made; the callers test it first.
    explicit FlagWhile(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagWhile() { flag_ = false; }
    FlagWhile(const FlagWhile&) = delete;
    FlagWhile& operator=(const FlagWhile&) = delete;

  private:
    bool& flag_;
};

// Puts the record as it was read into the buffer and the changed one back.
class RecordAsRead {
  public:
    // The current buffer is copied to now_ before the older image overwrites it. The smaller of
    // the two sizes bounds the copy, and an image shorter than the record leaves the rest of the
    // buffer as it is.
    RecordAsRead(Table& t, const std::vector<uint8_t>& before) : t_(t), now_(t.Buffer()) {
        std::memcpy(t_.RecordBytes(), before.data(), std::min(before.size(), now_.size()));
    }
    ~RecordAsRead() { std::memcpy(t_.RecordBytes(), now_.data(), now_.size()); }
    RecordAsRead(const RecordAsRead&) = delete;
    RecordAsRead& operator=(const RecordAsRead&) = delete;

  private:
    Table& t_;
    std::vector<uint8_t> now_;
};

bool IsNumber(const Value& v) {
    return v.type == kInteger || v.type == kNumeric;
}

// Asks for a value that IsNumber accepts; a value of another type would be read from num whatever
// it holds.
double NumberOf(const Value& v) {
    return v.type == kInteger ? double(v.i) : v.num;
}

bool IsText(const Value& v) {
    return v.type == kCharacter || v.type == kMemo;
}

}  // namespace

// The area is current only during the evaluation, so that field names without an alias are looked
// up there; the caller's area is back when the value is returned.
Value EvaluateInArea(Runtime& rt, const StoredBlock& block, int area) {
    AreaCurrent current(rt, area);
    return block.Evaluate(rt);
}

// A name without a directory matches on its last part alone: "A.DBF" is the same as "C:\X\A.DBF",
// but "C:\X\A.DBF" and "C:\Y\A.DBF" differ. Two files that both match a bare name therefore need
// not match each other.
bool SameFile(std::string_view a, std::string_view b) {
    if (!EqualNoCase(BaseOf(a), BaseOf(b))) return false;
    std::string_view da = DirectoryOf(a), db = DirectoryOf(b);
    return da.empty() || db.empty() || EqualNoCase(da, db);
}

// Only the last extension goes: "C:\DATA\Kunden.dbf" gives "KUNDEN" and "a.b.dbf" gives "A.B". The
// cut to kMaxAlias comes after that, so the extension takes up none of the length.
std::string AliasOfFile(std::string_view name) {
    std::string_view base = BaseOf(name);
    if (size_t dot = base.rfind('.'); dot != std::string_view::npos) base = base.substr(0, dot);
    std::string alias(base.substr(0, kMaxAlias));
    for (char& c : alias) c = char(UpperAnsi(static_cast<unsigned char>(c)));
    return alias;
}

WorkAreas::WorkAreas(FileSlots& slots, MemoFiles* memos) : slots_(slots), memos_(memos) {}

// The areas go while the other members still exist, as the lock callback that Use gives a shared
// table reaches into locks_.
WorkAreas::~WorkAreas() {
    for (auto& a : areas_) a.reset();
}

WorkAreas& AreasOf(Runtime& rt) {
    // Asked by every statement and record of a scope: the type compared
    // rather than cast.
    if (!rt.data || typeid(*rt.data) != typeid(WorkAreas)) RaiseNotAvailable(rt, "Arbeitsbereiche");
    // The comparison was for the exact type, so the cast holds; an object of a derived class would
    // have been refused above.
    return static_cast<WorkAreas&>(*rt.data);
}

// --- Name resolution ----------------------------------------------------------

int WorkAreas::AreaOfAlias(Runtime&, std::string_view alias) {
    // Aliases of open tables come before the fixed names below: a table with alias B in area 4 is
    // found as 4, not as 1. The comparison is exact, and aliases are stored in upper case, so the
    // caller passes the name in upper case.
    for (int i = 0; i < kProgramAreas; ++i)
        if (i != kMemoryArea && areas_[size_t(i)] && areas_[size_t(i)]->alias == alias) return i;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // Two digits count from one: "07" gives 6 and "25" gives 24, while "00" and "26" fall through
    // to -1.
    if (alias.size() == 2 && digit(alias[0]) && digit(alias[1])) {
        int n = (alias[0] - '0') * 10 + (alias[1] - '0');
        if (n >= 1 && n <= 25) return n - 1;
    }
    // "A" gives 0 and "Z" gives 25, whether or not a table is open there. Find and Open deal with
    // an empty area or the memory area.
    if (alias.size() == 1 && alias[0] >= 'A' && alias[0] <= 'Z') return alias[0] - 'A';
    if (alias.size() == 1 && alias[0] >= '1' && alias[0] <= '9') return alias[0] - '1';
    return -1;
}

Descriptor* WorkAreas::FindField(Runtime&, int area, std::string_view name) {
    WorkArea* a = Find(area);
    return a ? a->table->FindField(name) : nullptr;
}

// The descriptor carries its area number, so the field is loaded from its own table whichever area
// is current.
void WorkAreas::LoadField(Runtime& rt, Descriptor* field) {
    WorkArea* a = Find(field->area);
    if (!a) RaiseError(rt, kErrNoTable);
    a->table->LoadField(rt, field);
}

void WorkAreas::StoreField(Runtime& rt, Descriptor* field, const Value& v) {
    WorkArea* a = Find(field->area);
    if (!a) RaiseError(rt, kErrNoTable);
    Table& t = *a->table;
    // The first change of an indexed record keeps the record as it was read; WriteBack needs it to
    // work out the old keys. Later stores leave the copy alone, and an appended record has no old
    // keys to keep.
    if (a->before.empty() && !t.AppendPending() && !a->indexes.empty()) a->before = t.Buffer();
    t.StoreField(rt, field, v);
    // The hook runs after the store, so it is not called for a value that the table refused by
    // raising.
    if (rt.fieldStored) [[unlikely]]
        rt.fieldStored(rt, a->alias, *field);
}

// --- Areas ----------------------------------------------------------------------

WorkArea* WorkAreas::Find(int n) {
    // Null stands for a number out of range, for the memory area and for an area with no open
    // table; use Open where these must raise.
    if (n < 0 || n >= kAreaCount || n == kMemoryArea) return nullptr;
    return areas_[size_t(n)].get();
}

// The range is tested before Find, so that a bad number and an empty area raise different errors.
WorkArea& WorkAreas::Open(Runtime& rt, int n) {
    if (n < 0 || n >= kAreaCount || n == kMemoryArea) RaiseError(rt, kErrBadArea);
    WorkArea* a = Find(n);
    if (!a) RaiseError(rt, kErrNoTable);
    return *a;
}

void WorkAreas::Select(Runtime& rt, int n) {
    bool valid = n >= 0 && n < kProgramAreas && n != kMemoryArea;
    // A bad number, such as -1, still selects area 8 before the error is raised. The two registers
    // and selected_ thus agree when the error is handled.
    int area = valid ? n : 8;
    rt.reg.currentArea = int16_t(area);
    rt.reg.statementArea = int16_t(area);
    selected_ = area;
    rt.scope.Changed();
    if (!valid) RaiseError(rt, kErrBadArea);
}

// With several matches the lowest area number wins, which can happen when the name has no
// directory.
WorkArea* WorkAreas::AreaOfTable(std::string_view file) {
    for (auto& a : areas_)
        if (a && SameFile(a->table->FileName(), file)) return a.get();
    return nullptr;
}

// Looks at tables and indexes alike, as one file must not be open as both. The excepted area is
// passed over whole, its indexes included.
bool WorkAreas::FileInUse(std::string_view name, int except) const {
    for (int i = 0; i < kAreaCount; ++i) {
        const WorkArea* a = areas_[size_t(i)].get();
        if (!a || i == except) continue;
        if (SameFile(a->table->FileName(), name)) return true;
        for (const auto& x : a->indexes)
            if (SameFile(x->fileName, name)) return true;
    }
    return false;
}

void WorkAreas::Use(Runtime& rt, int n, const std::string& file, bool exclusive) {
    if (n < 0 || n >= kAreaCount || n == kMemoryArea) RaiseError(rt, kErrBadArea);
    if (WorkArea* a = Find(n); a && SameFile(a->table->FileName(), file)) {
        // The same table again: reset the area instead of reopening it.
        WriteBack(rt, *a);
        // The changed record is written above first, because WriteBack needs these indexes to
        // update its keys.
        a->indexes.clear();
        a->relations.clear();
        a->filter.reset();
        a->scans.clear();  // the loops over it end, as when it is closed
        a->alias = AliasOfFile(file);
        rt.scope.Changed();
        GoTop(rt, *a);
        return;
    }
    // Tested before Close, so a refused file leaves the area's former table open. A failure of
    // Table::Open further down finds the area already empty.
    if (FileInUse(file, n)) RaiseError(rt, kErrAlreadyOpen);
    Close(rt, n);
    OpenOptions options;
    options.access = Access::ReadWrite;
    // Shared on a network unless USE ... EXCLUSIVE or SET EXCLUSIVE ON says otherwise.
    options.network = rt.network.number != 0;
    // Shared needs three things at once: a station number other than 0, no EXCLUSIVE in the
    // statement, and SET EXCLUSIVE OFF.
    options.shared = options.network && !exclusive && rt.sets.Get(setopt::Exclusive) == 0;
    options.defaultDirectory = rt.defaultDirectory;
    int error = 0;
    std::unique_ptr<Table> table = Table::Open(slots_, file, options, n, error, memos_);
    if (!table) RaiseError(rt, error ? error : kErrFileNotFound);
    // The callback holds this object's address and the slot number, so the table must not outlive
    // the WorkAreas that opened it.
    if (options.shared)
        table->File().SetFileLockBatch(
            [this, slot = table->File().LockSlot()] { return locks_.WholeFileBatch(slot); });
    auto a = std::make_unique<WorkArea>();
    a->number = n;
    a->table = std::move(table);
    a->alias = AliasOfFile(file);
    // The reference stays good after the move below, since only the pointer changes hands and the
    // WorkArea stays where it is.
    WorkArea& area = *a;
    // The area takes its place before GoTop moves in it, because expressions and relations find an
    // area by its number.
    areas_[size_t(n)] = std::move(a);
    rt.scope.Changed();
    GoTop(rt, area);
}

void WorkAreas::SetAlias(Runtime& rt, int n, std::string_view alias) {
    WorkArea& a = Open(rt, n);
    std::string upper(alias.substr(0, kMaxAlias));
    for (char& c : upper) c = char(UpperAnsi(static_cast<unsigned char>(c)));
    a.alias = std::move(upper);
    rt.scope.Changed();
}

// Relations of other areas that lead here are dropped with the area; otherwise they would move
// whatever table is opened under this number next. Nothing is written, so a caller that wants the
// changes kept calls WriteBack first.
void WorkAreas::Discard(int n) {
    for (auto& other : areas_)
        if (other) std::erase_if(other->relations, [n](const Relation& r) { return r.child == n; });
    areas_[size_t(n)].reset();
}

void WorkAreas::Close(Runtime& rt, int n) {
    WorkArea* a = Find(n);
    if (!a) return;
    WriteBack(rt, *a);
    // Taking the area out of the list leaves Discard an empty place to reset, and the table lives
    // on in owned until its Close has given its error.
    std::unique_ptr<WorkArea> owned = std::move(areas_[size_t(n)]);
    Discard(n);
    rt.scope.Changed();
    owned->indexes.clear();
    int e = owned->table->Close();
    owned.reset();
    // Raised last, when the area is already empty and its memory released, so a failed close does
    // not leave a half closed table behind.
    if (e) RaiseError(rt, e);
}

// Unlike Close, this makes no call to WriteBack and reports no error of closing.
void WorkAreas::Forget(Runtime& rt, int n) {
    if (!Find(n)) return;
    areas_[size_t(n)]->indexes.clear();
    Discard(n);
    rt.scope.Changed();
}

void WorkAreas::CloseAll(Runtime& rt) {
    for (int i = 0; i < kAreaCount; ++i) Close(rt, i);
}

// The aliases stand in the order of the area numbers, with a tab between two of them and none at
// the ends.
std::string WorkAreas::AliasList() const {
    std::string list;
    for (int i = 0; i < kProgramAreas; ++i) {
        const WorkArea* a = areas_[size_t(i)].get();
        if (!a || i == kMemoryArea) continue;
        if (!list.empty()) list += '\t';
        list += a->alias;
    }
    return list;
}

// Gives the place of the current record in the order of walking, and puts the pointer back where
// it was. The record is written first, because the walk replaces the buffer.
int64_t WorkAreas::BrowsePosition(Runtime& rt, WorkArea& a) {
    Table& t = *a.table;
    WriteBack(rt, a);
    uint32_t record = t.Current();
    bool onRecord = record >= 1 && record <= t.RecordCount();
    if (!a.indexes.empty()) {
        if (!onRecord) return -1;
        AreaIndex& x = *a.indexes.front();
        // With an index the answer is the index's own Ordinal(), and the filter is not consulted.
        // -1 means that there is no current record or that the index has no entry for it.
        if (x.ndx->PositionOnRecord(KeyOf(rt, a, x), record) != 0) return -1;
        int64_t n = x.ndx->Ordinal();
        GoTo(rt, a, record);
        return n;
    }
    if (!a.filter || !onRecord) return record;
    int64_t n = 0;
    // Without an index the records come in rising number, so the walk can stop once it has passed
    // the record. If the filter lets 2, 5 and 9 through and the pointer is on 5, the result is 2.
    for (int st = GoTop(rt, a); st == 0 && t.Current() <= record; st = Step(rt, a, true)) ++n;
    GoTo(rt, a, record);
    return n;
}

bool WorkAreas::DuplicatesUniqueKey(Runtime& rt, WorkArea& a) {
    Table& t = *a.table;
    // A record being appended has no entry of its own yet, so 0 makes each hit a duplicate. A
    // changed record may meet its own entry, which does not count.
    uint32_t record = t.AppendPending() ? 0 : t.Current();
    for (auto& x : a.indexes) {
        if (!x->ndx->Unique() || !IndexTakes(rt, a, *x)) continue;
        if (x->ndx->Seek(KeyOf(rt, a, *x)) == 0 && x->ndx->Record() != record) return true;
    }
    return false;
}

// --- Record pointer ---------------------------------------------------------------

bool WorkAreas::DeletedHidden(Runtime& rt, WorkArea& a) const {
    return rt.sets.Get(setopt::Deleted) != 0 && a.table->Deleted();
}

// The two ends of the file are results for the caller, not failures, so they pass; other errors
// are shown with the table's name and raised.
void WorkAreas::Check(Runtime& rt, WorkArea& a, int status) {
    if (status == 0 || status == kErrEndOfFile || status == kErrBeginOfFile) return;
    ShowFileError(rt, status, a.table->FileName());
    RaiseError(rt, status);
}

// Replaces the buffer without writing it, so callers run WriteBack first. The index is not moved
// either; GoTo does that through PositionIndex.
int WorkAreas::Read(Runtime& rt, WorkArea& a, uint32_t n) {
    a.before.clear();
    if (int e = a.table->Read(n)) {
        // Check returns only for the ends of the file, so what follows handles a record that is
        // not there.
        Check(rt, a, e);
        EofPosition(rt, a);
        return kErrEndOfFile;
    }
    // A record hidden by SET DELETED is about to be stepped over, and moving the children for it
    // would be wasted.
    if (!DeletedHidden(rt, a)) ApplyRelations(rt, a);
    return 0;
}

// The end stands one behind the last record: 11 for a table of 10 records, and 0 for an empty
// table. Step can therefore go back from 11 to 10 by plain subtraction.
void WorkAreas::EofPosition(Runtime& rt, WorkArea& a) {
    uint32_t count = a.table->RecordCount();
    a.before.clear();
    a.table->SetBoundary(false, true, count ? count + 1 : 0);
    ChildrenTo(rt, a, true);
}

void WorkAreas::BofPosition(Runtime& rt, WorkArea& a) {
    a.before.clear();
    a.table->SetBoundary(true, false, 0);
    ChildrenTo(rt, a, false);
}

// Beginning and end hold together when there is nothing to stand on; the children go to their end.
void WorkAreas::EmptyPosition(Runtime& rt, WorkArea& a) {
    a.before.clear();
    a.table->SetBoundary(true, true, 0);
    ChildrenTo(rt, a, true);
}

// Moves the children to the matching boundary, and their children in turn. The relating flag stops
// a ring such as A to B to A, where A would otherwise be entered again.
void WorkAreas::ChildrenTo(Runtime& rt, WorkArea& a, bool end) {
    if (a.relating || a.relations.empty()) return;
    FlagWhile busy(a.relating);
    std::vector<Relation> relations = a.relations;
    for (const Relation& r : relations) {
        WorkArea* child = Find(r.child);
        if (!child || child->relating) continue;
        // The child's changed record must be written before the boundary replaces its position.
        WriteBack(rt, *child);
        if (end)
            EofPosition(rt, *child);
        else
            BofPosition(rt, *child);
    }
}

// Places each child by the value of its expression in the parent: character values seek in the
// child's first index, numbers go to that record. As in ChildrenTo, relating ends a ring of
// relations.
void WorkAreas::ApplyRelations(Runtime& rt, WorkArea& a) {
    if (a.relating || a.relations.empty()) return;
    FlagWhile busy(a.relating);
    // A copy: the expressions may run code that changes the list.
    std::vector<Relation> relations = a.relations;
    for (const Relation& r : relations) {
        WorkArea* child = Find(r.child);
        if (!child || child->relating) break;
        Value v = EvaluateInArea(rt, r.expression, a.number);
        int status;
        if (r.seek) {
            if (child->indexes.empty()) break;  // nothing to search: the rest stay too
            std::string key = KeyForm(rt, *child->indexes.front(), v, false);
            status = SeekStatus(rt, *child, key, false);
        } else {
            if (!IsNumber(v)) RaiseError(rt, kErrBadValue);
            double n = NumberOf(v);
            // Fractions are cut off, so 3.7 gives record 3. A value below 1 becomes 0, and one
            // above 4e9 becomes the count plus one before it could overflow 32 bits; both lead to
            // the child's end.
            uint32_t record = n < 1 ? 0 : n > 4e9 ? child->table->RecordCount() + 1 : uint32_t(n);
            status =
                record == 0 ? (EofPosition(rt, *child), kErrEndOfFile) : GoTo(rt, *child, record);
        }
        // No match is an ordinary result that leaves the child at its end. Another status stops
        // here, and the relations behind this one are not applied.
        if (status != 0 && status != kErrEndOfFile) break;
    }
}

// The buffer goes into the file before the commit, which would otherwise leave out the current
// changes.
void WorkAreas::Commit(Runtime& rt, WorkArea& a) {
    WriteBack(rt, a);
    Check(rt, a, a.table->Commit());
}

// Commits what has already been handed to the file; a change still in the record buffer is not
// written by this.
void WorkAreas::WriteHeldBack(Runtime& rt, WorkArea& a) {
    Check(rt, a, a.table->File().Commit());
}

bool WorkAreas::Networked(Runtime& rt, const Table& t) const {
    // Both are needed: a station number, and a table file that has a slot for locks.
    return rt.network.number != 0 && const_cast<Table&>(t).File().LockSlot() >= 0;
}

void WorkAreas::PlaceWriteLocks(Runtime& rt, WorkArea& a, LockBatches& held,
                                std::vector<LockRange> ranges) {
    // The batch stays with the caller, so the locks placed here are kept for the steps that
    // follow. A timeout leaves the table shared, and the statement can be tried again; another
    // lock error also ends sharing for the table and its indexes.
    int e = held.Place(rt, std::move(ranges));
    if (e == 0) return;
    if (e != kErrLockTimeout) {
        // The table goes on unshared while it stays open (NETERR()).
        a.table->File().StopSharing();
        for (auto& x : a.indexes) x->ndx->SetShared(false);
    }
    ShowFileError(rt, e, a.table->FileName());
    RaiseError(rt, e);
}

// Takes in records that lie in the file behind the count. With a count of 10 and two records
// behind it, 11 and 12 are counted and their keys inserted. WriteBack calls this under the append
// and index locks, so no other station adds records meanwhile.
void WorkAreas::AdoptOrphans(Runtime& rt, WorkArea& a) {
    Table& t = *a.table;
    Storage& s = t.File();
    Check(rt, a, s.RereadCount());
    const uint32_t behind = s.RecordsBehindCount();
    if (behind == 0) return;
    // Their keys may be in the indexes already; inserting one twice adds nothing.
    std::vector<uint8_t> orphan(t.Buffer().size());
    const uint32_t counted = s.RecordCount();
    s.CountRecordsBehind();
    for (uint32_t n = counted + 1; n <= counted + behind; ++n) {
        Check(rt, a, s.ReadRecord(n, orphan.data()));
        // Key expressions read the table's buffer, which now holds the record waiting to be
        // appended. The orphan takes its place for one pass, and the waiting record is back at the
        // end of the pass.
        RecordAsRead asRead(t, orphan);
        for (auto& x : a.indexes)
            if (IndexTakes(rt, a, *x)) x->ndx->Insert(KeyOf(rt, a, *x), n);
    }
    // The header follows the keys, so a break before it leaves the records behind the count, to be
    // found again.
    Check(rt, a, s.UpdateHeader(true));
}

// Writes the pending append or the changed record, if there is one, and moves the index entries
// with it. An append only inserts keys; a change compares old and new keys and touches just the
// indexes that need it. On return before is empty and the buffer holds the written record.
void WorkAreas::WriteBack(Runtime& rt, WorkArea& a) {
    Table& t = *a.table;
    // Every movement asks; a walk that reads only has nothing to write.
    if (!t.AppendPending() && !(t.Changed() && t.Current() != 0)) return;
    const bool networked =
        (t.AppendPending() || (t.Changed() && t.Current() != 0)) && Networked(rt, t);
    const bool autolock = rt.sets.Get(setopt::Autolock) != 0;
    // One batch for the whole method, so that the locks from the first placing are still held when
    // more are added.
    LockBatches held(locks_);
    if (t.AppendPending()) {
        if (networked) {
            // Append range, memo, every index: the count is read again and
            // the keys go in under the same locks.
            std::vector<LockRange> ranges{AppendRange(t.File(), autolock)};
            if (t.MemoChanged()) ranges.push_back({t.MemoSlot(), 0, kMemoRange});
            for (auto& x : a.indexes) ranges.push_back(WholeFileRange(x->slot));
            PlaceWriteLocks(rt, a, held, std::move(ranges));
            AdoptOrphans(rt, a);
        }
        // Keys before the count: a station that dies on the way leaves a
        // record behind the count, which the next append adopts.
        Check(rt, a, t.WriteBack(false, networked));
        a.before.clear();
        // Read after the write, because adopted records or another station's append may have
        // changed the number.
        uint32_t record = t.Current();
        for (auto& x : a.indexes)
            if (IndexTakes(rt, a, *x)) x->ndx->Insert(KeyOf(rt, a, *x), record);
        if (networked) Check(rt, a, t.File().UpdateHeader(true));
        // The locks go before the relations run, since these evaluate expressions and may write
        // records of other areas.
        held.Release();
        if (!DeletedHidden(rt, a)) ApplyRelations(rt, a);
        return;
    }
    if (!t.Changed() || t.Current() == 0) return;
    std::vector<uint8_t> onFile;
    if (networked) {
        std::vector<LockRange> ranges;
        // Without SET AUTOLOCK no record lock is taken here, and the buffer is written whole,
        // without merging.
        if (autolock) ranges.push_back(RecordRange(t.File(), t.Current()));
        if (t.MemoChanged() && t.RecordCount() > 0) ranges.push_back({t.MemoSlot(), 0, kMemoRange});
        PlaceWriteLocks(rt, a, held, std::move(ranges));
        // Under the lock the record as the file holds it gives the keys the
        // indexes hold; automatic locking keeps the other stations' fields.
        onFile.resize(t.Buffer().size());
        if (int e = t.File().ReadRecord(t.Current(), onFile.data())) {
            // Not even the end of the file may let a record be merged with nothing.
            ShowFileError(rt, e, t.FileName());
            RaiseError(rt, e);
        }
        if (autolock) t.MergeInto(onFile.data());
        // The copy from StoreField may be out of date when another station has written the record
        // since. The keys to remove are the ones that belong to the record in the file.
        if (!a.indexes.empty()) a.before = onFile;
    }
    struct Change {
        AreaIndex* index;
        std::string oldKey, newKey;
        bool takes;
    };
    std::vector<Change> changes;
    if (!a.before.empty()) {
        // The order matters: new keys and conditions are worked out while the buffer holds the
        // changed record, and only then does the old image take its place for the old keys.
        for (auto& x : a.indexes) changes.push_back({x.get(), {}, KeyOf(rt, a, *x), false});
        for (Change& c : changes) c.takes = IndexTakes(rt, a, *c.index);
        // Lives to the end of this block, so the changed record is back in the buffer before it is
        // written.
        RecordAsRead asRead(t, a.before);
        for (Change& c : changes) c.oldKey = KeyOf(rt, a, *c.index);
    }
    // An index whose key stays the same needs no work, unless it has a FOR condition: the change
    // may have brought the record into the index or put it out, even with an equal key.
    std::erase_if(changes, [](const Change& c) {
        return c.oldKey == c.newKey && c.index->forCondition.Empty();
    });
    // Index locks come only now, when it is known which keys change; a change to a field outside
    // the keys locks no index.
    if (networked && !changes.empty()) {
        std::vector<LockRange> ranges;
        for (const Change& c : changes) ranges.push_back(WholeFileRange(c.index->slot));
        PlaceWriteLocks(rt, a, held, std::move(ranges));
    }
    Check(rt, a, t.WriteBack());
    a.before.clear();
    uint32_t record = t.Current();
    for (Change& c : changes) {
        // If record 7 changes from "MEIER" to "MAYER", the entry "MEIER" for 7 goes and "MAYER"
        // for 7 comes. When the condition no longer takes the record, only the deletion is done.
        c.index->ndx->Delete(c.oldKey, record);
        if (c.takes) c.index->ndx->Insert(c.newKey, record);
    }
}

void WorkAreas::WriteBackAndStay(Runtime& rt, WorkArea& a) {
    Table& t = *a.table;
    // Asked before WriteBack, which ends the pending state.
    const bool appended = t.AppendPending();
    WriteBack(rt, a);
    // The number the write gave: on a shared table another station's append
    // may have taken the one the record had while it was pending.
    const uint32_t record = t.Current();
    if (!appended) {
        // Reads the record again and puts the first index on it, as the key changes may have moved
        // the index elsewhere.
        GoTo(rt, a, record);
        return;
    }
    // An appended record is the buffer, and each index that took its key
    // stands on it already.
    if (!a.indexes.empty() && a.indexes.front()->ndx->Record() != record) PositionIndex(rt, a);
}

// Refreshes the buffer from the file only when there is nothing unsaved in it and the pointer
// stands on a record; otherwise it does nothing.
void WorkAreas::Reread(Runtime& rt, WorkArea& a) {
    Table& t = *a.table;
    uint32_t n = t.Current();
    if (t.Changed() || t.AppendPending() || n == 0 || n > t.RecordCount()) return;
    Read(rt, a, n);
}

int WorkAreas::GoTo(Runtime& rt, WorkArea& a, uint32_t n, bool countRead) {
    Table& t = *a.table;
    // On a shared table other stations may have appended, so the count is read again, unless the
    // caller passes countRead to say this is done.
    if (t.File().Shared() && !countRead) Check(rt, a, t.RereadCount());
    if (t.RecordCount() == 0) return kErrEndOfFile;
    WriteBack(rt, a);
    if (n == 0 || n > t.RecordCount()) {
        EofPosition(rt, a);
        return kErrEndOfFile;
    }
    if (int e = Read(rt, a, n)) return e;
    PositionIndex(rt, a);
    return 0;
}

// Sets the first index on the entry of the current record, so that the next Step goes on from
// there. The other indexes keep their places, as they take no part in walking.
void WorkAreas::PositionIndex(Runtime& rt, WorkArea& a) {
    if (a.indexes.empty()) return;
    uint32_t record = a.table->Current();
    if (record == 0 || record > a.table->RecordCount()) return;
    AreaIndex& x = *a.indexes.front();
    x.ndx->PositionOnRecord(KeyOf(rt, a, x), record);
}

bool WorkAreas::Passes(Runtime& rt, WorkArea& a) {
    if (!a.filter) return true;
    Value v = EvaluateInArea(rt, a.filter->condition, a.number);
    // A condition that gives something other than a logical value raises rather than counting as
    // false.
    if (v.type != kLogical) RaiseError(rt, kErrNotLogical);
    return v.i != 0;
}

// Handles the record a jump has landed on: when it is hidden or filtered out, the walk goes on in
// the same direction.
int WorkAreas::SettleOn(Runtime& rt, WorkArea& a, bool forward) {
    bool hidden = DeletedHidden(rt, a);
    if (!hidden && a.filter && (!a.filter->keyed || !forward)) hidden = !Passes(rt, a);
    // From the bottom a keyed filter must first pass the entries behind its key range, so it is
    // treated as a plain one. With filter key "B" and the last entry "D", the walk goes back over
    // "D" and "C" instead of stopping at "D".
    return hidden ? Step(rt, a, forward, !forward) : 0;
}

int WorkAreas::GoTop(Runtime& rt, WorkArea& a) {
    WriteBack(rt, a);
    Table& t = *a.table;
    uint32_t record = 1;
    if (!a.indexes.empty()) {
        AreaIndex& x = *a.indexes.front();
        if (a.filter && a.filter->keyed) {
            // A keyed filter starts at its key instead of at the first entry, which spares reading
            // the records before it.
            Value v = EvaluateInArea(rt, a.filter->key, a.number);
            SeekStatus(rt, a, KeyForm(rt, x, v, false), false);
            return t.Eof() ? kErrEndOfFile : 0;
        }
        // An index without entries counts as an empty table, even if the table has records that
        // its FOR condition leaves out.
        if (x.ndx->First() != 0) {
            EmptyPosition(rt, a);
            return kErrEndOfFile;
        }
        record = x.ndx->Record();
    } else if (t.RecordCount() == 0) {
        EmptyPosition(rt, a);
        return kErrEndOfFile;
    }
    if (int e = Read(rt, a, record)) return e;
    return SettleOn(rt, a, true);
}

int WorkAreas::GoBottom(Runtime& rt, WorkArea& a) {
    WriteBack(rt, a);
    Table& t = *a.table;
    // The count is the starting point without an index, so records appended by other stations must
    // be in it.
    if (t.File().Shared()) Check(rt, a, t.RereadCount());
    uint32_t record = t.RecordCount();
    if (!a.indexes.empty()) {
        AreaIndex& x = *a.indexes.front();
        if (x.ndx->Last() != 0) {
            EmptyPosition(rt, a);
            return kErrEndOfFile;
        }
        record = x.ndx->Record();
    } else if (record == 0) {
        EmptyPosition(rt, a);
        return kErrEndOfFile;
    }
    if (int e = Read(rt, a, record)) return e;
    return SettleOn(rt, a, false);
}

// Moves to the next or previous visible record, reading as many as it takes. An index must already
// stand on the current entry. At either end the boundary is set and its status returned.
int WorkAreas::Step(Runtime& rt, WorkArea& a, bool forward, bool keyedAsPlain) {
    Table& t = *a.table;
    if (t.File().Shared()) Check(rt, a, t.RereadCount());
    WriteBack(rt, a);
    for (;;) {
        uint32_t record;
        if (!a.indexes.empty()) {
            NdxIndex& x = *a.indexes.front()->ndx;
            // The index moves by itself, so its position, not the record number, carries the walk
            // on when a record is passed over.
            if ((forward ? x.Next() : x.Previous()) != 0) {
                if (forward)
                    EofPosition(rt, a);
                else
                    BofPosition(rt, a);
                return forward ? kErrEndOfFile : kErrBeginOfFile;
            }
            record = x.Record();
        } else {
            uint32_t current = t.Current();
            // At the end the number is the count plus one, so stepping forward again stays at the
            // end.
            if (forward && current >= t.RecordCount()) {
                EofPosition(rt, a);
                return kErrEndOfFile;
            }
            if (!forward && current <= 1) {
                BofPosition(rt, a);
                return kErrBeginOfFile;
            }
            record = forward ? current + 1 : current - 1;
        }
        if (int e = Read(rt, a, record)) return e;
        if (DeletedHidden(rt, a)) continue;
        if (!a.filter || Passes(rt, a)) return 0;
        // Entries with the same key lie together, so the first record that fails a keyed filter
        // ends the walk. With keyedAsPlain the search goes on past it.
        if (a.filter->keyed && !keyedAsPlain) {
            if (forward) {
                EofPosition(rt, a);
                return kErrEndOfFile;
            }
            BofPosition(rt, a);
            return kErrBeginOfFile;
        }
    }
}

// Goes one visible record at a time, so filtered and deleted records do not count. Fractions are
// dropped: -2.7 goes two back and 0.5 does not move.
int WorkAreas::Skip(Runtime& rt, WorkArea& a, double n) {
    if (std::isnan(n)) return 0;
    bool forward = n > 0;
    double steps = std::floor(std::fabs(n));
    Table& t = *a.table;
    for (double i = 0; i < steps; ++i) {
        int status;
        if (forward) {
            if (t.Eof()) return kErrEndOfFile;
            // From before the first record, the first step forward lands on the top one and counts
            // as a step.
            status = t.Bof() ? GoTop(rt, a) : Step(rt, a, true);
        } else {
            if (t.Bof()) return kErrBeginOfFile;
            // From the end, the first step back is the last visible record. With a keyed filter
            // Step continues from where the index stands, instead of coming from its far end.
            if (t.Eof() && !(a.filter && a.filter->keyed))
                status = GoBottom(rt, a);
            else
                status = Step(rt, a, false);
        }
        if (status != 0) return status;
    }
    return 0;
}

// --- Filter and relations ------------------------------------------------------------

void WorkAreas::SetFilter(Runtime& rt, WorkArea& a, const uint16_t* condition,
                          const uint16_t* key) {
    // The old filter goes first; if the new condition cannot be stored, the area is left without
    // one.
    a.filter.reset();
    if (condition) {
        Filter f;
        f.condition = StoredBlock(rt, condition);
        // The key is of use only to GoTop's seek, so without an open index the filter is a plain
        // one.
        if (key && !a.indexes.empty()) {
            f.keyed = true;
            f.key = StoredBlock(rt, key);
        }
        a.filter = std::move(f);
    }
    GoTop(rt, a);
}

void WorkAreas::SetRelation(Runtime& rt, WorkArea& a, int child, const uint16_t* expression) {
    if (child < 0 || child >= kProgramAreas || child == kMemoryArea) RaiseError(rt, kErrNoAlias);
    // Only a direct relation to itself is refused; longer rings are allowed and are stopped by the
    // relating flag.
    if (child == a.number) RaiseError(rt, kErrSameArea);
    if (!Find(child)) RaiseError(rt, kErrNoTable);
    Relation r;
    r.child = child;
    r.expression = StoredBlock(rt, expression);
    // Evaluated once now to learn its type, which decides between a seek and a record number.
    Value v = EvaluateInArea(rt, r.expression, a.number);
    if (IsNumber(v))
        r.type = v.type;
    else if (v.type == kCharacter)
        r.type = kCharacter;
    else
        RaiseError(rt, kErrBadValue);
    r.seek = r.type == kCharacter;
    // There is one relation to a child at most; a new one takes the old one's place in the order.
    auto same = std::find_if(a.relations.begin(), a.relations.end(),
                             [child](const Relation& x) { return x.child == child; });
    if (same != a.relations.end())
        *same = std::move(r);
    else
        a.relations.push_back(std::move(r));
    // The child follows the record the parent stands on now.
    Table& t = *a.table;
    if (t.Current() >= 1 && t.Current() <= t.RecordCount() && !t.AppendPending())
        ApplyRelations(rt, a);
}

// --- Indexes ---------------------------------------------------------------------------

std::string WorkAreas::KeyForm(Runtime& rt, AreaIndex& index, const Value& v, bool full) {
    // Turns a value into the form the index compares. With full it is a key to be stored and the
    // type must fit; without it a search value, for which more conversions are allowed.
    NdxIndex& x = *index.ndx;
    if (x.KeyType() == NdxKeyType::Numeric) {
        if (IsNumber(v)) return NumericKey(NumberOf(v));
        if (v.type == kDate) return x.DateKey(v.date);
        // A search may give text for a numeric index, and its number is used; a key to be stored
        // may not.
        if (!full && IsText(v)) return NumericKey(TextToNumber(v.text ? v.text : ""));
        RaiseError(rt, kErrBadValue);
    }
    // Logical values become "Y" or "N". Numbers and dates are taken for a character index only in
    // a search, and raise for a stored key.
    std::string text;
    if (IsText(v))
        text = v.text ? v.text : "";
    else if (v.type == kLogical)
        text = v.i ? "Y" : "N";
    else if (!full && IsNumber(v))
        return NumericKey(NumberOf(v));
    else if (!full && v.type == kDate)
        return x.DateKey(v.date);
    else
        RaiseError(rt, kErrBadValue);
    if (full) return CharacterKey(text, x.KeyLength());
    // A search key is cut to the key length but not filled up, so "ME" stays two characters long.
    return text.substr(0, size_t(x.KeyLength()));
}

// The key belongs to whatever record is in the buffer now, which is why WriteBack and AdoptOrphans
// exchange the buffer around it.
std::string WorkAreas::KeyOf(Runtime& rt, WorkArea& a, AreaIndex& index) {
    Value v = EvaluateInArea(rt, index.key, a.number);
    return KeyForm(rt, index, v, true);
}

bool WorkAreas::IndexTakes(Runtime& rt, WorkArea& a, AreaIndex& index) {
    if (index.forCondition.Empty()) return true;
    Value v = EvaluateInArea(rt, index.forCondition, a.number);
    if (v.type != kLogical) RaiseError(rt, kErrNotLogical);
    return v.i != 0;
}

// Numbers the indexes in their present order. SetOrder later rotates the list without renumbering,
// so an index keeps its number when another takes the lead.
void WorkAreas::Renumber(WorkArea& a) {
    int n = 0;
    for (auto& x : a.indexes) x->ordinal = ++n;
}

namespace {

// The parts of a key made of character fields joined by "+", each maybe in
// UPPER() and TRIM(); empty for any other key.
std::vector<KeyFields::Part> CopiedParts(Table& t, std::string_view key) {
    static const uint16_t upper = FindFunctionName("UPPER")->code();
    static const uint16_t trim = FindFunctionName("RTRIM")->code();
    Lexer lex(key);
    std::vector<KeyFields::Part> parts;
    for (;;) {
        KeyFields::Part part;
        // Counts the functions opened around the field, so that the same number of closing
        // parentheses is asked for. "UPPER(RTRIM(NAME))+ORT" gives NAME with both marks and ORT
        // with none.
        int open = 0;
        Token tk = lex.Next();
        for (; tk.Is(TokenClass::Function, upper) || tk.Is(TokenClass::Function, trim);
             tk = lex.Next(), ++open) {
            (tk.value == upper ? part.upper : part.trim) = true;
            if (!lex.Next().Is(TokenClass::Operator, tok::LParen)) return {};
        }
        part.field =
            tk.IsWord() ? t.FindField(std::string_view(tk.text).substr(0, kNameLength)) : nullptr;
        if (!part.field || part.field->type != kCharacter) return {};
        for (; open > 0; --open)
            if (!lex.Next().Is(TokenClass::Operator, tok::RParen)) return {};
        parts.push_back(part);
        tk = lex.Next();
        // The key may end only behind a complete part; after a "+" the next pass asks for another
        // field, so "NAME+" gives no parts.
        if (tk.IsEnd()) return parts;
        if (!tk.Is(TokenClass::Operator, tok::Plus)) return {};
    }
}

}  // namespace

KeyFields FieldsOfKey(Table& t, std::string_view key) {
    KeyFields result;
    Lexer lex(key);
    // A word behind an alias prefix is not looked up in this table, as the prefix says where it
    // belongs.
    bool aliased = false;
    for (Token tk = lex.Next(); !tk.IsEnd() && !tk.Is(TokenClass::Error); tk = lex.Next()) {
        const Token& next = lex.Peek();
        // The lexer reads "[...]" as a string: behind a word it is a subscript.
        bool subscript =
            next.Is(TokenClass::String) && next.start < key.size() && key[next.start] == '[';
        // Words before "(" are calls and those before "[...]" are arrays; neither has to be a
        // field.
        bool name =
            tk.IsWord() && !aliased && !next.Is(TokenClass::Operator, tok::LParen) && !subscript;
        if (name && !t.FindField(std::string_view(tk.text).substr(0, kNameLength)))
            result.onlyFields = false;
        aliased = tk.Is(TokenClass::AliasPrefix);
    }
    result.copied = CopiedParts(t, key);
    return result;
}

void WorkAreas::OpenIndex(Runtime& rt, WorkArea& a, const std::string& file) {
    WriteBack(rt, a);
    auto open = std::find_if(a.indexes.begin(), a.indexes.end(),
                             [&](const auto& x) { return SameFile(x->fileName, file); });
    if (open != a.indexes.end()) {
        // An index that is open already is not loaded again but moved to the front, where it sets
        // the order.
        std::rotate(a.indexes.begin(), open, open + 1);
    } else {
        // FileInUse passes over this area, so the area's own table is compared here; its indexes
        // were searched above.
        if (FileInUse(file, a.number) || SameFile(a.table->FileName(), file))
            RaiseError(rt, kErrAlreadyOpen);
        std::unique_ptr<AreaIndex> x = LoadIndex(rt, a, file);
        // Tested before the index joins the list, so a key with a foreign name leaves the area's
        // indexes as they were.
        if (!FieldsOfKey(*a.table, x->ndx->Expression()).onlyFields) RaiseError(rt, kErrKeyField);
        a.indexes.insert(a.indexes.begin(), std::move(x));
    }
    Renumber(a);
    GoTop(rt, a);
}

std::unique_ptr<AreaIndex> WorkAreas::LoadIndex(Runtime& rt, WorkArea& a, const std::string& file) {
    int error = 0;
    // An index of a shared table is shared with it.
    const bool shared = a.table->File().Shared();
    std::unique_ptr<SlotPageFile> pages =
        SlotPageFile::Open(slots_, file, Access::ReadWrite, shared ? kSlotShared : 0, &error);
    if (!pages) RaiseError(rt, error ? error : kErrFileNotFound);
    auto x = std::make_unique<AreaIndex>();
    x->fileName = file;
    if (shared) {
        // The slot is noted before pages is handed to the index, after which it can no longer be
        // asked.
        x->slot = pages->Slot();
        x->hold = std::make_unique<IndexReadLock>(locks_, slots_, x->slot);
    }
    x->ndx = std::make_unique<NdxIndex>(rt, std::move(pages));
    if (shared) x->ndx->SetShared(true, x->hold.get());
    x->key = StoredBlock(CompileOrRaise(rt, x->ndx->Expression()));
    if (!x->ndx->ForText().empty())
        x->forCondition = StoredBlock(CompileOrRaise(rt, x->ndx->ForText()));
    // A numeric index does not tell dates from numbers by its key type, so the expression is tried
    // on the current record and a date result switches the keys over.
    if (x->ndx->KeyType() == NdxKeyType::Numeric &&
        EvaluateInArea(rt, x->key, a.number).type == kDate)
        x->ndx->UseDateKeys();
    return x;
}

void WorkAreas::CloseIndexes(Runtime& rt, WorkArea& a) {
    // The changed record is written while the indexes are still there to receive its keys.
    WriteBack(rt, a);
    a.indexes.clear();
}

void WorkAreas::CloseIndex(Runtime& rt, WorkArea& a, const std::string& file) {
    WriteBack(rt, a);
    std::erase_if(a.indexes, [&](const auto& x) { return SameFile(x->fileName, file); });
}

void WorkAreas::RebuildIndexes(Runtime& rt, WorkArea& a) {
    WriteBack(rt, a);
    Table& t = *a.table;
    for (auto& x : a.indexes) {
        struct Entry {
            std::string key;
            uint32_t record;
        };
        // The entries are collected before the first is removed, because deleting during the walk
        // would shift the position that Next goes on from.
        std::vector<Entry> old;
        for (int s = x->ndx->First(); s == 0; s = x->ndx->Next())
            old.push_back({x->ndx->Key(), x->ndx->Record()});
        for (const Entry& e : old) x->ndx->Delete(e.key, e.record);
    }
    for (uint32_t n = 1; n <= t.RecordCount(); ++n) {
        // Read from the table directly, so deleted records get keys too, and neither filter nor
        // relations come into play.
        Check(rt, a, t.Read(n));
        for (auto& x : a.indexes)
            if (IndexTakes(rt, a, *x)) x->ndx->Insert(KeyOf(rt, a, *x), n);
    }
    GoTop(rt, a);
}

void WorkAreas::SetOrder(Runtime& rt, WorkArea& a, int n) {
    // 0 and negative numbers mean the first index.
    if (n <= 0) n = 1;
    auto it = std::find_if(a.indexes.begin(), a.indexes.end(),
                           [n](const auto& x) { return x->ordinal == n; });
    if (it == a.indexes.end()) RaiseError(rt, kErrNoTable);
    WriteBack(rt, a);
    // Bringing 3 to the front of 1, 2, 3 gives 3, 1, 2. The record pointer stays, and
    // PositionIndex sets the new leading index on it.
    std::rotate(a.indexes.begin(), it, it + 1);
    PositionIndex(rt, a);
}

// Looks the key up in the first index and moves to its record. Without a match a plain seek ends
// at the end of the file, while a soft one goes to the next higher entry; found tells an exact hit
// from such a landing.
int WorkAreas::SeekStatus(Runtime& rt, WorkArea& a, const std::string& key, bool softSeek) {
    if (a.indexes.empty()) return -1;
    WriteBack(rt, a);
    a.found = false;
    Table& t = *a.table;
    if (t.File().Shared()) Check(rt, a, t.RereadCount());
    if (t.RecordCount() == 0) return 0;
    NdxIndex& x = *a.indexes.front()->ndx;
    uint32_t next = 0;
    int st = x.Seek(key, &next);
    uint32_t record = x.Record();
    if (st != 0) {
        if (!softSeek) {
            EofPosition(rt, a);
            return kErrEndOfFile;
        }
        // No entry follows the key, so a soft seek goes to the top.
        if (next == 0) return GoTop(rt, a);
        record = next;
    }
    if (int e = Read(rt, a, record)) return e;
    // The matching record may be hidden while a later one with the same key is visible, so the
    // walk goes one visible record on and compares its key again.
    if (DeletedHidden(rt, a) || !Passes(rt, a)) {
        if (int e = Step(rt, a, true)) return e;
        if (x.Compare(reinterpret_cast<const uint8_t*>(x.Key().data()), key) != 0) {
            if (!softSeek) {
                EofPosition(rt, a);
                return kErrEndOfFile;
            }
            // A soft seek stays on the record it has reached, with found still false.
            return 0;
        }
    }
    a.found = st == 0;
    return 0;
}

// The status is dropped; callers learn the outcome from found and from the table's position.
void WorkAreas::Seek(Runtime& rt, WorkArea& a, const Value& v, bool softSeek) {
    if (a.indexes.empty()) return;
    std::string key = KeyForm(rt, *a.indexes.front(), v, false);
    SeekStatus(rt, a, key, softSeek);
}

}  // namespace vel::data
