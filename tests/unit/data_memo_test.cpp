// Memo files: the block number in the record, the memo file table, loading
// and storing contents with the reuse rules, the work area's memo cache,
// files other programs wrote, and files we write read by another tool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/memo_cache.h"
#include "data/memo_file.h"
#include "data/table.h"
#include "exec/errors.h"
#include "exec/runtime.h"
#include "tests/unit/data_support.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

using namespace vel::data;

// Joins the four bytes lowest first. The top byte is widened to uint32_t before its shift, since a
// byte of 128 or more shifted by 24 as an int would run into the sign bit. The vector must hold at
// least four bytes.
uint32_t HeaderNextFree(const std::vector<uint8_t>& file) {
    return uint32_t(file[0] | file[1] << 8 | file[2] << 16) | uint32_t(file[3]) << 24;
}

// Starts from a blank field and has the block number written into it in place. Digits(0) stays all
// blanks, which is how the tests below make a field that has no memo yet.
std::string Digits(uint32_t block) {
    std::string f(kMemoFieldWidth, ' ');
    FormatMemoBlock(block, f.data());
    return f;
}

// A scratch directory with a file slot table and a memo file table.
class MemoTest : public ::testing::Test {
  protected:
    // Loops below call this again with the same name and expect a fresh 513-byte file each time,
    // so creating has to replace what an earlier round left.
    std::string NewMemo(const std::string& name = "T.DBT") {
        std::string path = dir.Path(name);
        EXPECT_EQ(files.Create(path), 0);
        return path;
    }
    // A failed open is reported without ending the test, because a function that returns a value
    // cannot use ASSERT. The caller then goes on with a negative number.
    int OpenMemo(const std::string& path) {
        int error = 0;
        int memo = files.Open(path, false, error);
        EXPECT_GE(memo, 0) << error;
        return memo;
    }
    // Writes text contents for a field and returns the block it names.
    uint32_t Write(int memo, std::string& field, const std::string& text) {
        // The last argument asks for end bytes behind the contents; pictures pass false. The call
        // rewrites the ten digits in the field, so the block is parsed back from there. The field
        // must already be ten characters long, and its old digits decide whether blocks are
        // reused.
        EXPECT_EQ(
            files.WriteContents(memo, field.data(), reinterpret_cast<const uint8_t*>(text.data()),
                                text.size(), true),
            0);
        uint32_t block = 0;
        EXPECT_EQ(ParseMemoBlock(field.data(), block), 0);
        return block;
    }
    // Only the first ten characters of the field are used, so a longer record that begins with a
    // memo field can be passed as well.
    std::string Load(int memo, const std::string& field) {
        std::string text;
        EXPECT_EQ(files.LoadText(memo, field.data(), text), 0);
        return text;
    }

    // Members are built from top to bottom and destroyed in reverse: files needs slots to exist
    // first, and both are gone before the scratch directory is.
    ScratchDir dir;
    FileSlots slots{20};
    MemoFiles files{slots};
};

TEST(MemoBlockField, DigitsRightAlignedBlankAndZeroMeanNone) {
    // Blanks may stand on either side of the digits. A minus sign is refused only when the value
    // is not zero, so "-0" means none while "-1" is an error. The upper limit is 32 bits:
    // 4294967295 passes, and ten nines do not.
    struct Case {
        const char* field;
        int error;
        uint32_t block;
    } cases[] = {
        {"         7", 0, 7},           {"          ", 0, 0},           {"0000000000", 0, 0},
        {"  12      ", 0, 12},          {"        -1", kErrBadMemo, 0}, {"        -0", 0, 0},
        {"9999999999", kErrBadMemo, 0}, {"4294967295", 0, 4294967295u},
    };
    for (const Case& c : cases) {
        // Starts at a value that no case expects, so a parse that reports success without setting
        // the block is noticed.
        uint32_t block = 99;
        EXPECT_EQ(ParseMemoBlock(c.field, block), c.error) << c.field;
        if (c.error == 0) {
            EXPECT_EQ(block, c.block) << c.field;
        }
    }
    // Formatting is the way back: right-aligned, blanks instead of a zero, and the largest block
    // number fills all ten places.
    EXPECT_EQ(Digits(7), "         7");
    EXPECT_EQ(Digits(0), "          ");
    EXPECT_EQ(Digits(4294967295u), "4294967295");
}

