// The work areas: the record pointer at the file boundaries, filters,
// relations and the indexes of an area, run from velc-compiled programs
// over small tables made here.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/bulk_statements.h"
#include "data/ndx.h"
#include "data/page_file.h"
#include "data/table.h"
#include "data/work_areas.h"
#include "exec/value.h"
#include "platform/lock.h"
#include "tests/unit/data_support.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

using data::Table;

// A runtime with the work areas over the fixture's directory, and the
// tables T1 (five records NR 1..5, NAME "A".."E") and T2 (NR 5, 2, 9).
class AreasFixture : public ExecFixture {
  public:
    // Makes the areas the runtime's data source and this directory its default, so a program can
    // write USE t1 without a path. The area statements and routines are registered here too.
    // APPEND BLANK comes with RegisterBulkStatements, which tests that need it call themselves.
    AreasFixture() {
        rt.data = &areas;
        rt.defaultDirectory = dir.string() + "/";
        data::RegisterAreaStatements(rt.statements);
        rt.builtins.Register(data::AreaRoutines());
        MakeTable("T1.DBF", {{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "E"}});
        MakeTable("T2.DBF", {{5, "x"}, {2, "y"}, {9, "z"}});
        MakeTable("T3.DBF", {{5, "x"}, {2, "y"}, {9, "z"}});
        MakeTable("T0.DBF", {});
    }
    // The members areas and slots are destroyed before the base class that holds rt, so rt.data
    // must point away from areas first or it would dangle. Each Close has its own try: an
    // exception leaving a destructor ends the process, and one area that fails must not keep the
    // others open.
    ~AreasFixture() {
        rt.data = &rt.noTables;
        for (int i = 0; i < data::kAreaCount; ++i) try {
                areas.Close(rt, i);
            } catch (...) {
            }
    }

    // An ASSERT here returns only from this function, so the caller goes on after a failure. A
    // record takes 1 + 3 + 4 = 8 bytes: deletion flag, NR and NAME. The byte offsets in the lock
    // tests rest on these widths.
    void MakeTable(const std::string& name, const std::vector<std::pair<int, const char*>>& rows) {
        int error = 0;
        std::unique_ptr<Table> t = Table::Create(
            slots, (dir / name).string(), {Field("NR", 'N', 3), Field("NAME", 'C', 4)}, 0, error);
        ASSERT_TRUE(t) << error;
        for (const auto& [nr, text] : rows) {
            // There is no explicit write of the record: the next StartAppend writes the pending
            // one, and Close writes the last.
            ASSERT_EQ(t->StartAppend(), 0);
            t->StoreField(rt, t->FindField("NR"), Number(nr));
            t->StoreField(rt, t->FindField("NAME"), Text(text));
        }
        ASSERT_EQ(t->Close(), 0);
    }

    // A character index of the key, with these keys of records 1, 2, ...
    void MakeIndex(const std::string& name, const char* key, int length,
                   const std::vector<std::string>& keys) {
        // The key expression is only stored, never evaluated here. The caller must list the keys
        // that the expression would give for records 1, 2 and so on, or the index will not match
        // its table.
        int error = 0;
        auto file = data::SlotPageFile::Create(slots, (dir / name).string(), &error);
        ASSERT_TRUE(file) << error;
        data::NdxLayout layout;
        layout.keyLength = length;
        layout.expression = key;
        // The empty index is written through the file before the file is moved into NdxIndex;
        // after the move this pointer is null.
        data::CreateNdx(rt, *file, layout);
        data::NdxIndex index(rt, std::move(file));
        for (size_t i = 0; i < keys.size(); ++i)
            index.Insert(data::CharacterKey(keys[i], length), uint32_t(i + 1));
    }

    // The slots are declared before the areas because the areas are built on them and must be
    // destroyed first.
    data::FileSlots slots{20};
    data::WorkAreas areas{slots, nullptr};
};

struct Case {
    const char* what;
    std::string source;
    std::string said;
    // With an error expected, said still holds what the program put out before the statement that
    // raised.
    int error = 0;
};

// Each case gets a fixture of its own, so open tables, changed records and locks do not reach the
// next case. The setup runs after the standard tables exist and before the program. EXPECT lets
// the remaining cases run after a failure.
void RunCases(std::initializer_list<Case> cases,
              const std::function<void(AreasFixture&)>& setup = {}) {
    for (const Case& c : cases) {
        AreasFixture f;
        if (setup) setup(f);
        EXPECT_EQ(f.RunSource(c.source), c.error) << c.what;
        EXPECT_EQ(f.Said(), c.said) << c.what;
    }
}

