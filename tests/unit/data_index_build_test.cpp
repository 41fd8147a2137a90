// INDEX ON, REINDEX and SORT run from velc-compiled programs: the errors,
// what a failed build leaves, the trees other programs' readers take, and
// SORT's target with its memo texts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/bulk_statements.h"
#include "data/memo_file.h"
#include "data/ndx.h"
#include "data/page_file.h"
#include "data/table.h"
#include "data/work_areas.h"
#include "exec/value.h"
#include "tests/unit/data_support.h"
#include "tests/unit/exec_support.h"
#include "tests/unit/ndx_check.h"

namespace vel::test {
namespace {

namespace fs = std::filesystem;
using data::Table;

// A runtime with the work areas over the fixture's directory and the table
// T (NR N 5, NAME C 10) of `rows` records: NR counts down from rows, NAME is
// "N" and the number, so that both keys order the records backwards.
class BuildFixture : public ExecFixture {
  public:
    explicit BuildFixture(int rows = 5) : startDir(fs::current_path()) {
        // The run files of large sorts go to the current directory: this
        // test's own, not one that tests running beside it share.
        fs::current_path(dir);
        rt.data = &areas;
        rt.defaultDirectory = dir.string() + "/";
        data::RegisterAreaStatements(rt.statements);
        data::RegisterBulkStatements(rt.statements);
        rt.builtins.Register(data::AreaRoutines());
        int error = 0;
        std::unique_ptr<Table> t =
            Table::Create(slots, (dir / "T.DBF").string(),
                          {Field("NR", 'N', 5), Field("NAME", 'C', 10), Field("TEXT", 'M', 10)}, 0,
                          error, &memos);
        EXPECT_TRUE(t) << error;
        for (int i = 0; i < rows; ++i) {
            EXPECT_EQ(t->StartAppend(), 0);
            t->StoreField(rt, t->FindField("NR"), Number(rows - i));
            std::string name = "N" + std::to_string(100000 - (rows - i));
            t->StoreField(rt, t->FindField("NAME"), Text(name.c_str()));
            if (i < 3) {
                std::string memo = "Text " + std::to_string(i + 1);
                t->StoreField(rt, t->FindField("TEXT"), Text(memo.c_str()));
            }
        }
        EXPECT_EQ(t->Close(), 0);
    }
    ~BuildFixture() {
        fs::current_path(startDir);
        rt.data = &rt.noTables;
        for (int i = 0; i < data::kAreaCount; ++i) try {
                areas.Close(rt, i);
            } catch (...) {
            }
    }

    std::string File(const std::string& name) const { return (dir / name).string(); }

    // The entries of an index file as our reader walks them.
    std::vector<data::ndxcheck::Entry> Entries(const std::string& name) {
        int error = 0;
        auto file = data::SlotPageFile::Open(slots, File(name), data::Access::Read, 0, &error);
        EXPECT_TRUE(file) << name;
        if (!file) return {};
        data::NdxIndex index(rt, std::move(file));
        return data::ndxcheck::Walk(index);
    }

    // Files the sort or an index build may leave: none may be there.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string n = e.path().filename().string();
            if (n.rfind("t1$", 0) == 0 || n.rfind("t2$", 0) == 0 || n.rfind("ot$", 0) == 0 ||
                n.rfind("t$", 0) == 0)
                found.push_back(n);
        }
        return found;
    }

    fs::path startDir;
    data::FileSlots slots{20};
    data::MemoFiles memos{slots};
    data::WorkAreas areas{slots, &memos};
};

