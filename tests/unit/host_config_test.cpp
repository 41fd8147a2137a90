// config.dat: the keyword resource, the reader's lines against it (settings
// and messages), and the settings taking effect at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include <unistd.h>

#include "exec/runtime.h"
#include "host/config.h"
#include "host/runtime_host.h"
#include "lang/set_switches.h"
#include "platform/headless.h"
#include "resources/rcdata.h"

namespace vel {
namespace {

// Messages keep the order in which the reader gave them, and the one-character mark lets a plain
// string comparison check their kind as well.
struct Read {
    StartupSettings settings;
    std::vector<std::string> messages;  // "?" before an unknown keyword, "!" before a range
};

// goOn is the answer given to every message; false stands for the user cancelling. The table can
// be replaced to try the reader with a missing or cut resource.
Read ReadText(const std::string& text, bool goOn = true,
              std::span<const uint8_t> table = RcData("CONFIGDAT")) {
    Read r;
    std::istringstream in(text);
    ReadConfigText(in, table, r.settings, [&](const ConfigMessage& m) {
        // The message is stored before the answer is returned, so the one that cancels the reading
        // is recorded too.
        r.messages.push_back((m.kind == ConfigMessageKind::UnknownKeyword ? "?" : "!") + m.text);
        return goOn;
    });
    return r;
}

// The keyword appears as the line wrote it, not in full: "MAXP 4000" is reported as MAXP.
std::string Range(const std::string& keyword, const std::string& value) {
    // The literal is broken after \xDF because the "e" that follows is a hex digit and would be
    // read into the escape.
    return "!Config.dat " + keyword + " :" + value +
           ": au\xDF"
           "erhalb des G\xFCltigkeitsbereichs";
}
std::string Unknown(const std::string& keyword) {
    return "?Unbekanntes Befehlswort " + keyword + " in Config.dat-Datei";
}

// A record is 10 bytes of keyword followed by three 16-bit numbers, low byte first: kind, lowest
// and highest value. The 40 records are 39 keywords and the zero record that ends the table.
TEST(ConfigResource, RecordsOfSixteenBytesEndedByAZeroRecord) {
    std::span<const uint8_t> t = RcData("CONFIGDAT");
    ASSERT_EQ(t.size(), 40u * kConfigRecordSize);
    EXPECT_EQ(t[39 * kConfigRecordSize], 0);
    auto record = [&](int i) { return t.subspan(size_t(i) * kConfigRecordSize, 16); };
    // FILES: kind 8, 10..99, the keyword blank-padded.
    std::span<const uint8_t> files = record(1);
    EXPECT_EQ(std::string(files.begin(), files.begin() + 10), "FILES     ");
    EXPECT_EQ(std::vector<uint8_t>(files.begin() + 10, files.end()),
              (std::vector<uint8_t>{8, 0, 10, 0, 99, 0}));
    // CONSTANTS has nine letters: NUL in the last byte; kind 5, 0..61440.
    std::span<const uint8_t> constants = record(30);
    // The explicit length of 10 keeps the NUL in the expected string; without it the string would
    // end after nine letters.
    EXPECT_EQ(std::string(constants.begin(), constants.begin() + 10),
              std::string("CONSTANTS\0", 10));
    // The bytes 0x00, 0xF0 read low byte first are 0xF000 = 61440. The number needs all 16 bits,
    // so this kind must be read unsigned.
    EXPECT_EQ(std::vector<uint8_t>(constants.begin() + 10, constants.end()),
              (std::vector<uint8_t>{5, 0, 0, 0, 0x00, 0xF0}));
    // An unknown resource name gives an empty span, which the reader has to accept as a table.
    EXPECT_TRUE(RcData("NOSUCH").empty());
}

TEST(ConfigReader, LinesGiveSettingsAndMessages) {
    using S = StartupSettings;
    // "DECIMALS 3" has 10 characters, so 70 blanks fill the line to 80 and the FILES 40 behind
    // them falls outside it.
    const std::string longTail = std::string(80 - 10, ' ');
    struct Case {
        std::string text;
        std::function<void(S&)> change;  // from the defaults
        std::vector<std::string> messages;
    };
    // Four letters are enough for a keyword, and the first match in table order wins. "DEC" is too
    // short to be a keyword and passes without a message, while "NOTE" has four letters and is
    // reported as unknown. In the DECIMALS row with 75 blanks the 4 is character 84, so the value
    // comes out empty. BORDER is a flag: 77 only turns it on, as 1. An EDITOR text of 40
    // characters is dropped without a message and the earlier one of 39 stays.
    const Case cases[] = {
        // The abbreviation rule and the separators.
        {"DECIMALS 9", [](S&) {}, {Range("DECIMALS", "9")}},
        {"DECI 4", [](S& s) { s.decimals = 4; }, {}},
        {"DEC 4", [](S&) {}, {}},
        {"FILES=40", [](S& s) { s.files = 40; }, {}},
        {"FILES 40", [](S& s) { s.files = 40; }, {}},
        {"  files =  +40   && handles", [](S& s) { s.files = 40; }, {}},
        {"NOMUSIC", [](S& s) { s.noMusic = true; }, {}},
        {"SOUNDFILE music.wav", [](S& s) { s.soundFile = "music.wav"; }, {}},
        {"DECIMALSXY 4", [](S&) {}, {}},
        {"CONF 1\nCONS 100", [](S& s) { s.confirm = 1, s.constants = 100; }, {}},
        {"MAXP 4000", [](S&) {}, {Range("MAXP", "4000")}},  // MAXPROCS, the first MAXP...
        {"MEMV 40\nMEMS 400", [](S& s) { s.memVariables = 40, s.memSize = 400; }, {}},
        // Comments: words not of 4 to 9 characters, and "&&".
        {"* FILES 40\n&& FILES 40\n# x\n\n   \nNOTE\n", [](S&) {}, {Unknown("NOTE")}},
        {"XYZZY 1\nDECIMALS 3", [](S& s) { s.decimals = 3; }, {Unknown("XYZZY")}},
        // Line ends: CR LF, ^Z ends the text, 80 characters a line and no more.
        {"DECIMALS 3\r\nFILES 30\r\n\x1A"
         "FILES 40\n",
         [](S& s) { s.decimals = 3, s.files = 30; },
         {}},
        {"DECIMALS 3" + longTail + "FILES 40\nTABSIZE 8",
         [](S& s) { s.decimals = 3, s.tabSize = 8; },
         {}},
        {"DECIMALS" + std::string(75, ' ') + "4", [](S&) {}, {Range("DECIMALS", "")}},
        // Numbers that are none.
        {"FILES abc\nFILES 4x\nFILES 40.5\nFILES -\nFILES +-40\nFILES 99999999999999999999\nFILES",
         [](S&) {},
         {Range("FILES", "abc"), Range("FILES", "4x"), Range("FILES", "40.5"), Range("FILES", "-"),
          Range("FILES", "+-40"), Range("FILES", "99999999999999999999"), Range("FILES", "")}},
        // Each kind's range: 8 signed, 5 unsigned, 7 32 bits, 9 text length, 6 flag.
        {"FILES 9\nFILES 100\nFILES 99\nFILES 10",
         [](S& s) { s.files = 10; },
         {Range("FILES", "9"), Range("FILES", "100")}},
        {"TABSIZE 0\nTABSIZE 11\nTABSIZE -1\nTABSIZE 10",
         [](S& s) { s.tabSize = 10; },
         {Range("TABSIZE", "0"), Range("TABSIZE", "11"), Range("TABSIZE", "-1")}},
        {"ERASE 31\nGETCOLOR 78\nERASE 256",
         [](S& s) { s.erase = 31, s.getColour = 78; },
         {Range("ERASE", "256")}},
        {"CONSTANTS 61440\nCONSTANTS 61441",
         [](S& s) { s.constants = 61440; },
         {Range("CONSTANTS", "61441")}},
        {"WBEGIN 33688619", [](S& s) { s.windowBegin = 0x02020C2B; }, {}},
        {"WBEGIN -1", [](S& s) { s.windowBegin = 0xFFFFFFFF; }, {}},
        {"WBEGIN 4294967296", [](S&) {}, {Range("WBEGIN", "4294967296")}},
        {"EDITOR " + std::string(39, 'e') + "\nEDITOR " + std::string(40, 'f'),
         [](S& s) { s.editor = std::string(39, 'e'); },
         {}},
        {"BORDER 77\nIBMFONT", [](S& s) { s.windowStyle = 1, s.ibmFont = true; }, {}},
        {"BORDER\nWTYPE 48", [](S& s) { s.windowStyle = 48; }, {}},
        {"MAXCODE 5\nCAPTION 65535\nAUTOIND 1\nNOCOLOR",
         [](S&) {},
         {Range("MAXCODE", "5"), Range("CAPTION", "65535")}},
        {"PICTBUF 1999\nPICTBUF 10000",
         [](S& s) { s.pictureBuffer = 10000; },
         {Range("PICTBUF", "1999")}},
        // Each DLLMAP line adds a mapping; one without an object adds none.
        {"DLLMAP mylib.dll = /opt/x/libmy.so\nDLLM KERNEL libc.so.6\nDLLMAP ALONE\nDLLMAP =x",
         [](S& s) {
             // The library name is stored in capitals, but the object's path keeps its case, as
             // file names on Linux need.
             s.libraryMap = {{"MYLIB.DLL", "/opt/x/libmy.so"}, {"KERNEL", "libc.so.6"}};
         },
         {}},
        {"DRIVE d=/srv/data\nDRIVE E: /mnt/e\nDRIVE F",
         [](S& s) {
             // Only the drive is put in capitals. A colon written by the user stays part of it,
             // and "DRIVE F" without a path adds nothing.
             s.drives = {{"D", "/srv/data"}, {"E:", "/mnt/e"}};
         },
         {}},
    };
    for (const Case& c : cases) {
        // The expected settings are the defaults plus the row's change, and the whole structure is
        // compared, so a line that also alters some other setting fails.
        S want;
        c.change(want);
        Read r = ReadText(c.text);
        EXPECT_TRUE(r.settings == want) << c.text;
        EXPECT_EQ(r.messages, c.messages) << c.text;
    }
}

// The shipped example gives every setting its default, without a message.
TEST(ConfigReader, TheExampleFileReadsCleanly) {
    // Binary mode passes the file's line ends to the reader unchanged.
    std::ifstream in(VEL_SOURCE_DIR "/examples/config.dat", std::ios::binary);
    // Without this a missing file would read as an empty text, which gives the defaults too, and
    // the test would pass.
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    Read r = ReadText(text.str());
    EXPECT_TRUE(r.settings == StartupSettings{});
    // front() is evaluated only when the expectation fails, that is when there is at least one
    // message.
    EXPECT_TRUE(r.messages.empty()) << r.messages.front();
}

TEST(ConfigReader, CancelAtAnUnknownKeywordLeavesTheRestUnread) {
    Read r = ReadText("DECIMALS 3\nXYZZY\nFILES 40", false);
    EXPECT_EQ(r.settings.decimals, 3);
    // 20 is the default, so the FILES 40 after the cancelled line was not applied, while the
    // DECIMALS before it was.
    EXPECT_EQ(r.settings.files, 20);
    EXPECT_EQ(r.messages, (std::vector<std::string>{Unknown("XYZZY")}));
}

TEST(ConfigReader, WithoutTheResourceNothingIsRead) {
    // A table holding just the end record: valid, but without a keyword.
    const uint8_t endOnly[16] = {};
    // The three tables are no bytes at all, the end record alone, and 15 bytes, one short of a
    // full record. With none of them may the reader take a setting or report XYZZY as unknown.
    for (std::span<const uint8_t> table :
         {std::span<const uint8_t>(), std::span<const uint8_t>(endOnly),
          RcData("CONFIGDAT").first(15)}) {
        Read r = ReadText("FILES 40\nXYZZY", true, table);
        EXPECT_TRUE(r.settings == StartupSettings{});
        EXPECT_TRUE(r.messages.empty());
    }
}

TEST(ConfigReader, AnyBytesAreReadWithoutHarm) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(12);
    const std::string pieces[] = {"FILES",
                                  "DECI",
                                  "=",
                                  " ",
                                  "\n",
                                  "\r",
                                  "\"",
                                  "[",
                                  "{",
                                  "&&",
                                  "&",
                                  "->",
                                  ".",
                                  "-",
                                  "99999",
                                  "\x1A",
                                  std::string(1, '\0'),
                                  "WBEGIN",
                                  "EDITOR",
                                  "\xFF",
                                  "\t",
                                  "1",
                                  "BORDER",
                                  "*"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        int n = int(random() % 60);
        for (int i = 0; i < n; ++i) {
            // About one item in four is a random byte; the others are keywords, separators and
            // line ends, so that many texts get past the keyword search and reach the number and
            // text parsing.
            if (random() % 4 == 0)
                text += char(random() % 256);
            else
                text += pieces[random() % std::size(pieces)];
        }
        Read r = ReadText(text);
        // A value out of range is refused and the old one kept, so FILES stays within 10 to 99
        // whatever the text holds.
        EXPECT_GE(r.settings.files, 10) << text;
        EXPECT_LE(r.settings.files, 99) << text;
        EXPECT_LE(r.settings.decimals, 7) << text;
    }
}

// The settings at start-up, from a config.dat in the current directory.
class ConfigStartTest : public ::testing::Test {
  protected:
    // The process id in the name keeps test processes running at the same time out of each other's
    // directory.
    ConfigStartTest() : cwd(std::filesystem::current_path()) {
        dir = std::filesystem::temp_directory_path() / ("vel_config_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
    }
    // The order matters: the host goes first, while its backend and the echo file are still there,
    // and the old directory is restored before the temporary one, until then the current
    // directory, is removed.
    ~ConfigStartTest() override {
        host.reset();
        if (echo) std::fclose(echo);
        std::filesystem::current_path(cwd);
        std::filesystem::remove_all(dir);
    }
    void Start(const std::string& config) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the host reads it. The mixed case of the name must not keep it from being found.
        std::ofstream(dir / "Config.Dat") << config;
        platform::Script script;
        backend = std::make_unique<platform::HeadlessBackend>(script);
        echo = std::tmpfile();
        backend->SetEcho(echo);
        // The host gets a plain pointer to the backend, which the fixture owns and which must
        // outlive it.
        host = std::make_unique<RuntimeHost>(rt, backend.get());
        // Subsystems are registered before Start, so they are in place when the settings take
        // effect.
        RegisterSubsystems(rt);
        ASSERT_TRUE(host->Start());
    }
    std::string Echo() {
        // Output still in the buffer has to be flushed before the file is read back from its
        // beginning.
        std::fflush(echo);
        std::rewind(echo);
        std::string s;
        for (int c; (c = std::fgetc(echo)) != EOF;) s += char(c);
        return s;
    }