// With five records the positions outside the table are 0 and 6. SKIP may come to rest on either,
// but GO refuses both as record numbers. The empty table is the exception to count + 1: it reports
// record 0, with BOF and EOF true together, before and after the moves.
TEST(WorkAreas, TheRecordPointerAtTheFileBoundaries) {
    RunCases({
        {"SKIP -1 on record 1: beginning of file, record 0, blank buffer",
         "USE t1\nSKIP -1\n?? RECNO(), BOF(), EOF(), name = '    '\nSKIP\n?? RECNO()",
         "8:0|6:.T.|6:.F.|6:.T.|8:1"},
        {"the step after the beginning goes to the first record the filter passes",
         "USE t1\nSET FILTER TO nr > 2\nGO TOP\nSKIP -1\n?? RECNO(), BOF()\nSKIP\n?? RECNO()",
         "8:0|6:.T.|8:3"},
        {"SKIP past the last record: end of file at count + 1, then SKIP -1 is the last",
         "USE t1\nGO BOTTOM\nSKIP\n?? RECNO(), EOF(), BOF()\nSKIP\n?? RECNO()\nSKIP -1\n"
         "?? RECNO()",
         "8:6|6:.T.|6:.F.|8:6|8:5"},
        {"SKIP n stops at the first step that fails",
         "USE t1\nSKIP 10\n?? RECNO(), EOF()\nSKIP -10\n?? RECNO(), BOF()", "8:6|6:.T.|8:0|6:.T."},
        {"an empty table: both boundaries at record 0",
         "USE t0\n?? RECNO(), BOF(), EOF()\nGO BOTTOM\nSKIP\nSKIP -1\n?? RECNO(), BOF(), EOF()",
         "8:0|6:.T.|6:.T.|8:0|6:.T.|6:.T."},
        {"GO 0 is refused with 79", "USE t1\nGO 0", "", 79},
        {"GO count + 1 is refused with 79", "USE t1\nGO 6", "", 79},
        {"a store at the end of file is 39", "USE t1\nGO BOTTOM\nSKIP\nnr = 3", "", 39},
        {"a statement on an area without a table is 11", "SKIP", "", 11},
        {"SELECT M is refused with 10", "SELECT M", "", 10},
        {"SELECT of an alias no area has is 53", "SELECT kunden", "", 53},
    });
}

// Deleted records under SET DELETED ON behave like records a filter rejects: USE, SKIP and GO
// BOTTOM all pass over them, in both directions.
TEST(WorkAreas, DeletedRecordsAndFilters) {
    // Records are marked deleted through the record layer before the run.
    for (bool allDeleted : {false, true}) {
        AreasFixture f;
        {
            int error = 0;
            data::OpenOptions o;
            auto t = Table::Open(f.slots, (f.dir / "T1.DBF").string(), o, 0, error);
            ASSERT_TRUE(t);
            // In the mixed run records 2 and 4 are marked, which leaves 1, 3 and 5. In the other
            // run none is left to land on.
            for (uint32_t n = 1; n <= 5; ++n) {
                ASSERT_EQ(t->Read(n), 0);
                if (allDeleted || n % 2 == 0) t->MarkDeleted();
                ASSERT_EQ(t->WriteBack(), 0);
            }
            ASSERT_EQ(t->Close(), 0);
        }
        // Mixed run: USE lands on 1, SKIP goes to 3, GO BOTTOM to 5 and SKIP -1 back to 3. With
        // all deleted, USE already ends at 5 + 1 = 6 and SKIP stays there.
        EXPECT_EQ(f.RunSource("SET DELETED ON\nUSE t1\n?? RECNO(), EOF()\nSKIP\n?? RECNO()\n"
                              "GO BOTTOM\n?? RECNO()\nSKIP -1\n?? RECNO()"),
                  0);
        // All deleted: the step back from the bottom ends at the beginning.
        EXPECT_EQ(f.Said(), allDeleted ? "8:6|6:.T.|8:6|8:0|8:0" : "8:1|6:.F.|8:3|8:5|8:3")
            << allDeleted;
    }
    // SET FILTER moves to the first record that passes, here 4 for nr > 3. GO 2 then lands on a
    // record the filter rejects, and the next SKIP tests again and returns to 4.
    RunCases({
        {"a filter that gives no logical value is 5", "USE t1\nSET FILTER TO nr", "", 5},
        {"GO n does not test the filter",
         "USE t1\nSET FILTER TO nr > 3\n?? RECNO()\nGO 2\n?? RECNO(), nr\nSKIP\n?? RECNO()",
         "8:4|8:2|8:2|8:4"},
        {"a filter no record passes: end of file",
         "USE t1\nSET FILTER TO nr > 9\n?? RECNO(), EOF()", "8:6|6:.T."},
    });
}

