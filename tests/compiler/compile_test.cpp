// The statement compiler, driven in process: diagnostics, the code of each
// statement form, and the jump layout of the control structures, checked by
// running the code on a small machine that knows just enough op-codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/compiler.h"
#include "compiler/disasm.h"
#include "compiler/grammar.h"
#include "lang/function_table.h"
#include "lang/keywords.h"
#include "lang/opcodes.h"

namespace vel {
namespace {

// What one compilation leaves behind: the code as 16-bit words, which RunCode executes, the
// overlay image, which Listed disassembles, and the formatted messages. Tests of faulty sources
// look at the messages alone.
struct Compiled {
    std::vector<uint16_t> code;
    std::vector<uint8_t> image;
    std::string diagnostics;
};

// Compiles texts held in memory as the files of one program. The path gives messages their file
// name and, through ProgramNameOf, the name the file's code is listed under: dir/Main.prg becomes
// MAIN. The messages are formatted after Finish, so what Finish reports is included.
Compiled CompileSources(const std::vector<std::pair<std::string, std::string>>& files,
                        bool lenient = false) {
    Diagnostics diags;
    Compiler compiler(diags);
    compiler.SetLenient(lenient);
    std::vector<SourceFile> sources;
    for (const auto& [path, text] : files)
        sources.push_back({path, ProgramNameOf(path), SplitStatements(text)});
    compiler.CompileFiles(sources);
    Compiled c;
    c.image = compiler.Finish();
    c.code = compiler.Code().Words();
    c.diagnostics = diags.Format();
    return c;
}

// The fixed path explains the T.PRG in the expected messages and the constant T at offset 0 of the
// listings. That name and its end byte fill offsets 0 and 1, so the first text a statement stores
// is CHARCONST 2.
Compiled CompileText(const std::string& text) {
    return CompileSources({{"T.PRG", text}});
}

// The listed statements, each as "LINE n  op  op ..." (count and END left out).
std::vector<std::string> Listed(const Compiled& c) {
    std::string out, error;
    EXPECT_TRUE(ListOverlay(c.image, out, error)) << error;
    std::vector<std::string> lines;
    // The 6 skips the heading "code" with both its line breaks, so reading starts at the first
    // listed statement.
    std::istringstream in(out.substr(out.find("\ncode\n") + 6));
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find("]  ");
        if (at == std::string::npos || line.find("END OF PROGRAM") != std::string::npos) continue;
        std::string s = line.substr(at + 3);
        // The five characters are two spaces and END. The END of a block is followed by a brace,
        // so it stays in the text.
        if (s.ends_with("  END")) s.resize(s.size() - 5);
        lines.push_back(s);
    }
    return lines;
}

// The body of the one statement a source line compiles to (after its LINE).
std::string Body(const std::string& source) {
    Compiled c = CompileText(source);
    EXPECT_EQ(c.diagnostics, "") << source;
    std::vector<std::string> s = Listed(c);
    // A wrong number of statements comes back as text, so the caller's comparison fails and shows
    // the number, and s[1] is not read when it may not exist.
    if (s.size() != 2) return "statements: " + std::to_string(s.size());
    return s[1].substr(s[1].find("  ") + 2);
}

// --- Diagnostics --------------------------------------------------------------------

TEST(Compile, Diagnostics) {
    struct Case {
        std::string source, diagnostics;
    };
    // Columns count from 1, and a fault at the end of the text points one past it: "x = 1 +" has
    // seven characters and reports column 8. The mismatch in "? 'a' + 1" points at the right
    // operand, column 9. An IF with a faulty condition still opens its structure, since the case
    // expects no complaint about its ENDIF.
    const Case cases[] = {
        {"ENDIF", "T.PRG:1:1: ENDIF without IF\n"},
        {"IF .T.\n? 1", "T.PRG:1:1: IF without ENDIF\n"},
        {"  DO WHILE .T.\nENDIF",
         "T.PRG:1:3: DO WHILE without ENDDO\nT.PRG:2:1: ENDIF without IF\n"},
        {"IF .T.\nDO WHILE .T.\nENDIF",
         "T.PRG:2:1: DO WHILE without ENDDO\n"},  // ENDIF still closes the IF
        {"IF .T.\nELSE\nELSE\nENDIF", "T.PRG:3:1: ELSE after ELSE\n"},
        {"IF .T.\nELSE\nELSEIF .F.\nENDIF", "T.PRG:3:1: ELSEIF after ELSE\n"},
        {"DO CASE\nOTHERWISE\nCASE .T.\nENDCASE", "T.PRG:3:1: CASE after OTHERWISE\n"},
        {"DO CASE\n? 1\nENDCASE",
         "T.PRG:2:1: only CASE, OTHERWISE or ENDCASE may follow DO CASE\n"},
        {"LOOP", "T.PRG:1:1: LOOP outside a loop\n"},
        {"IF .T.\nEXIT\nENDIF", "T.PRG:2:1: EXIT outside a loop\n"},
        {"FOR i = 1 TO 2\nNEXT j", "T.PRG:2:6: NEXT J does not match FOR I\n"},
        {"SCAN\nENDDO\nENDSCAN", "T.PRG:2:1: ENDDO without DO WHILE\n"},
        {"END", "T.PRG:1:1: END without an open structure\n"},
        {"FOO = 1\nFOO 1", "T.PRG:2:1: unknown command 'FOO'\n"},
        {"CHAIN a", "T.PRG:1:1: CHAIN is not supported yet\n"},
        {": x", "T.PRG:1:1: : is not supported yet\n"},  // a short command names itself
        {"x = 1 +", "T.PRG:1:8: incomplete expression\n"},
        {"x = (1", "T.PRG:1:7: missing ')'\n"},
        {"? 'a' + 1", "T.PRG:1:9: type mismatch: Character + Numeric\n"},
        {"IF 'a'\nENDIF", "T.PRG:1:4: type mismatch: Character where Logical is needed\n"},
        {"? LEN('a', 2)", "T.PRG:1:10: missing ')' after the arguments\n"},
        {"? SUBSTR('a')", "T.PRG:1:13: missing ',' between the arguments\n"},
        {"? \"open", "T.PRG:1:3: unterminated string\n"},
        {"? {02/30/1999}", "T.PRG:1:3: invalid date literal\n"},
        {"? 1" + std::string(400, '0'), "T.PRG:1:3: number out of range\n"},
        {"x = 1 2", "T.PRG:1:7: unexpected '2'\n"},
        {"STORE 1 x", "T.PRG:1:9: expected TO before 'x'\n"},
        {"SET FOO ON", "T.PRG:1:5: unknown SET option 'FOO'\n"},
        {"SET EXACT TO 1", "T.PRG:1:11: expected ON or OFF before 'TO'\n"},
        {"SET MARGIN ON", "T.PRG:1:12: expected TO before 'ON'\n"},
        {"SET DATE FOO", "T.PRG:1:10: expected a date format (see velc --help)\n"},
        // Options of other environments: no code, a warning.
        {"SET SAFETY OFF\nSET STAT ON",
         "T.PRG:1:5: warning: SET SAFETY has no effect here\n"
         "T.PRG:2:5: warning: SET STATUS has no effect here\n"},
        // Statements and clauses not built say so.
        {"@ 1, 2 GET x PICT '9' PICTURE '9'", "T.PRG:1:23: PICTURE given twice\n"},
        {"@ 1, 2 GET x RANGE 1", "T.PRG:1:21: expected ','\n"},
        {"@ 1, 2 GET x VALID", "T.PRG:1:19: incomplete expression\n"},
        {"READ SAVE SAVE", "T.PRG:1:11: SAVE given twice\n"},
        {"SET CONFIRM 1", "T.PRG:1:13: expected ON or OFF before '1'\n"},
        {"@ 1, 2 SAY x PICT '99' PICT '9'", "T.PRG:1:24: unexpected 'PICT'\n"},
        {"@ 1, 2 DOUBLE", "T.PRG:1:1: DOUBLE and PANEL go with TO row, column\n"},
        {"@ 1, 2 TO 3, 4 DOUBLE PANEL", "T.PRG:1:23: DOUBLE and PANEL exclude each other\n"},
        {"@ 1, 2 SAY 'a' TO 3, 4", "T.PRG:1:16: SAY and TO exclude each other\n"},
        {"ACCEPT 'x'", "T.PRG:1:11: expected TO and a variable\n"},
        {"MOVE WINDOW w TO 1, 2", "T.PRG:1:15: expected BY or FROM before 'TO'\n"},
        {"DEFINE WINDOW w FROM 1, 2", "T.PRG:1:26: expected TO\n"},
        {"SET DEVICE TO PAPER", "T.PRG:1:15: expected PRINTER or SCREEN\n"},
        {"SAVE SCREEN", "T.PRG:1:1: SAVE SCREEN is not part of this language\n"},
        {"REST SCREEN", "T.PRG:1:1: RESTORE SCREEN is not part of this language\n"},
        {"MODIFY COMMAND x", "T.PRG:1:1: MODIFY is not part of this language\n"},
        // Clauses as the table gives them.
        {"SAVE TO f ALL", "T.PRG:1:14: expected LIKE or EXCEPT\n"},
        {"RELEASE ALL LIKE a EXCEPT b", "T.PRG:1:20: LIKE and EXCEPT exclude each other\n"},
        {"RESTORE FROM f ADDI ADDITIVE", "T.PRG:1:21: ADDITIVE given twice\n"},
        {"@ 1, 2 SAY 1 CLEAR", "T.PRG:1:14: SAY and CLEAR exclude each other\n"},
        {"@ 1 SAY 'x'", "T.PRG:1:5: expected ',' before 'SAY'\n"},
        {"DO proc",
         "T.PRG:1:4: warning: DO PROC: no such procedure in this program; PROC.VLO will be run\n"},
        {"&m + 1", "T.PRG:1:4: unexpected '+'\n"},
        {"& = 1", "T.PRG:1:3: unexpected '='\n"},
        {"x = &", "T.PRG:1:6: incomplete expression\n"},
        {"IF &c .AND. 'a'\nENDIF",
         "T.PRG:1:13: type mismatch: Character where Logical is needed\n"},
        {"x = {01/01/2000} + {01/01/2000}", "T.PRG:1:20: type mismatch: Date + Date\n"},
        {"x = LEN('a') $ 'b'", "T.PRG:1:5: type mismatch: Numeric where Character is needed\n"},
        {"FOR i = 1 TO 5 STEP 'a'\nNEXT",
         "T.PRG:1:21: type mismatch: Character compared with Numeric\n"},
        // Continued lines report the physical line of the fault.
        {"x = 1 + ;\n    'a'", "T.PRG:2:5: type mismatch: Numeric + Character\n"},
        // Errors are reported in line order, and each statement only once.
        {"IF .T.\nx = )\n? 1 +",
         "T.PRG:1:1: IF without ENDIF\nT.PRG:2:5: unexpected ')'\n"
         "T.PRG:3:6: incomplete expression\n"},
    };
    // The whole formatted text is compared, so a message too many fails a case just as a missing
    // one does. The last case shows the sorting: the open IF can be known only at the end of the
    // text, yet it is printed first.
    for (const Case& c : cases)
        EXPECT_EQ(CompileText(c.source).diagnostics, c.diagnostics) << c.source;
}

TEST(Compile, StructuresCloseInTheirOwnFile) {
    // The ENDIF of B does not close the IF of A: both are reported, under their own files,
    // although the two files make one program.
    Compiled c = CompileSources({{"A.PRG", "IF .T."}, {"B.PRG", "ENDIF"}});
    EXPECT_EQ(c.diagnostics, "A.PRG:1:1: IF without ENDIF\nB.PRG:1:1: ENDIF without IF\n");
}

// --- Statement forms --------------------------------------------------------------------

TEST(Compile, StatementForms) {
    // Clauses need not be coded in the order they are written. In the long GET case RANGE comes
    // first after the variable, but its INT 9 and INT 1 follow the picture, message and error
    // texts, with the upper bound pushed first.
    struct Case {
        std::string source, body;
    };
    // PUSHREF and PUSHVAR carry symbol numbers, given in the order names are read; CHARCONST
    // carries the offset of a text. Names take room among the texts: in "a[2, 3] = 'x'" the name A
    // fills 2 and 3, so x lies at 4. An assignment pushes the target, then the value, and sets
    // modifier 1 to the number of targets. STORE keeps this order though its value is written
    // first: "STORE &m TO &v, x" numbers M 0, V 1 and X 2, yet loads M last.
    const Case cases[] = {
        {"x = 1", "PUSHREF 0 (X)  INT 1  MOD1 1  ASSIGN"},
        {"count = 1", "PUSHREF 0 (COUNT)  INT 1  MOD1 1  ASSIGN"},  // a command word as a name
        {"a[2, 3] = 'x'",
         "INT 2  INT 3  MARK ELEM 2  PUSHREF 0 (A)  CHARCONST 4 \"x\"  MOD1 1  ASSIGN"},
        {"m->x = 1", "PUSHREF 0 (X)  INT 1  MOD1 1  ASSIGN"},
        // Names that macros build are store targets and macro statements.
        {"n&x = 1",
         "CHARCONST 2 \"n\"  PUSHVAR 0 (X)  CONCAT  CHARCONST 6 \"\"  CONCATTRIM  NAMEREFPOP  INT "
         "1  "
         "MOD1 1  ASSIGN"},
        {"&x.s[2] = 1",
         "INT 2  MARK ELEM 1  PUSHVAR 0 (X)  CHARCONST 4 \"s\"  CONCATTRIM  NAMEREFPOP  INT 1  "
         "MOD1 1  "
         "ASSIGN"},
        {"&x.s", "PUSHVAR 0 (X)  CHARCONST 4 \"s\"  CONCATTRIM  MACRO  TEXTOUT"},
        {"? 'Hallo &n.!'", "NEWLINE  CHARCONST 2 \"Hallo &n.!\"  TEXTMACRO  SAY"},
        {"STORE 'v' TO a, b(1)",
         "PUSHREF 0 (A)  INT 1  MARK ELEM 1  PUSHREF 1 (B)  CHARCONST 2 \"v\"  MOD1 2  ASSIGN"},
        {"STOR 0 TO n", "PUSHREF 0 (N)  INT 0  MOD1 1  ASSIGN"},
        {"?", "NEWLINE"},
        {"? 1, 2", "NEWLINE  INT 1  SAY  CHARCONST 2 \" \"  SAY  INT 2  SAY"},
        {"?? 'a'", "CHARCONST 2 \"a\"  SAY"},
        {"@ 5, 10 SAY 'x'", "INT 5  INT 10  AT  CHARCONST 2 \"x\"  SAY"},
        {"@ 5, 10 SAY 'x' PICTURE '@!'",
         "INT 5  INT 10  AT  CHARCONST 2 \"x\"  CHARCONST 4 \"@!\"  TEXT1  MOD1 1  SAY"},
        {"@ 1, 2 GET n", "INT 1  INT 2  AT  PUSHREF 0 (N)  TARGET  MOD1 0  GET"},
        {"@ 1, 2 SAY 'a' GET n RANGE 1, 9 PICT '9' MESSAGE 'm' ERROR 'e' CHANGED NOEDIT",
         "INT 1  INT 2  AT  CHARCONST 2 \"a\"  SAY  PUSHREF 0 (N)  TARGET  CHARCONST 6 \"9\"  "
         "TEXT1  CHARCONST 8 \"m\"  TEXT2  CHARCONST 10 \"e\"  TEXTPTR  INT 9  INT 1  DOUBLES  "
         "MOD1 349  GET"},
        {"READ", "MOD1 0  READ"},
        {"READ SAVE START 2 VALIDATE", "INT 2  MOD1 7  READ"},
        {"CLEAR GETS", "CLEARGETS"},
        {"SET CONFIRM ON", "MOD2 1  MOD1 60  MULTI"},
        {"SET DELIMITERS TO '[]'", "CHARCONST 2 \"[]\"  TEXT1  DELIMITERS"},
        {"@ 1, 2", "INT 1  INT 2  AT  ATCLEAREOL"},
        {"@ 1, 2 CLEAR", "INT 1  INT 2  AT  ATCLEAR"},
        {"@ 1, 2 CLEA TO 3, 4", "INT 1  INT 2  AT  INT 3  INT 4  CLEARTO"},
        {"CLEAR", "CLS"},
        {"@ 1, 2 TO 3, 4", "INT 1  INT 2  SETAT  INT 3  INT 4  MOD1 1  BOX"},
        {"@ 1, 2 TO 3, 4 DOUBLE", "INT 1  INT 2  SETAT  INT 3  INT 4  MOD1 2  BOX"},
        {"WAIT", "MOD2 0  MOD1 2  ACCEPT"},
        {"WAIT 'p' TO k",
         "CHARCONST 2 \"p\"  TEXT2  PUSHREF 0 (K)  VARSNEW 1  MOD2 3  MOD1 2  ACCEPT"},
        {"ACCEPT TO a", "PUSHREF 0 (A)  VARSNEW 1  MOD2 2  MOD1 0  ACCEPT"},
        {"INPUT 'n' TO n",
         "CHARCONST 2 \"n\"  TEXT2  PUSHREF 0 (N)  VARSNEW 1  MOD2 3  MOD1 1  ACCEPT"},
        {"KEYBOARD 'ab'", "CHARCONST 2 \"ab\"  MOD1 36  MULTI"},
        {"CLEAR TYPEAHEAD", "MOD1 34  MULTI"},
        {"SET MESSAGE TO 'm'", "CHARCONST 2 \"m\"  MOD2 1  MOD1 20  MULTI"},
        {"SET MESSAGE TO", "MOD2 0  MOD1 20  MULTI"},
        {"TYPE a.txt", "CHARCONST 2 \"a.txt\"  FILE  MOD1 0  TYPE"},
        {"DIR", "CHARCONST 2 \"*.*\"  MOD1 0  DIR"},
        {"DEFINE WINDOW w FROM 1, 2 TO 3, 4 SHADOW",
         "CHARCONST 2 \"W\"  TEXT1  INT 1  INT 2  INT 3  INT 4  MOD1 0  MOD2 256  DEFWINDOW"},
        {"DEFINE WINDOW w FROM 1, 2 TO 3, 4 TYPE 6 OPTIONS 512",
         "CHARCONST 2 \"W\"  TEXT1  INT 1  INT 2  INT 3  INT 4  INT 6  MOD1POP  INT 512  MOD2POP  "
         "DEFWINDOW"},
        {"SELECT WINDOW w", "CHARCONST 2 \"W\"  TEXT1  MOD2 0  ACTWINDOW"},
        {"SELECT WINDOW 2", "INT 2  MOD2 1  ACTWINDOW"},
        {"RELEASE WINDOWS a", "CHARCONST 2 \"A\"  TEXT1  RELWINDOW"},
        {"MOVE WINDOW w BY 1, 2", "CHARCONST 2 \"W\"  TEXT1  INT 1  INT 2  MOD2 0  MOD1 33  MULTI"},
        {"MOVE WINDOW w FROM 1, 2 TO 3, 4 PIXELS",
         "CHARCONST 2 \"W\"  TEXT1  INT 1  INT 2  INT 3  INT 4  MOD2 3  MOD1 33  MULTI"},
        {"SHOW WINDOW w", "CHARCONST 2 \"W\"  MOD2 1  MOD1 51  MULTI"},
        {"HIDE WINDOW w", "CHARCONST 2 \"W\"  MOD2 0  MOD1 51  MULTI"},
        {"SHOW WINDOW CONSOLE", "MOD1 24  MULTI"},
        {"QUIT", "QUIT"},
        {"CANCEL", "CANCEL"},
        {"RETURN", "RETURN"},
        {"RETURN x + 1", "PUSHVAR 0 (X)  INT 1  ADD  RETURN"},
        {"RETU TO MASTER", "MOD1 16  RETURN"},
        {"SET EXACT ON", "MOD1 1  INT 12  SET"},
        {"SET EXAC OFF", "MOD1 0  INT 12  SET"},
        {"SET FIXED ON", "MOD1 1  INT 27  SET"},
        {"SET DECI TO 4", "INT 4  MOD1POP  INT 28  SET"},
        {"SET MARGIN TO 5", "INT 5  MOD1POP  INT 1  SET"},
        {"SET DATE GERMAN", "MOD1 5  INT 30  SET"},
        {"SET DATE brit", "MOD1 1  INT 30  SET"},
        {"SET CENTURY ON", "MOD1 1  INT 22  SET"},
        {"SET COLOR TO 'W/B'", "CHARCONST 2 \"W/B\"  TEXT1  MOD1 -2  INT 5  SET"},
        {"SET COLOR TO", "INT 5  SET"},
        // A colour list without quotes is the text as written, up to a comment.
        {"SET COLOR TO W+/B, N/W", "CHARCONST 2 \"W+/B, N/W\"  TEXT1  MOD1 -2  INT 5  SET"},
        {"SET COLO TO gr/n  && note", "CHARCONST 2 \"gr/n\"  TEXT1  MOD1 -2  INT 5  SET"},
        {"SET COLOR TO cStd", "PUSHVAR 0 (CSTD)  TEXT1  MOD1 -2  INT 5  SET"},
        // A macro as a command's text operand is the variable's text itself.
        {"SET COLOR TO &c", "PUSHVAR 0 (C)  TEXT1  MOD1 -2  INT 5  SET"},
        {"SET COLOR TO &c + 'x'",
         "PUSHVAR 0 (C)  MACRO  CHARCONST 4 \"x\"  CONCAT  TEXT1  MOD1 -2  INT 5  SET"},
        {"x = {12/31/1999}", "PUSHREF 0 (X)  DATE 730134 (1999-12-31)  MOD1 1  ASSIGN"},
        {"x = 1.5", "PUSHREF 0 (X)  NUMCONST 4 (1.5)  MOD1 1  ASSIGN"},
        {"x = LEN(y)", "PUSHREF 0 (X)  PUSHVAR 1 (Y)  CALL 5 (LEN)  MOD1 1  ASSIGN"},
        {"x = &m", "PUSHREF 0 (X)  PUSHVAR 1 (M)  MACRO  MOD1 1  ASSIGN"},
        // A macro as the target: the variable its text names.
        {"&v = 1", "PUSHVAR 0 (V)  NAMEREFPOP  INT 1  MOD1 1  ASSIGN"},
        {"&v(2) = 1", "INT 2  MARK ELEM 1  PUSHVAR 0 (V)  NAMEREFPOP  INT 1  MOD1 1  ASSIGN"},
        {"&v[1, 2] = 1",
         "INT 1  INT 2  MARK ELEM 2  PUSHVAR 0 (V)  NAMEREFPOP  INT 1  MOD1 1  ASSIGN"},
        {"STORE &m TO &v, x",
         "PUSHVAR 1 (V)  NAMEREFPOP  PUSHREF 2 (X)  PUSHVAR 0 (M)  MACRO  MOD1 2  ASSIGN"},
        // A macro as the whole statement: run, its value dropped.
        {"&cmd", "PUSHVAR 0 (CMD)  MACRO  TEXTOUT"},
        {"? LEN(@&v)", "NEWLINE  PUSHVAR 0 (V)  NAMEREFPOP  CALL 5 (LEN)  SAY"},
    };
    for (const Case& c : cases) EXPECT_EQ(Body(c.source), c.body) << c.source;
}

// The bulk statements: every one sets the scope (its default when none is
// given), WHILE becomes kind 15 with the NEXT count, and FOR is cleared when
// not given.
TEST(Compile, BulkStatements) {
    // Modifier 1 may hold flags or a character. DISPLAY with OFF and TO PRINT gives 2 + 1 + 16 =
    // 19. DELIMITED WITH | and ADDITIVE give 124, the code of the bar, plus 0x400, together 1148;
    // BLANK gives 32, the space.
    struct Case {
        std::string source, body;
    };
    // The scope kinds: ALL and the default of SUM or LIST give 0, NEXT gives 1, RECORD 4 and REST
    // 5, while a plain REPLACE or DISPLAY gives 90. A count is pushed and stored by SCOPECOUNT
    // before SCOPE. The number in a BLOCK's brackets is one more than the words behind it:
    // PUSHVAR, 0 and END make 4.
    const Case cases[] = {
        {"REPLACE ALL a WITH 1, b WITH 'x' FOR c",
         "PUSHREF 0 (A)  PUSHREF 1 (B)  FIELDS 2  BLOCK { [4]  INT 1  END }  "
         "BLOCK { [4]  CHARCONST 6 \"x\"  END }  BLOCKS 2  SCOPE 0  FOR  "
         "BLOCK { [4]  PUSHVAR 2 (C)  END }  REPLACE"},
        {"REPLACE a WITH 1",
         "PUSHREF 0 (A)  FIELDS 1  BLOCK { [4]  INT 1  END }  BLOCKS 1  "
         "SCOPE 90  NOFOR  REPLACE"},
        {"DELETE NEXT 5 WHILE c",
         "INT 5  SCOPECOUNT  SCOPE 15  NOFOR  WHILE  "
         "BLOCK { [4]  PUSHVAR 0 (C)  END }  MOD1 0  DELETE"},
        {"RECALL FOR c", "SCOPE 0  FOR  BLOCK { [4]  PUSHVAR 0 (C)  END }  MOD1 1  DELETE"},
        {"COUNT REST TO n", "NOFOR  PUSHREF 0 (N)  VARSNEW 1  SCOPE 5  COUNT"},
        {"SUM a, b TO x, y",
         "SCOPE 0  NOFOR  BLOCK { [4]  PUSHVAR 0 (A)  END }  BLOCK { [4]  PUSHVAR 1 (B)  END }  "
         "BLOCKS 2  PUSHREF 2 (X)  PUSHREF 3 (Y)  VARSNEW 2  SUM"},
        {"LIST a OFF",
         "SCOPE 0  NOFOR  BLOCK { [4]  PUSHVAR 0 (A)  END }  MOD2 1  BLOCKS 1  "
         "MOD1 1  LIST"},
        // DISPLAY pauses (bit 1); OFF and TO PRINT add their bits; the scope
        // and OFF may stand before the expression list.
        {"DISPLAY RECORD 3", "NOFOR  INT 3  SCOPECOUNT  SCOPE 4  MOD1 2  LIST"},
        {"DISPLAY ALL a OFF TO PRINT",
         "NOFOR  BLOCK { [4]  PUSHVAR 0 (A)  END }  MOD2 1  BLOCKS 1  SCOPE 0  MOD1 19  LIST"},
        {"LIST OFF NEXT 2 a",
         "NOFOR  BLOCK { [4]  PUSHVAR 0 (A)  END }  MOD2 1  BLOCKS 1  INT 2  SCOPECOUNT  SCOPE 1  "
         "MOD1 1  LIST"},
        {"DISPLAY TO PRINT", "SCOPE 90  NOFOR  MOD1 18  LIST"},
        {"CREATE n FROM s",
         "CHARCONST 4 \"s\"  FILEDBF  FILECOPY  CHARCONST 2 \"n\"  FILEDBF  CREATEFROM"},
        {"INSERT BLANK BEFORE", "MOD1 3  INSERT"},
        {"JOIN WITH b TO c FOR x",
         "CHARCONST 2 \"B\"  TEXT1  CHARCONST 4 \"c\"  FILEDBF  FOR  "
         "BLOCK { [4]  PUSHVAR 0 (X)  END }  JOIN"},
        {"TOTAL ON k TO t NEXT 3",
         "NOFOR  BLOCK { [4]  PUSHVAR 0 (K)  END }  BLOCKS 1  CHARCONST 4 \"t\"  FILEDBF  INT 3  "
         "SCOPECOUNT  SCOPE 1  TOTAL"},
        {"SORT TO x ON a /D NEXT 2 FOR .T.",
         "CHARCONST 2 \"x\"  FILEDBF  PUSHREF 0 (A)  FIELDS 1  CHARCONST 6 \"D\"  TEXT1  INT 2  "
         "SCOPECOUNT  SCOPE 1  FOR  BLOCK { [4]  LOGICAL 1  END }  MOD1 0  SORT"},
        {"UPDATE RANDOM FROM b ON k REPLACE x WITH 1",
         "CHARCONST 4 \"K\"  TEXT2  CHARCONST 2 \"B\"  TEXT1  MOD1 1  PUSHREF 0 (X)  FIELDS 1  "
         "BLOCK { [4]  INT 1  END }  BLOCKS 1  UPDATE"},
        {"SORT ON a TO x",
         "PUSHREF 0 (A)  CHARCONST 4 \"x\"  FILEDBF  FIELDS 1  CHARCONST 6 \" \"  "
         "TEXT1  SCOPE 0  NOFOR  MOD1 0  SORT"},
        // The text forms: the type in modifier 2, the delimiter (and 0x400
        // for ADDITIVE) in modifier 1, the field list cleared when not given.
        {"COPY TO x DELIMITED WITH | FIELDS a ADDITIVE",
         "SCOPE 0  NOFOR  CHARCONST 2 \"x\"  FILETXT  PUSHREF 0 (A)  MOD2 1  FIELDS 1  MOD1 1148  "
         "MOD2 18  COPYSDF"},
        {"COPY TO x.dbf SDF NEXT 2",
         "FIELDS 0  NOFOR  CHARCONST 2 \"x.dbf\"  FILETXT  INT 2  SCOPECOUNT  SCOPE 1  MOD1 34  "
         "MOD2 63  COPYSDF"},
        {"COPY TO x DELIMITED WITH \";\"",
         "FIELDS 0  SCOPE 0  NOFOR  CHARCONST 2 \"x\"  FILETXT  MOD1 59  MOD2 18  COPYSDF"},
        {"APPEND FROM x DELIMITED WITH BLANK",
         "CHARCONST 2 \"x\"  FILETXT  MOD2 18  MOD1 32  APPENDSDF"},
        {"APPEND FROM x SDF", "CHARCONST 2 \"x\"  FILETXT  MOD2 63  MOD1 34  APPENDSDF"},
        {"COPY TO x FIELDS a",
         "SCOPE 0  NOFOR  CHARCONST 2 \"x\"  FILEDBF  PUSHREF 0 (A)  MOD2 1  FIELDS 1  COPYTO"},
        {"MERGE m TO n FOR .T.",
         "SCOPE 0  CHARCONST 2 \"m\"  FILETXT  BLOCK { [4]  PUSHVAR 0 (N)  END }  BLOCKS 1  FOR  "
         "BLOCK { [4]  LOGICAL 1  END }  MERGE"},
    };
    for (const Case& c : cases) EXPECT_EQ(Body(c.source), c.body) << c.source;
    // A clash within the statement as a whole, such as WHILE with ALL, is reported at column 1. A
    // missing or repeated clause is reported where it is noticed, column 37 for the second REPLACE
    // of the UPDATE. The SCAN case expects a single message, so a SCAN that failed must still be
    // closed by its ENDSCAN.
    const std::pair<const char*, const char*> errors[] = {
        {"COUNT ALL WHILE c TO n", "T.PRG:1:1: WHILE does not go with ALL or RECORD\n"},
        {"SCAN RECORD 2 WHILE c\nENDSCAN", "T.PRG:1:1: WHILE does not go with ALL or RECORD\n"},
        {"REPLACE ALL a WITH 1 NEXT 2", "T.PRG:1:1: a scope is given twice\n"},
        {"LIST ALL a REST", "T.PRG:1:1: a scope is given twice\n"},
        {"LIST OFF a OFF", "T.PRG:1:1: a scope is given twice\n"},
        {"UPDATE ON k FROM b", "T.PRG:1:19: expected REPLACE\n"},
        {"UPDATE ON k REPLACE x WITH 1", "T.PRG:1:29: expected FROM\n"},
        {"UPDATE ON k FROM b REPLACE x WITH 1 REPLACE y WITH 2",
         "T.PRG:1:37: REPLACE given twice\n"},
        {"REPLACE a 1", "T.PRG:1:11: expected WITH before '1'\n"},
        {"APPEND FROM a SDF FOR .T.",
         "T.PRG:1:1: FOR does not go with a text file: every line is read\n"},
        {"COPY TO a DELIMITED WITH ab", "T.PRG:1:26: the delimiter is one character\n"},
        {"COPY TO a DELIMITED WITH \"xy\"", "T.PRG:1:26: the delimiter is one character\n"},
        {"COPY TO a DELIMITED WITH", "T.PRG:1:25: expected a delimiter character or BLANK\n"},
        {"COPY TO a SDF WITH x", "T.PRG:1:1: WITH goes with DELIMITED\n"},
        {"COPY TO a SDF DELIMITED", "T.PRG:1:15: SDF and DELIMITED exclude each other\n"},
        {"COPY TO a ADDITIVE", "T.PRG:1:1: ADDITIVE goes with SDF or DELIMITED\n"},
        {"MERGE a", "T.PRG:1:8: expected TO\n"},
        {"MERGE a TO x, y", "T.PRG:1:1: MERGE takes one name expression after TO\n"},
    };
    for (auto [source, diagnostics] : errors)
        EXPECT_EQ(CompileText(source).diagnostics, diagnostics) << source;
}

// File names: a word as written, a quoted text, (expression), a macro alone
// (its variable's text) or a word holding macros (substituted when it runs).
TEST(Compile, FileStatements) {
    struct Case {
        std::string source, body;
    };
    // RUN takes the rest of the line as text unless all of it is one expression in parentheses:
    // RUN (c) loads the variable, RUN (a) > (b) stays as written. WRUN separates the program,
    // treated as a file name, from its arguments. In the RENAME case a.txt and its end byte fill
    // offsets 2 to 7, so b.txt lies at 8.
    const Case cases[] = {
        {"ERASE kunden.bak", "CHARCONST 2 \"kunden.bak\"  FILE  ERASE"},
        {"ERAS C:\\DATEN\\K.BAK", "CHARCONST 2 \"C:\\\\DATEN\\\\K.BAK\"  FILE  ERASE"},
        {"DELETE FILE 'a.txt'", "CHARCONST 2 \"a.txt\"  FILE  ERASE"},
        {"ERASE &f", "PUSHVAR 0 (F)  FILE  ERASE"},
        {"ERASE &f..bak", "CHARCONST 2 \"&f..bak\"  TEXTMACRO  FILE  ERASE"},
        {"ERASE (f + '.bak')", "PUSHVAR 0 (F)  CHARCONST 4 \".bak\"  CONCAT  FILE  ERASE"},
        {"RENAME a.txt TO b.txt",
         "CHARCONST 2 \"a.txt\"  FILE  FILECOPY  CHARCONST 8 \"b.txt\"  FILE  RENAME"},
        {"COPY FILE a TO &b", "CHARCONST 2 \"a\"  FILE  FILECOPY  PUSHVAR 0 (B)  FILE  COPYFILE"},
        {"SET DEFAULT TO C:\\DATEN", "CHARCONST 2 \"C:\\\\DATEN\"  TEXT1  SETDEFAULT"},
        {"SET DEFA TO", "CHARCONST 2 \"\"  TEXT1  SETDEFAULT"},
        {"SET PATH TO (d)", "PUSHVAR 0 (D)  TEXT1  MOD1 -1  DIRECTORY"},
        {"SET PATH TO", "CHARCONST 2 \"\"  TEXT1  MOD1 -1  DIRECTORY"},
        {"CHDIR ..", "CHARCONST 2 \"..\"  CHDIR"},
        {"RUN dir *.prg > x", "CHARCONST 2 \"dir *.prg > x\"  MOD1 0  RUN"},
        {"! ls -l   && list", "CHARCONST 2 \"ls -l\"  MOD1 0  RUN"},
        {"RUN copy &f b:", "CHARCONST 2 \"copy &f b:\"  TEXTMACRO  MOD1 0  RUN"},
        {"RUN (c)", "PUSHVAR 0 (C)  MOD1 0  RUN"},
        {"RUN (a) > (b)", "CHARCONST 2 \"(a) > (b)\"  MOD1 0  RUN"},
        {"WRUN notepad a.txt",
         "CHARCONST 2 \"notepad\"  FILE  CHARCONST 10 \"a.txt\"  MOD1 1  RUN"},
        {"WRUN calc", "CHARCONST 2 \"calc\"  FILE  CHARCONST 7 \"\"  MOD1 1  RUN"},
        {"PLAY 'T200 C'", "CHARCONST 2 \"T200 C\"  MOD1 1  PLAY"},
        {"PLAY m + 'C'", "PUSHVAR 0 (M)  CHARCONST 4 \"C\"  CONCAT  MOD1 1  PLAY"},
        {"PLAY", "MOD1 0  PLAY"},
        {"DISPLAY STRUCTURE", "MOD1 1  DISPSTRU"},
        {"LIST STRUCTURE", "MOD1 0  DISPSTRU"},
        {"DISP STRU TO PRINT", "MOD1 17  DISPSTRU"},
        {"LIST STRUCTURE TO PRINT", "MOD1 16  DISPSTRU"},
    };
    for (const Case& c : cases) EXPECT_EQ(Body(c.source), c.body) << c.source;
    // A missing operand is reported one column past the source: ERASE has five letters and gives
    // column 6, "RENAME a.txt" has twelve characters and gives 13.
    const std::pair<const char*, const char*> errors[] = {
        {"RENAME a.txt", "T.PRG:1:13: expected TO\n"},
        {"COPY FILE a TO", "T.PRG:1:15: expected a file name\n"},
        {"ERASE", "T.PRG:1:6: expected a file name\n"},
        {"DELETE FILE", "T.PRG:1:12: expected a file name\n"},
        {"RUN", "T.PRG:1:4: expected a command\n"},
        {"WRUN", "T.PRG:1:5: expected a program\n"},
    };
    for (auto [source, diagnostics] : errors)
        EXPECT_EQ(CompileText(source).diagnostics, diagnostics) << source;
}

TEST(Compile, NamesLinesAndSymbols) {
    Compiled c = CompileSources({{"dir/Main.prg",
                                  "x = 1 + ;\n  2\n\n* comment\nNOTE more\n"
                                  "kunden->name = b->name && tail"},
                                 {"Second.PRG", "? x"}});
    ASSERT_EQ(c.diagnostics, "");
    std::vector<std::string> s = Listed(c);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0], "LINE 0  CHARCONST 0 \"MAIN\"  PROCNAME");
    EXPECT_EQ(s[1], "LINE 1  PUSHREF 0 (X)  INT 1  INT 2  ADD  MOD1 1  ASSIGN");
    // Symbols are told apart by alias as well as by name, so NAME is number 1 with one alias and
    // number 2 with the other.
    EXPECT_EQ(s[2], "LINE 6  PUSHREF 1 (NAME)  PUSHVAR 2 (NAME)  MOD1 1  ASSIGN");
    EXPECT_EQ(s[3], "LINE 0  CHARCONST 25 \"SECOND\"  PROCNAME");
    // Line numbers start again in the second file, while X keeps the symbol number 0 it got in the
    // first.
    EXPECT_EQ(s[4], "LINE 1  NEWLINE  PUSHVAR 0 (X)  SAY");
    std::string out, error;
    ASSERT_TRUE(ListOverlay(c.image, out, error));
    // A named alias is resolved at run time; a letter binds the work area (B = 1).
    EXPECT_NE(out.find("1  NAME        area  -1  flags 0x00  attribute 0  alias KUNDEN->NAME"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("2  NAME        area   1"), std::string::npos) << out;
}

