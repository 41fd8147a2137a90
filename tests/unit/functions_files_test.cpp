// The file functions by number, the whole-file functions, the array
// functions and the environment functions, compiled by velc and run in a
// directory of their own with a file slot table of four slots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "data/file_slots.h"
#include "data/file_statements.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

namespace fs = std::filesystem;

// Extends ExecFixture with the file routines, a table of four slots and four known files, and
// makes the fixture's directory the current one, so that programs can use bare file names. The
// runtime holds a pointer to the slots member, not a table of its own.
class FilesFixture : public ExecFixture {
  public:
    // The old directory has to be read before the change, or the destructor would have nothing to
    // go back to. The files made here are part of the expected results: ADIR('*.txt') counts four
    // and ADIR('l*.txt') two, so another text file changes those rows.
    FilesFixture() : slots(4) {
        data::RegisterFileStatements(rt.statements);
        rt.builtins.Register(data::FileNumberRoutines());
        rt.fileSlots = &slots;
        char here[4096];
        if (::getcwd(here, sizeof here)) cwd = here;
        fs::current_path(dir);
        rt.startDirectory = dir.string() + "/";
        ::setenv("VEL_TEST_VALUE", "abc", 1);
        Make("lines.txt", "one\r\ntwo\r\nthree");
        // The literal is split after \x1a because e and f are hex digits and would otherwise be
        // read as part of the escape.
        Make("eof.txt",
             "ab\r\ncd\x1a"
             "ef\r\n");
        // The two lengths lie on either side of MEMOREAD's limit: 2046 bytes are read, 2047 raise
        // error 124.
        Make("long.txt", std::string(2047, 'x'));
        Make("most.txt", std::string(2046, 'y'));
    }
    // The current directory belongs to the whole process, so without this step later tests would
    // start in this fixture's directory.
    ~FilesFixture() { fs::current_path(cwd); }

