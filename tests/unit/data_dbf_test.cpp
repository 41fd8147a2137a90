// The file slot table and the DBF table file: real tables written by other
// programs open and read as those programs wrote them, tables we write are
// read back by independent tools, and damaged headers are refused without
// changing the file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/dbf_file.h"
#include "data/file_slots.h"
#include "tests/unit/data_support.h"

namespace vel::test {
namespace {

using data::Access;
using data::DbfFile;
using data::FieldLayout;
using data::FileSlots;

// The text of field i of a record, trailing blanks cut.
std::string FieldText(const data::TableLayout& layout, const std::vector<uint8_t>& record,
                      size_t i) {
    // Byte 0 of a record is the deletion flag, so the fields start at 1. With the sample fields
    // below, field 1 starts at 1 + 12 = 13.
    size_t at = 1;
    for (size_t k = 0; k < i; ++k) at += layout.fields[k].width;
    std::string s(reinterpret_cast<const char*>(record.data()) + at, layout.fields[i].width);
    // For a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    // Leading blanks go too, since numbers stand at the right of their field. An empty text has no
    // first character to find, and then size() keeps the count of erased characters at 0.
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return s;
}

// --- File slots -------------------------------------------------------------

TEST(FileSlots, OpenErrorsAndSlotExhaustion) {
    ScratchDir dir;
    // Just two slots: the two failed opens below must not use one up, or the Create calls after
    // them would fail.
    FileSlots slots(2);
    EXPECT_EQ(slots.Open(dir.Path("MISSING.TXT"), Access::Read), -1);
    EXPECT_EQ(slots.LastError(), data::kErrFileNotFound);
    EXPECT_EQ(slots.Open(dir.Path("."), Access::Read), -1);
    EXPECT_EQ(slots.LastError(), data::kErrAccessDenied);
    int a = slots.Create(dir.Path("A.TXT"));
    int b = slots.Create(dir.Path("B.TXT"));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // A.TXT exists, so the only thing that can go wrong here is the lack of a third slot.
    EXPECT_EQ(slots.Open(dir.Path("A.TXT"), Access::Read), -1);
    EXPECT_EQ(slots.LastError(), data::kErrTooManyFiles);
    EXPECT_EQ(slots.Close(a), 0);
    // Closing a freed the only slot there is to give, so the same number has to come back.
    EXPECT_EQ(slots.Open(dir.Path("a.txt"), Access::Read), a) << "found whatever the case";
}

// The same writes and reads give the same file and the same bytes whatever
// the buffering, also across seeks out of and back into the buffer.
TEST(FileSlots, BufferingKeepsFileAndReadsEqual) {
    ScratchDir dir;
    for (uint16_t mode : {uint16_t(0), data::kReadBuffering, data::kWriteBuffering,
                          uint16_t(data::kReadBuffering | data::kWriteBuffering)}) {
        SCOPED_TRACE(mode);
        FileSlots slots(4);
        // The buffer is smaller than the 3000 bytes written, and 100 does not divide 1024, so some
        // writes straddle the end of a buffer: the eleventh covers 1000 to 1099.
        slots.SetBufferSize(1024);
        std::string name = dir.Path("F" + std::to_string(mode));
        int s = slots.Create(name);
        ASSERT_GE(s, 0);
        ASSERT_EQ(slots.SetBuffering(s, mode), 0);
        std::vector<uint8_t> expected(3000);
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = uint8_t(i * 7);
        for (size_t at = 0; at < expected.size(); at += 100)
            ASSERT_EQ(slots.Write(s, expected.data() + at, 100), 100);
        // Overwrite a range that lies before the buffer's current start.
        std::memset(expected.data() + 50, 0xEE, 20);
        // Write returns the number of bytes written, but WriteAt and ReadAt return 0 for success.
        ASSERT_EQ(slots.WriteAt(s, 50, expected.data() + 50, 20), 0);
        EXPECT_EQ(slots.Size(s), 3000);
        std::vector<uint8_t> got(3000);
        // The tail is read before the head, so the second read has to go back to bytes that lie
        // before the first one.
        ASSERT_EQ(slots.ReadAt(s, 2000, got.data() + 2000, 1000), 0);
        ASSERT_EQ(slots.ReadAt(s, 0, got.data(), 2000), 0);
        EXPECT_EQ(got, expected);
        uint8_t more;
        // A seek of 0 from the current position only reports it. The last read covered 0 to 1999,
        // so it is 2000, whatever the buffer has fetched beyond that.
        EXPECT_EQ(slots.Seek(s, 0, 1), 2000);
        EXPECT_EQ(slots.Seek(s, 1000, 1), 3000);
        // At the end a read gives 0 bytes, not -1, and only LastError tells the reason.
        EXPECT_EQ(slots.Read(s, &more, 1), 0);
        EXPECT_EQ(slots.LastError(), data::kErrEndOfFile);
        EXPECT_EQ(slots.Close(s), 0);
        // The file itself is compared after the close, when no written bytes can still be waiting
        // in the buffer.
        EXPECT_EQ(ReadBytes(name), expected);
    }
}

TEST(FileSlots, SeekFromTheEndOnlyUnbuffered) {
    ScratchDir dir;
    WriteBytes(dir.Path("T.TXT"), std::vector<uint8_t>(700, 'x'));
    FileSlots slots(2);
    int s = slots.Open(dir.Path("T.TXT"), Access::ReadWrite);
    // The last argument is the origin: 1 is the current position, 2 the end. 700 - 10 gives 690,
    // and 800 back from there would be -110, which is refused.
    EXPECT_EQ(slots.Seek(s, -10, 2), 690);
    EXPECT_EQ(slots.Seek(s, -800, 1), -1);
    EXPECT_EQ(slots.LastError(), data::kErrSeek);
    ASSERT_EQ(slots.SetBuffering(s, data::kReadBuffering), 0);
    // The same kind of seek that worked before SetBuffering is now refused, even with an offset of
    // 0.
    EXPECT_EQ(slots.Seek(s, 0, 2), -1);
}

TEST(FileSlots, ReadLine) {
    ScratchDir dir;
    // The second line holds a tab after its first letter. With tab stops every 4 columns the t
    // fills column 0 and three blanks lead up to column 4, hence "t   wo". The last line has no
    // line break and must still be returned.
    std::string text = "one\r\nt\two\r\n\r\nlast";
    WriteBytes(dir.Path("L.TXT"), {text.begin(), text.end()});
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the a of "after" would become part of the escape. The byte 0x1A ends the text, so
    // "after" must never be returned.
    std::string cut =
        "a\r\nb\x1A"
        "after";
    WriteBytes(dir.Path("C.TXT"), {cut.begin(), cut.end()});
    FileSlots slots(2);
    slots.SetTabSize(4);
    int s = slots.Open(dir.Path("L.TXT"), Access::Read);
    std::string line;
    std::vector<std::string> lines;
    while (slots.ReadLine(s, line, 80, true)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "t   wo", "", "last"}));
    EXPECT_EQ(slots.LastError(), data::kErrEndOfFile);
    slots.Close(s);
    s = slots.Open(dir.Path("C.TXT"), Access::Read);
    lines.clear();
    while (slots.ReadLine(s, line, 80, false)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
}

TEST(FileSlots, DeleteAndRename) {
    ScratchDir dir;
    WriteBytes(dir.Path("A.TXT"), {'a'});
    WriteBytes(dir.Path("B.TXT"), {'b'});
    // An existing target is not overwritten. A.TXT survives the refusal, since the third rename
    // still finds it.
    EXPECT_EQ(data::RenameFile(dir.Path("A.TXT"), dir.Path("B.TXT")), data::kErrAccessDenied);
    EXPECT_EQ(data::RenameFile(dir.Path("X.TXT"), dir.Path("Y.TXT")), data::kErrFileNotFound);
    // The source is found whatever its case, while the new file gets the name exactly as given.
    EXPECT_EQ(data::RenameFile(dir.Path("a.txt"), dir.Path("C.TXT")), 0);
    EXPECT_EQ(ReadBytes(dir.Path("C.TXT")), std::vector<uint8_t>{'a'});
    EXPECT_EQ(data::DeleteFile(dir.Path("c.TXT")), 0);
    EXPECT_EQ(data::DeleteFile(dir.Path("C.TXT")), data::kErrFileNotFound);
}

TEST(FileSlots, CopyFile) {
    ScratchDir dir;
    FileSlots slots(4);
    // Larger than one transfer buffer, so the copy takes several rounds.
    std::vector<uint8_t> big(100000);
    // Adding i / 256 makes each block of 256 bytes differ from the one before it; with i * 13
    // alone they would all be equal, and a transfer repeated or skipped could go unnoticed.
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 13 + i / 256);
    WriteBytes(dir.Path("BIG.DAT"), big);
    WriteBytes(dir.Path("OLD.DAT"), {'o', 'l', 'd'});
    EXPECT_EQ(data::CopyFile(slots, dir.Path("big.dat"), dir.Path("OLD.DAT")), 0);
    EXPECT_EQ(ReadBytes(dir.Path("OLD.DAT")), big) << "the target is replaced";
    // The second row names the same file in another case: it has to be recognised as a copy onto
    // itself, because opening the target for replacement would empty the source.
    struct Case {
        const char* from;
        const char* to;
        int error;
    } cases[] = {
        {"NONE.DAT", "X.DAT", data::kErrFileNotFound},
        {"BIG.DAT", "big.DAT", data::kErrAccessDenied},
        {"BIG.DAT", "NODIR/X.DAT", data::kErrFileNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(data::CopyFile(slots, dir.Path(c.from), dir.Path(c.to)), c.error) << c.to;
        // The first row would leave an empty X.DAT if the target were created before the source is
        // found.
        EXPECT_FALSE(std::filesystem::exists(dir.Path("X.DAT")));
    }
    EXPECT_EQ(ReadBytes(dir.Path("BIG.DAT")), big);
    // Successful and failed copies alike must give back the slots they took.
    for (int i = 0; i < slots.Count(); ++i) EXPECT_FALSE(slots.IsOpen(i)) << "slot " << i;
}

// --- Real tables ------------------------------------------------------------

struct RealTable {
    const char* file;
    size_t fields;
    uint32_t count;
    uint8_t version;
    // Counted from 1, as ReadRecord takes it, while field counts from 0.
    uint32_t record;
    size_t field;
    const char* text;  // the field's text, blanks cut
    bool deleted;
};

// Values as dbf_dump shows them.
const RealTable kRealTables[] = {
    {"infused_dbase_03.dbf", 31, 14, 0x03, 1, 0, "0507121", false},
    {"infused_dbase_03.dbf", 31, 14, 0x03, 14, 2, "circular", false},
    {"infused_dbase_83.dbf", 15, 67, 0x83, 1, 6, "Assorted Petits Fours", false},
    {"infused_dbase_83.dbf", 15, 67, 0x83, 67, 0, "94", false},
    {"luads_dBaseIII.dbf", 6, 3, 0x83, 1, 1, "19601101", false},
    {"luads_dBaseIII.dbf", 6, 3, 0x83, 3, 0, "Star-Lord", false},
    {"luads_dBaseIII_nomemo.dbf", 18, 10, 0x03, 10, 2, "30202", false},
    {"ndx-char.dbf", 1, 28, 0x03, 28, 0, "2z", false},
    {"ndx-date.dbf", 1, 297, 0x03, 297, 0, "19971216", false},
    {"ndx-num.dbf", 1, 594, 0x03, 1, 0, "1001", false},
    {"test.dbf", 5, 3, 0x83, 1, 1, "Record no 1", false},
    {"test.dbf", 5, 3, 0x83, 2, 0, "2", true},
    {"test.dbf", 5, 3, 0x83, 3, 4, "19960102", false},
    {"stock/STOCK.DBF", 7, 4, 0x03, 4, 2, "105.00", false},
    {"stock/ST_MIN.DBF", 3, 4, 0x03, 1, 1, "100", false},
    {"stock/REPONER.DBF", 2, 2, 0x03, 2, 1, "20260726", false},
};

TEST(DbfFile, RealTablesOpenAndRead) {
    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    FileSlots slots(8);
    for (const RealTable& t : kRealTables) {
        SCOPED_TRACE(t.file);
        int error = -1;
        // Read access is enough here and keeps the shared fixtures from being changed.
        auto table = DbfFile::Open(slots, real + "/" + t.file, {.access = Access::Read}, error);
        ASSERT_TRUE(table) << error;
        const data::TableLayout& layout = table->Layout();
        EXPECT_EQ(layout.fields.size(), t.fields);
        EXPECT_EQ(table->RecordCount(), t.count);
        EXPECT_EQ(layout.version, t.version);
        // recordLength includes the deletion flag, so the buffer takes the record exactly as it
        // lies in the file.
        std::vector<uint8_t> record(layout.recordLength);
        ASSERT_EQ(table->ReadRecord(t.record, record.data()), 0);
        EXPECT_EQ(FieldText(layout, record, t.field), t.text);
        EXPECT_EQ(record[0] == '*', t.deleted);
        // Every record reads whole; the one after the last does not.
        for (uint32_t n = 1; n <= t.count; ++n) ASSERT_EQ(table->ReadRecord(n, record.data()), 0);
        EXPECT_EQ(table->ReadRecord(t.count + 1, record.data()), data::kErrEndOfFile);
    }
}

// Appending to a real table overwrites its 0x1A, and the header keeps the
// writer's layout with our count and date.
TEST(DbfFile, AppendToARealTable) {
    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    ScratchDir dir;
    // The append changes the file, so it works on a copy and leaves the fixture as it is.
    std::filesystem::copy_file(real + "/stock/STOCK.DBF", dir.Path("STOCK.DBF"));
    std::vector<uint8_t> before = ReadBytes(dir.Path("STOCK.DBF"));
    FileSlots slots(4);
    int error = -1;
    // The name has neither the extension nor the case of the file; the open must find STOCK.DBF
    // all the same.
    auto table = DbfFile::Open(slots, dir.Path("stock"), {}, error);
    ASSERT_TRUE(table) << error;
    std::vector<uint8_t> record(table->Layout().recordLength, ' ');
    // The copy starts behind the deletion flag: 99 right-aligned in the six columns of the first
    // field, then NEW at the start of the second. Everything else stays blank.
    std::memcpy(record.data() + 1, "    99NEW", 9);
    ASSERT_EQ(table->AppendRecord(record.data()), 0);
    ASSERT_EQ(table->UpdateHeader(false), 0);
    ASSERT_EQ(table->Close(), 0);
    std::vector<uint8_t> after = ReadBytes(dir.Path("STOCK.DBF"));
    // The new record takes the place of the closing 0x1A and no new one is written, hence one byte
    // less than the old size plus a record.
    ASSERT_EQ(after.size(), before.size() - 1 + record.size());
    EXPECT_EQ(after[4], 5);
    // Bytes 0 to 19 are left out, as the date and the count among them change. From there to the
    // old 0x1A, field descriptors and old records must be untouched.
    EXPECT_TRUE(std::equal(before.begin() + 20, before.end() - 1, after.begin() + 20));
    EXPECT_TRUE(std::equal(record.begin(), record.end(), after.end() - long(record.size())));
    // By now the bytes have been checked; a missing program skips only the look from outside.
    if (!HaveProgram("dbf_dump")) GTEST_SKIP() << "dbf_dump missing";
    std::string out;
    ASSERT_TRUE(RunCommand("dbf_dump --fs '|' " + dir.Path("STOCK.DBF"), out));
    // A line of seven fields has six separators, so five of them follow NEW.
    EXPECT_NE(out.find("\n99|NEW|||||\n"), std::string::npos) << out;
}

// --- Tables we write --------------------------------------------------------

std::vector<FieldLayout> SampleFields() {
    // The widths 12 + 8 + 8 + 1 make 29, and with the deletion flag a record has 30 bytes. The
    // record texts below, the header values and the damaged images all rest on this number.
    return {Field("NAME", 'C', 12), Field("AMOUNT", 'N', 8, 2), Field("BORN", 'D', 8),
            Field("PAID", 'L', 1)};
}

// Records as their text: deletion flag and fields.
const char* const kSampleRecords[] = {
    " Meier          12.5019700131Y",
    "*Schulz         -3.00        N",
    " M\xFCller          0.0020261224N",
};

// Has its own slot table and closes the table before returning, so the caller can open the file or
// hand it to another program. A failing ASSERT ends this helper only, not the test that called it.
void WriteSample(const std::string& name) {
    FileSlots slots(4);
    int error = -1;
    auto table = DbfFile::Create(slots, name, SampleFields(), error);
    ASSERT_TRUE(table) << error;
    for (const char* r : kSampleRecords)
        ASSERT_EQ(table->AppendRecord(reinterpret_cast<const uint8_t*>(r)), 0);
    ASSERT_EQ(table->UpdateHeader(true), 0);
    ASSERT_EQ(table->Close(), 0);
}

// Appends are held back and written in blocks of whole records; until then
// reads and writes of them see them, and a commit or the close writes them.
TEST(DbfFile, AppendsAreGatheredInBlocksOfWholeRecords) {
    ScratchDir dir;
    FileSlots slots(4);
    int error = -1;
    auto table = DbfFile::Create(slots, dir.Path("MANY"), SampleFields(), error);
    ASSERT_TRUE(table) << error;
    const size_t length = table->Layout().recordLength, header = table->Layout().headerLength;
    // The division drops the remainder, so only whole records count towards a block. Ten records
    // more than one block make sure that something is still held back after the loop.
    const uint32_t perBlock = uint32_t(data::kAppendBlock / length), count = perBlock + 10;
    // Writes the digits of n over the start of NAME and leaves the rest, so record 12 begins with
    // "12ier" and each record can be told from the others.
    auto recordOf = [&](uint32_t n) {
        std::string r = kSampleRecords[0];
        std::memcpy(r.data() + 1, std::to_string(n).c_str(), std::to_string(n).size());
        return r;
    };
    for (uint32_t n = 1; n <= count; ++n)
        ASSERT_EQ(table->AppendRecord(reinterpret_cast<const uint8_t*>(recordOf(n).data())), 0);
    EXPECT_EQ(table->RecordCount(), count);
    auto onDisk = [&] { return std::filesystem::file_size(dir.Path("MANY.DBF")); };
    EXPECT_EQ(onDisk(), header + perBlock * length) << "one full block written";
    std::vector<uint8_t> record(length);
    // The last record is among the ten not yet in the file, so this write has to change the copy
    // in memory.
    std::string changed = recordOf(count);
    changed[0] = '*';
    ASSERT_EQ(table->WriteRecord(count, reinterpret_cast<const uint8_t*>(changed.data())), 0);
    // The first and last record of the written block, then the first and last of those held back:
    // both sides of the boundary.
    for (uint32_t n : {1u, perBlock, perBlock + 1, count}) {
        ASSERT_EQ(table->ReadRecord(n, record.data()), 0) << n;
        EXPECT_EQ(std::string(record.begin(), record.end()), n == count ? changed : recordOf(n));
    }
    ASSERT_EQ(table->Commit(), 0);
    EXPECT_EQ(onDisk(), header + count * length);
    ASSERT_EQ(table->AppendRecord(reinterpret_cast<const uint8_t*>(recordOf(0).data())), 0);
    ASSERT_EQ(table->Close(), 0);
    EXPECT_EQ(onDisk(), header + (count + 1) * length) << "the close writes the rest";
    table = DbfFile::Open(slots, dir.Path("MANY"), {}, error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->RecordCount(), count + 1);
    ASSERT_EQ(table->ReadRecord(count, record.data()), 0);
    EXPECT_EQ(std::string(record.begin(), record.end()), changed);
}

// A walk reads ahead in blocks: what it reads is what was written last,
// through the block, past its end, into the appends held back and after
// they are written.
TEST(DbfFile, ReadAheadFollowsWrites) {
    ScratchDir dir;
    FileSlots slots(4);
    int error = -1;
    auto table = DbfFile::Create(slots, dir.Path("WALK"), SampleFields(), error);
    ASSERT_TRUE(table) << error;
    const size_t length = table->Layout().recordLength;
    const uint32_t perBlock = uint32_t(data::kReadAheadBlock / length), count = perBlock + 5;
    // What each record should hold at the moment, record n at index n - 1. It is changed along
    // with every write, so a walk that returns older content fails.
    std::vector<std::string> want;
    auto recordOf = [&](uint32_t n, char flag) {
        std::string r = kSampleRecords[0];
        r[0] = flag;
        std::memcpy(r.data() + 1, std::to_string(n).c_str(), std::to_string(n).size());
        return r;
    };
    auto bytes = [](const std::string& r) { return reinterpret_cast<const uint8_t*>(r.data()); };
    for (uint32_t n = 1; n <= count; ++n) {
        want.push_back(recordOf(n, ' '));
        ASSERT_EQ(table->AppendRecord(bytes(want.back())), 0);
    }
    // Closing and opening again makes the walks start from the file and not from appends still in
    // memory.
    ASSERT_EQ(table->Close(), 0);
    table = DbfFile::Open(slots, dir.Path("WALK"), {}, error);
    ASSERT_TRUE(table) << error;
    std::vector<uint8_t> record(length);
    // An ASSERT inside the lambda leaves only the lambda, so after a mismatch the remaining steps
    // still run.
    auto walk = [&](uint32_t from, uint32_t to) {
        for (uint32_t n = from; n <= to; ++n) {
            ASSERT_EQ(table->ReadRecord(n, record.data()), 0) << n;
            ASSERT_EQ(std::string(record.begin(), record.end()), want[n - 1]) << n;
        }
    };
    // The steps build on each other: a step inherits the block and the position the one before has
    // left. The second writes record 2 after records 1 to 3 were read, so a block read ahead may
    // already hold its old content.
    struct Step {
        const char* what;
        uint32_t write;  // the record written first (0: none), then the walk
        uint32_t from, to;
    } const steps[] = {
        {"a walk from the top", 0, 1, 3},
        {"a record in the block, written", 2, 1, 4},
        {"a record behind the block, written before the walk reaches it", perBlock + 2, 3,
         perBlock + 3},
        {"a record of the second block", perBlock + 3, perBlock + 1, count},
        {"a jump back and on", 1, 1, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.write) {
            // The flag changes from blank to '*', which is the only difference between old and new
            // content. want is set first because the write takes its bytes from there.
            want[s.write - 1] = recordOf(s.write, '*');
            ASSERT_EQ(table->WriteRecord(s.write, bytes(want[s.write - 1])), 0);
        }
        walk(s.from, s.to);
    }
    // Appends held back in memory, then written: the walk goes on into them.
    for (uint32_t n = count + 1; n <= count + 3; ++n) {
        want.push_back(recordOf(n, ' '));
        ASSERT_EQ(table->AppendRecord(bytes(want.back())), 0);
    }
    // Starts at the last two records of the file and goes on without a break into the three that
    // are only in memory.
    walk(count - 1, count + 3);
    ASSERT_EQ(table->Commit(), 0);
    walk(1, count + 3);
    ASSERT_EQ(table->Close(), 0);
    // A last walk over a newly opened table shows that the file holds every write and append, not
    // just the memory of the old object.
    table = DbfFile::Open(slots, dir.Path("WALK"), {}, error);
    ASSERT_TRUE(table) << error;
    walk(1, count + 3);
}

TEST(DbfFile, CreatedTableIsExactlyHeaderAndRecords) {
    ScratchDir dir;
    FileSlots slots(4);
    int error = -1;
    auto table = DbfFile::Create(slots, dir.Path("NEW"), SampleFields(), error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(table->FileName(), dir.Path("NEW.DBF"));
    ASSERT_EQ(table->Close(), 0);
    std::vector<uint8_t> bytes = ReadBytes(dir.Path("NEW.DBF"));
    // 32 bytes of header, four descriptors of 32 and the end byte make 161. There is no 0x1A after
    // them.
    ASSERT_EQ(bytes.size(), 32u * 4 + 33) << "ends with the 0x0D after the descriptors";
    EXPECT_EQ(bytes[0], 0x03);
    // Lengths are stored low byte first: the header length at 8, the record length of 1 + 29 = 30
    // at 10.
    EXPECT_EQ(bytes[8] | bytes[9] << 8, 161);
    EXPECT_EQ(bytes[10] | bytes[11] << 8, 30);
    EXPECT_EQ(bytes.back(), 0x0D);
    // AMOUNT is the second field, so its descriptor starts at 32 + 32 = 64. The name is filled
    // with zeros to 11 bytes, which puts the type letter at offset 11; width and decimals follow
    // at 16 and 17.
    EXPECT_EQ(std::memcmp(bytes.data() + 64, "AMOUNT\0\0\0\0\0N", 12), 0);
    EXPECT_EQ(bytes[64 + 16], 8);
    EXPECT_EQ(bytes[64 + 17], 2);
    for (int i : {4, 5, 6, 7, 12, 31, 64 + 12, 64 + 18, 64 + 31}) EXPECT_EQ(bytes[size_t(i)], 0);
    // A memo field makes it a 0x83 table.
    table = DbfFile::Create(slots, dir.Path("MEMO"), {Field("TEXT", 'M', 10)}, error);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->Layout().version, 0x83);
}

// Records read in one transfer are the records read one by one, both ways
// the storage does it (its own and the interface's record by record), also
// across the count and from a file cut short while open.
TEST(DbfFile, ReadRecordsInOneTransfer) {
    ScratchDir dir;
    WriteSample(dir.Path("R.DBF"));
    FileSlots slots(4);
    int error = -1;
    auto table = DbfFile::Open(slots, dir.Path("R.DBF"), {}, error);
    ASSERT_TRUE(table) << error;
    const uint32_t n = table->RecordCount();
    const size_t length = table->Layout().recordLength;
    // got has room for one record more than the table holds, since some cases ask for records
    // beyond the end.
    std::vector<uint8_t> each(n * length), got((n + 1) * length);
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(table->ReadRecord(i + 1, &each[i * length]), 0);
    // Running past the count still delivers what there is: from record 2 of 3, three are asked
    // for, two are read, and 39 is returned. Record numbers start at 1, so 0 fails, while a
    // request for no records succeeds.
    struct Case {
        uint32_t first, count;
        int error;
        uint32_t read;
    } const cases[] = {{1, n, 0, n},      {2, n - 1, 0, n - 1}, {2, n, 39, n - 1},
                       {n + 1, 1, 39, 0}, {0, 1, 39, 0},        {1, 0, 0, 0}};
    for (bool own : {true, false}) {
        for (const Case& c : cases) {
            // 99 is none of the expected counts, so a call that leaves read unset is noticed.
            uint32_t read = 99;
            // The qualified name switches off the virtual call, so the second branch runs the
            // general version of Storage on the same table.
            int e = own ? table->ReadRecords(c.first, c.count, got.data(), &read)
                        : table->data::Storage::ReadRecords(c.first, c.count, got.data(), &read);
            EXPECT_EQ(e, c.error) << own << " " << c.first << " " << c.count;
            EXPECT_EQ(read, c.read) << own << " " << c.first << " " << c.count;
            if (read == c.read && read > 0) {
                EXPECT_EQ(std::memcmp(got.data(), &each[(c.first - 1) * length], read * length), 0);
            }
        }
    }
    // Appends the table holds back in memory are read with the records of
    // the file.
    for (const char* r : kSampleRecords)
        ASSERT_EQ(table->AppendRecord(reinterpret_cast<const uint8_t*>(r)), 0);
    // The table now has 2n records: the first n from the file, the others just appended.
    std::vector<uint8_t> all(2 * n * length), block(2 * n * length);
    for (uint32_t i = 0; i < 2 * n; ++i) ASSERT_EQ(table->ReadRecord(i + 1, &all[i * length]), 0);
    uint32_t both = 0;
    // This range begins in the file and ends in the appended records; the one after it lies wholly
    // among the appended ones.
    EXPECT_EQ(table->ReadRecords(2, 2 * n - 1, block.data(), &both), 0);
    EXPECT_EQ(both, 2 * n - 1);
    EXPECT_EQ(std::memcmp(block.data(), &all[length], (2 * n - 1) * length), 0);
    EXPECT_EQ(table->ReadRecords(n + 1, n, block.data(), &both), 0);
    EXPECT_EQ(std::memcmp(block.data(), &all[n * length], n * length), 0);
    ASSERT_EQ(table->UpdateHeader(true), 0);
    // The file loses the end of its second record: one whole record is read.
    std::filesystem::resize_file(dir.Path("R.DBF"),
                                 table->Layout().headerLength + length + length / 2);
    uint32_t read = 99;
    // The count still says more, but the file ends in the middle of record 2: the error is
    // returned together with the one record that is complete.
    EXPECT_EQ(table->ReadRecords(1, n, got.data(), &read), 39);
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(std::memcmp(got.data(), each.data(), length), 0);
}

TEST(DbfFile, CreateRefusesFieldsOutsideTheLimits) {
    ScratchDir dir;
    FileSlots slots(4);
    // Sixteen fields of 250 add up to 4000 bytes, each of them allowed by itself, so the sum is
    // what gives 130. The next list is one field over the limit of 128.
    std::vector<FieldLayout> wide(16, Field("F", 'C', 250));
    std::vector<FieldLayout> many(129, Field("F", 'C', 1));
    struct Case {
        std::vector<FieldLayout> fields;
        int error;
    } cases[] = {{{}, 42}, {{Field("F", 'C', 0)}, 42}, {many, 42}, {wide, 130}};
    for (const Case& c : cases) {
        int error = -1;
        EXPECT_FALSE(DbfFile::Create(slots, dir.Path("BAD"), c.fields, error));
        EXPECT_EQ(error, c.error);
        // The fields have to be checked before the file is created, or a refused table would leave
        // one behind.
        EXPECT_FALSE(std::filesystem::exists(dir.Path("BAD.DBF")));
    }
}

TEST(DbfFile, ReadBackByPythonDbf) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no Debian python3";
    std::string out;
    // A probe for the module: a python3 without it skips the test and does not fail it.
    if (!RunCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", out))
        GTEST_SKIP() << "python3-dbf missing";
    ScratchDir dir;
    WriteSample(dir.Path("SAMPLE.DBF"));
    std::string script =
        "import dbf\n"
        "t = dbf.Table('" +
        dir.Path("SAMPLE.DBF") +
        "', codepage='cp1252')\n"
        "t.open()\n"
        "print(len(t), t.field_names)\n"
        "for r in t:\n"
        "    print(dbf.is_deleted(r), repr(r.name.rstrip()), r.amount, r.born, r.paid)\n";
    // The quotes around the first EOF keep the shell from expanding anything in the script.
    std::string command = "/usr/bin/python3 - <<'EOF'\n" + script + "EOF\n";
    ASSERT_TRUE(RunCommand(command, out)) << out;
    // The blank date of the second record reads as None. The single byte 0xFC is u umlaut in
    // cp1252 and comes out as the two bytes of UTF-8.
    EXPECT_EQ(out,
              "3 ['name', 'amount', 'born', 'paid']\n"
              "False 'Meier' 12.5 1970-01-31 True\n"
              "True 'Schulz' -3.0 None False\n"
              "False 'M\xC3\xBCller' 0.0 2026-12-24 False\n");
}

TEST(DbfFile, ReadBackByDbfDump) {
    if (!HaveProgram("dbf_dump")) GTEST_SKIP() << "dbf_dump missing";
    ScratchDir dir;
    WriteSample(dir.Path("SAMPLE.DBF"));
    std::string out;
    // The bytes of the names come through unconverted, so 0xFC stays one byte here.
    ASSERT_TRUE(RunCommand("dbf_dump --fs '|' " + dir.Path("SAMPLE.DBF"), out)) << out;
    // dbf_dump leaves deleted records out and shows numbers as numbers.
    EXPECT_EQ(out, "Meier|12.5|19700131|1\nM\xFCller|0|20261224|0\n");
}

TEST(DbfFile, ReadBackByPgdbf) {
    if (!HaveProgram("pgdbf")) GTEST_SKIP() << "pgdbf missing";
    ScratchDir dir;
    WriteSample(dir.Path("SAMPLE.DBF"));
    std::string out;
    ASSERT_TRUE(RunCommand("pgdbf " + dir.Path("SAMPLE.DBF") + " 2>&1", out)) << out;
    // The rows between the COPY line and its end mark; deleted records are left out.
    size_t rows = out.find('\n', out.find("\\COPY"));
    // If the COPY line is missing, the inner find gives npos, the search for a line break from
    // there fails as well, and the test stops here before substr is given a bad start.
    ASSERT_NE(rows, std::string::npos) << out;
    // Takes the text between the line break at rows and the end mark; the - 1 leaves out that line
    // break itself.
    std::string copied = out.substr(rows + 1, out.find("\\.", rows) - rows - 1);
    EXPECT_EQ(copied, "Meier\t12.50\t1970-01-31\tt\nM\xFCller\t0.00\t2026-12-24\tf\n");
}

// --- Damaged headers --------------------------------------------------------

std::vector<uint8_t> SampleImage() {
    ScratchDir dir;
    WriteSample(dir.Path("S.DBF"));
    return ReadBytes(dir.Path("S.DBF"));
}

struct Damage {
    const char* what;
    int error;  // 0: opens
    // A plain function pointer is enough because none of the lambdas in the table captures
    // anything.
    void (*apply)(std::vector<uint8_t>&);
};

// Low byte first, as the header stores it: 60000 is 0xEA60 and becomes 0x60, 0xEA. The caller has
// to see to it that both bytes lie inside the image.
void Put16(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The offsets follow the sample image: count at 4, header length at 8, record length at 10, first
// descriptor at 32. A file that ends too early gives 39, contradictory contents give 42. A header
// length of 80 ends inside the second descriptor, and 32 and 29 miss the true record length of 30
// on either side. A wrong count is no reason to refuse the table.
const Damage kDamage[] = {
    {"fewer than 10 bytes", 39, [](auto& b) { b.resize(9); }},
    {"header cut short", 39, [](auto& b) { b.resize(100); }},
    {"header length past the end", 39, [](auto& b) { Put16(b, 8, 60000); }},
    {"header length below 32", 42, [](auto& b) { Put16(b, 8, 20); }},
    {"version byte", 42, [](auto& b) { b[0] = 0x30; }},
    {"descriptors past the header length", 42, [](auto& b) { Put16(b, 8, 80); }},
    {"no descriptor", 42, [](auto& b) { b[32] = 0x0D; }},
    {"width 255", 42, [](auto& b) { b[32 + 16] = 255; }},
    {"name of 11 characters", 42, [](auto& b) { std::memcpy(&b[32], "ABCDEFGHIJK", 11); }},
    {"name character below 0x20", 42, [](auto& b) { b[33] = 0x01; }},
    {"name character above 0x7F", 42, [](auto& b) { b[33] = 0x80; }},
    {"record length larger than the fields", 42, [](auto& b) { Put16(b, 10, 32); }},
    {"record length smaller than the fields", 42, [](auto& b) { Put16(b, 10, 29); }},
    {"count past the end", 0, [](auto& b) { b[4] = 200; }},
    {"last record cut short", 0, [](auto& b) { b.erase(b.end() - 5, b.end()); }},
    {"count below the records", 0, [](auto& b) { b[4] = 1; }},
    {"count below the records, then 0x1A", 0, [](auto& b) { b[4] = 0, b.push_back(0x1A); }},
};

TEST(DbfFile, DamagedHeadersAreRefusedAndLeftUnchanged) {
    std::vector<uint8_t> sample = SampleImage();
    ScratchDir dir;
    FileSlots slots(2);
    for (const Damage& d : kDamage) {
        SCOPED_TRACE(d.what);
        // Each damage is applied to a fresh copy, so they don't add up.
        std::vector<uint8_t> image = sample;
        d.apply(image);
        WriteBytes(dir.Path("D.DBF"), image);
        int error = -1;
        auto table = DbfFile::Open(slots, dir.Path("D.DBF"), {}, error);
        EXPECT_EQ(error, d.error);
        EXPECT_EQ(bool(table), d.error == 0);
        if (table) {
            // The count is the whole records the file holds.
            EXPECT_EQ(table->RecordCount(), (image.size() - 161) / 30);
            // With five bytes cut off, (246 - 161) / 30 gives 2 records; with a 0x1A added, 91 /
            // 30 still gives 3. The record after the last whole one must not be readable.
            std::vector<uint8_t> record(30);
            EXPECT_EQ(table->ReadRecord(table->RecordCount() + 1, record.data()), 39);
            // The table has to go first: it holds a slot, and the check below expects slot 0 to be
            // free.
            table.reset();
        }
        // Holds for the tables that open as well: a count corrected on opening must not be written
        // back by the mere close.
        EXPECT_EQ(ReadBytes(dir.Path("D.DBF")), image);
        EXPECT_EQ(slots.Open(dir.Path("D.DBF"), Access::Read), 0) << "no slot left behind";
        slots.Close(0);
    }
}

TEST(DbfFile, SharedCountIsNotRaised) {
    // Records behind a shared table's count may be another writer's append
    // that has not reached the header yet: the header count stands.
    std::vector<uint8_t> image = SampleImage();
    // Three records lie in the file. Opened without sharing, the same image gives a count of 3.
    image[4] = 1;
    ScratchDir dir;
    WriteBytes(dir.Path("D.DBF"), image);
    FileSlots slots(2);
    int error = -1;
    data::OpenOptions shared;
    shared.shared = true;
    auto table = DbfFile::Open(slots, dir.Path("D.DBF"), shared, error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(table->RecordCount(), 1u);
}

TEST(DbfFile, DescriptorCountLimits) {
    ScratchDir dir;
    FileSlots slots(2);
    // Without the end byte only the header length tells where the descriptors stop; the third row
    // has both.
    struct Case {
        int descriptors;
        bool terminator;
        size_t fields;
    } cases[] = {{128, false, 128}, {129, false, 128}, {128, true, 128}};
    for (const Case& c : cases) {
        // Descriptors of one-byte fields; the header length covers 128 of
        // them, so a 129th lies in the records and is never read.
        size_t headerLength = 32 + 32 * 128 + (c.terminator ? 1 : 0);
        // The image has no whole record: at most 33 bytes lie behind the header, and a record is
        // 129 long, 128 fields of one byte and the flag.
        std::vector<uint8_t> image(32 + 32 * size_t(c.descriptors) + 1, 0);
        image.resize(std::max(image.size(), headerLength));
        image[0] = 0x03;
        Put16(image, 8, int(headerLength));
        Put16(image, 10, 129);
        for (int i = 0; i < c.descriptors; ++i) {
            uint8_t* d = &image[32 + 32 * size_t(i)];
            d[0] = 'F';
            d[11] = 'C';
            d[16] = 1;
        }
        if (c.terminator) image[headerLength - 1] = 0x0D;
        WriteBytes(dir.Path("W.DBF"), image);
        int error = -1;
        auto table = DbfFile::Open(slots, dir.Path("W.DBF"), {}, error);
        ASSERT_TRUE(table) << c.descriptors << " error " << error;
        EXPECT_EQ(table->Layout().fields.size(), c.fields);
    }
}

TEST(DbfFile, RecordOf4000FieldBytesIsRefused) {
    ScratchDir dir;
    FileSlots slots(2);
    // The three sums lie just below, on and just above the limit. The image is a bare header
    // without records, as only the open matters.
    for (int sum : {3999, 4000, 4001}) {
        std::vector<uint8_t> image(32 + 32 * 16 + 1, 0);
        image[0] = 0x03;
        Put16(image, 8, int(image.size()));
        Put16(image, 10, sum + 1);
        for (int i = 0; i < 16; ++i) {
            uint8_t* d = &image[32 + 32 * size_t(i)];
            d[0] = uint8_t('A' + i);
            d[11] = 'C';
            // Fifteen fields of 250 make 3750, and the last takes the rest: 249, 250 or 251. Only
            // the exact 4000 gives 130; with 4001, where the last field is 251 wide, the error is
            // 42.
            d[16] = uint8_t(i < 15 ? 250 : sum - 15 * 250);
        }
        image.back() = 0x0D;
        WriteBytes(dir.Path("R.DBF"), image);
        int error = -1;
        auto table = DbfFile::Open(slots, dir.Path("R.DBF"), {}, error);
        EXPECT_EQ(error, sum == 3999 ? 0 : sum == 4000 ? 130 : 42) << sum;
    }
}

}  // namespace
}  // namespace vel::test
