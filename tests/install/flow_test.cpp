// Whole installations from a sample distribution into temporary directories.
#include <gtest/gtest.h>

#include "install/flow.h"
#include "install/pack.h"
#include "tests/install/fake_ui.h"
#include "tests/install/test_support.h"

namespace vel {
namespace {

// Runs RunInstallation from start to end on real files under a temporary directory, then checks
// the outcome, the installed files and what the user interface was told. The fixture lays out two
// distribution disks but no script: a test calls Script to write INSTALL.INF, then passes Settings
// and a FakeUi with prepared answers to the run. Drive C is mapped to Home(), so the answer
// C:\KUNDEN ends up in Target(). A run cancelled in the target dialog or stopped by a bad
// [Application] section shows no result, while a later failure shows false.
constexpr int64_t kSourceTime = 762480000;

// [Application] for the scripts below; each test adds the sections it needs.
constexpr std::string_view kApplication =
    "[Application]\r\n"
    "Name=Kundenverwaltung\r\n"
    "Title=Kundenverwaltung Setup\r\n"
    "Directory=c:\\kunden\\\r\n"
    "PM Group=Kunden\r\n"
    "Free Space=100\r\n"
    "Files Total=64\r\n";

// Two disks: plain and compressed files, subdirectories, Windows files, names
// in other case on the disk than in the script.
constexpr std::string_view kFullScript =
    "[Directories]\r\n"
    "1=DATA\r\n"
    "2=DATA\\ARCHIV\r\n"
    "[Files]\r\n"
    "readme=\"Read Me.TXT\" 0 1 N\r\n"
    "prog=PROG.EX_ 0 1 Y\r\n"
    "kunden=KUNDEN.DB_ 1 1 y\r\n"
    "orte=ORTE.DBF 1 2 N\r\n"
    "[Windows Files]\r\n"
    "hilfe=VELMAR.HL_ 2 Y\r\n"
    "vbx=SYSTEM\\VBX.DL_ 2 Y\r\n"
    "[Disks]\r\n"
    "1=Programmdiskette 1\r\n"
    "2=Datendiskette 2\r\n"
    "[PM Group]\r\n"
    "Kunden=\"%s\\PROG.EXE %s\\DATA\\KUNDEN.DBF\" %s\\PROG.EXE 0\r\n"
    "Lies mich=\"%s\\Read Me.TXT\" \"\" 1\r\n";

// The members are public because the prepare functions in FailedFilesAreDeletedAndTheRunFails
// reach them through a plain InstallTest reference, which protected access would not allow.
class InstallTest : public ::testing::Test {
  public:
    test::TempDir tmp;
    std::vector<uint8_t> program = test::SourceLikeText(40000);
    std::vector<uint8_t> customers = test::RandomBytes(5000, 5);

    fs::path Disk1() const { return tmp / "dist1"; }
    fs::path Disk2() const { return tmp / "dist2"; }
    fs::path Home() const { return tmp / "home"; }
    fs::path Target() const { return Home() / "KUNDEN"; }

    // Writes no INSTALL.INF; MissingScript depends on that. The directory tmp/tmp must exist
    // before a run, since it is the installer's temporary directory and TempCopyRemoved asks
    // whether it is empty, which throws for a missing path.
    void SetUp() override {
        fs::create_directories(tmp / "tmp");
        fs::create_directories(Home());
        test::WriteFile(Disk1() / "Read Me.TXT", "Lies mich\r\n");
        test::WriteBytes(Disk1() / "PROG.EX_", BuildCompressedFile("PROG.EXE", program));
        test::WriteBytes(Disk1() / "DATA/kunden.db_", BuildCompressedFile("KUNDEN.DBF", customers));
        test::WriteFile(Disk2() / "data/orte.dbf", "Orte\r\n");
        test::WriteBytes(Disk2() / "VELMAR.HL_",
                         BuildCompressedFile("VELMAR.HLP", test::Bytes("Hilfe")));
        test::WriteBytes(Disk2() / "SYSTEM/VBX.DL_",
                         BuildCompressedFile("VBX.DLL", test::Bytes("vbx")));
        // Must come after the file is written, as writing sets a new time.
        // FullInstallationFromTwoDisks expects this time on the expanded PROG.EXE.
        test::SetOldTime(Disk1() / "PROG.EX_", kSourceTime);
    }

