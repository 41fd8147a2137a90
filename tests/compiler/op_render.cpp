/*
 * Turns op-code words into one line of text, walking the span with a single index. Each pass takes
 * one code, and the operand kind in its op info decides how many further words are printed and
 * skipped. These steps must match the encoding, or the next pass would take operand data for a
 * code.
 */
#include "tests/compiler/op_render.h"

#include <cstring>

#include <fmt/format.h>

#include "lang/opcodes.h"

namespace vel::test {

std::string RenderOps(std::span<const uint16_t> ops) {
    std::string out;
    for (size_t i = 0; i < ops.size();) {
        uint16_t code = ops[i++];
        if (!out.empty()) out += ' ';
        if (IsStatementOp(code)) {
            out += StatementName(code);
            continue;
        }
        auto info = FindOpInfo(code);
        if (!info) {
            out += fmt::format("?{}", code);
            continue;
        }
        out += info->name;
        switch (info->operand) {
            case Operand::Word:
                if (code == op::PushMarker)
                    out += " " + marker::MarkerText(ops[i]);
                else
                    out += fmt::format(" {}", code == op::PushInt || code == op::SetMod1
                                                  ? int(int16_t(ops[i]))
                                                  : int(ops[i]));
                ++i;
                break;
            case Operand::Long:
                // The low word comes first: the words 1, 1 give 65537.
                out += fmt::format(" {}", int32_t(ops[i] | (uint32_t(ops[i + 1]) << 16)));
                i += 2;
                break;
            case Operand::Double: {
                double v;
                std::memcpy(&v, &ops[i], 8);  // little-endian host, as the interpreter
                out += fmt::format(" {}", v);
                i += 4;
                break;
            }
            case Operand::Text: {
                const char* text = reinterpret_cast<const char*>(&ops[i]);
                size_t len = strnlen(text, (ops.size() - i) * 2);
                out += fmt::format(" {}", std::string_view(text, len));
                // Skips the text, its NUL and any padding to a whole word: 3 characters take 2
                // words, 4 take 3. Without a NUL, i ends past the span and the loop stops.
                i += (len + 2) / 2;
                break;
            }
            default: break;
        }
    }
    return out;
}

}  // namespace vel::test
