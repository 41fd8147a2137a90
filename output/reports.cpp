// REPORT FORM (op 106): the records of the scope as a columnar report with
// page headings, column headings, groups and subgroups with subtotals, and
// grand totals, from the report definition record of lang/form_records.h.
//
// Lines are counted as the report's page length counts them: 4 for the page
// number and date lines, 1 a heading line, 1 the empty line after them, 1 a
// column heading line, 2 the empty lines before the body; 2 a group heading,
// 1 a subgroup heading, a detail line the lines it used, 1 double spacing,
// 2 a block of subtotals. A page is full when the count passes the lines per
// page.
#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "data/scope.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/interp.h"
#include "exec/line_output.h"
#include "exec/names.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "lang/date_text.h"
#include "lang/daynum.h"
#include "lang/form_records.h"
#include "lang/opcodes.h"
#include "lang/set_switches.h"
#include "output/output.h"
#include "output/printer.h"

namespace vel::output {
namespace {

constexpr uint16_t kReportForm = 106;
constexpr int16_t kToPrint = 0x01, kPlainVariant = 0x02, kHeadingVariant = 0x04, kNoEject = 0x08,
                  kSummaryVariant = 0x10, kToFile = 0x20;
constexpr int kEscape = 27;

struct Column {
    int width = 0, decimals = 0, start = 0;
    bool total = false, numeric = false;
    const uint16_t* contents = nullptr;
    std::array<std::string, report::kMaxHeadingLines> headings;
};

struct Layout {
    std::vector<std::string> headings;
    const uint16_t *group = nullptr, *subgroup = nullptr;
    std::string groupHeading, subgroupHeading;
    bool newPage = false, doubleSpace = false, summary = false, ejectBefore = false,
         ejectAfter = false, plain = false;
    int pageWidth = 80, linesPerPage = 58, left = 0, right = 0;
    std::vector<Column> columns;
};

// Reads the record at the word position; what does not fit in the code area
// is a damaged program (44).
class RecordReader {
  public:
    RecordReader(Runtime& rt, int position) : rt_(rt) {
        const Program& p = *rt.program;
        rec_ = p.CodeBase() + position;
        if (position < 0 || !p.InCode(rec_) || !p.InCode(rec_ + report::kHeaderWords - 1))
            RaiseError(rt, 44);
        end_ = rec_ + rec_[report::kLength];
        if (!p.InCode(end_ - 1) || end_ < rec_ + report::kHeaderWords) RaiseError(rt, 44);
    }
    uint16_t Word(size_t i) const {
        if (rec_ + i >= end_) RaiseError(rt_, 44);
        return rec_[i];
    }
    std::string Text(uint16_t offset) const {
        if (offset == report::kNone) return {};
        const char* bytes = reinterpret_cast<const char*>(rec_);
        size_t at = size_t(rec_[report::kPool]) + offset, size = size_t(end_ - rec_) * 2;
        std::string text;
        for (; at < size && bytes[at]; ++at) text += bytes[at];
        if (at >= size) RaiseError(rt_, 44);
        return text;
    }
    const uint16_t* Block(uint16_t offset) const {
        if (offset == report::kNone) return nullptr;
        size_t byte = size_t(rec_[report::kPool]) + offset;
        const uint16_t* block = rec_ + byte / 2;
        if (byte % 2 || block >= end_) RaiseError(rt_, 44);
        return block;
    }

