#include "data/bulk_statements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/bulk_tables.h"
#include "data/progress.h"
#include "data/scope.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/line_output.h"
#include "exec/print_echo.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "lang/collate.h"
#include "lang/set_switches.h"

namespace vel::data {
namespace {

inline constexpr int kErrNoText = 75;
inline constexpr int kErrMemoValue = 97;
inline constexpr int kErrNotNumber = 113;
inline constexpr int kErrNoField = 64;
inline constexpr int kErrUpdateKey = 95;

WorkArea& StatementArea(Runtime& rt) {
    return AreasOf(rt).Open(rt, rt.reg.statementArea);
}

// The statement area of a statement that rewrites its table: 81 without one.
WorkArea& RewrittenArea(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    if (WorkArea* a = areas.Find(rt.reg.statementArea)) return *a;
    areas.Open(rt, rt.reg.statementArea);  // 10 for no area at all
    RaiseError(rt, kErrNoTableInArea);
}

// A table operation's error, shown with the file name when it is the file's.
void CheckTable(Runtime& rt, int e, const std::string& fileName) {
    if (e == 0) return;
    switch (e) {
        case 10:
        case 42:
        case kErrEmptyStructure:
        case kErrAlreadyOpen:
        case 130: break;
        default: ShowFileError(rt, e, fileName); break;
    }
    RaiseError(rt, e);
}

// Holds a setting at a value for the statement, the old value back however it ends.
class SettingWhile {
  public:
    SettingWhile(Runtime& rt, int option, int16_t value)
        : rt_(rt), option_(option), saved_(rt.sets.Get(option)) {
        rt.sets.Set(option, value);
    }
    ~SettingWhile() { rt_.sets.Set(option_, saved_); }
    SettingWhile(const SettingWhile&) = delete;
    SettingWhile& operator=(const SettingWhile&) = delete;

