#include "data/dbf_file.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>

#include "platform/fs.h"
#include "platform/lock.h"

namespace vel::data {

namespace {

uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

// Today as the three header bytes: year - 1900, month, day.
void PutToday(uint8_t* p) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    p[0] = uint8_t(tm.tm_year);
    p[1] = uint8_t(tm.tm_mon + 1);
    p[2] = uint8_t(tm.tm_mday);
}

// Closes a slot unless released: a refused or failed open leaves no slot
// behind whichever step it failed in.
class SlotGuard {
  public:
    SlotGuard(FileSlots& slots, int slot) : slots_(slots), slot_(slot) {}
    ~SlotGuard() {
        if (slot_ >= 0) slots_.Close(slot_);
    }
    SlotGuard(const SlotGuard&) = delete;
    SlotGuard& operator=(const SlotGuard&) = delete;
    int Release() { return std::exchange(slot_, -1); }

  private:
    FileSlots& slots_;
    int slot_;
};

bool HasDirectory(std::string_view name) {
    return name.find_first_of("/\\:") != std::string_view::npos;
}

}  // namespace

int LastUpdateYear(uint8_t yearByte) {
    return yearByte < 80 ? 2000 + yearByte : 1900 + yearByte;
}

std::string WithExtension(std::string_view name, std::string_view extension) {
    std::string s(name);
    if (!platform::HasExtension(s)) s += extension;
    return s;
}

int ParseHeader(const uint8_t* header, size_t size, TableLayout& layout, uint32_t& count) {
    if (size < kTableHeaderSize) return kErrNotATable;
    layout = TableLayout{};
    layout.version = header[0];
    if (layout.version != kVersionPlain && layout.version != kVersionMemo) return kErrNotATable;
    layout.year = header[1];
    layout.month = header[2];
    layout.day = header[3];
    count = Get32(header + 4);
    layout.headerLength = Get16(header + 8);
    layout.recordLength = Get16(header + 10);
    if (layout.headerLength > size) return kErrNotATable;
    // The descriptors end at a 0x0D, after 128 of them, or where the header
    // does; one that the header cuts short is damage.
    uint32_t sum = 0;
    for (int i = 0; i < kMaxFields; ++i) {
        size_t at = kTableHeaderSize + size_t(i) * kDescriptorSize;
        if (at >= layout.headerLength || header[at] == kDescriptorEnd) break;
        if (at + kDescriptorSize > layout.headerLength) return kErrNotATable;
        const uint8_t* d = header + at;
        FieldLayout f;
        size_t length = 0;
        while (length < kMaxNameLength + 1 && d[length] != 0) ++length;
        if (length > kMaxNameLength) return kErrNotATable;
        for (size_t k = 0; k < length; ++k)
            if (d[k] < 0x20 || d[k] > 0x7F) return kErrNotATable;
        std::memcpy(f.name, d, length);
        f.letter = char(d[11]);
        f.width = d[16];
        f.decimals = d[17];
        if (f.width > kMaxFieldWidth) return kErrNotATable;
        sum += f.width;
        layout.fields.push_back(f);
    }
    if (layout.fields.empty()) return kErrNotATable;
    if (layout.recordLength != sum + 1 || sum > kMaxRecordLength) return kErrNotATable;
    // A record of exactly 4000 field bytes passes the check above but does
    // not fit the record buffer.
    if (sum >= kMaxRecordLength) return kErrRecordTooLong;
    return 0;
}

DbfFile::DbfFile(FileSlots& slots, int slot, std::string name)
    : slots_(slots), slot_(slot), name_(std::move(name)) {}

DbfFile::~DbfFile() {
    if (slot_ < 0) return;
    WriteGathered();
    slots_.Close(slot_);
}

