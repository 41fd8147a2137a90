// The programs themselves: velpack and install --yes, run as a user would.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "install/expand.h"
#include "tests/install/test_support.h"

namespace vel {
namespace {

using ::testing::HasSubstr;

// Runs the built programs as child processes on a directory tree of the test's own. Pack() and
// Install() share one environment, and MakeDistribution() itself relies on Pack(), so a broken
// velpack also shows up in the install tests.
class CliTest : public ::testing::Test {
  protected:
    test::TempDir tmp;

    void SetUp() override {
        // The run directory has to exist beforehand: the lock test opens a file in it with
        // O_CREAT, which makes the file but not its parent.
        for (const char* dir : {"home", "run", "tmp", "dist", "disk2"})
            fs::create_directories(tmp / dir);
    }

    // Everything the programs may touch lies below tmp.
    std::map<std::string, std::string> Env() const {
        // Drive C: of the install script ends up below HOME, so C:\KUNDEN becomes home/KUNDEN.
        // TMPDIR gets a directory to itself so that a test can check that nothing stays behind in
        // it.
        return {{"HOME", (tmp / "home").string()},
                {"XDG_DATA_HOME", (tmp / "home/share").string()},
                {"XDG_CONFIG_HOME", (tmp / "home/config").string()},
                {"XDG_RUNTIME_DIR", (tmp / "run").string()},
                {"TMPDIR", (tmp / "tmp").string()}};
    }

    // The arguments are taken by value because the program's path is put in front of them; the
    // caller's list stays as it was.
    test::ProcessResult Pack(std::vector<std::string> args) const {
        args.insert(args.begin(), VELPACK_EXE);
        return test::Run(args, Env());
    }

    test::ProcessResult Install(std::vector<std::string> args) const {
        args.insert(args.begin(), VEL_INSTALL_EXE);
        return test::Run(args, Env());
    }

