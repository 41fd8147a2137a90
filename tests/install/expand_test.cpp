// Expansion of compressed distribution files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "install/expand.h"
#include "install/lzss.h"
#include "install/pack.h"
#include "tests/install/test_support.h"

namespace vel {
namespace {

// Checks the expander on hand-made streams, in memory and through files, and on files built by the
// packer. WithHeader puts the signature and a zero-padded name field before a raw stream, so a
// test can store a name or stream of its own choice; a name longer than the field is cut. The
// remaining tests look at what surrounds the decoding: time, permissions, error codes, and the
// target's state after a failure. Each test works in its own temporary directory.
std::vector<uint8_t> WithHeader(std::string_view name, std::vector<uint8_t> stream) {
    std::vector<uint8_t> file(lzss::kSignature.begin(), lzss::kSignature.end());
    std::vector<uint8_t> field(lzss::kNameFieldSize, 0);
    std::copy(name.begin(), name.begin() + std::min(name.size(), field.size()), field.begin());
    file.insert(file.end(), field.begin(), field.end());
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}

struct StreamCase {
    const char* name;
    // A flag byte covers up to eight tokens, lowest bit first: 1 is a literal, 0 a match of two
    // bytes. For EE F2 the position is 0xFEE, with the digit F on top, and the length is 2 + 3 =
    // 5, so 'A' and its match give six letters. A length digit of F gives the maximum, 18.
    std::vector<uint8_t> stream;
    std::string expected;
};

// Hand-made streams: each shows one rule of the decoder.
const StreamCase kStreams[] = {
    {"literals", {0x07, 'a', 'b', 'c'}, "abc"},
    {"first match reads the blank window", {0x00, 0x00, 0x00}, "   "},
    // 'A' lands at 4078 (0xFEE); a match from there repeats it.
    {"match on the byte before the write position", {0x01, 'A', 0xEE, 0xF2}, "AAAAAA"},
    {"longest match", {0x01, 'B', 0xEE, 0xFF}, std::string(19, 'B')},
    {"ends after a flag byte", {0xFF, '1', '2', '3', '4', '5', '6', '7', '8', 0x05}, "12345678"},
    {"ends inside a match", {0x01, 'x', 0x12}, "x"},
    {"ends before a literal", {0x03, 'x'}, "x"},
    {"nine tokens take two flag bytes",
     {0xFF, '1', '2', '3', '4', '5', '6', '7', '8', 0x01, '9'},
     "123456789"},
    {"empty stream", {}, ""},
};

TEST(Expand, DecodesStreams) {
    test::TempDir tmp;
    // The cases share one target, so shorter results follow longer ones: 19 bytes, then 8. A
    // target that was not cut would keep its old tail.
    for (const StreamCase& c : kStreams) {
        EXPECT_EQ(DecompressStream(c.stream), test::Bytes(c.expected)) << c.name;
        test::WriteBytes(tmp / "IN.XX_", WithHeader("OUT.TXT", c.stream));
        ASSERT_EQ(ExpandFile(tmp / "IN.XX_", tmp / "OUT.TXT"), 0) << c.name;
        EXPECT_EQ(test::ReadFile(tmp / "OUT.TXT"), c.expected) << c.name;
    }
}

TEST(Expand, TargetTakesTimeAndPermissionsOfTheSource) {
    test::TempDir tmp;
    test::WriteBytes(tmp / "PROG.EX_", BuildCompressedFile("PROG.EXE", test::Bytes("#!/bin/sh\n")));
    ::chmod((tmp / "PROG.EX_").c_str(), 0755);
    test::SetOldTime(tmp / "PROG.EX_", 762480000);  // 1994-02-28
    ASSERT_EQ(ExpandFile(tmp / "PROG.EX_", tmp / "PROG.EXE"), 0);
    EXPECT_EQ(test::ModTime(tmp / "PROG.EXE"), 762480000);
    struct stat st {};
    ASSERT_EQ(::stat((tmp / "PROG.EXE").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST(Expand, FailuresLeaveNoTarget) {
    test::TempDir tmp;
    // The explicit length keeps the zero bytes; without it the string would end after 16. At 24
    // bytes the 8 + 13 header bytes are complete, and only the signature's last character is
    // wrong.
    test::WriteFile(tmp / "NOSIG.XX_", std::string("KVTLZSS2PROG.EXE\0\0\0\0\0abc", 24));
    test::WriteFile(tmp / "SHORT.XX_", "KVTLZSS1PR");
    test::WriteBytes(tmp / "GOOD.XX_", BuildCompressedFile("GOOD.TXT", test::Bytes("good")));
    struct Case {
        const char* name;
        const char* source;
        int error;
    } cases[] = {
        {"missing source", "MISSING.XX_", 2},
        {"foreign signature", "NOSIG.XX_", 11},
        {"header cut short", "SHORT.XX_", 11},
        {"source is a directory", ".", 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandFile(tmp / c.source, tmp / "OUT.TXT"), c.error) << c.name;
        EXPECT_FALSE(fs::exists(tmp / "OUT.TXT")) << c.name;
        // An existing target is not touched when the source is unusable.
        test::WriteFile(tmp / "KEEP.TXT", "keep");
        EXPECT_EQ(ExpandFile(tmp / c.source, tmp / "KEEP.TXT"), c.error) << c.name;
        EXPECT_EQ(test::ReadFile(tmp / "KEEP.TXT"), "keep") << c.name;
    }
    // Same file, also under another name: refused, the source survives.
    fs::create_hard_link(tmp / "GOOD.XX_", tmp / "ALIAS.XX_");
    // The two paths differ, so comparing them would not find this. Opening the target for writing
    // would empty the source too.
    EXPECT_EQ(ExpandFile(tmp / "GOOD.XX_", tmp / "ALIAS.XX_"), 6000);
    EXPECT_EQ(ReadCompressedName(tmp / "GOOD.XX_").error, 0);
    // A write that fails deletes the target (here a link to a full disk).
    fs::create_symlink("/dev/full", tmp / "FULL.TXT");
    EXPECT_EQ(ExpandFile(tmp / "GOOD.XX_", tmp / "FULL.TXT"), 39);
    // Looks at the link itself, not at the device behind it.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "FULL.TXT")));
}

TEST(Expand, ReadsTheStoredName) {
    test::TempDir tmp;
    test::WriteBytes(tmp / "PROG.EX_", BuildCompressedFile("PROG.EXE", test::Bytes("x")));
    test::WriteFile(tmp / "SHORT.EX_", "KVTLZSS1PROG");
    test::WriteFile(tmp / "OTHER.EX_", std::string("MZ") + std::string(30, '\0'));
    test::WriteBytes(tmp / "UP.EX_", WithHeader("..\\EVIL.EXE", {}));
    test::WriteBytes(tmp / "SLASH.EX_", WithHeader("a/b", {}));
    test::WriteBytes(tmp / "EMPTY.EX_", WithHeader("", {}));
    // 13 characters fill the field with no zero after them, so the reader must stop at the field's
    // end.
    test::WriteBytes(tmp / "FULL.EX_", WithHeader("ABCDEFGHIJKLM", {}));
    struct Case {
        const char* file;
        int error;
        const char* name;
    } cases[] = {
        {"PROG.EX_", 0, "PROG.EXE"},    {"MISSING.EX_", 65, "MISSING.EX_"},
        {"SHORT.EX_", 29, "SHORT.EX_"}, {"OTHER.EX_", 11, "OTHER.EX_"},
        {"UP.EX_", 11, "UP.EX_"},       {"SLASH.EX_", 11, "SLASH.EX_"},
        {"EMPTY.EX_", 11, "EMPTY.EX_"}, {"FULL.EX_", 0, "ABCDEFGHIJKLM"},
    };
    // On an error the name falls back to the file's own. The codes are not those of ExpandFile: a
    // missing file gives 65 here and 2 there, a short header 29 and 11.
    for (const Case& c : cases) {
        CompressedName got = ReadCompressedName(tmp / c.file);
        EXPECT_EQ(got.error, c.error) << c.file;
        EXPECT_EQ(got.name, c.name) << c.file;
    }
}

}  // namespace
}  // namespace vel
