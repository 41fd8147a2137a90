#include "data/locking.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <fmt/format.h>

#include "exec/runtime.h"
#include "lang/set_switches.h"
#include "platform/lock.h"

namespace vel::data {

namespace {

bool Overlap(const LockRange& a, const LockRange& b) {
    uint64_t aEnd = uint64_t(a.offset) + a.length, bEnd = uint64_t(b.offset) + b.length;
    return a.offset < bEnd && b.offset < aEnd;
}

}  // namespace

LockRange RecordRange(const Storage& s, uint32_t n) {
    const TableLayout& l = s.Layout();
    return {s.LockSlot(), uint32_t(l.headerLength + uint64_t(n - 1) * l.recordLength),
            l.recordLength};
}

LockRange AppendRange(const Storage& s, bool autolock) {
    return {s.LockSlot(), 0, autolock ? uint32_t(s.Layout().recordLength) : kAppendRangeUnlocked};
}

LockRange WholeFileRange(int slot) {
    return {slot, 0, kWholeFile};
}

LockTable::LockTable(FileSlots& slots) : slots_(slots) {
    slots_.SetClosing([this](int slot) { Forget(slot); });
}

LockTable::~LockTable() {
    ReleaseAll();
    slots_.SetClosing(nullptr);
}

int LockTable::Held(const LockRange& r) const {
    int held = 0;
    for (const Entry& e : entries_) {
        if (e.range.slot != r.slot) continue;
        if (e.range.offset == r.offset && e.range.length == r.length) return 2;
        if (e.range.length == kWholeFile || Overlap(e.range, r)) held = 1;
    }
    return held;
}

bool LockTable::HeldOn(int slot) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [slot](const Entry& e) { return e.range.slot == slot; });
}

int LockTable::WholeFileBatch(int slot) const {
    for (const Entry& e : entries_)
        if (e.range.slot == slot && e.range.offset == 0 && e.range.length == kWholeFile)
            return e.batch;
    return 0;
}

int LockTable::Attempt(Runtime& rt, const LockRange& r) {
    const int fd = slots_.Handle(r.slot);
    int sysError = 0;
    switch (platform::TryLockRange(fd, r.offset, r.length, &sysError)) {
        case platform::LockAnswer::Granted: return 0;
        case platform::LockAnswer::Violation: return -1;
        case platform::LockAnswer::BadHandle: return kErrLockBadHandle;
        case platform::LockAnswer::NoResources: return kErrLockTableFull;
        case platform::LockAnswer::NotSupported: return kErrNoFileSharing;
        case platform::LockAnswer::Other: break;
    }
    rt.host->MessageBox(BoxKind::Error, fmt::format("Unknown locking error # {}\nFD {}, lock {}, "
                                                    "offset {}, lth {}",
                                                    sysError, fd, 0, r.offset, r.length));
    return kErrLockOther;
}

int LockTable::AttemptBatch(Runtime& rt, std::span<const LockRange> ranges, int level) {
    for (const LockRange& r : ranges) {
        int e = Attempt(rt, r);
        if (e != 0) {
            ReleaseBatch(batch_);
            return e;
        }
        entries_.push_back({r, batch_, level});
    }
    return 0;
}

int LockTable::Place(Runtime& rt, std::span<const LockRange> ranges, int level) {
    if (level > 0 && std::count_if(entries_.begin(), entries_.end(),
                                   [](const Entry& e) { return e.level > 0; }) +
                             long(ranges.size()) >
                         kLockEntries)
        return -kErrLockTableFull;
    // Numbers are never given twice, so a guard whose locks went with their
    // file cannot release a later batch of the same number.
    batch_ = batch_ == INT32_MAX ? 1 : batch_ + 1;
    // Each try asks for the whole batch and gives back what it got when a
    // range is held elsewhere: a station that paused holding the append
    // range while it waited for an index would stop every other appender.
    const int tries = std::max<int>(rt.status.retryCount, 1);
    for (int n = 0; n < tries; ++n) {
        if (n > 0) platform::LockPause(rt.status.lockWaitCount * rt.status.pauseUnit);
        if (int e = AttemptBatch(rt, ranges, level); e >= 0) return e ? -e : batch_;
    }
    // The tries follow each other within microseconds, while another
    // station's append or record write holds its lock for a moment: a write's
    // own locks (level 0) wait that out, so that two stations writing at once
    // both succeed, and give 30 only when the other holds on (an explicit
    // lock, a bulk statement) or the two wait for each other.
    if (level == 0) {
        const auto until = std::chrono::steady_clock::now() + kPatientLockWait;
        while (std::chrono::steady_clock::now() < until) {
            platform::LockPause(1);
            if (int e = AttemptBatch(rt, ranges, level); e >= 0) return e ? -e : batch_;
        }
    }
    return -kErrLockTimeout;
}

void LockTable::Unlock(const Entry& e) {
    int fd = slots_.Handle(e.range.slot);
    if (fd >= 0) platform::UnlockRange(fd, e.range.offset, e.range.length);
}

void LockTable::ReleaseIf(bool (*match)(const Entry&, int), int value) {
    for (const Entry& e : entries_)
        if (match(e, value)) Unlock(e);
    std::erase_if(entries_, [&](const Entry& e) { return match(e, value); });
}

void LockTable::ReleaseBatch(int batch) {
    ReleaseIf([](const Entry& e, int b) { return e.batch == b; }, batch);
}

void LockTable::ReleaseLevel(int level) {
    ReleaseIf([](const Entry& e, int l) { return e.level == l; }, level);
}

void LockTable::ReleaseAll() {
    for (const Entry& e : entries_) Unlock(e);
    entries_.clear();
    levels_ = 0;
}

void LockTable::Forget(int slot) {
    std::erase_if(entries_, [slot](const Entry& e) { return e.range.slot == slot; });
}

void LockTable::SuspendAutolock(Runtime& rt) {
    if (!autolockSaved_) {
        savedAutolock_ = rt.sets.Get(setopt::Autolock);
        autolockSaved_ = true;
    }
    rt.sets.Set(setopt::Autolock, 0);
}

void LockTable::RestoreAutolock(Runtime& rt) {
    if (!autolockSaved_) return;
    rt.sets.Set(setopt::Autolock, savedAutolock_);
    autolockSaved_ = false;
}

LockBatches::~LockBatches() {
    Release();
}

int LockBatches::Place(Runtime& rt, std::vector<LockRange> ranges) {
    std::erase_if(ranges, [&](const LockRange& r) { return r.slot < 0 || locks_.Held(r) != 0; });
    if (ranges.empty()) return 0;
    int batch = locks_.Place(rt, ranges, 0);
    if (batch < 0) return -batch;
    batches_.push_back(batch);
    return 0;
}

void LockBatches::Release() {
    for (int b : batches_) locks_.ReleaseBatch(b);
    batches_.clear();
}

void IndexReadLock::Begin() {
    if (depth_++ > 0 || locks_.HeldOn(slot_)) return;
    int fd = slots_.Handle(slot_);
    taken_ = fd >= 0 && platform::WaitReadLock(fd, 0, kWholeFile);
}

void IndexReadLock::End() {
    if (--depth_ > 0) return;
    if (taken_) platform::UnlockRange(slots_.Handle(slot_), 0, kWholeFile);
    taken_ = false;
}

}  // namespace vel::data
