// INDEX ON and REINDEX: index files built from the records of an area's
// table with the sort engine (data/sort.h), or by inserting the keys one by
// one for a unique index, so that only the first record of each key gets an
// entry. SORT: a new table of the records in the order of some fields.
//
// Choices of this implementation:
// - The new file is written under a free temporary name in the target's
//   directory ("t$" with the target's extension) and moved over the target
//   only when it is complete: an error or an abort during the build leaves
//   the old index file as it was, and no temporary file behind.
// - Every record is indexed, deleted ones included and whatever the filter,
//   for unique indexes too: the records are read by number, past the
//   navigation of the area.
// - A key that cannot be evaluated, or whose value is no character, number,
//   date or logical value, or of another type than the first record's, is
//   92; the key is evaluated once on the current record first to learn its
//   type and length. A key naming a field the table lacks (or a memory
//   variable) is 64, as it is when such an index is opened.
// - Without a FOR condition, a key of character fields joined by "+", each
//   maybe in UPPER() and TRIM(), is made from the bytes of the records read
//   straight from the table (not through the record buffer), as evaluating
//   it would make it.
// - SORT visits the records as ALL does (from the top, through the filter
//   and SET DELETED); it writes its target as OrderedCopy does, so a failed
//   SORT leaves an earlier file of the target's name as it was. A sort field
//   that is no field of the table is 64.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "data/bulk_tables.h"
#include "data/progress.h"
#include "data/scope.h"
#include "data/sort.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/macro.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "lang/collate.h"
#include "lang/set_switches.h"
#include "platform/fs.h"

namespace vel::data {
namespace {

constexpr int kErrBadIndex = 92;
constexpr size_t kScanBlock = 512 * 1024;  // bytes of records read at once for copied keys
constexpr int kErrMixedSortTypes = 93;
constexpr int kErrEmptySortKey = 109;

// The layout a key's value on the current record gives.
NdxLayout LayoutOf(Runtime& rt, const Value& v, const IndexDefinition& definition) {
    NdxLayout layout;
    switch (v.type) {
        case kCharacter:
        case kMemo:
            layout.type = NdxKeyType::Character;
            layout.keyLength = int(std::char_traits<char>::length(v.text ? v.text : ""));
            break;
        case kLogical:
            layout.type = NdxKeyType::Character;
            layout.keyLength = 1;
            break;
        case kInteger:
        case kNumeric:
        case kDate:
            layout.type = NdxKeyType::Numeric;
            layout.keyLength = 8;
            break;
        default: RaiseError(rt, kErrBadIndex);
    }
    layout.expression = definition.key;
    layout.forText = definition.forText;
    layout.unique = definition.unique;
    layout.optionFlag = definition.optionFlag;
    return layout;
}

// The key expression's failures during a build are all 92.
template <typename F>
auto KeyOrBadIndex(Runtime& rt, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const RaisedError&) {
        RaiseError(rt, kErrBadIndex);
    }
}

}  // namespace

