// INSTALL.INF as a profile file: sections, keys, fields and [Application].
#include <gtest/gtest.h>

#include "install/profile.h"
#include "install/script.h"

namespace vel {
namespace {

// One text gathers the parser's edge cases: a key ahead of any section, comments with and without
// indentation, a line lacking an equals sign, mixed CRLF and LF endings, and a section name
// repeated in another case.
TEST(Profile, ReadsSectionsKeysAndComments) {
    Profile p = Profile::Parse(
        "key=before any section\r\n"
        "[Application]\r\n"
        "  Name = Kunden  Verwaltung \r\n"
        "; Title=commented out\r\n"
        "   ;Directory=also a comment\r\n"
        "line without equals sign\r\n"
        "Free Space=12kb\r\n"
        "[files]\n"
        "1=A.TXT 0 1 N\n"
        "1=B.TXT 0 1 N\n"
        "[APPLICATION]\n"
        "Name=second section with the same name\n"
        "Title=ignored too\n");
    // Section and key names match regardless of case. Blanks around the value are trimmed while
    // the two inside it stay, and the later [APPLICATION] does not replace the Name of the first.
    EXPECT_EQ(p.GetString("application", "NAME"), "Kunden  Verwaltung");
    // Title stands in a comment of the first section and as a real key of the second, so an absent
    // result shows both that the comment is skipped and that the later section is not consulted.
    EXPECT_FALSE(p.Get("Application", "Title"));
    EXPECT_FALSE(p.Get("Application", "Directory"));
    // The number ends at the first character that is not a digit, so 12kb gives 12. The missing
    // Files Total gives the caller's default.
    EXPECT_EQ(p.GetInt("Application", "Free Space", -1), 12);
    EXPECT_EQ(p.GetInt("Application", "Files Total", -1), -1);
    ASSERT_NE(p.Find("FILES"), nullptr);
    // Both entries of a repeated key are walked, each with its own value.
    ASSERT_EQ(p.Find("Files")->entries.size(), 2u);
    EXPECT_EQ(p.Find("Files")->entries[1].value, "B.TXT 0 1 N");
    // Neither the key before the first header nor the repeated [APPLICATION] adds a section of its
    // own.
    EXPECT_EQ(p.sections.size(), 2u);
}

TEST(Profile, IntegerValuesTakeTheLeadingNumber) {
    Profile p = Profile::Parse("[A]\nx=abc\ny=-5\nz=99999999999999999999999\n");
    // A key that is present but holds no number reads as 0; the default 7 is not used for it.
    EXPECT_EQ(p.GetInt("A", "x", 7), 0);
    EXPECT_EQ(p.GetInt("A", "y", 7), -5);
    // The digits need more than 64 bits. The exact result is left open, but it must not wrap to a
    // negative number or to 0.
    EXPECT_GT(p.GetInt("A", "z", 7), 0);
}

// With ok false, SplitFields must return no value at all. That differs from an empty list, which
// is the valid result for an empty text.
struct FieldCase {
    const char* value;
    std::vector<std::string> fields;
    bool ok = true;
};

// Quotes group characters within a field and need not enclose all of it: ab"c d"e f gives "abc de"
// and "f". A doubled quote inside quotes stands for one quote, and a run of blanks and tabs is one
// separator.
TEST(Profile, SplitsFieldsWithQuotes) {
    const FieldCase cases[] = {
        {"README.TXT 0 1 N", {"README.TXT", "0", "1", "N"}},
        {"  A\t\tB   C  ", {"A", "B", "C"}},
        {"\"Read Me.TXT\" 0 1 N", {"Read Me.TXT", "0", "1", "N"}},
        {"\"Sag \"\"Hallo\"\"\" x", {"Sag \"Hallo\"", "x"}},
        {"\"\" 0", {"", "0"}},
        {"ab\"c d\"e f", {"abc de", "f"}},
        {"", {}},
        {"\"open 0 1 N", {}, false},
    };
    for (const FieldCase& c : cases) {
        std::optional<std::vector<std::string>> fields = SplitFields(c.value);
        ASSERT_EQ(fields.has_value(), c.ok) << c.value;
        if (c.ok) {
            EXPECT_EQ(*fields, c.fields) << c.value;
        }
    }
}

TEST(Profile, ScriptBytesBecomeUtf8) {
    // E4 and 80 do not form valid UTF-8 here, so they are read as code page 1252: a umlaut and the
    // euro sign.
    EXPECT_EQ(ScriptTextToUtf8("H\xE4ndler \x80"), "H\xC3\xA4ndler \xE2\x82\xAC");
    // Text that is already UTF-8 must pass unchanged; taken byte by byte, C3 A4 would become two
    // characters.
    EXPECT_EQ(ScriptTextToUtf8("H\xC3\xA4ndler"), "H\xC3\xA4ndler");
}

// The body goes under an [Application] header that the loop adds. The directory is the expected
// normalised path and is compared only when ok is true.
struct AppCase {
    const char* name;
    const char* body;
    bool ok;
    const char* directory = "";
};

TEST(Script, ApplicationSection) {
    // A drive path is upper-cased and loses its trailing backslash, except for a root, because D:
    // alone would mean the drive's current directory. Free Space=viel reads as 0 and so fails like
    // the explicit 0.
    const AppCase cases[] = {
        {"complete", "Name=N\nTitle=T\nDirectory=c:\\velapp\\\nFree Space=1\nFiles Total=1", true,
         "C:\\VELAPP"},
        {"drive root keeps its backslash",
         "Name=N\nTitle=T\nDirectory=d:\\\nFree Space=1\nFiles Total=1", true, "D:\\"},
        {"host path keeps its case",
         "Name=N\nTitle=T\nDirectory=/opt/VelApp/\nFree Space=1\nFiles Total=1", true,
         "/opt/VelApp"},
        {"no name", "Title=T\nDirectory=C:\\A\nFree Space=1\nFiles Total=1", false},
        {"empty title", "Name=N\nTitle=\nDirectory=C:\\A\nFree Space=1\nFiles Total=1", false},
        {"no directory", "Name=N\nTitle=T\nFree Space=1\nFiles Total=1", false},
        {"free space 0", "Name=N\nTitle=T\nDirectory=C:\\A\nFree Space=0\nFiles Total=1", false},
        {"free space not a number",
         "Name=N\nTitle=T\nDirectory=C:\\A\nFree Space=viel\nFiles Total=1", false},
        {"files total missing", "Name=N\nTitle=T\nDirectory=C:\\A\nFree Space=1", false},
        {"files total negative", "Name=N\nTitle=T\nDirectory=C:\\A\nFree Space=1\nFiles Total=-4",
         false},
    };
    for (const AppCase& c : cases) {
        Profile p = Profile::Parse(std::string("[Application]\n") + c.body + "\n");
        std::optional<ApplicationInfo> app = ReadApplication(p);
        ASSERT_EQ(app.has_value(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(app->directory, c.directory) << c.name;
        }
    }
}

struct EntryCase {
    const char* name;
    const char* value;
    bool ok;
};

TEST(Script, FileEntries) {
    // Directory 1 lies inside the target and directory 2 climbs out of it. Key 0 is not listed,
    // yet entries using it are accepted, as it stands for the target itself.
    Profile script =
        Profile::Parse("[Directories]\n1=DATA\n2=..\\OUT\n[Disks]\n1=Disk 1\nB=Disk B\n");
    // The fields are name, directory key, disk key and compression flag. Key 2 does exist in the
    // script, so it is refused for the path behind it, whereas key 3 fails the lookup.
    const EntryCase cases[] = {
        {"plain in the target", "README.TXT 0 1 N", true},
        {"quoted name", "\"Read Me.TXT\" 0 1 N", true},
        {"subdirectory and named disk", "KUNDEN.DB_ 1 B y", true},
        {"three fields", "README.TXT 0 1", false},
        {"five fields", "README.TXT 0 1 N X", false},
        {"unknown directory key", "README.TXT 3 1 N", false},
        {"directory leaving the target", "README.TXT 2 1 N", false},
        {"unknown disk", "README.TXT 0 2 N", false},
        {"name leaving the source", "..\\README.TXT 0 1 N", false},
        {"absolute name", "\\ETC\\PASSWD 0 1 N", false},
        {"open quote", "\"README.TXT 0 1 N", false},
    };
    for (const EntryCase& c : cases)
        EXPECT_EQ(ParseFileEntry({"k", c.value}, script).has_value(), c.ok) << c.name;

    // Keys are resolved to their texts: 1 becomes DATA and B becomes Disk B. A lower-case y counts
    // as compressed too.
    std::optional<FileEntry> file = ParseFileEntry({"k", "KUNDEN.DB_ 1 B y"}, script);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->subdirectory, "DATA");
    EXPECT_EQ(file->diskLabel, "Disk B");
    EXPECT_TRUE(file->compressed);
    // YES does not invalidate the entry, but only the single letter turns compression on.
    EXPECT_FALSE(ParseFileEntry({"k", "A.TXT 0 1 YES"}, script)->compressed);
}

TEST(Script, WindowsFileAndGroupEntries) {
    Profile script = Profile::Parse("[Disks]\n1=Disk 1\n");
    // These entries have no directory key; a subdirectory is part of the name. The refused ones
    // lack the flag, name a disk outside [Disks], or give an absolute path.
    EXPECT_TRUE(ParseWindowsFileEntry({"k", "SYSTEM\\VBX.DL_ 1 Y"}, script));
    EXPECT_FALSE(ParseWindowsFileEntry({"k", "VBX.DL_ 1"}, script));
    EXPECT_FALSE(ParseWindowsFileEntry({"k", "VBX.DL_ 2 Y"}, script));
    EXPECT_FALSE(ParseWindowsFileEntry({"k", "C:\\WINDOWS\\X.DLL 1 N"}, script));

    // The quotes hold the command line together across its blank, making it the first of three
    // fields.
    std::optional<GroupItem> item =
        ParseGroupItem({"Kunden", "\"%s\\PROG.EXE %s\\A.VLO\" %s\\P.ICO 0"});
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Kunden");
    // Both %s marks are replaced, and the quotes are already gone from the split field.
    EXPECT_EQ(SubstituteTarget(item->commandLine, "C:\\KU"), "C:\\KU\\PROG.EXE C:\\KU\\A.VLO");
    EXPECT_FALSE(ParseGroupItem({"Kunden", "PROG.EXE 0"}));
}

TEST(Script, DirectoryEntries) {
    // The key must be numeric and the path must stay below the target, so each refused entry
    // breaks one of these rules.
    EXPECT_EQ(ParseDirectoryEntry({"1", "DATA\\ARCHIV"}), "DATA\\ARCHIV");
    EXPECT_FALSE(ParseDirectoryEntry({"A", "DATA"}));
    EXPECT_FALSE(ParseDirectoryEntry({"1", "..\\DATA"}));
    EXPECT_FALSE(ParseDirectoryEntry({"1", "C:\\DATA"}));
}

}  // namespace
}  // namespace vel
