#include "data/memo_file.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace vel::data {

namespace {

uint16_t Word(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
uint32_t Long(const uint8_t* p) {
    return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24;
}

int64_t BlockOffset(uint32_t block) {
    return int64_t(block) * kMemoBlockSize;
}

}  // namespace

// ---------------------------------------------------------------------------
// The block number in the record

int ParseMemoBlock(const char* field, uint32_t& block) {
    int i = 0;
    while (i < kMemoFieldWidth && field[i] == ' ') ++i;
    bool negative = false;
    if (i < kMemoFieldWidth && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
    uint64_t value = 0;
    for (; i < kMemoFieldWidth && std::isdigit(uint8_t(field[i])); ++i)
        value = value * 10 + uint64_t(field[i] - '0');
    // Ten digits can exceed 32 bits; such a number names no block we could reach.
    if ((negative && value != 0) || value > UINT32_MAX) return kErrBadMemo;
    block = uint32_t(value);
    return 0;
}

void FormatMemoBlock(uint32_t block, char* field) {
    std::memset(field, ' ', kMemoFieldWidth);
    for (int i = kMemoFieldWidth - 1; block != 0 && i >= 0; --i, block /= 10)
        field[i] = char('0' + block % 10);
}

uint32_t BlocksFor(size_t length, bool text) {
    size_t bytes = length + (text ? kMemoEndBytes : 0);
    // Even empty contents take their block, so the next append moves on.
    return uint32_t(std::max<size_t>(1, (bytes + kMemoBlockSize - 1) / kMemoBlockSize));
}

std::string MemoFileName(std::string_view tableName) {
    size_t sep = tableName.find_last_of("/\\:");
    size_t start = sep == std::string_view::npos ? 0 : sep + 1;
    size_t dot = tableName.rfind('.');
    bool hasExtension = dot != std::string_view::npos && dot >= start;
    std::string_view base = hasExtension ? tableName.substr(0, dot) : tableName;
    bool lower = false;
    if (hasExtension) {
        std::string_view ext = tableName.substr(dot + 1);
        lower = !ext.empty() && std::none_of(ext.begin(), ext.end(),
                                             [](char c) { return std::isupper(uint8_t(c)); });
    }
    return std::string(base) + (lower ? ".dbt" : ".DBT");
}

// ---------------------------------------------------------------------------
// The memo file table

MemoFiles::~MemoFiles() {
    for (int i = 0; i < kMaxMemoFiles; ++i)
        if (entries_[i].use != MemoUse::Free) Close(i);
}

MemoFileEntry* MemoFiles::Get(int memo) {
    if (memo < 0 || memo >= kMaxMemoFiles || entries_[memo].use == MemoUse::Free) return nullptr;
    return &entries_[memo];
}

const MemoFileEntry* MemoFiles::Entry(int memo) const {
    return const_cast<MemoFiles*>(this)->Get(memo);
}

int MemoFiles::ReadNextFree(MemoFileEntry& e) {
    uint8_t header[4];
    if (slots_.ReadAt(e.slot, 0, header, sizeof header) != 0) return kErrHeaderUnreadable;
    e.nextFree = Long(header);
    return 0;
}

int MemoFiles::Open(std::string_view name, bool shared, int& error, Access access) {
    auto free = std::find_if(entries_.begin(), entries_.end(),
                             [](const MemoFileEntry& e) { return e.use == MemoUse::Free; });
    if (free == entries_.end()) {
        error = kErrTooManyFiles;
        return -1;
    }
    int slot = slots_.Open(name, access, shared ? kSlotShared : 0);
    if (slot < 0) {
        error = slots_.LastError();
        return -1;
    }
    MemoFileEntry e{slot, shared ? MemoUse::Shared : MemoUse::Exclusive, 0};
    if ((error = ReadNextFree(e)) != 0) {
        slots_.Close(slot);
        return -1;
    }
    *free = e;
    return int(free - entries_.begin());
}

int MemoFiles::Create(std::string_view name) {
    int slot = slots_.Create(name);
    if (slot < 0) return slots_.LastError();
    uint8_t empty[kMemoBlockSize + 1] = {1};
    empty[kMemoBlockSize] = kMemoEnd;
    int result = slots_.WriteAt(slot, 0, empty, sizeof empty);
    int closed = slots_.Close(slot);
    return result != 0 ? result : closed;
}

int MemoFiles::OpenForTable(std::string_view tableName, bool shared, int& error, Access access) {
    std::string name = MemoFileName(tableName);
    int memo = Open(name, shared, error, access);
    // Only a missing file is replaced by an empty one: a file another
    // station holds (29) or a damaged header must not be truncated.
    if (memo >= 0 || error != kErrFileNotFound) return memo;
    if ((error = Create(name)) != 0) return -1;
    return Open(name, shared, error, access);
}

int MemoFiles::Close(int memo) {
    MemoFileEntry* e = Get(memo);
    if (!e) return kErrNotInUse;
    int result = slots_.Close(e->slot);
    *e = MemoFileEntry{};
    return result != 0 ? kErrCloseFailed : 0;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// The text at the block: pieces of 512 bytes until one holds the end mark
// or comes back short. 97 when ten pieces hold no mark.
int ReadText(FileSlots& slots, int slot, uint32_t block, std::string& text) {
    int64_t size = slots.Size(slot);
    if (size < 0) return slots.LastError();
    if (BlockOffset(block) >= size) return kErrBadMemo;
    if (slots.Seek(slot, BlockOffset(block), 0) != BlockOffset(block)) return kErrSeek;
    std::string result;
    char piece[kMemoBlockSize];
    for (int i = 0; i < kMaxTextBlocks; ++i) {
        int64_t n = slots.Read(slot, piece, sizeof piece);
        if (n < int64_t(sizeof piece) && slots.LastError() != kErrEndOfFile)
            return slots.LastError();
        const char* end = static_cast<const char*>(std::memchr(piece, kMemoEnd, size_t(n)));
        result.append(piece, end ? size_t(end - piece) : size_t(n));
        if (end || n < int64_t(sizeof piece)) {
            text.swap(result);
            return 0;
        }
    }
    return kErrBadMemo;
}

// The length of the picture record at the block.
int PictureLength(FileSlots& slots, int slot, uint32_t block, size_t& length) {
    int64_t size = slots.Size(slot);
    if (size < 0) return slots.LastError();
    if (BlockOffset(block) >= size) return kErrBadMemo;
    uint8_t head[kBitmapDescriptionSize];
    if (slots.ReadAt(slot, BlockOffset(block), head, sizeof head) != 0) return kErrHeaderUnreadable;
    uint64_t data, header;
    if (Word(head + 2) != 0) {
        header = kPictureHeaderSize;
        data = Long(head + 4);
    } else {
        // A bare bitmap: its description gives rows x bytes per row x planes.
        header = kBitmapDescriptionSize;
        data = uint64_t(Word(head + 4)) * Word(head + 6) * std::max<uint8_t>(1, head[8]);
    }
    if (data > kMaxPictureData) return kErrPictureTooLarge;
    length = size_t(header + data);
    return 0;
}

// The picture record at the block, raw.
int ReadPicture(FileSlots& slots, int slot, uint32_t block, std::vector<uint8_t>& record) {
    size_t length;
    if (int error = PictureLength(slots, slot, block, length)) return error;
    std::vector<uint8_t> bytes(length);
    if (slots.ReadAt(slot, BlockOffset(block), bytes.data(), length) != 0)
        return kErrHeaderUnreadable;
    record.swap(bytes);
    return 0;
}

// What both loads do around their reading: no block gives empty contents,
// and the contents change only when the read succeeds.
template <class Contents>
int LoadBlock(FileSlots& slots, const MemoFileEntry* e, const char* field, Contents& out,
              int (*read)(FileSlots&, int, uint32_t, Contents&)) {
    if (!e) return kErrNotInUse;
    uint32_t block;
    if (int error = ParseMemoBlock(field, block)) return error;
    try {
        if (block == 0) {
            out.clear();
            return 0;
        }
        return read(slots, e->slot, block, out);
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace

int MemoFiles::LoadText(int memo, const char* field, std::string& text) {
    return LoadBlock(slots_, Get(memo), field, text, ReadText);
}

int MemoFiles::LoadPicture(int memo, const char* field, std::vector<uint8_t>& record) {
    return LoadBlock(slots_, Get(memo), field, record, ReadPicture);
}

// ---------------------------------------------------------------------------
// Writing

uint32_t MemoFiles::StoredBlocks(MemoFileEntry& e, uint32_t block, bool text) {
    if (block == 0) return 0;
    if (text) {
        std::string old;
        return ReadText(slots_, e.slot, block, old) == 0 ? BlocksFor(old.size(), true) : 0;
    }
    size_t length;
    return PictureLength(slots_, e.slot, block, length) == 0 ? BlocksFor(length, false) : 0;
}

int MemoFiles::Append(MemoFileEntry& e, const std::vector<uint8_t>& bytes, uint32_t& block) {
    int64_t size = slots_.Size(e.slot);
    if (size < 0) return slots_.LastError();
    // A next free block of 0 (a damaged header) must not let the contents
    // overwrite the header.
    uint32_t start = std::max<uint32_t>(1, e.nextFree);
    // Bytes behind the next free block that are not just the 0x1A of a new
    // file belong to someone: start at the first block boundary after them.
    if (size > BlockOffset(start) + 1)
        start = uint32_t((size + kMemoBlockSize - 1) / kMemoBlockSize);
    int64_t at = BlockOffset(start);
    if (size < at) {
        int64_t gap = at - size;
        if (gap > kMaxMemoGap) return kErrBadMemo;
        std::vector<uint8_t> zeros(size_t(gap), 0);
        if (int error = slots_.WriteAt(e.slot, size, zeros.data(), zeros.size())) return error;
    }
    if (int error = slots_.WriteAt(e.slot, at, bytes.data(), bytes.size())) return error;
    uint32_t next = start + uint32_t((bytes.size() + kMemoBlockSize - 1) / kMemoBlockSize);
    next = std::max(next, start + 1);
    uint8_t header[4] = {uint8_t(next), uint8_t(next >> 8), uint8_t(next >> 16),
                         uint8_t(next >> 24)};
    if (int error = slots_.WriteAt(e.slot, 0, header, sizeof header)) return error;
    e.nextFree = next;
    block = start;
    return 0;
}

int MemoFiles::WriteContents(int memo, char* field, const uint8_t* data, size_t length, bool text) {
    MemoFileEntry* e = Get(memo);
    if (!e) return kErrNotInUse;
    try {
        if (ReadNextFree(*e) != 0) return kErrHeaderUnreadable;
        std::vector<uint8_t> bytes(data, data + length);
        if (text) bytes.insert(bytes.end(), kMemoEndBytes, kMemoEnd);
        // A field that names no readable block, or one the header does not
        // count as used, has nothing to keep: its contents go to the end.
        uint32_t old = 0;
        if (ParseMemoBlock(field, old) != 0 || old >= e->nextFree) old = 0;
        if (old != 0 && BlocksFor(length, text) <= StoredBlocks(*e, old, text))
            return slots_.WriteAt(e->slot, BlockOffset(old), bytes.data(), bytes.size());
        uint32_t block;
        if (int error = Append(*e, bytes, block)) return error;
        FormatMemoBlock(block, field);
        return 0;
    } catch (const std::bad_alloc&) {
        return kErrNoMemory;
    }
}

}  // namespace vel::data