std::unique_ptr<DbfFile> DbfFile::Open(FileSlots& slots, std::string_view fileName,
                                       const OpenOptions& options, int& error) {
    std::string name = WithExtension(fileName, ".DBF");
    uint16_t flags = options.shared ? kSlotShared : 0;
    int slot = slots.Open(name, options.access, flags);
    if (slot < 0 && slots.LastError() == kErrFileNotFound && !options.defaultDirectory.empty() &&
        !HasDirectory(name)) {
        std::string inDefault = options.defaultDirectory + name;
        slot = slots.Open(inDefault, options.access, flags);
        if (slot >= 0) name = inDefault;
    }
    if (slot < 0) {
        error = slots.LastError();
        return nullptr;
    }
    SlotGuard guard(slots, slot);
    // Another station's exclusive use, or this open's exclusive use of a
    // file another station has open, is a sharing violation.
    if (options.network && !platform::TakeShareMode(slots.Handle(slot), !options.shared)) {
        error = kErrSharing;
        return nullptr;
    }
    uint8_t start[10];
    if (slots.Read(slot, start, sizeof start) != int64_t(sizeof start)) {
        error = slots.LastError();
        return nullptr;
    }
    size_t headerLength = Get16(start + 8);
    std::unique_ptr<uint8_t[]> header(new (std::nothrow) uint8_t[headerLength + 1]);
    if (!header) {
        error = kErrNoMemory;
        return nullptr;
    }
    if (headerLength < kTableHeaderSize) {
        error = kErrNotATable;
        return nullptr;
    }
    if (int e = slots.ReadAt(slot, 0, header.get(), headerLength)) {
        error = e;
        return nullptr;
    }
    std::unique_ptr<DbfFile> table(new DbfFile(slots, guard.Release(), name));
    if (int e = ParseHeader(header.get(), headerLength, table->layout_, table->count_)) {
        error = e;
        return nullptr;  // the table's destructor closes the slot
    }
    table->shared_ = options.shared;
    // Appends that could not be written are refused at once, not at close.
    table->gather_ = !options.shared && options.access != Access::Read;
    // The count follows the whole records present, in memory only: the
    // header changes when the table does. A count beyond them (a writer that
    // died before writing them, or damage) is taken down. Whole records
    // behind a count that is too low are appends whose header was never
    // written (an exclusive writer only writes it on close), so they are
    // kept rather than overwritten by the next append; a shared table's
    // count is the one under the append lock and is not raised.
    int64_t size = slots.Size(table->slot_);
    if (size >= 0) {
        int64_t data = std::max<int64_t>(size - int64_t(table->layout_.headerLength), 0);
        int64_t whole = std::min<int64_t>(data / table->layout_.recordLength, UINT32_MAX);
        if (whole < table->count_ || !options.shared) table->count_ = uint32_t(whole);
    }
    error = 0;
    return table;
}

std::unique_ptr<DbfFile> DbfFile::Create(FileSlots& slots, std::string_view fileName,
                                         const std::vector<FieldLayout>& fields, int& error) {
    uint32_t sum = 0;
    for (const FieldLayout& f : fields) {
        if (f.width == 0 || f.width > kMaxFieldWidth || std::strlen(f.name) == 0) {
            error = kErrNotATable;
            return nullptr;
        }
        sum += f.width;
    }
    if (fields.empty() || fields.size() > size_t(kMaxFields)) {
        error = kErrNotATable;
        return nullptr;
    }
    if (sum >= kMaxRecordLength) {
        error = kErrRecordTooLong;
        return nullptr;
    }
    std::string name = WithExtension(fileName, ".DBF");
    int slot = slots.Create(name);
    if (slot < 0) {
        error = slots.LastError();
        return nullptr;
    }
    std::unique_ptr<DbfFile> table(new DbfFile(slots, slot, name));
    table->gather_ = true;
    table->layout_.fields = fields;
    table->layout_.recordLength = uint16_t(sum + 1);
    if (int e = table->WriteHeader()) {
        error = e;
        table.reset();
        DeleteFile(name);  // no half-written table stays behind
        return nullptr;
    }
    error = 0;
    return table;
}

