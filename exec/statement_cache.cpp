#include "exec/statement_cache.h"

#include <cmath>
#include <cstring>

#include "exec/opcodes.h"
#include "exec/runtime.h"

namespace vel {

const TranslatedStatement kGeneralPath{};

Program::Program() = default;
Program::~Program() = default;

namespace {

// Operand words of an op-code, or -1 when its statement takes the general path.
int OperandWords(uint16_t code) {
    if (code >= kFirstStatementOp && code <= kLastStatementOp) return 0;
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

// One micro-op per original op-code.
bool Decode(const Program& p, const uint16_t* cur, TranslatedStatement& out) {
    const uint16_t* limit = out.limit;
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
            case op::PushInt: m.kind = Micro::PushInt; break;
            case op::PushLogical: m.kind = Micro::PushLogical; break;
            case op::PushRef: m.kind = Micro::PushRef; break;
            case op::SetMod1: m.kind = Micro::SetMod1; break;
            case op::PushNumConst:
                if (uint32_t(m.word) + 8 > p.poolSize) return false;
                std::memcpy(&m.num, p.pool.data() + m.word, 8);
                m.kind = Micro::PushNum;
                break;
            case op::PushVar:
                if (m.word >= p.symbolCount) return false;
                m.symbol = const_cast<SymbolEntry*>(&p.symbols[m.word]);
                m.kind = Micro::PushVar;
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
            if (kindAt(i + 1) == Micro::PushNum) m.num = in[i + 1].num;
            fused.push_back(m);
            i += n;
        };
        Micro a = kindAt(i), b = kindAt(i + 1), c = kindAt(i + 2);
        if (a == Micro::PushVar && b == Micro::PushNum && c == Micro::Arith)
            merge(Micro::VarConstArith, 3);
        else if (a == Micro::PushVar && b == Micro::PushNum && c == Micro::Compare)
            merge(Micro::VarConstCompare, 3);
        else if (a == Micro::PushNum && b == Micro::Arith)
            merge(Micro::ConstArith, 2);
        else if (a == Micro::PushNum && b == Micro::Compare)
            merge(Micro::ConstCompare, 2);
        else if (a == Micro::PushVar && b == Micro::Arith)
            merge(Micro::VarArith, 2);
        else if (a == Micro::PushInt && b == Micro::Jump)
            merge(Micro::Goto, 2);
        else if (a == Micro::SetMod1 && in[i].word == 1 && b == Micro::General &&
                 in[i + 1].code == op::Assign)
            merge(Micro::Assign1, 2);
        else
            fused.push_back(in[i++]);
    }
    in = std::move(fused);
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
        else if (m.kind == Micro::PushNum || m.kind == Micro::PushVar)
            out.pushBytes += EntryCost(kNumeric);
    }
    // The line number that opens a statement is set before its first op-code.
    if (out.ops.front().code == op::Line) {
        out.line = out.ops.front().word;
        out.ops.erase(out.ops.begin());
    }
    Fuse(out);
    out.tracksWidth = false;
    for (const MicroOp& m : out.ops) out.tracksWidth |= m.kind == Micro::General;
    return true;
}

// a op b for the arithmetic op-codes; false when the general path must
// decide (a zero divisor raises there).
inline bool Apply(uint16_t code, double a, double b, double& out) {
    switch (code) {
        case op::Mul: out = a * b; return true;
        case op::Add:
        case op::GenAdd: out = a + b; return true;
        case op::Sub:
        case op::GenSub: out = a == b ? 0.0 : a - b; return true;
        case op::Div:
            if (b == 0) return false;
            out = a / b;
            return true;
        case op::Mod:
            if (b == 0) return false;
            out = std::fmod(a, b);
            return true;
        default: return false;
    }
}

