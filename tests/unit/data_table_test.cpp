// The record layer: the record buffer and its states, appends, write-back,
// and the conversions of field loads and stores.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/structure.h"
#include "data/table.h"
#include "lang/daynum.h"
#include "tests/unit/data_support.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

using data::FieldLayout;
using data::FileSlots;
using data::Table;

// A table NAME C(6), AMOUNT N(8,2), BORN D, PAID L, open in area 3.
struct TableFixture {
    // A failed creation is reported with EXPECT, since the ASSERT macros return from the function
    // and cannot be used in a constructor.
    TableFixture() {
        int error = -1;
        table = Table::Create(slots, dir.Path("T.DBF"),
                              {Field("NAME", 'C', 6), Field("AMOUNT", 'N', 8, 2),
                               Field("BORN", 'D', 8), Field("PAID", 'L', 1)},
                              3, error);
        EXPECT_TRUE(table) << error;
    }
    Descriptor* F(const char* name) { return table->FindField(name); }
    // The whole buffer as text, 24 bytes here: the deletion flag, then 6 + 8 + 8 + 1 bytes of
    // fields.
    std::string Record() const {
        return std::string(table->Buffer().begin(), table->Buffer().end());
    }
    // The records in the file, header left out.
    std::string FileRecords() {
        std::vector<uint8_t> bytes = ReadBytes(dir.Path("T.DBF"));
        // The header takes 161 bytes: 32 fixed ones, 32 for each of the four fields and one
        // terminator. Adding a field to the fixture moves this offset by 32.
        return std::string(bytes.begin() + 161, bytes.end());
    }

    // Members are destroyed in reverse order, so the table goes before the slots it was created
    // with, and the directory is removed only after both.
    ExecFixture fx;
    ScratchDir dir;
    FileSlots slots{4};
    std::unique_ptr<Table> table;
};

// The truth of a logical value travels in the integer member, which LoadDecodesFieldBytes reads
// back as well.
Value Logical(bool b) {
    Value v{kLogical, {}};
    v.i = b;
    return v;
}
// Dates are held as day numbers, so the calendar date is converted here.
Value Date(int y, int m, int d) {
    Value v{kDate, {}};
    v.date = DayNumber(y, m, d);
    return v;
}

// An empty table is at both ends at once and yet stands on record 1. A store needs a record in the
// buffer, so without StartAppend it is refused with 39.
TEST(Table, CreatedTableStartsAtBothBoundaries) {
    TableFixture t;
    EXPECT_TRUE(t.table->Bof());
    EXPECT_TRUE(t.table->Eof());
    EXPECT_EQ(t.table->Current(), 1u);
    EXPECT_EQ(ErrorOf(t.fx, [&] { t.table->StoreField(t.fx.rt, t.F("NAME"), Text("x")); }), 39);
}

// Follows one blank record through its stages: pending in the buffer, counted after WriteBack, in
// the file after Commit. NAME, BORN and PAID stay blank, but AMOUNT gets "    0.00", hence 11
// blanks, the zero and 9 blanks.
TEST(Table, AppendBlankCommitsZeroInNumericFields) {
    TableFixture t;
    ASSERT_EQ(t.table->StartAppend(), 0);
    EXPECT_TRUE(t.table->AppendPending());
    EXPECT_EQ(t.table->Current(), 1u);
    EXPECT_EQ(t.Record(), "           0.00         ");
    EXPECT_EQ(t.table->WriteBack(), 0);
    EXPECT_FALSE(t.table->AppendPending());
    EXPECT_EQ(t.table->RecordCount(), 1u);
    // Held back until the block is full or the table is committed.
    EXPECT_EQ(t.FileRecords(), "");
    // The record can be read back although the file does not hold it yet, so reads have to see
    // what is still held back.
    ASSERT_EQ(t.table->Read(1), 0);
    EXPECT_EQ(t.Record(), "           0.00         ");
    ASSERT_EQ(t.table->Commit(), 0);
    EXPECT_EQ(t.FileRecords(), "           0.00         ");
    // Bytes 4 to 7 of the header hold the record count, low byte first, so byte 4 alone suffices
    // for these small tables.
    EXPECT_EQ(ReadBytes(t.dir.Path("T.DBF"))[4], 1) << "committed with the header";
    ASSERT_EQ(t.table->Close(), 0);
    std::vector<uint8_t> bytes = ReadBytes(t.dir.Path("T.DBF"));
    EXPECT_EQ(bytes[4], 1) << "the header counts the record once closed";
}