// An expression that raises deep in a chain of relations must not leave the runtime in the area it
// was evaluated in, nor leave areas marked as still following a relation.
TEST(WorkAreas, ARelationThatRaisesLeavesTheAreasAsTheyWere) {
    AreasFixture f;
    // B's relation reads a[3], which the array lacks, when A's relation
    // takes B to its record 3: B's expression raises while B is current.
    const std::string setup =
        "DECLARE a[2]\na[1] = 1\na[2] = 2\nUSE t1\nSELECT 2\nUSE t2\nSELECT 3\nUSE t3\n"
        "SELECT 2\nSET RELATION TO a[RECNO()] INTO C\nSELECT 1\n"
        "SET RELATION TO RECNO() INTO B\n";
    // The setup itself succeeds because it runs on record 1, where a[1] exists. GO 3 takes B to
    // its record 3, and only then is a[3] asked for.
    EXPECT_EQ(f.RunSource(setup + "GO 3"), 131);
    // Areas count from 0 here, so this is the area SELECT 1 chose. Evaluating B's relation made
    // area 1 current, and that has to be undone while the error unwinds.
    EXPECT_EQ(f.rt.reg.currentArea, 0);
    for (int area : {0, 1, 2}) EXPECT_FALSE(f.areas.Find(area)->relating) << area;
    // The areas still move, and follow each other.
    f.output.clear();
    // The array is still there from the first program, so B on record 2 reads a[2] = 2 and sends C
    // to record 2. An area left marked as relating would not have followed.
    EXPECT_EQ(f.RunSource("GO 2\n?? RECNO(), RECNO(2), RECNO(3)"), 0);
    EXPECT_EQ(f.Said(), "8:2|8:2|8:2");
}

// The value of the expression picks the way: a number is taken as a record number in the child, a
// text is sought in the child's index. With nr = 4 the child T2, which has three records, goes to
// its end, where b->nr reads as 0.
TEST(WorkAreas, Relations) {
    // Leaves T1 in area 1, T2 in B and T3 in C, each on record 1, with area 1 selected. A child
    // that has not moved therefore answers RECNO 1.
    const std::string open = "USE t1\nSELECT 2\nUSE t2\nSELECT 3\nUSE t3\nSELECT 1\n";
    RunCases({
        {"by record number: the child follows, and goes to its end past its records",
         open + "SET RELATION TO nr INTO B\n?? b->name\nSKIP\n?? b->name\nGO 4\n?? b->nr, EOF(2)",
         "9:x   |9:y   |8:0|6:.T."},
        {"by seeking, on a child without index: the child stays, the later relations too",
         open + "SET RELATION TO name INTO B\nSET RELATION TO nr INTO C ADDITIVE\nGO 2\n"
                "?? RECNO(2), RECNO(3)",
         "8:1|8:1"},
        {"SET RELATION without ADDITIVE replaces the relations",
         open + "SET RELATION TO name INTO B\nSET RELATION TO nr INTO C\nGO 2\n?? RECNO(3)", "8:2"},
        {"a relation that leads back into its parent stops there",
         open + "SET RELATION TO RECNO() INTO B\nSELECT 2\nSET RELATION TO RECNO() INTO A\n"
                "SELECT 1\nGO 3\n?? RECNO(1), RECNO(2)",
         "8:3|8:3"},
        {"the children go to the boundaries with the parent",
         open + "SET RELATION TO RECNO() INTO B\nSKIP -1\n?? BOF(2), RECNO(2)\nGO BOTTOM\nSKIP\n"
                "?? EOF(2)",
         "6:.T.|8:0|6:.T."},
        {"INTO the memory variables' area is 53", open + "SET RELATION TO nr INTO M", "", 53},
        {"INTO the area itself is 94", open + "SET RELATION TO nr INTO A", "", 94},
        {"INTO an area without a table is 11", open + "SET RELATION TO nr INTO D", "", 11},
        {"an expression neither number nor text is 100", open + "SET RELATION TO nr > 1 INTO B", "",
         100},
    });
}

TEST(WorkAreas, RelationsBySeeking) {
    AreasFixture f;
    // The keys stand in record order, not sorted: T2 holds NR 5, 2 and 9 in records 1 to 3.
    f.MakeIndex("T2NR.NDX", "STR(NR, 3)", 4, {"  5", "  2", "  9"});
    // GO 2 seeks "  2" and finds T2's record 2; GO 5 seeks "  5" and finds record 1. The key "  1"
    // is missing, and although SOFTSEEK is on, the relation does not stop at the next key "  2": B
    // goes to its end, 3 + 1 = 4.
    EXPECT_EQ(f.RunSource("USE t1\nSELECT 2\nUSE t2 INDEX t2nr\nSELECT 1\n"
                          "SET RELATION TO STR(nr, 3) INTO B\nGO 2\n?? b->nr\nGO 5\n?? b->nr\n"
                          "SET SOFTSEEK ON\nGO 1\n?? EOF(2), RECNO(2)"),
              0);
    EXPECT_EQ(f.Said(), "8:2|8:5|6:.T.|8:4");
}

TEST(WorkAreas, UsingTheSameTableAgainResetsTheArea) {
    AreasFixture f;
    f.MakeIndex("T1NAME.NDX", "NAME", 4, {"A", "B", "C", "D", "E"});
    // The first line shows index 1, record 3 as the first with nr > 2, and B following to 3. After
    // the second USE the order is 0 and record 1 is current, which the old filter would reject.
    // SKIP then reaches 2 while B stays on 3, so the relation is gone as well.
    EXPECT_EQ(f.RunSource("SELECT 2\nUSE t2\nSELECT 1\nUSE t1 INDEX t1name\n"
                          "SET FILTER TO nr > 2\nSET RELATION TO RECNO() INTO B\n"
                          "?? INDEXORD(), RECNO(), RECNO(2)\nUSE t1\n?? INDEXORD(), RECNO()\n"
                          "SKIP\n?? RECNO(), RECNO(2)"),
              0);
    EXPECT_EQ(f.Said(), "5:1|8:3|8:3|5:0|8:1|8:2|8:3");
}

