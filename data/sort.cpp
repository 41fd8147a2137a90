#include "data/sort.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <sys/mman.h>

#include "data/ndx.h"
#include "data/progress.h"
#include "exec/errors.h"
#include "lang/collate.h"
#include "lang/overlay_format.h"

namespace vel::data {
namespace {

// The little-endian byte access of every file image of the system.
using overlay::Get16;
using overlay::Get32;
using overlay::Put32;

// Merge transfer buffers stay below this, whatever the work buffer's size.
constexpr uint32_t kTransferMaximum = 1u << 20;
// Pages written to an index in one transfer.
constexpr int kBatchPages = 256;
// Weights in a sort item's prefix.
constexpr int kPrefixWeights = 12;

std::unique_ptr<uint8_t[]> AllocateWork(Runtime& rt, const SortOptions& options, uint32_t* size) {
    // Large sizes step down by an eighth, so that a failing allocation does
    // not retry thousands of times.
    for (uint32_t s = options.bufferSize; s >= kWorkBufferMinimum;
         s -= s > 8 * kWorkBufferStep * 16 ? s / 8 / kWorkBufferStep * kWorkBufferStep
                                           : kWorkBufferStep) {
        if (options.canAllocate && !options.canAllocate(s)) continue;
        // Not cleared: the pages of a large buffer are only touched as the
        // entries fill them. One byte more: the collation may look one byte
        // past the last key.
        std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[s + 1]);
        if (p) {
            p[s] = 0;
            *size = s;
            // Large pages where the system gives them on asking: a large
            // buffer is then filled with a few dozen page faults, not ten
            // thousand.
            constexpr uintptr_t kLarge = uintptr_t(2) << 20;
            uintptr_t from = (reinterpret_cast<uintptr_t>(p.get()) + kLarge - 1) & ~(kLarge - 1);
            uintptr_t to = (reinterpret_cast<uintptr_t>(p.get()) + s) & ~(kLarge - 1);
            if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
            return p;
        }
    }
    RaiseError(rt, kErrNoMemory);
}

// A double as an unsigned number of the same order (negative zero is zero;
// NaNs go to the ends, so that the order is total).
uint64_t OrderedBits(double d) {
    if (d == 0) d = 0;
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return (b >> 63) ? ~b : b | (uint64_t(1) << 63);
}

// The collation's primary weights, and which bytes need more than their
// weight (a NUL ends the text, an expanding letter weighs as two), looked up
// without a call.
struct PrimaryWeights {
    uint8_t weight[256];
    uint8_t special[256];
};
const PrimaryWeights& Weights() {
    static const PrimaryWeights table = [] {
        PrimaryWeights w{};
        for (int c = 0; c < 256; ++c) {
            uint16_t weight = CollationWeight(uint8_t(c));
            w.weight[c] = uint8_t(weight);
            w.special[c] = c == 0 || (weight & 0x8000) ? 1 : 0;
        }
        return w;
    }();
    return table;
}

// Where an entry stands in the sort: the first weights of its key as
// numbers, so that most comparisons are two integer ones, and the entry's
// place in the buffer. Items of equal prefixes are compared whole.
struct SortItem {
    uint64_t high;
    uint32_t low;
    uint32_t entry;
};

// Where record number and key sit in an entry, and how keys order.
struct Layout {
    int entrySize, recordOffset, keyOffset, keyLength;
    SortKeyKind kind;
    // Collated keys: the parts compared one after the other, each in its direction.
    std::vector<SortSegment> segments;

    int Compare(const uint8_t* a, const uint8_t* b) const {
        int c = 0;
        if (kind == SortKeyKind::Double) {
            uint64_t x = OrderedBits(NumericKeyValue(a + keyOffset));
            uint64_t y = OrderedBits(NumericKeyValue(b + keyOffset));
            c = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            int at = keyOffset;
            for (const SortSegment& part : segments) {
                c = CollateCompare(reinterpret_cast<const char*>(a + at),
                                   reinterpret_cast<const char*>(b + at), part.length, false);
                if (part.descending) c = -c;
                if (c) break;
                at += part.length;
            }
        }
        if (c) return c;
        uint32_t ra = Get32(a + recordOffset), rb = Get32(b + recordOffset);
        return ra < rb ? -1 : (ra > rb ? 1 : 0);
    }

