// velc as a program: exit status, diagnostics on stderr, the output file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vel {
namespace {

namespace fs = std::filesystem;

class VelcCli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velc_cli_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(dir_ / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs velc in the test directory; returns its exit status, stdout and stderr in files.
    int Velc(const std::string& args) {
        std::string cmd =
            "cd '" + dir_.string() + "' && '" VELC_PATH "' " + args + " >stdout.txt 2>stderr.txt";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool Exists(const std::string& name) { return fs::exists(dir_ / name); }

    fs::path dir_;
};

TEST_F(VelcCli, CompilesToTheFirstSourcesNameAndLists) {
    Write("main.prg", "x = 1\nDO WHILE x < 3\n  ? x\n  x = x + 1\nENDDO\n");
    Write("more.prg", "QUIT\n");
    ASSERT_EQ(Velc("main.prg more.prg"), 0) << Read("stderr.txt");
    EXPECT_EQ(Read("stderr.txt"), "");
    ASSERT_TRUE(Exists("main.VLO"));
    ASSERT_EQ(Velc("--list main.VLO"), 0) << Read("stderr.txt");
    std::string listing = Read("stdout.txt");
    for (const char* name :
         {"magic       0xFC18", "\"MAIN\"", "\"MORE\"", "PROCNAME", "LINE 2", "PUSHVAR 0 (X)",
          "NLT", "JUMPF", "NEWLINE", "SAY", "ASSIGN", "JUMP", "QUIT", "END OF PROGRAM"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
}

TEST_F(VelcCli, OutputOption) {
    Write("a.prg", "? 1\n");
    ASSERT_EQ(Velc("a.prg -o out/APP.VLO"), 1);  // the directory does not exist
    EXPECT_NE(Read("stderr.txt").find("cannot write out/APP.VLO"), std::string::npos);
    ASSERT_EQ(Velc("-o APP.VLO a.prg"), 0) << Read("stderr.txt");
    EXPECT_TRUE(Exists("APP.VLO"));
    EXPECT_FALSE(Exists("a.VLO"));
}

TEST_F(VelcCli, ErrorsWriteNoFile) {
    Write("good.prg", "? 1\n");
    Write("bad.prg", "IF x\n? 1 +\nENDDO\n");
    EXPECT_EQ(Velc("good.prg bad.prg"), 1);
    EXPECT_EQ(Read("stderr.txt"),
              // An error shows its source line with a caret under the column.
              "bad.prg:1:1: IF without ENDIF\n"
              "    IF x\n"
              "    ^\n"
              "bad.prg:2:6: incomplete expression\n"
              "    ? 1 +\n"
              "         ^\n"
              "bad.prg:3:1: ENDDO without DO WHILE\n"
              "    ENDDO\n"
              "    ^\n");
    EXPECT_FALSE(Exists("good.VLO"));
    EXPECT_EQ(Velc("missing.prg"), 1);
    EXPECT_NE(Read("stderr.txt").find("missing.prg"), std::string::npos);
    EXPECT_FALSE(Exists("missing.VLO"));
}

TEST_F(VelcCli, TypeMismatchesAreDiagnosticsWithLineAndColumn) {
    // Function results are typed by their descriptors; a macro's type is open.
    Write("types.prg", "n = &m + 1\nx = LEN('a') + 'b'\nIF &c .AND. 1\nENDIF\n");
    EXPECT_EQ(Velc("types.prg"), 1);
    EXPECT_EQ(Read("stderr.txt"),
              "types.prg:2:16: type mismatch: Numeric + Character\n"
              "    x = LEN('a') + 'b'\n"
              "                   ^\n"
              "types.prg:3:13: type mismatch: Numeric where Logical is needed\n"
              "    IF &c .AND. 1\n"
              "                ^\n");
    EXPECT_FALSE(Exists("types.VLO"));
}

TEST_F(VelcCli, Utf8SourcesAreStoredAsCp1252) {
    Write("u.prg",
          "? \"Gr\xC3\xBC\xC3\x9F"
          "e \xE2\x82\xAC\"\n");
    ASSERT_EQ(Velc("u.prg"), 0) << Read("stderr.txt");
    EXPECT_NE(Read("u.VLO").find("Gr\xFC\xDF"
                                 "e \x80"),
              std::string::npos);
    Write("v.prg", "? 1\n? \"\xE2\x88\x91\"\n");  // U+2211 has no 1252 form
    EXPECT_EQ(Velc("v.prg"), 1);
    EXPECT_EQ(Read("stderr.txt"),
              "v.prg:2:4: character has no code page 1252 form\n"
              "    ? \"\u2211\"\n"
              "       ^\n");
}

TEST_F(VelcCli, FollowsTheProgramIntoTheFilesOfItsDirectory) {
    Write("main.prg", "DO Sub\nSET PROCEDURE TO lib\n? Calc(1), Other(2)\n");
    // Back to the main file: not read again, its top-level code runs as a procedure.
    Write("SUB.Prg", "? 'sub'\nDO main\n");
    Write("LIB.PRG", "FUNCTION Other\nPARAMETERS p\nRETURN p\n");
    Write("calc.prg", "PARAMETERS n\nx = Other(n) +\nRETURN n\n");
    EXPECT_EQ(Velc("main.prg"), 1);
    // Diagnostics name the file they are in.
    EXPECT_EQ(Read("stderr.txt"),
              "calc.prg:2:15: incomplete expression\n"
              "    x = Other(n) +\n"
              "                  ^\n");
    Write("calc.prg", "PARAMETERS n\nRETURN n\n");
    ASSERT_EQ(Velc("main.prg"), 0) << Read("stderr.txt");
    ASSERT_EQ(Velc("--list main.VLO"), 0);
    std::string listing = Read("stdout.txt");
    for (const char* name : {"\"SUB\"", "\"LIB\"", "\"OTHER\"", "\"CALC\"", "MAIN        entry"})
        EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;

    // A DO of the main file's name means the procedure of that name when the
    // program has one.
    Write("p.prg", "DO p\nPROCEDURE p\n? 1\n");
    EXPECT_EQ(Velc("p.prg"), 0) << Read("stderr.txt");

    // A file given on the command line that the program runs with DO is a
    // procedure too, not more top-level code after the first file's.
    Write("top.prg", "DO part\n? 'top'\n");
    Write("PART.PRG", "? 'part'\n");
    ASSERT_EQ(Velc("top.prg PART.PRG"), 0) << Read("stderr.txt");
    EXPECT_EQ(Read("stderr.txt"), "");
    ASSERT_EQ(Velc("--list top.VLO"), 0);
    EXPECT_NE(Read("stdout.txt").find("PART        entry"), std::string::npos)
        << Read("stdout.txt");

    // Without following, DO and SET PROCEDURE leave the other files alone.
    Write("main.prg", "DO Sub\nSET PROCEDURE TO lib\n");
    ASSERT_EQ(Velc("--no-follow main.prg"), 0);
    std::string err = Read("stderr.txt");
    for (const char* text :
         {"main.prg:1:4: warning: DO SUB: no such procedure in this program; SUB.VLO will be run",
          "main.prg:2:1: warning: SET PROCEDURE has no effect"})
        EXPECT_NE(err.find(text), std::string::npos) << text << "\n" << err;
}

TEST_F(VelcCli, DosCodePages) {
    // Texts keep their CP437 bytes (for the OEM font), names become 1252; a
    // file the program reaches is read in the same code page.
    Write("box.prg", "m\x81ll = \"\xC9\xCD\xBB\"\nDO sub\n");
    Write("SUB.PRG",
          "? \"\xBA Gr\x81\xE1"
          "e \xBA\"\n");
    ASSERT_EQ(Velc("--codepage 437 box.prg"), 0) << Read("stderr.txt");
    std::string image = Read("box.VLO");
    for (std::string_view bytes : {"\xC9\xCD\xBB",
                                   "\xBA Gr\x81\xE1"
                                   "e \xBA",
                                   "M\xDC"
                                   "LL"})
        EXPECT_NE(image.find(bytes), std::string::npos) << bytes;
    // Diagnostics and the source lines they show are UTF-8 whatever the code
    // page; soft line breaks do not show and the caret counts characters.
    Write("bad.prg", "? 1 \"\xCD\xCD\"\n? m\x81ll(1) +\x8D\n 2\n");
    EXPECT_EQ(Velc("--no-follow --codepage 437 bad.prg"), 1);
    EXPECT_EQ(Read("stderr.txt"),
              "bad.prg:1:5: unexpected '\"\u2550\u2550\"'\n"
              "    ? 1 \"\u2550\u2550\"\n"
              "        ^\n"
              "bad.prg:2:3: unknown function M\u00DCLL\n"
              "    ? m\u00FCll(1) +\n"
              "      ^\n");
    EXPECT_EQ(Velc("--codepage 1251 box.prg"), 2);
    EXPECT_EQ(Read("stderr.txt"),
              "velc: unknown code page '1251' (use 437, 850, 860, 1252 or utf-8)\n");
}

TEST_F(VelcCli, HelpAndBadUse) {
    EXPECT_EQ(Velc("--help"), 0);
    EXPECT_NE(Read("stdout.txt").find("--list"), std::string::npos);
    EXPECT_EQ(Velc(""), 2);
    Write("junk.VLO", "not an overlay");
    EXPECT_EQ(Velc("--list junk.VLO"), 1);
}

TEST_F(VelcCli, LenientTurnsUnclosedStructuresIntoWarnings) {
    Write("old.prg", "IF .T.\n  ? 1\n");
    EXPECT_EQ(Velc("old.prg"), 1);
    EXPECT_EQ(Read("stderr.txt"), "old.prg:1:1: IF without ENDIF\n    IF .T.\n    ^\n");
    EXPECT_FALSE(Exists("old.VLO"));
    ASSERT_EQ(Velc("--lenient old.prg"), 0);
    EXPECT_EQ(Read("stderr.txt"),
              "old.prg:1:1: warning: IF without ENDIF, closed at the end of the procedure\n");
    EXPECT_TRUE(Exists("old.VLO"));
}

}  // namespace
}  // namespace vel