  private:
    Runtime& rt_;
    int option_;
    int16_t saved_;
};

// The file lock of a shared table for a statement that rewrites it. The
// guard holds lock numbers, not the table: code the statement runs may close it.
void LockShared(Runtime& rt, Table& t, LockBatches& lock) {
    if (!AreasOf(rt).Networked(rt, t)) return;
    CheckTable(rt, lock.Place(rt, {WholeFileRange(t.File().LockSlot())}), t.FileName());
}

bool IsNumber(const Value& v) {
    return v.type == kInteger || v.type == kNumeric;
}

double NumberOf(const Value& v) {
    return v.type == kInteger ? double(v.i) : v.num;
}

void StoreNumber(Runtime& rt, Descriptor* d, double n) {
    Value v{kNumeric, {}};
    v.num = n;
    StoreIntoDescriptor(rt, d, v);
}

// Writes the buffer back and starts a blank new record (pending).
void StartAppend(Runtime& rt, WorkArea& a) {
    AreasOf(rt).WriteBack(rt, a);
    CheckTable(rt, a.table->StartAppend(), a.table->FileName());
    a.before.clear();
}

// Puts a whole record's bytes (deletion flag included) into the buffer as a
// change, so that write-back keeps the indexes current.
void PutRecordBytes(WorkArea& a, const std::vector<uint8_t>& bytes) {
    Table& t = *a.table;
    if (a.before.empty() && !t.AppendPending() && !a.indexes.empty()) a.before = t.Buffer();
    std::memcpy(t.RecordBytes(), bytes.data(), bytes.size());
    if (bytes[0] == '*')
        t.MarkDeleted();
    else
        t.MarkRecalled();
}

// --- REPLACE ------------------------------------------------------------------------

// The value a field may take from REPLACE: 97 for a memo field given no
// text, 75 for a value of no field type.
void CheckReplaceValue(Runtime& rt, const Descriptor& field, const Value& v) {
    bool text = v.type == kCharacter || v.type == kMemo;
    if (field.type == kMemo) {
        if (!text) RaiseError(rt, kErrMemoValue);
        return;
    }
    if (!(IsNumber(v) || v.type == kLogical || v.type == kDate || text || v.type == kPicture))
        RaiseError(rt, kErrNoText);
}

// The pairs of a REPLACE list: the fields are the field list, their
// expressions the block list in the same order; 64 for a memory variable.
// The registers' own lists: nested code that runs in between (the
// expressions) finds them empty and leaves them as they were.
struct Replacements {
    const std::vector<Descriptor*>& fields;
    const std::vector<const uint16_t*>& blocks;
};

Replacements ReplacementsOfStatement(Runtime& rt) {
    Replacements r{rt.reg.fieldList, rt.reg.blockList};
    if (r.fields.size() != r.blocks.size()) RaiseError(rt, 44);
    for (Descriptor* f : r.fields)
        if (f->area == kMemVarArea) RaiseError(rt, kErrNoField);
    return r;
}

// Stores each expression's value into its field of the area's current
// record. The record is written now and the controlling index put on it
// where its new key placed it, so that a walk goes on from there.
void ApplyReplacements(Runtime& rt, WorkArea& a, const Replacements& r) {
    OpenTable open(rt, a);
    for (size_t k = 0; k < r.fields.size(); ++k) {
        Value v = EvaluateBlock(rt, r.blocks[k], true);
        open.Check();  // the fields belong to the table
        CheckReplaceValue(rt, *r.fields[k], v);
        StoreIntoDescriptor(rt, r.fields[k], v);
    }
    if (!a.indexes.empty() && a.table->Changed()) AreasOf(rt).WriteBackAndStay(rt, a);
}

// REPLACE field WITH expression [, ...] [scope].
int Replace(Runtime& rt) {
    WorkArea& a = StatementArea(rt);
    Replacements r = ReplacementsOfStatement(rt);
    ForEachInScope(rt, a, ScopeOfStatement(rt), [&] { ApplyReplacements(rt, a, r); });
    return kContinue;
}

// --- DELETE, RECALL -----------------------------------------------------------------

// Modifier 1 = 0 DELETE, 1 RECALL. RECALL reaches deleted records whatever
// SET DELETED says.
int DeleteRecall(Runtime& rt) {
    WorkArea& a = StatementArea(rt);
    bool recall = rt.reg.mod1 != 0;
    std::optional<SettingWhile> shown;
    if (recall) shown.emplace(rt, setopt::Deleted, int16_t(0));
    ForEachInScope(rt, a, ScopeOfStatement(rt), [&] {
        if (recall)
            a.table->MarkRecalled();
        else
            a.table->MarkDeleted();
    });
    return kContinue;
}

// --- APPEND BLANK, INSERT -----------------------------------------------------------

}  // namespace

int AppendBlank(Runtime& rt) {
    StartAppend(rt, StatementArea(rt));
    return kContinue;
}

namespace {

// INSERT [BLANK] [BEFORE]: modifier 1 bit 0 BEFORE, bit 1 BLANK. The records
// from the position on move one place towards the end, through the buffer,
// so that the indexes follow each record's new number.
int Insert(Runtime& rt) {
    if (!(rt.reg.mod1 & 2)) RaiseNotAvailable(rt, "INSERT");
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = StatementArea(rt);
    Table& t = *a.table;
    if (!(rt.reg.mod1 & 1) && !t.Eof()) areas.Skip(rt, a, 1);
    LockBatches lock(areas.Locks());
    LockShared(rt, t, lock);
    areas.WriteBack(rt, a);
    if (t.Eof() || t.AppendPending() || t.RecordCount() == 0) {
        StartAppend(rt, a);
        return kContinue;
    }
    uint32_t at = t.Bof() ? 1 : t.Current();
    uint32_t last = t.RecordCount();
    areas.GoTo(rt, a, last);
    std::vector<uint8_t> bytes = t.Buffer();
    StartAppend(rt, a);
    PutRecordBytes(a, bytes);
    areas.WriteBack(rt, a);
    for (uint32_t n = last; n > at; --n) {
        areas.GoTo(rt, a, n - 1);
        bytes = t.Buffer();
        areas.GoTo(rt, a, n);
        PutRecordBytes(a, bytes);
        areas.WriteBack(rt, a);
    }
    areas.GoTo(rt, a, at);
    std::vector<uint8_t> blank = t.Buffer();
    {
        // A blank record of the table's layout.
        CheckTable(rt, t.StartAppend(), t.FileName());
        blank = t.Buffer();
        CheckTable(rt, t.CancelAppend(), t.FileName());
    }
    areas.GoTo(rt, a, at);
    PutRecordBytes(a, blank);
    areas.WriteBack(rt, a);
    CheckTable(rt, t.UpdateHeader(true), t.FileName());
    return kContinue;
}

// --- LOCATE, CONTINUE ---------------------------------------------------------------

// Runs the LOCATE state's search from where it stands (first: the scope's
// start) and keeps what is left of its count.
void Search(Runtime& rt, WorkArea& a, bool first) {
    StoredScope state = *a.locate;  // its blocks stay alive while they run
    ScopeWalk walk(rt, a, ClausesOf(state));
    a.found = walk.On(first ? walk.First() : walk.Next());
    if (a.locate) a.locate->count = walk.Left();
}

int Locate(Runtime& rt) {
    WorkArea& a = StatementArea(rt);
    a.locate = StoreScope(rt, ScopeOfStatement(rt));
    Search(rt, a, true);
    return kContinue;
}

int Continue(Runtime& rt) {
    WorkArea& a = StatementArea(rt);
    if (!a.locate) {
        a.found = false;
        return kContinue;
    }
    Search(rt, a, false);
    return kContinue;
}

// --- COUNT, SUM, AVERAGE, statistics -----------------------------------------------

int Count(Runtime& rt) {
    WorkArea& a = StatementArea(rt);
    std::vector<Descriptor*> vars = rt.reg.varList;
    FileOrderBuffering buffering(rt, a);
    uint32_t n;
    {
        // As in Statistics: set aside once, not for each record's condition.
        ScopeClauses clauses = ScopeOfStatement(rt);
        KeepClauses aside(rt.reg);
        n = ForEachInScope(rt, a, clauses, [] {});
    }
    if (vars.empty()) return kContinue;
    if (n <= 32767) {
        // A count shows as the whole number it is.
        Value v{kInteger, {}};
        v.i = int16_t(n);
        rt.vars.Store(rt, vars.front(), v);
    } else {
        StoreNumber(rt, vars.front(), double(n));
    }
    return kContinue;
}

enum class Statistic { Sum, Average, All, Deviation };

struct Figures {
    double sum = 0, smallest = 0, largest = 0, squares = 0;
};

// One handler for the four variants: the expressions are the block list,
// the targets the variable list, filled in order.
int Statistics(Runtime& rt, Statistic variant) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = StatementArea(rt);
    std::vector<const uint16_t*> blocks = rt.reg.blockList;
    std::vector<Descriptor*> vars = rt.reg.varList;
    ScopeClauses clauses = ScopeOfStatement(rt);
    uint32_t start = a.table->Current();
    std::vector<Figures> figures(blocks.size());
    auto valueOf = [&](size_t k) {
        Value v = EvaluateBlock(rt, blocks[k], true);
        if (!IsNumber(v)) RaiseError(rt, kErrNotNumber);
        return NumberOf(v);
    };
    uint32_t seen = 0;
    FileOrderBuffering buffering(rt, a, clauses.kind == kScopeAll);
    // The statement's texts and lists (copied above) are set aside once for
    // the walks, so that the evaluations of each record find none to keep.
    std::optional<KeepClauses> aside(std::in_place, rt.reg);
    uint32_t count = ForEachInScope(rt, a, clauses, [&] {
        for (size_t k = 0; k < blocks.size(); ++k) {
            double x = valueOf(k);
            Figures& f = figures[k];
            f.sum += x;
            if (seen == 0 || x < f.smallest) f.smallest = x;
            if (seen == 0 || x > f.largest) f.largest = x;
        }
        ++seen;
    });
    auto average = [&](const Figures& f) { return count ? f.sum / count : 0.0; };
    if (count && (variant == Statistic::All || variant == Statistic::Deviation)) {
        // The second pass visits the same records again.
        if (clauses.kind != kScopeAll && clauses.kind != kScopeRecord) areas.GoTo(rt, a, start);
        ForEachInScope(rt, a, clauses, [&] {
            for (size_t k = 0; k < blocks.size(); ++k) {
                double d = valueOf(k) - average(figures[k]);
                figures[k].squares += d * d;
            }
        });
    }
    aside.reset();
    std::vector<double> results;
    for (const Figures& f : figures) {
        double deviation = count ? std::sqrt(f.squares / count) : 0.0;
        switch (variant) {
            case Statistic::Sum: results.push_back(f.sum); break;
            case Statistic::Average: results.push_back(average(f)); break;
            case Statistic::All:
                results.insert(results.end(),
                               {f.sum, average(f), f.smallest, f.largest, deviation});
                break;
            case Statistic::Deviation: results.push_back(deviation); break;
        }
    }
    for (size_t k = 0; k < vars.size() && k < results.size(); ++k)
        StoreNumber(rt, vars[k], results[k]);
    if (!a.table->Eof()) areas.GoTo(rt, a, a.table->RecordCount() + 1);
    return kContinue;
}

int Sum(Runtime& rt) {
    return Statistics(rt, Statistic::Sum);
}
int Average(Runtime& rt) {
    return Statistics(rt, Statistic::Average);
}
int AllStatistics(Runtime& rt) {
    return Statistics(rt, Statistic::All);
}
int Deviation(Runtime& rt) {
    return Statistics(rt, Statistic::Deviation);
}

// --- LIST, DISPLAY ------------------------------------------------------------------

inline constexpr int16_t kListOff = 1, kListPausing = 2, kListToPrint = 16;
inline constexpr int kEscape = 27;

// The items of a listing: the expression list, or every field. Each item
// starts one blank after the columns the one before took, so the columns
// line up from record to record; character and memo values wrap at SET
// MEMOWIDTH (a character field narrower than that never wraps).
std::vector<OutputItem> ListItems(Runtime& rt, Table& t,
                                  const std::vector<const uint16_t*>& blocks) {
    int memoWidth = rt.sets.Get(setopt::MemoWidth);
    std::vector<OutputItem> items;
    for (const uint16_t* block : blocks)
        items.push_back({block, nullptr, memoWidth, kAfterPrevious});
    if (!blocks.empty()) return items;
    for (Descriptor& f : t.Fields()) {
        int width = kNoWidth;
        if (f.type == kMemo) width = memoWidth;
        if (f.type == kCharacter)
            width = memoWidth >= 1 ? std::min<int>(f.length, memoWidth) : f.length;
        items.push_back({nullptr, &f, width, kAfterPrevious});
    }
    return items;
}

// LIST / DISPLAY [expressions] [scope] [OFF] [TO PRINT]: modifier 1 bit 0
// OFF, bit 1 the pausing form (DISPLAY), bit 4 TO PRINT; modifier 2 set: the
// block list is the expression list, else every field is shown. One line
// per record (more where values wrap), after the record number and the
// deletion mark unless OFF. The pausing form waits on the screen when the
// console is full; Esc there ends the listing.
int ListRecords(Runtime& rt) {
    WorkArea& a = StatementArea(rt);
    PrintEchoForStatement echo(rt, rt.reg.mod1 & kListToPrint);
    Host& host = *rt.host;
    bool numbers = !(rt.reg.mod1 & kListOff);
    int rows = rt.console->VisibleRows();
    bool pausing = (rt.reg.mod1 & kListPausing) && rows > 0 && rt.sets.Get(setopt::Console);
    std::vector<OutputItem> items =
        ListItems(rt, *a.table, rt.reg.mod2 ? rt.reg.blockList : std::vector<const uint16_t*>{});
    ScopeWalk walk(rt, a, ScopeOfStatement(rt));
    int lines = 0;
    for (bool on = walk.On(walk.First()); on; on = walk.On(walk.Next())) {
        if (pausing && lines > 0 && lines >= rows - 2) {
            host.ConsoleWrite("\nWeiter mit beliebiger Taste...");
            if (host.WaitKey() == kEscape) break;
            lines = 0;
        }
        host.OutputText("\r\n");
        int column = 0;
        if (numbers) {
            char head[16];
            column = std::snprintf(head, sizeof head, "%7u%c ", unsigned(a.table->Current()),
                                   a.table->Deleted() ? '*' : ' ');
            host.OutputText(head);
        }
        lines += PrintItems(rt, items, column);
    }
    return kContinue;
}

// --- PACK, ZAP ----------------------------------------------------------------------

// After a rewrite the table's fields are new descriptors and its indexes
// hold the old record numbers.
void AfterRewrite(Runtime& rt, WorkArea& a, const RewriteResult& result) {
    if (!result.rewritten) return;
    rt.scope.Changed();
    a.before.clear();
    AreasOf(rt).RebuildIndexes(rt, a);
}

int Rewrite(Runtime& rt, bool pack) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = RewrittenArea(rt);
    areas.WriteBack(rt, a);
    std::string name = a.table->FileName();
    RewriteOptions options;
    if (rt.network.number != 0) {
        options.station = rt.network.number;
        options.network = true;
    }
    RewriteResult result;
    // Held while the table is copied; its file closes with the exchange,
    // which drops the lock.
    LockBatches lock(areas.Locks());
    LockShared(rt, *a.table, lock);
    std::optional<ProgressDialog> progress;
    if (pack) {
        progress.emplace(rt, ProgressTitle(kPackTitle, name), long(a.table->RecordCount()));
        options.progress = [&](uint32_t copied) { progress->Show(long(copied)); };
    }
    int e = pack ? Pack(areas.Slots(), areas.Memos(), a.table, options, result)
                 : Zap(areas.Slots(), areas.Memos(), a.table, options, result);
    if (!a.table) {
        // The exchange happened but the table cannot be opened again.
        areas.Forget(rt, a.number);
        CheckTable(rt, e ? e : kErrFileNotFound, name);
    }
    AfterRewrite(rt, a, result);
    CheckTable(rt, e, name);
    return kContinue;
}