    // The application part comes first and ends inside [Application], so a test can append another
    // key to it, as the debug mode test does, before the other sections begin. A second call
    // replaces the script.
    void Script(std::string_view sections, std::string_view application = kApplication) {
        test::WriteFile(Disk1() / "INSTALL.INF", std::string(application) + std::string(sections));
    }

    // By default a drive reports 2^40 free bytes, far above the 100 KB that kApplication asks for,
    // so the space check passes unless a test sets a lower figure.
    InstallSettings Settings(uint64_t freeBytes = uint64_t(1) << 40) const {
        InstallSettings s;
        s.sourcePath = Disk1();
        s.cwd = tmp.Path();
        s.drives.Set('C', Home());
        // SetUp does not create this directory. The installer makes it when it copies the first
        // Windows file, so its absence shows that none was copied.
        s.windowsDir = tmp / "windows";
        s.tempDir = tmp / "tmp";
        s.desktop = {tmp / "share/applications", tmp / "share/desktop-directories",
                     tmp / "config/menus/applications-merged"};
        // Captured by value, because the function is called after Settings has returned and its
        // parameter is gone.
        s.freeBytes = [freeBytes](const fs::path&) { return freeBytes; };
        return s;
    }

    // Holds one target answer and the path of disk 2. If the target dialog opens a second time,
    // the queue is empty and FakeUi answers Cancel; the same happens for a disk label that is not
    // in the map.
    test::FakeUi Ui() const {
        test::FakeUi ui;
        ui.targets = {std::string("C:\\KUNDEN")};
        ui.disks["Datendiskette 2"] = Disk2().string();
        return ui;
    }

    bool TempCopyRemoved() const { return fs::is_empty(tmp / "tmp"); }
};

TEST_F(InstallTest, FullInstallationFromTwoDisks) {
    Script(kFullScript);
    test::FakeUi ui = Ui();
    ASSERT_EQ(RunInstallation(Settings(), ui), InstallOutcome::Success)
        << ::testing::PrintToString(ui.messages);
    EXPECT_EQ(ui.result, true);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.title, "Kundenverwaltung Setup");

    EXPECT_EQ(test::ReadFile(Target() / "Read Me.TXT"), "Lies mich\r\n");
    EXPECT_EQ(test::Bytes(test::ReadFile(Target() / "PROG.EXE")), program);
    EXPECT_EQ(test::ModTime(Target() / "PROG.EXE"), kSourceTime);
    EXPECT_EQ(test::Bytes(test::ReadFile(Target() / "DATA/KUNDEN.DBF")), customers);
    EXPECT_EQ(test::ReadFile(Target() / "DATA/ORTE.DBF"), "Orte\r\n");
    EXPECT_TRUE(fs::is_directory(Target() / "DATA/ARCHIV"));
    EXPECT_FALSE(fs::exists(Target() / "PROG.EX_"));
    EXPECT_EQ(test::ReadFile(tmp / "windows/VELMAR.HLP"), "Hilfe");
    EXPECT_EQ(test::ReadFile(tmp / "windows/SYSTEM/VBX.DLL"), "vbx");

