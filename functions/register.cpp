// Fills the function table from the rows of the function families.
#include "exec/builtins.h"
#include "functions/functions.h"
#include "functions/routines.h"

namespace vel {

void RegisterLanguageFunctions(BuiltinTable& table) {
    for (auto family : {GeneralRoutines(), StringRoutines(), NumberRoutines(), DateRoutines(),
                        FileRoutines(), StatusRoutines(), ArrayRoutines(), EnvironmentRoutines(),
                        NativeRoutines(), BufferRoutines()})
        table.Register(family);
    table.RegisterExternalCall(ExternalRoutineCall());
}

}  // namespace vel
