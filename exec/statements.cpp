#include "exec/statements.h"

#include <cassert>
#include <exception>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/line_output.h"
#include "exec/loader.h"
#include "exec/memory_statements.h"
#include "exec/print_echo.h"
#include "exec/procedures.h"
#include "exec/runtime.h"
#include "lang/opcodes.h"
#include "lang/set_switches.h"

namespace vel {
namespace {

// Entries of subsystems that are not part of this runtime yet: a clear error
// naming the statement instead of a silent no-op. The op-code is the one
// being run, found from the statement pointer the loop keeps.
[[noreturn]] int NotAvailable(Runtime& rt) {
    // The handler does not know its op-code; the loop recorded it.
    uint16_t op = rt.reg.lastStatementOp;
    RaiseNotAvailable(rt, fmt::format("Anweisung {} ({})", op, StatementName(op)));
}

[[noreturn]] int EmptyEntry(Runtime& rt) {
    RaiseError(rt, 44);
}

int NoEffect(Runtime&) {
    return kContinue;
}

// Assignment and STORE: the value, then modifier-1 targets.
int Assign(Runtime& rt) {
    if (rt.stack.Empty()) RaiseError(rt, 44);
    Value v = rt.stack.Pop();
    if (v.type < kInteger || (v.type > kMemo && v.type != kPicture))
        RaiseVariableError(rt, nullptr, nullptr, 15, 76);
    for (int n = rt.reg.mod1 > 0 ? rt.reg.mod1 : 1; n > 0; --n) {
        if (rt.stack.Empty()) RaiseError(rt, 72);
        Value ref = rt.stack.Pop();
        if (ref.type != kVarIndexRef && ref.type != kVarNameRef) RaiseError(rt, 72);
        StoreIntoReference(rt, ref, v);
    }
    return kNextStatement;
}

// Op 69: one logical line from the code-block list, at the output position.
int PrintLine(Runtime& rt) {
    std::vector<OutputItem> items;
    for (const uint16_t* block : rt.reg.blockList) items.push_back({block, nullptr});
    PrintItems(rt, items, rt.console->Cursor().col);
    return kContinue;
}

int EvaluateAndDiscard(Runtime& rt) {
    PopAsText(rt);
    return kContinue;
}

[[noreturn]] int Quit(Runtime& rt) {
    EndRuntime(rt, " ", 0);
}

// SET: the option number is popped; a switch variable takes modifier 1.
int SetSwitch(Runtime& rt) {
    int option = PopInteger(rt);
    if (option < 0 || option >= kSetOptionCount) return kContinue;
    const SetOptionInfo& info = GetSetOptionInfo(option);
    Registers& r = rt.reg;
    switch (info.entry) {
        case SetEntry::Variable: rt.sets.Set(option, r.mod1); break;
        case SetEntry::Special:
            if (option == setopt::GetFrame) {
                rt.getFrame = r.mod1;  // read by GET editing
                break;
            }
            if (option == setopt::Decimals) {
                // The places of ROUND() and the free number format: 0..15.
                if (r.mod1 < 0 || r.mod1 > kMaxDecimals) RaiseError(rt, 104);
                rt.decimals = r.mod1;
                break;
            }
            if (option == setopt::ResetPictures) break;  // no picture or box state exists yet
            if (!rt.host->SetSpecial(option, r.mod1, r.mod2, r.mod3))
                RaiseNotAvailable(rt, fmt::format("SET-Option {} ({})", option, info.role));
            break;
        case SetEntry::Nothing:
        case SetEntry::NotSettable: break;
    }
    return kContinue;
}

// The multi-purpose statement: modifier 1 selects the operation.
int MultiPurpose(Runtime& rt) {
    Registers& r = rt.reg;
    switch (r.mod1) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 11:  // ON KEY F1..F10, ON ESCAPE: the console runs them
            rt.keyProcedures[r.mod1] = r.mod2 ? uint16_t(PopInteger(rt)) : 0;
            return kContinue;
        case 10:  // ON ERROR
            rt.err.onErrorEntry = r.mod2 ? uint16_t(PopInteger(rt)) : 0;
            return kContinue;
        case 12:  // a further binding slot nothing reads
            if (r.mod2) PopInteger(rt);
            return kContinue;
        case 19:
        case 39: RaiseError(rt, 120);
        case 41: PopCharacter(rt); RaiseError(rt, 120);
        default:
            if (StatementHandler h = rt.statements.MultiPurpose(r.mod1)) return h(rt);
            RaiseNotAvailable(rt, fmt::format("Anweisung 165/{}", r.mod1));
    }
}

// Op 192: an internal fault, as op-code 40.
int Fault(Runtime& rt) {
    InternalFault(rt);
    return kContinue;
}

[[noreturn]] int Resume(Runtime& rt) {
    ResumeAfterError(rt);
}
int Retry(Runtime& rt) {
    // At the main level there is no calling statement: running RETRY itself
    // again would never end, so the program goes on.
    if (rt.callDepth == 0) return kContinue;
    RetryAfterError(rt);
}

// DO of another overlay file: the name is in file name register 1.
int DoOverlay(Runtime& rt) {
    CallOverlay(rt, rt.reg.fileName1);
    return kNextStatement;
}

}  // namespace

