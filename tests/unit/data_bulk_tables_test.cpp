// Whole-table routines of the bulk statements: COPY STRUCTURE [EXTENDED],
// CREATE FROM, PACK and ZAP, their bytes, their errors, what a failure
// halfway leaves, and the files read by other programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/bulk_tables.h"
#include "data/dbf_file.h"
#include "data/memo_file.h"
#include "data/table.h"
#include "exec/value.h"
#include "exec/variables.h"
#include "platform/fs.h"
#include "platform/system.h"
#include "tests/unit/data_support.h"

namespace vel::test {
namespace {

using namespace vel::data;

// A row of a table to write: the deletion flag, then one text per field; a
// memo or picture field's text is its contents ("" none), written to the
// memo file.
struct Row {
    bool deleted;
    // May be shorter than the field list: the missing texts become blanks, or no memo. {"Anna",
    // "12.50"} fills the first two fields of PeopleFields and leaves the other three empty.
    std::vector<std::string> values;
};

// Cuts or fills with blanks on the right. Numbers given as plain digits therefore stand
// left-aligned in their field, and Expected pads them in the same way.
std::string Padded(const std::string& s, size_t width) {
    std::string out = s.substr(0, width);
    out.resize(width, ' ');
    return out;
}

// Writes a table of these fields and rows with our own writers.
void MakeTable(FileSlots& slots, const std::string& path, const std::vector<FieldLayout>& fields,
               const std::vector<Row>& rows) {
    // Creating the table also makes its memo file when a field needs one, so the memo file can be
    // opened below.
    ASSERT_EQ(CreateEmptyTable(slots, path, fields), 0);
    int error = 0;
    auto file = DbfFile::Open(slots, path, {}, error);
    ASSERT_TRUE(file) << error;
    MemoFiles memos(slots);
    int memo = -1;
    if (file->HasMemo()) {
        memo = memos.Open(MemoFileName(path), false, error);
        ASSERT_GE(memo, 0) << error;
    }
    for (const Row& row : rows) {
        std::string record(row.deleted ? "*" : " ");
        for (size_t i = 0; i < fields.size(); ++i) {
            const FieldLayout& f = fields[i];
            std::string value = i < row.values.size() ? row.values[i] : "";
            if (f.letter == 'M' || f.letter == 'P') {
                // A memo field holds the number of its first block as text. WriteContents fills
                // these ten characters in; left blank, they mean the record has no memo.
                std::string digits(kMemoFieldWidth, ' ');
                if (!value.empty()) {
                    EXPECT_EQ(memos.WriteContents(memo, digits.data(),
                                                  reinterpret_cast<const uint8_t*>(value.data()),
                                                  value.size(), f.letter == 'M'),
                              0);
                }
                record += digits;
            } else {
                record += Padded(value, f.width);
            }
        }
        ASSERT_EQ(file->AppendRecord(reinterpret_cast<const uint8_t*>(record.data())), 0);
    }
    // The header is written last, once the number of records is known.
    ASSERT_EQ(file->UpdateHeader(true), 0);
}

// The rows of a table as "flag|field|field", memo fields as their contents.
std::vector<std::string> Rows(FileSlots& slots, const std::string& path) {
    int error = 0;
    auto file = DbfFile::Open(slots, path, {.access = Access::Read}, error);
    EXPECT_TRUE(file) << error;
    // A function that returns a value cannot use ASSERT, so the failure is recorded above and the
    // function leaves with no rows.
    if (!file) return {};
    MemoFiles memos(slots);
    int memo = file->HasMemo() ? memos.Open(MemoFileName(path), false, error, Access::Read) : -1;
    std::vector<std::string> rows;
    std::vector<uint8_t> record(file->Layout().recordLength);
    for (uint32_t n = 1; n <= file->RecordCount(); ++n) {
        EXPECT_EQ(file->ReadRecord(n, record.data()), 0);
        const char* bytes = reinterpret_cast<const char*>(record.data());
        std::string row(1, bytes[0]);
        // Field bytes start after the deletion flag and follow each other without gaps, so adding
        // up the widths finds each field.
        size_t at = 1;
        for (const FieldLayout& f : file->Layout().fields) {
            std::string value(bytes + at, f.width);
            if (f.letter == 'M') {
                // The field's own bytes are the block number; the loaded contents replace them in
                // value. Two tables thus compare equal even when their memos lie in different
                // blocks.
                EXPECT_EQ(memos.LoadText(memo, bytes + at, value), 0);
            } else if (f.letter == 'P') {
                std::vector<uint8_t> picture;
                EXPECT_EQ(memos.LoadPicture(memo, bytes + at, picture), 0);
                value.assign(picture.begin(), picture.end());
            }
            row += "|" + value;
            at += f.width;
        }
        rows.push_back(row);
    }
    return rows;
}

std::unique_ptr<Table> OpenTable(FileSlots& slots, const std::string& path,
                                 MemoFiles* memos = nullptr) {
    int error = 0;
    // Opens in area 2, the number PackTest expects to find again after a rewrite.
    auto table = Table::Open(slots, path, {}, 2, error, memos);
    EXPECT_TRUE(table) << error;
    return table;
}

// The descriptors and terminator of a table file: its header after the
// first 32 bytes.
std::vector<uint8_t> Descriptors(const std::vector<uint8_t>& file) {
    // Bytes 8 and 9 hold the header length, low byte first. The first 32 bytes are left out
    // because the date of the last change and the record count there may differ between tables of
    // the same structure.
    size_t length = size_t(file[8] | file[9] << 8);
    return {file.begin() + kTableHeaderSize, file.begin() + long(length)};
}

uint32_t Count(const std::vector<uint8_t>& file) {
    // The count is four bytes, low byte first. The top byte is made unsigned before the shift,
    // since 128 or more shifted by 24 would overflow an int.
    return uint32_t(file[4] | file[5] << 8 | file[6] << 16) | uint32_t(file[7]) << 24;
}

std::vector<std::string> FilesIn(const ScratchDir& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path("")))
        names.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order. Sorting is by byte value, so upper-case names
    // come before lower-case ones: P.DBT stands before t$.DBF.
    std::sort(names.begin(), names.end());
    return names;
}