// One store and its outcome. The bytes are compared over the full field width, so expected texts
// carry their padding.
struct Store {
    const char* field;
    Value value;
    const char* bytes;  // the field's bytes afterwards; null: the error
    int error;
};

// Numbers are rounded to the field's decimals and right-aligned: -3.456 gives "   -3.46".
// 12345.678 becomes 12345.68 and fills the 8 places exactly, while 123456.7 would need 9 as
// 123456.70 and turns into asterisks without an error. Texts are cut or padded on the right
// instead. A two-digit year lands in the 1900s, so 12/24/26 is stored as 1926.
TEST(Table, StoreConvertsOrRaises) {
    const Store cases[] = {
        {"PAID", Logical(true), "Y", 0},
        {"PAID", Text("yes"), "Y", 0},
        {"PAID", Text("false"), "N", 0},
        {"PAID", Number(1), nullptr, 99},
        {"BORN", Date(2026, 12, 24), "20261224", 0},
        {"BORN", Text("12/24/26"), "19261224", 0},
        {"BORN", Text("20260101"), "20260101", 0},
        {"BORN", Text("31/31/31"), nullptr, 74},
        {"BORN", Number(3), nullptr, 99},
        {"AMOUNT", Number(-3.456), "   -3.46", 0},
        {"AMOUNT", Text(" 12.5abc"), "   12.50", 0},
        {"AMOUNT", Number(123456789), "********", 0},
        {"AMOUNT", Number(12345.678), "12345.68", 0},
        {"AMOUNT", Number(123456.7), "********", 0},  // one wider: never cut
        {"AMOUNT", Number(-12345.67), "********", 0},
        {"AMOUNT", Logical(true), nullptr, 99},
        {"NAME", Text("Meierhof"), "Meierh", 0},
        {"NAME", Text("Li"), "Li    ", 0},
        {"NAME", Logical(false), "N     ", 0},
        {"NAME", Number(42), "      ", 0},  // width 17: only blanks fit
        {"NAME", Date(2026, 1, 2), "01/02/", 0},
    };
    for (const Store& c : cases) {
        // The null check matters here, because a std::string cannot be built from a null pointer.
        SCOPED_TRACE(std::string(c.field) + " " + (c.bytes ? c.bytes : "error"));
        // Each case gets its own table, so neither bytes nor changed flags carry over from the
        // case before.
        TableFixture t;
        ASSERT_EQ(t.table->StartAppend(), 0);
        Descriptor* d = t.F(c.field);
        ASSERT_TRUE(d);
        // Taken after StartAppend, so it shows the blank record that a refused store must leave
        // untouched, in all fields and not just the one addressed.
        std::string before = t.Record();
        int error = ErrorOf(t.fx, [&] { t.table->StoreField(t.fx.rt, d, c.value); });
        EXPECT_EQ(error, c.error);
        // Field bytes have no terminator; the length comes from the descriptor.
        std::string field(reinterpret_cast<const char*>(t.table->FieldBytes(*d)), d->length);
        if (c.bytes) {
            EXPECT_EQ(field, c.bytes);
            EXPECT_TRUE(d->status & data::kFieldChanged);
        } else {
            EXPECT_EQ(t.Record(), before) << "a refused store changes nothing";
        }
    }
}