    // A distribution made with velpack: a packed program, a plain file, a file on disk 2.
    void MakeDistribution(std::string_view extra = "") {
        test::WriteBytes(tmp / "src/VELRUN", test::SourceLikeText(30000));
        // ASSERT_EQ leaves the function with a plain return, so this helper has to be void.
        ASSERT_EQ(
            Pack({(tmp / "src/VELRUN").string(), (tmp / "dist/VELRUN.EX_").string()}).exitCode, 0);
        test::WriteFile(tmp / "dist/LIESMICH.TXT", "Hallo\r\n");
        test::WriteFile(tmp / "disk2/KUNDEN.DBF", "Kunden\r\n");
        // The third field of a [Files] entry is the disk: KUNDEN.DBF has 2 and lies in disk2. The
        // text in extra follows the last entry directly, so it can carry on the [Files] section
        // with a fourth one.
        test::WriteFile(tmp / "dist/INSTALL.INF",
                        "[Application]\nName=Kunden\nTitle=Kunden Setup\nDirectory=C:\\KUNDEN\n"
                        "PM Group=Kunden\nFree Space=1\nFiles Total=30\n"
                        "[Files]\n1=VELRUN.EX_ 0 1 Y\n2=LIESMICH.TXT 0 1 N\n3=KUNDEN.DBF 0 2 N\n" +
                            std::string(extra) +
                            "[Disks]\n1=Disk 1\n2=Disk 2\n"
                            "[PM Group]\nKunden=\"%s\\VELRUN %s\\KUNDEN.VLO\" \"\" 0\n");
    }
};

TEST_F(CliTest, VelpackNamesAndRoundTrips) {
    std::vector<uint8_t> data = test::SourceLikeText(50000);
    test::WriteBytes(tmp / "PROG.EXE", data);
    test::ProcessResult r = Pack({(tmp / "PROG.EXE").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_TRUE(fs::exists(tmp / "PROG.EX_"));
    // The packed file must be smaller than a quarter of the input, here 12500 bytes.
    EXPECT_LT(fs::file_size(tmp / "PROG.EX_"), data.size() / 4);
    // The output name lost its last letter to the underscore, so the full name has to come from
    // inside the packed file.
    EXPECT_EQ(ReadCompressedName(tmp / "PROG.EX_").name, "PROG.EXE");
    ASSERT_EQ(ExpandFile(tmp / "PROG.EX_", tmp / "BACK.EXE"), 0);
    EXPECT_EQ(test::Bytes(test::ReadFile(tmp / "BACK.EXE")), data);

    // A second path sets the output file, while --name sets only the name stored in it; the two
    // need not agree.
    r = Pack({(tmp / "PROG.EXE").string(), (tmp / "OTHER.BIN").string(), "--name", "P.EXE"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadCompressedName(tmp / "OTHER.BIN").name, "P.EXE");

    // The default output of a name ending in '_' is the input itself.
    test::WriteFile(tmp / "DATA.TX_", "unchanged");
    EXPECT_NE(Pack({(tmp / "DATA.TX_").string()}).exitCode, 0);
    EXPECT_EQ(test::ReadFile(tmp / "DATA.TX_"), "unchanged");
    // Not an 8.3 name.
    test::WriteFile(tmp / "long-file-name.text", "x");
    r = Pack({(tmp / "long-file-name.text").string()});
    EXPECT_NE(r.exitCode, 0);
    // The message has to name the option by which the user can supply a valid name.
    EXPECT_THAT(r.err, HasSubstr("--name"));
    EXPECT_NE(Pack({(tmp / "MISSING").string()}).exitCode, 0);
}

TEST_F(CliTest, InstallsWithoutDialogs) {
    MakeDistribution();
    test::ProcessResult r = Install({"--yes", "--source", (tmp / "dist").string(), "--disk",
                                     "2=" + (tmp / "disk2").string(), "--verbose"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const fs::path target = tmp / "home/KUNDEN";
    // The script lists VELRUN.EX_, but the target must hold the expanded data under the original
    // name.
    EXPECT_EQ(test::Bytes(test::ReadFile(target / "VELRUN")), test::SourceLikeText(30000));
    EXPECT_EQ(test::ReadFile(target / "KUNDEN.DBF"), "Kunden\r\n");
    EXPECT_THAT(r.err, HasSubstr("Kopieren..   : 1 "));
    EXPECT_THAT(r.err, HasSubstr("[CreateGroup(Kunden)]"));
    // Both %s stand for the target directory. The log keeps the script's backslashes after it,
    // although the target itself is a host path.
    EXPECT_THAT(r.err, HasSubstr("[AddItem(" + target.string() + "\\VELRUN " + target.string() +
                                 "\\KUNDEN.VLO, Kunden, , 0)]"));
    EXPECT_THAT(r.err, HasSubstr("Die Installation des Programmes ist erfolgreich beendet."));
    const fs::path entry = tmp / "home/share/applications/velmar-kunden/kunden.desktop";
    ASSERT_TRUE(fs::exists(entry));
    EXPECT_TRUE(fs::exists(tmp / "home/config/menus/applications-merged/velmar-kunden.menu"));
    EXPECT_TRUE(fs::is_empty(tmp / "tmp"));
    const std::string validate = test::FindProgram("desktop-file-validate");
    // The validator is optional: where it is not installed, this check is left out and the test
    // still passes.
    if (!validate.empty()) {
        test::ProcessResult v = test::Run({validate, entry.string()}, {});
        EXPECT_EQ(v.exitCode, 0) << v.out << v.err;
    }
}

TEST_F(CliTest, ExitStatus) {
    const std::string dist = (tmp / "dist").string(), disk2 = (tmp / "disk2").string();
    // The members from installed on have defaults, so a row may stop after the exit code. The
    // codes keep the outcomes apart: 0 for success, 1 for files not installed properly, 2 for too
    // little space, 3 for no script.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* message;
        int exitCode;
        const char* installed = nullptr;  // a file below home that must exist afterwards
        // Checked in both directions: where it is false, no applications directory may exist, even
        // if files were copied as in the "bad entry" case.
        bool group = false;
        std::string extraFiles = "";
        const char* freeSpace = "1";
    } cases[] = {
        {"other target, disk by label, no group",
         {"--target", "C:\\ANDERS", "--no-group", "--disk", "disk 2=" + disk2},
         "erfolgreich",
         0,
         "ANDERS/KUNDEN.DBF"},
        {"group by another name",
         {"--group", "Meine Kunden", "--disk", "2=" + disk2},
         "erfolgreich",
         0,
         "KUNDEN/KUNDEN.DBF",
         true},
        {"disk 2 not given", {}, "Install needs the following disk: Disk 2", 1},
        {"disk 2 given wrongly",
         {"--disk", "2=" + dist},
         "Die Dateien wurden nicht richtig installiert.",
         1},
        {"bad entry",
         {"--disk", "2=" + disk2},
         "Error in INSTALL.INF, section [FILES], with entry #4.",
         1,
         "KUNDEN/KUNDEN.DBF",
         false,
         "4=X.TXT 0 9 N\n"},
        {"not enough free space",
         {"--disk", "2=" + disk2},
         "es sind leider nur",
         2,
         nullptr,
         false,
         "",
         "2000000000"},
        {"no script", {"--source", (tmp / "home").string()}, "Unable to copy INSTALL.INF", 3},
    };
    for (Case& c : cases) {
        // Files from an earlier case would otherwise satisfy the checks for this one.
        fs::remove_all(tmp / "home");
        fs::create_directories(tmp / "home");
        MakeDistribution(c.extraFiles);
        std::string inf = test::ReadFile(tmp / "dist/INSTALL.INF");
        // MakeDistribution() has just rewritten the script, so the text searched for is there
        // again whatever the last case put in. 12 is the length of "Free Space=1".
        inf.replace(inf.find("Free Space=1"), 12, std::string("Free Space=") + c.freeSpace);
        test::WriteFile(tmp / "dist/INSTALL.INF", inf);
        std::vector<std::string> args = {"--yes"};
        // Only the "no script" case brings its own source, the freshly emptied home, which holds
        // no INSTALL.INF.
        if (std::find(c.args.begin(), c.args.end(), "--source") == c.args.end())
            args.insert(args.end(), {"--source", dist});
        args.insert(args.end(), c.args.begin(), c.args.end());
        test::ProcessResult r = Install(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.message)) << c.name;
        if (c.installed) {
            EXPECT_TRUE(fs::exists(tmp / "home" / c.installed)) << c.name;
        }
        EXPECT_EQ(fs::exists(tmp / "home/share/applications"), c.group) << c.name;
    }
    // Without a terminal the dialogs cannot be shown.
    test::ProcessResult r = Install({"--source", dist});
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_THAT(r.err, HasSubstr("--yes"));
}

TEST_F(CliTest, OneInstallationAtATime) {
    MakeDistribution();
    // The name must match the one the installer builds from the runtime directory and the user id,
    // or the two would lock different files.
    fs::path lockPath = tmp / "run" / ("velmar-install-" + std::to_string(getuid()) + ".lock");
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The lock lasts as long as this descriptor is open, so it is closed only after the installer
    // has run.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    test::ProcessResult r = Install({"--yes", "--source", (tmp / "dist").string()});
    ::close(fd);
    // No --disk is given, so without the lock this run would end in 1 like "disk 2 not given"; 4
    // shows that the lock is tested first.
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_THAT(r.err, HasSubstr("Only one instance of this program is allowed."));
    EXPECT_FALSE(fs::exists(tmp / "home/KUNDEN"));
}

}  // namespace
}  // namespace vel