TEST(WorkAreas, AKeyedFilterEndsAtTheFirstRecordThatFails) {
    AreasFixture f;
    f.MakeIndex("T1NAME.NDX", "NAME", 4, {"A", "B", "C", "D", "E"});
    // D would pass, but the movement ends at C; as a plain filter it reaches D.
    EXPECT_EQ(f.RunSource("USE t1 INDEX t1name\n"
                          "SET FILTER TO name = 'B' .OR. name = 'D' KEY 'B'\n?? RECNO()\n"
                          "SKIP\n?? EOF(), RECNO()\n"
                          "SET FILTER TO name = 'B' .OR. name = 'D'\nSKIP\n?? RECNO()"),
              0);
    EXPECT_EQ(f.Said(), "8:2|6:.T.|8:6|8:4");
}

TEST(WorkAreas, IndexesFollowAppendsAndChangedKeys) {
    AreasFixture f;
    f.MakeIndex("T1NAME.NDX", "NAME", 4, {"A", "B", "C", "D", "E"});
    f.MakeIndex("T1NR.NDX", "STR(NR, 3)", 4, {"  1", "  2", "  3", "  4", "  5"});
    // A changed key field moves the record in every open index.
    EXPECT_EQ(f.RunSource("USE t1 INDEX t1name, t1nr\nGO 2\nname = 'Z'\nnr = 7\nGO TOP\n"
                          "?? name\nGO BOTTOM\n?? name\nSET ORDER TO 2\n?? INDEXORD()\n"
                          "GO BOTTOM\n?? nr\nSEEK '  7'\n?? FOUND(), RECNO()\nSEEK '  2'\n"
                          "?? FOUND(), EOF()"),
              0);
    EXPECT_EQ(f.Said(), "9:A   |9:Z   |5:2|8:7|6:.T.|8:2|6:.F.|6:.T.");
    // An appended record gets its keys when it is written back.
    data::WorkArea& a = f.areas.Open(f.rt, 0);
    // The append is made at the record layer, since this test does not register the bulk
    // statements.
    ASSERT_EQ(a.table->StartAppend(), 0);
    a.table->StoreField(f.rt, a.table->FindField("NR"), Number(0));
    a.table->StoreField(f.rt, a.table->FindField("NAME"), Text("AA"));
    // The write goes through the areas and not through the table alone, so that the area's open
    // indexes get their keys along with the record.
    f.areas.WriteBack(f.rt, a);
    f.output.clear();
    // USE opens the files afresh, so the keys are read from the index files. By name, AA follows
    // A, and one SKIP from the top reaches it. SET ORDER changes the index but keeps the record,
    // whose nr is 0.
    EXPECT_EQ(f.RunSource("USE t1 INDEX t1name, t1nr\nSKIP\n?? name\nSET ORDER TO 2\n?? nr"), 0);
    EXPECT_EQ(f.Said(), "9:AA  |8:0");
}

TEST(WorkAreas, CommitWritesTheRecordAndUnpendDropsANewOne) {
    AreasFixture f;
    // The file is read from outside while the table is still open, so the bytes show what COMMIT
    // itself put there.
    ASSERT_EQ(f.RunSource("USE t1\nGO 2\nname = 'Q'\nCOMMIT"), 0);
    // Header 97 bytes, records of 8: record 2's name starts at 97 + 8 + 4.
    std::vector<uint8_t> bytes = ReadBytes((f.dir / "T1.DBF").string());
    EXPECT_EQ(std::string(bytes.begin() + 109, bytes.begin() + 113), "Q   ");
    data::WorkArea& a = f.areas.Open(f.rt, 0);
    ASSERT_EQ(a.table->StartAppend(), 0);
    // UNPEND returns to the record that was current before the append: record 2, with the count at
    // 5 and the name written earlier.
    ASSERT_EQ(f.RunSource("UNPEND\n?? RECNO(), RECCOUNT(), name"), 0);
    EXPECT_EQ(f.Said(), "8:2|8:5|9:Q   ");
    // An appended record, held back until then, is written with the header's count.
    ASSERT_EQ(a.table->StartAppend(), 0);
    ASSERT_EQ(f.RunSource("name = 'N'\nCOMMIT"), 0);
    bytes = ReadBytes((f.dir / "T1.DBF").string());
    // Six records after the header make 97 + 48 = 145 bytes, with no end-of-file byte behind them.
    // The last four bytes are therefore the new record's NAME.
    ASSERT_EQ(bytes.size(), 97u + 6 * 8);
    EXPECT_EQ(bytes[4], 6);
    EXPECT_EQ(std::string(bytes.end() - 4, bytes.end()), "N   ");
}

