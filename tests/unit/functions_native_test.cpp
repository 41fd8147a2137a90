// Native calls (the DLL functions and the external routines EXTERNAL
// declares) against a shared library the test suite builds and against
// libc; the stand-ins of the Windows system routines; the binary buffers and
// the software interrupts. Programs are compiled by velc and run in process.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "compiler/compiler.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

const std::string kLib = VEL_NATIVE_TESTLIB;

// Each case runs in a fresh runtime with `lib` naming the test library.
void RunCases(std::initializer_list<SourceCase> cases) {
    // The assignment ends in a newline, so it stands as a statement of its own before the case's
    // text, and the cases can pass lib as an ordinary variable.
    RunSourceCases(cases, "lib = \"" + kLib + "\"\n");
}

// --- Ad hoc calls ----------------------------------------------------------------------

TEST(NativeCalls, ArgumentFormsAndResultKinds) {
    // The last two arguments name the routine and the library, and those before them are passed on
    // to the routine. vt_big shows the two result widths: 100000 is 65536 + 34464, and 34464 read
    // as a signed 16-bit number is 34464 - 65536 = -31072. Two cases subtract the day number of
    // the same date, so their expected values do not depend on where day counting starts.
    RunCases({
        {"Integer words in, the 16-bit result", "?? DLLINTEGER(2, 3, 'vt_add_words', lib)", "5:5"},
        {"a Logical is a word",
         "?? DLLINTEGER(.T., 'vt_logical', lib), DLLLONG(.F., 'vt_logical', lib)", "5:7|8:3"},
        {"a Date is its day number",
         "?? DLLLONG({01/01/2000}, 3, 'vt_day_plus', lib) - DLLLONG({01/01/2000}, 0, "
         "'vt_day_plus', lib)",
         "8:3"},
        {"a Numeric is a double, and DLLDOUBLE takes one back",
         "?? DLLDOUBLE(1.25, 4, 'vt_scale', lib), DLLDOUBLE(0.5, 3, 'vt_scale', lib)",
         "8:5|8:1.50"},
        {"a text goes as a copy the routine may change",
         "s = 'abc'\n?? DLLSTRING(s, 'vt_upper', lib), s", "9:ABC|9:abc"},
        {"a null text is Null; a constant text is copied",
         "?? DLLSTRING('vt_null', lib), DLLSTRING('vt_constant', lib)",
         "9:Null|9:from the library"},
        {"the Integer result is the low half, the long one whole",
         "?? DLLINTEGER('vt_big', lib), DLLLONG('vt_big', lib), DLLLONG('vt_negative', lib)",
         "5:-31072|8:100000|8:-5"},
        {"twenty arguments",
         "?? DLLLONG(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20, 'vt_sum20', lib)",
         "8:210"},
        {"mixed forms in one call",
         "?? DLLDOUBLE(2, 0.5, 'abcd', {01/02/1990}, 'vt_mixed', lib) - "
         "DLLLONG({01/02/1990}, 0, 'vt_day_plus', lib)",
         "8:6.50"},
    });
}

TEST(NativeCalls, ReferencesReachTheVariable) {
    // With @ the routine works on the variable itself, unlike the copy a plain text gets. The 6
    // letters of "filled" leave 4 of the 10 blanks standing. In the 3-byte variable only "fil"
    // arrives and LEN stays 3, so a fill neither grows nor shortens the variable.
    RunCases({
        {"a Character variable is filled in place, within its length",
         "b = SPACE(10)\n?? DLLINTEGER(@b, 10, 'vt_fill', lib), b", "5:6|9:filled    "},
        {"a short variable keeps its length",
         "b = SPACE(3)\n?? DLLINTEGER(@b, 3, 'vt_fill', lib), b, LEN(b)", "5:3|9:fil|5:3"},
        {"a Numeric variable's value", "n = 1.5\n?? DLLINTEGER(@n, 'vt_bump_double', lib), n",
         "5:1|8:2.50"},
        {"an Integer variable's value", "i = 41\n?? DLLINTEGER(@i, 'vt_bump_word', lib), i",
         "5:1|5:42"},
    });
}