// The new extension copies the case of the old one, and a name without an extension gets upper
// case. A dot in a directory name, as in A.B, does not count as an extension.
TEST(MemoFileName, BesideTheTableWithTheTablesCase) {
    EXPECT_EQ(MemoFileName("DATA/KUNDEN.DBF"), "DATA/KUNDEN.DBT");
    EXPECT_EQ(MemoFileName("x/test.dbf"), "x/test.dbt");
    EXPECT_EQ(MemoFileName("KUNDEN"), "KUNDEN.DBT");
    EXPECT_EQ(MemoFileName("C:\\A.B\\KUNDEN"), "C:\\A.B\\KUNDEN.DBT");
}

TEST_F(MemoTest, NewFileAndFirstMemoStartsAtBlockOne) {
    // Contents of up to 510 bytes fit one block with their end bytes.
    struct Case {
        // Two end bytes follow the text: 510 + 2 = 512 fills block 1 exactly, so block 2 is free
        // next. 511 + 2 = 513 needs a second block and 1023 + 2 = 1025 a third.
        size_t length;
        uint32_t nextFree;
    } cases[] = {{1, 2}, {510, 2}, {511, 3}, {1022, 3}, {1023, 4}};
    for (const Case& c : cases) {
        std::string path = NewMemo();
        std::vector<uint8_t> empty = ReadBytes(path);
        // A new file is the header block and a single end mark behind it. The first memo starts at
        // that byte and overwrites it.
        ASSERT_EQ(empty.size(), 513u);
        EXPECT_EQ(HeaderNextFree(empty), 1u);
        EXPECT_EQ(empty[512], kMemoEnd);
        int memo = OpenMemo(path);
        std::string field = Digits(0), text(c.length, 'x');
        EXPECT_EQ(Write(memo, field, text), 1u) << c.length;
        std::vector<uint8_t> file = ReadBytes(path);
        EXPECT_EQ(HeaderNextFree(file), c.nextFree) << c.length;
        // The last block is not filled up: a text of one byte leaves a file of 512 + 1 + 2 = 515
        // bytes.
        EXPECT_EQ(file.size(), 512 + c.length + 2) << c.length;
        EXPECT_EQ(Load(memo, field), text);
        EXPECT_EQ(files.Close(memo), 0);
    }
}

TEST_F(MemoTest, ChangedMemoStaysInItsBlocksOnlyWhenItFits) {
    struct Case {
        // What counts is the number of blocks including end bytes, not the length: 600 and 1000
        // both take two blocks, while 510 to 511 goes from one to two. The case from 0 shows that
        // an empty text still gets a block of its own.
        size_t before, after;
        bool inPlace;
    } cases[] = {
        {100, 300, true},  {100, 600, false}, {600, 1000, true},
        {1000, 100, true}, {510, 511, false}, {0, 510, true},
    };
    for (const Case& c : cases) {
        std::string path = NewMemo();
        int memo = OpenMemo(path);
        // A memo in front, so that the changed one is not the last either.
        std::string other = Digits(0), field = Digits(0);
        Write(memo, other, "first");
        uint32_t block = Write(memo, field, std::string(c.before, 'a'));
        // Taken between the two writes, because this is the block that a memo too large for its
        // old place must move to.
        uint32_t next = HeaderNextFree(ReadBytes(path));
        std::string text(c.after, 'b');
        uint32_t now = Write(memo, field, text);
        std::vector<uint8_t> file = ReadBytes(path);
        if (c.inPlace) {
            EXPECT_EQ(now, block) << c.before << " -> " << c.after;
            EXPECT_EQ(HeaderNextFree(file), next);
        } else {
            EXPECT_EQ(now, next) << c.before << " -> " << c.after;
            // The blocks left behind are not given back; the next free block only moves on by the
            // size of the new copy.
            EXPECT_EQ(HeaderNextFree(file), next + BlocksFor(c.after, true));
        }
        EXPECT_EQ(Load(memo, field), text);
        EXPECT_EQ(Load(memo, other), "first");
        files.Close(memo);
    }
}

