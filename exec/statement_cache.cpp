#include "exec/statement_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>

#include "exec/kernels.h"
#include "exec/names.h"
#include "exec/runtime.h"
#include "lang/opcodes.h"

namespace vel {

const TranslatedStatement kGeneralPath{};

Program::Program() = default;
Program::~Program() = default;

namespace {

// Operand words of an op-code, or -1 when its statement takes the general path.
int OperandWords(uint16_t code) {
    if (IsStatementOp(code)) return 0;
    if (code == kEndStatement) return 0;
    auto info = FindOpInfo(code);
    if (!info) return -1;
    switch (info->operand) {
        case Operand::None: return 0;
        case Operand::Word: return 1;
        case Operand::Long: return 2;
        case Operand::Double: return 4;
        default: return -1;  // texts and blocks
    }
}

bool IsArith(uint16_t code) {
    switch (code) {
        case op::Sub:
        case op::Add:
        case op::Div:
        case op::Mul:
        case op::Mod:
        case op::GenAdd:
        case op::GenSub: return true;
        default: return false;
    }
}

bool IsCompare(uint16_t code) {
    return (code >= 31 && code <= 36) || (code >= 61 && code <= 66);
}

bool IsConstant(Micro k) {
    return k == Micro::PushInt || k == Micro::PushNum;
}

// One micro-op per original op-code.
bool Decode(const Program& p, const uint16_t* cur, TranslatedStatement& out) {
    const uint16_t* limit = out.limit;
    uint16_t previous = 0;
    for (const uint16_t* pc = cur + 1; pc < limit;) {
        MicroOp m{};
        m.span = 1;
        m.origin = pc;
        m.code = *pc++;
        int words = OperandWords(m.code);
        if (words < 0 || pc + words > limit) return false;
        if (words) m.word = *pc;
        pc += words;
        m.next = pc;
        bool ends = false;
        switch (m.code) {
            case op::PushInt:
                m.kind = Micro::PushInt;
                m.constant.type = kInteger;
                m.constant.i = int16_t(m.word);
                break;
            case op::PushLogical: m.kind = Micro::PushLogical; break;
            case op::PushRef: m.kind = Micro::PushRef; break;
            case op::SetMod1: m.kind = Micro::SetMod1; break;
            case op::PushMarker: m.kind = Micro::PushMarker; break;
            case op::PushNumConst:
                if (uint32_t(m.word) + 8 > p.poolSize) return false;
                m.constant.type = kNumeric;
                std::memcpy(&m.constant.num, p.pool.data() + m.word, 8);
                m.kind = Micro::PushNum;
                break;
            case op::PushVar:
                if (m.word >= p.symbolCount) return false;
                m.symbol = const_cast<SymbolEntry*>(&p.symbols[m.word]);
                // A subscripted variable: the general path applies the subscripts.
                m.kind = previous == op::PushMarker ? Micro::General : Micro::PushVar;
                break;
            case op::JumpIfFalse:
                m.kind = Micro::JumpIfFalse;
                ends = true;
                break;
            case op::Jump:
                m.kind = Micro::Jump;
                ends = true;
                break;
            case op::Assign:
            case op::PrintLine:
                m.kind = Micro::General;
                ends = true;
                break;
            case kEndStatement:
                m.kind = Micro::End;
                ends = true;
                break;
            default:
                m.kind = IsArith(m.code)     ? Micro::Arith
                         : IsCompare(m.code) ? Micro::Compare
                                             : Micro::General;
                break;
        }
        out.ops.push_back(m);
        previous = m.code;
        if (ends) return true;
    }
    return false;  // no end of statement: the general path reports it
}

// Merges common sequences into one micro-op each.
void Fuse(TranslatedStatement& t) {
    std::vector<MicroOp> fused;
    auto& in = t.ops;
    for (size_t i = 0; i < in.size();) {
        auto kindAt = [&](size_t k) { return k < in.size() ? in[k].kind : Micro::General; };
        auto merge = [&](Micro kind, size_t n) {
            MicroOp m = in[i];
            const MicroOp& last = in[i + n - 1];
            m.kind = kind;
            m.span = uint8_t(n);
            m.code = last.code;
            m.next = last.next;
            if (IsConstant(kindAt(i + 1))) m.constant = in[i + 1].constant;
            fused.push_back(m);
            i += n;
        };
        Micro a = kindAt(i), b = kindAt(i + 1), c = kindAt(i + 2);
        if (a == Micro::PushVar && IsConstant(b) && c == Micro::Arith)
            merge(Micro::VarConstArith, 3);
        else if (a == Micro::PushVar && IsConstant(b) && c == Micro::Compare)
            merge(Micro::VarConstCompare, 3);
        else if (IsConstant(a) && b == Micro::Arith)
            merge(Micro::ConstArith, 2);
        else if (IsConstant(a) && b == Micro::Compare)
            merge(Micro::ConstCompare, 2);
        else if (a == Micro::PushVar && b == Micro::Arith)
            merge(Micro::VarArith, 2);
        else if (a == Micro::PushInt && b == Micro::Jump)
            merge(Micro::Goto, 2);
        else if (a == Micro::PushMarker && (in[i].word & marker::KindMask) == marker::Subscripts &&
                 (in[i].word & 0xFF) >= 1 && (in[i].word & 0xFF) <= 2 && i + 1 < in.size() &&
                 in[i + 1].code == op::PushVar) {
            SymbolEntry* symbol = in[i + 1].symbol;
            uint16_t subscripts = in[i].word & 0xFF;
            merge(Micro::PushElement, 2);
            fused.back().symbol = symbol;
            fused.back().word = subscripts;
        } else if (a == Micro::SetMod1 && in[i].word == 1 && b == Micro::General &&
                   in[i + 1].code == op::Assign)
            merge(Micro::Assign1, 2);
        else
            fused.push_back(in[i++]);
    }
    in = std::move(fused);
}

// The net stack effect of a run of micro-ops, or nothing when one of them has
// no fixed effect or reads below the run's own entries.
std::optional<int> StackEffect(const MicroOp* first, const MicroOp* last) {
    int depth = 0;
    for (const MicroOp* m = first; m != last; ++m) {
        int pops, pushes = 1;
        switch (m->kind) {
            case Micro::PushInt:
            case Micro::PushLogical:
            case Micro::PushRef:
            case Micro::PushNum:
            case Micro::PushVar:
            case Micro::VarConstArith:
            case Micro::VarConstCompare: pops = 0; break;
            case Micro::ConstArith:
            case Micro::VarArith:
            case Micro::ConstCompare: pops = 1; break;
            case Micro::Arith:
            case Micro::Compare: pops = 2; break;
            case Micro::SetMod1: pops = pushes = 0; break;
            case Micro::PushElement: pops = m->word; break;
            default: return std::nullopt;
        }
        if (depth < pops) return std::nullopt;
        depth += pushes - pops;
    }
    return depth;
}

// A statement that opens with the target of its store or jump and computes
// exactly one value above it needs no stack entry for that target: the last
// micro-op carries it, and puts it back on the stack only when it leaves for
// the general path.
void FoldLeadingEntry(TranslatedStatement& t) {
    auto& ops = t.ops;
    if (ops.size() < 2) return;
    MicroOp& first = ops.front();
    MicroOp& last = ops.back();
    Micro folded;
    if (first.kind == Micro::PushRef && last.kind == Micro::Assign1)
        folded = Micro::StoreTo;
    else if (first.kind == Micro::PushInt && last.kind == Micro::JumpIfFalse)
        folded = Micro::JumpTo;
    else
        return;
    if (StackEffect(ops.data() + 1, ops.data() + ops.size() - 1) != 1) return;
    last.kind = folded;
    last.word = first.word;
    ops.erase(ops.begin());
}

// The most common statements of loops, a test and a step, get a head that
// does them in one step.
void AddHead(TranslatedStatement& t) {
    auto& ops = t.ops;
    if (ops.size() != 2) return;
    Micro head;
    if (ops[0].kind == Micro::VarConstCompare && ops[1].kind == Micro::JumpTo)
        head = Micro::CompareJump;
    else if (ops[0].kind == Micro::VarConstArith && ops[1].kind == Micro::StoreTo)
        head = Micro::ArithStore;
    else
        return;
    MicroOp h = ops[0];
    h.kind = head;
    h.word = ops[1].word;
    ops.insert(ops.begin(), h);
}

// Translates one statement; false when it must take the general path.
bool Translate(const Program& p, const uint16_t* cur, TranslatedStatement& out) {
    uint16_t count = cur[0];
    out.start = cur;
    out.limit = cur + count;
    out.pushBytes = 0;
    out.line = -1;
    if (count < 2 || out.limit > p.CodeEnd() || !Decode(p, cur, out)) return false;
    for (const MicroOp& m : out.ops) {
        if (m.kind == Micro::PushInt || m.kind == Micro::PushLogical || m.kind == Micro::PushRef)
            out.pushBytes += EntryCost(kInteger);
        else if (m.kind == Micro::PushMarker)
            out.pushBytes += EntryCost(kMarker);
        else if (m.kind == Micro::PushNum || m.kind == Micro::PushVar)
            out.pushBytes += EntryCost(kNumeric);
    }
    // The line number that opens a statement is set before its first op-code.
    if (out.ops.front().code == op::Line) {
        out.line = out.ops.front().word;
        out.ops.erase(out.ops.begin());
    }
    Fuse(out);
    FoldLeadingEntry(out);
    AddHead(out);
    for (MicroOp& m : out.ops) {
        m.constantNum = m.constant.type == kInteger ? m.constant.i : m.constant.num;
        if (IsCompare(m.code)) m.relation = uint8_t(RelationOf(m.code));
    }
    out.tracksWidth = false;
    for (const MicroOp& m : out.ops) out.tracksWidth |= m.kind == Micro::General;
    return true;
}

inline bool IsNumber(const Value& v) {
    return IsNumberType(v.type);
}

// A subscript the general path would read as the same whole number.
inline bool WholeSubscript(const Value& v, int& out) {
    if (v.type == kInteger) {
        out = v.i;
        return true;
    }
    if (v.type != kNumeric || !(v.num >= -32768 && v.num <= 32767) || v.num != int(v.num))
        return false;
    out = int(v.num);
    return true;
}

// The element of array d that the n subscripts from `subscripts` up (the
// row, then the column) select when they are its dimensions and in its
// bounds; null for anything the general path must handle.
inline Descriptor* ElementAt(Descriptor* d, const Value* subscripts, int n) {
    const int cols = d->decimals, width = std::max(cols, 1);
    int row = 0, col = 1;
    if ((cols > 0 ? 2 : 1) != n || !WholeSubscript(subscripts[0], row) ||
        (n == 2 && !WholeSubscript(subscripts[1], col)))
        return nullptr;
    if (row < 1 || row > d->length || col < 1 || col > width) return nullptr;
    return static_cast<Descriptor*>(d->data) + (row - 1) * width + (col - 1);
}

// A micro-op's general path read another number of words than its
// translation decoded. The op-code table and the interpreter disagree, so
// nothing after this point can be trusted: the run stops in every build (no
// assert, which the release build compiles away), and the terminal is
// restored by the fatal-signal handler.
[[noreturn, gnu::cold]] void LayoutMismatch(const MicroOp& m, const uint16_t* readTo) {
    std::fprintf(stderr, "velrun: op-code %u read %d words, its translation %d\n", m.origin[0],
                 int(readTo - m.origin), int(m.next - m.origin));
    std::abort();
}

}  // namespace

const TranslatedStatement* TranslatedAt(Runtime& rt, uint32_t pos) {
    Program& p = *rt.program;
    if (!p.cache) {
        p.cache = std::make_unique<StatementCache>();
        p.cache->index.assign(p.codeWords, nullptr);
    }
    StatementCache& c = *p.cache;
    const TranslatedStatement* t = c.index[pos];
    if (!t) {
        TranslatedStatement fresh;
        if (Translate(p, p.CodeBase() + pos, fresh)) {
            c.statements.push_back(std::move(fresh));
            t = &c.statements.back();
        } else {
            t = &kGeneralPath;
        }
        c.index[pos] = t;
    }
    return t == &kGeneralPath ? nullptr : t;
}

StatementEnd RunTranslated(Runtime& rt, const TranslatedStatement* t) {
    Registers& r = rt.reg;
    Program* const prog = rt.program.get();  // owns t and every hint
    const uint32_t serial = prog->serial;    // a new load may reuse the address
    ValueStack& st = rt.stack;
    Value* const base = &st.At(0);
    Value* sp = base + st.Depth();  // one past the top entry
    // The byte budget is not kept entry by entry here: the room for every fast
    // push of a statement is checked when it begins, and the bytes in use are
    // counted again when the stack object is brought up to date (the stack is
    // nearly empty between statements, so that costs little).
    auto bytesInUse = [&] {
        int n = 0;
        for (const Value* v = base; v < sp; ++v) n += EntryCost(v->type);
        return n;
    };
    // Whether `more` bytes of fast pushes fit: most stacks are shallow enough
    // for the bound of their depth, so their entries need not be counted.
    auto roomFor = [&](int more) {
        return int(sp - base) * kMaxEntryCost + more <= kStackBytes ||
               bytesInUse() + more <= kStackBytes;
    };
    auto sync = [&] { st.SetTop(int(sp - base), bytesInUse()); };
    auto reload = [&] { sp = base + st.Depth(); };
    // Pushes whose room was checked when the statement began.
    auto push = [&](uint16_t type) -> Value& {
        sp->type = type;
        return *sp++;
    };
    auto numberAt = [&](int k) { return sp - base >= k && IsNumber(sp[-k]); };
    // Puts a folded entry (the word operand of m) back below the top entry.
    const MicroOp* m = nullptr;
    auto unfold = [&](uint16_t type) {
        if (sp - base >= 1) {
            sp[0] = sp[-1];
            sp[-1].type = type;
            sp[-1].i = int16_t(m->word);
        } else {
            sp[0].type = type;
            sp[0].i = int16_t(m->word);
        }
        ++sp;
    };
    // The memory variable a symbol names now (a store into a field takes the
    // general path).
    auto memoryVar = [&](SymbolEntry& s) -> Descriptor* {
        Descriptor* d = SymbolDescriptor(rt, s, int(&s - prog->symbols.data()));
        return d && d->area == kMemVarArea ? d : nullptr;
    };
    // A push's Integer, Numeric, Date or Logical value of a variable or of a
    // field, which is loaded from its record as the general path loads it
    // (with the stack object up to date: a load may raise).
    auto scalarVar = [&](SymbolEntry* s, Value& v) {
        Descriptor* d = SymbolDescriptor(rt, *s, int(s - prog->symbols.data()));
        if (!d) return false;
        bool field = d->area != kMemVarArea;
        if (field) {
            if (d->type != kNumeric && d->type != kDate && d->type != kLogical) return false;
            sync();
            LoadIfField(rt, d);
        }
        switch (d->type) {
            case kInteger:
            case kLogical: v.i = d->value.i; break;
            case kDate: v.date = d->value.date; break;
            case kNumeric:
                if (field || t->tracksWidth) TrackNumericRead(r, *d);
                v.num = d->value.num;
                break;
            default: return false;
        }
        v.type = d->type;
        return true;
    };
    // A number: a variable's or a field's Integer or Numeric value.
    auto numberVar = [&](SymbolEntry* s, Value& v) {
        return scalarVar(s, v) && (v.type == kInteger || v.type == kNumeric);
    };
    bool first = true;
    for (;;) {
        // Room for every fast push of this statement, or the general path for all of it.
        if (!roomFor(t->pushBytes)) {
            sync();
            return RunOne(rt, Cursor{t->start + 1, t->limit});
        }
        if (t->line >= 0) r.line = uint16_t(t->line);
        // Threaded dispatch: each micro-op jumps straight to the next one's code
        // (labels as values), which a switch in a loop cannot do. A GNU
        // extension, allowed for this file alone in exec/CMakeLists.txt.
        static const void* const kDispatch[] = {
            &&push_int,    &&push_logical,  &&push_ref,          &&set_mod1,      &&push_num,
            &&push_var,    &&arith,         &&const_arith,       &&var_arith,     &&var_const_arith,
            &&compare,     &&const_compare, &&var_const_compare, &&jump_if_false, &&jump,
            &&go_to,       &&assign1,       &&store_to,          &&jump_to,       &&compare_jump,
            &&arith_store, &&push_marker,   &&push_element,      &&end,           &&general,
        };
        static_assert(std::size(kDispatch) == size_t(Micro::General) + 1);
        m = t->ops.data();
        Value v;
        bool generalRan = first;  // the chain's first statement: RunStatements's state
        first = false;
        goto* kDispatch[size_t(m->kind)];
    push_int:
        push(kInteger).i = int16_t(m->word);
        goto* kDispatch[size_t((++m)->kind)];
    push_logical:
        push(kLogical).i = int16_t(m->word);
        goto* kDispatch[size_t((++m)->kind)];
    push_ref:
        push(kVarIndexRef).i = int16_t(m->word);
        goto* kDispatch[size_t((++m)->kind)];
    set_mod1:
        r.mod1 = int16_t(m->word);
        goto* kDispatch[size_t((++m)->kind)];
    push_num:
        push(kNumeric).num = m->constant.num;
        goto* kDispatch[size_t((++m)->kind)];
    push_var:
        if (!scalarVar(m->symbol, v)) goto general;
        push(v.type) = v;
        goto* kDispatch[size_t((++m)->kind)];
    arith:
        if (!numberAt(1) || !numberAt(2) || !Arith(m->code, sp[-2], sp[-1], sp[-2])) goto general;
        --sp;
        goto* kDispatch[size_t((++m)->kind)];
    const_arith:
        if (sp - base >= 1 && sp[-1].type == kNumeric) {
            if (!DoubleArith(m->code, sp[-1].num, m->constantNum, sp[-1].num)) goto general;
        } else if (!numberAt(1) || !Arith(m->code, sp[-1], m->constant, sp[-1])) {
            goto general;
        }
        goto* kDispatch[size_t((++m)->kind)];
    var_arith:
        if (!numberAt(1) || !numberVar(m->symbol, v) || !Arith(m->code, sp[-1], v, sp[-1]))
            goto general;
        goto* kDispatch[size_t((++m)->kind)];
    var_const_arith:
        if (!numberVar(m->symbol, v)) goto general;
        if (v.type == kNumeric) {
            if (!DoubleArith(m->code, v.num, m->constantNum, v.num)) goto general;
        } else if (!Arith(m->code, v, m->constant, v)) {
            goto general;
        }
        push(v.type) = v;
        goto* kDispatch[size_t((++m)->kind)];
    compare:
        if (sp - base >= 2 && sp[-1].type == kDate && sp[-2].type == kDate) {
            sp[-2].i = CompareScalars(m->relation, sp[-2].date, sp[-1].date);
            sp[-2].type = kLogical;
            --sp;
            goto* kDispatch[size_t((++m)->kind)];
        }
        if (!numberAt(1) || !numberAt(2)) goto general;
        sp[-2].i = CompareScalars(m->relation, AsDouble(sp[-2]), AsDouble(sp[-1]));
        sp[-2].type = kLogical;
        --sp;
        goto* kDispatch[size_t((++m)->kind)];
    const_compare:
        if (!numberAt(1)) goto general;
        sp[-1].i = CompareScalars(m->relation, AsDouble(sp[-1]), m->constantNum);
        sp[-1].type = kLogical;
        goto* kDispatch[size_t((++m)->kind)];
    var_const_compare:
        if (!numberVar(m->symbol, v)) goto general;
        push(kLogical).i = CompareScalars(m->relation, AsDouble(v), m->constantNum);
        goto* kDispatch[size_t((++m)->kind)];
    jump_if_false : {
        if (sp - base < 2 || sp[-1].type != kLogical || sp[-2].type != kInteger) goto general;
        int16_t cond = sp[-1].i;
        uint16_t target = uint16_t(sp[-2].i);
        if (cond == 0 && target >= prog->codeWords) goto general;  // the general path raises
        sp -= 2;
        if (cond == 0) r.next = prog->CodeBase() + target;
        goto next_statement;
    }
    jump:
        if (sp - base < 1 || sp[-1].type != kInteger || uint16_t(sp[-1].i) >= prog->codeWords)
            goto general;
        r.next = prog->CodeBase() + uint16_t(sp[-1].i);
        --sp;
        goto next_statement;
    go_to:
        if (m->word >= prog->codeWords) goto general;
        r.next = prog->CodeBase() + m->word;
        goto next_statement;
    assign1 : {
        if (sp - base < 2 || sp[-2].type != kVarIndexRef) goto general;
        uint16_t index = uint16_t(sp[-2].i);
        if (sp - base >= 3 && sp[-3].type == kMarker) {
            // An element's subscripts below the reference: stored in place
            // when the value has the element's type, else the general path.
            const Value& mark = sp[-3];
            const int n = mark.i & 0xFF;
            Descriptor* d = index < prog->symbolCount ? memoryVar(prog->symbols[index]) : nullptr;
            Descriptor* e = d && d->type == kArray &&
                                    (mark.i & marker::KindMask) == marker::Element &&
                                    (sp - 3) - base >= n
                                ? ElementAt(d, sp - 3 - n, n)
                                : nullptr;
            if (!e || !StoreInPlace(*e, sp[-1])) goto general;
            r.mod1 = 1;
            sp -= 3 + n;
            goto next_statement;
        }
        Descriptor* d = index < prog->symbolCount ? memoryVar(prog->symbols[index]) : nullptr;
        if (!d || !StoreInPlace(*d, sp[-1])) goto general;
        r.mod1 = 1;
        sp -= 2;
        goto next_statement;
    }
    store_to : {
        // x = value with the reference folded in: the store itself when the
        // types allow it, else the reference goes back below the value.
        if (sp - base >= 1 && m->word < prog->symbolCount) {
            Descriptor* d = memoryVar(prog->symbols[m->word]);
            if (d && StoreInPlace(*d, sp[-1])) {
                r.mod1 = 1;
                --sp;
                goto next_statement;
            }
        }
        unfold(kVarIndexRef);
        goto general;
    }
    jump_to:
        if (sp - base >= 1 && sp[-1].type == kLogical &&
            (sp[-1].i != 0 || m->word < prog->codeWords)) {
            if (sp[-1].i == 0) r.next = prog->CodeBase() + m->word;
            --sp;
            goto next_statement;
        }
        unfold(kInteger);
        goto general;
    compare_jump:
        if (numberVar(m->symbol, v)) {
            int16_t cond = CompareScalars(m->relation, AsDouble(v), m->constantNum);
            if (cond) goto next_statement;
            if (m->word < prog->codeWords) {
                r.next = prog->CodeBase() + m->word;
                goto next_statement;
            }
        }
        goto* kDispatch[size_t((++m)->kind)];  // the two micro-ops it stands for
    arith_store:
        if (numberVar(m->symbol, v) &&
            (v.type == kNumeric ? DoubleArith(m->code, v.num, m->constantNum, v.num)
                                : Arith(m->code, v, m->constant, v)) &&
            m->word < prog->symbolCount) {
            Descriptor* d = memoryVar(prog->symbols[m->word]);
            if (d && StoreInPlace(*d, v)) {
                r.mod1 = 1;
                goto next_statement;
            }
        }
        goto* kDispatch[size_t((++m)->kind)];
    push_marker:
        push(kMarker).i = int16_t(m->word);
        goto* kDispatch[size_t((++m)->kind)];
    push_element : {
        // The subscripts below (the column above the row); anything but an
        // array of a memory variable in its bounds, with a scalar element,
        // is left to the general path, which raises what it must.
        const int n = m->word;
        Descriptor* d = SymbolDescriptor(rt, *m->symbol, int(m->symbol - prog->symbols.data()));
        if (!d || d->type != kArray || d->area != kMemVarArea || sp - base < n) goto general;
        Descriptor* e = ElementAt(d, sp - n, n);
        if (!e) goto general;
        switch (e->type) {
            case kInteger:
            case kLogical: v.i = e->value.i; break;
            case kDate: v.date = e->value.date; break;
            case kNumeric:
                if (t->tracksWidth) TrackNumericRead(r, *e);
                v.num = e->value.num;
                break;
            default: goto general;
        }
        v.type = e->type;
        sp -= n;
        push(v.type) = v;
        goto* kDispatch[size_t((++m)->kind)];
    }
    end:
        goto next_statement;
    general:
        // The general path on the original words of the micro-op.
        generalRan = true;
        sync();
        {
            Cursor c{m->origin, t->limit};
            for (int k = 0; k < m->span; ++k) {
                uint16_t code = *c.pc++;
                OpResult result = SlowOp(rt, code, c);
                if (result == OpResult::Leave) return StatementEnd::Leave;
                if (result == OpResult::Next) {
                    reload();
                    goto next_statement;
                }
            }
            // The translation decoded the same words by the op-code table: a
            // different layout is a fault of the table, not of the program.
            if (c.pc != m->next) [[unlikely]]
                LayoutMismatch(*m, c.pc);
            // What it pushed was checked, but it uses up room that the fast pushes
            // still to come were promised: check them again, or go on the general way.
            reload();
            if (!roomFor(t->pushBytes)) return RunOne(rt, c);
        }
        goto* kDispatch[size_t((++m)->kind)];
    next_statement:
        // The prologue of the next statement, as RunStatements does it, while it
        // is a translated statement of the same program (an overlay switch or a
        // nested evaluation ends the chain).
        // Only a general op-code can start a nested evaluation or load another program.
        if (generalRan && (r.nested || !rt.program || rt.program->serial != serial)) break;
        // A statement limit is counted by RunStatements: no chain passes it by.
        if (rt.statementLimit) [[unlikely]]
            break;
        // Nor does a chain keep a waiting service from being answered.
        if (rt.attention.load(std::memory_order_relaxed)) [[unlikely]]
            break;
        {
            const uint16_t* cur = r.next;
            const TranslatedStatement* n;
            if (cur == t->hintAt) {
                n = t->hint;
            } else {
                if (!prog->InCode(cur)) break;
                n = prog->cache->index[size_t(cur - prog->CodeBase())];
                if (!n || n == &kGeneralPath) break;
                t->hintAt = cur;
                t->hint = n;
            }
            BeginStatement(r, false, cur, n->limit);  // the chain runs at top level only
            t = n;
        }
    }
    sync();
    return StatementEnd::Next;
}

}  // namespace vel