TEST(NativeCalls, TheCLibrary) {
    ExecFixture f;
    EXPECT_EQ(f.RunSource("?? DLLLONG('hello', 'strlen', 'libc.so.6'), DLLLONG('getpid', "
                          "'libc.so.6'), DLLDOUBLE(2.25, 'sqrt', 'libm.so.6')"),
              0);
    // The program runs inside the test process, so the routine and the test must see the same
    // process number. It is read at run time because it differs from run to run.
    EXPECT_EQ(f.Said(), "8:5|8:" + std::to_string(getpid()) + "|8:1.50");
}

TEST(NativeCalls, FailuresCallNothing) {
    // Two errors are kept apart: 75 for an argument that has no native form, 79 for a library or
    // routine that cannot be found. The second group includes a number in place of the routine's
    // name and an empty library name, which must not fall back to symbols already in the process,
    // although strlen is surely among them.
    RunCases({
        {"an array argument is 75", "DECLARE a[2]\n?? DLLINTEGER(@a, 'vt_add_words', lib)", "", 75},
        {"a library that does not load is 79", "?? DLLINTEGER('x', 'NOSUCHLIB.DLL')", "", 79},
        {"a routine the library lacks is 79", "?? DLLINTEGER('no_such_routine', lib)", "", 79},
        {"an ordinal is 79", "?? DLLINTEGER(12, lib)", "", 79},
        {"an empty library name loads nothing", "?? DLLINTEGER('strlen', '')", "", 79},
    });
}

// The test holds the library open, so that its call counter outlives the
// runtime's loads.
TEST(NativeCalls, AnArgumentWithoutANativeFormCallsNothing) {
    void* lib = dlopen(kLib.c_str(), RTLD_NOW);
    ASSERT_TRUE(lib);
    auto calls = reinterpret_cast<int (*)()>(dlsym(lib, "vt_calls"));
    ASSERT_TRUE(calls);
    // Only differences from this value are tested, because other calls in the same process may
    // already have moved the counter.
    int before = calls();
    ExecFixture f;
    EXPECT_EQ(f.RunSource("lib = \"" + kLib +
                          "\"\nDECLARE a[2]\n?? DLLINTEGER(1, @a, 'vt_add_words', lib)"),
              75);
    // The array is the second argument, so the error arises after a first argument that is valid.
    // The unchanged counter shows that no call is made with half a list.
    EXPECT_EQ(calls(), before);
    EXPECT_EQ(f.RunSource("lib = \"" + kLib + "\"\n?? DLLINTEGER(1, 2, 'vt_add_words', lib)"), 0);
    // This is the counterpart that gives the check above its meaning: a good call moves the
    // counter by exactly one, so the handle held here and the runtime's own load share one copy of
    // the library.
    EXPECT_EQ(calls(), before + 1);
    dlclose(lib);
}

TEST(NativeCalls, LibraryNamesMapThroughTheConfiguration) {
    ExecFixture f;
    // The key is upper case with its extension. The program asks once in lower case and once
    // without ".DLL", and both must find this entry.
    f.rt.libraryMap = {{"MYLIB.DLL", kLib}};
    EXPECT_EQ(f.RunSource("?? DLLINTEGER(1, 2, 'vt_add_words', 'mylib.dll'), "
                          "DLLINTEGER(1, 3, 'vt_add_words', 'MYLIB')"),
              0);
    EXPECT_EQ(f.Said(), "5:3|5:4");
}