  private:
    Runtime& rt_;
    const uint16_t* rec_;
    const uint16_t* end_;
};

Layout ReadLayout(Runtime& rt, int position) {
    using namespace report;
    RecordReader r(rt, position);
    Layout l;
    for (int i = 0; i < kMaxHeadingLines; ++i) {
        uint16_t at = r.Word(size_t(kHeadings + i));
        if (at == kNone) break;
        l.headings.push_back(r.Text(at));
    }
    l.group = r.Block(r.Word(kGroup));
    l.subgroup = r.Block(r.Word(kSubgroup));
    l.groupHeading = r.Text(r.Word(kGroupHeading));
    l.subgroupHeading = r.Text(r.Word(kSubgroupHeading));
    l.newPage = r.Word(kNewPage) != 0;
    l.pageWidth = r.Word(kPageWidth);
    l.linesPerPage = r.Word(kLinesPerPage);
    l.left = r.Word(kLeftMargin);
    l.right = r.Word(kRightMargin);
    l.doubleSpace = r.Word(kDoubleSpace) == kYes;
    l.summary = r.Word(kSummary) == kYes;
    l.ejectBefore = r.Word(kEjectBefore) != 0;
    l.ejectAfter = r.Word(kEjectAfter) != 0;
    l.plain = r.Word(kPlain) != 0;
    int count = r.Word(kColumns);
    if (count > kMaxColumns) RaiseError(rt, 44);
    size_t table = r.Word(kColumnTable) / 2;
    for (int i = 0; i < count; ++i) {
        size_t c = table + size_t(i * kColumnWords);
        Column col;
        col.width = r.Word(c + kColWidth);
        col.decimals = r.Word(c + kColDecimals);
        col.total = r.Word(c + kColTotal) != 0;
        col.contents = r.Block(r.Word(c + kColContents));
        for (int k = 0; k < kMaxHeadingLines; ++k)
            col.headings[size_t(k)] = r.Text(r.Word(c + size_t(kColHeadings + k)));
        l.columns.push_back(std::move(col));
    }
    return l;
}

std::string Trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// A block that does nothing but read one field of the area: that field,
// read directly (no run of the interpreter for every record) while the
// names stay bound as they were when it was found. Null for other blocks.
struct DirectField {
    Descriptor* field = nullptr;
    uint32_t generation = 0;

    DirectField() = default;
    DirectField(Runtime& rt, const uint16_t* block, int area) {
        if (!block || block[1] != 4 || block[2] != op::PushVar || block[4] != kEndStatement) return;
        Program& p = *rt.program;
        if (block[3] >= p.symbolCount) return;
        Descriptor* d = SymbolDescriptor(rt, p.symbols[block[3]], block[3]);
        if (d && d->area == area) {
            field = d;
            generation = rt.scope.generation;
        }
    }
    Descriptor* Holds(const Runtime& rt) const {
        return field && rt.scope.generation == generation ? field : nullptr;
    }
};

// A group's value as text.
std::string ValueText(Runtime& rt, const uint16_t* block, const DirectField& direct) {
    if (!block) return {};
    if (Descriptor* d = direct.Holds(rt)) {
        PushDescriptorValue(rt, d, nullptr, 0);
    } else {
        Value v = EvaluateBlock(rt, block, true);
        PushValue(rt, v);
    }
    return PopAsText(rt);
}

// A text placed into a line at a column, the line growing as needed.
void Place(std::string& line, int column, std::string_view text) {
    size_t at = size_t(std::max(column, 0));
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
}

int32_t Today() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

class ReportRun {
  public:
    ReportRun(Runtime& rt, Layout layout, std::string heading, bool summary, bool plain,
              bool printed)
        : rt_(rt),
          l_(std::move(layout)),
          heading_(std::move(heading)),
          summary_(summary || l_.summary),
          plain_(plain || l_.plain),
          printed_(printed) {
        for (const Column& c : l_.columns) anyTotal_ = anyTotal_ || c.total;
    }

    // Whether a page eject ends the report: set in the form, and something printed.
    bool EjectAfter() const { return l_.ejectAfter && started_; }

    void Run(data::ScopeWalk& walk) {
        if (!walk.On(walk.First())) return;
        started_ = true;
        Lay();
        MakeItems(true);
        int area = rt_.reg.currentArea;
        groupField_ = DirectField(rt_, l_.group, area);
        subgroupField_ = DirectField(rt_, l_.subgroup, area);
        std::string group = ValueText(rt_, l_.group, groupField_),
                    subgroup = ValueText(rt_, l_.subgroup, subgroupField_);
        bool groupNew = l_.group != nullptr, subgroupNew = l_.subgroup != nullptr;
        if (l_.ejectBefore && printed_) PrinterOf(rt_).Eject();
        StartPage();
        for (bool on = true; on;) {
            if (lines_ > l_.linesPerPage) NextPage();
            if (groupNew) {
                Line("");
                std::string value = Trimmed(group);
                Line(l_.groupHeading.empty() ? "**" + value : "**" + l_.groupHeading + " " + value);
                lines_ += 2;
                groupNew = false;
            }
            if (subgroupNew) {
                std::string value = Trimmed(subgroup);
                Line(l_.subgroupHeading.empty() ? "**" + value
                                                : "**" + l_.subgroupHeading + " " + value);
                lines_ += 1;
                subgroupNew = false;
            }
            if (!summary_) Detail();
            Accumulate(!summary_);
            if (rt_.host->ReadKey() == kEscape) return;  // no subtotals, no totals
            if (PrinterOf(rt_).Stopped()) return;        // printing was cancelled
            if (l_.doubleSpace) {
                Line("");
                lines_ += 1;
            }
            on = walk.On(walk.Next());
            if (!on) break;
            std::string g = ValueText(rt_, l_.group, groupField_),
                        sg = ValueText(rt_, l_.subgroup, subgroupField_);
            bool groupChanged = l_.group && g != group;
            if (l_.subgroup && (sg != subgroup || groupChanged)) {
                Totals("* UnterUntersumme *", 2);
                subgroup = sg;
                subgroupNew = true;
            }
            if (groupChanged) {
                Totals("** Untersumme **", 1);
                group = g;
                groupNew = true;
                if (l_.newPage) lines_ = l_.linesPerPage + 1;
            }
        }
        if (l_.subgroup) Totals("* UnterUntersumme *", 2);
        if (l_.group) Totals("** Untersumme **", 1);
        if (anyTotal_) {
            Line("");
            Line("*** Gesamt ***");
            TotalsLine(0);
        }
    }

