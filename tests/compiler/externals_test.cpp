// EXTERNAL: the declarations velc reads, the external routine records it
// writes and the code of a call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/disasm.h"
#include "compiler/externals.h"

namespace vel {
namespace {

// The listing stays empty whenever diagnostics is not, so a test that reads the listing has to
// check the diagnostics first.
struct Result {
    std::string diagnostics, listing;
};

// Compiles the text in memory as the single source T.PRG. Finish runs before the diagnostics are
// formatted, so messages from either step are caught, and the image is disassembled only when
// there are none.
Result Compile(const std::string& text) {
    Diagnostics diags;
    Compiler compiler(diags);
    compiler.CompileFiles({{"T.PRG", "T", SplitStatements(text)}});
    std::vector<uint8_t> image = compiler.Finish();
    Result r{diags.Format(), {}};
    std::string error;
    if (r.diagnostics.empty()) {
        EXPECT_TRUE(ListOverlay(image, r.listing, error)) << error;
    }
    return r;
}

// The text begins after the word EXTERNAL, and the clauses may come in different orders. The name
// is folded to upper case while the exported name keeps its spelling. Calling kind is 1 for PASCAL
// and 0 for CDECL or no word; the result kinds are 0 CHAR, 1 NUME, 2 INTEGER and 3 LONG, with 3
// also the result when AS is left out.
TEST(External, DeclarationsRead) {
    struct Case {
        std::string text;
        std::string name, exported, library;
        int parameters;
        uint16_t callingKind, resultKind;
    };
    const Case cases[] = {
        {" GetTickCount() FROM USER.EXE PASCAL", "GETTICKCOUNT", "GetTickCount", "USER.EXE", 0, 1,
         3},
        {" strlen(s) AS LONG FROM libc.so.6", "STRLEN", "strlen", "libc.so.6", 1, 0, 3},
        {" f(a, b, c) CDECL AS CHAR FROM 'my lib.so'", "F", "f", "my lib.so", 3, 0, 0},
        {" g ( x ) as nume from ./libg.so", "G", "g", "./libg.so", 1, 0, 1},
        {" h() FROM x.dll AS INTEGER && a comment", "H", "h", "x.dll", 0, 0, 2},
    };
    for (const Case& c : cases) {
        ExternalParse p = ParseExternal(c.text, 0);
        // The assertion ends the test here, because the next line dereferences the declaration.
        ASSERT_TRUE(p.declaration) << c.text << ": " << p.error;
        const ExternalDeclaration& d = *p.declaration;
        EXPECT_EQ(d.name, c.name) << c.text;
        EXPECT_EQ(d.exported, c.exported) << c.text;
        EXPECT_EQ(d.library, c.library) << c.text;
        EXPECT_EQ(d.parameters, c.parameters) << c.text;
        EXPECT_EQ(d.callingKind, c.callingKind) << c.text;
        EXPECT_EQ(d.resultKind, c.resultKind) << c.text;
    }
}

TEST(External, Diagnostics) {
    struct Case {
        std::string source, diagnostic;
    };
    const Case cases[] = {
        {"EXTERNAL f() PASCAL", "expected FROM and the library's name"},
        {"EXTERNAL f FROM x.dll", "expected '(' and the routine's parameters"},
        {"EXTERNAL f(a,) FROM x.dll", "expected a parameter name"},
        {"EXTERNAL f() AS TEXT FROM x.dll", "expected CHARACTER, NUMERIC, INTEGER or LONG"},
        {"EXTERNAL f() FROM x.dll FROM y.dll", "expected FROM library, AS kind, PASCAL or CDECL"},
        {"EXTERNAL f() FROM x.dll\nEXTERNAL f(a) FROM x.dll", "declared differently elsewhere"},
        {"EXTERNAL upper(s) FROM x.dll", "is the name of a built-in function"},
        {"EXTERNAL p() FROM x.dll\nFUNCTION p\nRETURN 1", "is a procedure or function"},
        {"EXTERNAL f(a, b) FROM x.dll\n? f(1)", "F takes 2 arguments, 1 given"},
    };
    // Only part of the message is matched, which leaves the position and the excerpt open. The
    // second Compile runs only when the expectation fails, to show the whole output.
    for (const Case& c : cases)
        EXPECT_NE(Compile(c.source).diagnostics.find(c.diagnostic), std::string::npos)
            << c.source << "\n"
            << Compile(c.source).diagnostics;
}

// The call stands before the declarations, so it must be resolved against ones that follow it.
// Repeating an identical declaration is allowed and adds no second record. Numbers count up from
// 16384 in order of declaration, not of use: a gets 16384 and b 16385.
TEST(External, RecordsAndCalls) {
    Result r = Compile(
        "? b(1, @v)\n"
        "EXTERNAL a() FROM USER.EXE PASCAL\n"
        "EXTERNAL b(x, y) AS INTEGER FROM libb.so\n"
        "EXTERNAL a() FROM USER.EXE PASCAL\n");
    ASSERT_EQ(r.diagnostics, "");
    EXPECT_NE(r.listing.find("externals\n"
                             "  16384  a in USER.EXE  calling kind 1  result kind 3\n"
                             "  16385  b in libb.so  calling kind 0  result kind 2\n"),
              std::string::npos)
        << r.listing;
    // The two arguments come first, with @v passed as a reference, then their count 2, then the
    // external's number 16385 for EXTCALL.
    EXPECT_NE(r.listing.find("INT 1  PUSHREF 0 (V)  INT 2  INT 16385  EXTCALL"), std::string::npos)
        << r.listing;
}

}  // namespace
}  // namespace vel
