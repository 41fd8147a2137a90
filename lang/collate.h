// The collation order of Character values and the code page 1252 case mapping.
//
// Weight of a byte: low byte the primary weight, high byte a secondary weight
// in its low 7 bits and the expansion flag in bit 7 (the letter sorts as
// itself followed by "E").
#pragma once

#include <array>
#include <cstdint>

namespace vel {

uint16_t CollationWeight(unsigned char c);

// Compares count positions of p and q: -1, 0 or 1. With useSecondary, case
// and accents decide at the first position where they differ.
int CollateCompare(const char* p, const char* q, int count, bool useSecondary);

// Windows code page 1252 case mapping (accented letters included).
constexpr unsigned char UpperAnsiOf(unsigned char c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return c;
    }
}
// By table: names are upper-cased at every variable lookup and creation.
inline constexpr auto kUpperAnsi = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned c = 0; c < table.size(); ++c)
        table[c] = UpperAnsiOf(static_cast<unsigned char>(c));
    return table;
}();
inline unsigned char UpperAnsi(unsigned char c) {
    return kUpperAnsi[c];
}
unsigned char LowerAnsi(unsigned char c);

}  // namespace vel