TEST(WorkAreas, TheAliasListAndWhereBrowseShowsTheRecord) {
    AreasFixture f;
    // The key is 10 - NR, so ascending keys run through the records backwards: "  5" is record 5
    // and "  9" is record 1.
    f.MakeIndex("T1DOWN.NDX", "STR(10 - NR, 3)", 4, {"  9", "  8", "  7", "  6", "  5"});
    ASSERT_EQ(f.RunSource("USE t1 ALIAS eins\nSELECT 3\nUSE t2\nSELECT 1\nGO 4"), 0);
    // Aliases are listed in upper case and in area order, separated by a tab. Area 2 has no table
    // and leaves no gap; T2 was opened without an ALIAS and takes its file's name.
    EXPECT_EQ(f.areas.AliasList(), "EINS\tT2");
    data::WorkArea& a = f.areas.Open(f.rt, 0);
    EXPECT_EQ(f.areas.BrowsePosition(f.rt, a), 4);
    // With a filter: the records that pass it up to this one (2 and 4).
    ASSERT_EQ(f.RunSource("SET FILTER TO nr % 2 = 0\nGO 4"), 0);
    // Finding the position means counting other records, yet the area has to be on record 4 again
    // afterwards, as the next check shows.
    EXPECT_EQ(f.areas.BrowsePosition(f.rt, a), 2);
    EXPECT_EQ(a.table->Current(), 4u);
    // With an index: the keys up to the record's own (records 5 4 3 2 1: 4 is the second).
    ASSERT_EQ(f.RunSource("SET FILTER TO\nSET INDEX TO t1down\nGO 4"), 0);
    EXPECT_EQ(f.areas.BrowsePosition(f.rt, a), 2);
    EXPECT_EQ(a.table->Current(), 4u);
    // At the end of file there is no record to show, and the position is -1.
    ASSERT_EQ(f.RunSource("GO BOTTOM\nSKIP"), 0);
    EXPECT_EQ(f.areas.BrowsePosition(f.rt, a), -1);
}

// The array functions fill what fits and return how many elements they set; the rest stay .F., the
// value they were declared with. AFIELDS into n[1] gives 1 although T1 has two fields, and the
// name comes padded to ten characters. AGETFIELDS counts areas from 0, so its area 1 is the one
// SELECT 2 chose, while RECNO(2) names that same area by 2.
TEST(WorkAreas, FieldsIntoArraysLocksAndTheNetworkState) {
    RunCases(
        {
            {"AFIELDS fills as far as the names array reaches",
             "USE t1\nDECLARE n[1], t[5], w[5], d[5]\n"
             "?? AFIELDS(@n, @t, @w, @d), n[1], LEN(n[1]), t[1], w[1], d[1], t[2]",
             "5:1|9:NR        |5:10|9:N|8:3.00|8:0.00|6:.F."},
            {"AFIELDS with the names alone, an array longer than the fields",
             "USE t1\nDECLARE n[4]\n?? AFIELDS(@n), TRIM(n[2]), n[3]", "5:2|9:NAME|6:.F."},
            {"AFIELDS and AGETFIELDS take an array's name alone as @name; an element is no "
             "array (132)",
             "USE t1\nDECLARE n[4], t[4], v[2]\nGO 2\n"
             "?? AFIELDS(n, t), TRIM(n[2]), t[1], AGETFIELDS(v), v[2]\n?? AFIELDS(n, t[1])",
             "5:2|9:NAME|9:N|5:2|9:B   ", 132},
            {"AFIELDS without a table", "DECLARE n[2]\n?? AFIELDS(@n)", "", 11},
            {"AGETFIELDS copies the current record",
             "USE t1\nGO 3\nDECLARE v[3]\n?? AGETFIELDS(@v), v[1], v[2], v[3]",
             "5:2|8:3.00|9:C   |6:.F."},
            {"AGETFIELDS of another area by its index",
             "USE t1\nSELECT 2\nUSE t2\nSELECT 1\nDECLARE v[1]\n?? AGETFIELDS(@v, 1), v[1]",
             "5:1|8:5.00"},
            {"AGETFIELDS with an area outside 0 to 25",
             "USE t1\nDECLARE v[2]\n?? AGETFIELDS(@v, 26)", "", 104},
            {"AGETFIELDS of no array", "USE t1\nv = 1\n?? AGETFIELDS(@v)", "", 132},
            {"AGETFIELDS without a table", "DECLARE v[2]\n?? AGETFIELDS(@v)", "", 11},
            {"locks on an unshared table succeed; NETERR says it is not shared",
             "USE t1\n?? RLOCK(), LOCK(), FLOCK(), RELOCK(), RELOCK(0, 1, 30), NETERR()",
             "6:.T.|6:.T.|6:.T.|6:.T.|6:.T.|6:.T."},
            {"without a table the record lock and NETERR still answer",
             "?? RLOCK(), NETERR(), RELOCK()", "6:.T.|6:.T.|6:.T."},
            {"FLOCK without a table", "?? FLOCK()", "", 11},
            {"LUPDATE is a date, blank without a table",
             "?? LUPDATE() = CTOD(''), EMPTY(LUPDATE())", "6:.T.|6:.T."},
            {"SEEK() with the value alone searches the statement area",
             "USE t1 INDEX t1name\n?? SEEK('C'), RECNO(), SEEK('C', 2)", "6:.T.|8:3|6:.F."},
        },
        [](AreasFixture& f) {
            f.MakeIndex("T1NAME.NDX", "NAME", 4, {"A", "B", "C", "D", "E"});
        });
}

