// LABEL FORM (op 172): the records of the scope as labels, several across,
// from the label definition record of lang/form_records.h.
//
// Each label's lines are evaluated on its record once; lines that come out
// blank move to the bottom of the label, so that an address without a
// second street line has no gap in it.
//
// SAMPLE: before the labels, a row of labels filled with stars, so that the
// paper can be lined up; the console asks "Weitere Muster? (J/N)" until the
// answer is no. J or Y prints another row, Esc ends the statement without
// labels, any other key prints the labels.
#include <algorithm>
#include <string>
#include <vector>

#include "data/scope.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/interp.h"
#include "exec/print_echo.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "lang/form_records.h"
#include "output/output.h"
#include "output/printer.h"

namespace vel::output {
namespace {

constexpr uint16_t kLabelForm = 172;
constexpr int16_t kToPrint = 0x01, kSample = 0x02, kToFile = 0x20;
constexpr int kEscape = 27;

struct LabelLayout {
    int height, width, margin, linesBetween, spacesBetween, across;
    std::vector<const uint16_t*> lines;  // null: an empty line
};

// The working copy of the record at the word position; a record that does
// not fit the code area is a damaged program (44).
LabelLayout ReadLayout(Runtime& rt, int position) {
    using namespace label;
    const Program& p = *rt.program;
    const uint16_t* rec = p.CodeBase() + position;
    if (position < 0 || !p.InCode(rec) || !p.InCode(rec + kHeaderWords - 1)) RaiseError(rt, 44);
    LabelLayout l{rec[kHeight], rec[kWidth], rec[kMargin], rec[kLinesBetween], rec[kSpacesBetween],
                  rec[kAcross], {}};
    if (l.height < 1 || l.height > kMaxLines || l.across < 1) RaiseError(rt, 44);
    const uint16_t* end = rec + rec[kLength];
    for (int i = 0; i < l.height; ++i) {
        uint16_t at = rec[kLines + i];
        if (at == kNoLine) {
            l.lines.push_back(nullptr);
            continue;
        }
        size_t byte = size_t(rec[kPool]) + at;
        const uint16_t* block = rec + byte / 2;
        if (byte % 2 || !p.InCode(block) || block >= end) RaiseError(rt, 44);
        l.lines.push_back(block);
    }
    return l;
}

// A line's value as text, cut or padded to the label width.
std::string LineText(Runtime& rt, const uint16_t* block, int width) {
    std::string text;
    if (block) {
        Value v = EvaluateBlock(rt, block, true);
        PushValue(rt, v);
        text = PopAsText(rt);
        // A number starts the line, as a text does.
        if (v.type == kNumeric || v.type == kInteger)
            text.erase(0, text.find_first_not_of(' ') == std::string::npos
                              ? text.size()
                              : text.find_first_not_of(' '));
    }
    text.resize(size_t(std::max(width, 0)), ' ');
    return text;
}

bool Blank(const std::string& s) {
    return s.find_first_not_of(' ') == std::string::npos;
}

// One row of labels: each label's lines side by side, then the empty lines between rows.
void OutputRow(Host& host, const LabelLayout& layout,
               const std::vector<std::vector<std::string>>& row) {
    std::string margin(size_t(std::max(layout.margin, 0)), ' ');
    std::string between(size_t(std::max(layout.spacesBetween, 0)), ' ');
    for (int i = 0; i < layout.height; ++i) {
        std::string text = margin;
        for (const std::vector<std::string>& label : row) {
            text += label[size_t(i)];
            text += between;
        }
        host.OutputText(text + "\r\n");
    }
    for (int i = 0; i < layout.linesBetween; ++i) host.OutputText("\r\n");
}

// The sample rows; false when the user ended the statement with Esc.
bool Samples(Runtime& rt, const LabelLayout& layout, const OutputRedirection& output) {
    std::vector<std::string> label(size_t(layout.height),
                                   std::string(size_t(std::max(layout.width, 0)), '*'));
    std::vector<std::vector<std::string>> row(size_t(layout.across), label);
    Host& host = *rt.host;
    for (;;) {
        if (output.Cancelled()) return false;
        OutputRow(host, layout, row);
        host.ConsoleWrite("Weitere Muster? (J/N) ");
        int key = host.WaitKey();
        host.ConsoleWrite("\r\n");
        if (key == kEscape) return false;
        if (key != 'J' && key != 'j' && key != 'Y' && key != 'y') return true;
    }
}

int LabelForm(Runtime& rt) {
    int position = PopInteger(rt);
    int16_t variant = rt.reg.mod2;
    data::WorkArea& area = data::AreasOf(rt).Open(rt, rt.reg.currentArea);
    LabelLayout layout = ReadLayout(rt, position);
    OutputRedirection output(rt, variant & kToPrint, (variant & kToFile) ? rt.reg.fileName1 : "");
    data::ScopeWalk walk(rt, area, data::ScopeOfStatement(rt));
    if ((variant & kSample) && !Samples(rt, layout, output)) {
        output.Finish();
        return kContinue;
    }
    data::FileOrderBuffering buffering(rt, area);
    KeepClauses aside(rt.reg);
    bool on = walk.On(walk.First());
    while (on && !output.Cancelled()) {
        // One row: each label's lines from its own record, blank ones last.
        std::vector<std::vector<std::string>> row;
        while (on && int(row.size()) < layout.across) {
            std::vector<std::string> label;
            for (const uint16_t* line : layout.lines)
                label.push_back(LineText(rt, line, layout.width));
            std::stable_partition(label.begin(), label.end(),
                                  [](const std::string& s) { return !Blank(s); });
            row.push_back(std::move(label));
            if (int(row.size()) < layout.across) on = walk.On(walk.Next());
        }
        OutputRow(*rt.host, layout, row);
        if (on) on = walk.On(walk.Next());
    }
    output.Finish();
    return kContinue;
}

}  // namespace

void RegisterLabelStatements(StatementTable& table) {
    table.Register(kLabelForm, LabelForm);
}

}  // namespace vel::output
