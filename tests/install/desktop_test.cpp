// The program group as desktop entries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "install/desktop.h"
#include "tests/install/test_support.h"

namespace vel {
namespace {

using ::testing::HasSubstr;

TEST(Desktop, ExecLines) {
    DriveMap drives;
    drives.Set('C', "/home/anna");
    // A percent sign is doubled because a single one starts a field code in an Exec line.
    // Arguments with a dollar sign or backquote are quoted and the character escaped. Adjacent
    // quoted pieces join, so "a""b" gives ab. A relative DOS path is taken from the target
    // directory, while /NOLOGO stays a switch.
    const std::pair<const char*, const char*> cases[] = {
        {"%s\\PROG.EXE %s\\DATA\\A.VLO", "/opt/app/PROG.EXE /opt/app/DATA/A.VLO"},
        {"C:\\APP\\PROG.EXE /NOLOGO", "/home/anna/APP/PROG.EXE /NOLOGO"},
        {"\"/opt/My App\\PROG.EXE\" x", "\"/opt/My App/PROG.EXE\" x"},
        {"/opt/app/run 100% $HOME", "/opt/app/run 100%% \"\\$HOME\""},
        {"echo \"a\"\"b\" `x`", "echo ab \"\\`x\\`\""},
        {"DATA\\A.VLO", "/opt/app/DATA/A.VLO"},
    };
    for (const auto& [line, exec] : cases)
        EXPECT_EQ(DesktopExec(line, "/opt/app", drives), exec) << line;
    // A target with a blank stays one argument.
    EXPECT_EQ(DesktopExec("%s\\PROG.EXE %s\\A.VLO", "/home/anna/My Apps", drives),
              "\"/home/anna/My Apps/PROG.EXE\" \"/home/anna/My Apps/A.VLO\"");
}

TEST(Desktop, IdsAndEscapes) {
    EXPECT_EQ(DesktopIdPart("Kunden Verwaltung 2"), "kunden-verwaltung-2");
    // A run of other characters becomes one hyphen, so the two UTF-8 bytes of the umlaut give one,
    // as does " & ". At either end they are dropped.
    EXPECT_EQ(DesktopIdPart("  Bücher & Co.  "), "b-cher-co");
    // With nothing usable left, a fixed word keeps the id from being empty.
    EXPECT_EQ(DesktopIdPart("ÄÖÜ"), "group");
    // A leading blank is written as \s, since blanks after the equals sign are ignored in a
    // desktop file.
    EXPECT_EQ(DesktopEscape(" a\\b\nc"), "\\sa\\\\b\\nc");
}

class DesktopGroupTest : public ::testing::Test {
  protected:
    test::TempDir tmp;
    // None of these directories exists at the start; the group has to create them.
    DesktopDirs Dirs() const {
        return {tmp / "share/applications", tmp / "share/desktop-directories",
                tmp / "config/menus/applications-merged"};
    }
};

TEST_F(DesktopGroupTest, WritesGroupAndItems) {
    DriveMap drives;
    // The blank in this path makes quotes necessary in the Exec lines below.
    const fs::path target = tmp / "My Apps/KUNDEN";
    DesktopGroup group(Dirs(), "Kunden & Co");
    // These steps are asserted in order because the files read below exist only if all of them
    // succeed.
    ASSERT_TRUE(group.Connect());
    ASSERT_TRUE(group.CreateGroup());
    const std::string t = target.string();
    ASSERT_TRUE(group.AddItem("%s\\PROG.EXE %s\\KUNDEN.VLO", "Kunden", "%s\\PROG.ICO", "0", target,
                              drives));
    ASSERT_TRUE(group.AddItem("%s\\PROG.EXE", "Kunden", "", "", target, drives));

    EXPECT_EQ(test::ReadFile(group.DirectoryFile()),
              "[Desktop Entry]\nType=Directory\nName=Kunden & Co\n");
    std::string menu = test::ReadFile(group.MenuFile());
    // The menu file is XML and needs the ampersand escaped; the directory file above keeps it as
    // it is.
    EXPECT_THAT(menu, HasSubstr("<Name>Kunden &amp; Co</Name>"));
    EXPECT_THAT(menu, HasSubstr("<Directory>velmar-kunden-co.directory</Directory>"));
    // This category ties items to the group: each item must list the same one to appear in its
    // menu.
    EXPECT_THAT(menu, HasSubstr("<Category>X-Velmar-kunden-co</Category>"));

    std::string item = test::ReadFile(group.ItemFolder() / "kunden.desktop");
    EXPECT_THAT(item, HasSubstr("\nName=Kunden\n"));
    EXPECT_THAT(item, HasSubstr("\nExec=\"" + t + "/PROG.EXE\" \"" + t + "/KUNDEN.VLO\"\n"));
    EXPECT_THAT(item, HasSubstr("\nIcon=" + t + "/PROG.ICO\n"));
    EXPECT_THAT(item, HasSubstr("\nPath=" + t + "\n"));
    EXPECT_THAT(item, HasSubstr("\nCategories=X-Velmar-kunden-co;\n"));
    // Two items of one title do not overwrite each other.
    std::string second = test::ReadFile(group.ItemFolder() / "kunden-2.desktop");
    EXPECT_THAT(second, HasSubstr("\nExec=\"" + t + "/PROG.EXE\"\n"));
    // An empty icon text leaves the key out altogether.
    EXPECT_THAT(second, ::testing::Not(HasSubstr("Icon=")));

    const std::string validate = test::FindProgram("desktop-file-validate");
    // GTEST_SKIP returns from the test and marks it as skipped, so it comes after the checks that
    // need no validator.
    if (validate.empty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    for (const fs::path& file : {group.ItemFolder() / "kunden.desktop",
                                 group.ItemFolder() / "kunden-2.desktop", group.DirectoryFile()}) {
        test::ProcessResult r = test::Run({validate, file.string()}, {});
        EXPECT_EQ(r.exitCode, 0) << file << "\n" << r.out << r.err;
        EXPECT_THAT(r.out + r.err, ::testing::Not(HasSubstr("error")));
    }
}

TEST_F(DesktopGroupTest, UnwritablePlaceFails) {
    // A regular file called share keeps share/applications from being created.
    test::WriteFile(tmp / "share", "a file where the directory should be");
    DesktopGroup group(Dirs(), "Kunden");
    EXPECT_FALSE(group.Connect());
}

}  // namespace
}  // namespace vel