// A key is checked against the table's fields when the index is opened, so USE and SET INDEX both
// stop with 64 before any record is sought.
TEST(WorkAreas, AnIndexWhoseKeyNamesAFieldTheTableLacks) {
    RunCases(
        {
            {"USE ... INDEX", "USE t1 INDEX t1city", "", 64},
            {"SET INDEX TO", "USE t1\nSET INDEX TO t1name, t1city", "", 64},
            {"a key calling functions on fields and naming another area's field",
             "USE t2\nSELECT 2\nUSE t1 INDEX t1up\n?? INDEXKEY(1)", "9:UPPER(NAME)+B->NAME"},
        },
        [](AreasFixture& f) {
            f.MakeIndex("T1NAME.NDX", "NAME", 4, {"A", "B", "C", "D", "E"});
            // T1 has no field CITY. The file can be made all the same, because MakeIndex stores
            // the expression as text.
            f.MakeIndex("T1CITY.NDX", "CITY", 4, {"A", "B", "C", "D", "E"});
            f.MakeIndex("T1UP.NDX", "UPPER(NAME)+B->NAME", 8, {"A", "B", "C", "D", "E"});
        });
}

TEST(WorkAreas, TheStructureListing) {
    AreasFixture f;
    ASSERT_EQ(f.RunSource("USE t1\nLIST STRUCTURE"), 0);
    // The \xE4 is one byte, the a-umlaut of the single-byte Windows character set. The letter t
    // after it is no hexadecimal digit, so the escape ends there.
    EXPECT_NE(f.host.console.find("\r\nAnzahl der Datens\xE4tze: 5"), std::string::npos);
    EXPECT_NE(f.host.console.find("\r\n2       NAME        Character           4     0"),
              std::string::npos)
        << f.host.console;
    // The total is 8, not 3 + 4 = 7, because the deletion flag counts as a byte of the record.
    EXPECT_NE(f.host.console.find("**Gesamt**                               8\n"),
              std::string::npos);
    EXPECT_EQ(f.RunSource("DISPLAY STRUCTURE TO PRINT"), 44);
    EXPECT_EQ(f.RunSource("SELECT 2\nDISPLAY STRUCTURE"), 11);
}

}  // namespace
// Locks. Another station is another open of the same file: open-file-
// description locks exclude each other within one process as between two.
struct OtherStation {
    // Slots of its own give this station its own open of the file. Sharing the fixture's open
    // would make both sides one lock owner, and nothing would conflict.
    data::FileSlots slots{4};
    int slot = -1;
    explicit OtherStation(const std::filesystem::path& file) {
        slot = slots.Open(file.string(), data::Access::ReadWrite, data::kSlotShared);
    }
    // Tries once and does not wait; false means someone else holds part of the range.
    bool Lock(uint64_t offset, uint64_t length) {
        return platform::TryLockRange(slots.Handle(slot), offset, length) ==
               platform::LockAnswer::Granted;
    }
};

// T1: header 32 + 2 x 32 + 1 = 97 bytes, records of 8.
constexpr uint64_t kT1Header = 97, kT1Record = 8;

// Turns the fixture into a numbered station on a network. It must run before the program opens a
// table, and tests that leave it out get the behaviour without locks between stations.
void OnStation(AreasFixture& f) {
    f.rt.network.number = 3;
    f.rt.network.shareDirectory = f.dir.string() + "/";
    f.rt.sets.Set(setopt::Autolock, 1);
}

// With nobody to exclude, FLOCK is granted even after RLOCK in the same program. On a station the
// same pair on a shared table gives .F. for FLOCK.
TEST(Locking, WithoutAStationEveryLockIsGrantedAtOnce) {
    RunCases({
        {"RLOCK and FLOCK are .T., the table is not shared, SLOCK is .F.",
         "USE t1\n?? RLOCK(), LOCK(), FLOCK(), NETERR(), SLOCK('x')\nUNLOCK\nUNLOCK ALL",
         "6:.T.|6:.T.|6:.T.|6:.T.|6:.F."},
        {"the station's texts", "?? '[' + STATION() + ']', '[' + USERNAME() + ']'",
         "9:[]|9:[          ]"},
        {"RLOCK without a table is .T., FLOCK is 11", "?? RLOCK()\n?? FLOCK()", "6:.T.", 11},
    });
}

