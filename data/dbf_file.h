// The table file (.DBF), little-endian throughout.
//
// Header, 32 bytes at offset 0:
//   Offset Width Meaning
//   0      1     version: 0x03 without memo file, 0x83 with a .DBT
//   1      3     last update: year (we write year - 1900), month, day
//   4      4     record count
//   8      2     header length = 32 + 32 x fields + 1
//   10     2     record length = 1 + sum of the widths
//   12     20    zero; not read
// Field descriptors, 32 bytes each from offset 32, ended by one byte 0x0D:
//   0      11    name, NUL-padded, at most 10 characters in 0x20-0x7F
//   11     1     type letter
//   12     4     zero; not read
//   16     1     width (1-254)
//   17     1     decimals
//   18     14    zero; not read
// Record n (from 1) starts at header length + (n - 1) x record length; its
// byte 0 is the deletion flag ("*" deleted, a space written otherwise). We
// write no 0x1A after the last record and never need one: a file ends after
// its last record, or after the 0x0D of an empty table.
//
// Open accepts what other writers leave: bytes after the used part of a
// header are ignored, a header longer than its descriptors is kept as it is
// (records start at the header length), a 0x1A after the last record is
// overwritten by the next append.
//
// Appends to a table that is not shared (and not opened for reading only) are
// gathered in memory and written in blocks of whole records: the block is written when it is full,
// before the header is updated, and when the table closes or is committed. Until then the records
// are the table's as far as this runtime sees (count, reads and writes of them), which alone holds
// the file open; a run that dies leaves the records of the blocks written, which open reconciles
// with the header.
//
// Reads that go on from the record read before (a walk forward) take the next records of a table
// that is not shared in one block; the block answers reads until they leave it, and every write
// of a record in it changes it too. A shared table reads each record from the file, since another
// station may write it at any time, except while this station holds the whole file locked: then
// the block read under that lock serves until the lock goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_slots.h"
#include "data/storage.h"

namespace vel::data {

inline constexpr int kTableHeaderSize = 32;
inline constexpr int kDescriptorSize = 32;
inline constexpr int kCreateHeaderBuffer = 5000;
inline constexpr int kUpdatedHeaderBytes = 20;
inline constexpr uint8_t kVersionPlain = 0x03;
inline constexpr uint8_t kVersionMemo = 0x83;
inline constexpr uint8_t kDescriptorEnd = 0x0D;
inline constexpr size_t kAppendBlock = 65536;     // bytes of appended records gathered
inline constexpr size_t kReadAheadBlock = 32768;  // bytes of records read ahead

struct OpenOptions {
    Access access = Access::ReadWrite;
    bool shared = false;           // what the locking layer answered
    bool network = false;          // on a network: the file's share mode is locked
    std::string defaultDirectory;  // tried when the name alone is not found
};

// The name with ".DBF" (or the extension given) added when it has none.
std::string WithExtension(std::string_view name, std::string_view extension);

// A table file in one slot of a slot table, which outlives it.
class DbfFile final : public Storage {
  public:
    // Opens and validates a table: null with error set to 42 (not a table),
    // 130 (record of 4000 bytes or more), 39 (header cut short) or the
    // file layer's error. A refused file is closed and left unchanged.
    static std::unique_ptr<DbfFile> Open(FileSlots& slots, std::string_view name,
                                         const OpenOptions& options, int& error);
    // Creates an empty table of these fields and writes its header: null
    // with error set when the fields break the limits (42; 130 for the
    // record length) or the file cannot be written.
    static std::unique_ptr<DbfFile> Create(FileSlots& slots, std::string_view name,
                                           const std::vector<FieldLayout>& fields, int& error);
    ~DbfFile() override;

    const std::string& FileName() const override { return name_; }
    const TableLayout& Layout() const override { return layout_; }
    uint32_t RecordCount() const override { return count_; }
    bool Shared() const override { return shared_; }
    int Slot() const { return slot_; }
    int LockSlot() const override { return shared_ ? slot_ : -1; }
    void StopSharing() override { shared_ = false; }
    void SetFileLockBatch(std::function<int()> batch) override { fileLock_ = std::move(batch); }

    int ReadRecord(uint32_t n, uint8_t* record) override;
    int ReadRecords(uint32_t first, uint32_t count, uint8_t* records, uint32_t* read) override;
    int WriteRecord(uint32_t n, const uint8_t* record) override;
    int AppendRecord(const uint8_t* record) override;
    int RereadCount() override;
    uint32_t RecordsBehindCount() override;
    void CountRecordsBehind() override { count_ += RecordsBehindCount(); }
    int UpdateHeader(bool writeCount) override;
    int SetSequential(bool on) override;
    int Commit() override;
    int Close() override;

    // Writes the whole header from the layout and the count: version, date
    // of today, count, lengths and descriptors.
    int WriteHeader();

  private:
    DbfFile(FileSlots& slots, int slot, std::string name);
    int64_t Offset(uint32_t n) const {
        return int64_t(layout_.headerLength) + int64_t(n - 1) * layout_.recordLength;
    }
    // Where record n lies among the gathered appends, or null.
    uint8_t* Gathered(uint32_t n) {
        if (gathered_.empty() || n < firstGathered_ || n > count_) return nullptr;
        return gathered_.data() + size_t(n - firstGathered_) * layout_.recordLength;
    }
    // Writes the gathered appends to the file.
    int WriteGathered();
    // Where record n lies in the read-ahead block, or null.
    uint8_t* Ahead(uint32_t n) {
        if (n < aheadFirst_ || n - aheadFirst_ >= aheadCount_) return nullptr;
        return ahead_.data() + size_t(n - aheadFirst_) * layout_.recordLength;
    }
    // Fills the block with the records from n on that the file holds.
    int ReadAhead(uint32_t n);

    FileSlots& slots_;
    int slot_;
    std::string name_;
    TableLayout layout_;
    uint32_t count_ = 0;
    bool shared_ = false;
    bool gather_ = false;            // appends are gathered (unshared, writable)
    std::vector<uint8_t> gathered_;  // records firstGathered_..count_, not yet written
    uint32_t firstGathered_ = 0;
    std::vector<uint8_t> ahead_;  // records aheadFirst_.. as the file holds them
    uint32_t aheadFirst_ = 0, aheadCount_ = 0;
    uint32_t lastRead_ = 0;  // the record read last
    int aheadLock_ = 0;      // the file lock's batch the block was read under (-1: not shared)
    std::function<int()> fileLock_;
};

// The descriptors of a header image, validated as open does: 0 or 42/130.
int ParseHeader(const uint8_t* header, size_t size, TableLayout& layout, uint32_t& count);

}  // namespace vel::data
