// The interpreter on op-codes wrapped in valid statements, so that nearly
// every input passes the loader. Input bytes, read in turn:
//   0xFF                 ends the statement (an empty one is skipped)
//   0xFE                 ends the statement as the body of the next procedure
//   any other byte b     the op-code kCodes[b % count], then its operands:
//     Word               one byte: a pool offset (ops 8, 9, 16), else the
//                        byte itself; 0xF0 and above: a whole word follows
//     Long               four bytes
//     Double             one byte: an entry of kDoubles
//     Text               one byte: an entry of kTexts
//     Embedded           the ops up to the next 0xFF, as a nested statement
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "compiler/overlay_writer.h"
#include "fuzz/harness.h"
#include "lang/opcodes.h"

using namespace vel;

namespace {

const std::vector<uint16_t>& Codes() {
    static const std::vector<uint16_t> codes = [] {
        std::vector<uint16_t> out;
        for (uint16_t c = 1; c < 1000; ++c)
            if (FindOpInfo(c) || IsStatementOp(c)) out.push_back(c);
        return out;
    }();
    return codes;
}

Operand OperandOf(uint16_t code) {
    std::optional<OpInfo> info = FindOpInfo(code);
    return info ? info->operand : Operand::None;
}

constexpr double kDoubles[] = {0,
                               1,
                               -1,
                               0.5,
                               2,
                               10,
                               32767,
                               32768,
                               -32769,
                               1e10,
                               -1e10,
                               2147483647,
                               2147483648.0,
                               -2147483649.0,
                               1e300,
                               -1e300,
                               1e-300,
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               730134,
                               12.345};
const char* const kTexts[] = {"",    "A",       "abc",      "12.5",  "T",       "12/31/99", "X",
                              "N",   "C",       "  a b  ",  "&X",    "P1",      "F1",       "*.*",
                              "1/0", "CHR(65)", "UPPER(C)", "N + 1", "TEST.DBF"};

class Builder {
  public:
    explicit Builder(fuzz::Input& in) : in_(in) {
        pool_.Text("T");
        for (const char* t : kTexts) textOffsets_.push_back(pool_.Text(t));
        for (double d : kDoubles) numberOffsets_.push_back(pool_.Number(d));
        for (const char* name : {"N", "C", "L", "D", "A", "B"})
            symbols_.Intern(name, -1, "", pool_);
    }

    std::vector<uint8_t> Build() {
        Statement({op::Line, 0, op::PushCharConst, 0, op::ProcName});
        int guard = 0;
        while (!in_.Empty() && ++guard < 2000) {
            uint16_t start = uint16_t(code_.size());
            std::vector<uint16_t> ops;
            uint8_t end = Ops(ops, 0);
            if (ops.empty()) continue;
            Statement(std::move(ops));
            if (end == 0xFE && procedures_.size() < 4) {
                std::string name = (procedures_.size() % 2 ? "F" : "P") +
                                   std::to_string(procedures_.size() / 2 + 1);
                procedures_.push_back({pool_.Text(name), start, uint16_t(procedures_.size() % 2)});
            }
        }
        code_.insert(code_.end(), {2, kEndProgram});
        return BuildOverlay(code_, pool_, symbols_, procedures_);
    }

  private:
    void Statement(std::vector<uint16_t> ops) {
        ops.push_back(kEndStatement);
        code_.push_back(uint16_t(ops.size() + 1));
        code_.insert(code_.end(), ops.begin(), ops.end());
    }

    // Ops up to an end byte (returned; 0 at the end of the input).
    uint8_t Ops(std::vector<uint16_t>& ops, int depth) {
        while (!in_.Empty()) {
            uint8_t b = in_.Byte();
            if (b >= 0xFE) return b;
            uint16_t code = Codes()[b % Codes().size()];
            ops.push_back(code);
            switch (OperandOf(code)) {
                case Operand::None: break;
                case Operand::Word: ops.push_back(WordOperand(code)); break;
                case Operand::Long:
                    ops.push_back(in_.Word());
                    ops.push_back(in_.Word());
                    break;
                case Operand::Double: {
                    double d = kDoubles[in_.Byte() % std::size(kDoubles)];
                    uint16_t w[4];
                    std::memcpy(w, &d, 8);
                    ops.insert(ops.end(), w, w + 4);
                    break;
                }
                case Operand::Text: {
                    std::string t = kTexts[in_.Byte() % std::size(kTexts)];
                    t.push_back(0);
                    if (t.size() % 2) t.push_back(0);
                    for (size_t i = 0; i < t.size(); i += 2)
                        ops.push_back(uint16_t(uint8_t(t[i]) | uint8_t(t[i + 1]) << 8));
                    break;
                }
                case Operand::Embedded: {
                    std::vector<uint16_t> inner;
                    if (depth < 3) Ops(inner, depth + 1);
                    inner.push_back(kEndStatement);
                    ops.push_back(uint16_t(inner.size() + 1));
                    ops.insert(ops.end(), inner.begin(), inner.end());
                    ops.push_back(0);  // the spare word
                    break;
                }
            }
        }
        return 0;
    }

    uint16_t WordOperand(uint16_t code) {
        uint8_t b = in_.Byte();
        if (b >= 0xF0) return in_.Word();
        if (code == op::PushNumConst) return numberOffsets_[b % numberOffsets_.size()];
        if (code == op::PushCharConst || code == op::PushPictConst)
            return textOffsets_[b % textOffsets_.size()];
        return b;
    }

    fuzz::Input& in_;
    ConstantPool pool_;
    SymbolTable symbols_;
    std::vector<uint16_t> textOffsets_, numberOffsets_;
    std::vector<ProcedureRecord> procedures_;
    std::vector<uint16_t> code_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    fuzz::RunImage(Builder(in).Build());
    return 0;
}
