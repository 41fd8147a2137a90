// The bulk statements over small tables made here: the scope engine's cases
// (deleted records, WHILE, NEXT at the end, a FOR condition that raises),
// and what each statement leaves in the table and the variables.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/bulk_statements.h"
#include "data/table.h"
#include "data/work_areas.h"
#include "exec/value.h"
#include "tests/unit/data_support.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

using data::Table;

// A runtime with the work areas over the fixture's directory and the tables
// T1 (NR 1..5, NAME "A".."E"), T4 (NR 1, 2, 3, 6), L8 (NAME "ABCDEFGH",
// 8 wide) and T0 (empty).
class BulkFixture : public ExecFixture {
  public:
    // The base has built the runtime by now, and slots and areas exist before this body runs, so
    // the address of areas can be handed out. Statements and routines have to be registered before
    // a source that uses them is run. The tables are written as files in the scratch directory,
    // which a source then opens by name.
    BulkFixture() {
        rt.data = &areas;
        rt.defaultDirectory = dir.string() + "/";
        data::RegisterAreaStatements(rt.statements);
        data::RegisterBulkStatements(rt.statements);
        rt.builtins.Register(data::AreaRoutines());
        MakeTable("T1.DBF", 4, {{1, "A"}, {2, "B"}, {3, "C"}, {4, "D"}, {5, "E"}});
        MakeTable("T4.DBF", 4, {{1, "a"}, {2, "b"}, {3, "c"}, {6, "d"}});
        MakeTable("L8.DBF", 8, {{7, "ABCDEFGH"}});
        MakeTable("T0.DBF", 4, {});
    }
    // areas dies with this class while the runtime lives on in the base until later, so the
    // runtime is pointed back at its own noTables first and does not keep the address of a
    // destroyed object.
    ~BulkFixture() {
        rt.data = &rt.noTables;
        // The try block is the body of the loop: an area whose Close raises does not keep the
        // later ones from being closed, and no exception leaves the destructor, which would end
        // the whole test program.
        for (int i = 0; i < data::kAreaCount; ++i) try {
                areas.Close(rt, i);
            } catch (...) {
            }
    }

    // NR is three columns wide, so a source may multiply it by ten (5 becomes 50) and it still
    // fits. With no rows the loop does nothing and a table of structure alone remains. A failing
    // ASSERT returns from this function only; the constructor goes on with the next table.
    void MakeTable(const std::string& name, int width,
                   const std::vector<std::pair<int, const char*>>& rows) {
        int error = 0;
        std::unique_ptr<Table> t =
            Table::Create(slots, (dir / name).string(),
                          {Field("NR", 'N', 3), Field("NAME", 'C', width)}, 0, error);
        ASSERT_TRUE(t) << error;
        for (const auto& [nr, text] : rows) {
            // StartAppend has to come before the two StoreField calls, which fill the record it
            // begins.
            ASSERT_EQ(t->StartAppend(), 0);
            Value n{kNumeric, {}};
            n.num = nr;
            Value s{kCharacter, {}};
            s.text = text;
            t->StoreField(rt, t->FindField("NR"), n);
            t->StoreField(rt, t->FindField("NAME"), s);
        }
        // The close is checked here and not left to the destructor of t, so a failure shows up in
        // the setup and not as a puzzling result of some case.
        ASSERT_EQ(t->Close(), 0);
    }

    // areas is constructed from slots, so slots must stay declared before it: members are built in
    // this order and destroyed in reverse.
    data::FileSlots slots{20};
    data::WorkAreas areas{slots, nullptr};
};

// One script and what it must show. The expected text joins the values put out with a bar, each
// behind a number and a colon; in the cases below 6 goes with logical values, 9 with texts, and 5
// and 8 with numbers.
struct Case {
    const char* what;
    std::string source;
    std::string said;
    // What RunSource has to return: 0 for a source that runs through, otherwise the number of the
    // error it raises, such as 79.
    int error = 0;
    // Run after the source in the same runtime (the table's state after an error).
    std::string after = {};
    std::string afterSaid = {};
};

