// EDIT, CHANGE and the full-screen APPEND.
#include "screens/record_editor.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "data/bulk_statements.h"
#include "data/scope.h"
#include "data/table.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/runtime.h"
#include "exec/statements.h"
#include "exec/value.h"
#include "lang/opcodes.h"
#include "screens/get_read.h"

namespace vel::screens {

namespace {

using data::WorkArea;
using data::WorkAreas;

namespace key {
constexpr int CtrlD = 4, Tab = 9, Enter = 13, CtrlN = 14, CtrlP = 16, CtrlQ = 17, CtrlS = 19,
              CtrlU = 21, CtrlW = 23, Escape = 27, ShiftTab = -241, Up = 529, PageUp = 530,
              Down = 535, PageDown = 536, CtrlEnd = 545;
}
namespace event {
constexpr int Key = 1, HotSpot = 4, MouseDown = 10, ControlChanged = 12, ControlChosen = 13;
}

constexpr int kStatusNew = 0, kStatusDeleted = 1, kStatusActive = 2;
constexpr const char* kStatusTexts[] = {"Neuer Satz", "Gel\xF6scht", "Aktiv"};

// Row 0: the table, the record number (count + 1 for a new record) and its state.
void ShowStatus(Runtime& rt, const data::Table& t, bool appending) {
    int status = appending ? kStatusNew : t.Deleted() ? kStatusDeleted : kStatusActive;
    long number = appending ? long(t.RecordCount()) + 1 : long(t.Current());
    char line[300];
    std::snprintf(line, sizeof line,
                  "Datei :%s:  Satz :%ld:   Status :%s:    ", t.FileName().c_str(), number,
                  kStatusTexts[status]);
    rt.console->WriteAt(0, 0, line, rt.console->Colours().standard);
}

// An @ row, 12 GET on the field, in the attribute of the record screens.
void AddFieldGet(Runtime& rt, Descriptor* field, int row) {
    GetList& g = GetsOf(rt);
    rt.console->SetCursor(row, kEditGetColumn);
    rt.reg.target = field;
    rt.reg.mod1 = 0;
    rt.statements.Get(op::Get)(rt);
    GetEntry& e = g.entries.back();
    e.editAttr = e.getAttr = e.clearAttr = kEditAttr;
    std::string shown = e.buffer.substr(0, size_t(std::max(e.width, 0)));
    rt.console->WriteAt(e.row, e.col, shown, kEditAttr);
}

// Keeps the switches of GET and READ that the editor changes.
class ReadSwitches {
  public:
    ReadSwitches(GetList& g, bool newRecordRule) : g_(g), rule_(g.newRecordRule), wrap_(g.wrap) {
        g.newRecordRule = newRecordRule;
        g.wrap = false;
    }
    ~ReadSwitches() {
        g_.newRecordRule = rule_;
        g_.wrap = wrap_;
    }
    ReadSwitches(const ReadSwitches&) = delete;
    ReadSwitches& operator=(const ReadSwitches&) = delete;

