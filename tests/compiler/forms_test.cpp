// Label forms: the binary .LBL reader, the text form both ways, and velc's
// diagnostics for forms it cannot use, which name the form file.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/forms.h"

namespace vel {
namespace {

// A binary form as the label designers write it (tests/programs/labels_binary
// has the independent generator).
std::string Binary(int height, int width, int margin, int lines, int spaces, int across,
                   const std::vector<std::string>& exprs, size_t size = kLblSize) {
    // Blanks fill the whole form, so a remark or label line that is not set reads as empty. The
    // layout adds up to 1 + 60 + 6 * 2 + 16 * 60 + 1 = 1034 bytes.
    std::string b(kLblSize, ' ');
    b[0] = b[kLblSize - 1] = 2;
    b.replace(1, 7, "Notizen");
    int numbers[] = {height, width, margin, lines, spaces, across};
    for (int i = 0; i < 6; ++i) {
        // Each number takes two bytes, the low one first: a width of 40 is stored at 63 as 40, 0.
        b[61 + size_t(2 * i)] = char(numbers[i] & 0xFF);
        b[62 + size_t(2 * i)] = char(numbers[i] >> 8);
    }
    // Each expression has a field of 60 bytes, so the third starts at 73 + 120 = 193. Replacing as
    // many bytes as are written keeps the later fields in place; a text longer than 60 would run
    // into the next field.
    for (size_t i = 0; i < exprs.size(); ++i) b.replace(73 + 60 * i, exprs[i].size(), exprs[i]);
    // A smaller size cuts the finished form short, which gives the tests a file of the wrong
    // length.
    b.resize(size, ' ');
    return b;
}

TEST(LabelForms, BinaryFieldsAndTheTextFormBothWays) {
    std::string error;
    std::optional<LabelForm> f =
        ReadLabelForm(Binary(3, 40, 2, 1, 4, 3, {"TRIM(name)", "", "ort"}), error, nullptr);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->remarks, "Notizen");
    EXPECT_EQ((std::vector<int>{f->height, f->width, f->margin, f->linesBetween, f->spacesBetween,
                                f->across}),
              (std::vector<int>{3, 40, 2, 1, 4, 3}));
    EXPECT_EQ(f->lines, (std::vector<std::string>{"TRIM(name)", "", "ort"}));
    std::string text = LabelFormText(*f);
    EXPECT_EQ(text,
              "[LABEL]\nREMARKS = Notizen\nHEIGHT = 3\nWIDTH = 40\nMARGIN = 2\nLINES = 1\n"
              "SPACES = 4\nACROSS = 3\nLINE1 = TRIM(name)\nLINE3 = ort\n");
    std::optional<LabelForm> back = ReadLabelForm(text, error, nullptr);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, *f);
}