    // The prefix of an entry's item. Collated keys: the first weights of the
    // first part as the comparison meets them (an expanding letter gives its
    // own weight and that of "E"; nothing after a NUL), never more than the
    // part's length, so that a prefix that differs decides as the collation
    // does; turned for a descending part. Numbers: the whole order.
    void Prefix(const uint8_t* entry, SortItem& item) const {
        const uint8_t* k = entry + keyOffset;
        if (kind == SortKeyKind::Double) {
            item.high = OrderedBits(NumericKeyValue(k));
            item.low = 0;
            return;
        }
        const PrimaryWeights& weights = Weights();
        const SortSegment& part = segments.front();
        uint8_t w[kPrefixWeights] = {};
        const int limit = std::min(kPrefixWeights, part.length);
        uint8_t special = 0;
        for (int i = 0; i < limit; ++i) {
            w[i] = weights.weight[k[i]];
            special |= weights.special[k[i]];
        }
        if (special) {  // as the comparison meets them
            std::memset(w, 0, sizeof w);
            for (int i = 0, n = 0; i < part.length && n < limit && k[i]; ++i) {
                w[n++] = weights.weight[k[i]];
                if (weights.special[k[i]] && n < limit) w[n++] = 'E';
            }
        }
        if (part.descending)
            for (uint8_t& b : w) b = uint8_t(255 - b);
        uint64_t high;
        uint32_t low;
        std::memcpy(&high, w, 8);
        std::memcpy(&low, w + 8, 4);
        // The first weight is the most significant byte.
        if constexpr (std::endian::native == std::endian::little) {
            high = __builtin_bswap64(high);
            low = __builtin_bswap32(low);
        }
        item.high = high;
        item.low = low;
    }
};

// Introsort of the items: middle-of-three pivot, Hoare partition, the
// smaller part by recursion; insertion sort below 16, heap sort when the
// partitions go too deep. Every scan is bounded, so an order that is not
// consistent (an expanding letter at the end of a key) cannot run wild.
template <typename Less>
void SortItems(SortItem* a, ptrdiff_t n, const Less& less, int depth) {
    while (n > 16) {
        if (depth-- == 0) {
            std::make_heap(a, a + n, less);
            std::sort_heap(a, a + n, less);
            return;
        }
        ptrdiff_t mid = n / 2;
        if (less(a[mid], a[0])) std::swap(a[mid], a[0]);
        if (less(a[n - 1], a[mid])) {
            std::swap(a[n - 1], a[mid]);
            if (less(a[mid], a[0])) std::swap(a[mid], a[0]);
        }
        const SortItem pivot = a[mid];
        ptrdiff_t i = 0, j = n - 1;
        while (i <= j) {
            while (i < n && less(a[i], pivot)) ++i;
            while (j >= 0 && less(pivot, a[j])) --j;
            if (i <= j) std::swap(a[i++], a[j--]);
        }
        // [0, j] and [i, n) remain.
        if (j + 1 < n - i) {
            SortItems(a, j + 1, less, depth);
            a += i;
            n -= i;
        } else {
            SortItems(a + i, n - i, less, depth);
            n = j + 1;
        }
    }
    for (ptrdiff_t i = 1; i < n; ++i)
        for (ptrdiff_t j = i; j > 0 && less(a[j], a[j - 1]); --j) std::swap(a[j - 1], a[j]);
}

// The byte of an item's prefix at place d (0 the first weight).
inline unsigned PrefixByte(const SortItem& item, int d) {
    return d < 8 ? unsigned(item.high >> (56 - 8 * d)) & 255u
                 : unsigned(item.low >> (24 - 8 * (d - 8))) & 255u;
}

// In-place radix sort of the items by their prefixes from byte d on,
// bucket by bucket (the American flag sort); small buckets and those whose
// prefixes are equal throughout go to SortItems.
template <typename Less>
void RadixSortItems(SortItem* a, size_t n, int d, const Less& less, int depth) {
    while (n > 32 && d < kPrefixWeights) {
        size_t count[256] = {};
        for (size_t i = 0; i < n; ++i) ++count[PrefixByte(a[i], d)];
        if (count[PrefixByte(a[0], d)] == n) {  // one bucket: the next byte decides
            ++d;
            continue;
        }
        size_t next[256], end[256];
        for (size_t b = 0, at = 0; b < 256; ++b) {
            next[b] = at;
            at += count[b];
            end[b] = at;
        }
        for (unsigned b = 0; b < 256; ++b) {
            while (next[b] < end[b]) {
                SortItem item = a[next[b]];
                for (unsigned to = PrefixByte(item, d); to != b; to = PrefixByte(item, d))
                    std::swap(item, a[next[to]++]);
                a[next[b]++] = item;
            }
        }
        for (size_t b = 0, at = 0; b < 256; at += count[b++])
            if (count[b] > 1) RadixSortItems(a + at, count[b], d + 1, less, depth);
        return;
    }
    SortItems(a, ptrdiff_t(n), less, depth);
}

// Owns the temporary files of one sort: whatever happens, every file it
// created is closed and deleted when it goes.
class RunFiles {
  public:
    RunFiles(Runtime& rt, FileSlots& slots) : rt_(rt), slots_(slots) {}
    ~RunFiles() {
        for (int s : open_) slots_.Close(s);
        for (const std::string& n : names_) DeleteFile(n);
        slots_.SetBufferSize(bufferSize_);
    }
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;