  private:
    GetList& g_;
    bool rule_, wrap_;
};

ScreenEnd ReadAndClear(Runtime& rt, GetList& g) {
    ReadGets(rt, 0, 1);
    ScreenEnd end{g.readEndKey, g.readEndKind};
    ClearGets(rt);
    return end;
}

}  // namespace

ScreenEnd EditOneRecord(Runtime& rt, WorkArea& area, const std::vector<Descriptor*>& fields,
                        bool appending) {
    GetList& g = GetsOf(rt);
    KeepClauses keep(rt.reg);
    ReadSwitches switches(g, appending);
    const Attributes& colours = rt.console->Colours();
    ScreenEnd end;
    if (g.formatProcedure) {
        ClearGets(rt);
        rt.console->Clear(colours.standard);
        ShowStatus(rt, *area.table, appending);
        end = ReadAndClear(rt, g);
    } else {
        size_t page = 0;
        for (;;) {
            ClearGets(rt);
            rt.console->Clear(colours.standard);
            ShowStatus(rt, *area.table, appending);
            const int rows = rt.console->VisibleRows();
            size_t shown = 0;
            for (int row = 2; row < rows && page + shown < fields.size(); row += 2, ++shown) {
                Descriptor* field = fields[page + shown];
                rt.console->WriteAt(row, 0, field->Name(), colours.standard);
                AddFieldGet(rt, field, row);
            }
            if (shown == 0) break;
            end = ReadAndClear(rt, g);
            if (end.kind == event::HotSpot) end.kind = event::Key;
            if (end.kind != event::Key) break;
            if ((end.key == key::Tab || end.key == key::Down) && page + shown < fields.size()) {
                page += shown;
                continue;
            }
            if ((end.key == key::Up || end.key == key::ShiftTab) && page > 0) {
                page = page > size_t(rows / 2) ? page - size_t(rows / 2) : 0;
                continue;
            }
            break;
        }
    }
    rt.console->SetCursor(std::max(rt.console->VisibleRows() - 2, 0), 0);
    return end;
}

namespace {

// The loop of EDIT and APPEND over one work area.
class RecordEditor {
  public:
    RecordEditor(Runtime& rt, WorkArea& a, std::vector<Descriptor*> fields,
                 const data::ScopeClauses& scope)
        : rt_(rt),
          areas_(data::AreasOf(rt)),
          a_(a),
          fields_(std::move(fields)),
          scope_(data::StoreScope(rt, scope)) {}

    // EDIT: from the first record of the scope; false when there is none. A
    // record still to be appended is written first, so that it can be edited.
    bool Start() {
        if (a_.table->AppendPending()) {
            areas_.WriteBack(rt_, a_);
            areas_.GoTo(rt_, a_, a_.table->RecordCount());
        }
        data::ScopeWalk walk(rt_, a_, data::ClausesOf(scope_));
        if (!walk.On(walk.First())) return false;
        first_ = a_.table->Current();
        return true;
    }
    // APPEND: past the end the area goes to the last record; then a new one.
    void StartAppending() {
        data::Table& t = *a_.table;
        if (t.Eof() && t.RecordCount() > 0) areas_.GoTo(rt_, a_, t.RecordCount());
        first_ = 0;
        NewRecord();
    }

    void Run();

  private:
    bool Holds(const StoredBlock& block);
    bool Qualifies();
    void NewRecord();
    void Discard();
    void Next();
    void Previous();

