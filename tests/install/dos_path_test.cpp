// DOS paths mapped to the host.
#include <gtest/gtest.h>

#include "install/dos_path.h"
#include "tests/install/test_support.h"

namespace vel {
namespace {

TEST(DosPath, NormalizesDirectoryTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"c:\\velapp\\", "C:\\VELAPP"},   {"C:\\", "C:\\"},          {"c:", "C:"},
        {"data\\sub\\\\", "DATA\\SUB"},   {"/opt/App/", "/opt/App"}, {"/", "/"},
        {"relative/Dir", "relative/Dir"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeDirectoryText(in), out) << in;
}

TEST(DosPath, MapsDrivesSeparatorsAndDots) {
    test::TempDir tmp;
    DriveMap drives;
    drives.Set('c', tmp / "c");
    // Base for texts without a drive. Unlike on a drive, a leading .. may leave it: ..\UP gives
    // tmp/UP. C:VELAPP does not use it and counts from the drive's root.
    const fs::path cwd = tmp / "cwd";
    struct Case {
        const char* text;
        std::optional<fs::path> host;
    } cases[] = {
        {"C:\\VELAPP", tmp / "c/VELAPP"},
        {"c:/VELAPP/DATA", tmp / "c/VELAPP/DATA"},
        {"C:VELAPP", tmp / "c/VELAPP"},
        {"C:\\..\\..\\ETC", tmp / "c/ETC"},  // never above the drive's root
        {"C:\\A\\.\\B\\..\\C", tmp / "c/A/C"},
        {"SUB\\X", cwd / "SUB/X"},
        {"..\\UP", tmp / "UP"},
        {"/abs/path", fs::path("/abs/path")},
        {"D:\\X", std::nullopt},  // unmapped drive
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ToHostPath(c.text, drives, cwd), c.host) << c.text;
}

TEST(DosPath, FindsExistingNamesWithoutRegardToCase) {
    test::TempDir tmp;
    fs::create_directories(tmp / "c/VelApp/Data");
    test::WriteFile(tmp / "c/VelApp/Data/kunden.dbf", "x");
    DriveMap drives;
    drives.Set('C', tmp / "c");
    // The text names a drive, so the "/" passed as current directory plays no part.
    EXPECT_EQ(ToHostPath("C:\\VELAPP\\DATA\\KUNDEN.DBF", drives, "/"),
              tmp / "c/VelApp/Data/kunden.dbf");
    // Levels that do not exist keep the spelling given.
    EXPECT_EQ(ToHostPath("C:\\VELAPP\\NEU\\Datei.txt", drives, "/"),
              tmp / "c/VelApp/NEU/Datei.txt");
    // Either separator is accepted, and each level is matched to the spelling on disk.
    EXPECT_EQ(JoinRelative(tmp / "c", "velapp\\DATA/Kunden.DBF"), tmp / "c/VelApp/Data/kunden.dbf");
}

TEST(DosPath, SafeRelativePaths) {
    EXPECT_TRUE(IsSafeRelative("DATA"));
    EXPECT_TRUE(IsSafeRelative("DATA\\ARCHIV\\X.DBF"));
    // Two dots count only as a whole path component; inside a name they are ordinary characters.
    EXPECT_TRUE(IsSafeRelative("A..B"));
    EXPECT_FALSE(IsSafeRelative(""));
    EXPECT_FALSE(IsSafeRelative("..\\X"));
    // One .. would only cancel DATA; the second climbs out of the base directory.
    EXPECT_FALSE(IsSafeRelative("DATA\\..\\..\\X"));
    EXPECT_FALSE(IsSafeRelative("\\X"));
    EXPECT_FALSE(IsSafeRelative("/X"));
    EXPECT_FALSE(IsSafeRelative("C:X"));
}

}  // namespace
}  // namespace vel