TEST_F(MemoTest, AppendStartsBehindWhatOthersWroteAndPadsShortFiles) {
    // Header says block 2 each time; the file around it varies.
    struct Case {
        // The start is the later of the header's block and the end of the file rounded up to a
        // block, except that one extra byte is ignored. 1100 bytes reach 76 bytes into block 2, so
        // the memo goes to block 3 at byte 1536.
        size_t fileSize;
        uint32_t start;
        int error;
    } cases[] = {
        {1024, 2, 0},  // exactly at the next free block
        {1025, 2, 0},  // one byte over (a new file's 0x1A)
        {1100, 3, 0},  // another writer's bytes: the next boundary
        {600, 2, 0},   // short file: zero padding
        {512, 2, 0},   // the header alone
    };
    for (const Case& c : cases) {
        std::string path = dir.Path("A.DBT");
        std::vector<uint8_t> bytes(c.fileSize, 'z');
        std::fill(bytes.begin(), bytes.begin() + 512, 0);
        bytes[0] = 2;
        WriteBytes(path, bytes);
        int memo = OpenMemo(path);
        std::string field = Digits(0);
        EXPECT_EQ(Write(memo, field, "hello"), c.start) << c.fileSize;
        std::vector<uint8_t> file = ReadBytes(path);
        EXPECT_EQ(HeaderNextFree(file), c.start + 1) << c.fileSize;
        // Bytes that were there before the append must survive up to the new memo, and the gap
        // behind them must be zero. For 600 bytes that gap is 600 to 1023.
        for (size_t i = 512; i < c.start * 512u; ++i)
            ASSERT_EQ(file[i], i < c.fileSize ? 'z' : 0) << c.fileSize << " at " << i;
        EXPECT_EQ(Load(memo, field), "hello");
        files.Close(memo);
    }
}

TEST_F(MemoTest, TextIsReadUpToTheFirstEndMarkOrTheEndOfTheFile) {
    std::string path = dir.Path("R.DBT");
    // Seven zero blocks, the header and blocks 1 to 6, put the next text at block 7.
    std::vector<uint8_t> bytes(512 * 7, 0);
    bytes[0] = 9;
    // The literal is split because the "a" of "after" is a hex digit and would otherwise be taken
    // into the escape.
    std::string seven =
        "block seven\x1a"
        "after";
    bytes.insert(bytes.end(), seven.begin(), seven.end());
    // The filler brings block 7 to its full size, so the tail starts exactly at block 8. It also
    // shows that reading stops at the mark and not at the end of the block.
    bytes.resize(512 * 8, 'q');
    std::string tail = "no mark at the end of the file";
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    WriteBytes(path, bytes);
    int memo = OpenMemo(path);
    EXPECT_EQ(Load(memo, "         7"), "block seven");
    EXPECT_EQ(Load(memo, "         8"), tail);
    EXPECT_EQ(Load(memo, "          "), "");
}

