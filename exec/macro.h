// Expression texts compiled at run time: macros (&name, op 574) and the
// stored expressions of other subsystems (index keys, filters, relations,
// DDE requests).
//
// A compiled block is self-contained (names and texts inline) and owned by
// the caller; it stays valid for as long as the caller keeps it, across
// overlay loads. Values it pushes never point into it: texts are copied
// into the temporary text ring when they are pushed.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vel {

struct Runtime;

// The block of an expression text; a compile error is raised as the run-time
// error of its number (104, 109, 112, 113, 115, 156).
std::vector<uint16_t> CompileOrRaise(Runtime& rt, std::string_view text);

// Compiles an expression text and runs it once; its value is left on the
// value stack. The running statement's modifiers survive the nested pass,
// and what the text reads counts for the statement's width and decimals.
void RunExpressionText(Runtime& rt, std::string_view text);

// Op 574: pops the macro text and runs it as RunExpressionText does.
// `statement`: the macro is a statement of its own, its value dropped.
void ExpandMacro(Runtime& rt, bool statement = false);

// Op 579: pops a text and pushes it with each "&name" whose name is a
// Character variable replaced by the variable's text (a literal "&" stays).
void SubstituteTextMacro(Runtime& rt);

// Macros that expand macros nest at most this deep (error 44 beyond), so a
// text that names itself fails instead of exhausting the machine stack.
inline constexpr int kMaxMacroDepth = 32;

}  // namespace vel