TEST(NativeCalls, ObjectsAreNotLoadedWhenSwitchedOff) {
    ExecFixture f;
    f.rt.nativeLibraries = false;
    EXPECT_EQ(f.RunSource("?? DLLLONG('abc', 'strlen', 'libc.so.6')"), 79);
    // The stand-ins still answer.
    EXPECT_EQ(f.RunSource("?? DLLLONG('abc', 'lstrlen', 'KERNEL')"), 0);
}

// --- External routines -------------------------------------------------------------------

TEST(ExternalRoutines, DeclaredRoutinesAreCalledByNumber) {
    // AS chooses the result kind, and strlen, declared without it, comes back as Numeric. The
    // library name works with and without quotes. vt_convention returns 1 or 2 depending on which
    // of two exported names was bound, which makes the lookup order of CDECL and PASCAL visible. A
    // missing routine is 145 here, where the DLL functions give 79, while a library that does not
    // load is 79 in both.
    RunCases({
        {"forms and kinds as the DLL functions",
         "EXTERNAL vt_add_words(a, b) AS INTEGER FROM " + kLib +
             "\nEXTERNAL vt_scale(x, k) AS NUMERIC FROM '" + kLib +
             "'\nEXTERNAL vt_upper(s) AS CHAR FROM " + kLib +
             "\nEXTERNAL strlen(s) FROM libc.so.6\n"
             "?? vt_add_words(20, 22), vt_scale(1.5, 2), vt_upper('xy'), strlen('four')",
         "5:42|8:3|9:XY|8:4"},
        {"a call may come before the declaration; a reference fills the variable",
         "b = SPACE(6)\n?? vt_fill(@b, 6), b\nEXTERNAL vt_fill(b, n) AS INTEGER FROM " + kLib,
         "5:6|9:filled"},
        {"CDECL finds _name first, PASCAL the name as written",
         "EXTERNAL vt_convention() FROM " + kLib + " CDECL\n?? vt_convention()", "8:1"},
        {"PASCAL", "EXTERNAL vt_convention() FROM " + kLib + " PASCAL\n?? vt_convention()", "8:2"},
        {"a stand-in", "EXTERNAL GetTickCount() FROM USER.EXE PASCAL\n?? GetTickCount() > 0",
         "6:.T."},
        {"a routine the library lacks is 145",
         "EXTERNAL no_such_routine() FROM " + kLib + "\n?? no_such_routine()", "", 145},
        {"a library that does not load is 79", "EXTERNAL f() FROM NOSUCH.DLL\n?? f()", "", 79},
        {"an array argument is 75",
         "DECLARE a[2]\nEXTERNAL vt_calls(x) FROM " + kLib + "\n?? vt_calls(@a)", "", 75},
    });
}

TEST(ExternalRoutines, RecordsThatCannotBeCalled) {
    // A record of calling kind 2: the first record's kind word is patched.
    Diagnostics diags;
    Compiler compiler(diags);
    compiler.CompileFile(
        {"T.PRG", "T", SplitStatements("EXTERNAL vt_calls() FROM " + kLib + "\n?? vt_calls()")});
    std::vector<uint8_t> image = compiler.Finish();
    ASSERT_EQ(diags.Format(), "");
    // The header holds the 32-bit offset at which the external records begin, and the calling kind
    // lies 4 bytes into a record. The image is complete by now, so the changed byte reaches the
    // runtime without passing the compiler.
    uint32_t records = overlay::Get32(image.data() + overlay::kOffPoolEnd);
    image[records + 4] = 2;
    ExecFixture f;
    f.RunImage(image);
    EXPECT_EQ(f.rt.err.lastError, 145);

    // Numbers below 16384 and past the table.
    for (uint16_t number : {uint16_t(5), uint16_t(16384)}) {
        // A new fixture for each number keeps the 145 of one round from satisfying the check of
        // the next.
        ExecFixture g;
        OverlayBuilder b;
        // The statement is built from opcodes, and the image declares no external routine. Number
        // 16384, the lowest of the range, is therefore already past the end of its table, while 5
        // lies below the range.
        b.Statement({op::PushInt, 0, op::PushInt, number, op::CallExternal});
        b.End();
        g.Run(b);
        EXPECT_EQ(g.rt.err.lastError, 145) << number;
    }
}