// NAME C(8), AMOUNT N(7,2), BORN D, PAID L, NOTE M.
std::vector<FieldLayout> PeopleFields() {
    return {Field("NAME", 'C', 8), Field("AMOUNT", 'N', 7, 2), Field("BORN", 'D', 8),
            Field("PAID", 'L', 1), Field("NOTE", 'M', 10)};
}

// --- The system file ----------------------------------------------------------

// The s$ext.dat the build puts beside velrun, one directory above the tests:
// an empty table of the four structure fields, ending at the 0x0D.
TEST(ExtendedTemplate, ShippedFileIsTheEmptyStructureTable) {
    std::vector<uint8_t> shipped = ReadBytes(platform::ExecutableDirectory() + "../bin/s$ext.dat");
    // 32 bytes of header start, four descriptors of 32 and the terminator make 161, the same
    // number as the header length checked below.
    ASSERT_EQ(shipped.size(), 32u + 4 * 32 + 1);
    ScratchDir dir;
    FileSlots slots(4);
    ASSERT_EQ(WriteExtendedTemplate(slots, dir.Path("S.DAT")), 0);
    std::vector<uint8_t> written = ReadBytes(dir.Path("S.DAT"));
    EXPECT_EQ(Descriptors(shipped), Descriptors(written));
    EXPECT_EQ(shipped[0], 0x03);
    EXPECT_EQ(Count(shipped), 0u);
    EXPECT_EQ(shipped[8] | shipped[9] << 8, 161);
    // Deletion flag, name, type letter, width and decimals: 18 bytes for each record of a
    // structure table.
    EXPECT_EQ(shipped[10] | shipped[11] << 8, 1 + 10 + 1 + 3 + 3);
    const char* names[] = {"FIELD_NAME", "FIELD_TYPE", "FIELD_LEN", "FIELD_DEC"};
    const char letters[] = {'C', 'C', 'N', 'N'};
    const int widths[] = {10, 1, 3, 3};
    for (int i = 0; i < 4; ++i) {
        // A descriptor has the zero-terminated name at its start, the type letter at byte 11, the
        // width at 16 and the decimals at 17.
        const uint8_t* d = shipped.data() + 32 + 32 * i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), names[i]);
        EXPECT_EQ(d[11], letters[i]);
        EXPECT_EQ(d[16], widths[i]);
        EXPECT_EQ(d[17], 0);
    }
    EXPECT_EQ(shipped.back(), 0x0D);
}

// --- COPY STRUCTURE -----------------------------------------------------------

// A memo file that cannot be made (a directory holds its name) takes the new
// table file with it, whichever way the table is created.
TEST(NewTable, NoTableFileWithoutItsMemoFile) {
    ScratchDir dir;
    FileSlots slots(6);
    MemoFiles memos(slots);
    // The subdirectory x keeps N.DBT from being empty, so a plain delete cannot clear it out of
    // the way either.
    std::filesystem::create_directories(dir.Path("N.DBT/x"));
    std::vector<FieldLayout> fields = PeopleFields();
    EXPECT_NE(CreateEmptyTable(slots, dir.Path("N.DBF"), fields), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("N.DBF")));
    int error = 0;
    // The second way of creating starts from the same state, because the first attempt has taken
    // its N.DBF away again.
    EXPECT_FALSE(Table::Create(slots, dir.Path("N.DBF"), fields, 0, error, &memos));
    EXPECT_NE(error, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("N.DBF")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path("N.DBT")));
}

TEST(CopyStructure, AllFieldsGiveTheSameDescriptorsAndAnEmptyMemoFile) {
    ScratchDir dir;
    FileSlots slots(6);
    // The source has a record with data, so the zero count in the copy shows that only the
    // structure was taken.
    MakeTable(slots, dir.Path("P.DBF"), PeopleFields(), {{false, {"Anna", "12.50"}}});
    auto table = OpenTable(slots, dir.Path("P.DBF"));
    // The target has no extension; .DBF is added, and the memo file gets the same name with .DBT.
    ASSERT_EQ(CopyStructure(slots, *table, dir.Path("COPY")), 0);
    std::vector<uint8_t> copy = ReadBytes(dir.Path("COPY.DBF"));
    EXPECT_EQ(Descriptors(copy), Descriptors(ReadBytes(dir.Path("P.DBF"))));
    // The first byte tells readers about the memo file: 0x83 with one, 0x03 without.
    EXPECT_EQ(copy[0], 0x83);
    EXPECT_EQ(Count(copy), 0u);
    EXPECT_EQ(copy.size(), 32u + 5 * 32 + 1);  // no record, no end-of-file byte
    std::vector<uint8_t> memo = ReadBytes(dir.Path("COPY.DBT"));
    // An empty memo file is the 512-byte header block, whose first bytes name block 1 as the next
    // free one, and a single 0x1A after it.
    ASSERT_EQ(memo.size(), 513u);
    EXPECT_EQ(memo[0], 1);
    EXPECT_EQ(memo[512], 0x1A);
}

TEST(CopyStructure, FieldsListInItsOrderWithOtherFieldRecords) {
    ScratchDir dir;
    FileSlots slots(6);
    // Another writer's lower-case names and a letter the runtime does not know.
    MakeTable(slots, dir.Path("P.DBF"),
              {Field("name", 'C', 8), Field("rate", 'F', 9, 3), Field("NOTE", 'M', 10)}, {});
    auto table = OpenTable(slots, dir.Path("P.DBF"));
    std::vector<Descriptor>& f = table->Fields();
    // A list may also name a memory variable. Its descriptor supplies a column by type and length:
    // the integer of length 12 becomes N12,0.
    Descriptor memvar{};
    std::strcpy(memvar.name, "TOTAL");
    memvar.type = kInteger;
    memvar.length = 12;
    // The list decides both the choice and the order: RATE comes first although it is the second
    // field. NOTE is left out, so the copy has no memo field, carries version 0x03 and gets no
    // memo file.
    ASSERT_EQ(CopyStructure(slots, *table, dir.Path("SUB.DBF"), {&f[1], &f[0], &memvar}), 0);
    int error = 0;
    auto copy = DbfFile::Open(slots, dir.Path("SUB.DBF"), {}, error);
    ASSERT_TRUE(copy);
    std::vector<std::string> got;
    for (const FieldLayout& l : copy->Layout().fields)
        got.push_back(std::string(l.name) + " " + l.letter + std::to_string(l.width) + "," +
                      std::to_string(l.decimals));
    // Names come out in upper case, and the letter F is kept as it stands, not turned into N.
    EXPECT_EQ(got, (std::vector<std::string>{"RATE F9,3", "NAME C8,0", "TOTAL N12,0"}));
    EXPECT_EQ(copy->Layout().version, 0x03);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("SUB.DBT")));
}