int PackStatement(Runtime& rt) {
    return Rewrite(rt, true);
}
int ZapStatement(Runtime& rt) {
    return Rewrite(rt, false);
}

// --- COPY STRUCTURE [EXTENDED], CREATE FROM ------------------------------------------

// The FIELDS list of the statement (modifier 2 set), else none.
std::vector<Descriptor*> FieldsClause(Runtime& rt) {
    return rt.reg.mod2 ? rt.reg.fieldList : std::vector<Descriptor*>{};
}

int CopyStructureStatement(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = StatementArea(rt);
    areas.WriteBack(rt, a);
    const std::string& target = rt.reg.fileName1;
    CheckTable(rt, CopyStructure(areas.Slots(), *a.table, target, FieldsClause(rt)), target);
    return kContinue;
}

int CopyStructureExtendedStatement(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = StatementArea(rt);
    areas.WriteBack(rt, a);
    std::string templatePath = FindSystemFileOrAsk(rt, kExtendedTemplate);
    const std::string& target = rt.reg.fileName1;
    CheckTable(rt, CopyStructureExtended(areas.Slots(), *a.table, target, templatePath), target);
    return kContinue;
}

// CREATE file (file name 1) FROM structure (file name 2).
int CreateFrom(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    const std::string& target = rt.reg.fileName1;
    // A structure table open in an area may hold a record not yet written,
    // and appends held back: the file is read.
    if (WorkArea* open = areas.AreaOfTable(rt.reg.fileName2)) {
        areas.WriteBack(rt, *open);
        areas.WriteHeldBack(rt, *open);
    }
    bool skipDeleted = rt.sets.Get(setopt::Deleted) != 0;
    CheckTable(rt, CreateFromStructure(areas.Slots(), target, rt.reg.fileName2, skipDeleted),
               target);
    return kContinue;
}