// --- Stand-ins ---------------------------------------------------------------------------

TEST(StandIns, ProfilesInTheWindowsDirectory) {
    ExecFixture f;
    f.rt.startDirectory = f.dir.string() + "/";
    // The blanks around the first "=" and the CR at each line end are deliberate. The expected
    // length of 11 for "Deutschland" holds only if neither becomes part of the value.
    std::ofstream(f.dir / "win.ini") << "[Intl]\r\nsCountry = Deutschland\r\niDate=1\r\n[Other]\r\n"
                                        "x=y\r\n";
    EXPECT_EQ(
        f.RunSource(
            "b = SPACE(20)\n"
            "?? DLLINTEGER('intl', 'SCOUNTRY', 'none', @b, 20, 'GetProfileString', 'KERNEL')\n"
            "?? TRIM(b)\n"
            "?? DLLINTEGER('Intl', 'missing', 'none', @b, 20, 'GetProfileString', 'KERNEL')\n"
            "?? DLLINTEGER('Intl', 'iDate', 9, 'GetProfileInt', 'KERNEL'), "
            "DLLINTEGER('Intl', 'iTime', 9, 'GetProfileInt', 'KERNEL')\n"
            "s = SPACE(3)\n"
            "?? DLLINTEGER('Intl', 'sCountry', '', @s, 80, 'GetProfileString', 'KERNEL'), s\n"
            "?? DLLINTEGER('App', 'Key', 'Wert', 'app.ini', 'WritePrivateProfileString', "
            "'KERNEL')\n"
            "?? DLLINTEGER('APP', 'KEY', '', @b, 20, 'app.ini', 'GetPrivateProfileStringA', "
            "'KERNEL32.DLL'), TRIM(b)\n"
            "?? DLLINTEGER('App', 'Key', 0, 'app.ini', 'WritePrivateProfileString', "
            "'KERNEL')\n"
            "?? DLLINTEGER('App', 'Key', 'gone', @b, 20, 'app.ini', "
            "'GetPrivateProfileString', 'KERNEL'), TRIM(b)"),
        0);
    // Sections and keys match in any case. A missing key gives the default, so 'none' yields
    // length 4 and iTime yields 9. The call that claims 80 bytes for a 3-byte variable still
    // stores just "Deu" and reports 3. Writing the number 0 in place of a text removes the key,
    // which is why the last read returns "gone" and no longer "Wert".
    EXPECT_EQ(f.Said(), "5:11|9:Deutschland|5:4|5:1|5:9|5:3|9:Deu|5:1|5:4|9:Wert|5:1|5:4|9:gone");
}

TEST(StandIns, BoxesWindowsAndQueries) {
    ExecFixture f;
    // The answers are used up in order. Retry on the first box gives 4, the 0 on the yes/no box
    // gives 7, and the third box finds the list empty and gives 1.
    f.host.answers = {kAnswerRetry, 0};
    EXPECT_EQ(
        f.RunSource("?? DLLINTEGER(0, 'Weiter?', 'Frage', 2, 'MessageBox', 'USER')\n"
                    "?? DLLINTEGER(0, 'Sicher?', 'Frage', 4, 'MessageBox', 'USER')\n"
                    "?? DLLINTEGER(0, 'Info', 'Titel', 0, 'MessageBox', 'USER')\n"
                    "?? DLLINTEGER(0, 'MessageBeep', 'USER'), DLLLONG('GetVersion', 'KERNEL')\n"
                    "?? DLLINTEGER(0, 'GetSystemMetrics', 'USER'), "
                    "DLLINTEGER(1, 'GetSystemMetrics', 'USER')\n"
                    "?? DLLINTEGER('GetActiveWindow', 'USER') = HWND()"),
        0);
    // The GetVersion value is 0x06160A03: the low word holds 3 and 10 for Windows 3.10, the high
    // word 22 and 6 for DOS 6.22.
    EXPECT_EQ(f.Said(), "5:4|5:7|5:1|5:1|8:102107651|5:1024|5:768|6:.T.");
    EXPECT_EQ(f.host.boxes, (std::vector<std::string>{"Weiter?", "Sicher?", "Info"}));
    EXPECT_EQ(f.host.beeps, 1);
}

