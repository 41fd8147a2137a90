#include "lang/collate.h"

#include <array>
#include <cstddef>

namespace vel {
namespace {

constexpr uint16_t kExpand = 0x8000;

constexpr uint16_t W(char primary, int secondary, bool expand = false) {
    return uint16_t(uint8_t(primary) | (secondary << 8) | (expand ? kExpand : 0));
}

struct Listed {
    uint8_t from, to;
    uint16_t weight;
};

// Bytes whose weight is not their own code.
// clang-format off
constexpr Listed kListed[] = {
    {192, 193, W('A', 1)},  {194, 195, W('A', 4)},  {196, 196, W('A', 2)},  {197, 197, W('A', 5)},
    {198, 198, W('A', 3)},  {199, 199, W('C', 1)},  {200, 202, W('E', 1)},  {204, 204, W('I', 3)},
    {205, 205, W('I', 2)},  {206, 206, W('I', 4)},  {207, 207, W('I', 5)},  {208, 208, W('D', 0)},
    {209, 209, W('N', 1)},  {210, 212, W('O', 4)},  {213, 213, W('O', 3)},  {214, 214, W('O', 1)},
    {215, 215, W('O', 4)},  {216, 216, W('O', 0)},  {217, 219, W('U', 1)},  {221, 221, W('Y', 1)},
    {222, 222, W('Z', 1)},  {223, 223, W('S', 2)},  {224, 224, W('A', 8)},  {225, 225, W('A', 7)},
    {226, 226, W('A', 9)},  {227, 227, W('A', 12)}, {228, 228, W('A', 10)}, {229, 229, W('A', 13)},
    {230, 230, W('A', 11)}, {231, 231, W('C', 3)},  {232, 232, W('E', 4)},  {233, 233, W('E', 3)},
    {234, 234, W('E', 5)},  {235, 235, W('E', 6, true)}, {236, 236, W('I', 3)}, {237, 237, W('I', 2)},
    {238, 238, W('I', 4)},  {239, 239, W('I', 5)},  {240, 240, W('D', 10)}, {241, 241, W('N', 3)},
    {242, 242, W('O', 7)},  {243, 243, W('O', 6)},  {244, 244, W('O', 8)},  {245, 245, W('O', 11)},
    {246, 246, W('O', 9)},  {247, 247, W('O', 12)}, {248, 248, W('O', 10)}, {249, 249, W('U', 4)},
    {250, 250, W('U', 3)},  {251, 251, W('U', 5)},  {252, 252, W('U', 6, true)}, {253, 253, W('Y', 3)},
    {254, 254, W('Z', 0)},  {255, 255, W('Y', 4)},
    // Case partners share the expansion, so that keys compare equal in any case.
    {203, 203, W('E', 1, true)}, {220, 220, W('U', 1, true)},
};
// Secondary weights of the lower-case letters a..z.
constexpr uint8_t kLowerSecondary[26] = {6, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1,
                                         2, 5, 1, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1};
// clang-format on

constexpr std::array<uint16_t, 256> BuildWeights() {
    std::array<uint16_t, 256> w{};
    for (int c = 0; c < 256; ++c) w[std::size_t(c)] = uint16_t(c);
    for (int c = 'a'; c <= 'z'; ++c) w[std::size_t(c)] = W(char(c - 32), kLowerSecondary[c - 'a']);
    for (const Listed& l : kListed)
        for (int c = l.from; c <= l.to; ++c) w[std::size_t(c)] = l.weight;
    return w;
}

constexpr std::array<uint16_t, 256> kWeights = BuildWeights();

}  // namespace

uint16_t CollationWeight(unsigned char c) {
    return kWeights[c];
}

int CollateCompare(const char* p, const char* q, int count, bool useSecondary) {
    const unsigned char* a = reinterpret_cast<const unsigned char*>(p);
    const unsigned char* b = reinterpret_cast<const unsigned char*>(q);
    // Equal bytes weigh the same on both sides (expanding ones alike), so a
    // common start is passed over at once; a common end byte ends both texts.
    int same = 0;
    while (same < count && a[same] == b[same]) {
        if (!a[same]) return 0;
        ++same;
    }
    a += same;
    b += same;
    // An expanded letter is compared as itself, then as a following "E":
    // the override holds that "E" while the other side moves on.
    uint16_t overA = 0, overB = 0;
    auto advanceA = [&] {
        overA = 0;
        if (*a) ++a;
    };
    auto advanceB = [&] {
        overB = 0;
        if (*b) ++b;
    };
    for (int n = same; n < count;) {
        uint16_t wa = overA ? overA : kWeights[*a];
        uint16_t wb = overB ? overB : kWeights[*b];
        uint8_t pa = uint8_t(wa), pb = uint8_t(wb);
        if (pa != pb) return pa < pb ? -1 : 1;
        bool ea = (wa & kExpand) != 0, eb = (wb & kExpand) != 0;
        if (ea != eb) {
            if (ea) {
                overA = uint16_t('E');
                advanceB();
            } else {
                overB = uint16_t('E');
                advanceA();
            }
            continue;  // does not count as a position
        }
        advanceA();
        advanceB();
        ++n;
        if (useSecondary) {
            int sa = (wa >> 8) & 0x7F, sb = (wb >> 8) & 0x7F;
            if (sa != sb) return sa < sb ? -1 : 1;
        }
    }
    return 0;
}

unsigned char LowerAnsi(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

}  // namespace vel