// Twenty explicit locks fit at once. The last case takes twenty, gives them back and takes twenty
// again: a level left behind by UNLOCK ALL would make the second loop fail with 162.
TEST(Locking, TablesOfAStation) {
    RunCases(
        {
            {"SET EXCLUSIVE is on by default: the table is not shared",
             "USE t1\n?? NETERR(), RLOCK(), FLOCK()", "6:.T.|6:.T.|6:.T."},
            {"USE ... EXCLUSIVE is not shared either",
             "SET EXCLUSIVE OFF\nUSE t1 EXCLUSIVE\n?? NETERR()", "6:.T."},
            {"a shared table; FLOCK is .F. while a record lock of this station overlaps",
             "SET EXCLUSIVE OFF\nUSE t1\n?? NETERR(), RLOCK(), RLOCK(), FLOCK()",
             "6:.F.|6:.T.|6:.T.|6:.F."},
            {"UNLOCK releases the highest level, then FLOCK is granted and covers RLOCK",
             "SET EXCLUSIVE OFF\nUSE t1\n?? RLOCK()\nUNLOCK\n?? FLOCK(), FLOCK()\nGO 3\n"
             "?? RLOCK()\nnr = 7\nUNLOCK ALL\n?? nr",
             "6:.T.|6:.T.|6:.T.|6:.T.|8:7"},
            {"SLOCK takes a name once for the run", "?? SLOCK('kasse'), SLOCK('KASSE')",
             "6:.T.|6:.T."},
            {"a 21st explicit lock is 162",
             "SET EXCLUSIVE OFF\nUSE t25\nFOR i = 1 TO 21\n  GO i\n  x = RLOCK()\nNEXT", "", 162},
            {"UNLOCK ALL gives every level back",
             "SET EXCLUSIVE OFF\nUSE t25\nFOR i = 1 TO 20\n  GO i\n  x = RLOCK()\nNEXT\n"
             "UNLOCK ALL\nFOR i = 1 TO 20\n  GO i\n  x = RLOCK()\nNEXT\n?? x",
             "6:.T."},
        },
        [](AreasFixture& f) {
            OnStation(f);
            std::vector<std::pair<int, const char*>> rows;
            // More than twenty records are needed so that the loops can lock a different record
            // each time and reach a 21st.
            for (int i = 1; i <= 25; ++i) rows.push_back({i, "x"});
            f.MakeTable("T25.DBF", rows);
        });
}

TEST(Locking, AnotherStationsLocks) {
    struct LockCase {
        const char* what;
        // A byte range of the file. Record n starts at 97 + (n - 1) x 8, so record 2 is 8 bytes
        // from 105. Ranges from offset 0 stand for an append or, at full length, for the whole
        // file.
        uint64_t offset, length;  // what the other station holds
        std::string source, said;
        int error = 0;
    };
    // The case with offset 12 and length 1 tells the two append ranges apart. With automatic
    // locking the append takes 0..8, misses byte 12 and brings the count to 6. Without it the
    // range 0..20 covers byte 12, so the next append times out with 30.
    const LockCase cases[] = {
        {"its record lock: RLOCK of that record is .F. after the tries, others are .T.",
         kT1Header + kT1Record, kT1Record,
         "x = RETRYCNT(0)\nSET EXCLUSIVE OFF\nUSE t1\nGO 2\n?? RLOCK()\nGO 3\n?? RLOCK()",
         "6:.F.|6:.T."},
        {"its record lock: FLOCK is .F.", kT1Header + kT1Record, kT1Record,
         "SET EXCLUSIVE OFF\nUSE t1\n?? FLOCK()", "6:.F."},
        {"its record lock: writing that record under automatic locking times out (30)",
         kT1Header + kT1Record, kT1Record, "SET EXCLUSIVE OFF\nUSE t1\nGO 2\nnr = 9\nGO 1", "", 30},
        {"its file lock: an append times out (30) and the table keeps its count", 0, 0xFFFFFFFF,
         "SET EXCLUSIVE OFF\nUSE t1\nAPPEND BLANK\nnr = 6\nGO TOP", "", 30},
        {"its append range: the same", 0, kT1Record,
         "SET EXCLUSIVE OFF\nUSE t1\nAPPEND BLANK\nGO TOP", "", 30},
        {"without automatic locking a write takes no record lock", kT1Header + kT1Record, kT1Record,
         "SET AUTOLOCK OFF\nSET EXCLUSIVE OFF\nUSE t1\nGO 2\nnr = 9\nGO 1\nGO 2\n?? nr", "8:9"},
        {"an append locks 0..record length with automatic locking, 0..20 without", 12, 1,
         "SET EXCLUSIVE OFF\nUSE t1\nAPPEND BLANK\nGO TOP\n?? RECCOUNT()\nSET AUTOLOCK OFF\n"
         "APPEND BLANK\nGO TOP",
         "8:6", 30},
        {"RELOCK is .F. when a record is held elsewhere", kT1Header + kT1Record, kT1Record,
         "x = RETRYCNT(0)\nSET EXCLUSIVE OFF\nUSE t1\nGO 1\n?? RLOCK(), RELOCK()\nGO 2\n?? "
         "RELOCK()",
         "6:.T.|6:.T.|6:.F."},
        {"a lock elsewhere in the file does not stop a write", kT1Header + 4 * kT1Record, kT1Record,
         "SET EXCLUSIVE OFF\nUSE t1\nGO 2\nnr = 9\nGO 1\nGO 2\n?? nr", "8:9"},
    };
    for (const LockCase& c : cases) {
        AreasFixture f;
        OnStation(f);
        data::RegisterBulkStatements(f.rt.statements);
        OtherStation other(f.dir / "T1.DBF");
        // The lock is in place before the program starts, so its first attempt already meets it.
        ASSERT_TRUE(other.Lock(c.offset, c.length)) << c.what;
        EXPECT_EQ(f.RunSource(c.source), c.error) << c.what;
        EXPECT_EQ(f.Said(), c.said) << c.what;
    }
}