TEST(IndexBuild, TheErrorsOfTheStatements) {
    struct Case {
        const char* what;
        std::string source;
        int error;
    } const cases[] = {
        {"INDEX ON without a table is 81", "INDEX ON nr TO x", 81},
        {"REINDEX without a table is 81", "REINDEX", 81},
        {"SORT without a table is 11", "nr = 1\nSORT TO x ON nr", 11},
        {"an index open in another area is 87",
         "USE t\nINDEX ON nr TO x\nSELECT 2\nUSE t ALIAS t2\nINDEX ON name TO x", 87},
        {"the table's own file as the index is 87", "USE t\nINDEX ON nr TO t.dbf", 87},
        {"a key whose type changes from record to record is 92",
         "USE t\nINDEX ON IIF(nr = 2, 1, name) TO x", 92},
        {"a key that raises on a later record is 92",
         "DECLARE a[4]\nUSE t\nGO 2\nINDEX ON a[nr] TO x", 92},
        {"a key naming a field the table lacks is 64", "USE t\nINDEX ON nr + nosuch TO x", 64},
        {"a memory variable in the key is 64", "m = 1\nUSE t\nINDEX ON nr + m TO x", 64},
        {"a key that does not compile is the compiler's error",
         "k = 'nr +'\nUSE t\n"
         "INDEX ON &k TO x",
         109},
        {"a FOR condition that gives no logical value is 5", "USE t\nINDEX ON nr TO x FOR nr", 5},
        {"SORT on a character and a numeric field is 93", "USE t\nSORT TO s ON name, nr", 93},
        {"SORT on a memory variable is 64", "x = 1\nUSE t\nSORT TO s ON x", 64},
        {"SORT to the table itself is 87", "USE t\nSORT TO t ON nr", 87},
    };
    for (const Case& c : cases) {
        BuildFixture f;
        EXPECT_EQ(f.RunSource(c.source), c.error) << c.what;
        EXPECT_EQ(f.Leftovers(), std::vector<std::string>{}) << c.what;
        // No index took the place of the target.
        EXPECT_FALSE(fs::exists(f.dir / "x.NDX") && c.error != 87) << c.what;
    }
}

TEST(IndexBuild, AFailedBuildLeavesTheOldIndexAndNoTemporaryFile) {
    // 3000 entries of 18 bytes need more than one run of a small work
    // buffer, so run files exist when the key raises near the end.
    BuildFixture f(3000);
    f.areas.Sorting().bufferSize = 8192;
    ASSERT_EQ(f.RunSource("USE t\nINDEX ON name TO x\nCLOSE ALL"), 0);
    const std::vector<uint8_t> before = ReadBytes(f.File("x.NDX"));
    EXPECT_EQ(f.RunSource("DECLARE a[2]\nUSE t\nINDEX ON IIF(nr > 10, name, a[5]) TO x"), 92);
    EXPECT_EQ(ReadBytes(f.File("x.NDX")), before);
    EXPECT_EQ(f.Leftovers(), std::vector<std::string>{});
    // REINDEX of an index whose key raises now: the file stays, and open.
    ASSERT_EQ(f.RunSource("CLOSE ALL\nDECLARE b[2]\nb[2] = 'k'\nUSE t\n"
                          "INDEX ON IIF(nr > 10, name, b[2]) TO y\nRELEASE b\nb = 1"),
              0);
    const std::vector<uint8_t> built = ReadBytes(f.File("y.NDX"));
    EXPECT_EQ(f.RunSource("REINDEX"), 92);
    EXPECT_EQ(ReadBytes(f.File("y.NDX")), built);
    EXPECT_EQ(f.Leftovers(), std::vector<std::string>{});
    f.output.clear();
    EXPECT_EQ(f.RunSource("?? INDEXORD(), RIGHT(NDX(1), 5)"), 0);
    EXPECT_EQ(f.Said(), "5:1|9:y.NDX");
    // A file of the temporary name is the program's own: the builds take
    // another name and leave it alone.
    EXPECT_EQ(f.RunSource("CLOSE ALL\nUSE t\nINDEX ON nr TO \"t$\"\nINDEX ON name TO z\n"
                          "SET INDEX TO \"t$\", z\nREINDEX"),
              0);
    EXPECT_EQ(f.Entries("t$.NDX").size(), 3000u);
    EXPECT_EQ(f.Entries("z.NDX").size(), 3000u);
    EXPECT_FALSE(fs::exists(f.dir / "t$1.NDX"));
}

