// The statements of the work areas, navigation, filters, relations and
// indexes. Each works on the statement area (op 508 / 564) unless it says
// otherwise; the operands are those velc lays out (compiler/CODEGEN.md).
#include <string>

#include "data/scope.h"
#include "data/structure.h"
#include "data/work_areas.h"
#include "exec/errors.h"
#include "exec/host_services.h"
#include "exec/interp.h"
#include "exec/print_echo.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "lang/collate.h"
#include "lang/opcodes.h"
#include "lang/set_switches.h"

namespace vel::data {
namespace {

WorkArea& StatementArea(Runtime& rt) {
    return AreasOf(rt).Open(rt, rt.reg.statementArea);
}

// USE file: file name 1; modifier 1 bit 0 EXCLUSIVE; modifier 2 set: text
// argument 1 is the alias.
int Use(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    Registers& r = rt.reg;
    areas.Use(rt, r.statementArea, r.fileName1, (r.mod1 & 1) != 0);
    if (r.mod2) areas.SetAlias(rt, r.statementArea, WithoutBlanks(r.text1));
    return kContinue;
}

// USE without a file.
int UseClose(Runtime& rt) {
    AreasOf(rt).Close(rt, rt.reg.statementArea);
    return kContinue;
}

int Select(Runtime& rt) {
    AreasOf(rt).Select(rt, rt.reg.statementArea);
    return kContinue;
}

// GO: modifier 1 = 0 record number (popped), 1 TOP, 2 BOTTOM, 3 the current
// record read again.
int Go(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    switch (rt.reg.mod1) {
        case 0: {
            double n = PopNumberAsDouble(rt);
            WorkArea& a = StatementArea(rt);
            Table& t = *a.table;
            if (t.File().Shared())
                if (int e = t.RereadCount()) RaiseError(rt, e);
            if (!(n >= 1 && n <= double(t.RecordCount()))) RaiseError(rt, kErrBadRecord);
            areas.GoTo(rt, a, uint32_t(n), true);
            break;
        }
        case 1: areas.GoTop(rt, StatementArea(rt)); break;
        case 2: areas.GoBottom(rt, StatementArea(rt)); break;
        default: {
            WorkArea& a = StatementArea(rt);
            uint32_t n = a.table->Current();
            if (n >= 1 && n <= a.table->RecordCount()) areas.GoTo(rt, a, n);
            break;
        }
    }
    return kContinue;
}

// Op 79: the first record in the order now in force.
int GoFirst(Runtime& rt) {
    AreasOf(rt).GoTop(rt, StatementArea(rt));
    return kContinue;
}

int Skip(Runtime& rt) {
    double n = PopNumberAsDouble(rt);
    AreasOf(rt).Skip(rt, StatementArea(rt), n);
    return kContinue;
}

int CloseDatabases(Runtime& rt) {
    AreasOf(rt).CloseAll(rt);
    return kContinue;
}

int ClearAll(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    areas.CloseAll(rt);
    areas.Select(rt, 0);
    return kContinue;
}

// SET FILTER TO: the FOR condition (none: the filter goes); with modifier 2
// set, the first block of the list is the key of a keyed filter (the list
// itself may be left from an earlier statement).
int SetFilter(Runtime& rt) {
    Registers& r = rt.reg;
    const uint16_t* key = r.mod2 && !r.blockList.empty() ? r.blockList.front() : nullptr;
    AreasOf(rt).SetFilter(rt, StatementArea(rt), r.forCondition, key);
    return kContinue;
}

// SET RELATION TO: the expression is the first block of the list, the
// child's alias text argument 1.
int SetRelation(Runtime& rt) {
    Registers& r = rt.reg;
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = StatementArea(rt);
    if (r.blockList.empty()) RaiseError(rt, 44);
    std::string alias(WithoutBlanks(r.text1));
    for (char& c : alias) c = char(UpperAnsi(static_cast<unsigned char>(c)));
    int child = areas.AreaOfAlias(rt, alias);
    areas.SetRelation(rt, a, child, r.blockList.front());
    return kContinue;
}

int DropRelations(Runtime& rt) {
    AreasOf(rt).DropRelations(StatementArea(rt));
    return kContinue;
}

// SEEK value / FIND text (modifier 1 = 1).
int Seek(Runtime& rt) {
    Value v;
    PopValues(rt, 1, &v);
    std::string text;
    if (v.type == kCharacter || v.type == kMemo) {
        text = v.text ? v.text : "";  // the stack's text may be overwritten on the way
        v.text = text.c_str();
    }
    AreasOf(rt).Seek(rt, StatementArea(rt), v, rt.sets.Get(setopt::SoftSeek) != 0);
    return kContinue;
}

// SET INDEX TO file (file name 2): opened, or made the controlling index.
int SetIndex(Runtime& rt) {
    AreasOf(rt).OpenIndex(rt, StatementArea(rt), rt.reg.fileName2);
    return kContinue;
}

// CLOSE INDEX: modifier 1 = 0 all of the area's indexes, else the one in file name 2.
int CloseIndex(Runtime& rt) {
    WorkAreas& areas = AreasOf(rt);
    WorkArea& a = StatementArea(rt);
    if (rt.reg.mod1 == 0)
        areas.CloseIndexes(rt, a);
    else
        areas.CloseIndex(rt, a, rt.reg.fileName2);
    return kContinue;
}

int SetOrder(Runtime& rt) {
    AreasOf(rt).SetOrder(rt, StatementArea(rt), rt.reg.mod1);
    return kContinue;
}

// Op 163: the changes of the record written to the file now (of the second
// area with modifier 1 bit 0x80), with the appends held back and the header.
int FlushRecord(Runtime& rt) {
    Registers& r = rt.reg;
    WorkAreas& areas = AreasOf(rt);
    areas.Commit(rt, areas.Open(rt, (r.mod1 & 0x80) ? r.secondArea : r.statementArea));
    return kContinue;
}

// Op 151: the pending new record is given up; the record last read comes back.
int DropNewRecord(Runtime& rt) {
    WorkArea& a = StatementArea(rt);
    if (int e = a.table->CancelAppend()) RaiseError(rt, e);
    return kContinue;
}

// The area of INDEX ON and REINDEX, which without a table is 81.
WorkArea& IndexedArea(Runtime& rt) {
    WorkArea* a = AreasOf(rt).Find(rt.reg.statementArea);
    if (!a) RaiseError(rt, 81);
    return *a;
}

// INDEX ON key TO file [FOR condition] [UNIQUE]: the key's text is text
// argument 1, the file name 2; modifier 1 bit 0 UNIQUE; modifier 2 set:
// text argument 2 is the FOR condition's text.
int IndexOn(Runtime& rt) {
    Registers& r = rt.reg;
    IndexDefinition definition;
    definition.file = r.fileName2;
    definition.key = WithoutBlanks(r.text1);
    if (r.mod2) definition.forText = WithoutBlanks(r.text2);
    definition.unique = (r.mod1 & 1) != 0;
    AreasOf(rt).IndexOn(rt, IndexedArea(rt), definition);
    return kContinue;
}

int Reindex(Runtime& rt) {
    AreasOf(rt).Reindex(rt, IndexedArea(rt));
    return kContinue;
}

// SORT TO file ON fields [scope]: the fields are the field list, text
// argument 1 holds a direction letter per field ('A', 'D' or a blank),
// modifier 1 = 1 DESCENDING; the target is file name 1.
int Sort(Runtime& rt) {
    Registers& r = rt.reg;
    std::string target = r.fileName1;
    AreasOf(rt).Sort(rt, StatementArea(rt), target, r.fieldList, r.text1, r.mod1 == 1,
                     ScopeOfStatement(rt));
    return kContinue;
}

// Op 128, DISPLAY / LIST STRUCTURE of the current area: modifier 1 bit 0
// pauses when the console fills (DISPLAY), bit 4 (16) asks for the printer.
int DisplayStructure(Runtime& rt) {
    StructureListing listing = ListStructure(rt, *AreasOf(rt).Open(rt, rt.reg.currentArea).table);
    PrintEchoForStatement echo(rt, rt.reg.mod1 & 16);
    Host& host = *rt.host;
    host.OutputText(listing.heading);
    bool pausing = (rt.reg.mod1 & 1) && rt.console->VisibleRows() > 0;
    int lines = 4;
    for (const std::string& line : listing.fieldLines) {
        if (pausing && ++lines > rt.console->VisibleRows() - 2) {
            host.ConsoleWrite("\nWeiter mit beliebiger Taste...");
            host.WaitKey();
            lines = 0;
        }
        host.OutputText(line);
    }
    host.OutputText(listing.total);
    return kContinue;
}

constexpr StatementRow kRows[] = {
    {155, Use},           {113, UseClose},    {120, Select},         {158, Go},
    {79, GoFirst},        {op::Skip, Skip},   {159, CloseDatabases}, {164, ClearAll},
    {105, SetFilter},     {107, SetRelation}, {156, DropRelations},  {80, Seek},
    {152, SetIndex},      {160, CloseIndex},  {171, SetOrder},       {163, FlushRecord},
    {151, DropNewRecord}, {143, IndexOn},     {161, Reindex},        {111, Sort},
};

}  // namespace

void RegisterAreaStatements(StatementTable& table) {
    table.Register(kRows);
    table.Register(128, DisplayStructure);
    table.Register(175, UnlockStatement);
}

}  // namespace vel::data