// --- COPY TO, APPEND FROM between tables ---------------------------------------------

// Whether records move as whole buffers: the same fields by type and width,
// and no memo or picture field.
bool SameLayout(const Table& from, const Table& to) {
    const auto& f = from.Layout().fields;
    const auto& t = to.Layout().fields;
    if (f.size() != t.size()) return false;
    for (size_t k = 0; k < f.size(); ++k) {
        if (f[k].letter != t[k].letter || f[k].width != t[k].width ||
            f[k].decimals != t[k].decimals)
            return false;
        if (f[k].letter == 'M' || f[k].letter == 'P') return false;
    }
    return true;
}

// Stores the value of a field of one table into a field of another, as a
// store converts it.
void CopyValue(Runtime& rt, Descriptor* from, Descriptor* to) {
    PushDescriptorValue(rt, from, nullptr);
    Value v = rt.stack.Pop();
    std::string text;
    if (v.type == kCharacter || v.type == kMemo) {
        text = v.text ? v.text : "";  // the stack's text may be overwritten on the way
        v.text = text.c_str();
    }
    StoreIntoDescriptor(rt, to, v);
}

// Appends the source area's record to the target: whole, or into each of
// the target fields (all of them when none are given) from the source
// field of its name.
void AppendCopy(Runtime& rt, WorkArea& from, WorkArea& to, bool whole,
                const std::vector<Descriptor*>& fields) {
    StartAppend(rt, to);
    Table& source = *from.table;
    Table& target = *to.table;
    if (whole) {
        PutRecordBytes(to, source.Buffer());
        return;
    }
    if (source.Deleted()) target.MarkDeleted();
    auto copy = [&](Descriptor* field) {
        if (Descriptor* other = source.FindField(field->Name())) CopyValue(rt, other, field);
    };
    if (fields.empty())
        for (Descriptor& field : target.Fields()) copy(&field);
    for (Descriptor* field : fields) copy(field);
}