int DbfFile::WriteHeader() {
    if (slot_ < 0) return kErrOtherDrive;
    if (int e = WriteGathered()) return e;
    uint8_t buffer[kCreateHeaderBuffer] = {};
    bool memo = false;
    uint32_t sum = 0;
    size_t at = kTableHeaderSize;
    for (const FieldLayout& f : layout_.fields) {
        uint8_t* d = buffer + at;
        std::memcpy(d, f.name, std::min(std::strlen(f.name), size_t(kMaxNameLength)));
        d[11] = uint8_t(f.letter);
        d[16] = f.width;
        d[17] = f.decimals;
        memo = memo || f.letter == 'M' || f.letter == 'P';
        sum += f.width;
        at += kDescriptorSize;
    }
    buffer[at++] = kDescriptorEnd;
    buffer[0] = memo ? kVersionMemo : kVersionPlain;
    PutToday(buffer + 1);
    Put32(buffer + 4, count_);
    Put16(buffer + 8, uint32_t(at));
    Put16(buffer + 10, sum + 1);
    if (slots_.Seek(slot_, 0, 0) != 0) return kErrSeek;
    if (slots_.Write(slot_, buffer, at) != int64_t(at)) return slots_.LastError();
    layout_.version = buffer[0];
    layout_.year = buffer[1];
    layout_.month = buffer[2];
    layout_.day = buffer[3];
    layout_.headerLength = uint16_t(at);
    layout_.recordLength = uint16_t(sum + 1);
    aheadCount_ = 0;
    return 0;
}

int DbfFile::ReadRecord(uint32_t n, uint8_t* record) {
    if (slot_ < 0) return kErrOtherDrive;
    if (n == 0 || n > count_) return kErrEndOfFile;
    if (const uint8_t* at = Gathered(n)) {
        std::memcpy(record, at, layout_.recordLength);
        return 0;
    }
    const uint32_t before = std::exchange(lastRead_, n);
    // A block read under an earlier lock of the whole file may be stale.
    const int lock = !shared_ ? -1 : fileLock_ ? fileLock_() : 0;
    if (lock != aheadLock_) aheadCount_ = 0;
    if (!Ahead(n) && lock != 0 && n == before + 1) {
        aheadLock_ = lock;
        if (int e = ReadAhead(n)) return e;
    }
    if (const uint8_t* at = Ahead(n)) {
        std::memcpy(record, at, layout_.recordLength);
        return 0;
    }
    if (slots_.Seek(slot_, Offset(n), 0) != Offset(n)) return kErrSeek;
    if (slots_.Read(slot_, record, layout_.recordLength) != layout_.recordLength)
        return slots_.LastError();
    return 0;
}

int DbfFile::ReadAhead(uint32_t n) {
    const size_t length = layout_.recordLength;
    // Up to the gathered appends, which are read from memory.
    uint32_t last = gathered_.empty() ? count_ : firstGathered_ - 1;
    uint32_t want =
        std::min<uint32_t>(last - n + 1, uint32_t(std::max<size_t>(kReadAheadBlock / length, 1)));
    aheadCount_ = 0;
    ahead_.resize(size_t(want) * length);
    if (slots_.Seek(slot_, Offset(n), 0) != Offset(n)) return kErrSeek;
    int64_t got = slots_.Read(slot_, ahead_.data(), ahead_.size());
    aheadFirst_ = n;
    aheadCount_ = uint32_t(uint64_t(std::max<int64_t>(got, 0)) / length);
    if (aheadCount_ == 0) return slots_.LastError() ? slots_.LastError() : kErrEndOfFile;
    return 0;
}

int DbfFile::ReadRecords(uint32_t first, uint32_t count, uint8_t* records, uint32_t* read) {
    *read = 0;
    if (slot_ < 0) return kErrOtherDrive;
    if (first == 0 || first > count_) return count ? kErrEndOfFile : 0;
    const uint32_t asked = std::min(count, count_ - first + 1);
    const size_t length = layout_.recordLength;
    // The records before the gathered appends come from the file in one
    // transfer, the gathered ones from memory.
    uint32_t fromFile = asked;
    if (!gathered_.empty() && first + asked > firstGathered_)
        fromFile = firstGathered_ > first ? firstGathered_ - first : 0;
    if (fromFile) {
        if (slots_.Seek(slot_, Offset(first), 0) != Offset(first)) return kErrSeek;
        int64_t got = slots_.Read(slot_, records, size_t(fromFile) * length);
        *read = uint32_t(uint64_t(got) / length);
        if (*read < fromFile) return slots_.LastError() ? slots_.LastError() : kErrEndOfFile;
    }
    for (; *read < asked; ++*read)
        std::memcpy(records + *read * length, Gathered(first + *read), length);
    return asked < count ? kErrEndOfFile : 0;
}