// Each case gets a fixture of its own, so the tables are made afresh and a DELETE or ZAP in one
// case cannot reach the next. EXPECT is used throughout, so a failing case is reported under its
// description and the others still run.
void RunCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        BulkFixture f;
        EXPECT_EQ(f.RunSource(c.source), c.error) << c.what;
        EXPECT_EQ(f.Said(), c.said) << c.what;
        if (c.after.empty()) continue;
        // Without this the second comparison would also see what the first source put out.
        f.output.clear();
        EXPECT_EQ(f.RunSource(c.after), 0) << c.what;
        EXPECT_EQ(f.Said(), c.afterSaid) << c.what;
    }
}

// Every record's NR, as one text.
const char* kNumbers =
    "s = ''\nGO TOP\nDO WHILE .NOT. EOF()\n s = s + STR(nr, 2)\n SKIP\nENDDO\n?? s";

// Many results are read off the position the scan leaves. From GO 4, NEXT 3 visits records 4 and
// 5, then runs off the end: the count is 2 and RECNO() is 6, one more than the five records. WHILE
// nr < 5 FOR nr % 2 = 0 looks at 1 to 4, counts 2 and 4, and stops on 5.
TEST(BulkScope, WhichRecordsAScopeVisits) {
    // With 2 and 4 deleted and hidden, NEXT 3 from record 1 takes 1, 3 and 5, hence 3. In the last
    // case the divisor nr - 3 is zero at the third record: 1 and 2 are already 10 and 20, and the
    // others keep their values. kNumbers gives each number two columns, so this reads 1020 3 4 5.
    RunCases({
        {"ALL starts at the top wherever the area stands", "USE t1\nGO 4\nCOUNT TO n\n?? n, EOF()",
         "5:5|6:.T."},
        {"NEXT 3 from the last but one record visits two and ends at the end",
         "USE t1\nGO 4\nCOUNT NEXT 3 TO n\n?? n, RECNO(), EOF()", "5:2|8:6|6:.T."},
        {"NEXT n stops on its last record", "USE t1\nGO 2\nCOUNT NEXT 2 TO n\n?? n, RECNO()",
         "5:2|8:3"},
        {"NEXT at the end of file visits nothing",
         "USE t1\nGO BOTTOM\nSKIP\nCOUNT NEXT 2 TO n\n?? n, EOF()", "5:0|6:.T."},
        {"NEXT 0 visits nothing", "USE t1\nCOUNT NEXT 0 TO n\n?? n, RECNO()", "5:0|8:1"},
        {"REST runs from the current record", "USE t1\nGO 3\nCOUNT REST TO n\n?? n", "5:3"},
        {"RECORD n is that record alone", "USE t1\nCOUNT RECORD 2 TO n\n?? n, RECNO()", "5:1|8:2"},
        {"RECORD beyond the table is refused with 79", "USE t1\nCOUNT RECORD 9 TO n", "", 79},
        {"WHILE ends at the first record that fails it, which stays current",
         "USE t1\nGO 2\nCOUNT WHILE nr < 4 TO n\n?? n, RECNO()", "5:2|8:4"},
        {"WHILE false on the first record visits nothing",
         "USE t1\nCOUNT WHILE nr > 1 TO n\n?? n, RECNO()", "5:0|8:1"},
        {"NEXT n with WHILE: whichever ends first", "USE t1\nCOUNT NEXT 2 WHILE nr < 9 TO n\n?? n",
         "5:2"},
        {"FOR passes over records, WHILE still ends the scope",
         "USE t1\nCOUNT WHILE nr < 5 FOR nr % 2 = 0 TO n\n?? n, RECNO()", "5:2|8:5"},
        {"an empty table: every scope is empty",
         "USE t0\nCOUNT TO a\nCOUNT REST TO b\nCOUNT NEXT 3 TO c\n?? a, b, c", "5:0|5:0|5:0"},
        {"SET DELETED ON passes over deleted records in every kind (NEXT counts those it shows)",
         "USE t1\nGO 2\nDELETE\nGO 4\nDELETE\nSET DELETED ON\nCOUNT TO a\nCOUNT RECORD 2 TO b\n"
         "GO 1\nCOUNT NEXT 3 TO c\n?? a, b, c",
         "5:3|5:0|5:3"},
        {"SET DELETED OFF: deleted records count",
         "USE t1\nGO 2\nDELETE\nCOUNT TO a\nCOUNT FOR DELETED() TO b\n?? a, b", "5:5|5:1"},
        {"RECALL reaches deleted records whatever SET DELETED says, and leaves it on",
         "USE t1\nDELETE ALL\nSET DELETED ON\nRECALL ALL\nCOUNT TO n\nGO 1\nDELETE\nCOUNT TO m\n"
         "?? n, m",
         "5:5|5:4"},
        {"a FOR that is not logical raises 5", "USE t1\nCOUNT FOR nr TO n", "", 5},
        {"a WHILE that is not logical raises 5", "USE t1\nCOUNT WHILE name TO n", "", 5},
        {"a FOR that raises in mid-scope leaves the records before it changed and the rest as "
         "they were",
         "USE t1\nREPLACE ALL nr WITH nr * 10 FOR 1 / (nr - 3) <> 99", "", 180,
         "USE t1\n" + std::string(kNumbers) + "\n?? RECCOUNT()", "9:1020 3 4 5|8:5"},
    });
}