TEST(CopyStructure, RefusedTargetsLeaveNoFile) {
    ScratchDir dir;
    FileSlots slots(6);
    MakeTable(slots, dir.Path("P.DBF"), PeopleFields(), {{false, {"Anna"}}});
    std::vector<uint8_t> before = ReadBytes(dir.Path("P.DBF"));
    auto table = OpenTable(slots, dir.Path("P.DBF"));
    MemoFiles memos(slots);
    ASSERT_EQ(memos.Create(dir.Path("Q.DBT")), 0);
    int error = 0;
    // Holding Q.DBT open makes the target Q impossible: the table Q.DBF would need that very file
    // for its memos.
    ASSERT_GE(memos.Open(dir.Path("Q.DBT"), false, error), 0);
    Descriptor array{};
    std::strcpy(array.name, "LIST");
    // An array has no column type to become, so a list that contains one is refused.
    array.type = kArray;
    struct Case {
        std::string target;
        std::vector<Descriptor*> list;
        int error;
    } cases[] = {
        {dir.Path("p.dbf"), {}, kErrAlreadyOpen},  // the table itself, named in another case
        {dir.Path("Q"), {}, kErrAlreadyOpen},      // a memo file held open
        {dir.Path("ARR.DBF"), {&array}, kErrNotATable},
        {dir.Path("NODIR/X.DBF"), {}, kErrFileNotFound},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CopyStructure(slots, *table, c.target, c.list), c.error) << c.target;
        // The extended copy has no memo file to make, and no template here.
        bool q = c.target == dir.Path("Q");
        // The extended copy takes no list and needs no memo file, so ARR and Q get as far as the
        // missing template and report it as not found. The table itself as target is refused
        // earlier, as already open. NODIR gives the same error either way.
        EXPECT_EQ(CopyStructureExtended(slots, *table, c.target, dir.Path("none")),
                  c.list.empty() && !q ? c.error : kErrFileNotFound)
            << c.target;
    }
    EXPECT_EQ(ReadBytes(dir.Path("P.DBF")), before);
    // None of the refused targets may leave a file behind, not even an empty one.
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"P.DBF", "P.DBT", "Q.DBT"}));
}

// --- COPY STRUCTURE EXTENDED and CREATE FROM -----------------------------------

TEST(CopyStructureExtended, OneRowPerFieldWithRightAlignedDigits) {
    ScratchDir dir;
    FileSlots slots(6);
    ASSERT_EQ(WriteExtendedTemplate(slots, dir.Path("s$ext.dat")), 0);
    MakeTable(slots, dir.Path("P.DBF"), PeopleFields(), {{false, {"Anna"}}});
    auto table = OpenTable(slots, dir.Path("P.DBF"));
    ASSERT_EQ(CopyStructureExtended(slots, *table, dir.Path("EXT"), dir.Path("s$ext.dat")), 0);
    EXPECT_EQ(Rows(slots, dir.Path("EXT.DBF")), (std::vector<std::string>{
                                                    " |NAME      |C|  8|  0",
                                                    " |AMOUNT    |N|  7|  2",
                                                    " |BORN      |D|  8|  0",
                                                    " |PAID      |L|  1|  0",
                                                    " |NOTE      |M| 10|  0",
                                                }));
    std::vector<uint8_t> ext = ReadBytes(dir.Path("EXT.DBF"));
    EXPECT_EQ(Count(ext), 5u);
    // 161 bytes of header and five rows of 18 make 251.
    EXPECT_EQ(ext.size(), 161u + 5 * 18);  // the file ends after the last record
    EXPECT_EQ(Descriptors(ext), Descriptors(ReadBytes(dir.Path("s$ext.dat"))));
}

TEST(CopyStructureExtended, ATemplateOfOtherWidthsTakesStarsAndCutNames) {
    ScratchDir dir;
    FileSlots slots(6);
    // A narrower template: names of 4 characters, widths in one digit.
    MakeTable(slots, dir.Path("NARROW.DAT"),
              {Field("N", 'C', 4), Field("T", 'C', 2), Field("W", 'N', 1), Field("D", 'C', 2),
               Field("X", 'N', 5, 1)},
              {});
    MakeTable(slots, dir.Path("P.DBF"), {Field("LONGNAME", 'C', 12), Field("X", 'N', 3, 1)}, {});
    auto table = OpenTable(slots, dir.Path("P.DBF"));
    ASSERT_EQ(CopyStructureExtended(slots, *table, dir.Path("EXT"), dir.Path("NARROW.DAT")), 0);
    // LONGNAME is cut to LONG, and its width 12 does not fit one digit and becomes a star. The
    // decimals stand right-aligned in a character column of two. The extra numeric column gets a
    // zero in its own format, "  0.0".
    EXPECT_EQ(Rows(slots, dir.Path("EXT.DBF")), (std::vector<std::string>{
                                                    " |LONG|C |*| 0|  0.0",
                                                    " |X   |N |3| 1|  0.0",
                                                }));
    // Fewer than four fields: no structure table.
    MakeTable(slots, dir.Path("THREE.DAT"),
              {Field("N", 'C', 10), Field("T", 'C', 1), Field("W", 'N', 3)}, {});
    // The refusal comes before the target is made, so no BAD.DBF may exist.
    EXPECT_EQ(CopyStructureExtended(slots, *table, dir.Path("BAD"), dir.Path("THREE.DAT")),
              kErrNotATable);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("BAD.DBF")));
}