    // Disk 2 was asked for once: its answer served the rest of the files.
    EXPECT_EQ(ui.diskLabels, std::vector<std::string>{"Datendiskette 2"});
    EXPECT_EQ(ui.groupOffers, std::vector<std::string>{"Kunden"});
    // Files, then the group's two items.
    ASSERT_GE(ui.percents.size(), 3u);
    // Only the end of the list is compared, since the earlier values depend on the file sizes. One
    // of two group items is 50 %, both are 100 %.
    EXPECT_EQ(std::vector<int>(ui.percents.end() - 3, ui.percents.end()),
              (std::vector<int>{100, 50, 100}));
    EXPECT_TRUE(fs::exists(tmp / "share/applications/velmar-kunden/kunden.desktop"));
    EXPECT_TRUE(fs::exists(tmp / "share/applications/velmar-kunden/lies-mich.desktop"));
    EXPECT_TRUE(fs::exists(tmp / "share/desktop-directories/velmar-kunden.directory"));
    EXPECT_TRUE(TempCopyRemoved());
}

TEST_F(InstallTest, KilobytesOfEachSourceMoveTheBar) {
    // 10 KB and 20 KB of 40 KB: 25 % and 75 %.
    test::WriteFile(Disk1() / "A.TXT", std::string(10 * 1024 + 1023, 'a'));
    // A.TXT is one byte short of 11 KB and must count as 10: rounded up, it would put the bar at
    // 27 % instead of 25 %.
    test::WriteFile(Disk1() / "B.TXT", std::string(20 * 1024, 'b'));
    Script("[Files]\r\na=A.TXT 0 1 N\r\nb=B.TXT 0 1 N\r\n[Disks]\r\n1=Disk 1\r\n",
           "[Application]\r\nName=N\r\nTitle=T\r\nDirectory=C:\\KUNDEN\r\nFree Space=1\r\n"
           "Files Total=40\r\n");
    test::FakeUi ui = Ui();
    ASSERT_EQ(RunInstallation(Settings(), ui), InstallOutcome::Success);
    // The files add up to 30 of the 40 KB announced in Files Total, so the last 100 does not come
    // from the sizes; the bar is filled at the end of copying.
    EXPECT_EQ(ui.percents, (std::vector<int>{25, 75, 100}));
    // The items shown are the keys of the [Files] entries, not the file names.
    EXPECT_EQ(ui.progressItems, (std::vector<std::string>{"a", "b"}));
}

// Directory key 0 stands for the target itself and needs no entry, so a script without
// [Directories] is valid. The listing then holds the one file and nothing else.
TEST_F(InstallTest, WithoutDirectoriesOnlyTheTargetIsCreated) {
    Script("[Files]\r\n1=\"Read Me.TXT\" 0 1 N\r\n[Disks]\r\n1=Disk 1\r\n");
    test::FakeUi ui = Ui();
    ASSERT_EQ(RunInstallation(Settings(), ui), InstallOutcome::Success);
    std::vector<fs::path> entries{fs::directory_iterator(Target()), fs::directory_iterator()};
    EXPECT_EQ(entries, std::vector<fs::path>{Target() / "Read Me.TXT"});
    // No group items: no group dialog.
    EXPECT_TRUE(ui.groupOffers.empty());
}

TEST_F(InstallTest, DebugModeCopiesNothingAndDoesEverythingElse) {
    Script(kFullScript, std::string(kApplication) + "Debug Mode=1\r\n");
    test::FakeUi ui = Ui();
    ASSERT_EQ(RunInstallation(Settings(), ui), InstallOutcome::Success);
    EXPECT_TRUE(fs::is_directory(Target() / "DATA/ARCHIV"));
    EXPECT_FALSE(fs::exists(Target() / "PROG.EXE"));
    EXPECT_FALSE(fs::exists(Target() / "DATA/ORTE.DBF"));
    // The Windows files are skipped as well, so not even their directory appears.
    EXPECT_FALSE(fs::exists(tmp / "windows"));
    EXPECT_EQ(ui.percents.back(), 100);
    EXPECT_TRUE(fs::exists(tmp / "share/applications/velmar-kunden/kunden.desktop"));
}

TEST_F(InstallTest, TargetDialogStaysUntilTheDriveHasRoom) {
    Script(kFullScript);
    InstallSettings settings = Settings();
    const fs::path small = Home() / "KLEIN";
    // Compares the path exactly, so the typed c:\klein must arrive here in upper case, or the
    // large figure would be returned and no message shown. The 1023 extra bytes are dropped: the
    // message says 5 Kb, not 6.
    settings.freeBytes = [small](const fs::path& p) -> std::optional<uint64_t> {
        return p == small ? 5 * 1024 + 1023 : uint64_t(1) << 40;
    };
    test::FakeUi ui = Ui();
    ui.targets = {std::string("c:\\klein"), std::string("C:\\KUNDEN")};
    ASSERT_EQ(RunInstallation(settings, ui), InstallOutcome::Success);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0],
              "Kundenverwaltung braucht minimum   100 Kb um die Installation korrekt zu beenden, "
              "es sind leider nur   5 Kb vorhanden.\n\n"
              "                                                              .");
    EXPECT_EQ(ui.icons[0], BoxIcon::Exclamation);
    // The rejected directory must not be left behind: the space is checked before anything is
    // created.
    EXPECT_FALSE(fs::exists(small));
    EXPECT_TRUE(fs::exists(Target() / "PROG.EXE"));
}