TEST_F(MemoTest, DamagedReferencesFailAndChangeNothing) {
    std::string path = dir.Path("D.DBT");
    std::vector<uint8_t> bytes(512, 0);
    bytes[0] = 13;
    // The file has 5732 bytes. From block 1, 5220 bytes remain, over the limit of 5120. From block
    // 2 there are 4708, so the end of the file is reached first. Block 12 would start at 6144.
    bytes.resize(512 + 5120 + 100, 'x');  // 10 blocks and more without an end mark
    WriteBytes(path, bytes);
    int memo = OpenMemo(path);
    struct Case {
        const char* field;
        int error;
    } cases[] = {
        {"         1", kErrBadMemo},  // text over ten blocks
        {"         2", 0},            // nine blocks and the rest: ends at the end of the file
        {"        12", kErrBadMemo},  // past the end of the file
        {"       500", kErrBadMemo},  // far past it
        {"        -3", kErrBadMemo},
    };
    for (const Case& c : cases) {
        // Filled beforehand to prove that a failed load leaves the caller's string alone.
        std::string text = "unchanged";
        EXPECT_EQ(files.LoadText(memo, c.field, text), c.error) << c.field;
        if (c.error) {
            EXPECT_EQ(text, "unchanged") << c.field;
        }
    }
    // A next free block far behind the end: the gap is refused, and neither
    // the file nor the field changes.
    bytes[0] = 200;
    // Block 200 would start at byte 102400, far behind the 5732 bytes present.
    WriteBytes(path, bytes);
    std::string field = Digits(0);
    std::string text = "abc";
    EXPECT_EQ(files.WriteContents(memo, field.data(), reinterpret_cast<const uint8_t*>(text.data()),
                                  text.size(), true),
              kErrBadMemo);
    // The field must stay blank, or the record would name a block that was never written.
    EXPECT_EQ(field, Digits(0));
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(MemoTest, TableOfTenMemoFiles) {
    std::vector<int> open;
    for (int i = 0; i < kMaxMemoFiles; ++i)
        open.push_back(OpenMemo(NewMemo("M" + std::to_string(i) + ".DBT")));
    int error = 0;
    // The fixture has 20 file slots, so it is the memo table that is full here. The file itself is
    // created before the open is refused, which is why it can be opened further down.
    EXPECT_EQ(files.Open(NewMemo("M10.DBT"), false, error), -1);
    EXPECT_EQ(error, kErrTooManyFiles);
    EXPECT_EQ(files.Close(open[3]), 0);
    // A number that was closed, like one that never was valid, is reported as an error and leaves
    // the other entries open.
    EXPECT_EQ(files.Close(open[3]), kErrNotInUse);
    EXPECT_EQ(files.Close(-1), kErrNotInUse);
    // Closing one entry made room for this open. The second argument selects shared use, and the
    // entry already holds the next free block from the header.
    int shared = files.Open(dir.Path("M10.DBT"), true, error);
    ASSERT_GE(shared, 0);
    EXPECT_EQ(files.Entry(shared)->use, MemoUse::Shared);
    EXPECT_EQ(files.Entry(shared)->nextFree, 1u);
}

TEST_F(MemoTest, OpeningForATableCreatesOnlyAMissingFile) {
    int error = 0;
    int memo = files.OpenForTable(dir.Path("NEU.DBF"), false, error);
    ASSERT_GE(memo, 0) << error;
    EXPECT_EQ(ReadBytes(dir.Path("NEU.DBT")).size(), 513u);
    // A header cut short is not replaced, and its slot is free again.
    WriteBytes(dir.Path("KURZ.DBT"), {1, 0});
    EXPECT_EQ(files.OpenForTable(dir.Path("KURZ.DBF"), false, error), -1);
    EXPECT_EQ(error, kErrHeaderUnreadable);
    EXPECT_EQ(ReadBytes(dir.Path("KURZ.DBT")).size(), 2u);
    // The first memo file is still open, so the open slots are searched by name instead of being
    // expected to be empty.
    for (int s = 0; s < slots.Count(); ++s)
        if (slots.IsOpen(s)) {
            EXPECT_EQ(slots.Name(s).find("KURZ"), std::string::npos);
        }
}

TEST_F(MemoTest, PicturesAreStoredRawWithoutEndBytes) {
    std::string path = NewMemo();
    int memo = OpenMemo(path);
    // A header and 700 data bytes, with the data length stored lowest byte first: 188 and 2, as 2
    // * 256 + 188 = 700. Without end bytes, the length has to come from the record itself.
    std::vector<uint8_t> picture(kPictureHeaderSize + 700, 0x55);
    picture[2] = 2, picture[3] = 0;  // kind 2
    picture[4] = 700 % 256, picture[5] = 700 / 256, picture[6] = picture[7] = 0;
    // The 12 data bytes all have the value of the end mark, so a load that stopped at a mark, as
    // texts do, would cut the bitmap short.
    std::vector<uint8_t> bitmap(kBitmapDescriptionSize + 4 * 3, 0x1A);
    std::memset(bitmap.data(), 0, kBitmapDescriptionSize);
    bitmap[4] = 3, bitmap[6] = 4, bitmap[8] = 1;  // 3 rows of 4 bytes, 1 plane
    for (const auto& record : {picture, bitmap}) {
        std::string field = Digits(0);
        ASSERT_EQ(files.WriteContents(memo, field.data(), record.data(), record.size(), false), 0);
        std::vector<uint8_t> back;
        EXPECT_EQ(files.LoadPicture(memo, field.data(), back), 0);
        EXPECT_EQ(back, record);
    }
    // 732 bytes take two blocks, the bitmap one; no end bytes behind either.
    std::vector<uint8_t> file = ReadBytes(path);
    EXPECT_EQ(HeaderNextFree(file), 4u);
    EXPECT_EQ(file.size(), 3 * 512 + bitmap.size());
    // Data over 64000 bytes is refused.
    picture[4] = 0x01, picture[5] = 0xFA;  // 64001
    std::string big = Digits(0);
    ASSERT_EQ(files.WriteContents(memo, big.data(), picture.data(), picture.size(), false), 0);
    std::vector<uint8_t> back;
    EXPECT_EQ(files.LoadPicture(memo, big.data(), back), kErrPictureTooLarge);
}

// The work area's side: cached contents, the memo bits, write-back.
TEST_F(MemoTest, CacheMarksLoadsAndStoresAndWritesAtWriteBack) {
    std::string path = NewMemo();
    int memo = OpenMemo(path);
    // One string holds all three fields, ten characters each. The cache is given pointers into it,
    // so the string must not grow or be reassigned while the cache is in use.
    std::string record = Digits(0) + Digits(0) + Digits(0);
    Write(memo, record, "old text");  // the first field's block 1
    uint8_t state = 0;
    MemoCache cache(
        files, memo,
        {{record.data(), false}, {record.data() + 10, false}, {record.data() + 20, true}}, state);
    const std::string* text = nullptr;
    ASSERT_EQ(cache.LoadText(0, text), 0);
    EXPECT_EQ(*text, "old text");
    EXPECT_EQ(state, kMemoLoaded);
    // Leaving the record drops contents that were only read, and the loaded bit goes with the last
    // of them.
    cache.Leave();
    EXPECT_FALSE(cache.Loaded(0));
    EXPECT_EQ(state, 0);

    // The store touches just the cache and the state bits. The record counts as changed too,
    // because its digits will change once the memo gets a block.
    ASSERT_EQ(cache.StoreCharacter(1, "abc"), 0);
    EXPECT_EQ(state, kMemoLoaded | kMemoChanged | kRecordChanged);
    ASSERT_EQ(cache.LoadText(0, text), 0);
    cache.Leave();  // the changed text stays, the loaded one goes
    EXPECT_TRUE(cache.Changed(1));
    EXPECT_FALSE(cache.Loaded(0));
    EXPECT_EQ(record.substr(10, 10), Digits(0));  // nothing written yet

    ASSERT_EQ(cache.WriteChanged(), 0);
    // Both memo bits are cleared, but the record still has to be saved by its owner, as it now
    // holds a new block number.
    EXPECT_EQ(state, kRecordChanged);
    EXPECT_FALSE(cache.Loaded(1));
    EXPECT_EQ(record.substr(10, 10), Digits(2));
    std::vector<uint8_t> file = ReadBytes(path);
    // Character contents are stored with their closing zero, so "abc" takes four bytes before the
    // two end bytes. Block 2 starts at byte 1024.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1024, file.end()),
              (std::vector<uint8_t>{'a', 'b', 'c', 0, 0x1A, 0x1A}));

    // A picture is written when it is stored.
    ASSERT_EQ(cache.StorePicture(2, std::vector<uint8_t>(40, 1)), 0);
    EXPECT_EQ(record.substr(20, 10), Digits(3));
    // The picture is in the file already, so it counts as loaded and not as a memo still to be
    // written.
    EXPECT_EQ(state, kMemoLoaded | kRecordChanged);
}