    // Binary mode keeps CR, LF and Ctrl+Z as given. The stream is a temporary that closes at the
    // end of the statement, so the bytes are in the file before a program opens it.
    void Make(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // A missing file gives nullopt, which is unequal to any string, so a test that expects an
    // empty file cannot pass when there is none.
    std::optional<std::string> Contents(const std::string& name) {
        if (!fs::is_regular_file(dir / name)) return std::nullopt;
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    data::FileSlots slots;
    std::string cwd;
};

// Ties the shared case runner to FilesFixture. A row holds a description, the program, the
// expected output and, where the program must fail, the error number.
void RunCases(std::initializer_list<SourceCase> cases) {
    RunSourceCases<FilesFixture>(cases);
}

// Expected output lists the printed values as type number, colon and text: 6 marks logicals, 9
// texts, and 5 and 8 two kinds of number. The positions follow from lines.txt, which has 15 bytes
// with "two" at 5 and "three" at 10. Seeking to 12 therefore leaves "ree", and 15 is the last
// place FSEEK accepts while 16 is refused.
TEST(FileFunctions, OpenReadAndClose) {
    RunCases({
        {"a missing file is -1 and FERROR says not found", "?? FOPEN('none.txt'), FERROR()",
         "5:-1|5:2"},
        {"numbers are slots; closing frees the slot",
         "h = FOPEN('lines.txt')\n?? h, FCLOSE(h), FOPEN('lines.txt')", "5:0|6:.T.|5:0"},
        {"lines end at CR, LF is skipped, the last line needs no CR",
         "h = FOPEN('lines.txt')\nb = SPACE(9)\n?? FGETS(b, 9, h), b\n?? FGETS(b, 9, h), b\n"
         "?? FGETS(b, 9, h), b\n?? FGETS(b, 9, h)",
         "5:3|9:one|5:3|9:two|5:5|9:three|5:0"},
        {"a line longer than the maximum is cut; the rest of it is passed over",
         "h = FOPEN('lines.txt')\nb = SPACE(9)\n?? FGETS(b, 2, h), b, FGETS(b, 2, h), b",
         "5:2|9:on|5:2|9:tw"},
        {"Ctrl+Z ends the text for good",
         "h = FOPEN('eof.txt')\nb = SPACE(9)\n?? FGETS(b, 9, h), FGETS(b, 9, h), b, FGETS(b, 9, "
         "h), "
         "FGETS(b, 9, h)",
         "5:2|5:2|9:cd|5:0|5:0"},
        {"FREAD fills the variable, which keeps its length",
         "h = FOPEN('lines.txt')\nb = '1234567'\n?? FREAD(h, b, 3), b, LEN(b)",
         "5:3|9:one4567|5:7"},
        {"FREAD at the end reads what is left",
         "h = FOPEN('lines.txt')\nb = SPACE(8)\n?? FSEEK(h, 12), FREAD(h, b, 8), '[' + LEFT(b, 3) "
         "+ ']'",
         "8:12|5:3|9:[ree]"},
        {"FREADSTR: at most 2046 bytes, ended after what was read",
         "h = FOPEN('lines.txt')\n?? FREADSTR(h, 3), LEN(FREADSTR(h, 5000)), FREADSTR(h, 1) == ''",
         "9:one|5:12|6:.T."},
        {"FSEEK counts from the start, any other origin from here",
         "h = FOPEN('lines.txt')\n?? FSEEK(h, 5), FREADSTR(h, 3), FSEEK(h, 2, 2), FREADSTR(h, 5), "
         "FSEEK(h, 0), FREADSTR(h, 3)",
         "8:5|9:two|8:10|9:three|8:0|9:one"},
        {"a place past the end or before the start is refused and the position stays",
         "h = FOPEN('lines.txt')\n?? FSEEK(h, 3), FSEEK(h, 16), FERROR(), FSEEK(h, -9, 2), "
         "FREADSTR(h, 2), "
         "FSEEK(h, 15)",
         "8:3|8:-1|5:25|8:-1|9:\r\n|8:15"},
    });
}

// Has a loop of its own because it also checks the bytes left in new.txt. The counts include what
// the function adds: FPUTS of 'ab' returns 4 with CR LF. FWRITE is held to the length of its text,
// so asking for 99 bytes of 'abcdef' writes 6 and asking for 5 of 'xy' writes 2.
TEST(FileFunctions, CreateAndWrite) {
    struct WriteCase {
        const char* what;
        std::string source;
        std::string said;
        std::string file;  // what new.txt holds afterwards
    };
    const WriteCase cases[] = {
        {"FPUTS adds CR LF; FCREATE empties a file",
         "MEMOWRIT('new.txt', 'old')\nh = FCREATE('new.txt')\n?? FPUTS('ab', h), FPUTS('', h), "
         "FCLOSE(h)",
         "5:4|5:2|6:.T.", "ab\r\n\r\n"},
        {"FWRITE writes at most the variable's length",
         "h = FCREATE('new.txt')\nv = 'abcdef'\n?? FWRITE(h, v, 3), FWRITE(h, v, 99), FWRITE(h, "
         "'xy', 5)",
         "5:3|5:6|5:2", "abcabcdefxy"},
        {"a file opened read-only writes nothing",
         "MEMOWRIT('new.txt', 'keep')\nh = FOPEN('new.txt', 0)\n?? FPUTS('x', h), FERROR() > 0",
         "5:0|6:.T.", "keep"},
        {"written bytes are read back through the same number",
         "h = FCREATE('new.txt')\nFPUTS('line', h)\nFSEEK(h, 0)\nb = SPACE(9)\n?? FGETS(b, 9, h), "
         "b",
         "5:4|9:line", "line\r\n"},
        {"MEMOWRIT writes the text alone; MEMOREAD reads it whole",
         "?? MEMOWRIT('new.txt', 'a' + CHR(13) + 'b'), LEN(MEMOREAD('new.txt')), MEMOREAD('none') "
         "== ''",
         "6:.T.|5:3|6:.T.", "a\rb"},
    };
    for (const WriteCase& c : cases) {
        FilesFixture f;
        EXPECT_EQ(f.RunSource(c.source), 0) << c.what;
        EXPECT_EQ(f.Said(), c.said) << c.what;
        // Has to come before Contents, which reads the file through a stream of its own, while
        // several rows end with their file still open.
        data::FlushProgramFiles(f.rt);  // as the end of the run does
        EXPECT_EQ(f.Contents("new.txt"), c.file) << c.what;
    }
}

// File names are found whatever their case, as the LINES.TXT lookup shows. Reading or measuring a
// file by name must include what the program has written through a number it still holds open:
// 'ab' with CR LF counts 4 before any FCLOSE. Four open files use up the slots, after which FOPEN
// and FCREATE both return -1 instead of raising an error.
TEST(FileFunctions, NamesSizesAndTheirFailures) {
    RunCases({
        {"FILESIZE, -1 for a file that is not there",
         "?? FILESIZE('lines.txt'), FILESIZE('LINES.TXT'), FILESIZE('none'), FERROR()",
         "8:15|8:15|8:-1|5:2"},
        {"MEMOREAD takes 2046 bytes", "?? LEN(MEMOREAD('most.txt'))", "5:2046"},
        {"MEMOREAD of 2047 bytes is too long", "x = MEMOREAD('long.txt')", "", 124},
        {"MEMOWRIT into a directory that is not there", "?? MEMOWRIT('nodir/x.txt', 'a'), FERROR()",
         "6:.F.|5:2"},
        {"a file held open is read by name as the program wrote it",
         "h = FCREATE('new.txt')\nFPUTS('ab', h)\n?? FILESIZE('new.txt'), MEMOREAD('new.txt')",
         "8:4|9:ab\r\n"},
        {"FILESEC gives its argument", "?? FILESEC(7), FILESEC('x')", "5:7|9:x"},
        {"all slots taken: -1, too many open files",
         "FOPEN('lines.txt')\nFOPEN('lines.txt')\nFOPEN('lines.txt')\nFOPEN('lines.txt')\n"
         "?? FOPEN('lines.txt'), FERROR(), FCREATE('new.txt')",
         "5:-1|5:4|5:-1"},
    });
}

// The numbers separate the causes: 38 for a file number that is not open, 93 for a variable that
// is too short or not a text, 110 for a name that does not exist. With four slots the valid
// numbers are 0 to 3, so 4 is the first one past them. FREAD needs a variable to fill, hence a
// literal gives 93.
TEST(FileFunctions, BadArgumentsRaiseTheirErrors) {
    RunCases({
        {"FCLOSE(-1)", "FCLOSE(-1)", "", 38},
        {"a number past the slots", "FCLOSE(4)", "", 38},
        {"a closed number", "h = FOPEN('lines.txt')\nFCLOSE(h)\nx = FREADSTR(h, 1)", "", 38},
        {"FGETS on no file", "b = SPACE(5)\nx = FGETS(b, 5, 2)", "", 38},
        {"FSEEK on no file", "x = FSEEK(1, 0)", "", 38},
        {"FREAD into a variable too short",
         "h = FOPEN('lines.txt')\nb = SPACE(2)\nx = FREAD(h, b, 3)", "", 93},
        {"FREAD into a number", "h = FOPEN('lines.txt')\nb = 5\nx = FREAD(h, b, 1)", "", 93},
        {"FREAD into a value", "h = FOPEN('lines.txt')\nx = FREAD(h, 'abc', 1)", "", 93},
        {"FREAD into nothing", "h = FOPEN('lines.txt')\nx = FREAD(h, nothing, 1)", "", 110},
        {"FGETS into a variable shorter than the maximum",
         "h = FOPEN('lines.txt')\nb = SPACE(4)\nx = FGETS(b, 5, h)", "", 93},
        {"FWRITE of a number", "h = FCREATE('new.txt')\nv = 1\nx = FWRITE(h, v, 1)", "", 93},
        {"FWRITE of nothing", "h = FCREATE('new.txt')\nx = FWRITE(h, nothing, 1)", "", 110},
    });
}

// The length check must come before the read. The program seeks to 5 and then fails with 93; the
// next program, using file number 0 directly, still reads "two" from that place. It also shows
// that the file stays open from one run to the next, even after an error.
TEST(FileFunctions, ABadCallLeavesTheFileAsItWas) {
    FilesFixture f;
    EXPECT_EQ(
        f.RunSource("h = FOPEN('lines.txt')\nx = FSEEK(h, 5)\nb = SPACE(2)\nx = FREAD(h, b, 3)"),
        93);
    EXPECT_EQ(f.RunSource("b = SPACE(3)\n?? FREAD(0, b, 3), b"), 0);
    EXPECT_EQ(f.Said(), "5:3|9:two");
    EXPECT_EQ(f.Contents("lines.txt"), "one\r\ntwo\r\nthree");
}

// Tables and program files draw on the same slots, but a program may not use a table's slot as a
// file number. The table takes slot 0, so FCLOSE(0) and FPUTS to 0 raise 38, the slot stays open,
// and the next FOPEN gets 1.
TEST(FileFunctions, TheSlotsOfTablesAreNoFileNumbers) {
    FilesFixture f;
    int table = f.slots.Open("lines.txt", data::Access::ReadWrite);
    // The programs below use the literal 0, so the test has no meaning if the table landed
    // elsewhere.
    ASSERT_EQ(table, 0);
    EXPECT_EQ(f.RunSource("x = FCLOSE(0)"), 38);
    EXPECT_EQ(f.RunSource("x = FPUTS('x', 0)"), 38);
    EXPECT_TRUE(f.slots.IsOpen(table));
    EXPECT_EQ(f.RunSource("?? FOPEN('lines.txt')"), 0);
    EXPECT_EQ(f.Said(), "5:1");
}

// Rows that were not assigned hold .F., which is why untouched ones print 6:.F. and ASCAN for .F.
// finds row 1. AGETSTR stops at such a row, so the 'w' after it is not joined. Three texts of 1000
// characters with two separators would make 3002; the result is cut to 2046 and ends in a
// semicolon.
TEST(ArrayFunctions, FillCopyScanJoin) {
    RunCases({
        {"AFILL fills every row with a Numeric", "DECLARE a[10]\n?? AFILL(a, 5), a[1] + a[10]",
         "5:10|8:10.00"},
        {"AFILL from a start for a count",
         "DECLARE a[5]\nAFILL(a, 'x', 2, 3)\n?? a[1], a[2], a[4], a[5]", "6:.F.|9:x|9:x|6:.F."},
        {"AFILL of a date and a logical",
         "DECLARE a[2]\nAFILL(a, CTOD('01/02/03'), 2)\nAFILL(a, .T., 1, 1)\n?? a[1], YEAR(a[2])",
         "6:.T.|5:1903"},
        {"ACOPY copies type and value",
         "DECLARE s[3], t[4]\ns[1] = 'a'\ns[2] = 2.5\ns[3] = .T.\n?? ACOPY(s, t), t[1], t[2], "
         "t[3], t[4]",
         "5:3|9:a|8:2.50|6:.T.|6:.F."},
        {"ACOPY from a start to a target start",
         "DECLARE s[3], t[4]\nAFILL(s, 'z')\ns[3] = 'q'\n?? ACOPY(s, t, 2, 2, 3), t[2], t[3], t[4]",
         "5:2|6:.F.|9:z|9:q"},
        {"ASCAN finds the first match from a start",
         "DECLARE a[3]\na[1] = 'a'\na[2] = 'b'\na[3] = 'c'\n?? ASCAN(a, 'b', 2), ASCAN(a, 'z'), "
         "ASCAN(a, 'b', 3), ASCAN(a, 'a', 1, 0), ASCAN(a, 'c', 4)",
         "5:2|5:0|5:0|5:0|5:0"},
        {"ASCAN compares texts as = does",
         "DECLARE a[2]\na[2] = 'abc'\n?? ASCAN(a, 'ab')\nSET EXACT ON\n?? ASCAN(a, 'ab')",
         "5:2|5:0"},
        {"ASCAN: numbers of both kinds, not other types",
         "DECLARE a[4]\na[2] = '5'\na[3] = 5\nAFILL(a, 7, 4)\n?? ASCAN(a, 5), ASCAN(a, 7), "
         "ASCAN(a, 5.5), ASCAN(a, .F.)",
         "5:3|5:4|5:3|5:1"},
        {"AGETSTR joins the texts up to the first other type",
         "DECLARE a[4]\na[1] = 'x'\na[2] = 'yz'\na[4] = 'w'\n?? AGETSTR(a)", "9:x;yz"},
        {"AGETSTR cuts a long result with a final ;",
         "DECLARE a[3]\nAFILL(a, REPLICATE('m', 1000))\n?? LEN(AGETSTR(a)), RIGHT(AGETSTR(a), 2)",
         "5:2046|9:m;"},
    });
}

// Error 131 means the rows asked for do not fit, 132 that the argument is no array, 94 that source
// and target are the same. The last row needed is start + count - 1: AFILL from 3 for 9 needs row
// 11 of 10. ASCAN may start one past the end, where it returns 0, so with three rows 4 is accepted
// and 5 is not.
TEST(ArrayFunctions, BadArgumentsRaiseTheirErrors) {
    RunCases({
        {"AFILL past the rows", "DECLARE a[10]\nx = AFILL(a, 'x', 3, 9)", "", 131},
        {"AFILL from 0", "DECLARE a[3]\nx = AFILL(a, 1, 0)", "", 131},
        {"AFILL of two dimensions", "DECLARE a[2, 2]\nx = AFILL(a, 1)", "", 131},
        {"AFILL of no array", "v = 1\nx = AFILL(v, 1)", "", 132},
        {"ACOPY into itself", "DECLARE a[3]\nx = ACOPY(a, a)", "", 94},
        {"ACOPY of no array", "DECLARE a[3]\nv = 1\nx = ACOPY(a, v)", "", 132},
        {"ACOPY past the target", "DECLARE s[3], t[2]\nx = ACOPY(s, t)", "", 131},
        {"ACOPY past the source", "DECLARE s[3], t[5]\nx = ACOPY(s, t, 2, 3)", "", 131},
        {"ACOPY to a target start past it", "DECLARE s[3], t[5]\nx = ACOPY(s, t, 1, 2, 5)", "",
         131},
        {"ASCAN from past the rows", "DECLARE a[3]\nx = ASCAN(a, 1, 5)", "", 131},
        {"ASCAN for more than the rows", "DECLARE a[3]\nx = ASCAN(a, 1, 2, 3)", "", 131},
        {"ASCAN of no array", "x = ASCAN(nothing, 1)", "", 132},
        {"AGETSTR of no array", "x = AGETSTR('a')", "", 132},
    });
}

// Rows 2 and 3 lie inside the array, yet they stay .F. too, so the range has to be checked before
// the first row is filled. PUBLIC keeps the array for the second program, which looks at it.
TEST(ArrayFunctions, ARangeErrorChangesNothing) {
    FilesFixture f;
    EXPECT_EQ(f.RunSource("PUBLIC a\nDECLARE a[3]\nx = AFILL(a, 9, 2, 5)"), 131);
    EXPECT_EQ(f.RunSource("?? a[1], a[2], a[3]"), 0);
    EXPECT_EQ(f.Said(), "6:.F.|6:.F.|6:.F.");
}

TEST(ArrayFunctions, AValueOfAnotherTypeIs76) {
    for (uint16_t code : {188, 189}) {  // AFILL, ASCAN
        FilesFixture f;
        // Without the array the calls would fail for a different reason, so the test stops here if
        // it cannot be declared.
        ASSERT_EQ(f.RunSource("DECLARE a[2]"), 0);
        EXPECT_EQ(ErrorOf(f,
                          [&] {
                              // The values are pushed straight onto the runtime and the routine is
                              // called by its number, with no source text in between, so that a
                              // memo value can be handed over.
                              PushVarNameRef(f.rt, "A");
                              PushMemo(f.rt, "memo text");
                              PushInteger(f.rt, 2);
                              CallBuiltin(f.rt, code);
                          }),
                  76)
            << code;
    }
}

// With an array, ADIR returns the number of names stored plus one if names are left over: four
// matches and two rows give 3. With six rows it returns 4 and leaves row 5 as it was. The names
// come in alphabetical order, and the pattern ignores case.
TEST(ArrayFunctions, DirectoryNames) {
    RunCases({
        {"ADIR counts the matches",
         "?? ADIR('*.txt'), ADIR('*.TXT'), ADIR('l*.txt'), ADIR('*.none')", "5:4|5:4|5:2|5:0"},
        {"the names go into the rows, one more when a name is left over",
         "DECLARE n[2]\n?? ADIR('*.txt', n), n[1], n[2]", "5:3|9:eof.txt|9:lines.txt"},
        {"an array with room for all", "DECLARE n[6]\n?? ADIR('*.txt', n), n[4], n[5]",
         "5:4|9:most.txt|6:.F."},
    });
}

// The comparison 'abc' = 'ab' makes SET EXACT visible: false when it is on, true when it is off. A
// variable of 112 characters takes the whole snapshot, so PUTSYSENV brings EXACT back on and the
// comparison gives .F. With 20 characters both calls return .F. and EXACT stays off, giving .T.
TEST(EnvironmentFunctions, QueriesAndTheSettingsSnapshot) {
    RunCases({
        {"the fixed texts", "?? VERSION(), OS()", "9:Velmar/Windows Net V1.7c|9:Windows"},
        {"GETENV upper-cases the name; an unknown one is empty",
         "?? GETENV('vel_test_value'), GETENV('VEL_NOT_SET_ANYWHERE') == ''", "9:abc|6:.T."},
        {"the directories end in a separator",
         "?? RIGHT(CURDIR(), 1), CURDIR() == CURRENTDIR('C'), WORKDIR() == CURDIR()",
         "9:/|6:.T.|6:.T."},
        {"disk and memory", "?? DISKSPACE() > 0, DISKSPACE('c') > 0, DISKSPACE('Q'), MEMORY() > 0",
         "6:.T.|6:.T.|8:0|6:.T."},
        {"no GET is active", "?? GETVAR(1) == ''", "6:.T."},
        {"ESC: <n> is a byte; the empty text sends nothing",
         "?? ESC('<27>E'), ESC(''), ESC('<300>')", "6:.T.|6:.F.|6:.T."},
        {"ESC of more than 200 characters", "x = ESC(SPACE(201))", "", 124},
        {"a whole snapshot returns .T. and puts the settings back",
         "s = SPACE(112)\nSET EXACT ON\n?? GETSYSENV(s)\nSET EXACT OFF\n?? PUTSYSENV(s), 'abc' = "
         "'ab'",
         "6:.T.|6:.T.|6:.F."},
        {"a short variable takes what fits and returns .F.",
         "s = SPACE(20)\nSET EXACT ON\n?? GETSYSENV(s)\nSET EXACT OFF\n?? PUTSYSENV(s), 'abc' = "
         "'ab'",
         "6:.F.|6:.F.|6:.T."},
        {"the snapshot is a Character variable", "s = 5\nx = GETSYSENV(s)", "", 111},
        {"not a value either", "x = PUTSYSENV('abc')", "", 111},
    });
}

// The fixture's host supplies the answers and records the text of the boxes. CONFIRM turns 1 into
// .T. and 0 into .F., while WARNING returns a number. MESSAGE joins its lines with a blank and a
// line feed, and for WARNING the record holds the message 'M', not the title 'T'.
TEST(EnvironmentFunctions, MessageBoxes) {
    FilesFixture f;
    f.host.answers = {1, 0, 1};
    EXPECT_EQ(f.RunSource("?? CONFIRM('Sure?'), CONFIRM('Again?'), MESSAGE('one', 'two'), "
                          "WARNING('T', 'M', 128 + 2)"),
              0);
    EXPECT_EQ(f.Said(), "6:.T.|6:.F.|6:.F.|5:1");
    // Fatal, because the next checks index boxes 2 and 3, which would be out of range in a shorter
    // list.
    ASSERT_EQ(f.host.boxes.size(), 4u);
    EXPECT_EQ(f.host.boxes[2], "one \ntwo");
    EXPECT_EQ(f.host.boxes[3], "M");
}

}  // namespace
}  // namespace vel::test