TEST_F(InstallTest, CancelInTheTargetDialogInstallsNothing) {
    Script(kFullScript);
    test::FakeUi ui = Ui();
    ui.targets = {std::string("C:\\KUNDEN")};
    // 99 KB is one less than the script asks for, so the only answer is rejected. The dialog opens
    // again, finds no answer left and is cancelled, which makes two dialogs.
    ASSERT_EQ(RunInstallation(Settings(1024 * 99), ui), InstallOutcome::Cancelled);
    EXPECT_EQ(ui.targetDialogs, 2);
    // Tests that the optional is empty, meaning ShowResult was not called; a stored false would
    // fail here.
    EXPECT_FALSE(ui.result);
    EXPECT_FALSE(fs::exists(Target()));
    EXPECT_TRUE(TempCopyRemoved());
}

TEST_F(InstallTest, DiskRequestAnsweredWithAnotherPath) {
    // The script is not beside the installer: the first disk is asked for.
    Script(kFullScript);
    InstallSettings settings = Settings();
    settings.sourcePath = tmp / "elsewhere";
    test::FakeUi ui = Ui();
    // The trailing blank belongs to the label, and FakeUi looks labels up exactly. The path given
    // here also serves the files of disk 1, so "Programmdiskette 1" is not among the labels asked
    // for.
    ui.disks["Installationsdiskette "] = Disk1().string();
    ASSERT_EQ(RunInstallation(settings, ui), InstallOutcome::Success);
    EXPECT_EQ(ui.diskLabels,
              (std::vector<std::string>{"Installationsdiskette ", "Datendiskette 2"}));
}

TEST_F(InstallTest, MissingScript) {
    // Ui() has no path for the first disk, so the request is cancelled and the run ends with the
    // message about the script.
    test::FakeUi ui = Ui();
    ASSERT_EQ(RunInstallation(Settings(), ui), InstallOutcome::BadScript);
    EXPECT_EQ(ui.diskLabels, std::vector<std::string>{"Installationsdiskette "});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].substr(0, 44), "Unable to copy INSTALL.INF to Windows' tempo");
    EXPECT_EQ(ui.icons[0], BoxIcon::Stop);
    EXPECT_TRUE(TempCopyRemoved());
}

TEST_F(InstallTest, CancelStopsTheInstallation) {
    struct Case {
        const char* name;
        bool refuseDisk2;
        int cancelAtPump;
    } cases[] = {
        {"disk request cancelled", true, 0},
        {"progress dialog cancelled", false, 1},
    };
    for (const Case& c : cases) {
        // A fresh target for each case, so files copied in the first cannot affect the checks of
        // the second. Its plain system path is used as the answer, without a drive letter.
        test::TempDir target;
        Script(kFullScript);
        test::FakeUi ui = Ui();
        ui.targets = {target.Path().string()};
        // With no path for disk 2 the request is cancelled after disk 1 has been served. The files
        // of disk 1 may stay; ORTE.DBF, which is on disk 2, must not appear.
        if (c.refuseDisk2) ui.disks.clear();
        ui.cancelAtPump = c.cancelAtPump;
        ASSERT_EQ(RunInstallation(Settings(), ui), InstallOutcome::Failed) << c.name;
        EXPECT_EQ(ui.result, false) << c.name;
        EXPECT_FALSE(fs::exists(target / "DATA/ORTE.DBF")) << c.name;
        EXPECT_FALSE(fs::exists(tmp / "share/applications/velmar-kunden")) << c.name;
        EXPECT_TRUE(ui.messages.empty()) << c.name;
    }
}