TEST(IndexBuild, TreesOfManyPagesAsTheOtherProgramsToolReadsThem) {
    BuildFixture f(700);
    ASSERT_EQ(f.RunSource("USE t\nINDEX ON name TO kname\nINDEX ON nr TO knr FOR MOD(nr, 3) <> 0\n"
                          "INDEX ON INT(nr / 10) TO kuniq UNIQUE\nCLOSE ALL"),
              0);
    struct Expect {
        const char* file;
        int type;
        size_t entries;
    } const files[] = {{"kname.NDX", 0, 700}, {"knr.NDX", 1, 467}, {"kuniq.NDX", 1, 71}};
    for (const Expect& e : files) {
        std::vector<uint8_t> bytes = ReadBytes(f.File(e.file));
        std::vector<data::ndxcheck::Entry> walked;
        EXPECT_EQ(data::ndxcheck::CheckTree(bytes, walked), "") << e.file;
        EXPECT_EQ(walked.size(), e.entries) << e.file;
        EXPECT_EQ(f.Entries(e.file), walked) << e.file;
        if (auto dumped = data::ndxcheck::IndexDump(f.dir / e.file)) {
            EXPECT_EQ(data::ndxcheck::WithoutKeyBlanks(*dumped),
                      data::ndxcheck::WithoutKeyBlanks(data::ndxcheck::AsDumped(e.type, walked)))
                << e.file;
        }
    }
    // The unique index holds the first record of each key: NR 700 is record
    // 1, so key 70 belongs to it, and key 0 to record 692 (NR 9).
    std::vector<data::ndxcheck::Entry> unique = f.Entries("kuniq.NDX");
    EXPECT_EQ(unique.front().record, 692u);
    EXPECT_EQ(unique.back().record, 1u);
}

// A key of character fields joined by "+", each maybe in UPPER() and TRIM(),
// is copied from the records; it must give the entries that evaluating it
// gives, also for bytes that end a field's text (NUL), case, trailing blanks
// and letters that collate as two, in one run or many.
TEST(IndexBuild, CopiedKeysAreTheEvaluatedOnes) {
    for (uint32_t buffer : {data::kWorkBufferSize, 4096u}) {
        BuildFixture f(300);
        f.areas.Sorting().bufferSize = buffer;
        {
            int error = 0;
            auto t = Table::Open(f.slots, f.File("T.DBF"), data::OpenOptions{}, 0, error, &f.memos);
            ASSERT_TRUE(t) << error;
            const char* names[] = {
                "m\xFC"
                "e",
                "MUE",
                "mU",
                "M\xDC",
                "m\0x",
                "m",
                "Mu\xEBr",
                "muee"};
            for (uint32_t n = 1; n <= 300; ++n) {
                ASSERT_EQ(t->Read(n), 0);
                uint8_t* bytes = t->FieldBytes(*t->FindField("NAME"));
                std::string name =
                    std::string(names[n % 8], n % 8 == 4 ? 3 : std::strlen(names[n % 8]));
                name += std::to_string(n % 5);
                name.resize(10, ' ');
                std::memcpy(bytes, name.data(), 10);
                t->StoreField(f.rt, t->FindField("NR"), Number(double(n % 7)));
            }
            ASSERT_EQ(t->Close(), 0);
        }
        // Each key beside its twin that is evaluated (a literal ends the
        // copying), both built on record 1, whose value gives the key length.
        for (const char* key : {"name + name", "name", "UPPER(name) + TRIM(name)",
                                "TRIM(UPPER(name)) + name", "RTRIM(name)"}) {
            ASSERT_EQ(f.RunSource(std::string("CLOSE ALL\nUSE t\nINDEX ON ") + key +
                                  " TO a\nGO 1\nINDEX ON " + key + " + '' TO b"),
                      0)
                << key;
            std::vector<data::ndxcheck::Entry> copied = f.Entries("a.NDX");
            EXPECT_EQ(copied, f.Entries("b.NDX")) << key << " " << buffer;
            EXPECT_EQ(copied.size(), 300u) << key;
        }
    }
}

TEST(IndexBuild, ReindexKeepsEachIndexInItsPlace) {
    BuildFixture f;
    ASSERT_EQ(f.RunSource("USE t\nINDEX ON nr TO a UNIQUE\nINDEX ON name TO b FOR nr > 1\n"
                          "SET INDEX TO a, b\nSET ORDER TO 2\nGO 2\nnr = 9\nREINDEX\n"
                          "?? INDEXORD(), RIGHT(NDX(1), 5), RIGHT(NDX(2), 5), RECNO()"),
              0);
    // b is on top of the list, with its ordinal; GO TOP went by its order.
    EXPECT_EQ(f.Said(), "5:2|9:b.NDX|9:a.NDX|8:1");
    std::vector<uint8_t> a = ReadBytes(f.File("a.NDX")), b = ReadBytes(f.File("b.NDX"));
    EXPECT_EQ(a[23], 0x01);  // unique
    EXPECT_EQ(b[23], 0x10);  // a FOR condition
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[160])), "nr > 1");
    EXPECT_EQ(f.Entries("b.NDX").size(), 4u);
}