TEST(StandIns, CallsThatDoNotFit) {
    RunCases({
        {"too few arguments", "?? DLLINTEGER(0, 'MessageBox', 'USER')", "", 75},
        {"a text asked of a number", "?? DLLSTRING('GetTickCount', 'USER')", "", 75},
        {"a routine the stand-ins lack", "?? DLLINTEGER('CreateWindow', 'USER')", "", 79},
        {"a number where a text goes", "?? DLLINTEGER(5, 'lstrlen', 'KERNEL')", "", 75},
    });
}

// --- Binary buffers --------------------------------------------------------------------------

TEST(BinaryBuffers, ElementsReadAndWrittenInPlace) {
    // Elements count from 1 in units of their own size, low byte first: CHR(52) and CHR(18) give
    // 52 + 18 * 256 = 4660. Two untouched blanks read as 32 * 256 + 32 = 8224, which marks the
    // elements a write must leave alone. With .T. the old low byte moves up and the new value goes
    // below it, so 7 combined with 2 becomes 7 * 256 + 2 = 1794. The old 263 gives 1794 too, as
    // its low byte is also 7.
    RunCases({
        {"little-endian 16-bit",
         "b = CHR(52) + CHR(18) + CHR(255) + CHR(255)\n"
         "?? GETINT(b, 1), GETINT(b, 2), GETINT(@b, 1)",
         "5:4660|5:-1|5:4660"},
        {"PUTINT over a range",
         "b = SPACE(8)\n?? PUTINT(b, 5, 1, 3), GETINT(b, 1), GETINT(b, 3), "
         "GETINT(b, 4)",
         "6:.F.|5:5|5:5|5:8224"},
        {"PUTINT combines with the old low byte",
         "b = SPACE(6)\nPUTINT(b, 0, 1)\nPUTINT(b, 7, 2)\nPUTINT(b, 263, 3)\n"
         "?? PUTINT(b, 2, 1, 2, .T.), GETINT(b, 1), GETINT(b, 2)\n"
         "?? PUTINT(b, 2, 3, 3, .T.), GETINT(b, 3)",
         "6:.F.|5:2|5:1794|6:.T.|5:1794"},
        {"an end before the start writes nothing", "b = 'abcd'\n?? PUTINT(b, 0, 2, 1), b",
         "6:.F.|9:abcd"},
        {"32-bit values travel as Date values",
         "b = SPACE(8)\n?? PUTLONG(b, {01/01/2000}, 2), GETLONG(b, 2), PUTLONG(b, -70000, 1), "
         "DLLLONG(GETLONG(b, 1), 0, 'vt_day_plus', lib)",
         "6:.T.|7:01/01/00|6:.T.|8:-70000"},
        {"doubles", "b = SPACE(16)\n?? PUTNUM(b, -2.5, 2), GETNUM(b, 2), GETINT(b, 1)",
         "6:.T.|8:-2.50|5:8224"},
        {"a text value is read where no variable is given", "?? GETINT(CHR(1) + CHR(1), 1)",
         "5:257"},
    });
}