// kNumbers leaves the area at the end of file, so a case that looks at a field afterwards needs a
// GO first. Its expected text lacks the leading blank of a one-digit first number: 1, 20, 3, 4, 5
// appear as 120 3 4 5. For CALCULATE over 1, 2, 3, 6 the mean is 3, the squared differences add up
// to 4 + 1 + 0 + 9 = 14, and the root of 14 / 4 is 1.870829, so the deviation divides by the
// count.
TEST(BulkStatements, WhatEachStatementLeaves) {
    // TOTAL ON nr > 2 sees the keys false, false, true, true, true: two runs with the sums 1 + 2 =
    // 3 and 3 + 4 + 5 = 12, which kNumbers joins to 312. JOIN pairs 1 to 5 with 1, 2, 3, 6; equal
    // pairs above 1 are 2 and 3. Where a statement is refused with 87, the second source has no
    // USE: it counts the records of the table still open in the area.
    RunCases({
        {"REPLACE without scope changes the current record only",
         "USE t1\nGO 2\nREPLACE nr WITH 20, name WITH 'x' + name\n" + std::string(kNumbers) +
             "\nGO 2\n?? name",
         "9:120 3 4 5|9:xB  "},
        {"REPLACE with FOR alone looks at every record",
         "USE t1\nREPLACE nr WITH 0 FOR nr > 3\n" + std::string(kNumbers), "9:1 2 3 0 0"},
        {"REPLACE of a memory variable is refused with 64", "x = 1\nUSE t1\nREPLACE m->x WITH 2",
         "", 64},
        {"DELETE without scope at the end of file does nothing",
         "USE t1\nGO BOTTOM\nSKIP\nDELETE\nCOUNT FOR DELETED() TO n\n?? n", "5:0"},
        {"APPEND BLANK: a pending blank record that REPLACE fills",
         "USE t1\nAPPEND BLANK\nREPLACE nr WITH 9\n?? RECNO(), RECCOUNT()\n" +
             std::string(kNumbers),
         "8:6|8:6|9:1 2 3 4 5 9"},
        {"INSERT BLANK BEFORE on record 3: the blank one is 3, the old 3 is 4",
         "USE t1\nGO 3\nINSERT BLANK BEFORE\n?? RECNO(), RECCOUNT()\n" + std::string(kNumbers),
         "8:3|8:6|9:1 2 0 3 4 5"},
        {"INSERT BLANK goes in after the current record",
         "USE t1\nGO 5\nINSERT BLANK\n?? RECNO(), RECCOUNT()\n" + std::string(kNumbers),
         "8:6|8:6|9:1 2 3 4 5 0"},
        {"LOCATE and CONTINUE: FOUND() and the end without an error",
         "USE t1\nLOCATE FOR nr % 2 = 0\n?? FOUND(), RECNO()\nCONTINUE\n?? FOUND(), RECNO()\n"
         "CONTINUE\n?? FOUND(), EOF()",
         "6:.T.|8:2|6:.T.|8:4|6:.F.|6:.T."},
        {"LOCATE NEXT n bounds the whole search, CONTINUE included",
         "USE t1\nLOCATE NEXT 3 FOR nr > 1\n?? RECNO()\nCONTINUE\n?? RECNO()\nCONTINUE\n"
         "?? FOUND(), RECNO()",
         "8:2|8:3|6:.F.|8:3"},
        {"CONTINUE without LOCATE finds nothing", "USE t1\nCONTINUE\n?? FOUND(), RECNO()",
         "6:.F.|8:1"},
        {"SUM and AVERAGE of expression lists end at the end of file",
         "USE t4\nSUM nr, nr * 2 TO s, d\nAVERAGE nr TO a\n?? s, d, a, EOF()",
         "8:12.00|8:24.00|8:3.00|6:.T."},
        {"CALCULATE: sum, average, smallest, largest, deviation; the deviation alone",
         "USE t4\nCALCULATE nr TO s, a, lo, hi, dv\nCALCULATE DEVIATION nr FOR nr > 0 TO d2\n"
         "?? s, a, lo, hi, STR(dv, 10, 6), d2 = dv",
         "8:12.00|8:3.00|8:1.00|8:6.00|9:1.870829|6:.T."},
        {"SUM of a text is refused with 113", "USE t1\nSUM name TO s", "", 113},
        {"PACK of a table whose records are all deleted leaves it empty",
         "USE t1\nDELETE ALL\nPACK\n?? RECCOUNT(), EOF()", "8:0|6:.T."},
        {"PACK keeps the others in order",
         "USE t1\nDELETE FOR nr % 2 = 1\nPACK\n?? RECCOUNT()\n" + std::string(kNumbers),
         "8:2|9:2 4"},
        {"ZAP", "USE t1\nZAP\n?? RECCOUNT(), BOF(), EOF()", "8:0|6:.T.|6:.T."},
        {"COPY TO with a scope, then APPEND FROM it",
         "USE t1\nCOPY TO k FOR nr > 3\nUSE k\n?? RECCOUNT()\nAPPEND FROM t1 WHILE nr < 3\n" +
             std::string(kNumbers),
         "8:2|9:4 5 1 2"},
        {"APPEND FROM a wider NAME keeps its first characters",
         "USE t1\nAPPEND FROM l8\nGO BOTTOM\n?? name, nr", "9:ABCD|8:7"},
        {"APPEND FROM with FIELDS fills those fields only",
         "USE t1\nAPPEND FROM l8 FIELDS nr\nGO BOTTOM\n?? '[' + name + ']', nr", "9:[    ]|8:7"},
        {"COPY TO a table open in another area appends to it there; that area stays on its "
         "record and sees the new ones",
         "SELECT 2\nUSE t4\nGO 2\nSELECT 1\nUSE t1\nCOPY TO t4 FOR nr > 3\n"
         "?? RECNO(), RECNO(2), b->nr, RECCOUNT(2)\nSELECT 2\n" +
             std::string(kNumbers),
         "8:6|8:2|8:2|8:6|9:1 2 3 6 4 5"},
        {"COPY TO an open table at its end, with FIELDS: only those fields are filled",
         "SELECT 2\nUSE l8\nGO BOTTOM\nSKIP\nSELECT 1\nUSE t1\nCOPY TO l8 FIELDS nr NEXT 2\n"
         "SELECT 2\n?? EOF(), RECCOUNT()\nGO BOTTOM\n?? nr, '[' + name + ']'",
         "6:.T.|8:3|8:2|9:[        ]"},
        {"COPY TO an open indexed table keeps its index current",
         "SELECT 2\nUSE t4\nINDEX ON nr TO i4\nSELECT 1\nUSE t1\nCOPY TO t4 FOR nr = 5\n"
         "SELECT 2\nSEEK 5\n?? FOUND(), RECNO()",
         "6:.T.|8:5"},
        {"APPEND FROM a table open in another area reads it there in its scope and puts it back",
         "SELECT 2\nUSE t4\nGO 3\nSELECT 1\nUSE t1\nAPPEND FROM t4 FOR nr % 2 = 0\n"
         "?? RECNO(2), RECCOUNT()\n" +
             std::string(kNumbers),
         "8:3|8:7|9:1 2 3 4 5 2 6"},
        {"APPEND FROM a table whose new record is still pending there takes it too",
         "SELECT 2\nUSE t4\nAPPEND BLANK\nREPLACE nr WITH 8\nSELECT 1\nUSE t1\n"
         "APPEND FROM t4 FOR nr > 5\n" +
             std::string(kNumbers) + "\n?? RECCOUNT(2)",
         "9:1 2 3 4 5 6 8|8:5"},
        {"APPEND FROM the statement area's own table is refused with 87, the table unchanged",
         "USE t1\nAPPEND FROM t1", "", 87, "?? RECCOUNT()", "8:5"},
        {"COPY TO the statement area's own table is refused with 87", "USE t1\nCOPY TO t1", "", 87,
         "?? RECCOUNT()", "8:5"},
        {"TOTAL: one record per run of equal keys, its numbers summed",
         "USE t1\nTOTAL ON nr > 2 TO tt\nUSE tt\n?? RECCOUNT()\n" + std::string(kNumbers) +
             "\nGO 1\n?? name",
         "8:2|9:312|9:A   "},
        {"TOTAL FIELDS sums those fields only, the others come from the run's first record",
         "USE t4\nTOTAL ON 1 TO tt FIELDS name\nUSE tt\n?? RECCOUNT(), nr", "8:1|8:1"},
        {"JOIN: a record per pair that satisfies the condition, fields by name",
         "SELECT 2\nUSE t4\nSELECT 1\nUSE t1\nJOIN WITH t4 TO jj FOR nr = t4->nr .AND. nr > 1\n"
         "USE jj\n?? FCOUNT(), RECCOUNT()\n" +
             std::string(kNumbers),
         "5:2|8:2|9:2 3"},
        {"JOIN with its own area is refused with 94", "USE t1\nJOIN WITH t1 TO jj FOR .T.", "", 94},
        {"COPY STRUCTURE FIELDS: the fields of the list, no records",
         "USE t1\nCOPY STRUCTURE TO s1 FIELDS name\nUSE s1\n?? FCOUNT(), FIELDNAME(1), RECCOUNT()",
         "5:1|9:NAME|8:0"},
    });
}

