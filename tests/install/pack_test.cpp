// The packer: round trips through the expander, and how well it packs.
#include <gtest/gtest.h>

#include "install/expand.h"
#include "install/lzss.h"
#include "install/pack.h"
#include "tests/install/test_support.h"

namespace vel {
namespace {

// Packs data of many shapes and checks that the expander gives back the same bytes, in memory and
// through files, and that the result is small enough. Repeat and RoundTrips build the inputs,
// chosen around the limits of the format: empty, too short for a match, long runs, and repeats a
// whole window apart. The last tests cover the file names and PackFile, whose time stamp must
// survive packing and expanding.
std::vector<uint8_t> Repeat(const std::vector<uint8_t>& block, size_t times) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < times; ++i) out.insert(out.end(), block.begin(), block.end());
    return out;
}

struct RoundTrip {
    const char* name;
    std::vector<uint8_t> data;
};

std::vector<RoundTrip> RoundTrips() {
    std::vector<uint8_t> allBytes(256);
    for (size_t i = 0; i < 256; ++i) allBytes[i] = uint8_t(i);
    // The first 40 blanks can be packed as matches into the blank window, before any output exists
    // to refer to.
    std::vector<uint8_t> blanksFirst =
        test::Bytes(std::string(40, ' ') + "x" + std::string(5, ' '));
    // At a distance of 4096 a match would start in the very window slot that is written next.
    // Whether or not the packer uses such a match, the data must come back unchanged.
    std::vector<uint8_t> windowApart = test::RandomBytes(4096, 3);
    windowApart = Repeat(windowApart, 3);  // matches exactly one window back
    return {
        {"empty", {}},
        {"one byte", {'Q'}},
        {"two bytes", {0, 0}},
        {"long run", std::vector<uint8_t>(100000, 'x')},
        {"long run of blanks", std::vector<uint8_t>(70000, ' ')},
        {"blanks into the initial window", blanksFirst},
        {"random", test::RandomBytes(100000, 1)},
        {"every byte value", Repeat(allBytes, 300)},
        {"text many windows long", test::SourceLikeText(300000)},
        {"repeats one window apart", windowApart},
    };
}

TEST(Pack, RoundTripsInMemoryAndThroughFiles) {
    test::TempDir tmp;
    for (const RoundTrip& c : RoundTrips()) {
        // For empty input the size limit below is 0, so not even a flag byte may be written. Nine
        // bytes may take 9 + 2 = 11.
        std::vector<uint8_t> stream = CompressStream(c.data);
        EXPECT_EQ(DecompressStream(stream), c.data) << c.name;
        // Worst case: every byte a literal, one flag byte per eight.
        EXPECT_LE(stream.size(), c.data.size() + (c.data.size() + 7) / 8) << c.name;

        test::WriteBytes(tmp / "IN.BI_", BuildCompressedFile("IN.BIN", c.data));
        EXPECT_EQ(ReadCompressedName(tmp / "IN.BI_").name, "IN.BIN");
        ASSERT_EQ(ExpandFile(tmp / "IN.BI_", tmp / "IN.BIN"), 0) << c.name;
        EXPECT_EQ(test::Bytes(test::ReadFile(tmp / "IN.BIN")), c.data) << c.name;
    }
}

TEST(Pack, UsesMatches) {
    // 18 blanks are one match into the blank window: a flag byte and two bytes.
    EXPECT_EQ(CompressStream(test::Bytes(std::string(18, ' '))).size(), 3u);
    // A run costs one literal, then matches of 18 that overlap their own output.
    std::vector<uint8_t> run(1 + 18 * 100, 'z');
    // One literal and 100 matches are 101 tokens and need 13 flag bytes: 1 + 200 + 13 = 214, just
    // under the limit of 215.
    EXPECT_LE(CompressStream(run).size(), 2 + 100 * 2 + 100 / 8 + 1);
    // Program text packs to well under half.
    std::vector<uint8_t> text = test::SourceLikeText(200000);
    EXPECT_LT(CompressStream(text).size(), text.size() / 4);
    // Reads this source file at run time, so the path known to the compiler must still lead to it.
    // Empty text would fail the check, as 0 is not less than 0.
    std::vector<uint8_t> source = test::Bytes(test::ReadFile(__FILE__));
    EXPECT_LT(CompressStream(source).size(), source.size() * 6 / 10);
}

TEST(Pack, Names) {
    // The last character is replaced, with or without an extension, so the length stays the same.
    const std::pair<const char*, const char*> packed[] = {
        {"PROG.EXE", "PROG.EX_"},
        {"README.TXT", "README.TX_"},
        {"KUNDEN.DB", "KUNDEN.D_"},
        {"MAKEFILE", "MAKEFIL_"},
        {"x", "_"},
    };
    for (const auto& [in, out] : packed) EXPECT_EQ(DefaultPackedName(in), out) << in;

    // At most eight characters, then optionally a dot and one to three more. ABCDEFGHI.EXE would
    // fit the 13-byte field but has nine before the dot. Separators are refused, so a stored name
    // cannot lead into another directory.
    const std::pair<const char*, bool> stored[] = {
        {"PROG.EXE", true},       {"ABCDEFGH.IJK", true},
        {"velrun", true},         {"A", true},
        {"ABCDEFGHI.EXE", false}, {"PROG.EXEC", false},
        {"PROG.", false},         {".EXE", false},
        {"A.B.C", false},         {"..", false},
        {"DIR\\X.EXE", false},    {"a/b", false},
        {"MY PROG.EXE", false},   {"", false},
        {"*.EXE", false},
    };
    for (const auto& [name, ok] : stored) EXPECT_EQ(IsValidStoredName(name), ok) << name;
}

TEST(Pack, PackFileKeepsTimeAndRefusesItsOwnInput) {
    test::TempDir tmp;
    test::WriteFile(tmp / "DATA.TXT", "Daten Daten Daten Daten");
    test::SetOldTime(tmp / "DATA.TXT", 700000000);
    PackResult r = PackFile(tmp / "DATA.TXT", tmp / "DATA.TX_", "DATA.TXT");
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.inputSize, 23u);
    EXPECT_EQ(test::ModTime(tmp / "DATA.TX_"), 700000000);
    // The target path decides the name; the stored DATA.TXT is not used here.
    ASSERT_EQ(ExpandFile(tmp / "DATA.TX_", tmp / "OUT.TXT"), 0);
    EXPECT_EQ(test::ModTime(tmp / "OUT.TXT"), 700000000);

    std::string before = test::ReadFile(tmp / "DATA.TX_");
    // Input and output are one file. Creating the output first would destroy the input, so the
    // content is compared with the copy taken before.
    EXPECT_EQ(PackFile(tmp / "DATA.TX_", tmp / "DATA.TX_", "DATA.TXT").error, 6000);
    EXPECT_EQ(test::ReadFile(tmp / "DATA.TX_"), before);
    EXPECT_EQ(PackFile(tmp / "MISSING", tmp / "MISSING.OUT", "M").error, 2);
    EXPECT_FALSE(fs::exists(tmp / "MISSING.OUT"));
}

}  // namespace
}  // namespace vel