TEST(IndexBuild, SortWritesTheRecordsWithTheirMemoTexts) {
    BuildFixture f;
    // A target that exists is replaced.
    WriteBytes(f.File("S.DBF"), {1, 2, 3});
    {
        int error = 0;
        auto t = Table::Open(f.slots, f.File("T.DBF"), data::OpenOptions{}, 0, error, &f.memos);
        ASSERT_TRUE(t) << error;
        ASSERT_EQ(t->Read(3), 0);
        t->MarkDeleted();
        ASSERT_EQ(t->Close(), 0);
    }
    ASSERT_EQ(f.RunSource("USE t\nSORT TO s ON nr\nUSE s\n"
                          "DO WHILE .NOT. EOF()\n?? nr, text, DELETED()\nSKIP\nENDDO"),
              0);
    EXPECT_EQ(f.Said(),
              "8:1|11:|6:.F.|8:2|11:|6:.F.|8:3|11:Text 3|6:.T.|8:4|11:Text 2|6:.F.|8:5|"
              "11:Text 1|6:.F.");
    EXPECT_EQ(f.Leftovers(), std::vector<std::string>{});
}

// With SET TALK ON the long statements show the progress dialog: created
// with its title and range, advanced, and destroyed also when the statement
// fails; with TALK OFF nothing shows.
TEST(IndexBuild, TheProgressDialogWhileTalkIsOn) {
    struct Case {
        const char* what;
        int rows;
        std::string source;
        int error;
        std::vector<std::string> shown;
        uint32_t buffer = 0;  // the work buffer's size, 0: the standard one
    } const cases[] = {
        {"TALK OFF shows nothing", 5, "USE t\nINDEX ON nr TO x\nSORT TO s ON nr\nPACK", 0, {}},
        {"an index of one run: 2 x 1 and a tenth",
         5,
         "SET TALK ON\nUSE t\nINDEX ON nr TO x",
         0,
         {"Index t nach x:0/3", ":1/3", ":3/3", ":0/0"}},
        {"two runs: each run, the merge group, the sort, the tree",
         3000,
         "SET TALK ON\nUSE t\nINDEX ON nr TO x",
         0,
         {"Index t nach x:0/5", ":1/5", ":2/5", ":3/5", ":4/5", ":5/5", ":0/0"},
         // 2048 entries of 16 bytes and their items per run.
         65536},
        {"REINDEX: one dialog per index",
         5,
         "USE t\nINDEX ON nr TO x\nINDEX ON name TO y\nSET INDEX TO x, y\nSET TALK ON\nREINDEX",
         0,
         {"Index t nach x:0/3", ":1/3", ":3/3", ":0/0", "Index t nach y:0/3", ":1/3", ":3/3",
          ":0/0"}},
        {"SORT",
         5,
         "SET TALK ON\nUSE t\nSORT TO s ON nr",
         0,
         {"Datei t.DBF wird sortiert:0/3", ":1/3", ":3/3", ":0/0"}},
        {"PACK: every 10 records copied, of all records",
         25,
         "USE t\nDELETE RECORD 3\nSET TALK ON\nPACK",
         0,
         {"Datei t.DBF wird komprimiert:0/25", ":10/25", ":20/25", ":0/0"}},
        {"a failed build closes it",
         5,
         "DECLARE a[4]\nSET TALK ON\nUSE t\nGO 2\nINDEX ON a[nr] TO x",
         92,
         {"Index t nach x:0/3", ":0/0"}},
    };
    for (const Case& c : cases) {
        BuildFixture f(c.rows);
        if (c.buffer) f.areas.Sorting().bufferSize = c.buffer;
        EXPECT_EQ(f.RunSource(c.source), c.error) << c.what;
        std::vector<std::string> shown = f.host.progress;
        // The table's name as the area holds it, directory and all.
        for (std::string& s : shown)
            if (size_t at = s.find(f.File("")); at != std::string::npos)
                s.erase(at, f.File("").size());
        EXPECT_EQ(shown, c.shown) << c.what;
    }
}

}  // namespace
}  // namespace vel::test