TEST_F(MemoTest, FailedWriteBackKeepsTheContentsChanged) {
    std::string path = NewMemo();
    int memo = OpenMemo(path);
    std::string record = Digits(0);
    uint8_t state = 0;
    MemoCache cache(files, memo, {{record.data(), false}}, state);
    ASSERT_EQ(cache.StoreCharacter(0, "kept"), 0);
    std::vector<uint8_t> header(513, 0);
    header[1] = 1;  // next free block 256: a gap too large to fill
    // The file is changed behind the open memo file. The write goes by the header as it is now,
    // not by the one read at opening, and refuses block 256 at byte 131072.
    WriteBytes(path, header);
    EXPECT_EQ(cache.WriteChanged(), kErrBadMemo);
    // Because the contents stay marked, the second write-back below can store them without a new
    // store by the caller.
    EXPECT_TRUE(cache.Changed(0));
    EXPECT_EQ(record, Digits(0));
    EXPECT_EQ(ReadBytes(path), header);
    header[1] = 0, header[0] = 1;
    WriteBytes(path, header);
    EXPECT_EQ(cache.WriteChanged(), 0);
    // The length of 5 takes in the closing zero, which the load returns as part of the text.
    EXPECT_EQ(Load(memo, record), std::string("kept", 5));
}

