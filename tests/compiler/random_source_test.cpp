// Random sources: whatever velc is given, it either reports diagnostics or
// writes an overlay that its own disassembler can list. The sanitizer build
// turns any read past a buffer into a failure.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/disasm.h"

namespace vel {
namespace {

// Words and characters that make up sources, valid and broken ones alike.
const std::vector<std::string> kPieces = {
    "x",         "y",
    "zahl",      "a->b",
    "&m",        "1",
    "0",         "32767",
    "32768",     "1.5",
    "-",         "+",
    "*",         "/",
    "\\",        "^",
    "$",         "(",
    ")",         ",",
    "=",         "<",
    ">",         "<=",
    ">=",        "#",
    "<>",        ".AND.",
    ".OR.",      ".NOT.",
    ".T.",       ".F.",
    ".Y.",       "\"text",
    "\"text\"",  "'a'",
    "[b]",       "{12/31/1999}",
    "{",         "}",
    "?",         "??",
    "@",         "SAY",
    "CLEAR",     "TO",
    "IF",        "ELSEIF",
    "ELSE",      "ENDIF",
    "DO",        "WHILE",
    "ENDDO",     "LOOP",
    "EXIT",      "CASE",
    "OTHERWISE", "ENDCASE",
    "FOR",       "NEXT",
    "STEP",      "SCAN",
    "ENDSCAN",   "STORE",
    "SET",       "EXACT",
    "ON",        "OFF",
    "COLOR",     "QUIT",
    "RETURN",    "MASTER",
    "NOTE",      "*",
    "&&",        ";",
    "\n",        "\n",
    "\n",        " ",
    "LEN(",      "SUBSTR(",
    "IIF(",      "UPPER(",
    "\xE4",      "\xC3\xA4",
    "|",         "!",
    ":",
};

TEST(RandomSources, CompileToDiagnosticsOrAListableOverlay) {
    std::mt19937 rng(1222);
    int written = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        int n = 1 + int(rng() % 40);
        for (int k = 0; k < n; ++k) {
            text += kPieces[rng() % kPieces.size()];
            if (rng() % 3) text += ' ';
        }
        Diagnostics diags;
        Compiler compiler(diags);
        SourceFile f{"R.PRG", ProgramNameOf("R.PRG"), SplitStatements(text)};
        compiler.CompileFile(f);
        std::vector<uint8_t> image = compiler.Finish();
        if (!diags.Format().empty()) continue;
        ++written;
        std::string listing, error;
        EXPECT_TRUE(ListOverlay(image, listing, error)) << error << "\nsource:\n" << text;
    }
    EXPECT_GT(written, 0);  // some random sources are valid programs
}

}  // namespace
}  // namespace vel