int DbfFile::WriteRecord(uint32_t n, const uint8_t* record) {
    if (slot_ < 0) return kErrOtherDrive;
    if (n == 0 || n > count_) return kErrEndOfFile;
    if (uint8_t* at = Gathered(n)) {
        std::memcpy(at, record, layout_.recordLength);
        return 0;
    }
    if (slots_.Seek(slot_, Offset(n), 0) != Offset(n)) return kErrSeek;
    if (slots_.Write(slot_, record, layout_.recordLength) != layout_.recordLength) {
        aheadCount_ = 0;  // what the file holds of it now is not known
        return slots_.LastError();
    }
    if (uint8_t* at = Ahead(n)) std::memcpy(at, record, layout_.recordLength);
    return 0;
}

int DbfFile::AppendRecord(const uint8_t* record) {
    if (slot_ < 0) return kErrOtherDrive;
    if (count_ == UINT32_MAX) return kErrDiskFull;
    if (gather_) {
        // A full block is written first: when that fails, this record is not
        // counted and the block stays gathered for the next try.
        if (gathered_.size() + layout_.recordLength > kAppendBlock)
            if (int e = WriteGathered()) return e;
        if (gathered_.empty()) {
            gathered_.reserve(kAppendBlock);
            firstGathered_ = count_ + 1;
        }
        gathered_.insert(gathered_.end(), record, record + layout_.recordLength);
        ++count_;
        return 0;
    }
    int64_t at = Offset(count_ + 1);
    if (slots_.Seek(slot_, at, 0) != at) return kErrSeek;
    if (slots_.Write(slot_, record, layout_.recordLength) != layout_.recordLength)
        return slots_.LastError();
    // Counted only once the whole record is in the file: a failed append
    // leaves the count as it was, and a retry writes the same place.
    ++count_;
    return 0;
}

int DbfFile::WriteGathered() {
    if (gathered_.empty()) return 0;
    int64_t at = Offset(firstGathered_);
    if (slots_.Seek(slot_, at, 0) != at) return kErrSeek;
    if (slots_.Write(slot_, gathered_.data(), gathered_.size()) != int64_t(gathered_.size()))
        return slots_.LastError();
    gathered_.clear();
    return 0;
}

int DbfFile::Commit() {
    if (slot_ < 0) return kErrOtherDrive;
    return WriteGathered();
}

int DbfFile::RereadCount() {
    if (slot_ < 0) return kErrOtherDrive;
    if (int e = WriteGathered()) return e;
    uint8_t header[kUpdatedHeaderBytes];
    if (int e = slots_.ReadAt(slot_, 0, header, sizeof header)) return e;
    count_ = Get32(header + 4);
    return 0;
}

uint32_t DbfFile::RecordsBehindCount() {
    if (slot_ < 0 || !gathered_.empty()) return 0;
    int64_t size = slots_.Size(slot_);
    int64_t behind = size - Offset(count_ + 1);
    return behind < layout_.recordLength ? 0 : uint32_t(behind / layout_.recordLength);
}

int DbfFile::UpdateHeader(bool writeCount) {
    if (slot_ < 0) return kErrOtherDrive;
    // The count never runs ahead of the records in the file.
    if (int e = WriteGathered()) return e;
    // Only the date and the count change, so they are written without
    // reading the header first: a shared table's count, which another
    // station may have raised meanwhile, is not written back unless asked
    // (under the append lock).
    const bool count = !shared_ || writeCount;
    uint8_t bytes[7];
    PutToday(bytes);
    Put32(bytes + 3, count_);
    if (int e = slots_.WriteAt(slot_, 1, bytes, count ? 7 : 3)) return e;
    layout_.year = bytes[0];
    layout_.month = bytes[1];
    layout_.day = bytes[2];
    return 0;
}

int DbfFile::SetSequential(bool on) {
    if (slot_ < 0) return kErrOtherDrive;
    return slots_.SetBuffering(slot_, on ? kReadBuffering : 0);
}

int DbfFile::Close() {
    if (slot_ < 0) return 0;
    int result = WriteGathered();
    int closed = slots_.Close(slot_);
    if (result == 0) result = closed;
    slot_ = -1;
    aheadCount_ = 0;
    return result;
}

}  // namespace vel::data
