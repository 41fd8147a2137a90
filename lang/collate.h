// The collation order of Character values and the code page 1252 case mapping.
//
// Weight of a byte: low byte the primary weight, high byte a secondary weight
// in its low 7 bits and the expansion flag in bit 7 (the letter sorts as
// itself followed by "E").
#pragma once

#include <cstdint>

namespace vel {

uint16_t CollationWeight(unsigned char c);

// Compares count positions of p and q: -1, 0 or 1. With useSecondary, case
// and accents decide at the first position where they differ.
int CollateCompare(const char* p, const char* q, int count, bool useSecondary);

// Windows code page 1252 case mapping (accented letters included).
unsigned char UpperAnsi(unsigned char c);
unsigned char LowerAnsi(unsigned char c);

}  // namespace vel