namespace vel::test {
namespace {

TEST(RunStatement, CommandsRunThroughTheShellAndWait) {
    struct RunCase {
        const char* what;
        std::string source;
        std::string said;
        std::vector<std::string> boxes;
    };
    // These rows start real shell commands. The sleep shows that the program waits, since reading
    // o.txt at once would miss the text. In this language && opens a comment, so it does not reach
    // the shell and commands are chained with a semicolon instead. An exit status such as 3 passes
    // silently, but a command that is not found or cannot be run produces a box with error 2 or 5,
    // and the program goes on. The redirection of stderr keeps the shell's own complaint out of
    // the test output.
    const RunCase cases[] = {
        {"the output of a command, as written",
         "RUN echo one > o.txt\n?? MEMOREAD('o.txt')",
         "9:one\n",
         {}},
        {"! is RUN; the command has ended before the next statement",
         "! sleep 0.2; printf two > o.txt\n?? MEMOREAD('o.txt')",
         "9:two",
         {}},
        {"an exit status is no failure", "RUN exit 3\n! false\n?? 'on'", "9:on", {}},
        {"the command sees what the program wrote to a file it holds open",
         "h = FCREATE('w.txt')\nFPUTS('seen', h)\nRUN cp w.txt o.txt\n?? MEMOREAD('o.txt')",
         "9:seen\r\n",
         {}},
        {"a macro in the command gives its variable's text",
         "f = 'o.txt'\nRUN printf '%s' 3 > &f\n?? MEMOREAD('o.txt')",
         "9:3",
         {}},
        {"a command that is one expression",
         "c = 'printf x'\nRUN (c + ' > o.txt')\n?? MEMOREAD('o.txt')",
         "9:x",
         {}},
        {"WRUN: a program and its arguments",
         "WRUN printf 'a b' > o.txt\n?? MEMOREAD('o.txt')",
         "9:a b",
         {}},
        {"leading blanks go; a && comment is no part of it",
         "RUN    printf y > o.txt && a comment\n?? MEMOREAD('o.txt')",
         "9:y",
         {}},
        {"a command that is not there is shown, not raised",
         "RUN no_such_command_anywhere 2> /dev/null\n?? 'on'",
         "9:on",
         {"Could not run 'no_such_command_anywhere 2> /dev/null', error 2 \n "}},
        {"nor one that cannot run",
         "MEMOWRIT('plain.txt', 'x')\nRUN ./plain.txt 2> /dev/null\n?? 'on'",
         "9:on",
         {"Could not run './plain.txt 2> /dev/null', error 5 \n "}},
    };
    for (const RunCase& c : cases) {
        // A new fixture for each row starts with an empty slot table and its own record of boxes.
        FilesFixture f;
        EXPECT_EQ(f.RunSource(c.source), 0) << c.what;
        EXPECT_EQ(f.Said(), c.said) << c.what;
        // Compared for each row, so an empty list also asserts that the command brought up no box.
        EXPECT_EQ(f.host.boxes, c.boxes) << c.what;
    }
}

}  // namespace
}  // namespace vel::test
