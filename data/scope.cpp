#include "data/scope.h"

#include "exec/errors.h"
#include "exec/runtime.h"
#include "exec/value.h"
#include "lang/set_switches.h"

namespace vel::data {

ScopeClauses ScopeOfStatement(const Runtime& rt) {
    const Registers& r = rt.reg;
    return {r.scopeKind, r.scopeCount, r.forCondition, r.whileCondition};
}

ScopeWalk::ScopeWalk(Runtime& rt, WorkArea& area, const ScopeClauses& clauses)
    : rt_(rt), areas_(AreasOf(rt)), area_(area), clauses_(clauses) {
    counted_ = clauses_.kind == kScopeNext || (clauses_.kind == kScopeWhile && clauses_.count > 0);
    left_ = clauses_.count;
}

bool ScopeWalk::On(int status) {
    if (status == kErrNotLogical) RaiseError(rt_, kErrNotLogical);
    return status == 0;
}

int ScopeWalk::Holds(const uint16_t* block) {
    AreaCurrent current(rt_, area_.number);
    Value v = EvaluateBlock(rt_, block, true);
    if (v.type != kLogical) return -1;
    return v.i != 0 ? 1 : 0;
}

int ScopeWalk::First() {
    Table& t = *area_.table;
    switch (clauses_.kind) {
        case kScopeAll:
            if (areas_.GoTop(rt_, area_) != 0) return kErrEndOfFile;
            break;
        case kScopeRecord: {
            if (t.File().Shared())
                if (int e = t.RereadCount()) RaiseError(rt_, e);
            if (!(clauses_.count >= 1 && uint32_t(clauses_.count) <= t.RecordCount()))
                RaiseError(rt_, kErrBadRecord);
            if (areas_.GoTo(rt_, area_, uint32_t(clauses_.count)) != 0) return kErrEndOfFile;
            break;
        }
        default:
            if (counted_ && left_ <= 0) return kErrEndOfFile;
            if (t.Eof()) return kErrEndOfFile;
            if (t.Bof()) return kErrBeginOfFile;
            break;
    }
    return Qualify();
}

int ScopeWalk::Step() {
    switch (clauses_.kind) {
        case kScopeRecord:
        case kScopeCurrent: return kErrEndOfFile;
        default: break;
    }
    if (counted_) {
        if (left_ <= 1) return kErrEndOfFile;
        --left_;
    }
    return areas_.Skip(rt_, area_, 1) == 0 ? 0 : kErrEndOfFile;
}

int ScopeWalk::Next() {
    if (int status = Step()) return status;
    return Qualify();
}

int ScopeWalk::Qualify() {
    for (;;) {
        bool passes = !(rt_.sets.Get(setopt::Deleted) != 0 && area_.table->Deleted());
        if (clauses_.kind == kScopeWhile && clauses_.whileCondition) {
            int holds = Holds(clauses_.whileCondition);
            if (holds < 0) return kErrNotLogical;
            if (holds == 0) return kErrEndOfFile;
        }
        if (passes && clauses_.forCondition) {
            int holds = Holds(clauses_.forCondition);
            if (holds < 0) return kErrNotLogical;
            passes = holds == 1;
        }
        if (passes) return 0;
        if (int status = Step()) return status;
    }
}

}  // namespace vel::data
