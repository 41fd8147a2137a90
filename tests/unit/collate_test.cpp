// The collation order and the code page 1252 case mapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lang/collate.h"

namespace vel {
namespace {

int Cmp(const std::string& a, const std::string& b, bool secondary = true) {
    int count = int(std::max(a.size(), b.size())) + 1;
    return CollateCompare(a.c_str(), b.c_str(), count, secondary);
}

TEST(Collation, SortsWordsWithUmlautsAndAccents) {
    // CP1252: C4 = Ä, E4 = ä, FC = ü (sorts as "uE"), D6 = Ö, E9 = é.
    std::vector<std::string> words = {"Zebra",   "M\xFCller", "apfel",   "Ol",    "\xE4pfel",
                                      "Mueller", "Bach",      "Mull",    "\xD6l", "Apfel",
                                      "Muller",  "\xC4pfel",  "caf\xE9", "cafe"};
    std::sort(words.begin(), words.end(),
              [](const std::string& a, const std::string& b) { return Cmp(a, b) < 0; });
    const std::vector<std::string> expected = {
        "Apfel",     "\xC4pfel", "apfel", "\xE4pfel", "Bach", "cafe",  "caf\xE9",
        "M\xFCller", "Mueller",  "Mull",  "Muller",   "Ol",   "\xD6l", "Zebra"};
    EXPECT_EQ(words, expected);
}

TEST(Collation, PrimaryOnlyIgnoresCaseAndAccents) {
    EXPECT_EQ(Cmp("MULLER", "muller", false), 0);
    EXPECT_EQ(Cmp("\xC4RGER", "\xE4rger", false), 0);
    // U and E with diaeresis expand in both cases.
    EXPECT_EQ(Cmp("M\xDCLLER", "m\xFCller", false), 0);
    EXPECT_EQ(Cmp("\xDC"
                  "BER",
                  "\xFC"
                  "ber",
                  false),
              0);
    EXPECT_EQ(Cmp("\xDC"
                  "BER",
                  "UEBER", false),
              0);
    EXPECT_EQ(Cmp("NO\xCBL", "no\xEBl", false), 0);
    EXPECT_EQ(Cmp("Caf\xE9", "CAFE", false), 0);
    EXPECT_LT(Cmp("ABC", "ABD", false), 0);
    // Secondary weights decide at the first differing position: A before a before B.
    EXPECT_LT(Cmp("A", "a"), 0);
    EXPECT_LT(Cmp("a", "B"), 0);
}

// Case partners weigh the same on primaries, expansion included. The caron
// letters, oe and y diaeresis (0x8A-0x9F, 0xFF) keep the weights of their own
// codes, which stored indexes are ordered by.
TEST(Collation, CasePartnersHaveEqualPrimaries) {
    for (int c = 0; c < 256; ++c) {
        unsigned char u = UpperAnsi(uint8_t(c));
        if (u == c || (c >= 0x80 && c < 0xC0) || c == 0xFF) continue;
        std::string lower(3, char(c)), upper(3, char(u));
        EXPECT_EQ(Cmp(lower, upper, false), 0) << c;
        EXPECT_EQ(CollationWeight(uint8_t(c)) & 0x80FF, CollationWeight(u) & 0x80FF) << c;
    }
}

TEST(Collation, CountLimitsTheComparedPositions) {
    EXPECT_EQ(CollateCompare("Smith", "Sm", 2, true), 0);
    EXPECT_LT(CollateCompare("Sm", "Smith", 5, true), 0);  // the terminator sorts first
    EXPECT_EQ(CollateCompare("abc", "", 0, true), 0);
    EXPECT_EQ(CollateCompare("ab\0x", "ab\0y", 4, true), 0);  // nothing counts past the end
    EXPECT_GT(CollateCompare("M\xFCllerin", "M\xFCller", 10, true), 0);
    EXPECT_LT(CollateCompare("M\xFCller", "M\xFCmmer", 8, true), 0);
}

TEST(CaseMapping, AnsiLettersIncluded) {
    struct Case {
        unsigned char lower, upper;
    } cases[] = {{'a', 'A'}, {0xE4, 0xC4}, {0xFC, 0xDC}, {0xE9, 0xC9}, {0x9A, 0x8A}, {0xFF, 0x9F}};
    for (const Case& c : cases) {
        EXPECT_EQ(UpperAnsi(c.lower), c.upper);
        EXPECT_EQ(LowerAnsi(c.upper), c.lower);
    }
    EXPECT_EQ(UpperAnsi(0xDF), 0xDF);  // sharp s has no upper case here
    EXPECT_EQ(UpperAnsi(0xF7), 0xF7);  // division sign
    EXPECT_EQ(LowerAnsi(0xD7), 0xD7);  // multiplication sign
}

TEST(CaseMapping, EveryLetterOfTheCodePageHasItsPartner) {
    int pairs = 0;
    for (int c = 0; c < 256; ++c) {
        unsigned char u = UpperAnsi(uint8_t(c)), l = LowerAnsi(uint8_t(c));
        EXPECT_FALSE(u != c && l != c) << c;
        if (u != c) {
            ++pairs;
            EXPECT_EQ(LowerAnsi(u), c) << c;
        }
        if (l != c) {
            EXPECT_EQ(UpperAnsi(l), c) << c;
        }
    }
    EXPECT_EQ(pairs, 60);  // a-z, the 30 accented letters, and s, oe, z with caron, y diaeresis
}

}  // namespace
}  // namespace vel