// Opens a table in the scratch area, closed again however the statement ends.
class ScratchTable {
  public:
    ScratchTable(Runtime& rt, const std::string& file) : rt_(rt) {
        AreasOf(rt).Use(rt, kScratchArea, file, true);
    }
    ~ScratchTable() {
        try {
            AreasOf(rt_).Close(rt_, kScratchArea);
        } catch (...) {
            // An error of its own while another unwinds: the first one counts.
        }
    }
    // Closes it, raising its errors.
    void Close() { AreasOf(rt_).Close(rt_, kScratchArea); }
    WorkArea& Area() { return AreasOf(rt_).Open(rt_, kScratchArea); }
    ScratchTable(const ScratchTable&) = delete;
    ScratchTable& operator=(const ScratchTable&) = delete;

  private:
    Runtime& rt_;
};

// The other table of COPY TO and APPEND FROM: the area that has the file
// open, used as it is and put back on its record afterwards, or else the
// scratch area, which the statement opens and closes. The statement area's
// own table is refused (87): it would copy into what it is reading.
class OtherTable {
  public:
    OtherTable(Runtime& rt, WorkArea& self, const std::string& file) : rt_(rt) {
        WorkAreas& areas = AreasOf(rt);
        open_ = areas.AreaOfTable(file);
        if (open_ == &self) RaiseError(rt, kErrAlreadyOpen);
        if (!open_) return;
        areas.WriteBack(rt, *open_);
        const Table& t = *open_->table;
        record_ = t.Eof() ? 0 : t.Current();
    }
    ~OtherTable() {
        try {
            Finish();
        } catch (...) {
            // An error of its own while another unwinds: the first one counts.
        }
    }
    bool InUse() const { return open_ != nullptr; }
    void UseScratch(const std::string& file) { scratch_.emplace(rt_, file); }
    WorkArea& Area() { return open_ ? *open_ : scratch_->Area(); }
    // The appended records written and counted in the header, the area
    // back on its record (or the scratch area closed); raises.
    void Finish() {
        if (finished_) return;
        finished_ = true;
        if (!open_) {
            if (scratch_) scratch_->Close();
            return;
        }
        WorkAreas& areas = AreasOf(rt_);
        Table& t = *open_->table;
        areas.WriteBack(rt_, *open_);
        CheckTable(rt_, t.UpdateHeader(true), t.FileName());
        if (t.RecordCount() > 0) areas.GoTo(rt_, *open_, record_ ? record_ : t.RecordCount() + 1);
    }
    OtherTable(const OtherTable&) = delete;
    OtherTable& operator=(const OtherTable&) = delete;