TEST(CreateFrom, RoundTripGivesTheSameFieldDescriptors) {
    ScratchDir dir;
    FileSlots slots(6);
    ASSERT_EQ(WriteExtendedTemplate(slots, dir.Path("s$ext.dat")), 0);
    std::vector<FieldLayout> fields = PeopleFields();
    // These three go beyond the common fields: a picture, a character field of the greatest width
    // accepted, and a number with many decimals.
    fields.push_back(Field("PHOTO", 'P', 10));
    fields.push_back(Field("WIDE", 'C', 254));
    fields.push_back(Field("BIG", 'N', 19, 9));
    MakeTable(slots, dir.Path("P.DBF"), fields, {});
    auto table = OpenTable(slots, dir.Path("P.DBF"));
    // Both directions use the same four columns, so going there and back must give byte-identical
    // descriptors.
    ASSERT_EQ(CopyStructureExtended(slots, *table, dir.Path("EXT"), dir.Path("s$ext.dat")), 0);
    ASSERT_EQ(CreateFromStructure(slots, dir.Path("NEW"), dir.Path("EXT"), false), 0);
    std::vector<uint8_t> made = ReadBytes(dir.Path("NEW.DBF"));
    EXPECT_EQ(Descriptors(made), Descriptors(ReadBytes(dir.Path("P.DBF"))));
    EXPECT_EQ(made[0], 0x83);
    EXPECT_EQ(Count(made), 0u);
    EXPECT_EQ(ReadBytes(dir.Path("NEW.DBT")).size(), 513u);
    // A target held open is refused; the structure table is unchanged and
    // may be the target itself.
    EXPECT_EQ(CreateFromStructure(slots, dir.Path("P"), dir.Path("EXT"), false), kErrAlreadyOpen);
    EXPECT_EQ(Descriptors(ReadBytes(dir.Path("P.DBF"))), Descriptors(made));
    // Here the rows have to be read completely before the target replaces their file; otherwise
    // the structure would be lost while it is being used.
    ASSERT_EQ(CreateFromStructure(slots, dir.Path("EXT"), dir.Path("EXT"), false), 0);
    EXPECT_EQ(Descriptors(ReadBytes(dir.Path("EXT.DBF"))), Descriptors(made));
}

// One structure table per case: the rows given as name, letter, width,
// decimals. Every failing case leaves no new table.
TEST(CreateFrom, RowsGiveFieldsOrTheirError) {
    ScratchDir dir;
    FileSlots slots(6);
    using Rows4 = std::vector<std::vector<std::string>>;
    struct Case {
        const char* what;
        // Each inner list is name, type, width and decimals as text. L, D, M and P ignore the
        // given width and take 1, 8, 10 and 10, so "99" or "x" does no harm there. A character
        // field drops its decimals: width 20 with 4 gives C20,0. Letters become upper case, and
        // blanks before a number are accepted.
        Rows4 rows;
        int error;
        const char* fields;  // "NAME C8,0 ..." of the new table
    } cases[] = {
        {"no rows", {}, kErrEmptyStructure, ""},
        {"widths forced by type",
         {{"flag", "l", "99", "5"},
          {"DAY", "D", "", ""},
          {"TEXT", "M", "x", "y"},
          {"PIC", "P", "3", ""},
          {"NAME", "C", "20", "4"},
          {"RATE", "F", "9", "3"},
          {"SUM", "N", "  12", "2"}},
         0,
         "FLAG L1,0 DAY D8,0 TEXT M10,0 PIC P10,0 NAME C20,0 RATE F9,3 SUM N12,2"},
        {"name of blanks", {{"   ", "C", "5", "0"}}, kErrNotATable, ""},
        {"name with a blank inside", {{"MY NAME", "C", "5", "0"}}, kErrNotATable, ""},
        {"name with a control character", {{"A\tB", "C", "5", "0"}}, kErrNotATable, ""},
        {"blank type letter", {{"A", " ", "5", "0"}}, kErrNotATable, ""},
        {"width 0", {{"A", "C", "0", "0"}}, kErrNotATable, ""},
        {"blank width", {{"A", "N", "", "0"}}, kErrNotATable, ""},
        {"width 255", {{"A", "C", "255", "0"}}, kErrNotATable, ""},
        {"width not digits", {{"A", "C", "1x", "0"}}, kErrNotATable, ""},
        {"negative width", {{"A", "N", "-5", "0"}}, kErrNotATable, ""},
        {"decimals 256", {{"A", "N", "5", "256"}}, kErrNotATable, ""},
        {"a bad row after good ones",
         {{"A", "C", "5", "0"}, {"B", "N", "5", "0"}, {"", "C", "1", "0"}},
         kErrNotATable,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A structure table with wide columns, so every text fits as given.
        std::string structure = dir.Path("STRU.DBF");
        std::vector<Row> rows;
        for (const auto& r : c.rows) rows.push_back({false, r});
        // Width and decimals are character columns here, so texts such as "1x" or "-5" reach the
        // routine as written.
        MakeTable(slots, structure,
                  {Field("FIELD_NAME", 'C', 10), Field("FIELD_TYPE", 'C', 1),
                   Field("FIELD_LEN", 'C', 4), Field("FIELD_DEC", 'C', 3)},
                  rows);
        // A table left by an earlier successful case would make the check for no new file fail in
        // the next one.
        std::filesystem::remove(dir.Path("NEW.DBF"));
        std::filesystem::remove(dir.Path("NEW.DBT"));
        EXPECT_EQ(CreateFromStructure(slots, dir.Path("NEW"), structure, false), c.error);
        if (c.error != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir.Path("NEW.DBF")));
            EXPECT_FALSE(std::filesystem::exists(dir.Path("NEW.DBT")));
            continue;
        }
        int error = 0;
        auto made = DbfFile::Open(slots, dir.Path("NEW.DBF"), {}, error);
        ASSERT_TRUE(made) << error;
        std::string got;
        for (const FieldLayout& f : made->Layout().fields)
            got += std::string(got.empty() ? "" : " ") + f.name + " " + f.letter +
                   std::to_string(f.width) + "," + std::to_string(f.decimals);
        EXPECT_EQ(got, c.fields);
    }
}