std::string WorkAreas::BuildIndexFile(Runtime& rt, WorkArea& a, const IndexDefinition& definition,
                                      FileRemover& remover) {
    Table& t = *a.table;
    AreaIndex x;
    x.key = StoredBlock(CompileOrRaise(rt, definition.key));
    const KeyFields fields = FieldsOfKey(t, definition.key);
    if (!fields.onlyFields) RaiseError(rt, kErrKeyField);
    if (!definition.forText.empty())
        x.forCondition = StoredBlock(CompileOrRaise(rt, definition.forText));
    NdxLayout layout = LayoutOf(
        rt, KeyOrBadIndex(rt, [&] { return EvaluateInArea(rt, x.key, a.number); }), definition);

    const std::string temp = FreeTempName(definition.file);
    if (temp.empty()) RaiseError(rt, kErrAccessDenied);
    int error = 0;
    std::unique_ptr<SlotPageFile> pages = SlotPageFile::Create(slots_, temp, &error);
    if (!pages) {
        ShowFileError(rt, error, temp);
        RaiseError(rt, error ? error : kErrFileNotFound);
    }
    remover.Add(temp);
    CreateNdx(rt, *pages, layout);
    x.fileName = temp;
    x.ndx = std::make_unique<NdxIndex>(rt, std::move(pages));

    Storage& s = t.File();
    LockBatches lock(locks_);
    if (Networked(rt, t)) {
        Check(rt, a, lock.Place(rt, {WholeFileRange(s.LockSlot())}));
        Check(rt, a, t.RereadCount());
    }
    const uint32_t count = t.RecordCount();
    SequentialScan scan(s);
    uint32_t next = 1;
    // A key of character fields is copied from the records as the file
    // holds them, past the record buffer; any other key or a FOR condition
    // needs the record in the buffer.
    struct Copied {
        size_t offset, width;
        bool upper, trim;
    };
    std::vector<Copied> copied;
    if (x.forCondition.Empty() && layout.type == NdxKeyType::Character) {
        for (const KeyFields::Part& p : fields.copied)
            copied.push_back({size_t(t.FieldBytes(*p.field) - t.RecordBytes()),
                              size_t(p.field->length), p.upper, p.trim});
    }
    const size_t recordLength = t.Buffer().size();
    const size_t keyLength = size_t(x.ndx->KeyLength());
    // Copied keys come from blocks of whole records; once a block comes
    // short, the rest is read record by record as the table serves them.
    const uint32_t perBlock = uint32_t(std::max<size_t>(1, kScanBlock / recordLength));
    std::vector<uint8_t> block(copied.empty() ? 0 : perBlock * recordLength);
    uint32_t blockFirst = 0, blockCount = 0;
    bool single = false;
    auto copiedRecord = [&]() -> const uint8_t* {
        if (next - blockFirst < blockCount)
            return block.data() + (next - blockFirst) * recordLength;
        blockFirst = next;
        blockCount = 0;
        if (!single)
            s.ReadRecords(next, std::min(perBlock, count - next + 1), block.data(), &blockCount);
        if (blockCount) return block.data();
        single = true;
        if (int e = s.ReadRecord(next, block.data())) {
            if (e == kErrEndOfFile) return nullptr;
            Check(rt, a, e);
        }
        return block.data();
    };
    // The next record the index takes, and its key; false after the last.
    auto source = [&](uint32_t& number, std::string& key) {
        for (; next <= count; ++next) {
            if (!copied.empty()) {
                const uint8_t* record = copiedRecord();
                if (!record) break;  // the file holds fewer records than its header
                // As the field's value would be: its text ends at a NUL.
                key.clear();
                for (const Copied& c : copied) {
                    const char* p = reinterpret_cast<const char*>(record + c.offset);
                    size_t n = strnlen(p, c.width), at = key.size();
                    if (c.trim)
                        while (n > 0 && p[n - 1] == ' ') --n;
                    key.append(p, n);
                    if (c.upper)
                        for (size_t i = at; i < key.size(); ++i)
                            key[i] = char(UpperAnsi(uint8_t(key[i])));
                }
                key.resize(keyLength, ' ');
                number = next++;
                return true;
            }
            if (int e = t.Read(next)) {
                if (e == kErrEndOfFile) break;  // the file holds fewer records than its header
                Check(rt, a, e);
            }
            if (!IndexTakes(rt, a, x)) continue;
            number = next++;
            key = KeyOrBadIndex(rt, [&] { return KeyOf(rt, a, x); });
            return true;
        }
        return false;
    };
    if (layout.unique) {
        uint32_t number = 0;
        std::string key;
        while (source(number, key)) x.ndx->Insert(key, number);
    } else {
        SortOptions options = sorting_;
        options.progressTitle = ProgressTitle(kIndexTitle, platform::BaseName(t.FileName()),
                                              platform::BaseName(definition.file));
        options.expectedEntries = count;
        BuildNdx(rt, slots_, options, x.ndx->Pages(), source);
    }
    a.before.clear();
    return temp;
}