    // Slots with a transfer buffer of `share` bytes, none under 2048.
    int Create(const std::string& name, uint32_t share) {
        int s = slots_.Create(name);
        if (s < 0) RaiseError(rt_, slots_.LastError());
        names_.push_back(name);
        return Track(s, share, kWriteBuffering);
    }
    int Open(const std::string& name, uint32_t share) {
        int s = slots_.Open(name, Access::Read);
        if (s < 0) {
            ShowFileError(rt_, slots_.LastError(), name);
            RaiseError(rt_, kErrOther);
        }
        return Track(s, share, kReadBuffering);
    }
    void Close(int slot) {
        open_.erase(std::find(open_.begin(), open_.end(), slot));
        if (int e = slots_.Close(slot)) RaiseError(rt_, e);
    }
    void Remove(const std::string& name) {
        names_.erase(std::find(names_.begin(), names_.end(), name));
        DeleteFile(name);
    }
    void Write(int slot, const uint8_t* entry, int size) {
        if (slots_.Write(slot, entry, size_t(size)) != size) RaiseError(rt_, slots_.LastError());
    }
    // False at the end of the file.
    bool Read(int slot, uint8_t* entry, int size) {
        int64_t got = slots_.Read(slot, entry, size_t(size));
        if (got == size) return true;
        if (got != 0) RaiseError(rt_, slots_.LastError());
        return false;
    }

  private:
    int Track(int slot, uint32_t share, uint16_t buffering) {
        open_.push_back(slot);
        share = std::min(share, kTransferMaximum);
        if (share >= kWorkBufferMinimum) {
            slots_.SetBufferSize(share);
            if (int e = slots_.SetBuffering(slot, buffering)) RaiseError(rt_, e);
        }
        return slot;
    }

    Runtime& rt_;
    FileSlots& slots_;
    uint32_t bufferSize_ = slots_.BufferSize();
    std::vector<int> open_;
    std::vector<std::string> names_;
};

using EntrySink = std::function<void(const uint8_t* entry)>;

// The work buffer, the runs written from it and their merge. The buffer
// holds the items at its start and the entries behind them: an entry costs
// its size plus an item's.
class Sorter {
  public:
    Sorter(Runtime& rt, FileSlots& slots, const SortOptions& options, const Layout& layout)
        : options_(options), l_(layout), files_(rt, slots) {
        buffer_ = AllocateWork(rt, options, &size_);
        perRun_ = size_ / uint32_t(l_.entrySize + int(sizeof(SortItem)));
        if (perRun_ == 0) RaiseError(rt, kErrNoMemory);
        items_ = reinterpret_cast<SortItem*>(buffer_.get());
        entries_ = buffer_.get() + size_t(perRun_) * sizeof(SortItem);
        if (!options.progressTitle.empty()) {
            expectedRuns_ =
                std::max<long>(1, (long(options.expectedEntries) + perRun_ - 1) / perRun_);
            progress_.emplace(rt, options.progressTitle, Range());
        }
    }