    std::filesystem::path cwd, dir;
    // Declared before host, so it is destroyed after it; the host works on this runtime.
    Runtime rt;
    std::unique_ptr<platform::HeadlessBackend> backend;
    std::unique_ptr<RuntimeHost> host;
    std::FILE* echo = nullptr;
};

TEST_F(ConfigStartTest, EverySettingTakesEffectWhereItsTargetIs) {
    // 33688619 is 0x02020C2B, whose bytes are 2, 2, 12 and 43. With cells of 8 x 16 that puts the
    // window at x = 2 * 8 = 16 and y = 2 * 16 = 32, with a width of (43 - 2) * 8 = 328 and a
    // height of (12 - 2) * 16 = 160. The unknown KEYWORD must be reported without stopping the
    // start.
    Start(
        "ERASE 31\nGETCOLOR 78\nIBMFONT\nWBEGIN 33688619\nWTYPE 16\n"
        "DECIMALS 5\nMEMVAR 40\nMEMSIZE 1000\nFILES 12\nKEYWORD\n");
    EXPECT_EQ(host->console.attr.standard, 31);
    EXPECT_EQ(host->console.attr.get, 78);
    EXPECT_TRUE(host->console.oemFont);
    // ERASE reaches two places, the console's attribute and the SET switch, and they have to
    // agree.
    EXPECT_EQ(rt.sets.Get(setopt::StandardColor), 31);
    // Rows 2..12, columns 2..43 of 8 x 16 cells; WTYPE's sizing frame.
    EXPECT_EQ(host->ws.WindowRect(host->mw.main), (platform::Rect{16, 32, 328, 160}));
    EXPECT_NE(host->ws.Style(host->mw.main) & platform::style::ThickFrame, 0u);
    EXPECT_EQ(rt.decimals, 5);
    EXPECT_EQ(rt.vars.Capacity(), 40);
    EXPECT_EQ(host->fileSlots->Count(), 12);
    EXPECT_NE(Echo().find("Unbekanntes Befehlswort KEYWORD in Config.dat-Datei"),
              std::string::npos);
}

}  // namespace
}  // namespace vel
