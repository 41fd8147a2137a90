#include "data/sort.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "data/ndx.h"
#include "exec/errors.h"
#include "lang/collate.h"
#include "lang/overlay_format.h"

namespace vel::data {
namespace {

// The little-endian byte access of every file image of the system.
using overlay::Get16;
using overlay::Get32;
using overlay::Put32;

std::unique_ptr<uint8_t[]> AllocateWork(Runtime& rt, const SortOptions& options, uint32_t* size) {
    for (uint32_t s = options.bufferSize; s >= kWorkBufferMinimum; s -= kWorkBufferStep) {
        if (options.canAllocate && !options.canAllocate(s)) continue;
        // One byte more: the collation may look one byte past the last key.
        std::unique_ptr<uint8_t[]> p(new (std::nothrow) uint8_t[s + 1]());
        if (p) {
            *size = s;
            return p;
        }
    }
    RaiseError(rt, kErrNoMemory);
}

// Where record number and key sit in an entry, and how keys order.
struct Layout {
    int entrySize, recordOffset, keyOffset, keyLength;
    SortKeyKind kind;
    // Collated keys: the parts compared one after the other, each in its direction.
    std::vector<SortSegment> segments;

    int Compare(const uint8_t* a, const uint8_t* b) const {
        int c = 0;
        if (kind == SortKeyKind::Double) {
            double x = NumericKeyValue(a + keyOffset), y = NumericKeyValue(b + keyOffset);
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
};

// Quicksort of the pointers: insertion sort below 8, middle pivot, Hoare
// partition, recursion into the smaller part only.
void SortPointers(uint8_t** a, int n, const Layout& l) {
    int lo = 0, hi = n - 1;
    while (hi - lo + 1 >= 8) {
        const uint8_t* pivot = a[lo + (hi - lo) / 2];
        int i = lo, j = hi;
        while (i <= j) {
            while (l.Compare(a[i], pivot) < 0) ++i;
            while (l.Compare(a[j], pivot) > 0) --j;
            if (i <= j) std::swap(a[i++], a[j--]);
        }
        if (j - lo < hi - i) {
            SortPointers(a + lo, j - lo + 1, l);
            lo = i;
        } else {
            SortPointers(a + i, hi - i + 1, l);
            hi = j;
        }
    }
    for (int i = lo + 1; i <= hi; ++i)
        for (int j = i; j > lo && l.Compare(a[j - 1], a[j]) > 0; --j) std::swap(a[j - 1], a[j]);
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

// The work buffer, the runs written from it and their merge.
class Sorter {
  public:
    Sorter(Runtime& rt, FileSlots& slots, const SortOptions& options, const Layout& layout,
           uint32_t reserve)
        : options_(options), l_(layout), files_(rt, slots), reserve_(reserve) {
        buffer_ = AllocateWork(rt, options, &size_);
        uint32_t usable = size_ - reserve_;
        perRun_ = usable / uint32_t(l_.entrySize);
        owned_.reset(new (std::nothrow) uint8_t*[perRun_]);
        if (owned_) {
            pointers_ = owned_.get();
            entries_ = buffer_.get();
        } else {
            perRun_ = usable / uint32_t(l_.entrySize + int(sizeof(uint8_t*)));
            pointers_ = reinterpret_cast<uint8_t**>(buffer_.get());
            entries_ = buffer_.get() + perRun_ * sizeof(uint8_t*);
        }
        if (perRun_ == 0) RaiseError(rt, kErrNoMemory);
    }

    void Add(uint32_t record, std::string& key) {
        if (count_ == perRun_) WriteRun();
        uint8_t* e = entries_ + size_t(count_) * size_t(l_.entrySize);
        std::memset(e, 0, size_t(l_.entrySize));
        Put32(e + l_.recordOffset, record);
        key.resize(size_t(l_.keyLength), '\0');
        std::memcpy(e + l_.keyOffset, key.data(), key.size());
        pointers_[count_++] = e;
    }

    // The bytes kept back behind the entries (index building's page buffer).
    uint8_t* Reserve() { return buffer_.get() + size_ - reserve_; }

    void Finish(const EntrySink& out) {
        SortPointers(pointers_, int(count_), l_);
        if (runs_.empty()) {
            for (uint32_t i = 0; i < count_; ++i) out(pointers_[i]);
            return;
        }
        WriteRun();
        Merge();
        const std::string& name = runs_.front();
        int in = files_.Open(name, size_);
        std::vector<uint8_t> e(size_t(l_.entrySize));
        while (files_.Read(in, e.data(), l_.entrySize)) out(e.data());
        files_.Close(in);
        files_.Remove(name);
    }

  private:
    void WriteRun() {
        SortPointers(pointers_, int(count_), l_);
        std::string name = RunFileName(options_, "t1$", int(runs_.size()) + 1);
        int out = files_.Create(name, size_);
        for (uint32_t i = 0; i < count_; ++i) files_.Write(out, pointers_[i], l_.entrySize);
        files_.Close(out);
        runs_.push_back(name);
        count_ = 0;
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

    const SortOptions& options_;
    Layout l_;
    RunFiles files_;
    std::unique_ptr<uint8_t[]> buffer_;
    std::unique_ptr<uint8_t*[]> owned_;
    uint8_t** pointers_ = nullptr;
    uint8_t* entries_ = nullptr;
    uint32_t reserve_, size_ = 0, perRun_ = 0, count_ = 0;
    std::vector<std::string> runs_;
};

void Drain(Sorter& sorter, const SortSource& source, const EntrySink& out) {
    uint32_t record = 0;
    std::string key;
    while (source(record, key)) sorter.Add(record, key);
    sorter.Finish(out);
}

// Writes the tree pages of an index from its entries in key order.
class TreeWriter {
  public:
    TreeWriter(Runtime& rt, PageFile& file, const uint8_t* header, uint8_t* page)
        : rt_(rt),
          file_(file),
          keyLength_(Get16(header + 12)),
          perPage_(Get16(header + 14)),
          entrySize_(Get16(header + 18)),
          page_(page) {
        std::memset(page_, 0, kPageSize);
    }

    void Add(const uint8_t* entry) {
        if (count_ == perPage_) WriteLeaf();
        std::memcpy(EntryAt(count_++), entry, size_t(8 + keyLength_));
        largest_.assign(reinterpret_cast<const char*>(entry + 8), size_t(keyLength_));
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
                std::memset(page_, 0, kPageSize);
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
    void Put(uint32_t n) {
        if (int e = file_.WritePage(n, page_)) RaiseError(rt_, e);
    }
    void WriteLeaf() {
        Put32(page_, uint32_t(count_));
        level_.push_back({next_, largest_});
        Put(next_++);
        std::memset(page_, 0, kPageSize);
        count_ = 0;
    }

    Runtime& rt_;
    PageFile& file_;
    int keyLength_, perPage_, entrySize_;
    uint8_t* page_;  // the page buffer kept back at the end of the work buffer
    int count_ = 0;
    std::string largest_;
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
    Sorter sorter(rt, slots, options, l, 0);
    Drain(sorter, source, [&](const uint8_t* e) { sink(Get32(e)); });
}

void BuildNdx(Runtime& rt, FileSlots& slots, const SortOptions& options, PageFile& file,
              const SortSource& source) {
    std::array<uint8_t, kPageSize> header{};
    if (int e = file.ReadPage(0, header.data())) RaiseError(rt, e);
    int keyLength = Get16(&header[12]);
    auto kind = Get16(&header[16]) == 1 ? SortKeyKind::Double : SortKeyKind::Collated;
    // The entry of an index page: left page 0, record number, key.
    Layout l{8 + keyLength, 4, 8, keyLength, kind, {{keyLength, false}}};
    Sorter sorter(rt, slots, options, l, kPageReserve);
    TreeWriter tree(rt, file, header.data(), sorter.Reserve());
    Drain(sorter, source, [&](const uint8_t* e) { tree.Add(e); });
    tree.Finish();
}

}  // namespace vel::data
