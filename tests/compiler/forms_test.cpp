// Label forms: the binary .LBL reader, the text form both ways, and velc's
// diagnostics for forms it cannot use, which name the form file.
#include <gtest/gtest.h>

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
    std::string b(kLblSize, ' ');
    b[0] = b[kLblSize - 1] = 2;
    b.replace(1, 7, "Notizen");
    int numbers[] = {height, width, margin, lines, spaces, across};
    for (int i = 0; i < 6; ++i) {
        b[61 + size_t(2 * i)] = char(numbers[i] & 0xFF);
        b[62 + size_t(2 * i)] = char(numbers[i] >> 8);
    }
    for (size_t i = 0; i < exprs.size(); ++i) b.replace(73 + 60 * i, exprs[i].size(), exprs[i]);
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
        int line = -1;
        EXPECT_FALSE(ReadLabelForm(c.bytes, error, &line)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(line, c.line) << c.error;
    }
}

// Compiles T.PRG with form files beside it in a fresh directory.
std::string Diagnose(const std::string& program,
                     const std::vector<std::pair<std::string, std::string>>& forms) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velc_forms_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (const auto& [name, bytes] : forms) std::ofstream(dir / name, std::ios::binary) << bytes;
    std::string path = (dir / "T.PRG").string();
    Diagnostics diags;
    Compiler compiler(diags);
    compiler.CompileFiles({{path, "T", SplitStatements(program)}});
    if (!diags.Any()) compiler.Finish();
    std::string out = diags.Format();
    std::filesystem::remove_all(dir);
    size_t at;
    while ((at = out.find(dir.string() + "/")) != std::string::npos)
        out.erase(at, dir.string().size() + 1);
    return out;
}

TEST(LabelForms, VelcNamesTheFormFile) {
    EXPECT_EQ(Diagnose("LABEL FORM adr", {}), "T.PRG:1:12: the label form adr.LBL is not there\n");
    EXPECT_EQ(Diagnose("LABEL FORM adr", {{"ADR.LBL", Binary(3, 10, 0, 0, 0, 1, {}, 900)}}),
              "T.PRG:1:12: ADR.LBL: a binary label form has 1034 bytes, this one 900\n");
    EXPECT_EQ(Diagnose("LABEL FORM adr", {{"adr.lbl", "[LABEL]\nACROSS = 9\n"}}),
              "T.PRG:1:12: adr.lbl:2: ACROSS 9 is outside 1..5\n");
    std::string bad =
        Diagnose("LABEL FORM adr", {{"ADR.LBL", "[LABEL]\nHEIGHT = 2\nLINE2 = name +\n"}});
    // The error's place in the form: line 3, the end of the expression.
    EXPECT_EQ(bad.substr(0, bad.find(": ", 9)), "ADR.LBL:3:15") << bad;
    EXPECT_EQ(
        Diagnose("LABEL FORM adr TO FILE x", {{"ADR.LBL", Binary(2, 10, 0, 0, 0, 1, {"name"})}}),
        "");
}

}  // namespace
}  // namespace vel