TEST(LabelForms, WhatIsNoLabelForm) {
    struct Case {
        std::string bytes, error;
        int line;
    };
    const Case cases[] = {
        {Binary(3, 40, 0, 0, 0, 1, {}, 1000), "a binary label form has 1034 bytes, this one 1000",
         0},
        {Binary(17, 40, 0, 0, 0, 1, {}), "HEIGHT 17 is outside 1..16", 0},
        {Binary(3, 40, 0, 0, 0, 0, {}), "ACROSS 0 is outside 1..5", 0},
        {"HEIGHT = 3\n", "a label form begins with [LABEL]", 1},
        {"[LABEL]\n* note\nWIDTH = x\n", "WIDTH needs a number", 3},
        {"[LABEL]\nCOLOUR = 3\n", "unknown key COLOUR", 2},
        {"[LABEL]\nLINE17 = a\n", "LINE17 is no label line (LINE1 to LINE16)", 2},
        {"[LABEL]\nHEIGHT = 2\nLINE3 = a\n", "LINE3 lies below the label's 2 lines", 3},
        {"[LABEL]\nWIDTH = 121\n", "WIDTH 121 is outside 1..120", 2},
        {"", "a label form begins with [LABEL]", 0},
    };
    for (const Case& c : cases) {
        std::string error;
        // No case expects -1, so a reader that fails without setting the line is noticed.
        int line = -1;
        EXPECT_FALSE(ReadLabelForm(c.bytes, error, &line)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(line, c.line) << c.error;
    }
}

// Compiles T.PRG with form files beside it in a fresh directory.
std::string Diagnose(const std::string& program,
                     const std::vector<std::pair<std::string, std::string>>& forms) {
    // The process number keeps test processes that run at the same time apart. Calls within one
    // process share the name, so the directory is emptied before each use.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velc_forms_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the compiler looks for the form. Binary mode keeps them unchanged.
    for (const auto& [name, bytes] : forms) std::ofstream(dir / name, std::ios::binary) << bytes;
    // T.PRG is never written; its path only tells the compiler which directory the forms are in.
    std::string path = (dir / "T.PRG").string();
    Diagnostics diags;
    Compiler compiler(diags);
    compiler.CompileFiles({{path, "T", SplitStatements(program)}});
    // Finish is skipped once there are diagnostics; otherwise its own messages still reach the
    // Format call below.
    if (!diags.Any()) compiler.Finish();
    std::string out = diags.Format();
    std::filesystem::remove_all(dir);
    size_t at;
    // The directory differs from run to run, so it is cut out with its slash to leave bare file
    // names to compare.
    while ((at = out.find(dir.string() + "/")) != std::string::npos)
        out.erase(at, dir.string().size() + 1);
    return out;
}

// A form that is missing or malformed is reported at its name in the program, column 12 after the
// 11 characters of "LABEL FORM ". A text form adds its own line. An expression that does not
// compile is reported at its place in the form instead. The files are found as ADR.LBL or adr.lbl,
// and the message uses the name on disk.
TEST(LabelForms, VelcNamesTheFormFile) {
    EXPECT_EQ(Diagnose("LABEL FORM adr", {}), "T.PRG:1:12: the label form adr.LBL is not there\n");
    EXPECT_EQ(Diagnose("LABEL FORM adr", {{"ADR.LBL", Binary(3, 10, 0, 0, 0, 1, {}, 900)}}),
              "T.PRG:1:12: ADR.LBL: a binary label form has 1034 bytes, this one 900\n");
    EXPECT_EQ(Diagnose("LABEL FORM adr", {{"adr.lbl", "[LABEL]\nACROSS = 9\n"}}),
              "T.PRG:1:12: adr.lbl:2: ACROSS 9 is outside 1..5\n");
    // "LINE2 = name +" has 14 characters, so the missing operand is reported at column 15.
    std::string bad =
        Diagnose("LABEL FORM adr", {{"ADR.LBL", "[LABEL]\nHEIGHT = 2\nLINE2 = name +\n"}});
    // The error's place in the form: line 3, the end of the expression.
    EXPECT_EQ(bad.substr(0, bad.find(": ", 9)), "ADR.LBL:3:15") << bad;
    // A binary form's expression that does not compile: line 1, the expression as the excerpt.
    std::string binary =
        Diagnose("LABEL FORM adr", {{"ADR.LBL", Binary(2, 10, 0, 0, 0, 1, {"name +"})}});
    EXPECT_EQ(binary.substr(0, binary.find('\n')), "ADR.LBL:1:7: incomplete expression") << binary;
    EXPECT_EQ(Diagnose("LABEL FORM adr TO FILE x SAMPLE",
                       {{"ADR.LBL", Binary(2, 10, 0, 0, 0, 1, {"name"})}}),
              "");
}

// A binary report form: the expressions, the columns as (width, total,
// decimals, contents, heading) and the report's numbers.
std::string BinaryReport(const std::vector<std::string>& exprs,
                         const std::vector<std::array<int, 5>>& columns, int count,
                         size_t size = kFrmSize) {
    // Zero bytes fill the form, so table entries that are not set have length 0. The fixed
    // parameters below name expressions 0 to 2 even when a test passes only one; the others then
    // read as empty.
    std::string b(kFrmSize, '\0');
    // Stores a number in two bytes, low byte first; 0xFFFF, which stands for no expression,
    // becomes two 0xFF bytes.
    auto put = [&](size_t at, int v) {
        b[at] = char(v & 0xFF);
        b[at + 1] = char((v >> 8) & 0xFF);
    };
    put(0, 2);
    put(kFrmSize - 2, 2);
    size_t area = 0;
    for (size_t i = 0; i < exprs.size(); ++i) {
        // Lengths from 4 and offsets from 114 form two parallel tables over the text area at 224.
        // Each length counts a closing zero byte: "Liste;Seite" has length 12 at offset 0, so the
        // next expression, "ort", starts at offset 12 with length 4.
        put(4 + 2 * i, int(exprs[i].size() + 1));
        put(114 + 2 * i, int(area));
        b.replace(224 + area, exprs[i].size(), exprs[i]);
        area += exprs[i].size() + 1;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        // Column records take 12 bytes each. Contents and heading are numbers of expressions, not
        // texts, so the expressions and the columns of a test must agree.
        size_t at = 1664 + 12 * i;
        put(at, columns[i][0]);
        b[at + 5] = char(columns[i][1] ? 'Y' : 'N');
        put(at + 6, columns[i][2]);
        put(at + 8, columns[i][3]);
        put(at + 10, columns[i][4]);
    }
    // Heading, group and group heading point to expressions 0, 1 and 2. The numbers 70, 50, 3 and
    // 2 are page width, lines per page and the two margins. The column count is passed separately,
    // so a test can claim 30 columns without writing any.
    int params[] = {0, 1, 0xFFFF, 2, 0xFFFF, 70, 50, 3, 2, count};
    for (int i = 0; i < 10; ++i) put(1964 + 2 * size_t(i), params[i]);
    b[1984] = 'Y';
    b[1985] = 'N';
    b[1986] = 'Y';
    b[1987] = 0x06;
    b.resize(size, '\0');
    return b;
}

// Semicolons split a heading into lines. Column 0 takes its contents from expression 3 and its
// heading from 4; column 1 has 0xFFFF and so no heading. Of the layout flags, the two Y letters
// and the two bits set in 0x06 must give the four that are true.
TEST(ReportForms, BinaryFieldsAndTheTextFormBothWays) {
    std::string error;
    std::optional<ReportForm> f =
        ReadReportForm(BinaryReport({"Liste;Seite", "ort", "Ort:", "name", "Name;Kunde", "betrag"},
                                    {{{12, 0, 0, 3, 4}}, {{9, 1, 2, 5, 0xFFFF}}}, 2),
                       error, nullptr);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->headings, (std::vector<std::string>{"Liste", "Seite"}));
    EXPECT_EQ(f->group, "ort");
    EXPECT_EQ(f->groupHeading, "Ort:");
    EXPECT_EQ(f->subgroup, "");
    EXPECT_EQ((std::vector<int>{f->pageWidth, f->linesPerPage, f->left, f->right}),
              (std::vector<int>{70, 50, 3, 2}));
    EXPECT_TRUE(f->doubleSpace);
    EXPECT_FALSE(f->summary);
    EXPECT_TRUE(f->newPage);
    EXPECT_FALSE(f->ejectBefore);
    EXPECT_TRUE(f->ejectAfter);
    EXPECT_TRUE(f->plain);
    ASSERT_EQ(f->columns.size(), 2u);
    EXPECT_EQ(f->columns[0].contents, "name");
    EXPECT_EQ(f->columns[0].headings, (std::vector<std::string>{"Name", "Kunde"}));
    EXPECT_EQ(f->columns[1].width, 9);
    EXPECT_TRUE(f->columns[1].total);
    EXPECT_EQ(f->columns[1].decimals, 2);
    std::optional<ReportForm> back = ReadReportForm(ReportFormText(*f), error, nullptr);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, *f);
}