    // The whole range shown: the work after the sort is done too.
    void Done() {
        if (progress_) progress_->Show(Range());
    }

    // Two steps per run (written, merged) and a tenth of that for the work
    // after the sort.
    long Range() const { return 2 * expectedRuns_ + (2 * expectedRuns_ + 9) / 10; }

    void Add(uint32_t record, const std::string& key) {
        if (count_ == perRun_) WriteRun();
        uint8_t* e = EntryAt(count_);
        std::memset(e, 0, size_t(l_.keyOffset));
        Put32(e + l_.recordOffset, record);
        size_t n = std::min(key.size(), size_t(l_.keyLength));
        std::memcpy(e + l_.keyOffset, key.data(), n);
        std::memset(e + l_.keyOffset + n, 0, size_t(l_.keyLength) - n);
        SortItem& item = items_[count_];
        l_.Prefix(e, item);
        item.entry = count_++;
    }

    void Finish(const EntrySink& out) {
        if (runs_.empty()) {
            SortBuffer();
            Advance();
            for (uint32_t i = 0; i < count_; ++i) {
                // The entries are met in key order, scattered over the buffer.
                if (i + 8 < count_) __builtin_prefetch(EntryAt(items_[i + 8].entry));
                out(EntryAt(items_[i].entry));
            }
            return;
        }
        WriteRun();
        buffer_.reset();  // the merge's transfer buffers take its place
        Merge();
        if (progress_) progress_->Show(2 * expectedRuns_);
        const std::string& name = runs_.front();
        int in = files_.Open(name, size_);
        std::vector<uint8_t> e(size_t(l_.entrySize));
        while (files_.Read(in, e.data(), l_.entrySize)) out(e.data());
        files_.Close(in);
        files_.Remove(name);
    }

  private:
    uint8_t* EntryAt(uint32_t i) { return entries_ + size_t(i) * size_t(l_.entrySize); }

    void SortBuffer() {
        auto less = [this](const SortItem& a, const SortItem& b) {
            if (a.high != b.high) return a.high < b.high;
            if (a.low != b.low) return a.low < b.low;
            return a.entry != b.entry && l_.Compare(EntryAt(a.entry), EntryAt(b.entry)) < 0;
        };
        int depth = 0;
        for (uint32_t n = count_; n > 1; n >>= 1) depth += 2;
        RadixSortItems(items_, count_, 0, less, depth);
    }

    void WriteRun() {
        SortBuffer();
        std::string name = RunFileName(options_, "t1$", int(runs_.size()) + 1);
        int out = files_.Create(name, size_);
        for (uint32_t i = 0; i < count_; ++i)
            files_.Write(out, EntryAt(items_[i].entry), l_.entrySize);
        files_.Close(out);
        runs_.push_back(name);
        count_ = 0;
        Advance();
    }

    void Advance() {
        if (progress_) progress_->Advance();
    }

    // Groups of four into the other generation until one run remains; the
    // last pass writes "ot$".
    void Merge() {
        std::string to = "t2$", other = "t1$";
        while (runs_.size() > 1) {
            bool last = runs_.size() <= size_t(kMergeWays);
            std::vector<std::string> next;
            for (size_t g = 0; g < runs_.size(); g += kMergeWays) {
                std::string out = last ? RunFileName(options_, "ot$", 1)
                                       : RunFileName(options_, to, int(next.size()) + 1);
                size_t end = std::min(runs_.size(), g + kMergeWays);
                MergeGroup(
                    std::vector<std::string>(runs_.begin() + long(g), runs_.begin() + long(end)),
                    out);
                Advance();
                next.push_back(out);
            }
            runs_ = std::move(next);
            std::swap(to, other);
        }
    }

