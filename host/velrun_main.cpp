// velrun: the entry point. Chooses the display back end, builds the runtime
// and its host, and leaves with the run's exit status.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "exec/runtime.h"
#include "exec/statements.h"
#include "host/console.h"
#include "host/runtime_host.h"
#include "platform/headless.h"
#include "platform/tty.h"
#include "services/sound.h"

namespace {

// Printed with the help text. The raw literal ends at the first closing parenthesis followed
// directly by a double quote, so the text must not contain that pair.
constexpr const char* kFooter = R"(Display:
  On a terminal velrun draws the screen in it; without one, or with
  --headless, --input or a --dump option, it runs headless.

Input script (headless; UTF-8, one item per line or several inline):
  text            typed as characters
  {Enter} {Esc} {Tab} {ShiftTab} {Backspace} {Space} {Up} {Down} {Left}
  {Right} {Home} {End} {PgUp} {PgDn} {Ins} {Del} {F1}..{F16} {NumMul}
                  keys; prefixes Ctrl+ Shift+ Alt+ combine: {Ctrl+A} {Alt+F4}
  {#N}            the character with CP1252 code N
  {{              a literal "{"
  {OK} {Cancel} {Abort} {Retry} {Ignore} {Yes} {No}, or a line "box: Retry"
                  the answer of the next message box (answers form their
                  own queue; keys never answer a box)
  {Dump}          writes the screen to the dump file at that point
  # comment       a line starting with "#"
  Line ends type nothing. When the script is used up, a message box takes
  its default (the first button: OK, Abort, Yes), a key wait gets {Esc} up
  to 16 times and then the program ends with status 1.
  Every message box is echoed to standard error with the answer taken; the
  file dialog (no APP given) echoes its lists and how it ended, and takes
  keys and clicks like any screen ({Esc} cancels it).

Dump: the main console's rows as UTF-8 text, trailing blanks removed, at the
  end of the run and at each {Dump}; snapshots are separated by a line
  holding a form feed. --dump-attrs writes the same rows as two hex digits
  (background, foreground) per cell; --dump-pixels the same area as binary
  PPM images (8 x 16 pixels a cell: backgrounds, pictures and charts). "-"
  is standard output.

Exit status: 0 normal end (QUIT, end of the program, RETURN at the main
  level); 1 the user ended the run (Abort in the error box, Close,
  Abbrechen in the file dialog), a fatal error, or the input script was
  used up; 2 a bad command line, script or dump file; 255 the orderly end
  itself failed.
  More in host/README.md.)";

// Binary mode hands the line ends to ParseScript as they are in the file. An empty file succeeds
// with empty text; when the file cannot be opened, text is left untouched.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

}  // namespace

// Works in three steps: options, display back end, run. Trouble with the script or a dump file
// returns 2 before a Runtime exists, so the application does not start at all.
int main(int argc, char** argv) {
    CLI::App app{"velrun runs a compiled Velmar application (an overlay file .VLO).", "velrun"};
    std::string overlay, inputPath, dumpPath, attrsPath, pixelsPath;
    bool headless = false, noStatementCache = false, utf8Text = false, bind = false;
    app.add_option(
        "APP", overlay,
        "the overlay file to run (its name is cut to 24 characters; a directory is kept); "
        "without one the file dialog asks");
    app.add_flag("--headless", headless,
                 "run without a terminal: input from a script, screen dumps");
    // CLI11 itself rejects a path that is no existing file; the check after ReadFile is for one
    // that exists but cannot be opened.
    app.add_option("--input", inputPath, "the input script (headless)")->check(CLI::ExistingFile);
    app.add_option("--dump", dumpPath, "write the screen as text to FILE (- is standard output)");
    app.add_option("--dump-attrs", attrsPath, "write the screen's attributes as hex to FILE");
    app.add_option("--dump-pixels", pixelsPath,
                   "write the screen's pixels (cell backgrounds, pictures and charts) as binary "
                   "PPM images to FILE, one per snapshot");
    app.add_flag("--bind", bind,
                 "bind APP into a copy of velrun beside it, named after it without its "
                 "extension, that runs APP without being told (without APP the file dialog "
                 "asks for it)");
    std::string sound;
    app.add_option("--sound", sound,
                   "where PLAY and TONE sound: device (the default audio device; a WAV file "
                   "named after the application when there is none), off, or a WAV file name");
    app.add_flag(
        "--utf8-text", utf8Text,
        "text files of COPY TO, APPEND FROM and MERGE hold UTF-8 (default: code page 1252)");
    app.add_flag("--no-statement-cache", noStatementCache,
                 "run every statement through the general op-code path (slower; for comparing)");
    app.footer(kFooter);
    // The macro returns from main for --help or a bad option, so nothing below runs in that case.
    CLI11_PARSE(app, argc, argv);
    // An empty value or "device" leaves the destination at its default. Since "off" is taken as a
    // keyword, a file of that name needs a directory, as in ./off.
    if (sound == "off")
        vel::services::SetSoundDestination({vel::services::SoundDestination::Off, {}});
    else if (!sound.empty() && sound != "device")
        vel::services::SetSoundDestination({vel::services::SoundDestination::File, sound});

    // A script or dump option alone forces headless mode, even on a terminal; the terminal is
    // tested last, when no option has decided.
    headless = headless || !inputPath.empty() || !dumpPath.empty() || !attrsPath.empty() ||
               !pixelsPath.empty() || !vel::platform::IsInteractiveTerminal();

    // Declared outside the block that holds the runtime, so that the back end outlives the host
    // using it. The scripted pointer owns nothing and stays null when the terminal is used.
    std::unique_ptr<vel::platform::Backend> backend;
    vel::platform::HeadlessBackend* scripted = nullptr;
    if (!headless) {
        std::string error;
        backend = vel::platform::TtyBackend::Open(error);
        // A terminal that cannot be opened does not end the run: setting headless here leads into
        // the next if, which is why that one is not an else.
        if (!backend) {
            std::fprintf(stderr, "velrun: %s; running headless\n", error.c_str());
            headless = true;
        }
    }
    if (headless) {
        vel::platform::Script script;
        if (!inputPath.empty()) {
            std::string text;
            vel::platform::ScriptError error;
            if (!ReadFile(inputPath, text)) {
                std::fprintf(stderr, "velrun: cannot read %s\n", inputPath.c_str());
                return 2;
            }
            if (!vel::platform::ParseScript(text, script, error)) {
                std::fprintf(stderr, "velrun: %s:%d: %s\n", inputPath.c_str(), error.line,
                             error.message.c_str());
                return 2;
            }
        }
        auto h = std::make_unique<vel::platform::HeadlessBackend>(std::move(script));
        // The dump files are opened up front, so that an unusable path is reported before the run
        // instead of after it.
        if (std::string error = h->OpenDumps(dumpPath, attrsPath, pixelsPath); !error.empty()) {
            std::fprintf(stderr, "velrun: %s\n", error.c_str());
            return 2;
        }
        // Taken before the move, after which h is null; WriteDump is called through this pointer
        // at the end.
        scripted = h.get();
        backend = std::move(h);
    }

    // Set inside the block but returned after it, when host and then rt have been destroyed.
    int status;
    {
        // Must be declared before host, which is constructed with it and has to be destroyed
        // first.
        vel::Runtime rt;
        rt.statementCache = !noStatementCache;
        rt.utf8TextFiles = utf8Text;
        vel::RuntimeHost host(rt, backend.get());
        vel::RegisterSubsystems(rt);
        status = bind ? host.Bind(overlay) : host.Run(overlay);
        // Writes the closing snapshot while host still exists; on a terminal there is nothing to
        // write.
        if (scripted) scripted->WriteDump();
    }
    return status;
}
