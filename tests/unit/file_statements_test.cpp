// The file statements (ERASE, DELETE FILE, RENAME, COPY FILE, SET DEFAULT,
// SET PATH, the directory of one kind of file, CHDIR) and FILE(), compiled by velc
// and run in a directory of their own with a file slot table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/dbf_file.h"
#include "data/file_slots.h"
#include "data/file_statements.h"
#include "platform/fs.h"
#include "tests/unit/exec_support.h"

namespace vel::test {
namespace {

namespace fs = std::filesystem;

class FileFixture : public ExecFixture {
  public:
    FileFixture() : slots(4) {
        data::RegisterFileStatements(rt.statements);
        rt.fileSlots = &slots;
        fs::create_directories(dir / "sub");
        char here[4096];
        if (::getcwd(here, sizeof here)) cwd = here;
        fs::current_path(dir);
        rt.startDirectory = dir.string() + "/";
    }
    ~FileFixture() { fs::current_path(cwd); }

    void Make(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    // The file's contents, or none when it is not there.
    std::optional<std::string> Contents(const std::string& name) {
        if (!fs::is_regular_file(dir / name)) return std::nullopt;
        std::ifstream in(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    data::FileSlots slots;
    std::string cwd;
};

struct FileState {
    std::string name;
    std::optional<std::string> contents;  // none: the file must not be there
};

TEST(FileStatements, NamesErrorsAndOpenFiles) {
    struct Case {
        std::string source;
        std::string open;  // a file a slot holds while the statement runs ("r:" read-only)
        int error;
        std::vector<FileState> after;
    };
    // Before each case: a.txt "A", c.txt "C", sub/a.txt "S".
    const Case cases[] = {
        // ERASE and DELETE FILE, names in every form.
        {"ERASE a.txt", "", 0, {{"a.txt", {}}, {"c.txt", "C"}}},
        {"ERASE A.TXT", "", 0, {{"a.txt", {}}}},
        {"DELETE FILE (\"a\" + \".txt\")", "", 0, {{"a.txt", {}}}},
        {"n = \"a.txt\"\nERASE &n", "", 0, {{"a.txt", {}}}},
        {"n = \"a\"\nERASE &n..txt", "", 0, {{"a.txt", {}}}},
        {"ERASE \"sub\\a.txt\"", "", 0, {{"a.txt", "A"}, {"sub/a.txt", {}}}},
        {"ERASE missing.txt", "", 79, {}},
        {"ERASE a", "", 79, {{"a.txt", "A"}}},
        {"ERASE sub", "", 79, {}},
        {"ERASE \"\"", "", 79, {}},
        {"ERASE \"a*.txt\"", "", 79, {{"a.txt", "A"}}},
        {"ERASE \"a?txt\"", "", 79, {{"a.txt", "A"}}},
        {"ERASE a.txt", "a.txt", 87, {{"a.txt", "A"}}},
        {"ERASE a.txt", "A.TXT", 87, {{"a.txt", "A"}}},
        // RENAME never replaces a file.
        {"RENAME a.txt TO b.txt", "", 0, {{"a.txt", {}}, {"b.txt", "A"}}},
        {"RENAME a.txt TO sub\\b.txt", "", 0, {{"a.txt", {}}, {"sub/b.txt", "A"}}},
        {"RENAME a.txt TO c.txt", "", 10, {{"a.txt", "A"}, {"c.txt", "C"}}},
        {"RENAME a.txt TO sub\\a.txt", "", 10, {{"a.txt", "A"}, {"sub/a.txt", "S"}}},
        {"RENAME a.txt TO A.TXT", "", 10, {{"a.txt", "A"}}},
        {"RENAME missing.txt TO b.txt", "", 79, {{"b.txt", {}}}},
        {"RENAME a.txt TO nodir\\b.txt", "", 79, {{"a.txt", "A"}}},
        {"RENAME a.txt TO \"b|.txt\"", "", 79, {{"a.txt", "A"}}},
        {"RENAME a.txt TO b.txt", "a.txt", 87, {{"a.txt", "A"}, {"b.txt", {}}}},
        {"f = \"a.txt\"\nt = \"b\"\nRENAME &f TO (t + \".txt\")", "", 0, {{"b.txt", "A"}}},
        // COPY FILE replaces a closed target, never the source or an open file.
        {"COPY FILE a.txt TO b.txt", "", 0, {{"a.txt", "A"}, {"b.txt", "A"}}},
        {"COPY FILE a.txt TO c.txt", "", 0, {{"c.txt", "A"}}},
        {"COPY FILE a.txt TO a.txt", "", 10, {{"a.txt", "A"}}},
        {"COPY FILE a.txt TO A.TXT", "", 10, {{"a.txt", "A"}}},
        {"COPY FILE a.txt TO A.TXT", "r:a.txt", 10, {{"a.txt", "A"}}},
        {"COPY FILE a.txt TO A.TXT", "a.txt", 87, {{"a.txt", "A"}}},
        {"COPY FILE a.txt TO c.txt", "c.txt", 87, {{"c.txt", "C"}}},
        {"COPY FILE a.txt TO b.txt", "r:a.txt", 0, {{"b.txt", "A"}}},
        {"COPY FILE a.txt TO b.txt", "a.txt", 87, {{"b.txt", {}}}},
        {"COPY FILE a.txt TO c.txt", "r:c.txt", 87, {{"c.txt", "C"}}},
        {"COPY FILE missing.txt TO b.txt", "", 79, {{"b.txt", {}}}},
        {"COPY FILE a.txt TO nodir\\b.txt", "", 79, {}},
        {"COPY FILE a.txt TO \"b*.txt\"", "", 79, {}},
        // The default directory goes in front of names without one.
        {"SET DEFAULT TO sub\nERASE a.txt", "", 0, {{"a.txt", "A"}, {"sub/a.txt", {}}}},
        {"SET DEFAULT TO sub\\\nERASE a.txt", "", 0, {{"sub/a.txt", {}}}},
        {"SET DEFAULT TO \"  sub  \"\nERASE a.txt", "", 0, {{"sub/a.txt", {}}}},
        {"d = \"sub\"\nSET DEFAULT TO &d\nCOPY FILE a.txt TO d.txt", "", 0, {{"sub/d.txt", "S"}}},
        {"SET DEFAULT TO sub\nCOPY FILE a.txt TO b.txt", "", 0, {{"sub/b.txt", "S"}}},
        {"SET DEFAULT TO sub\nSET DEFAULT TO\nERASE a.txt",
         "",
         0,
         {{"a.txt", {}}, {"sub/a.txt", "S"}}},
        {"SET DEFAULT TO nodir\nERASE a.txt", "", 79, {{"a.txt", "A"}}},
        {"SET DEFAULT TO \"x*\"", "", 79, {}},
        // SET PATH TO makes its directory current; without one the start directory.
        {"SET PATH TO sub\nERASE a.txt", "", 0, {{"a.txt", "A"}, {"sub/a.txt", {}}}},
        {"SET PATH TO sub\nSET PATH TO\nERASE a.txt", "", 0, {{"a.txt", {}}, {"sub/a.txt", "S"}}},
        {"SET PATH TO nodir", "", 79, {}},
        {"SET PATH TO a.txt", "", 79, {}},
        // CHDIR: a drive prefix is skipped, and a directory that is not there
        // changes nothing, silently.
        {"CHDIR sub\nERASE a.txt", "", 0, {{"a.txt", "A"}, {"sub/a.txt", {}}}},
        {"CHDIR C:sub\\\nERASE a.txt", "", 0, {{"a.txt", "A"}, {"sub/a.txt", {}}}},
        {"CHDIR sub\nCHDIR ..\nERASE a.txt", "", 0, {{"a.txt", {}}, {"sub/a.txt", "S"}}},
        {"CHDIR nodir\nERASE a.txt", "", 0, {{"a.txt", {}}}},
    };
    for (const Case& c : cases) {
        FileFixture fx;
        fx.Make("a.txt", "A");
        fx.Make("c.txt", "C");
        fx.Make("sub/a.txt", "S");
        bool reading = c.open.starts_with("r:");
        int slot = c.open.empty()
                       ? -1
                       : fx.slots.Open(c.open.substr(reading ? 2 : 0),
                                       reading ? data::Access::Read : data::Access::ReadWrite);
        ASSERT_TRUE(c.open.empty() || slot >= 0) << c.open;
        EXPECT_EQ(fx.RunSource(c.source), c.error) << c.source;
        fs::current_path(fx.dir);
        for (const FileState& f : c.after)
            EXPECT_EQ(fx.Contents(f.name), f.contents) << c.source << ": " << f.name;
        EXPECT_TRUE(slot < 0 || fx.slots.IsOpen(slot)) << c.source;
    }
}

// CHDIR to a drive of the configuration goes to its directory; a drive
// alone to the drive's directory itself.
TEST(FileStatements, ChdirToAConfiguredDrive) {
    FileFixture fx;
    platform::SetDrives({{"D", fx.dir.string()}});
    struct Case {
        const char* source;
        const char* erased;
    };
    const Case cases[] = {
        {"CHDIR D:\\sub\nERASE a.txt", "sub/a.txt"},
        {"CHDIR D:sub\\\nERASE a.txt", "sub/a.txt"},
        {"CHDIR D:\nERASE b.txt", "b.txt"},
    };
    for (const Case& c : cases) {
        fx.Make("sub/a.txt", "S");
        fx.Make("b.txt", "B");
        fs::current_path("/");
        EXPECT_EQ(fx.RunSource(c.source), 0) << c.source;
        EXPECT_FALSE(fx.Contents(c.erased)) << c.source;
    }
    platform::SetDrives({});
    fs::current_path(fx.dir);
}

// A table open in the runtime is neither copied (its file lacks the count of
// the record just appended), erased nor renamed; closed, its copy opens as a
// table of that record.
TEST(FileStatements, AnOpenTable) {
    FileFixture fx;
    data::FieldLayout name;
    std::strcpy(name.name, "NAME");
    name.letter = 'C';
    name.width = 4;
    int error = 0;
    std::unique_ptr<data::DbfFile> table =
        data::DbfFile::Create(fx.slots, "kunden.dbf", {name}, error);
    ASSERT_TRUE(table) << error;
    ASSERT_EQ(table->AppendRecord(reinterpret_cast<const uint8_t*>(" Ute")), 0);
    EXPECT_EQ(fx.RunSource("ERASE KUNDEN.DBF"), 87);
    EXPECT_EQ(fx.RunSource("RENAME kunden.dbf TO alt.dbf"), 87);
    EXPECT_EQ(fx.RunSource("COPY FILE kunden.dbf TO kopie.dbf"), 87);
    EXPECT_FALSE(fx.Contents("kopie.dbf"));
    ASSERT_EQ(table->UpdateHeader(true), 0);  // as closing the table does
    table.reset();
    EXPECT_EQ(fx.RunSource("COPY FILE kunden.dbf TO kopie.dbf"), 0);
    std::unique_ptr<data::DbfFile> copy =
        data::DbfFile::Open(fx.slots, "kopie.dbf", data::OpenOptions{}, error);
    ASSERT_TRUE(copy) << error;
    EXPECT_EQ(copy->RecordCount(), 1u);
    copy.reset();
    EXPECT_EQ(fx.RunSource("ERASE kunden.dbf"), 0);
    EXPECT_FALSE(fx.Contents("kunden.dbf"));
}

// With one slot left the source takes it: the copy fails with 38 and the
// target keeps its contents; with none left the source cannot be opened.
TEST(FileStatements, CopyFileWithoutSlotsLeavesTheTarget) {
    for (int used : {3, 4}) {
        FileFixture fx;
        fx.Make("a.txt", "A");
        fx.Make("c.txt", "C");
        for (int i = 0; i < used; ++i) {
            fx.Make("h" + std::to_string(i), "");
            ASSERT_GE(fx.slots.Open("h" + std::to_string(i), data::Access::Read), 0);
        }
        EXPECT_EQ(fx.RunSource("COPY FILE a.txt TO c.txt\nCOPY FILE a.txt TO b.txt"), 38);
        EXPECT_EQ(fx.Contents("c.txt"), "C") << used;
        EXPECT_FALSE(fx.Contents("b.txt")) << used;
    }
}

// Op 146: a kind of file gets a directory of its own (kind 3, the memory
// files of SAVE), which the next SET DEFAULT replaces; kinds outside 0..8 are 52.
TEST(FileStatements, TheDirectoryOfOneKindOfFile) {
    FileFixture fx;
    OverlayBuilder b;
    uint16_t sub = b.Text("sub"), x = b.Text("x"), none = b.Text("");
    b.Statement({op::PushCharConst, sub, op::TextArg1, op::SetMod1, 3, op::KindDirectory});
    b.Statement({op::PushCharConst, x, op::FileMem, op::SetMod1, 0, op::SaveTo});
    b.Statement({op::PushCharConst, none, op::TextArg1, op::SetDefault});
    b.Statement({op::PushCharConst, b.Text("y"), op::FileMem, op::SetMod1, 0, op::SaveTo});
    b.End();
    EXPECT_EQ(fx.Run(b), 0) << (fx.host.boxes.empty() ? "" : fx.host.boxes[0]);
    EXPECT_TRUE(fx.Contents("sub/x.MEM"));
    EXPECT_TRUE(fx.Contents("y.MEM"));
    EXPECT_FALSE(fx.Contents("sub/y.MEM"));

    for (int16_t kind : {9, -2, 100}) {
        FileFixture f;
        OverlayBuilder k;
        k.Statement({op::PushCharConst, k.Text("sub"), op::TextArg1, op::SetMod1, uint16_t(kind),
                     op::KindDirectory});
        k.End();
        f.Run(k);
        EXPECT_EQ(f.rt.err.lastError, 52) << kind;
    }
}

TEST(FileStatements, DirectoryPrefixes) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"   ", ""},
        {"sub", "sub\\"},
        {"sub\\", "sub\\"},
        {"C:", "C:"},
        {" C:\\D ", "C:\\D\\"},
        {"/tmp/x/", "/tmp/x/"},
    };
    for (auto [text, prefix] : cases) EXPECT_EQ(data::DirectoryPrefix(text), prefix) << text;
}

// FILE() and DFLTDRV(): a name that is not there is false without a box;
// one the system refuses for another reason shows its DOS error number.
TEST(FileStatements, FileAndTheDefaultDirectory) {
    FileFixture fx;
    fx.Make("a.txt", "A");
    EXPECT_EQ(fx.RunSource("?? FILE(\"a.txt\"), FILE(\"A.TXT  \"), FILE(\"b.txt\"), FILE(\"\")"),
              0);
    EXPECT_EQ(fx.Said(), "6:.T.|6:.T.|6:.F.|6:.F.");
    EXPECT_TRUE(fx.host.boxes.empty());
    fx.output.clear();
    EXPECT_EQ(fx.RunSource("?? FILE(\"sub\")"), 0);
    EXPECT_EQ(fx.Said(), "6:.F.");
    ASSERT_EQ(fx.host.boxes.size(), 1u);
    EXPECT_EQ(fx.host.boxes[0], "DOS fehler No. 5 datei sub.");
    fx.output.clear();
    EXPECT_EQ(fx.RunSource("?? DFLTDRV()\nSET DEFAULT TO C:\\DATEN\n?? DFLTDRV()"), 0);
    EXPECT_EQ(fx.Said(), "9:C:\\DATEN\\");
}

}  // namespace
}  // namespace vel::test