TEST(Compile, VariableNamesKeepTenCharacters) {
    EXPECT_EQ(Body("abcdefghijklm = 1"), "PUSHREF 0 (ABCDEFGHIJ)  INT 1  MOD1 1  ASSIGN");
}

// --- Control flow, run on a small machine --------------------------------------------------

// Runs Integer and Logical code: variables, + -, comparisons, logic, jumps,
// ? and ?? of numbers.
std::string RunCode(const std::vector<uint16_t>& code) {
    // Variables are kept by symbol number, and one that is read before it is set counts as 0, the
    // value std::map creates. The stack holds numbers, truth values, symbol numbers and jump
    // targets alike.
    std::map<uint16_t, int> vars;
    std::vector<int> st;
    std::string out;
    int steps = 0;
    // back() on an empty vector is undefined, so the code run here must leave each operator its
    // operands.
    auto pop = [&] {
        int v = st.back();
        st.pop_back();
        return v;
    };
    // pos stands on the first word of a statement, its length in words with that word counted in,
    // so pos + code[pos] is where the next one starts. The program ends at a statement of two
    // words, the length and kEndProgram.
    for (size_t pos = 0; code[pos] != 2 || code[pos + 1] != kEndProgram;) {
        // Turns a loop that never ends into a failed comparison, so a wrong jump does not hang the
        // test.
        if (++steps > 10000) return out + " <runaway>";
        size_t next = pos + code[pos];
        // Runs the op-codes behind the length word up to kEndStatement. A jump sets i equal to
        // next, and the second condition then ends the statement.
        for (size_t i = pos + 1; code[i] != kEndStatement && i < next;) {
            uint16_t c = code[i++];
            // The numeric forms lie 30 above the generic ones and in the same order: 61 becomes
            // 31, which the table below reads as a > b.
            if (c >= 61 && c <= 66) c = uint16_t(c - 30);  // numeric comparisons as generic
            switch (c) {
                case op::Line: ++i; break;
                // Texts are not modelled; a 0 takes their place so that ProcName and Say find
                // something to pop. The separator of "? 1, 2" is therefore printed as 0, and the
                // line reads "|1 0 2 ".
                case op::PushCharConst: ++i, st.push_back(0); break;  // names and separators
                case op::PushInt:
                // The cast reads the word as signed, so a stored 65534 counts as -2.
                case op::PushLogical: st.push_back(int16_t(code[i++])); break;
                case op::PushVar: st.push_back(vars[code[i++]]); break;
                case op::PushRef: st.push_back(code[i++]); break;
                // The number of targets is skipped, so Assign stores to one variable. A STORE to
                // two names would leave a reference on the stack.
                case op::SetMod1: ++i; break;
                case op::Assign: {
                    int v = pop();
                    vars[uint16_t(pop())] = v;
                    break;
                }
                case op::Add:
                case op::GenAdd: st.push_back(pop() + pop()); break;
                case op::Sub: {
                    // The right operand lies on top, so it must come off before the left one; for
                    // the additions above the order does not matter.
                    int b = pop();
                    st.push_back(pop() - b);
                    break;
                }
                case 31:
                case 32:
                case 33:
                case 34:
                case 35:
                case 36: {
                    int b = pop(), a = pop();
                    // Indexed by op-code minus 31, so the order must follow the codes: 31 is
                    // greater, 36 is not equal.
                    const bool r[] = {a > b, a < b, a >= b, a <= b, a == b, a != b};
                    st.push_back(r[c - 31]);
                    break;
                }
                // The operator & evaluates both sides. With && a first value of 0 would skip the
                // second pop and leave an operand on the stack; || would do the same after a 1.
                case op::And: st.push_back(pop() & pop()); break;
                case op::Or: st.push_back(pop() | pop()); break;
                case op::Not: st.push_back(!pop()); break;
                case op::ProcName: pop(); break;
                case op::NewLine: out += '|'; break;
                case op::Say: out += std::to_string(pop()) + ' '; break;
                case op::JumpIfFalse: {
                    // The target is pushed before the condition is worked out, so it comes off
                    // second. It is a word offset counted from the start of the code, not from the
                    // jump.
                    int cond = pop(), target = pop();
                    if (!cond) next = size_t(target);
                    i = next;  // a jump ends its statement
                    break;
                }
                case op::Jump: next = i = size_t(pop()); break;
                case op::Quit: return out + "QUIT";
                // An op-code this machine does not know ends the run with its number in the
                // output, so the failed comparison names it.
                default: return out + " <op " + std::to_string(c) + ">";
            }
        }
        pos = next;
    }
    return out;
}

