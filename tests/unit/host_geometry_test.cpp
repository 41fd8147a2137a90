// The start-up geometry, class names and the main window's style.
#include <gtest/gtest.h>

#include "host/main_window.h"

namespace vel {
namespace {

using platform::Rect;
using platform::SystemMetrics;
namespace style = platform::style;

TEST(Geometry, TheRuleOnScreensOfManySizes) {
    // Non-client height 12 + 12 + 2 * 4 + 8 = 40; sides 2 * 4 + 8 = 16.
    struct Case {
        int width, height;
        Geometry want;
    } cases[] = {
        {1024, 768, {16, 45, 126, 656, 440}},  // 80 x 25 cells and the frame
        {656, 440, {16, 25, 80, 656, 440}},    // exactly 25 rows: the window covers the screen
        {1024, 456, {16, 26, 126, 656, 440}},  // 26 rows fit: 25 are used
        {1024, 424, {16, 24, 126, 656, 424}},  // 24 rows fit: no change of cell height
        {1024, 400, {15, 25, 126, 656, 400}},  // 22 fit: cell height 15 and one extra row
        {640, 384, {15, 23, 78, 640, 384}},
    };
    for (const Case& c : cases) {
        Geometry g = ComputeGeometry(SystemMetrics{}, c.width, c.height, 8, 16);
        EXPECT_EQ(std::tie(g.cellHeight, g.rows, g.columns, g.windowWidth, g.windowHeight),
                  std::tie(c.want.cellHeight, c.want.rows, c.want.columns, c.want.windowWidth,
                           c.want.windowHeight))
            << c.width << "x" << c.height;
    }
}

TEST(ClassNames, BaseNameAndInstanceInTwentyCharacters) {
    ClassNames n = MakeClassNames(4711);
    EXPECT_EQ(n.main, "vlMainW4711");
    EXPECT_EQ(n.memo, "vlMemoW4711");
    EXPECT_EQ(n.pict, "vlPictW4711");
    EXPECT_EQ(n.dde, "vlddeW4711");
    EXPECT_EQ(n.background, "VLBG4711");
    EXPECT_EQ(InstanceClassName("ABCDEFGHIJKLMNOPQR", 12345), "ABCDEFGHIJKLMNOPQR12");
}

TEST(MainWindowStyle, DefaultAndConfiguredBits) {
    const uint32_t clip = style::ClipChildren | style::ClipSiblings;
    struct Case {
        int configured;
        uint32_t want;
    } cases[] = {
        {0, style::Caption | style::SysMenu | style::MinimizeBox | clip},
        {1, style::Border | clip},  // BORDER as a flag: thin border, no caption
        {0x10, style::ThickFrame | style::Caption | clip},
        {0x20, style::Border | style::Caption | style::SysMenu | style::MinimizeBox | clip},
        {0x40 | 0x80, style::Border | style::Caption | style::VScroll | style::HScroll | clip},
    };
    for (const Case& c : cases) EXPECT_EQ(MainWindowStyle(c.configured), c.want) << c.configured;
}

TEST(MainWindowStyle, ConfiguredRectangleInCells) {
    EXPECT_EQ(ConfiguredWindowRect(0, 8, 16), std::nullopt);
    // Top 2, left 3, bottom 12, right 43.
    EXPECT_EQ(ConfiguredWindowRect(0x02030C2B, 8, 16), (Rect{24, 32, 320, 160}));
    for (uint32_t none : {0xFFFFFFFFu, 0x0A0A0101u, 0x02030203u, 0x0203022Bu})
        EXPECT_EQ(ConfiguredWindowRect(none, 8, 16), std::nullopt) << std::hex << none;
}

}  // namespace
}  // namespace vel