// Shows which calls write the current record back by themselves: StartAppend and Read both do so
// before they leave it, and CancelAppend drops the pending one instead.
TEST(Table, WriteBackCancelAndRead) {
    TableFixture t;
    Runtime& rt = t.fx.rt;
    for (const char* name : {"Anna", "Bert"}) {
        // The second pass writes Anna back before it blanks the buffer for Bert, so only Bert is
        // still pending after the loop.
        ASSERT_EQ(t.table->StartAppend(), 0);
        t.table->StoreField(rt, t.F("NAME"), Text(name));
    }
    // With true, records and header reach the file at once, whereas the plain WriteBack in the
    // append test leaves the record held back.
    ASSERT_EQ(t.table->WriteBack(true), 0);
    EXPECT_EQ(ReadBytes(t.dir.Path("T.DBF"))[4], 2) << "header now";
    // Changing record 1 and moving on writes it back; a cancelled append
    // returns to the record last read.
    ASSERT_EQ(t.table->Read(1), 0);
    t.table->MarkDeleted();
    t.table->StoreField(rt, t.F("AMOUNT"), Number(7));
    // Record 1 has two unsaved changes here, the deletion mark and the amount; starting the append
    // must write both out.
    ASSERT_EQ(t.table->StartAppend(), 0);
    t.table->StoreField(rt, t.F("NAME"), Text("Carl"));
    ASSERT_EQ(t.table->CancelAppend(), 0);
    // Carl is gone without a trace: the position is 1 again, the buffer shows that record's
    // deletion mark and the count is still 2.
    EXPECT_EQ(t.table->Current(), 1u);
    EXPECT_TRUE(t.table->Deleted());
    EXPECT_EQ(t.table->RecordCount(), 2u);
    EXPECT_EQ(t.FileRecords(),
              "*Anna      7.00         "
              " Bert      0.00         ");
    // A record the file does not hold: end of file, blank buffer.
    EXPECT_EQ(t.table->Read(3), data::kErrEndOfFile);
    EXPECT_TRUE(t.table->Eof());
    EXPECT_EQ(t.Record(), "           0.00         ");
}

// Puts raw bytes straight into the buffer, past StoreField, to load contents that a store would
// not produce. An unknown logical and an overflowed number load as 0 without an error. For dates,
// digits that name no day (February 31) give 0, but a character other than a digit or blank raises
// 74.
TEST(Table, LoadDecodesFieldBytes) {
    TableFixture t;
    Runtime& rt = t.fx.rt;
    ASSERT_EQ(t.table->StartAppend(), 0);
    struct Load {
        const char* field;
        const char* bytes;
        double expected;  // number, truth or day number
        int error;
    } cases[] = {
        {"PAID", "t", 1, 0},
        {"PAID", "?", 0, 0},
        {"AMOUNT", "  -12.25", -12.25, 0},
        {"AMOUNT", "********", 0, 0},
        {"BORN", "19970909", double(DayNumber(1997, 9, 9)), 0},
        {"BORN", "        ", 0, 0},
        {"BORN", "1997 9 9", double(DayNumber(1997, 9, 9)), 0},  // blanks count as zeros
        {"BORN", "19970231", 0, 0},
        {"BORN", "1997-9-9", 0, 74},
    };
    for (const Load& c : cases) {
        SCOPED_TRACE(c.bytes);
        Descriptor* d = t.F(c.field);
        // Copies the full field width, so each text in the table must be at least that long.
        std::memcpy(t.table->FieldBytes(*d), c.bytes, d->length);
        EXPECT_EQ(ErrorOf(t.fx, [&] { t.table->LoadField(rt, d); }), c.error);
        // After a raised error there is no result to compare.
        if (c.error) continue;
        // The type decides which member of the value holds the result; all three are compared as
        // double.
        double got = d->type == kNumeric ? d->value.num
                     : d->type == kDate  ? d->value.date
                                         : d->value.i;
        EXPECT_EQ(got, c.expected);
    }
}

// A failed append (the file is open for reading only) leaves the record
// pending and the file as it was; the field text of a real table.
TEST(Table, FailedAppendLeavesRecordPending) {
    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    ExecFixture fx;
    FileSlots slots(4);
    int error = -1;
    // Read access is what makes the later write fail, and it also protects the shared fixture
    // file.
    auto table = Table::Open(slots, real + "/test.dbf", {.access = data::Access::Read}, 0, error);
    ASSERT_TRUE(table) << error;
    std::vector<uint8_t> before = ReadBytes(real + "/test.dbf");
    ASSERT_EQ(table->Read(1), 0);
    // FieldText gives the form for display, so the date appears with slashes.
    EXPECT_EQ(table->FieldText(fx.rt, *table->FindField("DATES")), "08/13/96");
    EXPECT_EQ(table->FieldText(fx.rt, *table->FindField("NOTE")), "NOTE");
    EXPECT_EQ(table->FieldText(fx.rt, *table->FindField("BOOLEAN")), "N");
    ASSERT_EQ(table->StartAppend(), 0);
    // Writing with the header forces the access to the file now; a plain WriteBack could merely
    // hold the record back.
    EXPECT_NE(table->WriteBack(true), 0);
    EXPECT_TRUE(table->AppendPending());
    EXPECT_EQ(table->RecordCount(), 3u);
    // Close has to report the failure too, or the caller would not learn that the pending record
    // was lost.
    EXPECT_NE(table->Close(), 0);
    EXPECT_EQ(ReadBytes(real + "/test.dbf"), before);
}