  private:
    Runtime& rt_;
    WorkArea* open_ = nullptr;
    uint32_t record_ = 0;  // 0: at end of file
    std::optional<ScratchTable> scratch_;
    bool finished_ = false;
};

// The target fields that FIELDS names (by name), or none for all of them.
std::vector<Descriptor*> NamedFields(Table& target, const std::vector<Descriptor*>& only) {
    std::vector<Descriptor*> fields;
    for (Descriptor* f : only)
        if (Descriptor* t = target.FindField(f->Name())) fields.push_back(t);
    return fields;
}

// COPY TO file [FIELDS] [scope]: the statement area's records in scope go to
// a new table with its structure (or that of the FIELDS list); a table open
// in another area receives them as they are appended, field by field of
// the same name (only the FIELDS list's, when given).
int CopyTo(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = StatementArea(rt);
    areas.WriteBack(rt, a);
    const std::string target = rt.reg.fileName1;
    std::vector<Descriptor*> only = FieldsClause(rt);
    OtherTable other(rt, a, target);
    if (!other.InUse()) {
        std::vector<FieldLayout> fields;
        CheckTable(rt, FieldsForCopy(*a.table, only, fields), target);
        CheckTable(rt, CreateEmptyTable(areas.Slots(), target, fields), target);
        other.UseScratch(target);
        only.clear();  // the new table has only those fields
    }
    WorkArea& to = other.Area();
    std::vector<Descriptor*> into = NamedFields(*to.table, only);
    bool whole = only.empty() && SameLayout(*a.table, *to.table);
    ForEachInScope(rt, a, ScopeOfStatement(rt), [&] {
        if (!only.empty() && into.empty()) {
            StartAppend(rt, to);  // none of the named fields: blank records
            return;
        }
        AppendCopy(rt, a, to, whole, into);
    });
    other.Finish();
    return kContinue;
}

// APPEND FROM file [FIELDS] [scope]: the records in scope of the other table
// (the area that has it open, else opened in the scratch area) are appended
// to the statement area's table. The FIELDS list limits which of its fields
// are filled.
int AppendFrom(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = StatementArea(rt);
    std::vector<Descriptor*> only = FieldsClause(rt);
    ScopeClauses clauses = ScopeOfStatement(rt);
    OtherTable other(rt, a, rt.reg.fileName1);
    if (!other.InUse()) other.UseScratch(rt.reg.fileName1);
    WorkArea& from = other.Area();
    bool whole = only.empty() && SameLayout(*from.table, *a.table);
    ForEachInScope(rt, from, clauses, [&] { AppendCopy(rt, from, a, whole, only); });
    areas.WriteBack(rt, a);
    CheckTable(rt, a.table->UpdateHeader(true), a.table->FileName());
    other.Finish();
    return kContinue;
}

// A name from a text argument, without blanks, in upper case.
std::string UpperName(const std::string& text) {
    std::string name(WithoutBlanks(text));
    for (char& c : name) c = char(UpperAnsi(static_cast<unsigned char>(c)));
    return name;
}