TEST(ReportForms, WhatIsNoReportForm) {
    struct Case {
        std::string bytes, error;
        int line;
    };
    const Case cases[] = {
        {BinaryReport({}, {}, 0, 1900), "a binary report form has 1990 bytes, this one 1900", 0},
        {BinaryReport({}, {}, 30), "30 columns, at most 24", 0},
        {BinaryReport({"x"}, {{{0, 0, 0, 0, 0}}}, 1), "WIDTH 0 is outside 1..255", 0},
        {"[REPORT]\n[COLUMN]\nTOTAL = vielleicht\n", "TOTAL needs another value", 3},
        {"[REPORT]\nFARBE = rot\n", "unknown key FARBE", 2},
        {"[REPORT]\n[COLUMN]\nGROUP = x\n", "unknown key GROUP in a column", 3},
        {"[LABEL]\n", "a report form begins with [REPORT]", 1},
    };
    for (const Case& c : cases) {
        std::string error;
        int line = -1;
        EXPECT_FALSE(ReadReportForm(c.bytes, error, &line)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(line, c.line) << c.error;
    }
    // An expression past the end of the area.
    std::string b = BinaryReport({"name"}, {{{10, 0, 0, 0, 0xFFFF}}}, 1);
    // Overwrites the offset of expression 0 with 0x05A0 = 1440. The area runs from 224 to 1664,
    // exactly 1440 bytes, so this is the first offset outside it.
    b[114] = char(0xA0);
    b[115] = char(0x05);
    std::string error;
    EXPECT_FALSE(ReadReportForm(b, error, nullptr));
    EXPECT_EQ(error, "expression 0 lies past the end of the expression area");
}

TEST(ReportForms, VelcNamesTheFormFile) {
    EXPECT_EQ(Diagnose("REPORT FORM liste", {}),
              "T.PRG:1:13: the report form liste.FRM is not there\n");
    std::string bad =
        Diagnose("REPORT FORM liste", {{"LISTE.FRM", "[REPORT]\n[COLUMN]\nCONTENTS = name +\n"}});
    EXPECT_EQ(bad.substr(0, bad.find(": ", 12)), "LISTE.FRM:3:18") << bad;
    std::string binary =
        Diagnose("REPORT FORM liste",
                 {{"LISTE.FRM", BinaryReport({"name +"}, {{{10, 0, 0, 0, 0xFFFF}}}, 1)}});
    EXPECT_EQ(binary.substr(0, binary.find('\n')), "LISTE.FRM:1:7: incomplete expression")
        << binary;
    EXPECT_EQ(Diagnose("REPORT FORM liste SUMMARY HEADING 'x' TO PRINT",
                       {{"LISTE.FRM", BinaryReport({"name"}, {{{10, 0, 0, 0, 0xFFFF}}}, 1)}}),
              "");
}

}  // namespace
}  // namespace vel
