// Colour attributes: the SET COLOR string, the initial attributes from the
// window colours, and the monochrome reduction.
#include <gtest/gtest.h>

#include "host/console.h"
#include "platform/frame.h"

namespace vel {
namespace {

TEST(ColourString, ParsesIntoStandardEnhancedAndThird) {
    struct Case {
        const char* text;
        int standard, enhanced, third;
    } cases[] = {
        {"W+/B", 39, -1, -1},  // 15 + 8 + 16
        {"GR/N", 6, -1, -1},      {"N/W", 240, -1, -1},
        {"W/B,N/W", 31, 240, -1}, {",", -1, -1, -1},  // nothing is given
        {"", -1, -1, -1},         {",N/W", -1, 240, -1},
        {"W,", 15, -1, -1},       {"w+/b", 39, -1, -1},  // upper-cased first
        {"N/N", 0, -1, -1},     // black on black is a colour, not "unchanged"
        {"B/U", 2, -1, -1},     // "U" adds 1 to the foreground even after "/"
        {"R/W+", 252, -1, -1},  // and so does "+"
        {"Y/R*", 206, -1, -1},  // 14 + 64 + 128
        {"I", 112, -1, -1},       {"RB/W;G", 245, -1, -1},  // another character ends the text
        {"X0 N", 0, -1, -1},      {"W,W,R,B", 15, 15, 4},   // the fourth attribute is dropped
        {"W/W/", -2, 0, 0},                                 // a second "/" in one attribute
        {"W,W,W,W,W", -2, 0, 0},                            // a fifth attribute
        {"W/B,G//R", -2, 0, 0},
    };
    for (const Case& c : cases) {
        ColourSpec s;
        bool ok = ParseColourString(c.text, s);
        if (c.standard == -2) {
            EXPECT_FALSE(ok) << c.text;
            continue;
        }
        ASSERT_TRUE(ok) << c.text;
        EXPECT_EQ(s.attr[0], c.standard) << c.text;
        EXPECT_EQ(s.attr[1], c.enhanced) << c.text;
        EXPECT_EQ(s.attr[2], c.third) << c.text;
    }
}

TEST(ColourString, ApplyingSetsTheRelatedAttributes) {
    ConsoleState cs;
    ColourSpec s;
    ASSERT_TRUE(ParseColourString("W/B,N/W", s));
    ApplyColours(cs, s);
    EXPECT_EQ(cs.attr, (Attributes{31, 31, 240, 240, 240, 240}));
    EXPECT_EQ(cs.currentAttribute, 31);

    ConsoleState mono;
    mono.colour = false;
    ASSERT_TRUE(ParseColourString("W/B,B/N", s));
    ApplyColours(mono, s);
    EXPECT_EQ(mono.attr.standard, 240);
    EXPECT_EQ(mono.attr.enhanced, 15);
}

TEST(Attributes, MonochromeReduction) {
    struct Case {
        uint8_t in, out;
    } cases[] = {{31, 240}, {7, 240}, {1, 15}, {0x70, 15}, {0x0F, 240}, {0x03, 15}, {0x04, 240}};
    for (const Case& c : cases) EXPECT_EQ(ReduceToMonochrome(c.in), c.out) << int(c.in);
}

TEST(Attributes, DerivedFromTheWindowColours) {
    using platform::Rgb;
    EXPECT_EQ(DeriveAttributes(Rgb{0, 0, 0}, Rgb{255, 255, 255}, true),
              (Attributes{240, 240, 15, 15, 15, 240}));
    // Dark blue text (1) on light grey (4 + 2 + 1 + 8).
    EXPECT_EQ(DeriveAttributes(Rgb{0, 0, 128}, Rgb{192, 192, 192}, true),
              (Attributes{241, 241, 14, 14, 14, 241}));
    EXPECT_EQ(DeriveAttributes(Rgb{0, 0, 128}, Rgb{192, 192, 192}, false),
              (Attributes{240, 240, 15, 15, 15, 240}));
    EXPECT_EQ(ColourNibble(Rgb{128, 0, 0}), 4);
    EXPECT_EQ(ColourNibble(Rgb{129, 1, 0}), 14);
}

TEST(Attributes, NibblesBecomeColours) {
    using platform::NibbleColour;
    using platform::Rgb;
    EXPECT_EQ(NibbleColour(7), (Rgb{128, 128, 128}));
    EXPECT_EQ(NibbleColour(15), (Rgb{255, 255, 255}));
    EXPECT_EQ(NibbleColour(8), (Rgb{0, 0, 0}));
    EXPECT_EQ(NibbleColour(12), (Rgb{255, 0, 0}));
    // Monochrome: white from a component sum of 383 up.
    EXPECT_EQ(NibbleColour(7, false), (Rgb{255, 255, 255}));
    EXPECT_EQ(NibbleColour(12, false), (Rgb{0, 0, 0}));
    EXPECT_EQ(NibbleColour(6, false), (Rgb{0, 0, 0}));
    EXPECT_EQ(NibbleColour(14, false), (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace vel
