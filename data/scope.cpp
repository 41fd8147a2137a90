/*
 * Walks the records of a scope by moving the work area's own record pointer, testing each record
 * in Qualify and moving on through Step until one passes or the scope ends. Conditions are
 * interpreted code that can close the table, so an OpenTable check follows each evaluation and
 * precedes each Next. SCAN loops outlive a single walk: their state is stored in the work area and
 * a new ScopeWalk is built from it at each ENDSCAN.
 */
#include "data/scope.h"

#include <algorithm>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "lang/set_switches.h"

namespace vel::data {

ScopeClauses ScopeOfStatement(const Runtime& rt) {
    const Registers& r = rt.reg;
    return {r.scopeKind, r.scopeCount, r.forCondition, r.whileCondition};
}

StoredScope StoreScope(Runtime& rt, const ScopeClauses& clauses) {
    StoredScope stored;
    stored.kind = clauses.kind;
    stored.count = clauses.count;
    if (clauses.forCondition) stored.forCondition = StoredBlock(rt, clauses.forCondition);
    if (clauses.kind == kScopeWhile && clauses.whileCondition)
        stored.whileCondition = StoredBlock(rt, clauses.whileCondition);
    return stored;
}

ScopeClauses ClausesOf(const StoredScope& scope) {
    return {scope.kind, scope.count, scope.forCondition.Block(), scope.whileCondition.Block()};
}

FileOrderBuffering::FileOrderBuffering(Runtime& rt, WorkArea& a, bool wanted) : open_(rt, a) {
    if (!wanted || !a.indexes.empty() || a.table->File().Shared()) return;
    storage_ = &a.table->File();
    storage_->SetSequential(true);
}

// Clearing the pointer makes a second call, such as the destructor's after an explicit End, do
// nothing. The storage belongs to the table, so it is touched only while that table is still open.
void FileOrderBuffering::End() {
    if (storage_ && open_.Still()) storage_->SetSequential(false);
    storage_ = nullptr;
}

OpenTable::OpenTable(Runtime& rt, WorkArea& area)
    : rt_(rt), area_(&area), table_(area.table.get()), number_(area.number) {}

bool OpenTable::Still() const {
    // The area is looked up afresh by number and the remembered pointers are only compared, never
    // followed, since what they point to may be gone.
    const WorkArea* now = AreasOf(rt_).Find(number_);
    return now == area_ && now->table && now->table.get() == table_;
}

void OpenTable::Check() const {
    if (!Still()) RaiseError(rt_, kErrNoTable);
}

ScopeWalk::ScopeWalk(Runtime& rt, WorkArea& area, const ScopeClauses& clauses)
    : rt_(rt), areas_(AreasOf(rt)), area_(area), open_(rt, area), clauses_(clauses) {
    // NEXT is counted whatever its number, so NEXT 0 visits nothing, while a WHILE with count 0
    // has no limit.
    counted_ = clauses_.kind == kScopeNext || (clauses_.kind == kScopeWhile && clauses_.count > 0);
    left_ = clauses_.count;
}

bool ScopeWalk::On(int status) {
    if (status == kErrNotLogical) RaiseError(rt_, kErrNotLogical);
    return status == 0;
}

int ScopeWalk::Holds(const uint16_t* block) {
    Value v;
    {
        AreaCurrent current(rt_, area_.number);
        v = EvaluateBlock(rt_, block, true);
    }
    // Runs after the inner block has ended AreaCurrent, and before the caller touches the table
    // again.
    open_.Check();
    if (v.type != kLogical) return -1;
    return v.i != 0 ? 1 : 0;
}

int ScopeWalk::First() {
    Table& t = *area_.table;
    switch (clauses_.kind) {
        case kScopeAll:
            if (areas_.GoTop(rt_, area_) != 0) return kErrEndOfFile;
            break;
        case kScopeRecord: {
            // The count is read again before the range test, so that the test uses the shared
            // file's present number of records.
            if (t.File().Shared())
                if (int e = t.RereadCount()) RaiseError(rt_, e);
            if (!(clauses_.count >= 1 && uint32_t(clauses_.count) <= t.RecordCount()))
                RaiseError(rt_, kErrBadRecord);
            if (areas_.GoTo(rt_, area_, uint32_t(clauses_.count)) != 0) return kErrEndOfFile;
            break;
        }
        default:
            if (counted_ && left_ <= 0) return kErrEndOfFile;
            if (t.Eof()) return kErrEndOfFile;
            if (t.Bof()) return kErrBeginOfFile;
            break;
    }
    return Qualify();
}

int ScopeWalk::Step() {
    switch (clauses_.kind) {
        case kScopeRecord:
        case kScopeCurrent: return kErrEndOfFile;
        default: break;
    }
    // The count includes the current record. NEXT 3 steps with 3 and 2 left, then ends at 1
    // without moving, so the pointer stays on the last record of the scope.
    if (counted_) {
        if (left_ <= 1) return kErrEndOfFile;
        --left_;
    }
    return areas_.Skip(rt_, area_, 1) == 0 ? 0 : kErrEndOfFile;
}

int ScopeWalk::Next() {
    open_.Check();  // the visit of the last record may have closed it
    if (int status = Step()) return status;
    return Qualify();
}

// WHILE is tested even on a record hidden as deleted, so such a record can end the scope; FOR is
// skipped there. Records passed over still use up the count: NEXT 3 with one failing FOR visits
// two.
int ScopeWalk::Qualify() {
    for (;;) {
        bool passes = !(rt_.sets.Get(setopt::Deleted) != 0 && area_.table->Deleted());
        if (clauses_.kind == kScopeWhile && clauses_.whileCondition) {
            int holds = Holds(clauses_.whileCondition);
            if (holds < 0) return kErrNotLogical;
            if (holds == 0) return kErrEndOfFile;
        }
        if (passes && clauses_.forCondition) {
            int holds = Holds(clauses_.forCondition);
            if (holds < 0) return kErrNotLogical;
            passes = holds == 1;
        }
        if (passes) return 0;
        if (int status = Step()) return status;
    }
}

// --- SCAN ... ENDSCAN ------------------------------------------------------------------

namespace {

// The procedure call a SCAN runs in.
ScanState CallOf(const Runtime& rt, uint16_t at) {
    ScanState s;
    s.overlay = rt.overlayDepth;
    s.depth = rt.callDepth;
    // The serial tells apart two calls made one after the other at the same depth.
    s.serial = rt.callDepth > 0 ? rt.calls[rt.callDepth - 1].serial : 0;
    s.at = at;
    return s;
}

bool SameCall(const ScanState& a, const ScanState& b) {
    return a.overlay == b.overlay && a.depth == b.depth && a.serial == b.serial;
}

// Left by a call that has ended: nothing deeper than the running call is alive.
bool Ended(const ScanState& s, const ScanState& now) {
    // With the overlay equal and the running call at depth 2, a state of depth 3 has ended, as has
    // one of depth 2 with another serial; one of depth 1 belongs to a caller and stays.
    if (s.overlay != now.overlay) return s.overlay > now.overlay;
    return s.depth > now.depth || (s.depth == now.depth && s.serial != now.serial);
}

}  // namespace

// One SCAN is known by its call and its position `at`, so a recursive call running the same
// statement keeps a separate state.
bool WorkAreas::Scan(Runtime& rt, bool first, uint16_t at) {
    const ScanState key = CallOf(rt, at);
    auto mine = [&](const ScanState& s) { return SameCall(s, key) && s.at == at; };
    WorkArea* a = nullptr;
    if (first) {
        a = &Open(rt, rt.reg.statementArea);
        // The same SCAN may have been left by EXIT in another area.
        for (auto& area : areas_)
            if (area) std::erase_if(area->scans, mine);
        std::erase_if(a->scans, [&](const ScanState& s) { return Ended(s, key); });
    } else {
        // Every area is searched, because the body may have selected another one.
        for (auto& area : areas_)
            if (area && std::any_of(area->scans.begin(), area->scans.end(), mine)) a = area.get();
        if (!a) return false;  // the table was closed in the body
        if (rt.reg.currentArea != a->number) Select(rt, a->number);
        rt.reg.statementArea = int16_t(a->number);
    }
    ScanState state = key;
    if (first)
        state.scope = StoreScope(rt, ScopeOfStatement(rt));
    else
        state.scope = std::find_if(a->scans.begin(), a->scans.end(), mine)->scope;
    // The walk runs on a copy: its conditions may start other loops.
    ScopeWalk walk(rt, *a, ClausesOf(state.scope));
    bool on = walk.On(first ? walk.First() : walk.Next());
    // Found again: a condition may have run loops of its own over the area.
    auto kept = std::find_if(a->scans.begin(), a->scans.end(), mine);
    if (!on) {
        if (kept != a->scans.end()) a->scans.erase(kept);
        return false;
    }
    // The remaining count seeds the next walk: SCAN NEXT 3 stores 3, 2, 1, and the following
    // ENDSCAN ends the loop. A counted WHILE is never stored with 0, which would lift its limit.
    state.scope.count = walk.Left();
    if (kept != a->scans.end())
        *kept = std::move(state);
    else
        a->scans.push_back(std::move(state));
    return true;
}

}  // namespace vel::data