TEST(BinaryBuffers, BoundsAndArguments) {
    // An element below 1 is error 6 and one that passes the end of the text is 130. In 10 bytes,
    // 16-bit element 5 covers bytes 9 and 10 and fits, element 6 would need 11 and 12, and the
    // second double would need 9 to 16. Error 111 stands for a target that is not a Character
    // variable, 179 for a value outside 16 bits.
    RunCases({
        {"element 0", "b = SPACE(4)\n?? GETINT(b, 0)", "", 6},
        {"a negative element", "b = SPACE(4)\n?? PUTNUM(b, 1, -1)", "", 6},
        {"a double past a 10-byte text", "b = SPACE(10)\n?? GETNUM(b, 2)", "", 130},
        {"the last whole element fits", "b = SPACE(10)\n?? GETINT(b, 5) = 8224", "6:.T."},
        {"one element past it", "b = SPACE(10)\n?? GETINT(b, 6)", "", 130},
        {"a huge element number", "b = SPACE(10)\n?? GETLONG(b, 100000000)", "", 130},
        {"a missing variable", "?? GETINT(nothere, 1)", "", 2},
        {"a Numeric variable", "n = 5\n?? GETINT(n, 1)", "", 111},
        {"writing into a value", "?? PUTINT('ab', 1, 1)", "", 111},
        {"a value out of the 16 bits", "b = SPACE(4)\n?? PUTINT(b, 40000, 1)", "", 179},
    });
    // A range that passes the end is refused before anything is written.
    ExecFixture f;
    EXPECT_EQ(f.RunSource("b = 'abcd'\n?? PUTINT(b, 1, 1, 3)"), 130);
    // Elements 1 and 2 would have fitted into the 4 bytes, so "abcd" still being there shows that
    // the whole range is checked before the first write.
    EXPECT_NE(DescribeVariables(f.rt).find("B 9 4.0 abcd"), std::string::npos)
        << DescribeVariables(f.rt);
}

// --- Interrupts ---------------------------------------------------------------------------------

TEST(Interrupts, DosServices) {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // DOS reports the current directory without drive or leading separator and with backslashes,
    // so the expected text is brought into that form. Below it is cut to 63 characters, which
    // leaves one of the 64 buffer bytes for the terminator.
    std::string dos = std::string(cwd).substr(1);
    for (char& c : dos)
        if (c == '/') c = '\\';
    // Interrupt 33 is the DOS interrupt 21h, and the next argument is AX with the service in its
    // high byte: 12288 is 48 * 256, service 30h. Its answer 5638 is 22 * 256 + 6, the minor
    // version above the major. For the drive, 6400 comes back as 6402, where the low byte 2 counts
    // from A: as 0. DOS counts weekdays from Sunday as 0, hence the 1 taken from DOW.
    RunCases({
        {"no buffer selector: no interrupt", "?? NINT86(33), NINT86(33, 12288), SINT86(33)",
         "5:-1|5:-1"},
        {"a selector out of 1..3: no interrupt, the text back",
         "?? NINT86(33, 12288, 0, 0, 'x', 4), SINT86(33, 12288, 0, 0, 'x', 0)", "5:-1|9:x"},
        {"the version", "?? NINT86(33, 12288, 0, 0, '', 1)", "8:5638"},
        {"the current drive is C:", "?? NINT86(33, 6400, 0, 0, '', 2)", "8:6402"},
        {"the weekday in AL", "?? BITAND(NINT86(33, 10752, 0, 0, '', 3), 255) = DOW(DATE()) - 1",
         "6:.T."},
        {"the current directory at DS:SI", "?? SINT86(33, 18176, 0, 0, SPACE(64), 1)",
         "9:" + dos.substr(0, 63)},
        {"the directory elsewhere than SI", "?? SINT86(33, 18176, 0, 0, SPACE(64), 2)", "", 104},
        {"a service without an answer", "?? NINT86(33, 19456, 0, 0, '', 1)", "", 104},
        {"another interrupt", "?? NINT86(16, 0, 0, 0, '', 1)", "", 104},
        {"HWND without a window", "?? HWND()", "5:0"},
    });
}

}  // namespace
}  // namespace vel::test
