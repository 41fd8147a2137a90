// The one check of a symbol's binding, shared by the general path and the
// statement cache's fast path (the scope and its generation: exec/variables.h).
#pragma once

#include "exec/runtime.h"

namespace vel {

// The descriptor a symbol names under the current scope: its binding while
// that was made in this generation, else resolved afresh (and bound). Null
// when the name names nothing.
inline Descriptor* SymbolDescriptor(Runtime& rt, SymbolEntry& sym, int index) {
    // The generation first: a stale binding may point at a closed table's field.
    if (sym.desc && sym.generation == rt.scope.generation && sym.desc->serial == sym.serial)
        [[likely]]
        return sym.desc;
    return ResolveSymbol(rt, sym, index);
}

}  // namespace vel