inline int16_t Compare(uint16_t code, double a, double b) {
    return Relation(a < b ? -1 : a > b, code <= 36 ? code - 31 : code - 61);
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
    ValueStack& st = rt.stack;
    Value* const base = &st.At(0);
    Value* sp = base + st.Depth();  // one past the top entry
    int bytes = st.BytesUsed();
    auto sync = [&] { st.SetTop(int(sp - base), bytes); };
    auto reload = [&] {
        sp = base + st.Depth();
        bytes = st.BytesUsed();
    };
    // Pushes whose room was checked when the statement began.
    auto push = [&](uint16_t type) -> Value& {
        bytes += EntryCost(type);
        sp->type = type;
        return *sp++;
    };
    auto numericAt = [&](int k) { return sp - base >= k && sp[-k].type == kNumeric; };
    // A Numeric variable's value, tracking width and decimals as a read does.
    auto numericVar = [&](const SymbolEntry* s, double& v) {
        const Descriptor* d = s->desc;
        if (!d || d->type != kNumeric) return false;
        // Only a general op-code can show a number in this statement.
        if (t->tracksWidth) {
            if (d->length > r.widthTracker) r.widthTracker = int16_t(d->length);
            if (r.decimalsTracker < 0 || d->decimals > r.decimalsTracker)
                r.decimalsTracker = d->decimals;
        }
        v = d->value.num;
        return true;
    };
    for (;;) {
        // Room for every fast push of this statement, or the general path for all of it.
        if (bytes + t->pushBytes > kStackBytes) {
            sync();
            return RunOne(rt, Cursor{t->start + 1, t->limit});
        }
        if (t->line >= 0) r.line = uint16_t(t->line);
        for (const MicroOp* m = t->ops.data();; ++m) {
            double x, y;
            switch (m->kind) {
                case Micro::PushInt: push(kInteger).i = int16_t(m->word); continue;
                case Micro::PushLogical: push(kLogical).i = int16_t(m->word); continue;
                case Micro::PushRef: push(kVarIndexRef).i = int16_t(m->word); continue;
                case Micro::SetMod1: r.mod1 = int16_t(m->word); continue;
                case Micro::PushNum: push(kNumeric).num = m->num; continue;
                case Micro::PushVar:
                    if (numericVar(m->symbol, x)) {
                        push(kNumeric).num = x;
                        continue;
                    }
                    break;
                case Micro::Arith:
                    if (numericAt(1) && numericAt(2) &&
                        Apply(m->code, sp[-2].num, sp[-1].num, sp[-2].num)) {
                        --sp;
                        bytes -= EntryCost(kNumeric);
                        continue;
                    }
                    break;
                case Micro::ConstArith:
                    if (numericAt(1) && Apply(m->code, sp[-1].num, m->num, sp[-1].num)) continue;
                    break;
                case Micro::VarArith:
                    if (numericAt(1) && numericVar(m->symbol, y) &&
                        Apply(m->code, sp[-1].num, y, sp[-1].num))
                        continue;
                    break;
                case Micro::VarConstArith:
                    if (m->symbol->desc && m->symbol->desc->type == kNumeric &&
                        ((m->code != op::Div && m->code != op::Mod) || m->num != 0) &&
                        numericVar(m->symbol, x)) {
                        Apply(m->code, x, m->num, push(kNumeric).num);
                        continue;
                    }
                    break;
                case Micro::Compare:
                    if (numericAt(1) && numericAt(2)) {
                        int16_t v = Compare(m->code, sp[-2].num, sp[-1].num);
                        --sp;
                        sp[-1].type = kLogical;
                        sp[-1].i = v;
                        bytes -= 2 * EntryCost(kNumeric) - EntryCost(kLogical);
                        continue;
                    }
                    break;
                case Micro::ConstCompare:
                    if (numericAt(1)) {
                        sp[-1].i = Compare(m->code, sp[-1].num, m->num);
                        sp[-1].type = kLogical;
                        bytes -= EntryCost(kNumeric) - EntryCost(kLogical);
                        continue;
                    }
                    break;
                case Micro::VarConstCompare:
                    if (numericVar(m->symbol, x)) {
                        push(kLogical).i = Compare(m->code, x, m->num);
                        continue;
                    }
                    break;
                case Micro::JumpIfFalse:
                    if (sp - base >= 2 && sp[-1].type == kLogical && sp[-2].type == kInteger) {
                        int16_t cond = sp[-1].i;
                        uint16_t target = uint16_t(sp[-2].i);
                        const Program& p = *rt.program;
                        if (cond == 0 && target >= p.codeWords) break;  // the general path raises
                        sp -= 2;
                        bytes -= EntryCost(kLogical) + EntryCost(kInteger);
                        if (cond == 0) r.next = p.CodeBase() + target;
                        goto next_statement;
                    }
                    break;
                case Micro::Jump:
                    if (sp - base >= 1 && sp[-1].type == kInteger &&
                        uint16_t(sp[-1].i) < rt.program->codeWords) {
                        r.next = rt.program->CodeBase() + uint16_t(sp[-1].i);
                        --sp;
                        bytes -= EntryCost(kInteger);
                        goto next_statement;
                    }
                    break;
                case Micro::Goto:
                    if (m->word < rt.program->codeWords) {
                        r.next = rt.program->CodeBase() + m->word;
                        goto next_statement;
                    }
                    break;
                case Micro::Assign1:
                    if (numericAt(1) && sp - base >= 2 && sp[-2].type == kVarIndexRef) {
                        uint16_t index = uint16_t(sp[-2].i);
                        const Program& p = *rt.program;
                        Descriptor* d = index < p.symbolCount ? p.symbols[index].desc : nullptr;
                        if (d && d->type == kNumeric && d->area == kMemVarArea) {
                            r.mod1 = 1;
                            d->value.num = sp[-1].num;
                            sp -= 2;
                            bytes -= EntryCost(kNumeric) + EntryCost(kVarIndexRef);
                            goto next_statement;
                        }
                    }
                    break;
                case Micro::End: goto next_statement;
                case Micro::General: break;
            }
            // The general path on the original words of the micro-op.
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
                // It read more than its layout says: finish the statement the general way.
                if (c.pc != m->next) return RunOne(rt, c);
            }
            reload();
        }
    next_statement:
        // The prologue of the next statement, as RunStatements does it, while it
        // is a translated statement of the code area.
        if (r.nested || !rt.program) break;
        {
            const Program& p = *rt.program;
            const uint16_t* cur = r.next;
            if (!p.InCode(cur) || !p.cache) break;
            const TranslatedStatement* n;
            if (cur == t->hintAt) {
                n = t->hint;
            } else {
                n = p.cache->index[size_t(cur - p.CodeBase())];
                if (!n || n == &kGeneralPath) break;
                t->hintAt = cur;
                t->hint = n;
            }
            r.statementArea = r.currentArea;
            r.forCondition = nullptr;
            r.widthTracker = 0;
            r.decimalsTracker = -1;
            r.current = cur;
            r.next = n->limit;
            r.mod1 = r.mod2 = 0;
            t = n;
        }
    }
    sync();
    return StatementEnd::Next;
}

}  // namespace vel
