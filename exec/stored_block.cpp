#include "exec/stored_block.h"

#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "exec/errors.h"
#include "exec/runtime.h"
#include "lang/expr_parser.h"
#include "lang/opcodes.h"

namespace vel {
namespace {

// The run-time compiler's inline forms, without its size limit: a block of
// the code area may be longer than a compiled text can be.
class CopyEmitter : public InlineEmitter {
  public:
    using InlineEmitter::InlineEmitter;

  protected:
    void Put(std::span<const uint16_t> words) override { Emitter::Put(words); }
};

// The name a symbol stands for, with the area its entry fixes.
VarName NameOf(const SymbolEntry& s) {
    VarName n;
    std::string_view qualified = s.alias ? s.alias : "";
    if (size_t arrow = qualified.find("->"); arrow != std::string_view::npos) {
        n.alias = std::string(qualified.substr(0, arrow));
        n.name = std::string(qualified.substr(arrow + 2));
        return n;
    }
    n.name = s.name ? s.name : "";
    if (s.area >= 0 && s.area < 26) n.alias = std::string(1, char('A' + s.area));
    return n;
}

class Copier {
  public:
    explicit Copier(Runtime& rt) : rt_(rt), p_(*rt.program) {}

    // Copies the block at `block` (op 10, length, statement, spare word) to out.
    void Block(const uint16_t* block, const uint16_t* limit, std::vector<uint16_t>& out) {
        if (limit - block < 4 || block[0] != op::PushBlock) Malformed();
        uint16_t len = block[1];
        // The embedded statement [len, ops, 0xFFFE] and the spare word after it.
        if (len < 2 || limit - block < len + 2 || block[len] != kEndStatement) Malformed();
        std::vector<uint16_t> ops;
        CopyEmitter emit(ops);
        for (const uint16_t* pc = block + 2; pc < block + len;) pc = Op(pc, block + len, emit);
        out.push_back(op::PushBlock);
        out.push_back(uint16_t(ops.size() + 2));
        out.insert(out.end(), ops.begin(), ops.end());
        out.insert(out.end(), {kEndStatement, 0});
    }

  private:
    [[noreturn]] void Malformed() { RaiseError(rt_, 44); }

    uint16_t Operand(const uint16_t*& pc, const uint16_t* end) {
        if (pc >= end) Malformed();
        return *pc++;
    }

    const SymbolEntry& Symbol(uint16_t index) {
        if (index >= p_.symbolCount) Malformed();
        return p_.symbols[index];
    }

    // Copies one op-code and its operands; returns the position after them.
    const uint16_t* Op(const uint16_t* pc, const uint16_t* end, CopyEmitter& emit) {
        uint16_t code = *pc++;
        switch (code) {
            case op::PushVar: emit.Variable(NameOf(Symbol(Operand(pc, end)))); return pc;
            case op::PushRef: emit.Reference(NameOf(Symbol(Operand(pc, end)))); return pc;
            case op::PushNumConst: {
                uint16_t off = Operand(pc, end);
                if (uint32_t(off) + 8 > p_.poolSize) Malformed();
                double d;
                std::memcpy(&d, p_.pool.data() + off, 8);
                emit.Number(d);
                return pc;
            }
            case op::PushCharConst: {
                const char* text = p_.PoolText(Operand(pc, end));
                if (!text) Malformed();
                emit.Text(text);
                return pc;
            }
            case op::PushBlock:
            case op::ForCondition:
            case op::WhileCondition: {
                if (code != op::PushBlock) {
                    emit.Op(code);
                    if (pc >= end || *pc != op::PushBlock) Malformed();
                    ++pc;
                }
                // It ends, spare word and all, inside the block around it.
                const uint16_t* block = pc - 1;
                std::vector<uint16_t> inner;
                Block(block, end, inner);
                emit.Out().insert(emit.Out().end(), inner.begin(), inner.end());
                return block + block[1] + 2;
            }
            case op::JumpIfFalse:
            case op::Jump:
            case kEndProgram: Malformed();
            default: break;
        }
        std::optional<OpInfo> info = FindOpInfo(code);
        if (!info && !IsStatementOp(code)) Malformed();
        int words = 0;
        switch (info ? info->operand : Operand::None) {
            case Operand::None: break;
            case Operand::Word: words = 1; break;
            case Operand::Long: words = 2; break;
            case Operand::Double: words = 4; break;
            case Operand::Text: {
                size_t room = size_t(end - pc) * 2;
                const void* nul = std::memchr(pc, 0, room);
                if (!nul) Malformed();
                words = int(
                    (static_cast<const char*>(nul) - reinterpret_cast<const char*>(pc) + 2) / 2);
                break;
            }
            case Operand::Embedded: Malformed();  // handled above for the codes that have one
        }
        if (end - pc < words) Malformed();
        emit.Out().push_back(code);
        emit.Out().insert(emit.Out().end(), pc, pc + words);
        return pc + words;
    }

    Runtime& rt_;
    const Program& p_;
};

}  // namespace

StoredBlock::StoredBlock(Runtime& rt, const uint16_t* block) {
    if (!block || !rt.program) RaiseError(rt, 44);
    const Program& p = *rt.program;
    // A block of the code area ends inside it; any other (a macro's) was checked when compiled.
    const uint16_t* limit = p.InCode(block) ? p.CodeEnd() : block + block[1] + 2;
    auto words = std::make_shared<std::vector<uint16_t>>();
    Copier(rt).Block(block, limit, *words);
    words_ = std::move(words);
}

StoredBlock::StoredBlock(std::vector<uint16_t> compiled)
    : words_(std::make_shared<const std::vector<uint16_t>>(std::move(compiled))) {}

Value StoredBlock::Evaluate(Runtime& rt) const {
    return EvaluateBlock(rt, Block(), true);
}

}  // namespace vel
