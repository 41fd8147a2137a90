// The memo file (.DBT) of a table with memo ("M") or picture ("P") fields,
// and the table of open memo files. Made of 512-byte blocks; block n holds
// the bytes n x 512 .. n x 512 + 511.
//
// Block 0, the header:
//   Offset Width Meaning
//   0      4     next free block: where the next appended contents start
//   4      508   zero (other writers leave anything here; never read)
// A new memo file is 513 bytes: the header with next free block 1, then
// one byte 0x1A, which the first append overwrites.
//
// Text contents start at the first byte of their block, run over as many
// consecutive blocks as they need and are followed by 0x1A 0x1A; reading
// stops at the first 0x1A, so a text never holds that byte. A text stored
// from a character value keeps its terminating zero before the end bytes.
//
// Picture contents are a picture record with no end bytes:
//   0      2     (owned by the picture layer)
//   2      2     kind; 0 = a bare bitmap, see below
//   4      4     length of the picture data after this 32-byte header
//   8      24    (owned by the picture layer)
// A kind-0 block holds a 16-byte bitmap description (height word at 4,
// bytes per row word at 6, planes byte at 8) followed by its bits. This
// layer reads and writes picture records as raw bytes.
//
// The record's field (width 10) holds the block number as decimal digits,
// right-aligned and padded with spaces; all spaces or 0 means no contents.
//
// Invariants this layer keeps for the files it writes:
// - every appended contents start on a block boundary at or after the
//   header's next free block, and the header is rewritten only after the
//   contents are in the file, so a failure in between leaves at most
//   unreferenced bytes behind the next free block (the next append skips
//   them by starting at the end of the file);
// - blocks of contents that were replaced by larger ones are never reused:
//   the file only grows until the table is packed.
//
// Every operation returns 0 or a run-time error number; nothing here raises.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/file_slots.h"

namespace vel::data {

inline constexpr int kMemoBlockSize = 512;
inline constexpr int kMemoFieldWidth = 10;
inline constexpr int kMaxMemoFiles = 10;
inline constexpr int kMaxTextBlocks = 10;  // a longer text does not load
inline constexpr uint8_t kMemoEnd = 0x1A;
inline constexpr int kMemoEndBytes = 2;
inline constexpr int64_t kMaxMemoGap = 32749;  // zero padding an append may add
inline constexpr int kPictureHeaderSize = 32;
inline constexpr int kBitmapDescriptionSize = 16;
inline constexpr uint32_t kMaxPictureData = 64000;

inline constexpr int kErrNoMemoFile = 3;
inline constexpr int kErrCloseFailed = 8;
inline constexpr int kErrNotInUse = 11;
inline constexpr int kErrHeaderUnreadable = 43;
inline constexpr int kErrNotAvailable = 44;
inline constexpr int kErrBadMemo = 97;
inline constexpr int kErrPictureTooLarge = 130;

// The block number of a record's field (kMemoFieldWidth characters):
// leading spaces, an optional sign and the digits up to the first other
// character, so "ab" or all spaces give 0. A negative number gives 97.
int ParseMemoBlock(const char* field, uint32_t& block);
// Writes the block number right-aligned into the field; 0 writes spaces.
void FormatMemoBlock(uint32_t block, char* field);
// Blocks the contents take with their end bytes (none for a picture).
uint32_t BlocksFor(size_t length, bool text);

// The memo file of a table: same directory and base name, extension .DBT
// (".dbt" when the table's own extension is written in lower case).
std::string MemoFileName(std::string_view tableName);

enum class MemoUse : uint8_t { Free, Exclusive, Shared };

// One entry of the memo file table.
struct MemoFileEntry {
    int slot = -1;
    MemoUse use = MemoUse::Free;
    uint32_t nextFree = 0;  // as last read from or written to the header
};

// The open memo files, at most kMaxMemoFiles; an entry number is the handle
// a table keeps.
class MemoFiles {
  public:
    explicit MemoFiles(FileSlots& slots) : slots_(slots) {}
    ~MemoFiles();  // closes every open entry
    MemoFiles(const MemoFiles&) = delete;
    MemoFiles& operator=(const MemoFiles&) = delete;

    // Opens an existing memo file and reads its next free block: the entry
    // number, or -1 with error set (38 when all entries are in use, the file
    // layer's error otherwise; a header shorter than 4 bytes closes the
    // file again and gives 43).
    // A table opened for reading only opens its memo file the same way.
    int Open(std::string_view name, bool shared, int& error, Access access = Access::ReadWrite);
    // Writes the 513-byte empty memo file, replacing one that exists.
    int Create(std::string_view name);
    // What opening a table does: opens the table's memo file, and creates an
    // empty one first when it cannot be opened.
    int OpenForTable(std::string_view tableName, bool shared, int& error,
                     Access access = Access::ReadWrite);
    // 11 when the entry is not in use, 8 when the file does not close.
    int Close(int memo);

    const MemoFileEntry* Entry(int memo) const;

    // The text of the field's block (empty for no block), without its end
    // bytes. 97: negative block, a block at or past the end of the file, or
    // no end mark within kMaxTextBlocks blocks; 83 when the block cannot be
    // reached; 9 without memory. A text may end without its mark at the end
    // of the file: other writers leave the last text that way.
    int LoadText(int memo, const char* field, std::string& text);
    // The raw picture record of the field's block (empty for no block):
    // 43 for a record cut short, 130 for data over 64000 bytes, else as
    // LoadText.
    int LoadPicture(int memo, const char* field, std::vector<uint8_t>& record);
    // Writes contents for the field, in place when the field has a block
    // whose old contents take at least as many blocks, otherwise appended
    // at the end; then the field's digits name the block. The old contents
    // are measured in the file, not in a cache, so a field stored without
    // being read first keeps its place the same way; a block the header
    // does not count as used, or old contents that cannot be measured, never
    // keep their place. Text gets its end
    // bytes. The header is read again first (43 when it cannot be), since
    // another station may have appended. On failure the field and the
    // header are unchanged.
    int WriteContents(int memo, char* field, const uint8_t* data, size_t length, bool text);

  private:
    MemoFileEntry* Get(int memo);
    int ReadNextFree(MemoFileEntry& e);
    // Blocks the field's current contents take, or 0 when they cannot be
    // measured (no block, damaged): such contents never keep their place.
    uint32_t StoredBlocks(MemoFileEntry& e, uint32_t block, bool text);
    int Append(MemoFileEntry& e, const std::vector<uint8_t>& bytes, uint32_t& block);

    FileSlots& slots_;
    std::array<MemoFileEntry, kMaxMemoFiles> entries_{};
};

}  // namespace vel::data
