// The storage boundary: everything the record layer and the work areas ask
// of a table's file. The DBF file (data/dbf_file.h) is its one
// implementation; another driver implements this interface and nothing
// above it changes. Records cross the boundary whole, as record-length
// bytes (deletion flag, then the fields in order); no caller ever sees a
// file offset.
//
// Every operation returns 0 or a run-time error number and, when it fails,
// leaves the table as it was: a failed write or append changes neither the
// record count nor the header, so the caller can try again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel::data {

inline constexpr int kMaxFields = 128;
inline constexpr int kMaxFieldWidth = 254;
inline constexpr int kMaxRecordLength = 4000;  // deletion flag included
inline constexpr int kMaxNameLength = 10;

// One field as the file describes it.
struct FieldLayout {
    char name[kMaxNameLength + 1] = {};  // NUL-terminated
    char letter = 0;                     // type letter as stored
    uint8_t width = 0;
    uint8_t decimals = 0;
};

// What the header says, as last read or written.
struct TableLayout {
    uint8_t version = 0;
    uint8_t year = 0, month = 0, day = 0;  // last update, bytes as stored
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;  // 1 + sum of the widths
    std::vector<FieldLayout> fields;
};

// The calendar year of a stored last-update year byte. Writers disagree: we
// store year - 1900, others the year modulo 100, so a byte below 80 is read
// as 20xx (no table of ours predates 1980).
int LastUpdateYear(uint8_t yearByte);

class Storage {
  public:
    virtual ~Storage() = default;

    virtual const std::string& FileName() const = 0;
    virtual const TableLayout& Layout() const = 0;
    virtual uint32_t RecordCount() const = 0;
    virtual bool Shared() const = 0;
    virtual bool HasMemo() const { return Layout().version == 0x83; }

    // Reads record n (1..count) into record (recordLength bytes). A record
    // the file does not hold whole gives 39.
    virtual int ReadRecord(uint32_t n, uint8_t* record) = 0;
    // Reads records first..first + count - 1 into records (count times
    // recordLength bytes) as ReadRecord would, in one transfer where the
    // storage can: 0 when all were read, else the error of the first record
    // not read, with *read the number read before it.
    virtual int ReadRecords(uint32_t first, uint32_t count, uint8_t* records, uint32_t* read) {
        const size_t length = Layout().recordLength;
        for (*read = 0; *read < count; ++*read)
            if (int e = ReadRecord(first + *read, records + *read * length)) return e;
        return 0;
    }
    // Writes record n back.
    virtual int WriteRecord(uint32_t n, const uint8_t* record) = 0;
    // Writes a new record after the last; on success the count grows by one
    // and the record's number is the new count. The header is not touched.
    // A driver may hold the record back until Commit, UpdateHeader or Close;
    // reads and writes of it see it all the same.
    virtual int AppendRecord(const uint8_t* record) = 0;
    // Shared tables: takes the record count from the file again.
    virtual int RereadCount() = 0;
    // Shared tables, under the append lock: the whole records the file holds
    // behind the count (a station died appending them), then counted.
    virtual uint32_t RecordsBehindCount() { return 0; }
    virtual void CountRecordsBehind() {}
    // Writes today's date into the header and, unless the table is shared
    // and writeCount is false, the record count (the other header bytes
    // never change).
    virtual int UpdateHeader(bool writeCount) = 0;
    // Sequential work (a scan without index) may ask for read buffering.
    virtual int SetSequential(bool on) = 0;
    // Writes what the driver holds back (appended records) to the file.
    virtual int Commit() { return 0; }

    // The file slot that the locking layer (data/locking.h) places the
    // table's byte-range locks on, or -1 for a storage without locks.
    virtual int LockSlot() const { return -1; }
    // After a lock failure other than a time-out the table is no longer
    // shared while it stays open.
    virtual void StopSharing() {}
    // A shared table: the number of the batch in which this station holds
    // the whole file locked, 0 when it does not. While it does, no other
    // station writes, and reads may be served from what was read ahead
    // under the same lock.
    virtual void SetFileLockBatch(std::function<int()> batch) { (void)batch; }

    // Writes what is pending and closes the file; the object is then closed
    // and every other call fails. The destructor closes too, ignoring errors.
    virtual int Close() = 0;
};

// Read buffering on a table's file for a scan in record order.
class SequentialScan {
  public:
    explicit SequentialScan(Storage& s) : storage_(s) { storage_.SetSequential(true); }
    ~SequentialScan() { storage_.SetSequential(false); }
    SequentialScan(const SequentialScan&) = delete;
    SequentialScan& operator=(const SequentialScan&) = delete;

  private:
    Storage& storage_;
};

}  // namespace vel::data