// Opening and closing a table that did not change leaves its bytes alone.
TEST(Table, UnchangedTableKeepsItsHeader) {
    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    ScratchDir dir;
    // The table is opened with default access here, so the test works on a copy and leaves the
    // fixture alone.
    std::filesystem::copy_file(real + "/ndx-num.dbf", dir.Path("N.DBF"));
    std::vector<uint8_t> before = ReadBytes(dir.Path("N.DBF"));
    FileSlots slots(4);
    int error = -1;
    auto table = Table::Open(slots, dir.Path("N.DBF"), {}, 0, error);
    ASSERT_TRUE(table);
    // Each read moves off the record before it. None was changed, so none may be written back and
    // the header date must stay as it is.
    for (uint32_t n = 1; n <= table->RecordCount(); ++n) ASSERT_EQ(table->Read(n), 0);
    EXPECT_EQ(table->Close(), 0);
    EXPECT_EQ(ReadBytes(dir.Path("N.DBF")), before);
}

// The append is neither written back nor committed, yet the listing has to say one record.
TEST(Table, StructureListingCountsAPendingAppend) {
    TableFixture t;
    ASSERT_EQ(t.table->StartAppend(), 0);
    data::StructureListing list = data::ListStructure(t.fx.rt, *t.table);
    // The expected date is taken from the table's own layout and not from the clock, so the test
    // holds on any day, even across midnight.
    const data::TableLayout& layout = t.table->Layout();
    std::string date =
        fmt::format("{:02}/{:02}/{:02}", layout.month, layout.day, layout.year % 100);
    // The umlauts are single bytes, as \xFC for the u umlaut, and not UTF-8 pairs. The path is the
    // one given to Create.
    EXPECT_EQ(list.heading, "\r\nStruktur f\xFCr Bestandsdatei: " + t.dir.Path("T.DBF") +
                                "\r\nAnzahl der Datens\xE4tze: 1"
                                "\r\nDatum der letzten \xC4nderung: " +
                                date + "\nFeld   Feldname  Typ            Breite   Dez");
    EXPECT_EQ(list.fieldLines, (std::vector<std::string>{
                                   "\r\n1       NAME        Character           6     0",
                                   "\r\n2       AMOUNT      Numeric             8     2",
                                   "\r\n3       BORN        Date                8     0",
                                   "\r\n4       PAID        Logical             1     0",
                               }));
    // The total is the record length: 6 + 8 + 8 + 1 for the fields and 1 for the deletion flag.
    EXPECT_EQ(list.total, "\r\n**Gesamt**                              24\n");
}