    void MergeGroup(const std::vector<std::string>& inputs, const std::string& output) {
        uint32_t share = size_ / uint32_t(inputs.size() + 1) / kWorkBufferStep * kWorkBufferStep;
        int out = files_.Create(output, share);
        struct Head {
            int slot;
            std::vector<uint8_t> entry;
        };
        std::vector<Head> heads;
        for (const std::string& n : inputs) {
            // One zero byte behind the entry, for the collation's look-ahead.
            heads.push_back(
                {files_.Open(n, share), std::vector<uint8_t>(size_t(l_.entrySize) + 1)});
        }
        std::vector<Head*> order;
        for (Head& h : heads)
            if (files_.Read(h.slot, h.entry.data(), l_.entrySize)) order.push_back(&h);
        auto less = [&](const Head* a, const Head* b) {
            return l_.Compare(a->entry.data(), b->entry.data()) < 0;
        };
        std::sort(order.begin(), order.end(), less);
        while (!order.empty()) {
            Head* h = order.front();
            files_.Write(out, h->entry.data(), l_.entrySize);
            if (!files_.Read(h->slot, h->entry.data(), l_.entrySize)) {
                order.erase(order.begin());
                continue;
            }
            for (size_t i = 1; i < order.size() && less(order[i], order[i - 1]); ++i)
                std::swap(order[i], order[i - 1]);
        }
        for (size_t i = 0; i < heads.size(); ++i) {
            files_.Close(heads[i].slot);
            files_.Remove(inputs[i]);
        }
        files_.Close(out);
    }

    // Declared first: it closes after the run files are gone.
    std::optional<ProgressDialog> progress_;
    long expectedRuns_ = 1;
    const SortOptions& options_;
    Layout l_;
    RunFiles files_;
    std::unique_ptr<uint8_t[]> buffer_;
    SortItem* items_ = nullptr;
    uint8_t* entries_ = nullptr;
    uint32_t size_ = 0, perRun_ = 0, count_ = 0;
    std::vector<std::string> runs_;
};

void Drain(Sorter& sorter, const SortSource& source, const EntrySink& out) {
    uint32_t record = 0;
    std::string key;
    while (source(record, key)) sorter.Add(record, key);
    sorter.Finish(out);
}

// Writes the tree pages of an index from its entries in key order. Pages
// follow each other in the file (leaves from page 1, each inner level
// behind the one below), so they are gathered and written many at a time.
class TreeWriter {
  public:
    TreeWriter(Runtime& rt, PageFile& file, const uint8_t* header)
        : rt_(rt),
          file_(file),
          keyLength_(Get16(header + 12)),
          perPage_(Get16(header + 14)),
          entrySize_(Get16(header + 18)),
          batch_(size_t(kBatchPages) * kPageSize) {
        page_ = batch_.data();
        std::memset(page_, 0, kPageSize);
    }

    // A sort entry: record number and key.
    void Add(const uint8_t* entry) {
        if (count_ == perPage_) WriteLeaf();
        std::memcpy(EntryAt(count_++) + 4, entry, size_t(4 + keyLength_));
    }

    void Finish() {
        if (count_ == 0 && level_.empty()) return;  // the empty root stays
        WriteLeaf();
        const size_t k = size_t(perPage_);
        while (level_.size() > 1) {
            std::vector<Child> up;
            for (size_t i = 0, n = level_.size(); i < n;) {
                size_t left = n - i;
                size_t take = left <= k + 1 ? left : (left < 2 * k ? left / 2 + 1 : k + 1);
                if (left - take == 1 && take > 2) --take;
                Put32(page_, uint32_t(take - 1));
                for (size_t j = 0; j < take; ++j) {
                    uint8_t* e = EntryAt(int(j));
                    Put32(e, level_[i + j].page);
                    if (j + 1 < take)
                        std::memcpy(e + 8, level_[i + j].largest.data(), size_t(keyLength_));
                }
                up.push_back({next_, level_[i + take - 1].largest});
                Put(next_++);
                i += take;
            }
            level_ = std::move(up);
        }
        Flush();
        uint8_t head[8];
        Put32(head, level_.front().page);
        Put32(head + 4, next_);
        if (int e = file_.WriteBytes(0, head, 8)) RaiseError(rt_, e);
    }

  private:
    struct Child {
        uint32_t page;
        std::string largest;  // the largest key of its subtree
    };