StatementTable::StatementTable() {
    for (StatementHandler& h : handlers_) h = NotAvailable;
    handlers_[84 - kFirstStatementOp] = EmptyEntry;
}

void StatementTable::Register(uint16_t op, StatementHandler handler) {
    assert(IsStatementOp(op));
    if (IsStatementOp(op)) handlers_[op - kFirstStatementOp] = handler;
}

void StatementTable::RegisterMultiPurpose(int mod1, StatementHandler handler) {
    assert(mod1 >= 0 && mod1 < kMultiPurposeCount);
    if (mod1 >= 0 && mod1 < kMultiPurposeCount) multiPurpose_[mod1] = handler;
}

void StatementTable::Register(std::span<const StatementRow> rows) {
    for (const StatementRow& row : rows) Register(row.op, row.handler);
}

void RegisterExecStatements(StatementTable& table) {
    table.Register(op::Assign, Assign);
    table.Register(op::PrintLine, PrintLine);
    table.Register(op::EvalDiscard, EvaluateAndDiscard);
    for (uint16_t op : {101, 103, 114, 136, 157}) table.Register(op, NoEffect);
    table.Register(op::Quit, Quit);
    table.Register(op::Cancel, Quit);
    table.Register(op::SetSwitch, SetSwitch);
    table.Register(op::MultiPurpose, MultiPurpose);
    table.Register(op::Resume, Resume);
    table.Register(192, Fault);
    table.Register(op::Retry, Retry);
    table.Register(op::DoOverlay, DoOverlay);
    RegisterProcedureStatements(table);
    RegisterMemoryStatements(table);
}

PrintEchoForStatement::PrintEchoForStatement(Runtime& rt, bool toPrint)
    : rt_(rt), unwinding_(std::uncaught_exceptions()) {
    if (!toPrint || rt.sets.Get(setopt::Printer)) return;
    if (!rt.host->SetSpecial(setopt::PrintEcho, 1, -1, -1)) RaiseNotAvailable(rt, "Druckerausgabe");
    switched_ = true;
}

PrintEchoForStatement::~PrintEchoForStatement() noexcept(false) {
    if (!switched_) return;
    if (std::uncaught_exceptions() <= unwinding_) {
        rt_.host->SetSpecial(setopt::PrintEcho, 0, -1, -1);
        return;
    }
    try {
        rt_.host->SetSpecial(setopt::PrintEcho, 0, -1, -1);
    } catch (...) {
        // The statement's own error is the one reported.
    }
}

}  // namespace vel