// Records appended and stored through the record layer, read by python3-dbf.
TEST(Table, AppendedRecordsReadByPythonDbf) {
    std::string out;
    // Asks the interpreter itself to import the module, since finding python3 does not tell
    // whether dbf is installed. The same absolute path runs the script below.
    if (!std::filesystem::exists("/usr/bin/python3") ||
        !RunCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", out))
        GTEST_SKIP() << "python3-dbf missing";
    TableFixture t;
    Runtime& rt = t.fx.rt;
    ASSERT_EQ(t.table->StartAppend(), 0);
    t.table->StoreField(rt, t.F("NAME"), Text("Anna"));
    t.table->StoreField(rt, t.F("AMOUNT"), Number(1234.5));
    t.table->StoreField(rt, t.F("BORN"), Date(1999, 12, 31));
    t.table->StoreField(rt, t.F("PAID"), Text("T"));
    // Starting this append writes Anna's record; Close then writes the blank one, so no WriteBack
    // is needed.
    ASSERT_EQ(t.table->StartAppend(), 0);  // a blank record
    ASSERT_EQ(t.table->Close(), 0);
    std::string script =
        "import dbf\n"
        "t = dbf.Table('" +
        t.dir.Path("T.DBF") +
        "')\n"
        "t.open()\n"
        "for r in t:\n"
        "    print(repr(r.name.rstrip()), r.amount, r.born, r.paid)\n";
    // The quoted EOF keeps the shell from expanding anything in the script.
    ASSERT_TRUE(RunCommand("/usr/bin/python3 - <<'EOF'\n" + script + "EOF\n", out)) << out;
    // The blank record checks the empty forms: AMOUNT holds a real zero, while blank date and
    // logical bytes read as None.
    EXPECT_EQ(out,
              "'Anna' 1234.5 1999-12-31 True\n"
              "'' 0.0 None None\n");
}

// Real tables with random bytes of their header changed, or cut short: each
// opens or is refused with a table error, reads whole records or reports the
// end of the file, and is left as it was.
TEST(Table, RandomlyDamagedRealTables) {
    std::string real = RealFixtures();
    if (real.empty()) GTEST_SKIP() << "no real fixtures";
    ExecFixture fx;
    ScratchDir dir;
    FileSlots slots(4);
    // A fixed seed gives the same numbers on each run. The generator is shared by all files, so
    // the damage a file gets also depends on the order in which the directory is walked.
    std::mt19937 random(20261225);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(real)) {
        std::string ext = entry.path().extension().string();
        if (ext != ".dbf" && ext != ".DBF") continue;
        std::vector<uint8_t> original = ReadBytes(entry.path().string());
        // Bytes 8 and 9 hold the header length, low byte first: 0xA1 and 0x00 give 161. The
        // minimum keeps the random positions inside the file if that length exceeds it.
        size_t header = std::min(original.size(), size_t(original[8] | original[9] << 8));
        for (int round = 0; round < 60; ++round) {
            std::vector<uint8_t> image = original;
            // Rounds 9, 19 and so on up to 59 cut the file, six of sixty. The new length lies
            // between 0 and one less than the old, so even an empty file can occur.
            if (round % 10 == 9) {
                image.resize(random() % image.size());
            } else {
                // Changes one to four header bytes. A position may come up twice or receive its
                // old value, so an image may still equal the original.
                for (int k = 0, n = 1 + int(random() % 4); k < n; ++k)
                    image[random() % header] = uint8_t(random());
            }
            // A new file each round: rewriting one in place makes the file
            // system flush it at every close.
            std::string name = dir.Path("D" + std::to_string(round) + ".DBF");
            WriteBytes(name, image);
            SCOPED_TRACE(entry.path().string() + " round " + std::to_string(round));
            int error = -1;
            auto table = Table::Open(slots, name, {}, 0, error);
            if (!table) {
                std::filesystem::remove(name);
                EXPECT_TRUE(error == 39 || error == 42 || error == 130) << error;
                continue;
            }
            // Goes one past the count the table reports, to reach the end as well. Within the
            // count each read must succeed, whatever the damaged header claimed.
            for (uint32_t n = 1; n <= table->RecordCount() + 1; ++n) {
                int e = table->Read(n);
                ASSERT_TRUE(e == 0 || (e == 39 && n > table->RecordCount())) << n << ": " << e;
                if (e) break;
                if (n > 3) continue;  // field decoding: the first records suffice
                for (Descriptor& d : table->Fields()) {
                    // Memo and picture contents live outside the record, and no memo files are
                    // passed to Open here.
                    if (d.type == kMemo || d.type == kPicture) continue;
                    int raised = ErrorOf(fx, [&] { table->LoadField(fx.rt, &d); });
                    // Damaged field descriptors can lay a date over any bytes, so 74 is acceptable
                    // for dates; the other types must decode whatever they find.
                    EXPECT_TRUE(raised == 0 || (raised == 74 && d.type == kDate)) << raised;
                    // The text itself is not checked, only that forming it from such bytes does
                    // not throw.
                    table->FieldText(fx.rt, d);
                }
            }
            EXPECT_EQ(table->Close(), 0);
            // Reading and closing must not repair the header: the damaged bytes have to be there
            // unchanged.
            EXPECT_EQ(ReadBytes(name), image);
            std::filesystem::remove(name);
        }
    }
}

}  // namespace
}  // namespace vel::test
