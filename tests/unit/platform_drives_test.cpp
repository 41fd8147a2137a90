// Drive letters of the configuration: DOS names on a drive reach its host
// directory, and a host directory is shown on the drive that holds it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs.h"

namespace vel::platform {
namespace {

class Drives : public ::testing::Test {
  protected:
    void SetUp() override { SetDrives({{"D", "/srv/data/"}, {"e:", "/srv/data/e"}, {"9", "/x"}}); }
    void TearDown() override { SetDrives({}); }
};

TEST_F(Drives, LettersAndRoots) {
    EXPECT_EQ(DriveLetters(), (std::vector<char>{'C', 'D', 'E'}));
    EXPECT_EQ(DriveRoot('c'), "/");
    EXPECT_EQ(DriveRoot('D'), "/srv/data");
    EXPECT_EQ(DriveRoot('F'), "");
}

TEST_F(Drives, HostPathsOfDriveNames) {
    struct Case {
        const char* dos;
        const char* host;
    };
    // clang-format off
    const Case cases[] = {
        {"D:\\KUNDEN.DBF", "/srv/data/KUNDEN.DBF"},
        {"d:SUB\\A.TXT",   "/srv/data/SUB/A.TXT"},
        {"D:",             "/srv/data"},
        {"E:\\",           "/srv/data/e"},
        {"C:\\NO_DIR\\X",  "/NO_DIR/X"},  // C: is the root unless configured
        {"F:\\X",          "/X"},      // no such drive: the letter is dropped
        {"REL\\X",         "REL/X"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(HostPath(c.dos), c.host) << c.dos;
}

TEST_F(Drives, DirectoriesInDosNotation) {
    struct Case {
        const char* host;
        const char* dos;
    };
    // clang-format off
    const Case cases[] = {
        {"/srv/data",          "D:\\"},
        {"/srv/data/sub/",     "D:\\sub\\"},
        {"/srv/data/e/x",      "E:\\x\\"},  // the drive nearest the directory
        {"/srv/database",      "C:\\srv\\database\\"},
        {"/",                  "C:\\"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(DosDirectory(c.host), c.dos) << c.host;
}

TEST(DrivesConfigured, AConfiguredCHoldsOnlyItsDirectory) {
    SetDrives({{"C", "/srv/c"}});
    EXPECT_EQ(DosDirectory("/srv/c/app"), "C:\\app\\");
    EXPECT_EQ(DosDirectory("/home/x"), "\\home\\x\\");
    EXPECT_EQ(HostPath("C:\\APP"), "/srv/c/APP");
    SetDrives({});
}

}  // namespace
}  // namespace vel::platform
