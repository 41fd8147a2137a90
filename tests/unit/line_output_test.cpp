// The wrapping method of the line output: where a text breaks at a width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/line_output.h"

namespace vel {
namespace {

// Each row gives a text, a width and the exact pieces expected. In "ab cd efgh" at width 7 the cut
// falls between e and f, so the break moves back to the blank at index 5. The umlaut literals are
// split before "e" because a hex escape would otherwise take that letter as another digit.
TEST(LineOutput, WrapPiecesBreakAtWordEnds) {
    struct Case {
        const char* what;
        std::string text;
        int width;
        std::vector<std::string> pieces;
    } const cases[] = {
        {"a text that fits is one piece", "kurz", 10, {"kurz"}},
        {"a blank after the width breaks there", "Hallo Welt", 5, {"Hallo", "Welt"}},
        {"inside a word: before the last non-word character", "ab cd efgh", 7, {"ab cd", "efgh"}},
        {"a non-word character other than a blank starts the next piece",
         "abc-defg",
         5,
         {"abc", "-defg"}},
        {"a word longer than the width: its first characters, the rest dropped",
         "Donaudampfschiff fahrt",
         5,
         {"Donau", "fahrt"}},
        {"umlauts end words",
         "Gr\xFC\xDF"
         "e an alle",
         4,
         {"Gr\xFC",
          "\xDF"
          "e",
          "an", "alle"}},
        {"digits and _ are word characters", "a1_b2 x", 3, {"a1_", "x"}},
        {"blanks that would begin a piece are not shown", "ab     cd", 3, {"ab ", "cd"}},
        {"a width below 1 does not wrap", "ab cd", 0, {"ab cd"}},
    };
    // Whole vectors are compared, so a missing, extra or empty piece fails too; EXPECT lets the
    // remaining rows run.
    for (const Case& c : cases) EXPECT_EQ(WrapPieces(c.text, c.width), c.pieces) << c.what;
}

}  // namespace
}  // namespace vel