TEST_F(MemoTest, WithoutMemoFileStoresAndPicturesRaise) {
    // The first field names block 5 although there is no memo file: reading it gives an empty text
    // without an error, while storing is refused.
    std::string record = Digits(5) + Digits(0);
    uint8_t state = 0;
    MemoCache cache(files, -1, {{record.data(), false}, {record.data() + 10, true}}, state);
    const std::string* text = nullptr;
    EXPECT_EQ(cache.LoadText(0, text), 0);
    EXPECT_EQ(*text, "");
    EXPECT_EQ(cache.StoreText(0, "x"), kErrNoMemoFile);
    const std::vector<uint8_t>* picture = nullptr;
    EXPECT_EQ(cache.LoadPicture(1, picture), kErrNotAvailable);
    EXPECT_EQ(cache.StorePicture(1, {1, 2}), kErrNotAvailable);
    // Refused stores must not set bits, or a later write-back would try to write contents that
    // were never accepted.
    EXPECT_EQ(state, 0);

    Runtime rt;
    // With a recovery point set, a raised error arrives as a RaisedError exception that the test
    // can catch.
    rt.err.recoveryPoints = 1;
    try {
        cache.Store(rt, 0, "x");
        ADD_FAILURE() << "no error raised";
    } catch (const RaisedError& e) {
        EXPECT_EQ(e.number, kErrNoMemoFile);
    }
}

// Minimal reading of a table's records, enough to find its memo fields.
struct MemoRefs {
    std::vector<std::string> fields;  // the 10 digits of every memo reference
};

// Walks the 32-byte field descriptions up to the 0x0D byte, notes where the memo fields lie, then
// cuts their digits out of each record. Records marked as deleted are included, since the mark is
// not looked at. The bytes must be a complete table; nothing is checked against their end.
MemoRefs ReadMemoRefs(const std::vector<uint8_t>& dbf) {
    MemoRefs refs;
    uint32_t count = HeaderNextFree({dbf.begin() + 4, dbf.begin() + 8});
    size_t headerLength = dbf[8] | dbf[9] << 8, recordLength = dbf[10] | dbf[11] << 8;
    std::vector<std::pair<size_t, size_t>> memoFields;  // offset, width
    // Starts at 1 because each record begins with its deletion mark.
    size_t offset = 1;
    for (size_t d = 32; dbf[d] != 0x0D; d += 32) {
        if (dbf[d + 11] == 'M') memoFields.push_back({offset, dbf[d + 16]});
        offset += dbf[d + 16];
    }
    for (uint32_t r = 0; r < count; ++r)
        for (auto [at, width] : memoFields)
            refs.fields.emplace_back(
                reinterpret_cast<const char*>(&dbf[headerLength + r * recordLength + at]), width);
    return refs;
}

