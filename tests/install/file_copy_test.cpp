// Plain copy and directory creation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "install/file_copy.h"
#include "tests/install/test_support.h"

namespace vel {
namespace {

TEST(FileCopy, CopiesContentTimeAndPermissions) {
    test::TempDir tmp;
    // More than two blocks of 32000 bytes.
    std::vector<uint8_t> data = test::RandomBytes(70001, 9);
    test::WriteBytes(tmp / "SRC.BIN", data);
    ::chmod((tmp / "SRC.BIN").c_str(), 0750);
    test::SetOldTime(tmp / "SRC.BIN", 760000000);
    test::WriteFile(tmp / "DST.BIN", std::string(100000, 'o'));  // longer: must be cut
    ASSERT_EQ(CopyPlainFile(tmp / "SRC.BIN", tmp / "DST.BIN"), 0);
    EXPECT_EQ(test::Bytes(test::ReadFile(tmp / "DST.BIN")), data);
    EXPECT_EQ(test::ModTime(tmp / "DST.BIN"), 760000000);
    struct stat st {};
    ::stat((tmp / "DST.BIN").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST(FileCopy, Failures) {
    test::TempDir tmp;
    test::WriteFile(tmp / "SRC.TXT", "Quelle");
    test::WriteFile(tmp / "OLD.TXT", "alt");
    // A missing source leaves the target as it was.
    EXPECT_EQ(CopyPlainFile(tmp / "MISSING.TXT", tmp / "OLD.TXT"), 2);
    EXPECT_EQ(test::ReadFile(tmp / "OLD.TXT"), "alt");
    EXPECT_EQ(CopyPlainFile(tmp / "MISSING.TXT", tmp / "NEW.TXT"), 2);
    EXPECT_FALSE(fs::exists(tmp / "NEW.TXT"));
    // One file under two names.
    fs::create_hard_link(tmp / "SRC.TXT", tmp / "LINK.TXT");
    EXPECT_EQ(CopyPlainFile(tmp / "SRC.TXT", tmp / "LINK.TXT"), 6000);
    EXPECT_EQ(CopyPlainFile(tmp / "SRC.TXT", tmp / "." / "SRC.TXT"), 6000);
    EXPECT_EQ(test::ReadFile(tmp / "SRC.TXT"), "Quelle");
    // A failed write deletes what was written.
    fs::create_symlink("/dev/full", tmp / "FULL.TXT");
    EXPECT_EQ(CopyPlainFile(tmp / "SRC.TXT", tmp / "FULL.TXT"), 39);
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "FULL.TXT")));
    // The target directory does not exist.
    EXPECT_EQ(CopyPlainFile(tmp / "SRC.TXT", tmp / "NODIR" / "X.TXT"), 2);
}

TEST(FileCopy, CreatesAllLevels) {
    test::TempDir tmp;
    EXPECT_EQ(CreateDirectories(tmp / "A/B/C"), 0);
    EXPECT_TRUE(fs::is_directory(tmp / "A/B/C"));
    EXPECT_EQ(CreateDirectories(tmp / "A/B/C"), 0);
    test::WriteFile(tmp / "A/FILE", "x");
    EXPECT_EQ(CreateDirectories(tmp / "A/FILE/D"), 5);
    EXPECT_EQ(CreateDirectories("relative/path"), 3);
}

TEST(FileCopy, FreeBytesOfAPathNotYetCreated) {
    test::TempDir tmp;
    EXPECT_TRUE(FreeBytes(tmp / "NOT/YET/THERE"));
}

}  // namespace
}  // namespace vel
