// The run-time expression compiler: the input is the text of a macro that a
// valid program expands (op 574) and shows, so the text is compiled and its
// code run, errors and all.
#include "compiler/overlay_writer.h"
#include "fuzz/harness.h"
#include "lang/opcodes.h"

using namespace vel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string_view::npos || size > 4000) return 0;
    ConstantPool pool;
    SymbolTable symbols;
    uint16_t name = pool.Text("T");
    uint16_t macro = pool.Text(text);
    // Variables of each type for the text to use.
    uint16_t vars[] = {symbols.Intern("N", -1, "", pool), symbols.Intern("C", -1, "", pool),
                       symbols.Intern("L", -1, "", pool), symbols.Intern("D", -1, "", pool)};
    std::vector<uint16_t> code;
    auto statement = [&](std::vector<uint16_t> ops) {
        ops.push_back(kEndStatement);
        code.push_back(uint16_t(ops.size() + 1));
        code.insert(code.end(), ops.begin(), ops.end());
    };
    statement({op::Line, 0, op::PushCharConst, name, op::ProcName});
    statement({op::Line, 1, op::PushRef, vars[0], op::PushNumConst, pool.Number(12.5), op::SetMod1,
               1, op::Assign});
    statement({op::Line, 2, op::PushRef, vars[1], op::PushCharConst, pool.Text("abc"), op::SetMod1,
               1, op::Assign});
    statement({op::Line, 3, op::PushRef, vars[2], op::PushLogical, 1, op::SetMod1, 1, op::Assign});
    statement({op::Line, 4, op::PushRef, vars[3], op::PushDate, 0xF8CA, 0x000A, op::SetMod1, 1,
               op::Assign});
    statement({op::Line, 5, op::NewLine, op::PushCharConst, macro, op::Macro, op::Say});
    code.insert(code.end(), {2, kEndProgram});
    fuzz::RunImage(BuildOverlay(code, pool, symbols, {}));
    return 0;
}