TEST_F(MemoTest, MemoFilesOfOtherProgramsOpenAndEveryMemoReads) {
    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    struct Case {
        const char* base;
        size_t memos;       // references that name a block
        const char* field;  // one of them
        size_t length;      // its text's length
    } cases[] = {
        {"test", 3, "         1", 32},
        {"infused_dbase_83", 67, "         3", 1268},
        {"luads_dBaseIII", 6, "         1", 1479},
    };
    for (const Case& c : cases) {
        // Read where they lie: the memo file opens for reading like its table.
        std::string base = c.base;
        int error = 0;
        // Read access keeps the fixtures as they are.
        int memo = files.OpenForTable(real + "/" + base + ".dbf", false, error, Access::Read);
        ASSERT_GE(memo, 0) << base << " " << error;
        size_t named = 0;
        // The loop refers to a member of the returned value, which keeps that whole temporary
        // alive until the loop ends.
        for (const std::string& field :
             ReadMemoRefs(ReadBytes(real + "/" + base + ".dbf")).fields) {
            uint32_t block = 0;
            ASSERT_EQ(ParseMemoBlock(field.data(), block), 0) << base << " " << field;
            std::string text = "?";
            EXPECT_EQ(files.LoadText(memo, field.data(), text), 0) << base << " " << field;
            // A reference without a block must load without an error too, but its text is empty
            // and it is not counted.
            if (block == 0) continue;
            ++named;
            EXPECT_FALSE(text.empty()) << base << " " << field;
            EXPECT_EQ(text.find('\x1a'), std::string::npos);
        }
        EXPECT_EQ(named, c.memos) << base;
        EXPECT_EQ(Load(memo, c.field).size(), c.length) << base;
        files.Close(memo);
    }
}

// A table of one character and one memo field, in the layout of the table
// file, so that another program can read the memos we write.
std::vector<uint8_t> TableWithMemo(const std::vector<std::string>& records) {
    std::vector<uint8_t> dbf(32, 0);
    dbf[0] = 0x83, dbf[1] = 126, dbf[2] = 12, dbf[3] = 25;
    // The count is put in one byte only, so this helper serves for at most 255 records.
    dbf[4] = uint8_t(records.size());
    // The header is 32 + 2 * 32 + 1 = 97 bytes, and a record 1 + 10 + 10 = 21. Each string passed
    // in must therefore have exactly 20 characters.
    dbf[8] = 97, dbf[10] = 21;
    for (auto [name, type] : {std::pair{"NAME", 'C'}, std::pair{"NOTE", 'M'}}) {
        std::vector<uint8_t> d(32, 0);
        std::memcpy(d.data(), name, std::strlen(name));
        d[11] = uint8_t(type), d[16] = 10;
        dbf.insert(dbf.end(), d.begin(), d.end());
    }
    dbf.push_back(0x0D);
    for (const std::string& r : records) {
        // A blank marks the record as not deleted.
        dbf.push_back(' ');
        dbf.insert(dbf.end(), r.begin(), r.end());
    }
    dbf.push_back(0x1A);
    return dbf;
}

TEST_F(MemoTest, AnotherProgramReadsTheMemosWeWrite) {
    if (!HaveProgram("dbf_dump")) GTEST_SKIP() << "dbf_dump (libdbd-xbase-perl) missing";
    std::string path = NewMemo("OUT.DBT");
    int memo = OpenMemo(path);
    // Split after \xE1 because the following "e" is a hex digit and would become part of the
    // escape.
    std::string umlauts =
        "Gr\x81\xE1"
        "e aus K\x94ln";  // code page bytes
    std::string longText(700, 'L');
    std::string grown(1500, 'G');
    std::string f1 = Digits(0), f2 = Digits(0), f3 = Digits(0);
    Write(memo, f1, umlauts);
    Write(memo, f2, "short");
    // The first text has block 1 and "short" block 2; 702 bytes need two blocks, so this goes to 3
    // and 4. The next field takes 5 and then moves to 6 to 8.
    Write(memo, f2, longText);  // moves to the end
    Write(memo, f3, "x");
    Write(memo, f3, grown);  // moves again
    files.Close(memo);
    // The table is written last, since only now do the three fields hold their final block
    // numbers.
    WriteBytes(dir.Path("OUT.DBF"),
               TableWithMemo({"eins      " + f1, "zwei      " + f2, "drei      " + f3}));
    std::string out;
    ASSERT_TRUE(RunCommand("dbf_dump --fs '|' " + dir.Path("OUT.DBF"), out)) << out;
    EXPECT_EQ(out, "eins|" + umlauts + "\nzwei|" + longText + "\ndrei|" + grown + "\n");
}

