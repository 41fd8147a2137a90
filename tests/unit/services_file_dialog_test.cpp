// The file dialog's keys, options and results, driven by scripts in a
// directory of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/headless.h"
#include "platform/system.h"
#include "platform/window_system.h"
#include "services/file_dialog.h"

namespace vel::services {
namespace {

namespace fs = std::filesystem;

// Runs the test in a fresh directory with A.TXT, B.TXT and SUB, and goes back after.
class FileDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(platform::CurrentDirectory(previous_));
        dir_ = fs::temp_directory_path() / ("vel-file-dialog-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "SUB");
        for (const char* n : {"A.TXT", "B.TXT", "C.DAT"}) std::ofstream(dir_ / n) << "x";
        ASSERT_TRUE(platform::SetCurrentDirectory(dir_.string()));
    }
    void TearDown() override {
        platform::SetCurrentDirectory(previous_);
        fs::remove_all(dir_);
    }
    // The dialog's result for the keys; the request keeps what it ended with.
    int Run(const std::string& keys, FileRequest& r) {
        platform::Script script;
        platform::ScriptError error;
        EXPECT_TRUE(platform::ParseScript(keys, script, error)) << error.message;
        platform::HeadlessBackend backend(script);
        backend.SetEcho(nullptr);
        platform::WindowSystem ws(&backend);
        return SelectFileDialog(ws, 0, r);
    }

    std::string previous_;
    fs::path dir_;
};

TEST_F(FileDialogTest, KeysOptionsAndResults) {
    struct Case {
        int options;
        const char* defaultName;
        const char* keys;
        int result;
        const char* selected;
    };
    // Tab goes name field, files, directories, then the buttons that are there
    // and enabled: Auswählen, Neu, the box, Abbrechen.
    // clang-format off
    const Case cases[] = {
        {0,    "",        "A.TXT{Enter}",                                   0,  "A.TXT"},
        {0,    "",        "{Esc}",                                          -1, ""},
        {0,    "OLD.TXT", "{Esc}",                                          -1, ""},
        {0,    "OLD.TXT", "{Enter}",                                        0,  "OLD.TXT"},
        {0,    "OLD.TXT", "NEW.TXT{Enter}",                                 0,  "NEW.TXT"},  // typing replaces the marked name
        {0,    "",        "xx{Backspace}{Backspace}Z.TXT{Home}{Del}B{Enter}", 0,  "B.TXT"},
        {0,    "",        "{Alt+A}A.TXT{Alt+A}",                            0,  "A.TXT"},  // grey until there is a name
        {0,    "",        "{Tab}{End}{Enter}",                              0,  "B.TXT"},  // the file list, sorted
        {0,    "",        "{Tab}{Down}{Tab}{Tab}{Space}",                   0,  "A.TXT"},  // the list enables Auswählen
        {0,    "",        "A.TXT{Tab}{Tab}{Tab}{Tab}{Space}",               -1, ""},       // no Neu: Abbrechen comes next
        {0x01, "",        "A.TXT{Tab}{Tab}{Tab}{Tab}{Enter}",               1,  "A.TXT"},
        {0x02, "",        "A.TXT{Tab}{Tab}{Tab}{Tab}{Space}",               -1, ""},       // a grey box is skipped
        {0x06, "",        "A.TXT{Tab}{Tab}{Tab}{Tab}{Space}{Enter}",        4,  "A.TXT"},
        {0x06, "",        "A.TXT{Tab}{Tab}{Tab}{Tab}{Space}{Space}{Enter}", 0,  "A.TXT"},  // ticked twice
        {0x07, "",        "A.TXT{Tab}{Tab}{Tab}{Tab}{Tab}{Space}{Shift+Tab}{Space}", 5, "A.TXT"},
        {0x05, "",        "A.TXT{Enter}",                                   0,  "A.TXT"},  // the box is not shown
        {0,    "",        "*.DAT{Enter}{Tab}{Down}{Enter}",                 0,  "C.DAT"},  // a new pattern
        {0,    "",        "SUB\\*.TXT{Enter}{Tab}{Down}{Enter}{Esc}",       -1, ""},       // SUB holds nothing
    };
    // clang-format on
    for (const Case& c : cases) {
        FileRequest r;
        r.pattern = "*.TXT";
        r.options = c.options;
        r.selected = c.defaultName;
        EXPECT_EQ(Run(c.keys, r), c.result) << c.keys;
        EXPECT_EQ(r.selected, c.selected) << c.keys;
        ASSERT_TRUE(platform::SetCurrentDirectory(dir_.string()));
    }
}

TEST_F(FileDialogTest, TheNameFieldHoldsSixtyEightCharacters) {
    FileRequest r;
    EXPECT_EQ(Run(std::string(70, 'N') + "{Enter}", r), 0);
    EXPECT_EQ(r.selected, std::string(68, 'N'));
}

TEST_F(FileDialogTest, AWildcardNameWithADirectoryChangesThere) {
    FileRequest r;
    r.pattern = "*.TXT";
    EXPECT_EQ(Run("SUB\\*.DBF{Enter}{Esc}", r), -1);
    EXPECT_EQ(r.pattern, "*.DBF");
    EXPECT_EQ(fs::current_path().filename(), "SUB");
}

TEST_F(FileDialogTest, OverlayChoiceOffersTheNameAsAnOverlay) {
    struct Case {
        const char* name;
        const char* keys;
        int result;
        const char* after;
    };
    // clang-format off
    const Case cases[] = {
        {"demo.prg",      "{Enter}", 1, "DEMO.VLO"},
        {"sub\\demo",     "{Enter}", 1, "SUB\\DEMO.VLO"},
        {"",              "X{Enter}", 1, "X"},
        {"demo.prg",      "{Esc}",   0, ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        platform::Script script;
        platform::ScriptError error;
        ASSERT_TRUE(platform::ParseScript(c.keys, script, error));
        platform::HeadlessBackend backend(script);
        backend.SetEcho(nullptr);
        platform::WindowSystem ws(&backend);
        std::string name = c.name;
        EXPECT_EQ(ChooseOverlayFile(ws, 0, name, kStartCaption, 0), c.result) << c.name;
        EXPECT_EQ(name, c.after) << c.name;
    }
}

}  // namespace
}  // namespace vel::services