TEST(CreateFrom, LimitsDeletedRowsAndUnusableStructureTables) {
    ScratchDir dir;
    FileSlots slots(6);
    std::vector<FieldLayout> ext = ExtendedFields();
    // Gives n character fields named F0, F1 and so on, all of the same width.
    auto rows = [](int n, const char* width) {
        std::vector<Row> out;
        for (int i = 0; i < n; ++i) out.push_back({false, {"F" + std::to_string(i), "C", width}});
        return out;
    };
    MakeTable(slots, dir.Path("MANY.DBF"), ext, rows(129, "1"));
    MakeTable(slots, dir.Path("MOST.DBF"), ext, rows(128, "1"));
    MakeTable(slots, dir.Path("LONG.DBF"), ext, rows(16, "250"));  // 4000 bytes of fields
    MakeTable(slots, dir.Path("DEL.DBF"), ext, {{true, {"GONE", "C", "5"}}});
    MakeTable(slots, dir.Path("MIX.DBF"), ext,
              {{true, {"GONE", "C", "5"}}, {false, {"KEPT", "N", "4", "1"}}});
    MakeTable(
        slots, dir.Path("THREE.DBF"),
        {Field("FIELD_NAME", 'C', 10), Field("FIELD_TYPE", 'C', 1), Field("FIELD_LEN", 'N', 3)},
        {{false, {"A", "C", "5"}}});
    // The limits lie between the paired cases: 128 fields are accepted and 129 refused. DEL shows
    // what skipDeleted changes: with it no row is left and the structure counts as empty; without
    // it the deleted row still gives a field.
    struct Case {
        const char* structure;
        bool skipDeleted;
        int error;
        size_t fields;
    } cases[] = {
        {"MANY", false, kErrNotATable, 0},
        {"MOST", false, 0, 128},
        {"LONG", false, kErrRecordTooLong, 0},
        {"DEL", true, kErrEmptyStructure, 0},
        {"DEL", false, 0, 1},
        {"MIX", true, 0, 1},
        {"MIX", false, 0, 2},
        {"THREE", false, kErrNotATable, 0},
        {"MISSING", false, kErrFileNotFound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.structure);
        // The structures here have no memo fields, so only the table file can be left over.
        std::filesystem::remove(dir.Path("NEW.DBF"));
        EXPECT_EQ(CreateFromStructure(slots, dir.Path("NEW"), dir.Path(c.structure), c.skipDeleted),
                  c.error);
        if (c.error != 0) {
            EXPECT_FALSE(std::filesystem::exists(dir.Path("NEW.DBF")));
            continue;
        }
        int error = 0;
        auto made = DbfFile::Open(slots, dir.Path("NEW.DBF"), {}, error);
        ASSERT_TRUE(made) << error;
        EXPECT_EQ(made->Layout().fields.size(), c.fields);
    }
}

// --- PACK and ZAP -------------------------------------------------------------

// A table of 30 people, every third deleted, with memo texts of growing
// length (record n: n x 60 characters) and a picture on record 2.
class PackTest : public ::testing::Test {
  protected:
    void SetUp() override { Build(); }
    // The table made afresh, open in area 2 with the memo file table.
    void Build() {
        // The table is closed before its files are removed and written again, so no open handle is
        // left on the old ones.
        table.reset();
        std::filesystem::remove(path);
        std::filesystem::remove(dir.Path("P.DBT"));
        std::vector<FieldLayout> fields = PeopleFields();
        fields.push_back(Field("PHOTO", 'P', 10));
        std::vector<Row> rows;
        for (int n = 1; n <= 30; ++n) {
            std::string name = "P" + std::to_string(n);
            // Each record's text has its own length and mostly its own letter, so a memo attached
            // to the wrong record shows up. Record 1 has 60 times b; records divisible by 5 have
            // none.
            std::string note = n % 5 == 0 ? "" : std::string(size_t(n) * 60, char('a' + n % 26));
            rows.push_back(
                {n % 3 == 0,
                 {name, std::to_string(n), "20261225", "Y", note, n == 2 ? Picture() : ""}});
        }
        MakeTable(slots, path, fields, rows);
        table = OpenTable(slots, path, &memos);
        // Taken once the table is open, as the state a failed rewrite must come back to.
        before = ReadBytes(path);
        memoBefore = ReadBytes(dir.Path("P.DBT"));
    }
    // A picture record: kind 1, five bytes of data.
    static std::string Picture() {
        // A header of 32 bytes, then the data it announces. The data contains 0x1A, the byte that
        // ends a text memo, so a picture copied as text would be cut short. None of the five bytes
        // is zero, which lets the literal be appended as a C string.
        std::string p(32, '\0');
        p[2] = 1;
        p[4] = 5;
        return p + "\x01\x02\x1A\x04\x05";
    }
    // Builds the rows in the form Rows returns, from the same rules as Build. The blank flag in
    // front fits because only kept records are listed.
    std::vector<std::string> Expected(bool keep(int)) const {
        std::vector<std::string> rows;
        for (int n = 1; n <= 30; ++n) {
            if (!keep(n)) continue;
            std::string note = n % 5 == 0 ? "" : std::string(size_t(n) * 60, char('a' + n % 26));
            rows.push_back(" |" + Padded("P" + std::to_string(n), 8) + "|" +
                           Padded(std::to_string(n), 7) + "|20261225|Y|" + note + "|" +
                           (n == 2 ? Picture() : ""));
        }
        return rows;
    }
    // Checks the bytes, the directory and the open table together: a rewrite that restores the
    // contents but leaves a temporary file or a closed table fails here too.
    void ExpectUnchanged() {
        EXPECT_EQ(ReadBytes(path), before);
        EXPECT_EQ(ReadBytes(dir.Path("P.DBT")), memoBefore);
        EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"P.DBF", "P.DBT"}));
        ASSERT_TRUE(table);
        EXPECT_TRUE(table->IsOpen());
        EXPECT_EQ(table->RecordCount(), 30u);
    }

    // The order matters: path needs dir, and memos needs slots. The table comes after all of them,
    // so it is destroyed while the slots and memo files it works with still exist.
    ScratchDir dir;
    FileSlots slots{12};
    MemoFiles memos{slots};
    std::string path = dir.Path("P.DBF");
    std::unique_ptr<Table> table;
    std::vector<uint8_t> before, memoBefore;
};