  private:
    void Line(std::string_view text) { rt_.host->OutputText(std::string(text) + "\r\n"); }

    // Column starts: the spare width of the page shared out among the columns.
    void Lay() {
        int n = int(l_.columns.size());
        int used = 0;
        for (const Column& c : l_.columns) used += c.width + 1;
        int extra = n ? std::max((l_.pageWidth - l_.left - l_.right - used) / n, 0) : 0;
        int at = l_.left;
        for (Column& c : l_.columns) {
            c.start = at;
            at += c.width + 1 + extra;
            // A column is numeric by its first record's value.
            if (c.contents) {
                Value v = EvaluateBlock(rt_, c.contents, true);
                c.numeric = v.type == kNumeric || v.type == kInteger;
            }
        }
    }

    int FirstColumn() const { return l_.columns.empty() ? l_.left : l_.columns.front().start; }

    void StartPage() {
        lines_ = 0;
        if (plain_ && page_ > 1) return;
        int width = std::max(l_.pageWidth - 1, 0);
        if (!plain_) {
            char number[32];
            std::snprintf(number, sizeof number, "Seite Nr.:%4d", page_);
            std::string line(size_t(FirstColumn()), ' ');
            line += number;
            if (!heading_.empty()) {
                int at = std::max(int(line.size()), (l_.pageWidth - int(heading_.size())) / 2);
                Place(line, at, heading_);
            }
            Line(line);
            char date[kDateTextSize + 1] = {};
            DateToText(Today(), rt_.sets.Get(setopt::Date), rt_.sets.Get(setopt::Century) != 0,
                       date);
            Line(std::string(size_t(FirstColumn()), ' ') + date);
            lines_ += 4;
        }
        for (const std::string& h : l_.headings) {
            std::string text = h.substr(0, size_t(width));
            Line(std::string(size_t((width - int(text.size())) / 2), ' ') + text);
            lines_ += 1;
        }
        Line("");
        lines_ += 1;
        for (int k = 0; k < report::kMaxHeadingLines; ++k) {
            std::string line(size_t(width), ' ');
            bool any = false;
            for (const Column& c : l_.columns) {
                std::string h = c.headings[size_t(k)].substr(0, size_t(std::max(c.width, 0)));
                if (h.empty()) continue;
                any = true;
                Place(line, c.numeric ? c.start + c.width - int(h.size()) : c.start, h);
            }
            if (!any) break;
            Line(Trimmed(line));
            lines_ += 1;
        }
        Line("");
        Line("");
        lines_ += 2;
    }

    void NextPage() {
        ++page_;
        if (printed_) PrinterOf(rt_).Eject();
        StartPage();
    }

    // The detail line's items, made once; a totalled column's item keeps its value.
    void MakeItems(bool direct) {
        items_.clear();
        itemsGeneration_ = rt_.scope.generation;
        directItems_ = direct;
        int k = 0;
        for (const Column& c : l_.columns) {
            bool totalled = c.total && c.numeric && k < report::kMaxTotals;
            if (c.contents) {
                OutputItem item{c.contents, nullptr, c.width, c.start};
                if (direct) {
                    if (Descriptor* d = DirectField(rt_, c.contents, rt_.reg.currentArea).field) {
                        item.block = nullptr;
                        item.field = d;
                    }
                }
                if (c.numeric) item.numberDecimals = c.decimals;
                if (totalled) item.number = &values_[size_t(k)];
                items_.push_back(item);
            }
            if (totalled) ++k;
        }
    }