// Memo fields through the record layer: a table with a memo file opens and
// creates it, field loads read the texts and stores reach the file with the
// record.

std::string LoadedText(Runtime& rt, Table& table, const char* name) {
    // Loading puts the text behind the descriptor's data pointer, ended by a zero. The result is a
    // copy, so it does not depend on later loads of the field.
    Descriptor* d = table.FindField(name);
    table.LoadField(rt, d);
    return static_cast<const char*>(d->data);
}

TEST_F(MemoTest, TableFieldsReadAndWriteTheirMemos) {
    ExecFixture fx;
    int error = 0;
    std::string path = dir.Path("K.DBF");
    // Passing the memo file table is what makes creating the table create its memo file as well.
    auto table = Table::Create(slots, path, {Field("NAME", 'C', 6), Field("NOTE", 'M', 10)}, 0,
                               error, &files);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(ReadBytes(dir.Path("K.DBT")).size(), 513u);
    ASSERT_EQ(table->StartAppend(), 0);
    table->StoreField(fx.rt, table->FindField("NOTE"), Text("abc"));
    EXPECT_EQ(table->WriteBack(), 0);
    std::string big(600, 'g');
    ASSERT_EQ(table->StartAppend(), 0);
    table->StoreField(fx.rt, table->FindField("NOTE"), Text("short"));
    EXPECT_EQ(table->WriteBack(), 0);
    ASSERT_EQ(table->Read(2), 0);
    EXPECT_EQ(LoadedText(fx.rt, *table, "NOTE"), "short");
    // No write-back follows, so closing has to store both the memo and the record that names it.
    table->StoreField(fx.rt, table->FindField("NOTE"), Text(big.c_str()));
    EXPECT_EQ(table->Close(), 0);

    std::vector<uint8_t> memo = ReadBytes(dir.Path("K.DBT"));
    EXPECT_EQ(HeaderNextFree(memo), 5u);  // abc, short, then 600 bytes in two blocks
    EXPECT_EQ(std::vector<uint8_t>(memo.begin() + 512, memo.begin() + 518),
              (std::vector<uint8_t>{'a', 'b', 'c', 0, 0x1A, 0x1A}));
    table = Table::Open(slots, path, {}, 0, error, &files);
    ASSERT_TRUE(table) << error;
    ASSERT_EQ(table->Read(1), 0);
    EXPECT_EQ(LoadedText(fx.rt, *table, "NOTE"), "abc");
    ASSERT_EQ(table->Read(2), 0);
    // The text outgrew block 2, so the saved record must name block 3. The length is given because
    // the field's bytes are taken straight from the record.
    EXPECT_EQ(std::string(
                  reinterpret_cast<const char*>(table->FieldBytes(*table->FindField("NOTE"))), 10),
              "         3");
    EXPECT_EQ(LoadedText(fx.rt, *table, "NOTE"), big);
}

TEST_F(MemoTest, TableOfAnotherProgramReadsItsMemos) {
    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    ExecFixture fx;
    int error = 0;
    auto table = Table::Open(slots, real + "/test.dbf", {.access = Access::Read}, 0, error, &files);
    ASSERT_TRUE(table) << error;
    ASSERT_EQ(table->Read(1), 0);
    EXPECT_EQ(LoadedText(fx.rt, *table, "NOTE"), "This is a memo for record no one");
    // A table opened without the memo file table leaves them unavailable.
    auto plain = Table::Open(slots, real + "/test.dbf", {.access = Access::Read}, 0, error);
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->Read(1), 0);
    // The field is still found and the record still reads; the error is raised only when the memo
    // itself is loaded.
    EXPECT_EQ(ErrorOf(fx, [&] { plain->LoadField(fx.rt, plain->FindField("NOTE")); }),
              kErrNotAvailable);
}

}  // namespace
}  // namespace vel::test