    uint8_t* EntryAt(int i) { return page_ + 4 + i * entrySize_; }
    // Page n is the one built in page_; the next one is built behind it.
    void Put(uint32_t n) {
        if (pending_ == 0) first_ = n;
        if (++pending_ == kBatchPages) Flush();
        page_ = batch_.data() + size_t(pending_) * kPageSize;
        std::memset(page_, 0, kPageSize);
    }
    void Flush() {
        if (pending_ == 0) return;
        if (int e = file_.WriteBytes(uint64_t(first_) * kPageSize, batch_.data(),
                                     size_t(pending_) * kPageSize))
            RaiseError(rt_, e);
        pending_ = 0;
    }
    void WriteLeaf() {
        Put32(page_, uint32_t(count_));
        const char* largest = reinterpret_cast<const char*>(EntryAt(count_ - 1) + 8);
        level_.push_back({next_, std::string(largest, size_t(keyLength_))});
        Put(next_++);
        count_ = 0;
    }

    Runtime& rt_;
    PageFile& file_;
    int keyLength_, perPage_, entrySize_;
    std::vector<uint8_t> batch_;
    uint8_t* page_;  // the page being built, in the batch
    int pending_ = 0;
    uint32_t first_ = 0;
    int count_ = 0;
    uint32_t next_ = 1;
    std::vector<Child> level_;
};

}  // namespace

std::string RunFileName(const SortOptions& options, std::string_view stem, int n) {
    char name[32];
    if (options.station >= 0)
        std::snprintf(name, sizeof name, "%03d%.*s.%03d", options.station, int(stem.size()),
                      stem.data(), n);
    else
        std::snprintf(name, sizeof name, "%.*s.%03d", int(stem.size()), stem.data(), n);
    if (options.workDirectory.empty()) return name;
    return (std::filesystem::path(options.workDirectory) / name).string();
}

uint32_t WorkBufferSize(Runtime& rt, const SortOptions& options) {
    uint32_t size = 0;
    AllocateWork(rt, options, &size);
    return size;
}

std::string SortFieldKey(std::string_view raw, bool numeric) {
    std::string k(raw);
    size_t minus = numeric ? k.find('-') : std::string::npos;
    if (minus == std::string::npos) return k;
    // Below the marker, larger magnitudes must come first.
    k[minus] = '\x1F';
    for (size_t i = minus + 1; i < k.size(); ++i)
        if (k[i] >= '0' && k[i] <= '9') k[i] = char('9' - (k[i] - '0'));
    return k;
}

int SortKeyLength(int totalWidth) {
    return (totalWidth + 2) & ~1;
}

void SortRecords(Runtime& rt, FileSlots& slots, const SortOptions& options, int keyLength,
                 bool descending, const SortSource& source, const RecordSink& sink) {
    const SortSegment whole{keyLength, descending};
    SortRecords(rt, slots, options, keyLength, std::span(&whole, 1), source, sink);
}

void SortRecords(Runtime& rt, FileSlots& slots, const SortOptions& options, int keyLength,
                 std::span<const SortSegment> segments, const SortSource& source,
                 const RecordSink& sink) {
    Layout l{4 + keyLength,
             0,
             4,
             keyLength,
             SortKeyKind::Collated,
             std::vector<SortSegment>(segments.begin(), segments.end())};
    Sorter sorter(rt, slots, options, l);
    Drain(sorter, source, [&](const uint8_t* e) { sink(Get32(e)); });
    sorter.Done();
}

void BuildNdx(Runtime& rt, FileSlots& slots, const SortOptions& options, PageFile& file,
              const SortSource& source) {
    std::array<uint8_t, kPageSize> header{};
    if (int e = file.ReadPage(0, header.data())) RaiseError(rt, e);
    int keyLength = Get16(&header[12]);
    auto kind = Get16(&header[16]) == 1 ? SortKeyKind::Double : SortKeyKind::Collated;
    // The record number and key of an index-page entry; the left page, 0 in
    // a leaf, is the tree writer's.
    Layout l{4 + keyLength, 0, 4, keyLength, kind, {{keyLength, false}}};
    Sorter sorter(rt, slots, options, l);
    TreeWriter tree(rt, file, header.data());
    Drain(sorter, source, [&](const uint8_t* e) { tree.Add(e); });
    tree.Finish();
    sorter.Done();
}

}  // namespace vel::data