TEST_F(PackTest, KeepsTheRecordsNotDeletedWithTheirMemosInANewMemoFile) {
    std::vector<uint32_t> progress;
    RewriteOptions options;
    // Called with the number of records kept so far, after each ten. Ten of the thirty are
    // deleted, so the calls end at 20.
    options.progress = [&](uint32_t n) { progress.push_back(n); };
    RewriteResult result;
    ASSERT_EQ(Pack(slots, &memos, table, options, result), 0);
    EXPECT_TRUE(result.rewritten);
    EXPECT_EQ(result.kept, 20u);
    EXPECT_EQ(progress, (std::vector<uint32_t>{10, 20}));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->RecordCount(), 20u);
    // Pack closes the table and puts a newly opened one in its place, which must carry the old
    // area number. No record has been read into it yet, hence 0 below.
    EXPECT_EQ(table->Area(), 2);
    EXPECT_EQ(table->Current(), 0u);
    // The reopened table reads its moved memos through the memo file table.
    EXPECT_EQ(table->Close(), 0);

    std::vector<uint8_t> packed = ReadBytes(path);
    EXPECT_EQ(Descriptors(packed), Descriptors(before));
    EXPECT_EQ(Count(packed), 20u);
    const size_t header = packed[8] | packed[9] << 8, length = packed[10] | packed[11] << 8;
    EXPECT_EQ(packed.size(), header + 20 * length);  // truncated, no end-of-file byte
    EXPECT_EQ(Rows(slots, path), Expected([](int n) { return n % 3 != 0; }));
    // Contents of the kept records only, one after the other: the picture
    // takes a block, each text its own blocks with the two end bytes.
    uint32_t blocks = 1 + 1;
    for (int n = 1; n <= 30; ++n)
        if (n % 3 != 0 && n % 5 != 0) blocks += BlocksFor(size_t(n) * 60, true);
    std::vector<uint8_t> memo = ReadBytes(dir.Path("P.DBT"));
    // The memo header names the next free block, which equals the number of blocks used when
    // nothing is wasted between them.
    EXPECT_EQ(uint32_t(memo[0] | memo[1] << 8), blocks);
    EXPECT_LT(memo.size(), memoBefore.size());
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"P.DBF", "P.DBT"}));
}

TEST_F(PackTest, OnlyDeletedRecordsOrZapLeaveAnEmptyTable) {
    for (bool zap : {false, true}) {
        SCOPED_TRACE(zap ? "ZAP" : "PACK of deleted records");
        Build();
        // PACK gets an empty result only if every record is marked. ZAP runs on the table as
        // built, where twenty records are not deleted.
        if (!zap) {
            for (uint32_t n = 1; n <= 30; ++n) {
                ASSERT_EQ(table->Read(n), 0);
                table->MarkDeleted();
                ASSERT_EQ(table->WriteBack(), 0);
            }
        }
        RewriteResult result;
        ASSERT_EQ((zap ? Zap : Pack)(slots, &memos, table, {}, result), 0);
        EXPECT_TRUE(result.rewritten);
        EXPECT_EQ(result.kept, 0u);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->RecordCount(), 0u);
        table.reset();
        std::vector<uint8_t> empty = ReadBytes(path);
        // With the picture the table has six fields, so the empty file is 225 bytes, ending with
        // the terminator.
        EXPECT_EQ(empty.size(), 32u + 6 * 32 + 1);
        EXPECT_EQ(empty.back(), 0x0D);
        EXPECT_EQ(Count(empty), 0u);
        EXPECT_EQ(Descriptors(empty), Descriptors(before));
        std::vector<uint8_t> memo = ReadBytes(dir.Path("P.DBT"));
        // The memo file is emptied as well, back to the size of a newly made one.
        EXPECT_EQ(memo.size(), 513u);
        EXPECT_EQ(memo[0], 1);
        EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"P.DBF", "P.DBT"}));
    }
}

TEST_F(PackTest, AnEmptyTableIsLeftAlone) {
    table.reset();
    std::filesystem::remove(path);
    MakeTable(slots, path, PeopleFields(), {});
    std::vector<uint8_t> empty = ReadBytes(path);
    table = OpenTable(slots, path, &memos);
    for (auto routine : {Pack, Zap}) {
        RewriteResult result;
        EXPECT_EQ(routine(slots, &memos, table, {}, result), 0);
        // With no records there is nothing to do: the call succeeds and the files are not
        // exchanged.
        EXPECT_FALSE(result.rewritten);
        ASSERT_TRUE(table);
    }
    table.reset();
    EXPECT_EQ(ReadBytes(path), empty);
}

TEST_F(PackTest, APendingAppendIsWrittenFirstAndKept) {
    // The appended record is the 31st and so far exists only in the table's buffer.
    ASSERT_EQ(table->StartAppend(), 0);
    // Writes straight into the record buffer: exactly the field's eight characters, without a
    // terminator.
    std::memcpy(table->FieldBytes(table->Fields()[0]), "NEW     ", 8);
    RewriteResult result;
    ASSERT_EQ(Pack(slots, &memos, table, {}, result), 0);
    // Twenty kept records and the pending one. It comes last, so it is found as record 21.
    EXPECT_EQ(result.kept, 21u);
    ASSERT_EQ(table->Read(21), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(table->FieldBytes(table->Fields()[0])), 8),
              "NEW     ");
}

