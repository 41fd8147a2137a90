#include "exec/procedures.h"

#include <algorithm>
#include <cassert>
#include <string_view>

#include <strings.h>

#include "exec/errors.h"
#include "exec/interp.h"
#include "exec/loader.h"
#include "exec/names.h"
#include "exec/program.h"
#include "exec/runtime.h"
#include "lang/opcodes.h"

namespace vel {

int PushFrame(Runtime& rt, uint16_t entry, int arguments) {
    if (rt.callDepth >= kMaxCallFrames) RaiseError(rt, 14);
    const Program& p = *rt.program;
    if (entry >= p.codeWords) RaiseError(rt, 44);
    if (arguments > rt.stack.Depth()) RaiseError(rt, 44);
    CallFrame& f = rt.calls[rt.callDepth++];
    f.returnTo = rt.reg.next;
    f.callingStatement = rt.reg.current;
    f.variableMark = rt.vars.Count();
    f.stackMark = rt.stack.Depth() - std::max(arguments, 0);
    f.argumentsLeft = arguments;
    f.tag = kFrameTag;
    f.serial = rt.callCounter++;
    f.callerKind = int8_t(rt.callKind);
    f.procedureName = rt.procedureName;
    rt.reg.next = p.CodeBase() + entry;
    return kNextStatement;
}

bool PopFrame(Runtime& rt, int mode) {
    if (mode == 16 && rt.callDepth > 1) rt.callDepth = 1;
    if (rt.callDepth > 0) {
        CallFrame& f = rt.calls[--rt.callDepth];
        assert(f.tag == kFrameTag);
        rt.reg.next = f.returnTo;
        rt.reg.current = f.callingStatement;
        rt.callKind = f.callerKind;
        --rt.callCounter;
        rt.vars.ReleaseFrom(rt, f.variableMark, false);
        rt.procedureName = f.procedureName;
        return true;
    }
    if (rt.overlayDepth > 0) {
        if (mode == 16) rt.overlayDepth = 1;
        ReturnFromOverlay(rt);
        return true;
    }
    rt.callKind = -1;
    return false;
}

void UnwindCalls(Runtime& rt) {
    rt.callKind = 0;
    while (rt.callKind == 0) {
        if (rt.callDepth == 0) {
            rt.callKind = -1;  // at the main level only the kind is reset
            break;
        }
        PopFrame(rt, 0);
    }
    rt.callKind = 1;
}

void LeaveBlock(Runtime& rt) {
    Registers& r = rt.reg;
    if (!r.savedCurrent) return;
    while (rt.callDepth > r.savedCallDepth) PopFrame(rt, 0);
    r.current = r.savedCurrent;
    r.next = r.savedNext;
    r.savedCurrent = r.savedNext = nullptr;
}

void CallUserFunction(Runtime& rt, int16_t entry, int arguments) {
    Registers& r = rt.reg;
    int kind = rt.callKind;
    int nested = r.nested;
    const uint16_t *savedCurrent = r.savedCurrent, *savedNext = r.savedNext;
    const uint16_t *current = r.current, *next = r.next;
    // The rest of the calling statement reports its own line, not the callee's last.
    const uint16_t line = r.line;
    KeepClauses clauses(r);
    NestedTexts texts(rt.ring);
    r.nested = 0;
    PushFrame(rt, uint16_t(entry), arguments);
    rt.callKind = 0;
    RunStatements(rt);
    rt.callKind = kind;
    r.nested = nested;
    r.savedCurrent = savedCurrent;
    r.savedNext = savedNext;
    r.current = current;
    r.next = next;
    r.line = line;
}

void RunErrorHandler(Runtime& rt) {
    Registers& r = rt.reg;
    r.nested = 0;
    LeaveBlock(rt);
    int depth = rt.stack.Depth();
    const uint16_t* next = r.next;
    // Until the recovery point is reached again: an error raised by the
    // handler itself unwinds there and is shown in the box.
    rt.err.inHandler = true;
    CallUserFunction(rt, int16_t(rt.err.onErrorEntry), 0);
    rt.err.inHandler = false;
    rt.stack.Restore(depth);
    r.next = next;
}

namespace {

// DO: pops the entry value and continues at the procedure.
int DoStatement(Runtime& rt) {
    int16_t entry = PopInteger(rt);
    PushFrame(rt, uint16_t(entry), PopMarker(rt, marker::Arguments));
    rt.callKind = 1;
    return kNextStatement;
}

// Whether a user function or ON ERROR handler runs in a nested loop below the
// current level: a frame whose callee ran with call kind 0.
bool InsideFunction(const Runtime& rt) {
    if (rt.callKind == 0) return true;
    for (int i = 1; i < rt.callDepth; ++i)
        if (rt.calls[i].callerKind == 0) return true;
    return false;
}

// RETURN: leaves a function's nested loop, a procedure, or the program.
int ReturnStatement(Runtime& rt) {
    int kind = rt.callKind;
    if (rt.reg.mod1 == 16 && rt.callDepth > 0 && InsideFunction(rt)) {
        // RETURN TO MASTER out of a function: the nested loops and the
        // expressions that called them are abandoned, as after an error.
        throw Recovery{RecoveryKind::ReturnToMaster};
    }
    // The mark of the frame this RETURN leaves (the first one for TO MASTER),
    // and the arguments no PARAMETERS took, which lie above it.
    int stackMark = -1, unbound = 0;
    if (rt.callDepth > 0) {
        const CallFrame& f = rt.calls[rt.reg.mod1 == 16 ? 0 : rt.callDepth - 1];
        stackMark = f.stackMark;
        unbound = std::max(f.argumentsLeft, 0);
    }
    // Leaving the main level ends the program (the next statement is not run).
    if (!PopFrame(rt, rt.reg.mod1)) return kLeave;
    if (kind == 0) {
        // The value goes where the arguments were; a procedure called inside
        // an expression that RETURNs nothing still owes the expression one.
        if (stackMark >= 0) {
            if (rt.stack.Depth() > stackMark + unbound) {
                Value v = rt.stack.Pop();
                rt.stack.Restore(stackMark);
                PushValue(rt, v);
            } else {
                rt.stack.Restore(stackMark);
                PushLogical(rt, 1);
            }
        }
        return kLeave;
    }
    if (kind == -1) return kLeave;
    // Back at a DO nothing takes the value: it must not pile up on the stack.
    if (stackMark >= 0) rt.stack.Restore(stackMark);
    return kNextStatement;
}

// The caller's variable a by-reference argument names: the newest one of that
// name that existed at the call, so that parameters already bound in the
// callee (which may share the name) cannot capture it. owner -1 (a reference
// by name) accepts any owner.
Descriptor* CallerVariable(Runtime& rt, std::string_view name, int owner) {
    int mark = rt.callDepth > 0 ? rt.calls[rt.callDepth - 1].variableMark : rt.vars.Count();
    if (mark > rt.vars.Count()) mark = rt.vars.Count();
    std::string_view key = name.substr(0, kNameLength);
    for (int i = mark - 1; i >= 0; --i) {
        Descriptor& d = rt.vars.Slot(i);
        if (d.name[0] && strncasecmp(d.name, key.data(), key.size()) == 0 &&
            d.Name().size() == key.size() &&
            (owner < 0 || SeenBy(d, owner, name, rt.program.get())))
            return &d;
    }
    return nullptr;
}

// A plain name is a field of the current work area before it is a variable.
Descriptor* CurrentAreaField(Runtime& rt, std::string_view name) {
    int area = rt.reg.currentArea;
    return area == kMemVarArea ? nullptr : LookUpName(rt, area, name, -1, nullptr);
}

Descriptor* CallerVariable(Runtime& rt, uint16_t index) {
    Program& p = *rt.program;
    if (index >= p.symbolCount) RaiseError(rt, 44);
    SymbolEntry& sym = p.symbols[index];
    const char* name = sym.name ? sym.name : "";
    Descriptor* d = nullptr;
    if (sym.area == -1 && !sym.alias) {
        d = CurrentAreaField(rt, name);
        if (!d) d = CallerVariable(rt, name, index);
    } else if (sym.area == kMemVarArea) {
        d = CallerVariable(rt, name, index);
    } else {
        d = SymbolDescriptor(rt, sym, index);  // alias->name: a field of that area
    }
    if (!d) RaiseVariableError(rt, &sym, nullptr, 18, 2);
    return d;
}

// A reference by name, as a macro's "@name" gives: an alias prefix is left
// to the general lookup.
Descriptor* CallerVariable(Runtime& rt, const char* text) {
    // A macro's text may carry blanks around the name, as everywhere a name is read.
    std::string_view name = WithoutBlanks(text ? text : "");
    Descriptor* d = nullptr;
    if (name.find("->") != std::string_view::npos) {
        d = FindByName(rt, name);
    } else {
        d = CurrentAreaField(rt, name);
        if (!d) d = CallerVariable(rt, name, -1);
    }
    if (!d) RaiseVariableError(rt, nullptr, nullptr, 18, 2);
    return d;
}

// The argument of the parameter at `position` (1-based; 0 when the code does
// not say), or a Logical .F. when the call passed fewer arguments. The
// parameters bind the last one first, so the first to run sees whether
// there are more arguments than parameters (error 77).
Value TakeArgument(Runtime& rt, int position) {
    int& left = rt.callDepth > 0 ? rt.calls[rt.callDepth - 1].argumentsLeft : rt.mainArgumentsLeft;
    if (position > 0 && left >= 0) {
        if (left > position) RaiseError(rt, 77);
        if (left < position) return Value{kLogical, {}};
        --left;
    }
    if (rt.stack.Empty()) RaiseError(rt, 44);  // a call that did not say it passed fewer
    return rt.stack.Pop();
}

// PARAMETERS, once per parameter (its position in modifier 1): the
// parameter's reference, then below it the argument. The parameter becomes
// a private variable of the callee.
int ParametersStatement(Runtime& rt) {
    Value param = rt.stack.Empty() ? Value{} : rt.stack.Pop();
    if (param.type != kVarIndexRef) RaiseError(rt, 139);
    Value arg = TakeArgument(rt, rt.reg.mod1);
    if (rt.callDepth > 0) {
        int& mark = rt.calls[rt.callDepth - 1].stackMark;
        if (mark > rt.stack.Depth()) mark = rt.stack.Depth();
    }
    Descriptor* target = nullptr;
    switch (arg.type) {
        case kVarIndexRef: target = CallerVariable(rt, uint16_t(arg.i)); break;
        case kVarNameRef: target = CallerVariable(rt, arg.text); break;
        case kPointer:
            if (!arg.desc) RaiseError(rt, 44);
            target = arg.desc;
            break;
        case kInteger:
        case kLogical:
        case kDate:
        case kNumeric:
        case kCharacter: break;
        default: RaiseVariableError(rt, nullptr, nullptr, 20, 76);
    }
    Program& p = *rt.program;
    uint16_t index = uint16_t(param.i);
    if (index >= p.symbolCount) RaiseError(rt, 44);
    SymbolEntry& sym = p.symbols[index];
    Descriptor* d = CreateVariable(rt, &sym, index, sym.name ? sym.name : "");
    d->storage &= uint8_t(~kFlagPublic);
    if (target) {
        d->type = kPointer;
        d->data = target;
    } else {
        rt.vars.Store(rt, d, arg);
        if (arg.type == kNumeric) d->decimals = uint8_t(rt.decimals);
    }
    return kContinue;
}

}  // namespace

void RegisterProcedureStatements(StatementTable& table) {
    table.Register(op::Return, ReturnStatement);
    table.Register(op::Do, DoStatement);
    table.Register(op::Parameters, ParametersStatement);
}

}  // namespace vel
