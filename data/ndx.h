// NDX index files: a B-tree of 512-byte pages ordering a table's records by
// a key. This is the file level: header, pages, key forms and comparison,
// search, stepping, insertion and deletion, the per-level page cache and the
// change counter of shared indexes. Evaluating key expressions and FOR
// conditions, the field lists and the index list of a work area sit above it.
//
// Layout (little-endian). Page 0 is the header: root page (0), page count,
// the next page number to use (4), change counter (10), key length (12), keys
// per page (14), key type 0 character / 1 numeric and date (16), entry size
// (18), flags (23: bit 0 unique, bit 4 FOR text at 160, bit 5 option flag),
// key expression text (24, NUL-terminated). A tree page holds its entry
// count (only the low byte is kept current) and the entries: left page,
// record number, key. Inner pages have n keyed entries, each pointing to a
// child whose largest key it carries, and a final pointer behind them; a
// page whose first left page is 0 is a leaf.
//
// Our own files use entry size = key length + 8 and 504 / entry size keys per
// page; other programs round the entry size up to 4 and allow 508 / entry
// size. Entry size and keys per page are always taken from the header, so
// both kinds are read and kept current in their own layout. Bytes after the
// used part of their header and pages are leftovers: nothing reads them.
//
// Choices of this implementation:
// - Splits: a full leaf keeps n / 2 of its entries (one more when n is odd
//   and the new entry goes to the upper half) and takes the new entry when it
//   belongs there; a full inner page keeps the first half of its children,
//   (entries + 1) / 2 of them, the last one as its final pointer, whose key
//   goes up. A new sibling is the next page of the file; a new root follows it.
// - Separators (keys of inner entries) carry record number 0, as in the
//   files of other programs, whose readers take a separator with a record
//   for an entry; separators are never compared by record.
// - Deleting: an emptied page is unlinked (its number is not reused); a root
//   left with one child hands the root over to it, so an empty root page
//   always means an empty index; afterwards the index stands on the first
//   entry not less than the deleted key.
// - The variant flag of the INDEX statement (header bit 5) is only stored
//   and read back (OptionFlag), for REINDEX to keep; which clause sets it is
//   the compiler's choice.
// - A damaged header (a file shorter than a page, a key length of 0, entries
//   that do not fit the page, a root outside the file, a key expression
//   without its NUL) is error 92, as a damaged tree is.
// - Writes: see Commit; a change is in the file when the operation returns,
//   so no page is ever left changed in the cache.
//
// Statuses (returned, as the navigation layer treats them): 0 found or
// positioned, 85 not found or empty, 39 past the last key, 40 before the
// first, 31 record not met, 101 entry to delete missing. Errors (raised):
// 80 key type, 92 damaged index (bad header, a page pointer outside the file
// or 0, a count over the page), 43 an empty page below the root, 104 a record
// number of 0, 31 / 62 when a page cannot be reached for reading / writing,
// the file layer's error for other transfer failures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/page_file.h"

namespace vel {
struct Runtime;
}

namespace vel::data {

inline constexpr int kNdxMaxDepth = 32;
inline constexpr int kNdxMaxExpression = 128;  // key expression text, NUL included
inline constexpr int kNdxForOffset = 160;

enum class NdxKeyType : uint8_t { Character = 0, Numeric = 1 };

// What creating an index writes into its header.
struct NdxLayout {
    NdxKeyType type = NdxKeyType::Character;
    int keyLength = 0;  // character: the value's length (rounded up to even here)
    std::string expression;
    std::string forText;  // empty: no FOR condition
    bool unique = false;
    bool optionFlag = false;  // the INDEX statement's variant flag 2 (header bit 5)
};

// Writes header and empty root page (1024 bytes). 92 for an expression that
// is empty or of 128 characters or more, a FOR text that does not fit the
// header, or a key too long for one entry per page.
void CreateNdx(Runtime& rt, PageFile& file, const NdxLayout& layout);

// Key forms. A character key is the value's text, cut or padded with spaces
// to the key length; a logical value gives "Y" or "N"; a numeric key is the
// value as a little-endian double.
std::string CharacterKey(std::string_view text, int keyLength);
std::string NumericKey(double value);
double NumericKeyValue(const uint8_t* key);

// Date keys. We store a date as its day number (1 January 1 = day 1, no
// century exception). Other programs' date indexes hold Julian day numbers
// (1997-09-09 = 2450701). The two ranges cannot meet: day numbers of the
// years 100 to 3027 stay below 1 106 000, Julian day numbers of the years
// after 1 AD are above 1 721 400; a key of 1 500 000 or more is Julian. The
// conversion goes through the calendar date (Gregorian for Julian day
// numbers), so it holds for every date. The blank date is 0 in both forms.
enum class NdxDateForm : uint8_t { DayNumber, Julian };
inline constexpr double kJulianFloor = 1.5e6;
double JulianFromDayNumber(int32_t day);
int32_t DayNumberFromJulian(double julian);

// What keeps a shared index's tree still while one operation reads or
// changes it (the locking layer's read lock).
class IndexHold {
  public:
    virtual ~IndexHold() = default;
    virtual void Begin() = 0;
    virtual void End() = 0;
};

class NdxIndex {
  public:
    enum class At : uint8_t { BeforeFirst, Entry, AfterLast };