TEST(Compile, ControlFlow) {
    struct Case {
        std::string name, source, output;
    };
    // In the while case LOOP skips 3 and EXIT leaves at 6, hence 1 2 4 5 99. A LOOP inside FOR
    // must still pass through the step, or i would stay at 3 until the step limit. With s = -3 the
    // count runs 3, 0, -3, so the sign of a variable step has to be looked at while the code runs.
    // An empty FOR sets its variable before the test, so i reads 2 afterwards.
    const Case cases[] = {
        {"if chain",
         "FOR x = 1 TO 4\n IF x = 1\n ?? 10\n ELSEIF x = 2\n ?? 20\n ELSEIF x = 3\n"
         " ?? 30\n ELSE\n ?? 40\n ENDIF\nNEXT",
         "10 20 30 40 "},
        {"if without else", "x = 2\nIF x = 1\n?? 1\nENDIF\nIF x = 2\n?? 2\nENDIF", "2 "},
        {"while, loop, exit",
         "i = 0\nDO WHILE i < 10\n i = i + 1\n IF i = 3\n LOOP\n ENDIF\n IF i = 6\n EXIT\n"
         " ENDIF\n ?? i\nENDDO\n?? 99",
         "1 2 4 5 99 "},
        {"case",
         "FOR x = 1 TO 3\nDO CASE\nCASE x = 1\n?? 1\nCASE x = 2\n?? 2\nOTHERWISE\n?? 9\n"
         "ENDCASE\nNEXT\nDO CASE\nCASE x = 0\n?? 0\nENDCASE",
         "1 2 9 "},
        {"for steps",
         "FOR i = 5 TO 1 STEP -2\n?? i\nNEXT\ns = 2\nFOR i = 1 TO 6 STEP s\n"
         " IF i = 3\n LOOP\n ENDIF\n ?? i\nNEXT\ns = -3\nFOR i = 3 TO -3 STEP s\n"
         "?? i\nNEXT i",
         "5 3 1 1 5 3 0 -3 "},
        {"nested for, exit",
         "FOR i = 1 TO 3\n FOR j = 1 TO 3\n IF j > i\n EXIT\n ENDIF\n"
         " ?? j\n NEXT\n ?? 0\nNEXT",
         "1 0 1 2 0 1 2 3 0 "},
        {"empty for", "FOR i = 2 TO 1\n?? i\nNEXT\n?? i", "2 "},
        {"end closes any",
         "i = 0\nDO WHILE i < 2\ni = i + 1\nIF i = 1\n?? i\nEND\nEND\n"
         "FOR k = 1 TO 2\n?? k\nEND",
         "1 1 2 "},
        {"print and quit", "? 1, 2\nQUIT\n? 3", "|1 0 2 QUIT"},
    };
    for (const Case& c : cases) {
        Compiled compiled = CompileText(c.source);
        // Leaves the test at the first message, since RunCode depends on code that was compiled
        // without errors.
        ASSERT_EQ(compiled.diagnostics, "") << c.name;
        EXPECT_EQ(RunCode(compiled.code), c.output) << c.name;
    }
}