    Runtime& rt_;
    WorkAreas& areas_;
    WorkArea& a_;
    std::vector<Descriptor*> fields_;
    data::StoredScope scope_;
    uint32_t first_ = 0;  // the first record of the scope, where Previous stops
    bool appending_ = false;
};

bool RecordEditor::Holds(const StoredBlock& block) {
    if (block.Empty()) return true;
    Value v;
    {
        data::AreaCurrent current(rt_, a_.number);
        v = block.Evaluate(rt_);
    }
    if (v.type != kLogical) RaiseError(rt_, 5);
    return v.i != 0;
}

// The FOR condition on the record; a WHILE that fails ends the records as
// the end of the file does (the caller checks it first).
bool RecordEditor::Qualifies() {
    return Holds(scope_.forCondition);
}

void RecordEditor::NewRecord() {
    areas_.WriteBack(rt_, a_);
    if (int e = a_.table->StartAppend()) RaiseError(rt_, e);
    a_.before.clear();
    appending_ = true;
}

// The pending new record given up: the record before it again, or the end
// of the file when the table has none.
void RecordEditor::Discard() {
    if (int e = a_.table->CancelAppend()) RaiseError(rt_, e);
    appending_ = false;
    if (a_.table->RecordCount() == 0) areas_.GoTop(rt_, a_);
}

// The next record of the conditions; past the last one a new record.
void RecordEditor::Next() {
    if (appending_) {
        areas_.WriteBack(rt_, a_);
        NewRecord();
        return;
    }
    bool whileHolds = scope_.kind != data::kScopeWhile;
    for (;;) {
        if (areas_.Skip(rt_, a_, 1) != 0 || a_.table->Eof()) break;
        if (!whileHolds && !Holds(scope_.whileCondition)) break;
        if (Qualifies()) return;
    }
    if (a_.table->RecordCount() > 0) areas_.GoTo(rt_, a_, a_.table->RecordCount());
    NewRecord();
}

// The previous record of the conditions; before the first one the first
// again. From a new record: an untouched one is given up (the record before
// it is the previous one), a changed one is written first.
void RecordEditor::Previous() {
    if (appending_) {
        if (!a_.table->Changed()) {
            if (a_.table->RecordCount() > 0) Discard();
            return;
        }
        areas_.WriteBack(rt_, a_);
        appending_ = false;
    }
    bool whileHolds = scope_.kind != data::kScopeWhile;
    for (;;) {
        if (areas_.Skip(rt_, a_, -1) != 0 || a_.table->Bof()) break;
        if (!whileHolds && !Holds(scope_.whileCondition)) break;
        if (Qualifies()) return;
    }
    if (first_ > 0)
        areas_.GoTo(rt_, a_, first_);
    else
        areas_.GoTop(rt_, a_);
}

void RecordEditor::Run() {
    for (;;) {
        ScreenEnd end = EditOneRecord(rt_, a_, fields_, appending_);
        if (end.kind == event::HotSpot) end.kind = event::Key;
        if (end.kind == event::MouseDown) {
            rt_.host->Beep();
            continue;
        }
        if (end.kind == event::ControlChanged || end.kind == event::ControlChosen) continue;
        if (end.kind != event::Key) return;
        int k = end.key;
        if (k <= 0 && k != key::ShiftTab) k = appending_ ? key::CtrlQ : -k;
        data::Table& t = *a_.table;
        switch (k) {
            case key::CtrlD: t.MarkDeleted(); break;
            case key::Enter:
                if (appending_) {
                    areas_.WriteBack(rt_, a_);
                    NewRecord();
                    break;
                }
                [[fallthrough]];
            case key::Tab:
            case key::CtrlN:
            case key::Down:
            case key::PageDown: Next(); break;
            case key::CtrlP:
            case key::Up:
            case key::PageUp:
            case key::ShiftTab: Previous(); break;
            case key::CtrlQ:
            case key::Escape:
                if (appending_) Discard();
                return;
            case key::CtrlS:
            case key::CtrlW:
            case key::CtrlEnd: areas_.WriteBack(rt_, a_); return;
            case key::CtrlU:
                if (appending_)
                    Discard();
                else if (t.Deleted())
                    t.MarkRecalled();
                else
                    t.MarkDeleted();
                break;
            default: break;
        }
    }
}

// The FIELDS list of the statement (modifier 3 set), else every field of the table.
std::vector<Descriptor*> FieldsOf(Runtime& rt, WorkArea& a) {
    std::vector<Descriptor*> fields;
    if (rt.reg.mod3) fields = rt.reg.fieldList;
    if (fields.empty())
        for (Descriptor& d : a.table->Fields()) fields.push_back(&d);
    if (fields.size() > size_t(kMaxEditFields)) fields.resize(size_t(kMaxEditFields));
    return fields;
}

// EDIT / CHANGE [FIELDS list] [scope] [FOR c] [WHILE c].
int EditRecords(Runtime& rt) {
    WorkArea& a = data::AreasOf(rt).Open(rt, rt.reg.statementArea);
    RecordEditor editor(rt, a, FieldsOf(rt, a), data::ScopeOfStatement(rt));
    if (editor.Start()) editor.Run();
    return kContinue;
}

// APPEND [FIELDS list] (modifier 2) or APPEND BLANK.
int Append(Runtime& rt) {
    if (!rt.reg.mod2) return data::AppendBlank(rt);
    WorkArea& a = data::AreasOf(rt).Open(rt, rt.reg.statementArea);
    RecordEditor editor(rt, a, FieldsOf(rt, a), data::ScopeClauses{});
    editor.StartAppending();
    editor.Run();
    return kContinue;
}

}  // namespace

void RegisterRecordEditorStatements(StatementTable& table) {
    table.Register(162, EditRecords);
    table.Register(173, EditRecords);
    table.Register(90, Append);
}

}  // namespace vel::screens
