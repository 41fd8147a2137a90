// The file slot table: the one buffered file layer under every data file of
// the runtime (tables, indexes, memo files, forms, text and import files).
//
// A slot number is the handle the other layers keep. The table has a fixed
// size, the configured file count (FILES); a slot is free while its handle
// is -1. Every operation returns a result and leaves the run-time error
// number of a failure in LastError(); nothing here raises.
//
// Invariants of a slot with a transfer buffer:
// - the buffer holds the file's bytes [bufferStart, bufferStart + valid);
// - kBufferClean is set when those bytes equal the file; it is clear only
//   with write buffering, after a write into the buffer and before the flush;
// - every seek, close and change of buffering writes pending bytes first, so
//   at most one contiguous range is ever pending.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel::data {

// Run-time error numbers of the file and table layers.
inline constexpr int kErrNoMemory = 9;
inline constexpr int kErrAccessDenied = 10;
inline constexpr int kErrDiskFull = 26;
inline constexpr int kErrSharing = 29;
inline constexpr int kErrReadRetry = 30;
inline constexpr int kErrTooManyFiles = 38;
inline constexpr int kErrEndOfFile = 39;
inline constexpr int kErrBeginOfFile = 40;
inline constexpr int kErrNotATable = 42;
inline constexpr int kErrFileNotFound = 79;
inline constexpr int kErrAlreadyOpen = 87;  // the runtime holds the file open
inline constexpr int kErrSeek = 83;
inline constexpr int kErrNetwork = 98;
inline constexpr int kErrOther = 101;
inline constexpr int kErrRecordTooLong = 130;
inline constexpr int kErrOtherDrive = 160;

// Mode flags of a slot.
inline constexpr uint16_t kSlotShared = 0x04;
inline constexpr uint16_t kReadBuffering = 0x20;
inline constexpr uint16_t kWriteBuffering = 0x40;
inline constexpr uint16_t kBufferClean = 0x100;
// Opened by the program's own file functions (FOPEN, FCREATE): the slots
// they may close, read and write by number.
inline constexpr uint16_t kSlotProgram = 0x200;

// DOS access modes.
enum class Access : uint8_t { Read = 0, Write = 1, ReadWrite = 2 };

inline constexpr uint32_t kDefaultBufferSize = 32768;
inline constexpr int kDefaultRetries = 5;

class FileSlots {
  public:
    explicit FileSlots(int count);
    ~FileSlots();  // closes every open slot, writing pending bytes
    FileSlots(const FileSlots&) = delete;
    FileSlots& operator=(const FileSlots&) = delete;

    int Count() const { return int(slots_.size()); }
    int LastError() const { return error_; }
    bool IsOpen(int slot) const;
    const std::string& Name(int slot) const;
    // The system handle of an open slot (byte-range locks), or -1.
    int Handle(int slot) const;
    // Called with the slot number before a slot's file closes (the lock
    // table drops its entries).
    void SetClosing(std::function<void(int)> closing) { closing_ = std::move(closing); }
    // The mode flags of an open slot (0 when it is not open).
    uint16_t Flags(int slot) const;
    // The first slot that holds the file of that name (the same file on disk,
    // whatever name it was opened by), or -1; with `writing` set, the first
    // that may write to it.
    int FindOpen(std::string_view name, bool writing = false) const;

    // Slot number, or -1 with LastError() set (79 not found, 38 too many open
    // files or no free slot, 29 sharing, 10 anything else). Of the flags,
    // kSlotShared and kSlotProgram are kept.
    int Open(std::string_view name, Access access, uint16_t flags = 0);
    // Creates an empty file (truncating one that exists), then opens it; with
    // no slot free the file is left as it is (38).
    int Create(std::string_view name, Access access = Access::ReadWrite, uint16_t flags = 0);
    // Writes pending bytes and frees the slot; 0 or the error of the flush.
    int Close(int slot);