TEST_F(InstallTest, GroupDialogNameAndNo) {
    Script(kFullScript);
    test::FakeUi ui = Ui();
    ui.group = std::optional<std::string>("Meine Kunden");
    ASSERT_EQ(RunInstallation(Settings(), ui), InstallOutcome::Success);
    // The directory name is made from the group name in lower case, with a hyphen for the blank.
    EXPECT_TRUE(fs::exists(tmp / "share/applications/velmar-meine-kunden/kunden.desktop"));
    EXPECT_NE(std::find(ui.traces.begin(), ui.traces.end(), "[CreateGroup(Meine Kunden)]"),
              ui.traces.end());

    test::FakeUi no = Ui();
    // Sets the outer optional to an empty inner one, which is the answer No. Assigning
    // std::nullopt would clear the outer one, and FakeUi would then answer Yes with the offered
    // name.
    no.group = std::optional<std::string>();
    // Removes the group of the first run, so that the check below sees only what the second one
    // creates. Declining the group still counts as success.
    fs::remove_all(tmp / "share");
    ASSERT_EQ(RunInstallation(Settings(), no), InstallOutcome::Success);
    EXPECT_FALSE(fs::exists(tmp / "share"));
}

TEST_F(InstallTest, GroupCommandsNameTheTargetDirectory) {
    Script(kFullScript);
    test::FakeUi ui = Ui();
    ASSERT_EQ(RunInstallation(Settings(), ui), InstallOutcome::Success);
    const std::string t = Target().string();
    // Each %s becomes the target's system path, while the backslashes written in the script stay.
    // The order is command line, entry key as title, icon file, icon number.
    EXPECT_NE(std::find(ui.traces.begin(), ui.traces.end(),
                        "[AddItem(" + t + "\\PROG.EXE " + t + "\\DATA\\KUNDEN.DBF, Kunden, " + t +
                            "\\PROG.EXE, 0)]"),
              ui.traces.end());
}

TEST_F(InstallTest, FailedFilesAreDeletedAndTheRunFails) {
    struct Case {
        const char* name;
        const char* entry;       // the failing [Files] entry
        const char* failedName;  // its target
        std::function<void(const InstallTest&)> prepare;
    } cases[] = {
        {"not a compressed file", "BROKEN.EX_ 0 1 Y", "BROKEN.EX_",
         [](const InstallTest& t) {
             // 21 bytes, as long as a full header, so the signature is what is wrong.
             // ReadCompressedName then gives the file's own name, hence the target BROKEN.EX_.
             test::WriteFile(t.Disk1() / "BROKEN.EX_", "MZ plain program file");
         }},
        {"disk full while writing", "FULL.TXT 0 1 N", "FULL.TXT",
         [](const InstallTest& t) {
             test::WriteFile(t.Disk1() / "FULL.TXT", "some text");
             fs::create_directories(t.Target());
             // The target opens normally, but every write to the device fails for lack of space.
             fs::create_symlink("/dev/full", t.Target() / "FULL.TXT");
         }},
        {"compressed file cut short", "CUT.EX_ 0 1 Y", "CUT.EXE",
         [](const InstallTest& t) { test::WriteFile(t.Disk1() / "CUT.EX_", "KVTLZSS1CUT.EXE"); }},
    };
    for (const Case& c : cases) {
        // The disk full case leaves a target directory with a link in it, and each case installs
        // Read Me.TXT. Without a clean start, the checks could pass or fail on leftovers.
        fs::remove_all(Home());
        fs::create_directories(Home());
        c.prepare(*this);
        // The failing entry stands between two good ones: the first must stay installed, the third
        // must not be reached, and the group must not be offered.
        Script(std::string("[Files]\r\n1=\"Read Me.TXT\" 0 1 N\r\n2=") + c.entry +
               "\r\n3=PROG.EX_ 0 1 Y\r\n[Disks]\r\n1=Disk 1\r\n"
               "[PM Group]\r\nKunden=%s\\PROG.EXE \"\" 0\r\n");
        test::FakeUi ui = Ui();
        ASSERT_EQ(RunInstallation(Settings(), ui), InstallOutcome::Failed) << c.name;
        EXPECT_EQ(ui.result, false) << c.name;
        ASSERT_EQ(ui.messages.size(), 1u) << c.name;
        EXPECT_EQ(ui.messages[0].substr(0, 16), "Unable to copy \"") << c.name;
        // The empty last part adds a separator, so the message must name the source directory with
        // its closing slash.
        EXPECT_NE(ui.messages[0].find((Disk1() / "").string()), std::string::npos) << c.name;
        EXPECT_TRUE(fs::exists(Target() / "Read Me.TXT")) << c.name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(Target() / c.failedName))) << c.name;
        EXPECT_FALSE(fs::exists(Target() / "PROG.EXE")) << c.name;
        EXPECT_TRUE(ui.groupOffers.empty()) << c.name;
    }
}

