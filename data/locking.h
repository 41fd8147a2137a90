// The station's locks on shared tables, their indexes and memo files: the
// lock table, the explicit lock levels of RLOCK() and FLOCK(), the batches of
// automatic locks around a write, and the retry rule.
//
// Ranges (the same bytes for every station, so that they exclude each other):
//   record        table  header length + (n - 1) x record length, record length
//   append        table  0, record length (20 without automatic locking)
//   memo          memo   0, 4
//   index, file   index / table  0, 4 294 967 295
// Entries name the slot of the file; closing a slot drops its entries (the
// system drops the locks with the open file), so a guard that outlives its
// table releases nothing twice.
//
// Choices of this implementation:
// - Batch numbers count up instead of cycling through 1-254, so that they
//   name one batch for as long as the run lasts.
// - The 20 entries of the table are the explicit locks' (one level each);
//   the automatic locks of a write are kept beside them, so a write under 20
//   explicit locks can still lock its indexes.
// - A lock that this station's whole-file lock covers is not placed again:
//   placing and releasing it would cut a hole into the whole-file lock.
// - UNLOCK that releases the last explicit level restores automatic locking
//   as UNLOCK ALL does; writes of a shared table are never left unlocked
//   because a program forgot the ALL.
// - The retry rule tries a whole batch at a time: a try that meets another
//   station's lock gives back the ranges it took before it pauses, so no
//   station ever waits while it holds part of a batch.
// - Readers of a shared index hold a read lock on the index range while one
//   operation walks the tree, so that they never see a tree half rewritten;
//   writers lock it for writing as above.
#pragma once

#include <chrono>

#include <cstdint>
#include <span>
#include <vector>

#include "data/file_slots.h"
#include "data/ndx.h"
#include "data/storage.h"

namespace vel {
struct Runtime;
}

namespace vel::data {

inline constexpr int kErrLockTimeout = 30;
inline constexpr int kErrLockBadHandle = 10;
inline constexpr int kErrLockTableFull = 162;
inline constexpr int kErrNoFileSharing = 163;
inline constexpr int kErrLockOther = 98;
inline constexpr int kLockEntries = 20;
inline constexpr int kMaxLockLevel = 20;
inline constexpr uint32_t kWholeFile = 0xFFFFFFFFu;
inline constexpr uint32_t kAppendRangeUnlocked = 20;
inline constexpr uint32_t kMemoRange = 4;

struct LockRange {
    int slot = -1;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// The ranges of a table's storage (slot -1 when it takes no locks).
LockRange RecordRange(const Storage& s, uint32_t n);
LockRange AppendRange(const Storage& s, bool autolock);
LockRange WholeFileRange(int slot);

// How long an automatic lock waits for another station after its tries.
inline constexpr std::chrono::milliseconds kPatientLockWait{2000};

class LockTable {
  public:
    explicit LockTable(FileSlots& slots);
    ~LockTable();
    LockTable(const LockTable&) = delete;
    LockTable& operator=(const LockTable&) = delete;

    // Whether this station holds the range already: 0 no, 1 an entry of the
    // file overlaps it or locks the whole file, 2 an entry of the same range.
    int Held(const LockRange& r) const;
    // Whether any entry names the slot.
    bool HeldOn(int slot) const;
    // The batch of this station's lock on the whole file of the slot, or 0.
    int WholeFileBatch(int slot) const;
    // Places the ranges as one batch at the level (0 automatic), all or none:
    // the batch number (above 0), or the negative error (30, 10, 162, 163, 98).
    int Place(Runtime& rt, std::span<const LockRange> ranges, int level);
    void ReleaseBatch(int batch);
    void ReleaseLevel(int level);
    void ReleaseAll();
    // The entries of a slot that closes.
    void Forget(int slot);

    // Explicit levels in use (0 when no explicit lock is held).
    int Levels() const { return levels_; }
    // The next explicit level, or the negative error 162 beyond 20.
    int NextLevel() const { return levels_ >= kMaxLockLevel ? -kErrLockTableFull : levels_ + 1; }
    void TakeLevel() { ++levels_; }
    void DropLevel() {
        if (levels_ > 0) --levels_;
    }
    // Automatic locking is switched off while explicit locks are held; the
    // value it had comes back when they are all released.
    void SuspendAutolock(Runtime& rt);
    void RestoreAutolock(Runtime& rt);
    // The entries in use (tests).
    int Entries() const { return int(entries_.size()); }

  private:
    struct Entry {
        LockRange range;
        int batch = 0;
        int level = 0;
    };
    // One try at one range: 0, -1 when another station holds bytes of it,
    // or the error.
    int Attempt(Runtime& rt, const LockRange& r);
    // One try at every range of the current batch, all or none: as Attempt.
    int AttemptBatch(Runtime& rt, std::span<const LockRange> ranges, int level);
    void Unlock(const Entry& e);
    void ReleaseIf(bool (*match)(const Entry&, int), int value);

    FileSlots& slots_;
    std::vector<Entry> entries_;
    int levels_ = 0;
    int batch_ = 0;
    bool autolockSaved_ = false;
    int16_t savedAutolock_ = 0;
};

// The automatic locks of one write (or the file lock of a bulk statement),
// released when the guard goes, whatever happened to the table meanwhile.
class LockBatches {
  public:
    explicit LockBatches(LockTable& locks) : locks_(locks) {}
    ~LockBatches();
    LockBatches(const LockBatches&) = delete;
    LockBatches& operator=(const LockBatches&) = delete;
    // Places the ranges not yet held by this station: 0 or the error.
    int Place(Runtime& rt, std::vector<LockRange> ranges);
    void Release();

  private:
    LockTable& locks_;
    std::vector<int> batches_;
};

// A read lock on a shared index's range while one operation reads the tree;
// nothing while this station holds the index locked.
class IndexReadLock final : public IndexHold {
  public:
    IndexReadLock(LockTable& locks, FileSlots& slots, int slot)
        : locks_(locks), slots_(slots), slot_(slot) {}
    void Begin() override;
    void End() override;

  private:
    LockTable& locks_;
    FileSlots& slots_;
    int slot_;
    int depth_ = 0;
    bool taken_ = false;
};

}  // namespace vel::data
