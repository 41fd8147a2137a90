// COPY TO ... SDF | DELIMITED, APPEND FROM ... SDF | DELIMITED and MERGE:
// the bytes each layout writes, what import makes of lines of every kind
// (the edge cases of import as one table), and the files' errors.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/bulk_statements.h"
#include "data/memo_file.h"
#include "data/table.h"
#include "data/text_statements.h"
#include "data/work_areas.h"
#include "tests/unit/data_support.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

using data::Table;

// A runtime over a scratch directory with two tables: K (NAME C 10, AMOUNT
// N 8.2, DAY D, OK L, NOTIZ M), which kFill fills with two records, and the
// empty I (NAME C 10, AMOUNT N 8.2, DAY D, OK L) that imports go into.
class TextFixture : public ExecFixture {
  public:
    // Connects the areas and registers the statements before any source runs. The directory gets a
    // trailing slash, and both tables are created closed, so each test opens them with USE.
    TextFixture() {
        rt.data = &areas;
        rt.defaultDirectory = dir.string() + "/";
        data::RegisterAreaStatements(rt.statements);
        data::RegisterBulkStatements(rt.statements);
        data::RegisterTextStatements(rt.statements);
        rt.builtins.Register(data::AreaRoutines());
        std::vector<data::FieldLayout> fields = {Field("NAME", 'C', 10), Field("AMOUNT", 'N', 8, 2),
                                                 Field("DAY", 'D', 8), Field("OK", 'L', 1)};
        Make("I.DBF", fields);
        fields.push_back(Field("NOTIZ", 'M', 10));
        Make("K.DBF", fields);
    }
    // The runtime belongs to the base class and outlives the areas, so it is pointed back at its
    // own empty set first. Each area is closed in its own try block: a failing one neither stops
    // the others nor lets an exception leave the destructor.
    ~TextFixture() {
        rt.data = &rt.noTables;
        for (int i = 0; i < data::kAreaCount; ++i) try {
                areas.Close(rt, i);
            } catch (...) {
            }
    }

    // Creates the table and closes it at once, which leaves a complete file for USE. The memo
    // files are passed along for the sake of the M field.
    void Make(const std::string& name, const std::vector<data::FieldLayout>& fields) {
        int error = 0;
        std::unique_ptr<Table> t =
            Table::Create(slots, (dir / name).string(), fields, 0, error, &memos);
        ASSERT_TRUE(t) << error;
        ASSERT_EQ(t->Close(), 0);
    }