// Failures at each step: the table's files stay as they were, no temporary
// or backup file is left, and the table is open.
TEST_F(PackTest, AFailureHalfwayLeavesTheTableAsItWas) {
    // A record naming a memo block past the end of the memo file.
    {
        // Record 25 is neither deleted nor given a memo by Build. Pack therefore has to copy it
        // and meets the bad block, and blanks are enough to restore it afterwards.
        ASSERT_EQ(table->Read(25), 0);
        std::memcpy(table->FieldBytes(table->Fields()[4]), "     99999", 10);
        table->MarkRecalled();  // marks the record changed
        ASSERT_EQ(table->WriteBack(), 0);
        // The damage is now part of the state that must survive, so the comparison copy is taken
        // again, and once more after the repair.
        before = ReadBytes(path);
        RewriteResult result;
        EXPECT_EQ(Pack(slots, &memos, table, {}, result), kErrBadMemo);
        EXPECT_FALSE(result.rewritten);
        ExpectUnchanged();
        ASSERT_EQ(table->Read(25), 0);
        std::memcpy(table->FieldBytes(table->Fields()[4]), "          ", 10);
        table->MarkRecalled();
        ASSERT_EQ(table->WriteBack(), 0);
        before = ReadBytes(path);
    }
    // The progress callback raises.
    {
        RewriteOptions options;
        // The first call comes after ten kept records, when the temporary files are already partly
        // written. The exception has to pass through Pack and still leave nothing behind.
        options.progress = [](uint32_t) { throw std::runtime_error("abort"); };
        RewriteResult result;
        EXPECT_THROW(Pack(slots, &memos, table, options, result), std::runtime_error);
        ExpectUnchanged();
    }
    // A file of the table's (or the memo file's) name in other letter case
    // takes the name once the old file is moved aside (no DOS directory has
    // two such files): the new file cannot follow, and every move done is
    // undone by the paths it used, not diverted to that file. For the memo
    // file the table file has already been exchanged and comes back too.
    for (const char* other : {"p.dbf", "p.dbt"}) {
        for (auto routine : {Pack, Zap}) {
            SCOPED_TRACE(std::string(other) + (routine == Pack ? " PACK" : " ZAP"));
            WriteBytes(dir.Path(other), {'x'});
            RewriteResult result;
            EXPECT_EQ(routine(slots, &memos, table, {}, result), kErrAccessDenied);
            EXPECT_FALSE(result.rewritten);
            EXPECT_EQ(ReadBytes(dir.Path(other)), std::vector<uint8_t>{'x'});
            // Removed before the check, which expects only the table and its memo file in the
            // directory.
            std::filesystem::remove(dir.Path(other));
            ExpectUnchanged();
        }
    }
    // No slot is free for the temporary table.
    {
        // The table and its memo file occupy both slots.
        FileSlots two(2);
        MemoFiles twoMemos(two);
        std::unique_ptr<Table> small = OpenTable(two, path, &twoMemos);
        RewriteResult result;
        EXPECT_EQ(Pack(two, &twoMemos, small, {}, result), kErrTooManyFiles);
        ASSERT_TRUE(small);
        EXPECT_EQ(small->RecordCount(), 30u);
        small.reset();
        ExpectUnchanged();
    }
    // A table opened for reading only.
    {
        RewriteOptions options;
        // The access in the options decides, although the table itself was opened for writing.
        options.access = Access::Read;
        RewriteResult result;
        EXPECT_EQ(Pack(slots, &memos, table, options, result), kErrAccessDenied);
        ExpectUnchanged();
    }
    // No table.
    {
        // A null table means an area without one and gives an error, not a crash.
        std::unique_ptr<Table> none;
        RewriteResult result;
        EXPECT_EQ(Zap(slots, &memos, none, {}, result), kErrNoTableInArea);
    }
}

// Backups an interrupted rewrite left may be the only copy of a table, and a
// program may keep a file of the temporary name: they stay, and the next free
// names are taken.
TEST_F(PackTest, BackupsAndFilesOfTheTemporaryNameAreKept) {
    // The first file blocks the plain backup name through its table file, the second blocks number
    // 1 through its memo file. Both halves of a pair have to be free before the name is used.
    WriteBytes(dir.Path("t$old.DBF"), {'o', 'l', 'd'});
    WriteBytes(dir.Path("t$old1.DBT"), {'m'});
    WriteBytes(dir.Path("t$.DBF"), {'o', 'w', 'n'});
    RewriteResult result;
    ASSERT_EQ(Pack(slots, &memos, table, {}, result), 0);
    EXPECT_EQ(result.kept, 20u);
    // The rewrite's own temporary and backup files are gone after success; the three that were
    // there before remain.
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"P.DBF", "P.DBT", "t$.DBF", "t$old.DBF",
                                                      "t$old1.DBT"}));
    EXPECT_EQ(ReadBytes(dir.Path("t$old.DBF")), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(ReadBytes(dir.Path("t$.DBF")), (std::vector<uint8_t>{'o', 'w', 'n'}));
}

TEST(Pack, TemporaryNamesAvoidTheTableItself) {
    // The second argument is the station number, and -1 means none: with 3 the name begins with
    // 003. Directory and extension are kept, with either kind of separator. The comparison with
    // the table's name ignores case, so T$.DBF makes the name move on to t$1.DBF.
    EXPECT_EQ(RewriteTempName("C:\\DATA\\KUNDEN.DBF", -1), "C:\\DATA\\t$.DBF");
    EXPECT_EQ(RewriteTempName("kunden.dat", 3), "003t$.dat");
    EXPECT_EQ(RewriteTempName("/d/T$.DBF", -1), "/d/t$1.DBF");
    ScratchDir dir;
    FileSlots slots(8);
    MemoFiles memos(slots);
    // The same clash on real files: the table to pack already has the temporary name.
    MakeTable(slots, dir.Path("t$.dbf"), {Field("A", 'C', 2), Field("M", 'M', 10)},
              {{false, {"x", "eins"}}, {true, {"y", "zwei"}}, {false, {"z", ""}}});
    auto table = OpenTable(slots, dir.Path("t$.dbf"), &memos);
    RewriteResult result;
    ASSERT_EQ(Pack(slots, &memos, table, {}, result), 0);
    table.reset();
    EXPECT_EQ(Rows(slots, dir.Path("t$.dbf")), (std::vector<std::string>{" |x |eins", " |z |"}));
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"t$.dbf", "t$.dbt"}));
}