struct BadScriptCase {
    const char* name;
    std::string sections;
    std::vector<std::string> messages;
    // The defaults fit a script whose [Application] section is good and whose fault is found
    // later; a case with a bad [Application] section sets both fields.
    std::string application = std::string(kApplication);
    InstallOutcome outcome = InstallOutcome::Failed;
};

TEST_F(InstallTest, BadScripts) {
    const std::string disks = "[Disks]\r\n1=Disk 1\r\n";
    // Ends inside [Files], so a case can append a second entry directly after it.
    const std::string files = "[Files]\r\n1=\"Read Me.TXT\" 0 1 N\r\n";
    // The number in a message is the entry's position in its section, not its key: X=ARCHIV is
    // entry #2. A bad group item brings two messages, the second for the group as a whole.
    const BadScriptCase cases[] = {
        {"no [Files]", disks, {"INSTALL.INF is missing the [Files] section."}},
        {"empty [Files]", "[Files]\r\n" + disks, {"INSTALL.INF is missing the [Files] section."}},
        {"directory key not a number",
         "[Directories]\r\n1=DATA\r\nX=ARCHIV\r\n" + files + disks,
         {"Error in INSTALL.INF, section [DIRECTORIES], with entry #2."}},
        {"directory outside the target",
         "[Directories]\r\n1=..\\..\\ETC\r\n" + files + disks,
         {"Error in INSTALL.INF, section [DIRECTORIES], with entry #1."}},
        {"file entry with three fields",
         "[Files]\r\n1=README.TXT 0 1\r\n" + disks,
         {"Error in INSTALL.INF, section [FILES], with entry #1."}},
        {"unknown directory key",
         files + "2=README.TXT 5 1 N\r\n" + disks,
         {"Error in INSTALL.INF, section [FILES], with entry #2."}},
        {"unknown disk key",
         files + "2=README.TXT 0 3 N\r\n" + disks,
         {"Error in INSTALL.INF, section [FILES], with entry #2."}},
        {"open quote",
         "[Files]\r\n1=\"Read Me.TXT 0 1 N\r\n" + disks,
         {"Error in INSTALL.INF, section [FILES], with entry #1."}},
        {"bad Windows file",
         files + "[Windows Files]\r\n1=VBX.DL_ Y\r\n" + disks,
         {"Error in INSTALL.INF, section [Windows Files], with entry #1."}},
        {"group item with two fields",
         files + disks + "[PM Group]\r\nA=%s\\A.EXE \"\" 0\r\nB=%s\\B.EXE 0\r\n",
         {"Error in INSTALL.INF, section [PM Group],\nwith entry #2.",
          "Unable to create Program Manager group."}},
        {"no name",
         files + disks,
         {"Unable to access required fields in\nINSTALL.INF file.\n\nPlease verify that the file "
          "is correct."},
         "[Application]\r\nTitle=T\r\nDirectory=C:\\A\r\nFree Space=1\r\nFiles Total=1\r\n",
         InstallOutcome::BadScript},
        {"free space 0",
         files + disks,
         {"Unable to access required fields in\nINSTALL.INF file.\n\nPlease verify that the file "
          "is correct."},
         "[Application]\r\nName=N\r\nTitle=T\r\nDirectory=C:\\A\r\nFree Space=0\r\nFiles "
         "Total=1\r\n",
         InstallOutcome::BadScript},
    };
    for (const BadScriptCase& c : cases) {
        Script(c.sections, c.application);
        test::FakeUi ui = Ui();
        EXPECT_EQ(RunInstallation(Settings(), ui), c.outcome) << c.name;
        EXPECT_EQ(ui.messages, c.messages) << c.name;
        // A result of false belongs to Failed. For BadScript the optional must be empty, as the
        // run ends before there is a result to show.
        EXPECT_EQ(ui.result,
                  c.outcome == InstallOutcome::Failed ? std::optional<bool>(false) : std::nullopt)
            << c.name;
        EXPECT_TRUE(TempCopyRemoved()) << c.name;
    }
}

}  // namespace
}  // namespace vel