    // The file's bytes; "(none)" when it is not there.
    std::string File(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        // Keeps a missing file apart from an empty one, which the export cases rely on: an empty
        // scope must leave "", a failed statement "(none)".
        if (!in) return "(none)";
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Put(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next one runs.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    // The records of a closed table as stored, without the deletion flag
    // (a space in every one).
    std::vector<std::string> Records(const std::string& name) const {
        // Reads the file directly and not through Table, so the check does not depend on the code
        // under test. The table must be closed, or held-back records would be missing.
        std::string f = File(name);
        // Two bytes, low one first. The casts to uint8_t keep bytes from 0x80 up from turning
        // negative.
        auto word = [&](size_t at) {
            return size_t(uint8_t(f[at])) | size_t(uint8_t(f[at + 1])) << 8;
        };
        size_t count = word(4) | word(6) << 16, header = word(8), length = word(10);
        std::vector<std::string> records;
        // Stops at the end of the file as well, so a count larger than the data gives fewer
        // records and a failed comparison, not a read out of range.
        for (size_t n = 0; n < count && header + (n + 1) * length <= f.size(); ++n) {
            std::string r = f.substr(header + n * length, length);
            EXPECT_EQ(r[0], ' ') << "record " << n + 1;
            records.push_back(r.substr(1));
        }
        return records;
    }

    // The order counts: the memo files are built on the slots and the areas on both, and they are
    // destroyed the other way round.
    data::FileSlots slots{20};
    data::MemoFiles memos{slots};
    data::WorkAreas areas{slots, &memos};
};

// Leaves K open on record 2. Abel has no day, ok or notiz, so each export also shows how blank
// fields come out.
const char* kFill =
    "USE k\n"
    "APPEND BLANK\n"
    "REPLACE name WITH 'Meier', amount WITH 12.5, day WITH CTOD('01/15/90'), ok WITH .T., "
    "notiz WITH 'Text'\n"
    "APPEND BLANK\n"
    "REPLACE name WITH 'Abel', amount WITH 300\n";

// A record of I: the name padded, the amount and the date as stored, the logical letter.
std::string Rec(std::string name, std::string amount = "    0.00", std::string day = "",
                std::string ok = " ") {
    // Pads the name and the day to their widths, giving 27 bytes with an amount of 8. The amount
    // is taken as it is and must come padded. It defaults to zero because a blank record holds
    // 0.00 there, so Rec("") is the blank record.
    name.resize(10, ' ');
    day.resize(8, ' ');
    return name + amount + day + ok;
}

// One export. The bytes are compared even if an error is expected.
struct ExportCase {
    const char* what;
    std::string source;  // after kFill
    std::string file;
    std::string bytes;
    int error = 0;
    bool utf8 = false;
    std::string before = {};  // the file's bytes before the statement ("" none)
};

TEST(TextExport, EachLayoutWritesItsLines) {
    // In SDF a record of K takes 10 + 8 + 8 + 1 + 10 bytes and CR LF. With SET CENTURY ON the date
    // would need 10 places, as 01/15/1990, but has 8, so its stored digits are written. A blank
    // logical comes out as N, and a memo only as the marker NOTE, or note when it is empty. The
    // REPLACE of the UTF-8 case hits record 2, where kFill stopped, so Abel becomes the name with
    // the umlaut.
    const ExportCase cases[] = {
        {"DELIMITED encloses texts and dates, trims them, numbers lose their leading blanks",
         "COPY TO x DELIMITED", "X.TXT",
         "\"Meier\",12.50,\"01/15/90\",Y,NOTE\r\n\"Abel\",300.00,\"\",N,note\r\n"},
        {"WITH BLANK: nothing enclosed, one blank between the values",
         "COPY TO x DELIMITED WITH BLANK", "X.TXT",
         "Meier 12.50 01/15/90 Y NOTE\r\nAbel 300.00  N note\r\n"},
        {"WITH ; encloses in semicolons and still separates with commas",
         "COPY TO x DELIMITED WITH \";\"", "X.TXT",
         ";Meier;,12.50,;01/15/90;,Y,NOTE\r\n;Abel;,300.00,;;,N,note\r\n"},
        {"SDF: every field in its width", "COPY TO x SDF", "X.TXT",
         "Meier        12.5001/15/90YNOTE      \r\nAbel        300.00        Nnote      \r\n"},
        {"x.DBF gives X.TXT; FIELDS and the scope choose", "COPY TO x.DBF SDF FIELDS name NEXT 1",
         "X.TXT", "Abel      \r\n"},
        {"another extension is kept",
         "COPY TO x.csv DELIMITED FOR amount > 100 FIELDS amount, name", "X.CSV",
         "300.00,\"Abel\"\r\n"},
        {"a date wider than its SDF width is written as its digits",
         "SET CENTURY ON\nCOPY TO x SDF FIELDS day", "X.TXT", "19900115\r\n        \r\n"},
        {"ADDITIVE adds to the file, over a 0x1A that ended it", "COPY TO x SDF FIELDS ok ADDITIVE",
         "X.TXT", "old\r\nY\r\nN\r\n", 0, false, "old\r\n\x1A"},
        {"ADDITIVE to a file that is not there: 78", "COPY TO x SDF ADDITIVE", "X.TXT", "(none)",
         78},
        {"a file that cannot be made: 78", "COPY TO nodir/x SDF", "X.TXT", "(none)", 78},
        {"an empty scope writes an empty file", "COPY TO x DELIMITED FOR .F.", "X.TXT", ""},
        {"UTF-8 text files", "REPLACE name WITH 'M' + CHR(252) + 'ller'\nCOPY TO x SDF FIELDS name",
         "X.TXT", "Meier     \r\nM\xC3\xBCller    \r\n", 0, true},
    };
    for (const ExportCase& c : cases) {
        // A new fixture for each case, so no X.TXT is left from the one before.
        TextFixture f;
        f.rt.utf8TextFiles = c.utf8;
        // An empty text means that no file is made, which the ADDITIVE case with error 78 needs.
        if (!c.before.empty()) f.Put(c.file, c.before);
        EXPECT_EQ(f.RunSource(std::string(kFill) + c.source), c.error) << c.what;
        EXPECT_EQ(f.File(c.file), c.bytes) << c.what;
    }
}

// One import into the empty I. The records are checked after an error too, since those read before
// it stay.
struct ImportCase {
    const char* what;
    std::string bytes;  // of IN.TXT
    std::vector<std::string> records;
    std::string form = "DELIMITED";
    int error = 0;
    bool utf8 = false;
};

TEST(TextImport, ImportEdgeCases) {
    // Longer than the limit of 4384 bytes by itself, so the cut falls inside the name.
    const std::string longName(4400, 'x');
    // In the long DELIMITED line the cut also takes the closing quote and the 5, so the rest
    // counts as an unclosed text and the amount stays 0.00, as with "offen,7". A line feed alone
    // ends a line only in UTF-8 mode: otherwise "A,1\nB\n" is one line whose second value gives 1.
    // In the last case the euro sign becomes the single byte 0x80, and a character without a
    // counterpart becomes a question mark. The bad date drops its whole record: B is not in the
    // table.
    const ImportCase cases[] = {
        {"one line, every type",
         "\"Meier\",12.50,19900115,T\r\n",
         {Rec("Meier", "   12.50", "19900115", "Y")}},
        {"an empty file gives no record", "", {}},
        {"a 0x1A alone gives no record", "\x1A", {}},
        {"a last line without CR LF still counts",
         "A,1\r\nB,2",
         {Rec("A", "    1.00"), Rec("B", "    2.00")}},
        {"a 0x1A ends the text",
         "A,1\r\n\x1A"
         "B,2\r\n",
         {Rec("A", "    1.00")}},
        {"an empty line and a line of one character give blank records",
         "A,1\r\n\r\nx\r\nB,2\r\n",
         {Rec("A", "    1.00"), Rec(""), Rec(""), Rec("B", "    2.00")}},
        {"missing fields stay blank, extra values are dropped",
         "\"Kurz\"\r\nC,3,19991231,y,extra,more\r\n",
         {Rec("Kurz"), Rec("C", "    3.00", "19991231", "Y")}},
        {"separators inside quotes, single quotes, an unclosed quote",
         "\"Meier, H\",5\r\n'A,B',6\r\n\"offen,7\r\n",
         {Rec("Meier, H", "    5.00"), Rec("A,B", "    6.00"), Rec("offen,7")}},
        {"what follows a closing quote up to the separator is dropped",
         "\"ab\"cd,7\r\n",
         {Rec("ab", "    7.00")}},
        {"a text longer than its field is cut",
         "Schmidt-Meyer,1\r\n",
         {Rec("Schmidt-Me", "    1.00")}},
        {"numbers: blanks, signs, rounding, exponent, no digits, too wide",
         "a, 12.5\r\nb,-3\r\nc,+4.256\r\nd,1e2\r\ne,abc\r\nf,123456789\r\n",
         {Rec("a", "   12.50"), Rec("b", "   -3.00"), Rec("c", "    4.26"), Rec("d", "  100.00"),
          Rec("e", "    0.00"), Rec("f", "********")}},
        {"dates: eight digits, the SET DATE form, blanks, empty",
         "a,,19991231\r\nb,,12/31/99\r\nc,,  /  /  \r\nd,,\r\n",
         {Rec("a", "    0.00", "19991231"), Rec("b", "    0.00", "19991231"), Rec("c"), Rec("d")}},
        {"logicals: T t Y y are true, anything else false, empty stays blank",
         "a,,,T\r\nb,,,t\r\nc,,,Yes\r\nd,,,y\r\ne,,,F\r\nf,,,x\r\ng,,,\r\n",
         {Rec("a", "    0.00", "", "Y"), Rec("b", "    0.00", "", "Y"),
          Rec("c", "    0.00", "", "Y"), Rec("d", "    0.00", "", "Y"),
          Rec("e", "    0.00", "", "N"), Rec("f", "    0.00", "", "N"), Rec("g")}},
        {"a line longer than 4384 bytes is cut, and gives one record",
         "\"" + longName + "\",5\r\nB,6\r\n",
         {Rec("xxxxxxxxxx"), Rec("B", "    6.00")}},
        {"a date that is none ends the import; the records before it stay",
         "A,1\r\nB,2,31.31.1999\r\nC,3\r\n",
         {Rec("A", "    1.00")},
         "DELIMITED",
         74},
        {"WITH ; splits at semicolons",
         "A,B;1\r\n",
         {Rec("A,B", "    1.00")},
         "DELIMITED WITH \";\""},
        {"WITH BLANK splits at blanks",
         "Meier 12.50 19900115 T\r\n",
         {Rec("Meier", "   12.50", "19900115", "Y")},
         "DELIMITED WITH BLANK"},
        {"SDF: each field its width; a short line leaves the rest blank",
         "Meier        12.5019900115Y and more\r\nKurz        3\r\n",
         {Rec("Meier", "   12.50", "19900115", "Y"), Rec("Kurz", "    3.00")},
         "SDF"},
        {"SDF: tabs are expanded", "A\tB\r\n", {Rec("A       B")}, "SDF"},
        {"SDF: a line longer than 4384 bytes gives one record",
         "Meier        12.5019900115Y" + longName + "\r\nBc\r\n",
         {Rec("Meier", "   12.50", "19900115", "Y"), Rec("Bc")},
         "SDF"},
        {"lines ended by a line feed alone are one line", "A,1\nB\n", {Rec("A", "    1.00")}},
        {"UTF-8: converted, a byte order mark dropped, bytes that are no UTF-8 kept, LF ends "
         "lines",
         "\xEF\xBB\xBFM\xC3\xBCller,1\n\xFC,2\r\n\xE2\x82\xAC\xE4\xB8\x80,3\r\n",
         {Rec("M\xFCller", "    1.00"), Rec("\xFC", "    2.00"), Rec("\x80?", "    3.00")},
         "DELIMITED",
         0,
         true},
    };
    for (const ImportCase& c : cases) {
        TextFixture f;
        f.rt.utf8TextFiles = c.utf8;
        f.Put("IN.TXT", c.bytes);
        EXPECT_EQ(f.RunSource("USE i\nAPPEND FROM in " + c.form + "\nUSE"), c.error) << c.what;
        EXPECT_EQ(f.RunSource("USE"), 0) << c.what;
        EXPECT_EQ(f.Records("I.DBF"), c.records) << c.what;
    }
}

TEST(TextImport, OwnExportReadsBack) {
    // The entry with the bar only marks the WITH BLANK round trip; its own text does not get into
    // the source that runs.
    for (const char* form : {"SDF", "DELIMITED", "DELIMITED WITH \"|\""}) {
        TextFixture f;
        std::string source =
            std::string(kFill) + "COPY TO x " + form + "\nUSE i\nAPPEND FROM x " + form + "\nUSE";
        // Replaces the source for that entry with one that carries just name and amount.
        if (std::string(form).find('|') != std::string::npos)
            source = std::string(kFill) + "COPY TO x DELIMITED WITH BLANK FIELDS name, amount" +
                     "\nUSE i\nAPPEND FROM x DELIMITED WITH BLANK\nUSE";
        EXPECT_EQ(f.RunSource(source), 0) << form;
        std::vector<std::string> want = {Rec("Meier", "   12.50", "19900115", "Y"),
                                         Rec("Abel", "  300.00", "", "N")};
        if (std::string(form).find('|') != std::string::npos)
            want = {Rec("Meier", "   12.50"), Rec("Abel", "  300.00")};
        EXPECT_EQ(f.Records("I.DBF"), want) << form;
    }
}

TEST(TextImport, FilesAndTypes) {
    TextFixture f;
    // The source file of an import must exist; a missing one gives 78, as a target that cannot be
    // made does for export.
    EXPECT_EQ(f.RunSource("USE i\nAPPEND FROM nothing SDF"), 78);
    // Another type than SDF or DELIMITED (velc writes none): 120 for import,
    // an empty file for export.
    EXPECT_EQ(f.RunSource("USE k"), 0);
    // Sets up the registers by hand and calls the statements by number, since no source text leads
    // to this type.
    f.rt.reg.statementArea = 0;
    f.rt.reg.fileName1 = (f.dir / "other.txt").string();
    f.rt.reg.mod2 = 99;
    f.rt.reg.mod1 = 34;
    f.rt.reg.fieldList.clear();
    // The import goes first, while other.txt does not exist: 120 and not 78 shows that the type is
    // refused before the missing file matters.
    EXPECT_EQ(ErrorOf(f, [&] { f.rt.statements.Get(135)(f.rt); }), 120);
    EXPECT_EQ(ErrorOf(f, [&] { f.rt.statements.Get(124)(f.rt); }), 0);
    // The empty text proves that the export made a file, since a missing one would read as
    // "(none)". The name was set in lower case and is looked up in capitals.
    EXPECT_EQ(f.File("OTHER.TXT"), "");
}

// The lines arrive as C, A, B and become records 1, 2 and 3. SEEK finds B at record 3 and GO TOP
// shows A, which is record 2, so the index opened before the import must have received the new
// keys.
TEST(TextImport, KeepsIndexesCurrent) {
    TextFixture f;
    f.Put("IN.TXT", "C,3\r\nA,1\r\nB,2\r\n");
    EXPECT_EQ(f.RunSource("USE i\nINDEX ON name TO iname\nAPPEND FROM in DELIMITED\n"
                          "SEEK 'B'\n?? FOUND(), RECNO()\nGO TOP\n?? name"),
              0);
    EXPECT_EQ(f.Said(), "6:.T.|8:3|9:A         ");
}

// The marker NOTE takes up its value or its 10 columns in the line but is not stored: the memo
// field keeps its 10 blanks, as there is no text it could point to.
TEST(TextImport, MemoFieldsKeepTheirPlaceButStayEmpty) {
    for (const char* form : {"SDF", "DELIMITED"}) {
        TextFixture f;
        f.Put("IN.TXT", std::string(form) == "SDF" ? "Meier        12.5019900115YNOTE      \r\n"
                                                   : "Meier,12.50,19900115,Y,NOTE\r\n");
        EXPECT_EQ(f.RunSource(std::string("USE k\nAPPEND FROM in ") + form + "\nUSE"), 0);
        EXPECT_EQ(f.Records("K.DBF"),
                  std::vector<std::string>{Rec("Meier", "   12.50", "19900115", "Y") +
                                           std::string(10, ' ')})
            << form;
    }
}

TEST(TextFiles, Names) {
    // Only the last part of the path is put in capitals, and directories keep their case. The
    // extension dbf gives way to TXT in any case of letters, and trailing blanks are dropped. The
    // dot in d.x/y belongs to the directory, so Y still gets an extension. A backslash separates
    // directories as well.
    const std::pair<const char*, const char*> cases[] = {
        {"x", "X.TXT"},
        {"x.dbf", "X.TXT"},
        {"x.DbF ", "X.TXT"},
        {"a.b.c", "A.B.C"},
        {"/tmp/Dir/x", "/tmp/Dir/X.TXT"},
        {"d.x/y", "d.x/Y.TXT"},
        {"C:\\DATEN\\k.dbf", "C:\\DATEN\\K.TXT"},
    };
    for (auto [name, file] : cases) EXPECT_EQ(data::TextFileName(name), file) << name;
}

// Fills the template once per record, with fields and variables alike. Names that are unknown, and
// an @ standing alone, stay as they are.
TEST(TextMerge, FillsOneFilePerRecord) {
    TextFixture f;
    // The long name tests the limit of 14 characters: abcdefghijklmn is looked up and gives 1, and
    // opq follows as plain text. The last line has no CR LF here but gets one in the output.
    f.Put("BRIEF.TXT",
          "Hallo @name, @gruss und @nix @ @ok:\r\n@notiz @amount;@day.\r\n@abcdefghijklmnopq\r\n"
          "last");
    // The target name is worked out anew for each record, giving out1 and out2. These names stay
    // in lower case and get no extension, unlike those of COPY.
    EXPECT_EQ(f.RunSource(std::string(kFill) + "gruss = 'Welt'\n"
                                               "abcdefghijklmn = 1\n"
                                               "MERGE brief TO 'out' + LTRIM(STR(RECNO()))"),
              0);
    // The memo gives its text here, not the marker NOTE that COPY writes, and the amount loses its
    // leading blanks.
    EXPECT_EQ(f.File("out1"),
              "Hallo Meier, Welt und @nix @ Y:\r\nText 12.50;01/15/90.\r\n1opq\r\nlast\r\n");
    // The empty memo and the empty date leave nothing behind, so the second line starts with the
    // blank that stood between @notiz and @amount.
    EXPECT_EQ(f.File("out2"), "Hallo Abel, Welt und @nix @ N:\r\n 300.00;.\r\n1opq\r\nlast\r\n");
    // A missing template has its own code, 79; a target that cannot be made gives 78 as in COPY.
    EXPECT_EQ(f.RunSource("MERGE nothing TO 'x'"), 79);
    EXPECT_EQ(f.RunSource("MERGE brief TO 'nodir/x' NEXT 1"), 78);
}

}  // namespace
}  // namespace vel::test
