// The built-in functions of the language layer: strings, numbers, dates and
// the general ones. Other subsystems register their own functions.
#pragma once

namespace vel {

class BuiltinTable;

void RegisterLanguageFunctions(BuiltinTable& table);

}  // namespace vel