// Copies of the real tables other programs wrote, packed: the records that
// were not deleted come back in order with their memo texts, or, where a
// memo cannot be read, the pack fails and the files stay as they were.
TEST(PackReal, RecordsAndMemosOfOtherProgramsSurvive) {
    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    ScratchDir dir;
    FileSlots slots(8);
    MemoFiles memos(slots);
    int packed = 0, failed = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(real)) {
        std::string ext = entry.path().extension().string();
        if (ext != ".dbf" && ext != ".DBF") continue;
        SCOPED_TRACE(entry.path().string());
        // The sum grows by one for each table handled, whether it packed or failed, so every copy
        // gets a directory of its own.
        std::string sub = dir.Path(std::to_string(packed + failed));
        std::filesystem::create_directory(sub);
        std::string name = sub + "/R" + ext;
        std::string memoName = MemoFileName(name);
        std::filesystem::copy_file(entry.path(), name);
        std::filesystem::path memo = MemoFileName(entry.path().string());
        if (std::filesystem::exists(memo)) std::filesystem::copy_file(memo, memoName);
        // The copies take over the permissions of their originals, which may be read-only, and
        // Pack must be able to write them.
        for (const char* n : {name.c_str(), memoName.c_str()})
            if (std::filesystem::exists(n))
                std::filesystem::permissions(
                    n, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        std::vector<std::string> kept;
        // What should come back is read before packing: every row not marked with a star, with its
        // flag written as a blank.
        for (const std::string& row : Rows(slots, name))
            if (row[0] != '*') kept.push_back(" " + row.substr(1));
        std::vector<uint8_t> before = ReadBytes(name);
        auto table = OpenTable(slots, name, &memos);
        ASSERT_TRUE(table);
        RewriteResult result;
        int e = Pack(slots, &memos, table, {}, result);
        table.reset();
        if (e != 0) {
            ++failed;
            // A memo that cannot be read is the one failure accepted for these files.
            EXPECT_EQ(e, kErrBadMemo);
            EXPECT_EQ(ReadBytes(name), before);
            continue;
        }
        ++packed;
        EXPECT_EQ(result.kept, kept.size());
        EXPECT_EQ(Rows(slots, name), kept);
    }
    // Keeps the test from passing when most of the tables were merely refused.
    EXPECT_GE(packed, 8);
}

// --- Other programs read what we write ----------------------------------------

bool HavePythonDbf() {
    std::string out;
    // Asks the same interpreter the test later runs; another python3 on the path might have
    // different modules.
    return std::filesystem::exists("/usr/bin/python3") &&
           RunCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", out);
}

TEST_F(PackTest, PackedTableAndMemosReadByDbfDump) {
    if (!HaveProgram("dbf_dump")) GTEST_SKIP() << "dbf_dump (libdbd-xbase-perl) missing";
    // A table without the picture field, which dbf_dump does not know.
    table.reset();
    ScratchDir other;
    std::string name = other.Path("M.DBF");
    // Deleting the second record makes a memo move: its 700 characters take blocks 2 and 3, so the
    // text of drei starts at block 4 before the pack and at block 2 after it. dbf_dump finds it
    // only if the block number in the record was changed too.
    MakeTable(slots, name, {Field("NAME", 'C', 4), Field("NOTE", 'M', 10)},
              {{false, {"eins", "erste Notiz"}},
               {true, {"zwei", std::string(700, 'z')}},
               {false, {"drei", std::string(1100, 'd')}},
               {false, {"vier", ""}}});
    auto packed = OpenTable(slots, name, &memos);
    RewriteResult result;
    ASSERT_EQ(Pack(slots, &memos, packed, {}, result), 0);
    packed.reset();
    std::string out;
    ASSERT_TRUE(RunCommand("dbf_dump --fs '|' " + name, out)) << out;
    EXPECT_EQ(out, "eins|erste Notiz\ndrei|" + std::string(1100, 'd') + "\nvier|\n");
}

TEST(PackInterop, PackedTableReadByPgdbf) {
    if (!HaveProgram("pgdbf")) GTEST_SKIP() << "pgdbf missing";
    ScratchDir dir;
    FileSlots slots(6);
    MakeTable(slots, dir.Path("T.DBF"),
              {Field("NAME", 'C', 6), Field("AMOUNT", 'N', 6, 2), Field("BORN", 'D', 8)},
              {{false, {"Anna", "  1.50", "19991231"}},
               {true, {"Bernd", "  2.00", "20000101"}},
               {false, {"Clara", " -3.25", "20261224"}}});
    auto table = OpenTable(slots, dir.Path("T.DBF"));
    RewriteResult result;
    // No memo file table is needed, because none of the fields is a memo.
    ASSERT_EQ(Pack(slots, nullptr, table, {}, result), 0);
    table.reset();
    std::string out;
    ASSERT_TRUE(RunCommand("pgdbf " + dir.Path("T.DBF") + " 2>&1", out)) << out;
    // pgdbf prints SQL around the data. The rows lie between the end of the \COPY line and the
    // line with a backslash and a period, and only they are compared.
    size_t rows = out.find('\n', out.find("\\COPY"));
    ASSERT_NE(rows, std::string::npos) << out;
    EXPECT_EQ(out.substr(rows + 1, out.find("\\.", rows) - rows - 1),
              "Anna\t1.50\t1999-12-31\nClara\t-3.25\t2026-12-24\n");
}

TEST(StructureInterop, ExtendedAndCreatedTablesReadByPythonDbf) {
    if (!HavePythonDbf()) GTEST_SKIP() << "python3-dbf missing";
    ScratchDir dir;
    FileSlots slots(6);
    ASSERT_EQ(WriteExtendedTemplate(slots, dir.Path("s$ext.dat")), 0);
    MakeTable(slots, dir.Path("P.DBF"), PeopleFields(), {});
    auto table = OpenTable(slots, dir.Path("P.DBF"));
    ASSERT_EQ(CopyStructureExtended(slots, *table, dir.Path("EXT"), dir.Path("s$ext.dat")), 0);
    ASSERT_EQ(CreateFromStructure(slots, dir.Path("NEW"), dir.Path("EXT"), false), 0);
    // Reads the structure table row by row, then opens the table created from it and prints its
    // record count and fields as the library understands them.
    std::string script =
        "import dbf\n"
        "t = dbf.Table('" +
        dir.Path("EXT.DBF") +
        "')\n"
        "t.open()\n"
        "for r in t:\n"
        "    print(r.field_name.strip(), r.field_type, r.field_len, r.field_dec)\n"
        "n = dbf.Table('" +
        dir.Path("NEW.DBF") +
        "')\n"
        "n.open()\n"
        "print(len(n), n.structure())\n";
    std::string out;
    // The script goes in as a here-document. The quotes around EOF keep the shell from changing
    // anything inside it.
    ASSERT_TRUE(RunCommand("/usr/bin/python3 - <<'EOF'\n" + script + "EOF\n", out)) << out;
    EXPECT_EQ(out,
              "NAME C 8 0\nAMOUNT N 7 2\nBORN D 8 0\nPAID L 1 0\nNOTE M 10 0\n"
              "0 ['name C(8)', 'amount N(7,2)', 'born D', 'paid L', 'note M']\n");
}

}  // namespace
}  // namespace vel::test