    void Detail() {
        // Names bound otherwise now (a column's function chose another area):
        // every column is evaluated from then on.
        if (directItems_ && rt_.scope.generation != itemsGeneration_) MakeItems(false);
        values_.fill(0);
        lines_ += PrintItems(rt_, items_, 0);
        rt_.host->OutputText("\r\n");
    }

    // The totalled columns' values into the sums: those the detail line
    // showed, or (without detail lines) evaluated here.
    void Accumulate(bool shown) {
        if (!anyTotal_) return;
        int k = 0;
        for (const Column& c : l_.columns) {
            if (!c.total || !c.numeric || k >= report::kMaxTotals) continue;
            double x = values_[size_t(k)];
            if (!shown) {
                Value v = EvaluateBlock(rt_, c.contents, true);
                x = v.type == kNumeric ? v.num : v.type == kInteger ? v.i : 0;
            }
            for (auto& set : sums_) set[size_t(k)] += x;
            ++k;
        }
    }

    // A block of subtotals (set 1 group, 2 subgroup): the title and the sums, then reset.
    void Totals(const char* title, int set) {
        if (!anyTotal_) return;
        if (lines_ > l_.linesPerPage) NextPage();
        Line(title);
        TotalsLine(set);
        sums_[size_t(set)].fill(0);
        lines_ += 2;
    }

    void TotalsLine(int set) {
        std::string line;
        int k = 0;
        for (const Column& c : l_.columns) {
            if (!c.total || !c.numeric || k >= report::kMaxTotals) continue;
            Place(line, c.start,
                  ColumnNumber(rt_, sums_[size_t(set)][size_t(k)], c.width, c.decimals));
            ++k;
        }
        Line(line);
    }

    Runtime& rt_;
    Layout l_;
    std::string heading_;
    bool summary_, plain_, printed_, anyTotal_ = false, started_ = false;
    int page_ = 1, lines_ = 0;
    // Grand totals, group and subgroup subtotals, ten columns each.
    std::array<std::array<double, report::kMaxTotals>, 3> sums_{};
    std::vector<OutputItem> items_;
    uint32_t itemsGeneration_ = 0;
    bool directItems_ = false;
    DirectField groupField_, subgroupField_;
    std::array<double, report::kMaxTotals> values_{};
};

// REPORT FORM (op 106): the word position of the record on the stack (below
// it the HEADING text), modifier 2 the variant bits: 0x01 TO PRINT, 0x02
// PLAIN, 0x04 HEADING, 0x08 NOEJECT, 0x10 SUMMARY, 0x20 TO FILE (file name
// register 1). TO PRINT sends the report to the printer alone.
int ReportForm(Runtime& rt) {
    int position = PopInteger(rt);
    int16_t variant = rt.reg.mod2;
    std::string heading = (variant & kHeadingVariant) ? std::string(PopAsText(rt)) : "";
    data::WorkArea& area = data::AreasOf(rt).Open(rt, rt.reg.currentArea);
    Layout layout = ReadLayout(rt, position);
    bool toPrint = variant & kToPrint, toFile = variant & kToFile;
    OutputRedirection output(rt, toPrint, (variant & kToFile) ? rt.reg.fileName1 : "");
    // The console's echo is off while the report goes to the printer.
    struct ConsoleEcho {
        Runtime& rt;
        int16_t was;
        ~ConsoleEcho() { rt.sets.Set(setopt::Console, was); }
    } console{rt, rt.sets.Get(setopt::Console)};
    if (toPrint) rt.sets.Set(setopt::Console, 0);
    // Pages are ejected on the printer and in the text file (form feeds).
    ReportRun report(rt, std::move(layout), heading, variant & kSummaryVariant,
                     variant & kPlainVariant, toPrint || toFile);
    data::ScopeWalk walk(rt, area, data::ScopeOfStatement(rt));
    {
        data::FileOrderBuffering buffering(rt, area);
        // The statement's texts and lists are set aside once, not for each
        // evaluation of a record.
        KeepClauses aside(rt.reg);
        report.Run(walk);
    }
    if (report.EjectAfter() && !(variant & kNoEject) && (toPrint || toFile)) PrinterOf(rt).Eject();
    rt.sets.Set(setopt::Console, console.was);
    output.Finish();
    return kContinue;
}

}  // namespace

void RegisterReportStatements(StatementTable& table) {
    table.Register(kReportForm, ReportForm);
}

}  // namespace vel::output