// The area of the alias in text argument 1 (JOIN, UPDATE): 53 when no area
// carries it, 94 when it is the statement's own.
WorkArea& OtherArea(Runtime& rt, const WorkArea& a) {
    WorkAreas& areas = AreasOf(rt);
    int other = areas.AreaOfAlias(rt, UpperName(rt.reg.text1));
    if (other < 0) RaiseError(rt, kErrNoAlias);
    if (other == a.number) RaiseError(rt, kErrSameArea);
    return areas.Open(rt, other);
}

// --- JOIN, TOTAL --------------------------------------------------------------------

double FieldNumber(Runtime& rt, Descriptor* field) {
    PushDescriptorValue(rt, field, nullptr);
    Value v = rt.stack.Pop();
    return IsNumber(v) ? NumberOf(v) : 0.0;
}

// The fields of a new table made from two: the first's, then those of the
// second whose names the first has not.
std::vector<FieldLayout> JoinedFields(Runtime& rt, const Table& first, const Table& second) {
    std::vector<FieldLayout> fields, more;
    CheckTable(rt, FieldsForCopy(first, {}, fields), first.FileName());
    CheckTable(rt, FieldsForCopy(second, {}, more), second.FileName());
    for (const FieldLayout& f : more) {
        bool known = false;
        for (const FieldLayout& g : fields) known = known || std::strcmp(f.name, g.name) == 0;
        if (!known) fields.push_back(f);
    }
    return fields;
}

// JOIN WITH alias (text argument 1) TO file FOR condition [FIELDS list]:
// for every record of the statement area, every record of the other area
// that satisfies the condition gives a record of the new table, each field
// filled from the field of its name (the statement area's first), or from
// the list's field in its place.
int Join(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = StatementArea(rt);
    WorkArea& b = OtherArea(rt, a);
    const uint16_t* condition = rt.reg.forCondition;
    std::vector<Descriptor*> list = FieldsClause(rt);
    const std::string target = rt.reg.fileName1;
    LockBatches lock(areas.Locks());
    LockShared(rt, *a.table, lock);
    LockShared(rt, *b.table, lock);
    areas.WriteBack(rt, a);
    areas.WriteBack(rt, b);
    std::vector<FieldLayout> fields;
    if (list.empty())
        fields = JoinedFields(rt, *a.table, *b.table);
    else
        CheckTable(rt, FieldsForCopy(*a.table, list, fields), target);
    CheckTable(rt, CreateEmptyTable(areas.Slots(), target, fields), target);
    ScratchTable scratch(rt, target);
    WorkArea& to = scratch.Area();
    ForEachInScope(rt, a, ScopeClauses{}, [&] {
        for (int s = areas.GoTop(rt, b); s == 0; s = areas.Skip(rt, b, 1)) {
            if (condition) {
                Value v = EvaluateBlock(rt, condition, true);
                if (v.type != kLogical) RaiseError(rt, kErrNotLogical);
                if (!v.i) continue;
            }
            StartAppend(rt, to);
            std::vector<Descriptor>& into = to.table->Fields();
            for (size_t k = 0; k < into.size(); ++k) {
                Descriptor* from = k < list.size() ? list[k] : a.table->FindField(into[k].Name());
                if (!from) from = b.table->FindField(into[k].Name());
                if (from) CopyValue(rt, from, &into[k]);
            }
        }
    });
    areas.WriteBack(rt, to);
    scratch.Close();
    return kContinue;
}

// TOTAL ON key (the first block) TO file [FIELDS list] [scope]: one record
// of the new table (the statement area's structure) per run of records of
// equal key, its numeric fields (those of the list, or all) the sums of the
// run's.
int Total(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = StatementArea(rt);
    if (rt.reg.blockList.empty()) RaiseError(rt, 44);
    const uint16_t* key = rt.reg.blockList.front();
    std::vector<Descriptor*> summed = FieldsClause(rt);
    if (summed.empty())
        for (Descriptor& f : a.table->Fields())
            if (f.type == kNumeric) summed.push_back(&f);
    ScopeClauses clauses = ScopeOfStatement(rt);
    const std::string target = rt.reg.fileName1;
    areas.WriteBack(rt, a);
    std::vector<FieldLayout> fields;
    CheckTable(rt, FieldsForCopy(*a.table, {}, fields), target);
    CheckTable(rt, CreateEmptyTable(areas.Slots(), target, fields), target);
    ScratchTable scratch(rt, target);
    WorkArea& to = scratch.Area();
    std::optional<std::string> last;
    ForEachInScope(rt, a, clauses, [&] {
        PushValue(rt, EvaluateBlock(rt, key, true));
        std::string now = PopAsText(rt);
        if (!last || *last != now) {
            last = now;
            AppendCopy(rt, a, to, false, {});
            to.table->MarkRecalled();
            return;
        }
        for (Descriptor* f : summed)
            if (Descriptor* t = to.table->FindField(f->Name()))
                StoreNumber(rt, t, FieldNumber(rt, t) + FieldNumber(rt, f));
    });
    areas.WriteBack(rt, to);
    scratch.Close();
    return kContinue;
}