    // origin 0 start, 1 current, 2 end (unbuffered slots only). New position
    // or -1 (83).
    int64_t Seek(int slot, int64_t offset, int origin);
    int64_t Position(int slot) const;
    int64_t Size(int slot);
    // Bytes transferred; fewer than asked sets LastError() (39 on reading).
    int64_t Read(int slot, void* buffer, size_t count);
    int64_t Write(int slot, const void* buffer, size_t count);
    // Seek and transfer the whole count, retried (Retries()) while the error
    // can pass (sharing, lock, network); 0 or the last error.
    int ReadAt(int slot, int64_t offset, void* buffer, size_t count);
    int WriteAt(int slot, int64_t offset, const void* buffer, size_t count);
    // One text line without its terminator; false at the end of the text
    // (0x1A or the end of the file: 39) when nothing was read. A CR ends a
    // line (with the LF after it); a LF alone is skipped, or with
    // lineFeedEnds ends a line as well (files written on Linux).
    bool ReadLine(int slot, std::string& line, size_t maximum, bool expandTabs,
                  bool lineFeedEnds = false);
    // Switches kReadBuffering / kWriteBuffering on or off, flushing first.
    int SetBuffering(int slot, uint16_t flags);
    // Writes pending bytes of a write-buffered slot.
    int Flush(int slot);

    // Settings the other layers change: the buffer size of the next buffer
    // switched on (the merge lowers it), the retry count (RETRYCNT), the
    // tab size (TABSIZE), and whether network operation is active.
    void SetBufferSize(uint32_t size) { bufferSize_ = size; }
    uint32_t BufferSize() const { return bufferSize_; }
    void SetRetries(int retries) { retries_ = retries; }
    // The retry count follows the program's (RETRYCNT()) from now on.
    void FollowRetries(const int16_t* count) { retryCount_ = count; }
    int Retries() const { return retryCount_ ? *retryCount_ : retries_; }
    void SetTabSize(int size) { tabSize_ = size > 0 ? size : 1; }
    void SetNetwork(bool on) { network_ = on; }

  private:
    struct Slot {
        std::string name;
        int handle = -1;
        std::unique_ptr<uint8_t[]> buffer;
        uint32_t capacity = 0;
        uint32_t valid = 0;
        int64_t bufferStart = 0;
        int64_t position = 0;
        uint16_t flags = 0;
        Access access = Access::Read;
    };

    Slot* Get(int slot);
    const Slot* Get(int slot) const;
    int Fail(int error);
    int FlushSlot(Slot& s);
    int64_t ReadDirect(Slot& s, int64_t at, void* buffer, size_t count);
    int64_t WriteDirect(Slot& s, int64_t at, const void* buffer, size_t count);
    int64_t ReadBuffered(Slot& s, void* buffer, size_t count);
    bool ReadLineBuffered(Slot& s, std::string& line, size_t maximum);
    bool FillBuffer(Slot& s);
    int64_t WriteBuffered(Slot& s, const void* buffer, size_t count);
    void AllocateBuffer(Slot& s, uint32_t limit);
    int Attempts(int slot, int64_t offset, size_t count, const std::function<int64_t()>& transfer);

    std::vector<Slot> slots_;
    int error_ = 0;
    uint32_t bufferSize_ = kDefaultBufferSize;
    int retries_ = kDefaultRetries;
    const int16_t* retryCount_ = nullptr;
    int tabSize_ = 8;
    bool network_ = false;
    std::function<void(int)> closing_;
};

// The run-time error of a system error met while reading or writing.
int TransferError(int err);

// Deletes a file: 0 or 79 for any failure.
int DeleteFile(std::string_view name);
// Renames a file: 0, 10 access denied (the target exists: a rename never
// replaces a file), 160 target on another drive, 79 else.
int RenameFile(std::string_view from, std::string_view to);
// Puts a finished file in the place of another, which it replaces (a file
// built under a temporary name): 0, 10, 160 or 79 as RenameFile.
int ReplaceFile(std::string_view from, std::string_view to);

// Deletes files when the routine leaves, unless they are kept: a failure at
// any step, or an exception, leaves none of them behind.
class FileRemover {
  public:
    FileRemover() = default;
    ~FileRemover() {
        for (const std::string& name : names_) DeleteFile(name);
    }
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;
    void Add(std::string name) { names_.push_back(std::move(name)); }
    void Keep() { names_.clear(); }

  private:
    std::vector<std::string> names_;
};
// Copies a file through two slots of the table, replacing the target: 0, the
// error of opening the source, of creating the target (10 when it is the
// source itself) or of the transfer. A copy that fails is removed.
int CopyFile(FileSlots& slots, std::string_view from, std::string_view to);

}  // namespace vel::data