// CREATE FROM reads its structure table from the file: rows appended to it
// in an area, still held back there, are written first.
TEST(BulkStatements, CreateFromTakesTheRowsAppendedToAnOpenStructureTable) {
    BulkFixture f;
    int error = 0;
    // The table returned is a temporary that is gone once the check is done, so nothing here still
    // holds the file when the source opens it with USE.
    ASSERT_TRUE(Table::Create(f.slots, (f.dir / "ST.DBF").string(),
                              {Field("FIELD_NAME", 'C', 10), Field("FIELD_TYPE", 'C', 1),
                               Field("FIELD_LEN", 'N', 3), Field("FIELD_DEC", 'N', 3)},
                              0, error))
        << error;
    // The loop adds the rows F1 (C, 1) and F2 (C, 2), and CREATE runs while the first area still
    // has the structure table open. The new table is opened in area 2 so that the first is not
    // closed before. Two fields, the second named F2, prove that the last row arrived as well.
    EXPECT_EQ(f.RunSource("USE st\nFOR i = 1 TO 2\n APPEND BLANK\n"
                          " REPLACE field_name WITH 'F' + STR(i, 1), field_type WITH 'C', "
                          "field_len WITH i\nNEXT\nGO TOP\nCREATE nw FROM st\nSELECT 2\n"
                          "USE nw\n?? FCOUNT(), FIELDNAME(2)"),
              0);
    EXPECT_EQ(f.Said(), "5:2|9:F2");
}

}  // namespace
}  // namespace vel::test