void WorkAreas::IndexOn(Runtime& rt, WorkArea& a, const IndexDefinition& definition) {
    CloseIndexes(rt, a);
    if (FileInUse(definition.file, a.number) || SameFile(a.table->FileName(), definition.file) ||
        slots_.FindOpen(definition.file) >= 0)
        RaiseError(rt, kErrAlreadyOpen);
    IndexDefinition own = definition;
    if (rt.sets.Get(setopt::Unique)) own.unique = true;
    FileRemover remover;
    std::string temp = BuildIndexFile(rt, a, own, remover);
    if (int e = ReplaceFile(temp, definition.file)) {
        ShowFileError(rt, e, definition.file);
        RaiseError(rt, e);
    }
    a.indexes.push_back(LoadIndex(rt, a, definition.file));
    Renumber(a);
    GoTop(rt, a);
}

void WorkAreas::Reindex(Runtime& rt, WorkArea& a) {
    WriteBack(rt, a);
    for (auto& slot : a.indexes) {
        const NdxIndex& old = *slot->ndx;
        IndexDefinition definition{slot->fileName, old.Expression(), old.ForText(), old.Unique(),
                                   old.OptionFlag()};
        FileRemover remover;
        std::string temp = BuildIndexFile(rt, a, definition, remover);
        // The old file closes before the new one takes its name; whichever
        // is there then is opened again in the same place of the list.
        const int ordinal = slot->ordinal;
        slot.reset();
        int e = ReplaceFile(temp, definition.file);
        try {
            slot = LoadIndex(rt, a, definition.file);
        } catch (...) {
            std::erase_if(a.indexes, [](const auto& x) { return !x; });
            throw;
        }
        slot->ordinal = ordinal;
        if (e) {
            ShowFileError(rt, e, definition.file);
            RaiseError(rt, e);
        }
    }
    GoTop(rt, a);
}

void WorkAreas::Sort(Runtime& rt, WorkArea& a, const std::string& target,
                     const std::vector<Descriptor*>& fields, std::string_view directions,
                     bool descending, const ScopeClauses& scope) {
    Table& t = *a.table;
    if (fields.empty()) RaiseError(rt, kErrEmptySortKey);
    std::vector<SortSegment> segments;
    int width = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Descriptor* d = fields[i];
        if (d->area != a.number || !t.FindField(d->Name())) RaiseError(rt, kErrKeyField);
        if (d->type != fields.front()->type) RaiseError(rt, kErrMixedSortTypes);
        char direction = i < directions.size() ? directions[i] : ' ';
        segments.push_back({d->length, direction == 'D' || (direction != 'A' && descending)});
        width += d->length;
    }
    if (width == 0) RaiseError(rt, kErrEmptySortKey);
    WriteBack(rt, a);
    OrderedCopy copy(slots_, t.File(), target);
    auto check = [&](int e) {
        if (e == 0) return;
        ShowFileError(rt, e, target);
        RaiseError(rt, e);
    };
    check(copy.Begin());
    Storage& s = t.File();
    LockBatches lock(locks_);
    if (Networked(rt, t)) {
        Check(rt, a, lock.Place(rt, {WholeFileRange(s.LockSlot())}));
        Check(rt, a, t.RereadCount());
    }
    // A walk of the whole table reads it in file order; the copy afterwards
    // reads in sorted order, unbuffered.
    FileOrderBuffering buffered(rt, a, scope.kind == kScopeAll);
    ScopeWalk walk(rt, a, scope);
    bool started = false;
    auto source = [&](uint32_t& record, std::string& key) {
        bool on = walk.On(started ? walk.Next() : walk.First());
        started = true;
        if (!on) {
            buffered.End();
            return false;
        }
        record = t.Current();
        key.clear();
        for (Descriptor* d : fields) {
            std::string_view raw(reinterpret_cast<const char*>(t.FieldBytes(*d)),
                                 size_t(d->length));
            key += SortFieldKey(raw, d->type == kNumeric);
        }
        return true;
    };
    SortOptions options = sorting_;
    options.progressTitle = ProgressTitle(kSortTitle, t.FileName());
    options.expectedEntries = t.RecordCount();
    SortRecords(rt, slots_, options, SortKeyLength(width), segments, source,
                [&](uint32_t record) { check(copy.Add(record)); });
    check(copy.Finish());
}

}  // namespace vel::data
