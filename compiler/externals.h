// The declarations of external routines: routines of native libraries that
// the program calls by name, as `EXTERNAL name(params) [AS kind] FROM library
// [PASCAL | CDECL]` declares them (CODEGEN.md). Each becomes one external
// routine record of the overlay; a call is addressed by 16384 + its index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel {

struct ExternalDeclaration {
    std::string name;      // upper case: what calls are matched against
    std::string exported;  // the routine's name as written
    std::string library;   // as written
    int parameters = 0;
    uint16_t callingKind = 0;  // 1 PASCAL (callee-cleared), 0 CDECL (caller-cleared)
    uint16_t resultKind = 3;   // 0 CHARACTER, 1 NUMERIC, 2 INTEGER, 3 LONG

    bool operator==(const ExternalDeclaration&) const = default;
};

inline constexpr uint16_t kExternalBase = 16384;

struct ExternalParse {
    std::optional<ExternalDeclaration> declaration;
    size_t errorAt = 0;  // byte offset into the statement text
    std::string error;
};

// Reads the rest of an EXTERNAL statement, from byte `from` of its text.
ExternalParse ParseExternal(std::string_view text, size_t from);

}  // namespace vel