// Of the four pairs only shared with shared may open the table together; the other three give 29.
// The plain USE counts as exclusive, since SET EXCLUSIVE is on by default.
TEST(Locking, AnExclusiveUseAndAnyOtherUseExcludeEachOther) {
    for (bool otherShared : {false, true})
        for (const char* source : {"USE t1", "SET EXCLUSIVE OFF\nUSE t1"}) {
            AreasFixture f;
            OnStation(f);
            OtherStation other(f.dir / "T1.DBF");
            // The second argument asks for exclusive use, hence the negation.
            ASSERT_TRUE(platform::TakeShareMode(other.slots.Handle(other.slot), !otherShared));
            bool bothShared = otherShared && std::string(source).find("OFF") != std::string::npos;
            EXPECT_EQ(f.RunSource(source), bothShared ? 0 : 29) << source << otherShared;
        }
}

TEST(Locking, AReplaceOfAnAppendStaysOnTheRecordTheWriteGave) {
    AreasFixture f;
    OnStation(f);
    data::RegisterBulkStatements(f.rt.statements);
    f.MakeIndex("T1N.NDX", "NAME", 4, {"A", "B", "C", "D", "E"});
    ASSERT_EQ(f.RunSource("SET EXCLUSIVE OFF\nUSE t1 INDEX t1n\nAPPEND BLANK"), 0);
    {
        // Another station appends record 6 while this one's is pending.
        OtherStation other(f.dir / "T1.DBF");
        // Eight bytes are written, without the literal's terminator: a blank deletion flag, NR "
        // 77" and NAME "ZZZZ". The count is the header's little-endian number at offset 4.
        const uint8_t record[] = "  77ZZZZ", count[] = {6, 0, 0, 0};
        ASSERT_EQ(other.slots.WriteAt(other.slot, kT1Header + 5 * kT1Record, record, kT1Record), 0);
        ASSERT_EQ(other.slots.WriteAt(other.slot, 4, count, sizeof count), 0);
    }
    // The first REPLACE writes the pending record. Number 6 is taken by now, so it becomes 7, and
    // the second REPLACE has to work on 7 as well. Staying on the number expected at the append
    // would overwrite the other station's record, which must still read 77 and ZZZZ.
    EXPECT_EQ(f.RunSource("REPLACE nr WITH 8\nREPLACE name WITH 'Q'\n?? RECNO(), nr, name\n"
                          "GO 6\n?? nr, name"),
              0);
    EXPECT_EQ(f.Said(), "8:7|8:8|9:Q   |8:77|9:ZZZZ");
}

// Records read ahead or kept from before must not hide a later write. In the second case the file
// lock allowed keeping them, but it was released in between, so taking it again must not bring the
// old copies back into use.
TEST(Locking, AWalkOfASharedTableSeesAnotherStationsWrites) {
    struct WalkCase {
        const char* what;
        const char* before;  // up to the other station's write
        const char* after;
    } const cases[] = {
        {"without a lock", "", ""},
        {"what was read under a file lock since released",
         "x = FLOCK()\nGO TOP\nSKIP\nUNLOCK\nGO TOP\n", "x = FLOCK()\n"},
    };
    for (const WalkCase& c : cases) {
        AreasFixture f;
        OnStation(f);
        ASSERT_EQ(f.RunSource(std::string("SET EXCLUSIVE OFF\nUSE t1\n") + c.before), 0) << c.what;
        {
            OtherStation other(f.dir / "T1.DBF");
            const uint8_t record[] = "   3ZZZZ";
            // Record 3 starts at 97 + 16 = 113. The program stands on record 1, so SKIP 2 lands on
            // it.
            ASSERT_EQ(other.slots.WriteAt(other.slot, kT1Header + 2 * kT1Record, record, kT1Record),
                      0);
        }
        ASSERT_EQ(f.RunSource(std::string(c.after) + "SKIP 2\n?? name"), 0) << c.what;
        EXPECT_EQ(f.Said(), "9:ZZZZ") << c.what;
    }
}

TEST(Locking, LocksGoWithTheirFile) {
    AreasFixture f;
    OnStation(f);
    // The answers go into x only to keep them out of the output. USE without a name closes the
    // table while its lock is still held.
    ASSERT_EQ(f.RunSource("SET EXCLUSIVE OFF\nUSE t1\nx = RLOCK()\nx = FLOCK()\nUSE"), 0);
    EXPECT_EQ(f.areas.Locks().Entries(), 0);
    // Both sides must be clear: the lock list is empty, and another open of the file can lock the
    // whole range.
    OtherStation other(f.dir / "T1.DBF");
    EXPECT_TRUE(other.Lock(0, 0xFFFFFFFF));
}

}  // namespace vel::test
