// Reading sources: soft line breaks, code pages and where a position lies.
#include "compiler/source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vel {
namespace {

std::string Where(const SourceStatement& s, size_t offset) {
    SourcePos p = s.PositionOf(offset);
    return std::to_string(p.line) + ":" + std::to_string(p.column);
}

// A soft line break (0x8D, with or without the line feed after it) joins the
// pieces with nothing between them, in a name, a string or a comment;
// positions after it are those of the file.
TEST(Source, SoftLineBreaks) {
    struct Case {
        std::string text;
        std::vector<std::string> statements;
        std::string lastAt;  // line:column of the last character of the first statement
    };
    const Case cases[] = {
        {"na\x8D\nme = 1\n? 2", {"name = 1", "? 2"}, "2:6"},
        {"x = \"ab\x8D\r\ncd\"", {"x = \"abcd\""}, "2:3"},
        {"x = 'ab\x8D"
         "cd'",
         {"x = 'abcd'"},
         "1:11"},  // no line feed after it
        {"? 1 && com\x8D\nment\n? 2", {"? 1", "? 2"}, "1:3"},
        {"* a comment\x8D\n? 'still the comment'\n? 3", {"? 3"}, "3:3"},
        {"? 1 +;\n  2\x8D\n3", {"? 1 +   23"}, "3:1"},
        // ^Z ends the text: what follows it is never read.
        {"? 4\n\x1A ? 5 \x8D garbage", {"? 4"}, "1:3"},
    };
    for (const Case& c : cases) {
        std::vector<Unmappable> bad;
        std::vector<SourceStatement> st = SplitStatements(DecodeSource(c.text, bad));
        EXPECT_TRUE(bad.empty()) << c.text;
        std::vector<std::string> texts;
        for (const SourceStatement& s : st) texts.push_back(s.text);
        EXPECT_EQ(texts, c.statements) << c.text;
        ASSERT_FALSE(st.empty()) << c.text;
        EXPECT_EQ(Where(st[0], st[0].text.size() - 1), c.lastAt) << c.text;
    }
}

// In a DOS source the code becomes 1252 and the string literals CP437, the
// OEM font's code page; comments may hold anything.
TEST(Source, DosCodePages) {
    struct Case {
        SourceCodePage cp;
        std::string text, decoded;
        std::vector<std::string> unmappable;  // "line:column/code page"
    };
    const Case cases[] = {
        // 437: boxes and umlauts stay in texts; the name m\x81ll is M\xFCLL in 1252.
        {SourceCodePage::Oem437, "m\x81ll = \"\xC9\xCD\x81\"", "m\xFCll = \"\xC9\xCD\x81\"", {}},
        {SourceCodePage::Oem437, "* \xC9\xCD\xBB\n? 1 && \xBA", "* ???\n? 1 && ?", {}},
        {SourceCodePage::Oem437, "x = 1 \xCD 2", "x = 1 ? 2", {"1:7/1252"}},
        // 850: its cent sign is 0x9B in 437; its o-slash has no 437 form.
        {SourceCodePage::Oem850,
         "? '\xBD', [\xBD], \"\x9B\"",
         "? '\x9B', [\x9B], \"?\"",
         {"1:14/437"}},
        // Brackets right after a name are subscripts: code, not a text.
        {SourceCodePage::Oem850, "? a[\x84] + [\x84]", "? a[\xE4] + [\x84]", {}},
        {SourceCodePage::Oem850, "@ 1, 1 SAY [\x84]", "@ 1, 1 SAY [\x84]", {}},
        // 860: C-cedilla is 437's too; a-tilde is not.
        {SourceCodePage::Oem860, "? \"\x80\x84\"", "? \"\x80?\"", {"1:5/437"}},
        // A string stays a string across a soft line break.
        {SourceCodePage::Oem437, "? 'a\x8D\n\xCD'", "? 'a\x8D\n\xCD'", {}},
        // Without a DOS code page the bytes are 1252 (or a UTF-8 file).
        {SourceCodePage::Ansi1252, "? '\xC9'", "? '\xC9'", {}},
        {SourceCodePage::Ansi1252, "? '\xC3\xA9'", "? '\xE9'", {}},
        {SourceCodePage::Utf8, "? '\xE2\x95\x90'", "? '?'", {"1:4/1252"}},
    };
    for (const Case& c : cases) {
        std::vector<Unmappable> bad;
        EXPECT_EQ(DecodeSource(c.text, c.cp, bad), c.decoded) << c.text;
        std::vector<std::string> where;
        for (const Unmappable& u : bad)
            where.push_back(std::to_string(u.pos.line) + ":" + std::to_string(u.pos.column) + "/" +
                            std::to_string(u.codePage));
        EXPECT_EQ(where, c.unmappable) << c.text;
    }
    EXPECT_EQ(ParseSourceCodePage("UTF-8"), SourceCodePage::Utf8);
    EXPECT_EQ(ParseSourceCodePage("850"), SourceCodePage::Oem850);
    EXPECT_EQ(ParseSourceCodePage("1251"), std::nullopt);
}

}  // namespace
}  // namespace vel
