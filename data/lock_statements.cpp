// The explicit locks: RLOCK() / LOCK(), FLOCK(), RELOCK(), NETERR(), and the
// UNLOCK [ALL] statement, on the station's lock table.
#include "data/locking.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/value.h"

namespace vel::data {

namespace {

// The shared table of an area, or null.
Table* SharedTable(Runtime& rt, int area) {
    WorkArea* a = AreasOf(rt).Find(area);
    if (!a || !AreasOf(rt).Networked(rt, *a->table)) return nullptr;
    return a->table.get();
}

}  // namespace

bool WorkAreas::LockExplicitly(Runtime& rt, WorkArea& a, bool wholeFile) {
    Table& t = *a.table;
    if (!Networked(rt, t)) return true;
    locks_.SuspendAutolock(rt);
    const uint32_t record = t.Current();
    if (!wholeFile && (record == 0 || record > t.RecordCount())) return true;
    const LockRange range =
        wholeFile ? WholeFileRange(t.File().LockSlot()) : RecordRange(t.File(), record);
    // A record inside a held whole-file lock is locked already.
    if (int held = locks_.Held(range)) return held == 2 || !wholeFile;
    const int level = locks_.NextLevel();
    if (level < 0) RaiseError(rt, -level);
    const LockRange ranges[] = {range};
    const int batch = locks_.Place(rt, ranges, level);
    if (batch < 0) {
        if (-batch == kErrLockOther) t.File().StopSharing();
        return false;
    }
    locks_.TakeLevel();
    // Another station may have written the record since it was read.
    if (!wholeFile && !t.Changed() && !t.AppendPending()) Read(rt, a, record);
    return true;
}

void WorkAreas::Unlock(Runtime& rt, bool all) {
    if (rt.network.number == 0) return;
    WorkArea* current = Find(rt.reg.currentArea);
    const bool shared = current && Networked(rt, *current->table);
    if (!all && !shared) return;
    if (all || locks_.Levels() == 0) {
        for (auto& a : areas_)
            if (a) WriteBack(rt, *a);
        locks_.ReleaseAll();
        locks_.RestoreAutolock(rt);
        return;
    }
    Commit(rt, *current);
    locks_.ReleaseLevel(locks_.Levels());
    locks_.DropLevel();
    if (locks_.Levels() == 0) locks_.RestoreAutolock(rt);
}

void FnRecordLock(Runtime& rt) {
    WorkArea* a = AreasOf(rt).Find(rt.reg.statementArea);
    PushLogical(rt, !a || AreasOf(rt).LockExplicitly(rt, *a, false));
}

void FnFileLock(Runtime& rt) {
    WorkArea& a = AreasOf(rt).Open(rt, rt.reg.statementArea);
    PushLogical(rt, AreasOf(rt).LockExplicitly(rt, a, true));
}

// RELOCK([areas...]): the current records of the shared tables locked again
// and read again; the outcome of the last lock taken.
void FnRelock(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    int count = PopInteger(rt);
    int list[10] = {rt.reg.statementArea};
    int n = count > 0 ? 0 : 1;
    for (int k = 0; k < count; ++k) {
        double v = PopNumberAsDouble(rt);
        if (v >= 0 && v <= 25 && n < 10) list[n++] = int(v);
    }
    bool locked = true;
    for (int k = 0; k < n; ++k) {
        if (!SharedTable(rt, list[k])) continue;
        WorkArea& a = *areas.Find(list[k]);
        locked = areas.LockExplicitly(rt, a, false);
        if (locked) areas.Reread(rt, a);
    }
    if (!locked) {
        areas.Locks().ReleaseAll();
        areas.Locks().RestoreAutolock(rt);
    }
    PushLogical(rt, locked);
}

void FnNetError(Runtime& rt) {
    PushLogical(rt, !SharedTable(rt, rt.reg.statementArea));
}

// UNLOCK: modifier 1 = 1 for ALL.
int UnlockStatement(Runtime& rt) {
    AreasOf(rt).Unlock(rt, rt.reg.mod1 == 1);
    return kContinue;
}

}  // namespace vel::data