// With --lenient a structure left open closes at the end of its procedure
// (or of the file's top-level code), as old programs expect.
// SCAN loads its scope and asks SCANFIRST, naming its own word; ENDSCAN (and
// LOOP) asks SCANNEXT of that word and jumps back into the body while it
// stands on a record; EXIT and the end of the scope go past ENDSCAN.
TEST(Compile, ScanCode) {
    // The statements are those listed after the name statement. In the second case the body starts
    // at word 28 and LOOP and EXIT take seven words each, so ENDSCAN stands at 42, where LOOP
    // jumps. ENDSCAN takes ten words, so EXIT jumps to 52.
    struct Case {
        std::string source;
        std::vector<std::string> statements;
    };
    // The name statement fills words 0 to 6, so the first SCAN starts at word 7, the number that
    // SCANFIRST and SCANNEXT carry. Its twelve words lead to 19, where the body begins and, as it
    // is empty, ENDSCAN stands too. Ten more words lead to 29, the way out. JUMPF jumps on false,
    // so NOT comes before it: while a record is found, the jump back to 19 is taken.
    const Case cases[] = {
        {"SCAN\nENDSCAN",
         {"LINE 1  INT 29  SCOPE 0  NOFOR  SCANFIRST 7  JUMPF",
          "LINE 2  INT 19  SCANNEXT 7  NOT  JUMPF"}},
        {"SCAN NEXT 3 FOR .T.\nLOOP\nEXIT\nENDSCAN",
         {"LINE 1  INT 52  INT 3  SCOPECOUNT  SCOPE 1  FOR  BLOCK { [4]  LOGICAL 1  END }  "
          "SCANFIRST 7  JUMPF",
          "LINE 2  INT 42  JUMP", "LINE 3  INT 52  JUMP",
          "LINE 4  INT 28  SCANNEXT 7  NOT  JUMPF"}},
        {"SCAN REST\nENDSCAN\nSCAN WHILE .F. NEXT 2\nENDSCAN",
         {"LINE 1  INT 29  NOFOR  SCOPE 5  SCANFIRST 7  JUMPF",
          "LINE 2  INT 19  SCANNEXT 7  NOT  JUMPF",
          "LINE 3  INT 61  INT 2  SCOPECOUNT  SCOPE 15  NOFOR  WHILE  BLOCK { [4]  LOGICAL 0  END "
          "}  SCANFIRST 29  JUMPF"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> s = Listed(CompileText(c.source));
        // One more for the name statement, which keeps s[i + 1] within the list. The sizes need
        // not be equal: the last case names three of its four statements and leaves the closing
        // ENDSCAN uncompared.
        ASSERT_GE(s.size(), c.statements.size() + 1) << c.source;
        for (size_t i = 0; i < c.statements.size(); ++i)
            EXPECT_EQ(s[i + 1], c.statements[i]) << c.source;
    }
}

TEST(Compile, LenientClosesOpenStructures) {
    struct Case {
        std::string name, source, output, warnings;
    };
    // Inner structures must be closed before outer ones. In the first case the IF ends inside the
    // loop, so 3 is still printed after 20. In the second, DO CASE closes before FOR and x runs on
    // to 3, giving 1 9 9. The 5 of procedure p does not appear, because the top-level code jumps
    // over it.
    const Case cases[] = {
        {"while and if to the end of the file",
         "i = 0\nDO WHILE i < 3\n i = i + 1\n ?? i\n IF i = 2\n ?? 20", "1 2 20 3 ",
         "T.PRG:2:1: warning: DO WHILE without ENDDO, closed at the end of the procedure\n"
         "T.PRG:5:2: warning: IF without ENDIF, closed at the end of the procedure\n"},
        {"case and for before a procedure",
         "FOR x = 1 TO 3\nDO CASE\nCASE x = 1\n?? 1\nOTHERWISE\n?? 9\nPROCEDURE p\n?? 5", "1 9 9 ",
         "T.PRG:1:1: warning: FOR without NEXT, closed at the end of the procedure\n"
         "T.PRG:2:1: warning: DO CASE without ENDCASE, closed at the end of the procedure\n"},
    };
    for (const Case& c : cases) {
        Compiled lenient = CompileSources({{"T.PRG", c.source}}, true);
        EXPECT_EQ(lenient.diagnostics, c.warnings) << c.name;
        EXPECT_EQ(RunCode(lenient.code), c.output) << c.name;
        // Without it they are errors, as they always were.
        EXPECT_EQ(CompileText(c.source).diagnostics.find("warning"), std::string::npos) << c.name;
    }
}

TEST(Compile, StatementsWithoutCode) {
    for (const char* source : {"SET SAFETY OFF", "SET HEADING ON", "CLOSE PROCEDURE", "NOTE x"}) {
        Compiled c = CompileText(source);
        // Looks at the code alone: SET SAFETY also gives a warning, which this test does not
        // compare.
        EXPECT_EQ(Listed(c).size(), 1u) << source;  // the name statement alone
    }
}

// --- Procedures -------------------------------------------------------------------------

// The layout of procedures and calls: definitions after the top-level code,
// a jump over them, entries and kinds in the procedure table.
TEST(Compile, ProceduresAndCalls) {
    // The ways of passing an argument, side by side: a and @c push references, (b) and 2 push
    // values, and d[1] pushes its subscript, a reference and BYREF. The call f(2, 3) standing
    // alone ends in EVAL. MOD3 is 0 when a procedure is looked up and 1 for a function, the same
    // numbers as the kinds in the procedure table.
    Compiled c = CompileText(
        "DO p WITH a, (b), @c, d[1], 2\n"  // a plain variable or element goes by reference
        "? f(1, @x) + 1\n"
        "f(2, 3)\n"
        "PROCEDURE p\n"
        "PARAMETERS x, y, z, s, t\n"
        "FUNCTION f(u, v)\n"
        "RETURN\n");
    ASSERT_EQ(c.diagnostics, "");
    // PARAMETERS come out from last to first, with the position in modifier 1, while the arguments
    // are pushed from first to last. P has no RETURN in the source and gets one; F has one and
    // gets another behind it, so control cannot run on past the end of a body.
    const std::vector<std::string> want = {
        "LINE 0  CHARCONST 0 \"T\"  PROCNAME",
        "LINE 1  PUSHREF 0 (A)  PUSHVAR 1 (B)  PUSHREF 2 (C)  INT 1  MARK ELEM 1  PUSHREF 3 (D)  "
        "BYREF  "
        "INT 2  MARK ARGS 5  CHARCONST 10 \"P\"  MOD3 0  FINDPROC  DO",
        "LINE 2  NEWLINE  INT 1  PUSHREF 4 (X)  MARK ARGS 2  CHARCONST 14 \"F\"  MOD3 1  "
        "FINDPROC  UFUNC  "
        "INT 1  ADD  SAY",
        "LINE 3  INT 2  INT 3  MARK ARGS 2  CHARCONST 14 \"F\"  MOD3 1  FINDPROC  UFUNC  EVAL",
        "LINE 4  INT 175  JUMP",
        "LINE 0  CHARCONST 10 \"P\"  PROCNAME",
        "LINE 5  MOD1 5  PUSHREF 5 (T)  PARAMETERS",
        "LINE 5  MOD1 4  PUSHREF 6 (S)  PARAMETERS",
        "LINE 5  MOD1 3  PUSHREF 7 (Z)  PARAMETERS",
        "LINE 5  MOD1 2  PUSHREF 8 (Y)  PARAMETERS",
        "LINE 5  MOD1 1  PUSHREF 4 (X)  PARAMETERS",
        "LINE 5  RETURN",
        "LINE 0  CHARCONST 14 \"F\"  PROCNAME",
        "LINE 6  MOD1 2  PUSHREF 9 (V)  PARAMETERS",
        "LINE 6  MOD1 1  PUSHREF 10 (U)  PARAMETERS",
        "LINE 7  LOGICAL 1  RETURN",  // a function always returns a value
        "LINE 7  LOGICAL 1  RETURN",
    };
    EXPECT_EQ(Listed(c), want);
    std::string out, error;
    ASSERT_TRUE(ListOverlay(c.image, out, error));
    EXPECT_NE(out.find("procedures\n  P           entry    79  kind 0\n"
                       "  F           entry   136  kind 1\n"),
              std::string::npos)
        << out;
}

// name(...) is an element only of a name that a DECLARE of the program names
// (in any file, before or after the use); otherwise it is a call, and a name
// that is no function at all is reported at the call.
TEST(Compile, CallsAndArrays) {
    struct Case {
        std::string source, line2, diagnostics;
    };
    // An element that is read uses MARK SUBS and PUSHVAR, one that is assigned MARK ELEM and
    // PUSHREF; "mont(1) = b(2)" shows both. In the second case the DECLARE follows the use, so the
    // line by itself does not settle what a(2) is. Without a DECLARE the same form, "elem(1) = 2",
    // is reported as an unknown function.
    const Case cases[] = {
        {"DECLARE a[3]\n? a(2)", "LINE 2  NEWLINE  INT 2  MARK SUBS 1  PUSHVAR 0 (A)  SAY", ""},
        {"x = 1\n? a(2)\nDECLARE a[3]", "LINE 2  NEWLINE  INT 2  MARK SUBS 1  PUSHVAR 1 (A)  SAY",
         ""},
        // An array may carry a built-in's name (MONT abbreviates MONTH).
        {"DECLARE mont[12], b[2]\nmont(1) = b(2)",
         "LINE 2  INT 1  MARK ELEM 1  PUSHREF 0 (MONT)  INT 2  MARK SUBS 1  PUSHVAR 1 (B)  MOD1 "
         "1  ASSIGN",
         ""},
        {"x = 1\n? IF(x > 1, 'a', 'b')",
         "LINE 2  NEWLINE  PUSHVAR 0 (X)  INT 1  NGT  CHARCONST 4 \"a\"  CHARCONST 6 \"b\"  CALL "
         "59 "
         "(IIF)  SAY",
         ""},
        {"x = 1\nINKEY(0)", "LINE 2  INT 0  INT 1  CALL 202 (INKEY)  EVAL", ""},
        {"x = 1\n? 1 + nofn(x)", "", "T.PRG:2:7: unknown function NOFN\n"},
        {"x = 1\nnofn(x)", "", "T.PRG:2:1: unknown function NOFN\n"},
        {"x = 1\nelem(1) = 2", "", "T.PRG:2:1: unknown function ELEM\n"},
    };
    for (const Case& c : cases) {
        Compiled k = CompileText(c.source);
        EXPECT_EQ(k.diagnostics, c.diagnostics) << c.source;
        if (c.line2.empty()) continue;
        std::vector<std::string> s = Listed(k);
        auto line2 = std::find_if(s.begin(), s.end(),
                                  [](const std::string& l) { return l.starts_with("LINE 2 "); });
        ASSERT_NE(line2, s.end()) << c.source;
        EXPECT_EQ(*line2, c.line2) << c.source;
    }
    // A DECLARE in another file of the program counts as well.
    Compiled two = CompileSources({{"A.PRG", "? t(1)"}, {"B.PRG", "DECLARE t[2]"}});
    // Without the DECLARE in B the call t(1) would be reported as an unknown function, so an empty
    // text shows that it was seen.
    EXPECT_EQ(two.diagnostics, "");
}

TEST(Compile, BindingsAndErrorStatements) {
    struct Case {
        std::string source, body;
    };
    // Modifier 1 says what is bound: F1 gives 0, F10 gives 9, ERROR 10 and ESCAPE 11. Modifier 2
    // is 1 when a DO names a routine, which FINDPROC looks up first, and 0 when the statement has
    // no DO.
    const Case cases[] = {
        {"ON ERROR DO p", "CHARCONST 2 \"P\"  MOD3 0  FINDPROC  MOD1 10  MOD2 1  MULTI"},
        {"ON ERROR", "MOD1 10  MOD2 0  MULTI"},
        {"ON ESCAPE DO p", "CHARCONST 2 \"P\"  MOD3 0  FINDPROC  MOD1 11  MOD2 1  MULTI"},
        {"ON KEY F1 DO p", "CHARCONST 2 \"P\"  MOD3 0  FINDPROC  MOD1 0  MOD2 1  MULTI"},
        {"ON KEY LABEL F10", "MOD1 9  MOD2 0  MULTI"},
        {"RETRY", "RETRY"},
        {"RESUME", "RESUME"},
        // M-> names a memory variable, passed by reference; a field goes by value.
        {"DO q WITH m->a, x->b",
         "PUSHREF 0 (A)  PUSHVAR 1 (B)  MARK ARGS 2  CHARCONST 6 \"Q\"  MOD3 0  FINDPROC  DO"},
    };
    for (const Case& c : cases) {
        // The added procedures give DO p and DO q something to find; otherwise a warning would
        // spoil the empty message text. For the same reason q takes two parameters, to match the
        // two arguments it is given.
        Compiled k = CompileText(c.source + "\nRETURN\nPROCEDURE p\nPROCEDURE q(u, v)");
        EXPECT_EQ(k.diagnostics, "") << c.source;
        std::vector<std::string> s = Listed(k);
        ASSERT_GE(s.size(), 2u);
        EXPECT_EQ(s[1].substr(s[1].find("  ") + 2), c.body) << c.source;
    }
}

// The data exchange statements: READDDE with a notify routine is two
// statements, the routine's binding first.
TEST(Compile, DataExchangeStatements) {
    struct Case {
        std::string source;
        std::vector<std::string> bodies;
    };
    // Modifier 1 of READDDE adds up from the clauses: none gives 0, DO p gives 1, and BEFORE adds
    // 4 to make 5. The variable goes in as an upper-case text, not as a symbol, and is cut to ten
    // characters.
    const Case cases[] = {
        {"TALK \"VELMAR\", t", {"CHARCONST 2 \"VELMAR\"  PUSHVAR 0 (T)  TALK"}},
        {"TERMINATE", {"TERMINATE"}},
        {"EXECUTE \"GO \" + x", {"CHARCONST 2 \"GO \"  PUSHVAR 0 (X)  CONCAT  EXECUTE"}},
        {"READDDE name DO p BEFORE",
         {"CHARCONST 2 \"P\"  MOD3 0  FINDPROC  MOD1 22  MULTI",
          "CHARCONST 4 \"NAME\"  MOD1 5  READDDE"}},
        {"READDDE total DO p",
         {"CHARCONST 2 \"P\"  MOD3 0  FINDPROC  MOD1 22  MULTI",
          "CHARCONST 4 \"TOTAL\"  MOD1 1  READDDE"}},
        {"READDDE averylongname", {"CHARCONST 2 \"AVERYLONGN\"  MOD1 0  READDDE"}},
        {"READDDE OFF", {"READDDEOFF"}},
    };
    for (const Case& c : cases) {
        Compiled k = CompileText(c.source + "\nRETURN\nPROCEDURE p");
        EXPECT_EQ(k.diagnostics, "") << c.source;
        std::vector<std::string> s = Listed(k);
        // Index 0 is the name statement, so the bodies are compared from s[1] on. The added RETURN
        // and procedure p behind them are not compared.
        ASSERT_GE(s.size(), c.bodies.size() + 1) << c.source;
        for (size_t i = 0; i < c.bodies.size(); ++i)
            EXPECT_EQ(s[i + 1].substr(s[i + 1].find("  ") + 2), c.bodies[i]) << c.source;
    }
    const std::pair<const char*, const char*> errors[] = {
        {"READDDE", "T.PRG:1:8: expected a memory variable name\n"},
        {"READDDE x y", "T.PRG:1:11: expected DO\n"},
        {"TALK \"a\"", "T.PRG:1:9: expected ','\n"},
        {"TERMINATE now", "T.PRG:1:11: unexpected 'now'\n"},
    };
    for (auto [source, diagnostics] : errors)
        EXPECT_EQ(CompileText(source).diagnostics, diagnostics) << source;
}

TEST(Compile, ProcedureDiagnostics) {
    struct Case {
        std::string source, diagnostics;
    };
    // Extra arguments have an exception: a procedure that declares no parameters gives a warning
    // and drops them, while PROCEDURE p(a) called with two is an error. PARAMETERS counts even
    // behind other statements, as the case with x = 1 before it still reports three. F99999999999
    // must end in the same message as F11, although the number does not fit in 32 bits.
    const Case cases[] = {
        {"PROCEDURE p\nPROCEDURE p", "T.PRG:2:1: PROCEDURE P is defined twice\n"},
        {"PROCEDURE p\nFUNCTION p", ""},  // one name per kind
        {"PROCEDURE", "T.PRG:1:10: expected a procedure name\n"},
        {"PARAMETERS a, m->b", "T.PRG:1:15: a parameter cannot have an alias\n"},
        {"FUNCTION f(a, b", "T.PRG:1:16: expected ')'\n"},
        {"ON FOO", "T.PRG:1:4: expected ERROR, ESCAPE or KEY after ON\n"},
        {"ON KEY F11 DO p\nPROCEDURE p", "T.PRG:1:8: expected a function key F1 to F10\n"},
        {"ON KEY F99999999999 DO p\nPROCEDURE p", "T.PRG:1:8: expected a function key F1 to F10\n"},
        {"ON ERROR p", "T.PRG:1:10: expected DO\n"},
        {"IF .T.\nPROCEDURE p\nENDIF",
         "T.PRG:1:1: IF without ENDIF\nT.PRG:3:1: ENDIF without IF\n"},
        // Fewer arguments leave the last parameters .F.; more are an error.
        {"DO p WITH 1\nPROCEDURE p",
         "T.PRG:1:4: warning: P takes 0 parameters, 1 given; the arguments are dropped\n"},
        {"? f()\nFUNCTION f(a)",
         "T.PRG:1:3: warning: F takes 1 parameter, 0 given; the missing ones are .F.\n"},
        {"DO p WITH 1, 2\nPROCEDURE p\nx = 1\nPARAMETERS a, b, c",
         "T.PRG:1:4: warning: P takes 3 parameters, 2 given; the missing ones are .F.\n"},
        {"ON ERROR DO h\nPROCEDURE h\nPARAMETERS a",
         "T.PRG:1:13: warning: H takes 1 parameter, 0 given; the missing ones are .F.\n"},
        {"DO p WITH 1, 2\nPROCEDURE p(a)", "T.PRG:1:4: P takes 1 parameter, 2 given\n"},
        {"? f(1, 2)\nFUNCTION f(a)", "T.PRG:1:3: F takes 1 parameter, 2 given\n"},
        {"FUNCTION len(a)",
         "T.PRG:1:10: warning: FUNCTION LEN: calls of LEN() reach the built-in "
         "function\n"},
        // Not a procedure here: another overlay file, run by DO at run time.
        {"DO other WITH 1",
         "T.PRG:1:4: warning: DO OTHER: no such procedure in this program; OTHER.VLO will be "
         "run\n"},
        {"ON ERROR DO nowhere",
         "T.PRG:1:13: warning: ON ... DO NOWHERE: no such procedure in this program; "
         "NOWHERE.VLO will be run\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompileText(c.source).diagnostics, c.diagnostics) << c.source;
}

// Top-level code of every file follows the file before it, over its procedures;
// a procedure may be called before it is defined, from any file.
TEST(Compile, ProceduresOfSeveralFiles) {
    Compiled c = CompileSources({{"A.PRG", "? f(1)\nFUNCTION f(x)\nRETURN g()"},
                                 {"B.PRG", "DO p\nPROCEDURE p\nFUNCTION g"}});
    ASSERT_EQ(c.diagnostics, "");
    std::vector<std::string> s = Listed(c);
    // Seven statements for each file. A has its name, the output line, the jump, then the name of
    // f, its parameter, RETURN g() and the closing RETURN. B has its name, DO p and the jump, then
    // a name and a closing RETURN for p and again for g.
    ASSERT_EQ(s.size(), 14u);
    // The code of A before f takes 7 + 16 + 7 = 30 words, and f itself 7 + 9 + 13 + 7 = 36, which
    // makes 66.
    EXPECT_EQ(s[2], "LINE 2  INT 66  JUMP");  // to B's name statement
    EXPECT_EQ(s[5], "LINE 3  MARK ARGS 0  CHARCONST 6 \"G\"  MOD3 1  FINDPROC  UFUNC  RETURN");
    EXPECT_EQ(s[9], "LINE 2  INT 118  JUMP");  // to the end of the program
    std::string out, error;
    ASSERT_TRUE(ListOverlay(c.image, out, error));
    EXPECT_NE(out.find("      66  [7]  LINE 0  CHARCONST 8 \"B\""), std::string::npos) << out;
    EXPECT_NE(out.find("     118  [2]  END OF PROGRAM"), std::string::npos) << out;
}

// --- The statement grammar ------------------------------------------------------------

// A row of the kind the bulk data statements use, compiled by the clause
// parser alone: parts in any source order, code in the row's order.
constexpr StatementRule kBulkRow =
    Row(cmd::Count)
        .Takes(kScope)
        .Takes(kConditions)
        .Takes({Positional(Arg::Blocks).Optional().Then({op::BlockList}).Counted(Count::Inline),
                Word("FIELDS", Arg::Names).Then({op::FieldList}).Counted(Count::Inline),
                Word("TO PRINT").Mod1(16), Word("TO", Arg::FileName).Then({op::FileDbf}),
                Word("ALIAS", Arg::Word).Then({op::AliasArea})})
        .Mod1(0)
        .Emits({150});

// Compiles one statement by the given rule with no file around it. CompileFiles does not run, so
// no name statement is made: the first line listed is the statement itself, and the first text or
// name lies at offset 0.
std::string CompileRule(const StatementRule& rule, const std::string& text, std::string* diag) {
    Diagnostics diags;
    Compiler compiler(diags);
    std::vector<SourceStatement> split = SplitStatements(text);
    // StatementFailed ends a faulty statement early. Its message is in diags by then, so the
    // handler has nothing to do.
    try {
        Statement s(compiler, split.front());
        s.Lex().Next(kCommandWords);
        CompileByRule(s, rule);
    } catch (const StatementFailed&) {
    }
    *diag = diags.Format();
    // The members of a braced list are evaluated from left to right, so here the words are taken
    // before Finish, the reverse of CompileSources. Listed uses the image alone.
    Compiled c{compiler.Code().Words(), compiler.Finish(), ""};
    std::vector<std::string> lines = Listed(c);
    return lines.empty() ? "" : lines[0].substr(lines[0].find("  ") + 2);
}

// The first two cases hold the same clauses in different orders. X is symbol 0 in one and 3 in the
// other, and K lies at offset 8 behind four names or at 0 before them, yet the op-codes keep one
// order. NEXT with WHILE gives SCOPE 1 here, not the 15 that DELETE NEXT 5 WHILE c gives in
// BulkStatements.
TEST(Grammar, ClausesInAnyOrderEmitInTheRowsOrder) {
    struct Case {
        std::string source, body;
    };
    // Names enter the symbol table in source order; the code keeps the row's order.
    const Case cases[] = {
        {"COUNT NEXT 5 FOR x > 1 WHILE y FIELDS a, b TO PRINT ALIAS k",
         "INT 5  SCOPECOUNT  SCOPE 1  FOR  BLOCK { [7]  PUSHVAR 0 (X)  INT 1  NGT  END }  "
         "WHILE  BLOCK { [4]  PUSHVAR 1 (Y)  END }  PUSHREF 2 (A)  PUSHREF 3 (B)  FIELDS 2  "
         "CHARCONST 8 \"K\"  ALIAS  MOD1 16  COUNT"},
        {"COUNT TO PRINT ALIAS k FIELDS a, b WHILE y FOR x > 1 NEXT 5",
         "INT 5  SCOPECOUNT  SCOPE 1  FOR  BLOCK { [7]  PUSHVAR 3 (X)  INT 1  NGT  END }  "
         "WHILE  BLOCK { [4]  PUSHVAR 2 (Y)  END }  PUSHREF 0 (A)  PUSHREF 1 (B)  FIELDS 2  "
         "CHARCONST 0 \"K\"  ALIAS  MOD1 16  COUNT"},
        {"COUNT", "MOD1 0  COUNT"},
        {"COUNT REST TO 'f'", "SCOPE 5  CHARCONST 0 \"f\"  FILEDBF  MOD1 0  COUNT"},
        // An optional list before the clauses: each item a block, then their number.
        {"COUNT x, 'a' ALL",
         "SCOPE 0  BLOCK { [4]  PUSHVAR 0 (X)  END }  BLOCK { [4]  CHARCONST 2 \"a\"  END }  "
         "BLOCKS 2  MOD1 0  COUNT"},
    };
    for (const Case& c : cases) {
        std::string diag;
        EXPECT_EQ(CompileRule(kBulkRow, c.source, &diag), c.body) << c.source;
        EXPECT_EQ(diag, "") << c.source;
    }
}

// The optional list of the row has to stand before the clauses: "COUNT x, 'a' ALL" compiles in the
// test above, while "COUNT ALL x" is refused here.
TEST(Grammar, ClauseDiagnostics) {
    struct Case {
        std::string source, diagnostics;
    };
    // Without a file the compiler reports no position (the table tests show them).
    const Case cases[] = {
        {"COUNT NEXT 2 ALL", "velc: NEXT and ALL exclude each other\n"},
        {"COUNT FOR .T. FOR .F.", "velc: FOR given twice\n"},
        {"COUNT FOR 1", "velc: type mismatch: Numeric where Logical is needed\n"},
        {"COUNT TO", "velc: expected a file name\n"},
        {"COUNT NEXT", "velc: incomplete expression\n"},
        {"COUNT ALL x", "velc: unexpected 'x'\n"},
        {"COUNT TO PRINT TO PRINT", "velc: TO PRINT given twice\n"},
    };
    for (const Case& c : cases) {
        std::string diag;
        CompileRule(kBulkRow, c.source, &diag);
        EXPECT_EQ(diag, c.diagnostics) << c.source;
    }
}

}  // namespace
}  // namespace vel
