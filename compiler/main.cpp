// velc: compiles xBase sources (.PRG) into an overlay file (.VLO), or lists one.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "compiler/compiler.h"
#include "compiler/disasm.h"
#include "compiler/follow.h"
#include "compiler/forms.h"
#include "lang/set_switches.h"

namespace {

// The first source's base name with ".VLO", in the current directory.
std::string DefaultOutput(const std::string& source) {
    // stem() drops the directory and the last extension only: "src/app.main.prg" gives
    // "app.main.VLO".
    std::filesystem::path p(source);
    return p.stem().string() + ".VLO";
}

// Returns the exit code of the process: 0 when listed, 1 when the file cannot be opened or
// ListOverlay rejects it. The listing goes to stdout and messages to stderr, so redirected output
// holds the listing alone.
int List(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fmt::print(stderr, "velc: cannot open {}\n", path);
        return 1;
    }
    // The extra parentheses around the first iterator keep this a variable; without them C++ would
    // read the line as a function declaration.
    std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::string out, error;
    if (!vel::ListOverlay(image, out, error)) {
        fmt::print(stderr, "velc: {}: {}\n", path, error);
        return 1;
    }
    fmt::print("{}", out);
    return 0;
}

// velc --form-text FILE.FRM|FILE.LBL: the form in our text form (compiler/FORMS.md).
int FormText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fmt::print(stderr, "velc: cannot open {}\n", path);
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    int line = 0;
    // Only these two spellings select the report reader; a file with another extension is read as
    // a label form.
    bool report = std::filesystem::path(path).extension() == ".FRM" ||
                  std::filesystem::path(path).extension() == ".frm";
    if (report) {
        std::optional<vel::ReportForm> form = vel::ReadReportForm(bytes, error, &line);
        if (form) {
            fmt::print("{}", vel::ReportFormText(*form));
            return 0;
        }
    }
    // A report that could not be read arrives here too. It yields an empty optional without
    // running the label reader, so `error` and `line` still hold the report reader's message for
    // the shared error exit below.
    std::optional<vel::LabelForm> form =
        report ? std::nullopt : vel::ReadLabelForm(bytes, error, &line);
    if (!form) {
        if (line)
            fmt::print(stderr, "velc: {}:{}: {}\n", path, line, error);
        else
            fmt::print(stderr, "velc: {}: {}\n", path, error);
        return 1;
    }
    fmt::print("{}", vel::LabelFormText(*form));
    return 0;
}

// Returns whether the whole image reached the file; on failure it tries to remove what was
// written.
bool Write(const std::string& path, const std::vector<uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    // Closing flushes the buffer, so a disk that fills up at the last moment shows in the stream
    // state tested next. Testing before the close would miss it.
    out.close();
    if (out) return true;
    std::error_code ec;
    // The error_code overload reports through `ec` instead of throwing; its result is ignored
    // because the caller already reports the failed write.
    std::filesystem::remove(path, ec);
    return false;
}

// Runs the stages in order: read, follow, compile, finish, write. They share `diags`, and each
// stage after reading is skipped once it holds something, so no overlay is written from a failed
// compile. `sources` must not be empty, since the default output name comes from its first entry.
int Compile(const std::vector<std::string>& sources, std::string output, bool follow,
            vel::SourceCodePage codePage, bool lenient) {
    vel::Diagnostics diags;
    std::vector<vel::SourceFile> files(sources.size());
    // The loop does not stop at a file that fails, so one run can report problems in several
    // sources.
    for (size_t i = 0; i < sources.size(); ++i)
        vel::ReadSourceFile(sources[i], files[i], diags, codePage);
    // Takes the whole list of files and must run before CompileFiles, which gets the same list.
    if (follow && !diags.Any()) vel::FollowSources(files, diags);
    vel::Compiler compiler(diags);
    compiler.SetFollowing(follow);
    compiler.SetLenient(lenient);
    if (!diags.Any()) compiler.CompileFiles(files);
    std::vector<uint8_t> image;
    if (!diags.Any()) image = compiler.Finish();
    // Printed before the test below, so text that Format() returns appears whether or not the run
    // goes on to write a file.
    fmt::print(stderr, "{}", diags.Format());
    if (diags.Any()) return 1;
    if (output.empty()) output = DefaultOutput(sources.front());
    if (!Write(output, image)) {
        fmt::print(stderr, "velc: cannot write {}\n", output);
        return 1;
    }
    return 0;
}

// The words of SET DATE and the formats they select.
std::string DateWordsHelp() {
    std::string help = "SET DATE formats (year in full with SET CENTURY ON):\n";
    // The word is padded to 14 columns and the mode to 3, which lines up the formats: a word of 3
    // letters is followed by 11 blanks.
    for (const vel::DateModeWord& w : vel::DateModeWords())
        help += fmt::format("  {:<14}mode {:<3}{}\n", w.word, w.mode, w.form);
    return help;
}

}  // namespace

// Exit codes: 0 for success or help, 1 when a file cannot be read, compiled or written, 2 for a
// wrong command line.
int main(int argc, char** argv) {
    CLI::App app{"velc: compiles xBase sources (.PRG) into one overlay file (.VLO)"};
    std::vector<std::string> sources;
    std::string output, listing;
    app.add_option("sources", sources, "source files, compiled in this order (.PRG)");
    app.add_option("-o,--output", output, "overlay file to write (default: FIRST.VLO)");
    bool noFollow = false;
    app.add_flag("--no-follow", noFollow,
                 "compile only the files given: a DO of a procedure they lack runs the overlay "
                 "file of that name (default: DO, SET PROCEDURE and calls of unknown functions "
                 "bring in NAME.PRG of the first file's directory)");
    std::string codePageName = "1252";
    app.add_option("--codepage", codePageName,
                   "code page of the sources: 437, 850, 860 (DOS; texts are stored for the OEM "
                   "font), 1252 or utf-8 (default 1252, a UTF-8 file is recognised as such)");
    bool lenient = false;
    app.add_flag("--lenient", lenient,
                 "an IF, DO WHILE, DO CASE, FOR or SCAN still open at the end of a procedure or "
                 "file is a warning and closes there (default: an error)");
    // CLI11 rejects the excluded combinations while parsing, so the dispatch at the end need not
    // check for them.
    app.add_option("--list", listing, "print a readable listing of an overlay file")
        ->excludes("sources")
        ->excludes("-o");
    std::string formText;
    app.add_option("--form-text", formText,
                   "print a report form (.FRM) or label form (.LBL), binary or text, in the "
                   "text form of compiler/FORMS.md")
        ->excludes("sources")
        ->excludes("-o")
        ->excludes("--list");
    app.footer(DateWordsHelp());
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help, and exit() prints the text and returns 0 for it. Its
        // various error codes are folded into 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    // Checked before the choice of mode, so an unknown code page name ends the run even with
    // --list or --form-text.
    std::optional<vel::SourceCodePage> codePage = vel::ParseSourceCodePage(codePageName);
    if (!codePage) {
        fmt::print(stderr, "velc: unknown code page '{}' (use {})\n", codePageName,
                   vel::kSourceCodePageNames);
        return 2;
    }
    if (!listing.empty()) return List(listing);
    if (!formText.empty()) return FormText(formText);
    // Checked by hand instead of marking the option as required, because --list and --form-text
    // run without sources.
    if (sources.empty()) {
        fmt::print(stderr, "velc: no source files\n{}", app.help());
        return 2;
    }
    return Compile(sources, output, !noFollow, *codePage, lenient);
}