    // Reads and checks the header (80 for a key type other than 0 and 1, 92
    // for a header that does not describe a tree).
    NdxIndex(Runtime& rt, std::unique_ptr<PageFile> file);
    ~NdxIndex();
    NdxIndex(const NdxIndex&) = delete;
    NdxIndex& operator=(const NdxIndex&) = delete;

    // Header facts.
    NdxKeyType KeyType() const { return keyType_; }
    int KeyLength() const { return keyLength_; }
    int EntrySize() const { return entrySize_; }
    int KeysPerPage() const { return keysPerPage_; }
    bool Unique() const { return unique_; }
    bool OptionFlag() const { return (flags_ & 0x20) != 0; }
    const std::string& Expression() const { return expression_; }
    const std::string& ForText() const { return forText_; }
    uint32_t RootPage() const { return root_; }
    uint32_t PageCount() const { return pageCount_; }
    uint16_t ChangeCounter() const { return counter_; }

    // The file under the index, for writing a whole tree at once (index
    // building); Reload then reads the header again and drops the cache.
    PageFile& Pages() { return *file_; }
    void Reload();

    // Shared tables' indexes re-read the change counter before each operation
    // and write it after each change.
    // The hold (which must outlive the index) brackets every operation.
    void SetShared(bool shared, IndexHold* hold = nullptr) {
        shared_ = shared;
        hold_ = shared ? hold : nullptr;
    }
    bool Shared() const { return shared_; }

    // The key expression gives dates: decides from the keys whether they are
    // Julian day numbers (an empty index keeps our day numbers). Leaves the
    // index before the first key.
    void UseDateKeys();
    NdxDateForm DateForm() const { return dateForm_; }
    // A date (day number, 0 = blank) as a key of this index.
    std::string DateKey(int32_t day) const;

    // Navigation. Seek: the first entry not less than the key, which may be
    // shorter than the key length (character keys compare over its length);
    // 0 when equal, else 85 with *nextRecord the entry's record or 0.
    int First();
    int Last();
    int Next();
    int Previous();
    int Seek(std::string_view key, uint32_t* nextRecord = nullptr);
    int PositionOnRecord(std::string_view key, uint32_t record);

    // Changes. Insert returns false when the entry is not added (the same key
    // and record is there, or any equal key of a unique index); the index is
    // then on that entry, else on the new one. Delete: 0 or 101.
    bool Insert(std::string_view key, uint32_t record);
    int Delete(std::string_view key, uint32_t record);
    bool Replace(std::string_view oldKey, std::string_view newKey, uint32_t record);

    // Where the index stands.
    At Position() const { return at_; }
    uint32_t Record() const { return at_ == At::Entry ? record_ : 0; }
    const std::string& Key() const { return key_; }
    // The number of entries before the current one plus 1 (0 when not on one).
    uint32_t Ordinal();

    // Compares a stored key with a searched one over the searched length
    // (never more than the key length): -1, 0 or 1.
    int Compare(const uint8_t* stored, std::string_view searched) const;

  private:
    using Page = std::array<uint8_t, kPageSize>;
    struct Level {
        uint32_t page = 0;
        int pos = 0;  // entry; in inner pages n is the final pointer
        std::unique_ptr<Page> buf;
        bool loaded = false;
    };
    struct Pending;
    struct Change;
    struct Unplaced;
    struct Holding;

    void ReadHeader();
    void Refresh(bool movement);
    void DropCache();
    void Check(int error, bool writing);
    void ReadChecked(uint32_t n, Page& into);
    Page& Load(int level, uint32_t page);
    int Count(const Page& p) const { return p[0]; }
    const uint8_t* EntryAt(const Page& p, int i) const { return p.data() + 4 + i * entrySize_; }
    uint8_t* EntryAt(Page& p, int i) { return p.data() + 4 + i * entrySize_; }
    uint32_t Child(const Page& p, int i) const;
    bool IsLeaf(const Page& p, int level) const;
    int LowerBound(const Page& p, std::string_view key) const;
    void SetCurrent(const Page& p, int i);
    int DescendFirst(int level, uint32_t page);
    int DescendLast(int level, uint32_t page);
    int SeekIn(std::string_view key, uint32_t* nextRecord);
    int NextIn();
    int PreviousIn();
    int PositionIn(std::string_view key, uint32_t record);
    std::string FullKey(std::string_view key) const;
    void Commit(Change& change);

    Runtime& rt_;
    std::unique_ptr<PageFile> file_;
    Page header_{};
    NdxKeyType keyType_ = NdxKeyType::Character;
    int keyLength_ = 0, entrySize_ = 0, keysPerPage_ = 0;
    uint8_t flags_ = 0;
    bool unique_ = false;
    bool shared_ = false;
    IndexHold* hold_ = nullptr;
    std::string expression_, forText_;
    uint32_t root_ = 1, pageCount_ = 2;
    uint16_t counter_ = 0;
    int64_t fileSize_ = 0;
    NdxDateForm dateForm_ = NdxDateForm::DayNumber;

    std::array<Level, kNdxMaxDepth> path_;
    int depth_ = 0;  // levels of the current path (root at 0, leaf at depth_ - 1)
    At at_ = At::BeforeFirst;
    std::string key_;
    uint32_t record_ = 0;
};

}  // namespace vel::data