// --- UPDATE -------------------------------------------------------------------------

// Orders two key fields' values of one type: texts by the collation over
// the wider field (the shorter padded with blanks), the others by value.
int CompareKeys(Runtime& rt, Descriptor* x, Descriptor* y) {
    if (x->type == kCharacter) {
        size_t n = size_t(std::max(x->length, y->length));
        std::string p(static_cast<const char*>(x->data), size_t(x->length));
        std::string q(static_cast<const char*>(y->data), size_t(y->length));
        p.resize(n, ' ');
        q.resize(n, ' ');
        return CollateCompare(p.data(), q.data(), int(n), false);
    }
    auto number = [&](Descriptor* d) {
        PushDescriptorValue(rt, d, nullptr);
        Value v = rt.stack.Pop();
        return v.type == kDate ? double(v.date) : v.type == kLogical ? double(v.i) : NumberOf(v);
    };
    double u = number(x), w = number(y);
    return u < w ? -1 : u > w ? 1 : 0;
}

// UPDATE ON key (text argument 2) FROM alias (text argument 1) REPLACE
// field WITH expression [, ...] [RANDOM (modifier 1 = 1)]: each record of
// the other table gives its values to the statement area's record of the
// same key. RANDOM seeks the key in the controlling index (without one
// nothing is found, as SEEK finds nothing); otherwise both tables are walked
// together in key order. The expressions name the other table's fields as
// alias->field.
int Update(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = StatementArea(rt);
    Replacements r = ReplacementsOfStatement(rt);
    const bool random = rt.reg.mod1 == 1;
    WorkArea& b = OtherArea(rt, a);
    const std::string name = UpperName(rt.reg.text2);
    Descriptor* key = a.table->FindField(name);
    Descriptor* from = b.table->FindField(name);
    if (!key || !from || key->type != from->type ||
        !(key->type == kCharacter || key->type == kNumeric || key->type == kDate ||
          key->type == kLogical))
        RaiseError(rt, kErrUpdateKey);
    LockBatches lock(areas.Locks());
    LockShared(rt, *a.table, lock);
    areas.GoTop(rt, a);
    ForEachInScope(rt, b, ScopeClauses{}, [&] {
        if (random) {
            PushDescriptorValue(rt, from, nullptr);
            Value v = rt.stack.Pop();
            std::string text;
            if (v.type == kCharacter) {
                text = v.text;  // the stack's text may be overwritten on the way
                v.text = text.c_str();
            }
            a.found = false;
            areas.Seek(rt, a, v, false);
            if (a.found) ApplyReplacements(rt, a, r);
            return;
        }
        for (;;) {
            if (a.table->Eof()) return;
            int order = CompareKeys(rt, key, from);
            if (order > 0) return;
            if (order == 0) {
                ApplyReplacements(rt, a, r);
                return;
            }
            areas.Skip(rt, a, 1);
        }
    });
    areas.WriteBack(rt, a);
    return kContinue;
}

constexpr StatementRow kRows[] = {
    {99, Replace},
    {129, DeleteRecall},
    {90, AppendBlank},
    {189, Insert},
    {98, Locate},
    {93, Continue},
    {150, Count},
    {112, Sum},
    {72, Average},
    {85, AllStatistics},
    {104, Deviation},
    {83, ListRecords},
    {89, PackStatement},
    {116, ZapStatement},
    {96, CopyStructureStatement},
    {119, CopyStructureExtendedStatement},
    {97, CreateFrom},
    {125, CopyTo},
    {145, AppendFrom},
    {132, Join},
    {167, Total},
    {131, Update},
};

}  // namespace

void RegisterBulkStatements(StatementTable& table) {
    table.Register(kRows);
}

void AppendBlankRecord(Runtime& rt, WorkArea& a) {
    StartAppend(rt, a);
}

bool LocateFor(Runtime& rt, WorkArea& a, const StoredBlock& condition) {
    a.locate = StoredScope{kScopeAll, 0, condition, {}};
    Search(rt, a, true);
    return a.found;
}

bool ContinueLocate(Runtime& rt, WorkArea& a) {
    a.found = false;
    if (a.locate) Search(rt, a, false);
    return a.found;
}

}  // namespace vel::data
