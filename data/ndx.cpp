#include "data/ndx.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

#include "exec/errors.h"
#include "lang/collate.h"
#include "lang/daynum.h"

namespace vel::data {
namespace {

uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Get16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The change counter wraps after 32000 to 1 (0 is never written by us).
uint16_t NextCounter(uint16_t c) {
    return c >= 32000 ? 1 : uint16_t(c + 1);
}

// The header's root and page count describe pages the file holds: the
// page count is the next page to write, so it may not lie past the end
// (new pages would go far behind the file).
bool TreeFits(uint32_t root, uint32_t pageCount, int64_t fileSize) {
    return pageCount >= 2 && root != 0 && root < pageCount &&
           int64_t(pageCount) * kPageSize <= fileSize;
}

}  // namespace

std::string CharacterKey(std::string_view text, int keyLength) {
    std::string k(text.substr(0, size_t(keyLength)));
    k.resize(size_t(keyLength), ' ');
    return k;
}

std::string NumericKey(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::string k(8, '\0');
    for (int i = 0; i < 8; ++i) k[size_t(i)] = char(uint8_t(bits >> (8 * i)));
    return k;
}

double NumericKeyValue(const uint8_t* key) {
    uint64_t bits = uint64_t(Get32(key)) | uint64_t(Get32(key + 4)) << 32;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

double JulianFromDayNumber(int32_t day) {
    if (day == 0) return 0;
    CalendarDate c = DateFromDayNumber(day);
    int64_t a = (14 - c.month) / 12;
    int64_t y = int64_t(c.year) + 4800 - a;
    int64_t m = c.month + 12 * a - 3;
    return double(c.day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

int32_t DayNumberFromJulian(double julian) {
    if (julian == 0) return 0;
    int64_t a = int64_t(julian) + 32044;
    int64_t b = (4 * a + 3) / 146097;
    int64_t c = a - 146097 * b / 4;
    int64_t d = (4 * c + 3) / 1461;
    int64_t e = c - 1461 * d / 4;
    int64_t m = (5 * e + 2) / 153;
    int day = int(e - (153 * m + 2) / 5 + 1);
    int month = int(m + 3 - 12 * (m / 10));
    int year = int(100 * b + d - 4800 + m / 10);
    return DayNumber(year, month, day);
}

// ---------------------------------------------------------------------------
// Creating

void CreateNdx(Runtime& rt, PageFile& file, const NdxLayout& layout) {
    const bool numeric = layout.type == NdxKeyType::Numeric;
    const int keyLength = numeric ? 8 : (layout.keyLength + 1) & ~1;
    const int entrySize = keyLength + 8;
    // A key must leave room for one entry and the final pointer in a page.
    if (layout.expression.empty() || layout.expression.size() >= size_t(kNdxMaxExpression) ||
        keyLength <= 0 || 504 / entrySize < 1 ||
        layout.forText.size() >= size_t(kPageSize - kNdxForOffset))
        RaiseError(rt, 92);
    std::array<uint8_t, kPageSize> page{};
    Put32(&page[0], 1);
    Put32(&page[4], 2);
    Put16(&page[12], uint16_t(keyLength));
    Put16(&page[14], uint16_t(504 / entrySize));
    Put16(&page[16], numeric ? 1 : 0);
    Put16(&page[18], uint16_t(entrySize));
    page[23] = uint8_t((layout.unique ? 0x01 : 0) | (layout.forText.empty() ? 0 : 0x10) |
                       (layout.optionFlag ? 0x20 : 0));
    std::memcpy(&page[24], layout.expression.data(), layout.expression.size());
    std::memcpy(&page[kNdxForOffset], layout.forText.data(), layout.forText.size());
    int e = file.WritePage(0, page.data());
    if (e == 0) {
        page.fill(0);
        e = file.WritePage(1, page.data());
    }
    if (e) RaiseError(rt, e == 83 ? 62 : e);
}

// ---------------------------------------------------------------------------
// Changes in progress: the pages an insertion or deletion rewrites, kept
// apart from the cache until all of them are written.

struct NdxIndex::Pending {
    uint32_t page;
    Page image;
    Page before;  // what the file held, to undo a partly written change
    bool fresh;   // a page taken from the end of the file
};

struct NdxIndex::Change {
    std::vector<Pending> pages;
    uint32_t root, pageCount;

    Page& Edit(uint32_t page, const Page& current) {
        for (Pending& p : pages)
            if (p.page == page) return p.image;
        pages.push_back({page, current, current, false});
        return pages.back().image;
    }
    Page& Take(uint32_t* page) {
        *page = pageCount++;
        pages.push_back({*page, Page{}, Page{}, true});
        return pages.back().image;
    }
    const Page* Find(uint32_t page) const {
        for (const Pending& p : pages)
            if (p.page == page) return &p.image;
        return nullptr;
    }
};

// An error in the middle of a movement or change leaves the path half
// walked: the index is then before the first key, not on a stale entry.
struct NdxIndex::Unplaced {
    NdxIndex& ix;
    int before = std::uncaught_exceptions();
    ~Unplaced() {
        if (std::uncaught_exceptions() > before) ix.at_ = At::BeforeFirst;
    }
};

// The hold of a shared index for one operation.
struct NdxIndex::Holding {
    IndexHold* hold;
    explicit Holding(NdxIndex& ix) : hold(ix.hold_) {
        if (hold) hold->Begin();
    }
    ~Holding() {
        if (hold) hold->End();
    }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;
};

// ---------------------------------------------------------------------------
// Opening

NdxIndex::NdxIndex(Runtime& rt, std::unique_ptr<PageFile> file) : rt_(rt), file_(std::move(file)) {
    ReadHeader();
}

NdxIndex::~NdxIndex() = default;

void NdxIndex::ReadHeader() {
    fileSize_ = file_->Size();
    if (fileSize_ < 0) RaiseError(rt_, 101);
    // A file that cannot be read as one page is no index.
    if (fileSize_ < kPageSize) RaiseError(rt_, 92);
    Check(file_->ReadPage(0, header_.data()), false);
    const uint8_t* h = header_.data();
    root_ = Get32(h);
    pageCount_ = Get32(h + 4);
    counter_ = Get16(h + 10);
    keyLength_ = Get16(h + 12);
    keysPerPage_ = Get16(h + 14);
    int type = Get16(h + 16);
    entrySize_ = Get16(h + 18);
    flags_ = h[23];
    if (type > 1) RaiseError(rt_, 80);
    keyType_ = NdxKeyType(type);
    // Entry size and keys per page as the writer chose them, as long as the
    // entries, the count and the final pointer fit the page.
    if (keyLength_ == 0 || entrySize_ < keyLength_ + 8 || keysPerPage_ == 0 ||
        8 + int64_t(keysPerPage_) * entrySize_ > kPageSize ||
        (keyType_ == NdxKeyType::Numeric && keyLength_ != 8))
        RaiseError(rt_, 92);
    if (!TreeFits(root_, pageCount_, fileSize_)) RaiseError(rt_, 92);
    const uint8_t* expr = h + 24;
    const void* end = std::memchr(expr, 0, kNdxMaxExpression);
    if (!end) RaiseError(rt_, 92);
    expression_.assign(reinterpret_cast<const char*>(expr),
                       size_t(static_cast<const uint8_t*>(end) - expr));
    forText_.clear();
    if (flags_ & 0x10) {
        const uint8_t* f = h + kNdxForOffset;
        const void* fend = std::memchr(f, 0, kPageSize - kNdxForOffset);
        size_t n = fend ? size_t(static_cast<const uint8_t*>(fend) - f) : kPageSize - kNdxForOffset;
        forText_.assign(reinterpret_cast<const char*>(f), n);
    }
    unique_ = (flags_ & 0x01) != 0;
}

void NdxIndex::Check(int error, bool writing) {
    if (error == 0) return;
    // A position that cannot be reached is the index's own error.
    if (error == 83) error = writing ? 62 : 31;
    RaiseError(rt_, error);
}

// Another station changed the index (shared tables): its pages are read
// anew. A movement then finds its entry again in the changed tree.
void NdxIndex::Refresh(bool movement) {
    if (!shared_) return;
    Page h;
    Check(file_->ReadPage(0, h.data()), false);
    uint16_t c = Get16(h.data() + 10);
    if (c == counter_) return;
    uint32_t root = Get32(h.data()), count = Get32(h.data() + 4);
    int64_t size = file_->Size();
    if (!TreeFits(root, count, size)) RaiseError(rt_, 92);
    std::memcpy(header_.data(), h.data(), 20);
    counter_ = c;
    root_ = root;
    pageCount_ = count;
    fileSize_ = size;
    DropCache();
    if (movement && at_ == At::Entry) {
        std::string k = key_;
        uint32_t r = record_;
        PositionIn(k, r);
    }
}

void NdxIndex::Reload() {
    DropCache();
    depth_ = 0;
    at_ = At::BeforeFirst;
    ReadHeader();
}

void NdxIndex::DropCache() {
    for (Level& l : path_) l.loaded = false;
}

void NdxIndex::ReadChecked(uint32_t n, Page& into) {
    if (n == 0 || n >= pageCount_ || (int64_t(n) + 1) * kPageSize > fileSize_) RaiseError(rt_, 92);
    Check(file_->ReadPage(n, into.data()), false);
    if (Count(into) > keysPerPage_) RaiseError(rt_, 92);
}

// Each level of the path keeps one page. Every change is written when its
// operation ends, so a cached page is never newer than the file and a level
// can take another page without writing the old one back.
NdxIndex::Page& NdxIndex::Load(int level, uint32_t page) {
    if (level >= kNdxMaxDepth) RaiseError(rt_, 92);
    Level& l = path_[size_t(level)];
    if (!l.buf) l.buf = std::make_unique<Page>();
    if (l.loaded && l.page == page) return *l.buf;
    l.loaded = false;
    ReadChecked(page, *l.buf);
    l.page = page;
    l.loaded = true;
    return *l.buf;
}

uint32_t NdxIndex::Child(const Page& p, int i) const {
    return Get32(p.data() + 4 + i * entrySize_);  // entry i's left page, or the final pointer
}

// The count of an empty root says all; other pages are leaves when their
// first left page is 0 (an inner page of no keys still has its final pointer
// there).
bool NdxIndex::IsLeaf(const Page& p, int level) const {
    if (level == 0 && Count(p) == 0) return true;
    return Get32(p.data() + 4) == 0;
}

int NdxIndex::Compare(const uint8_t* stored, std::string_view searched) const {
    if (keyType_ == NdxKeyType::Numeric) {
        uint8_t s[8] = {};
        std::memcpy(s, searched.data(), std::min<size_t>(8, searched.size()));
        double a = NumericKeyValue(stored), b = NumericKeyValue(s);
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // The collation reads one position beyond the count where a letter
    // expands, so both sides are NUL-terminated copies.
    int count = std::min(int(searched.size()), keyLength_);
    char a[kPageSize + 1], b[kPageSize + 1];
    std::memcpy(a, stored, size_t(keyLength_));
    a[keyLength_] = 0;
    std::memcpy(b, searched.data(), size_t(count));
    b[count] = 0;
    return CollateCompare(a, b, count, false);
}

int NdxIndex::LowerBound(const Page& p, std::string_view key) const {
    int lo = 0, hi = Count(p);
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (Compare(EntryAt(p, mid) + 8, key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void NdxIndex::SetCurrent(const Page& p, int i) {
    const uint8_t* e = EntryAt(p, i);
    record_ = Get32(e + 4);
    key_.assign(reinterpret_cast<const char*>(e + 8), size_t(keyLength_));
    at_ = At::Entry;
}

std::string NdxIndex::FullKey(std::string_view key) const {
    if (keyType_ == NdxKeyType::Character) return CharacterKey(key, keyLength_);
    std::string k(key.substr(0, 8));
    k.resize(8, '\0');
    return k;
}

// ---------------------------------------------------------------------------
// Dates

void NdxIndex::UseDateKeys() {
    dateForm_ = NdxDateForm::DayNumber;
    if (keyType_ != NdxKeyType::Numeric) return;
    if (First() == 0) {
        double first = NumericKeyValue(reinterpret_cast<const uint8_t*>(key_.data()));
        Last();
        double last = NumericKeyValue(reinterpret_cast<const uint8_t*>(key_.data()));
        if (std::fabs(first) >= kJulianFloor || std::fabs(last) >= kJulianFloor)
            dateForm_ = NdxDateForm::Julian;
    }
    at_ = At::BeforeFirst;
}

std::string NdxIndex::DateKey(int32_t day) const {
    return NumericKey(dateForm_ == NdxDateForm::Julian ? JulianFromDayNumber(day) : double(day));
}

// ---------------------------------------------------------------------------
// Moving

int NdxIndex::DescendFirst(int level, uint32_t page) {
    for (;; ++level) {
        Page& p = Load(level, page);
        path_[size_t(level)].pos = 0;
        if (IsLeaf(p, level)) {
            depth_ = level + 1;
            if (Count(p) == 0) {
                if (level == 0) return 85;
                RaiseError(rt_, 43);
            }
            SetCurrent(p, 0);
            return 0;
        }
        page = Child(p, 0);
        if (page == 0) RaiseError(rt_, 92);
    }
}

int NdxIndex::DescendLast(int level, uint32_t page) {
    for (;; ++level) {
        Page& p = Load(level, page);
        int n = Count(p);
        if (IsLeaf(p, level)) {
            depth_ = level + 1;
            if (n == 0) {
                if (level == 0) return 85;
                RaiseError(rt_, 43);
            }
            path_[size_t(level)].pos = n - 1;
            SetCurrent(p, n - 1);
            return 0;
        }
        path_[size_t(level)].pos = n;
        page = Child(p, n);
        if (page == 0) RaiseError(rt_, 92);
    }
}

int NdxIndex::First() {
    Holding hold{*this};
    Unplaced guard{*this};
    Refresh(false);
    int s = DescendFirst(0, root_);
    if (s) at_ = At::BeforeFirst;
    return s;
}

int NdxIndex::Last() {
    Holding hold{*this};
    Unplaced guard{*this};
    Refresh(false);
    int s = DescendLast(0, root_);
    if (s) at_ = At::AfterLast;
    return s;
}

int NdxIndex::Next() {
    Holding hold{*this};
    Unplaced guard{*this};
    Refresh(true);
    return NextIn();
}

int NdxIndex::Previous() {
    Holding hold{*this};
    Unplaced guard{*this};
    Refresh(true);
    return PreviousIn();
}

int NdxIndex::Seek(std::string_view key, uint32_t* nextRecord) {
    Holding hold{*this};
    Unplaced guard{*this};
    Refresh(false);
    return SeekIn(key, nextRecord);
}

int NdxIndex::PositionOnRecord(std::string_view key, uint32_t record) {
    Holding hold{*this};
    Unplaced guard{*this};
    Refresh(false);
    return PositionIn(key, record);
}

int NdxIndex::NextIn() {
    if (at_ == At::BeforeFirst) {
        if (DescendFirst(0, root_) == 0) return 0;
        at_ = At::AfterLast;
        return 39;
    }
    if (at_ == At::AfterLast) return 39;
    int leaf = depth_ - 1;
    Page& p = Load(leaf, path_[size_t(leaf)].page);
    if (path_[size_t(leaf)].pos + 1 < Count(p)) {
        SetCurrent(p, ++path_[size_t(leaf)].pos);
        return 0;
    }
    for (int d = leaf - 1; d >= 0; --d) {
        Level& l = path_[size_t(d)];
        Page& q = Load(d, l.page);
        if (l.pos < Count(q)) {
            uint32_t c = Child(q, ++l.pos);
            if (c == 0) RaiseError(rt_, 92);
            return DescendFirst(d + 1, c);
        }
    }
    at_ = At::AfterLast;
    return 39;
}

int NdxIndex::PreviousIn() {
    if (at_ == At::AfterLast) {
        if (DescendLast(0, root_) == 0) return 0;
        at_ = At::BeforeFirst;
        return 40;
    }
    if (at_ == At::BeforeFirst) return 40;
    int leaf = depth_ - 1;
    Page& p = Load(leaf, path_[size_t(leaf)].page);
    if (path_[size_t(leaf)].pos > 0) {
        SetCurrent(p, --path_[size_t(leaf)].pos);
        return 0;
    }
    for (int d = leaf - 1; d >= 0; --d) {
        Level& l = path_[size_t(d)];
        Page& q = Load(d, l.page);
        if (l.pos > 0) {
            uint32_t c = Child(q, --l.pos);
            if (c == 0) RaiseError(rt_, 92);
            return DescendLast(d + 1, c);
        }
    }
    at_ = At::BeforeFirst;
    return 40;
}

int NdxIndex::SeekIn(std::string_view key, uint32_t* nextRecord) {
    std::string k = keyType_ == NdxKeyType::Numeric
                        ? FullKey(key)
                        : std::string(key.substr(0, size_t(keyLength_)));
    uint32_t page = root_;
    for (int level = 0;; ++level) {
        Page& p = Load(level, page);
        int n = Count(p);
        int i = LowerBound(p, k);
        path_[size_t(level)].pos = i;
        if (!IsLeaf(p, level)) {
            page = Child(p, i);
            if (page == 0) RaiseError(rt_, 92);
            continue;
        }
        depth_ = level + 1;
        if (i == n) {
            // Past this leaf: the first entry of the leaves after it.
            path_[size_t(level)].pos = n - 1;
            at_ = At::Entry;
            if (n == 0 && level == 0) at_ = At::AfterLast;
            if (at_ == At::AfterLast || NextIn() != 0) {
                at_ = At::AfterLast;
                if (nextRecord) *nextRecord = 0;
                return 85;
            }
        } else {
            SetCurrent(p, i);
        }
        bool equal = Compare(reinterpret_cast<const uint8_t*>(key_.data()), k) == 0;
        if (nextRecord) *nextRecord = record_;
        return equal ? 0 : 85;
    }
}

int NdxIndex::PositionIn(std::string_view key, uint32_t record) {
    std::string k = FullKey(key);
    for (int s = SeekIn(k, nullptr); s == 0; s = NextIn()) {
        if (Compare(reinterpret_cast<const uint8_t*>(key_.data()), k) != 0) break;
        if (record_ == record) return 0;
    }
    return 31;
}

uint32_t NdxIndex::Ordinal() {
    if (at_ != At::Entry) return 0;
    Holding hold{*this};
    // Entries in the subtrees left of the path, counted page by page.
    Page scratch;
    auto countTree = [&](auto& self, uint32_t page, int level) -> uint32_t {
        if (level >= kNdxMaxDepth) RaiseError(rt_, 92);
        ReadChecked(page, scratch);
        int n = Count(scratch);
        if (Get32(scratch.data() + 4) == 0) return uint32_t(n);
        std::vector<uint32_t> children;
        for (int i = 0; i <= n; ++i) children.push_back(Child(scratch, i));
        uint32_t total = 0;
        for (uint32_t c : children) total += self(self, c, level + 1);
        return total;
    };
    uint32_t before = 0;
    for (int d = 0; d < depth_ - 1; ++d) {
        Page& p = Load(d, path_[size_t(d)].page);
        std::vector<uint32_t> left;
        for (int i = 0; i < path_[size_t(d)].pos; ++i) left.push_back(Child(p, i));
        for (uint32_t c : left) before += countTree(countTree, c, d + 1);
    }
    return before + uint32_t(path_[size_t(depth_ - 1)].pos) + 1;
}

// ---------------------------------------------------------------------------
// Changing

// New pages are written first (behind the tree, nothing points to them yet),
// then the changed pages, then the header. When a write fails, the pages
// already overwritten get their old contents back, so the file is left as
// it was; the error is raised with the cache dropped and the header values
// unchanged.
void NdxIndex::Commit(Change& change) {
    std::vector<const Pending*> order;
    for (const Pending& p : change.pages)
        if (p.fresh) order.push_back(&p);
    std::sort(order.begin(), order.end(),
              [](const Pending* a, const Pending* b) { return a->page < b->page; });
    for (const Pending& p : change.pages)
        if (!p.fresh) order.push_back(&p);
    size_t written = 0;
    auto fail = [&](int error) {
        for (size_t i = 0; i < written; ++i)
            if (!order[i]->fresh) file_->WritePage(order[i]->page, order[i]->before.data());
        DropCache();
        at_ = At::BeforeFirst;
        Check(error, true);
    };
    for (; written < order.size(); ++written)
        if (int e = file_->WritePage(order[written]->page, order[written]->image.data())) fail(e);
    const bool treeMoved = change.root != root_ || change.pageCount != pageCount_;
    const uint16_t counter = shared_ ? NextCounter(counter_) : counter_;
    if (treeMoved) {
        Page h = header_;
        Put32(h.data(), change.root);
        Put32(h.data() + 4, change.pageCount);
        Put16(h.data() + 10, counter);
        if (int e = file_->WritePage(0, h.data())) fail(e);
        header_ = h;
    } else if (shared_) {
        uint8_t c[2];
        Put16(c, counter);
        if (int e = file_->WriteBytes(10, c, 2)) fail(e);
        Put16(header_.data() + 10, counter);
    }
    counter_ = counter;
    root_ = change.root;
    pageCount_ = change.pageCount;
    for (const Pending& p : change.pages)
        fileSize_ = std::max(fileSize_, int64_t(p.page + 1) * kPageSize);
    // The cached pages take the new contents.
    for (Level& l : path_)
        if (l.loaded)
            if (const Page* img = change.Find(l.page)) *l.buf = *img;
}

bool NdxIndex::Insert(std::string_view key, uint32_t record) {
    if (record == 0 || record > 0x7FFFFFFFu) RaiseError(rt_, 104);
    Holding hold{*this};
    Unplaced guard{*this};
    Refresh(false);
    const std::string k = FullKey(key);

    // Descend: pass smaller keys, and equal ones unless the index is unique
    // or the entry is this record's, so a new duplicate goes behind its equals.
    uint32_t page = root_;
    int level = 0;
    for (;; ++level) {
        Page& p = Load(level, page);
        int n = Count(p);
        int i = LowerBound(p, k);
        while (!unique_ && i < n && Get32(EntryAt(p, i) + 4) != record &&
               Compare(EntryAt(p, i) + 8, k) == 0)
            ++i;
        path_[size_t(level)].pos = i;
        if (IsLeaf(p, level)) {
            depth_ = level + 1;
            if (i < n && Compare(EntryAt(p, i) + 8, k) == 0) {
                SetCurrent(p, i);
                return false;
            }
            break;
        }
        page = Child(p, i);
        if (page == 0) RaiseError(rt_, 92);
    }

    Change change{{}, root_, pageCount_};
    change.pages.reserve(2 * kNdxMaxDepth + 2);  // references into it stay valid
    std::vector<uint8_t> item(size_t(entrySize_), 0);
    Put32(&item[4], record);
    std::memcpy(&item[8], k.data(), size_t(keyLength_));
    // Where the path runs after the change: page and position per level, the
    // root first; a root split adds a level.
    struct Step {
        uint32_t page;
        int pos;
    };
    std::vector<Step> newPath;
    newPath.resize(size_t(depth_));
    for (int d = 0; d < depth_; ++d)
        newPath[size_t(d)] = {path_[size_t(d)].page, path_[size_t(d)].pos};
    uint32_t rightPage = 0;  // the new sibling of the level below
    bool belowInLower = false;
    bool newRoot = false;
    const int es = entrySize_;

    for (int d = depth_ - 1; d >= 0; --d) {
        const bool leaf = d == depth_ - 1;
        const uint32_t oldPage = path_[size_t(d)].page;
        Page& img = change.Edit(oldPage, *path_[size_t(d)].buf);
        const int n = Count(img);
        const int q = path_[size_t(d)].pos;
        // The entry the path follows, in the page with the new entry in it.
        const int track = leaf || belowInLower ? q : q + 1;
        // Entries and (inner pages) the final pointer, with the new entry at q.
        std::vector<uint8_t> all(size_t(n * es + (leaf ? 0 : 4)));
        std::copy_n(img.data() + 4, all.size(), all.begin());
        if (!leaf) Put32(&all[size_t(q * es)], rightPage);  // entry q now leads to the upper half
        all.insert(all.begin() + q * es, item.begin(), item.end());
        const int total = n + 1;
        if (n < keysPerPage_) {
            std::memcpy(img.data() + 4, all.data(), all.size());
            img[0] = uint8_t(total);
            newPath[size_t(d)] = {oldPage, track};
            break;
        }
        // Split. A leaf keeps n / 2 of its entries (one more when n is odd and
        // the new one goes up), plus the new one when it belongs below. An
        // inner page keeps the first (total + 1) / 2 children: the last of
        // them becomes its final pointer and its key goes up as separator.
        int lower;  // entries of the combined list that stay
        int upperFrom;
        if (leaf) {
            lower = n / 2 + ((n % 2 && q > n / 2) ? 1 : 0) + (q <= n / 2 ? 1 : 0);
            upperFrom = lower;
        } else {
            lower = (total + 1) / 2;  // children, the last one as final pointer
            upperFrom = lower;
        }
        // Separators carry record number 0, as in the files other programs
        // write (their readers take a separator with a record for an entry).
        std::vector<uint8_t> sep(all.begin() + (lower - 1) * es, all.begin() + lower * es);
        Put32(sep.data(), oldPage);
        Put32(sep.data() + 4, 0);
        uint32_t newPage;
        Page& up = change.Take(&newPage);
        Page& low = img;
        const int lowKeys = leaf ? lower : lower - 1;
        const int upKeys = total - upperFrom;
        std::memset(low.data() + 4, 0, kPageSize - 4);
        std::memcpy(low.data() + 4, all.data(), size_t(lowKeys * es));
        if (!leaf) std::memcpy(low.data() + 4 + lowKeys * es, &all[size_t((lower - 1) * es)], 4);
        low[0] = uint8_t(lowKeys);
        std::memcpy(up.data() + 4, &all[size_t(upperFrom * es)],
                    size_t(upKeys * es + (leaf ? 0 : 4)));
        Put32(up.data(), uint32_t(upKeys));
        belowInLower = track < lower;
        newPath[size_t(d)] = {belowInLower ? oldPage : newPage,
                              belowInLower ? track : track - upperFrom};
        item = sep;
        rightPage = newPage;
        if (d == 0) {
            if (depth_ >= kNdxMaxDepth) RaiseError(rt_, 92);
            uint32_t rootPage;
            Page& r = change.Take(&rootPage);
            Put32(r.data(), 1);
            std::memcpy(r.data() + 4, item.data(), size_t(es));
            Put32(r.data() + 4 + es, newPage);
            change.root = rootPage;
            newPath.insert(newPath.begin(), Step{rootPage, belowInLower ? 0 : 1});
            newRoot = true;
        }
    }

    Commit(change);
    if (newRoot) {
        std::move_backward(path_.begin(), path_.begin() + depth_, path_.begin() + depth_ + 1);
        ++depth_;
    }
    for (int d = 0; d < depth_; ++d) {
        Level& l = path_[size_t(d)];
        const Step& s = newPath[size_t(d)];
        if (!l.buf) l.buf = std::make_unique<Page>();
        if (const Page* img = change.Find(s.page)) {
            *l.buf = *img;
            l.loaded = true;
        } else if (l.page != s.page) {
            l.loaded = false;
        }
        l.page = s.page;
        l.pos = s.pos;
    }
    SetCurrent(*path_[size_t(depth_ - 1)].buf, path_[size_t(depth_ - 1)].pos);
    return true;
}

int NdxIndex::Delete(std::string_view key, uint32_t record) {
    Holding hold{*this};
    Unplaced guard{*this};
    Refresh(false);
    const std::string k = FullKey(key);
    if (PositionIn(k, record) != 0) return 101;
    Change change{{}, root_, pageCount_};
    change.pages.reserve(2 * kNdxMaxDepth + 2);  // references into it stay valid
    const int es = entrySize_;
    auto level = [&](int d) -> Level& { return path_[size_t(d)]; };
    // A page's largest key changed: the separator pointing to it follows, up
    // through the levels where the page is reached by the final pointer.
    auto newLargest = [&](int d, const std::vector<uint8_t>& entry) {
        for (; d >= 0; --d) {
            Page& img = change.Edit(level(d).page, *level(d).buf);
            int q = level(d).pos;
            if (q < Count(img)) {
                std::memcpy(EntryAt(img, q) + 8, entry.data() + 8, size_t(keyLength_));
                return;
            }
        }
    };
    auto reset = [&] {
        Page before;
        ReadChecked(1, before);
        change.Edit(1, before).fill(0);
        change.root = 1;
        change.pageCount = 2;
    };

    int leaf = depth_ - 1;
    {
        Page& img = change.Edit(level(leaf).page, *level(leaf).buf);
        int n = Count(img), p = level(leaf).pos;
        std::memmove(EntryAt(img, p), EntryAt(img, p + 1), size_t((n - 1 - p) * es));
        std::memset(EntryAt(img, n - 1), 0, size_t(es));
        img[0] = uint8_t(n - 1);
        if (n > 1 && p == n - 1) {
            std::vector<uint8_t> last(EntryAt(img, n - 2), EntryAt(img, n - 2) + es);
            newLargest(leaf - 1, last);
        }
        if (n == 1 && leaf == 0) reset();
        if (n == 1 && leaf > 0) {
            // The leaf is empty: unlink it, and every page that empties with it.
            change.pages.clear();
            int d = leaf - 1;
            while (d >= 0 && Count(*level(d).buf) == 0) --d;
            if (d < 0) {
                reset();
            } else {
                Page& up = change.Edit(level(d).page, *level(d).buf);
                int m = Count(up), q = level(d).pos;
                if (q < m) {
                    std::memmove(EntryAt(up, q), EntryAt(up, q + 1), size_t((m - 1 - q) * es + 4));
                } else {
                    // The final child goes: the last keyed child takes its
                    // place, and its key is now the page's largest.
                    std::vector<uint8_t> last(EntryAt(up, m - 1), EntryAt(up, m - 1) + es);
                    Put32(EntryAt(up, m - 1), Get32(last.data()));
                    newLargest(d - 1, last);
                }
                std::memset(EntryAt(up, m), 0, 4);
                up[0] = uint8_t(m - 1);
                // A root left with one child hands the root over to it, so an
                // empty root page always means an empty index.
                if (d == 0 && m == 1) {
                    uint32_t r = Child(up, 0);
                    Page probe;
                    for (;;) {
                        ReadChecked(r, probe);
                        if (Get32(probe.data() + 4) == 0 || Count(probe) > 0) break;
                        r = Child(probe, 0);
                    }
                    change.root = r;
                }
            }
        }
    }
    Commit(change);
    SeekIn(k, nullptr);
    return 0;
}

bool NdxIndex::Replace(std::string_view oldKey, std::string_view newKey, uint32_t record) {
    Delete(oldKey, record);
    return Insert(newKey, record);
}

}  // namespace vel::data
